#pragma once
// CoorSysBuilder: the coordinate system a user builds on the data, shared by
// "Align Coordinate System" and "Create local coordinate system". It holds
// the built system (shown in the temporary group, never the document's
// active one while it is built), a copy of it as it started (whose axes are
// the unchanged ones), how each of the main and second axes is defined (an
// initial axis, towards a picked point, or a picked vector; reversed or
// not), the axis indices and the typed origin offsets; it adds, styles,
// binds and reads the axis and origin controls of the dialog it serves.
#include <functional>
#include <memory>
#include <string>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "scene/annotation/CmdAliveToken.h"

class DCompTree;
class DCoorSys;
class VtnDataExchange;
class VtnDialog;

class CoorSysBuilder {
public:
    enum : int {
        IDC_MAIN_SEGMENT = 1631,
        IDC_MAIN_POINT = 1633,
        IDC_MAIN_NORMAL = 1645,
        IDC_MAIN_REVERSE = 1634,
        IDC_SECOND_SEGMENT = 1638,
        IDC_SECOND_POINT = 1639,
        IDC_SECOND_NORMAL = 1337,
        IDC_SECOND_REVERSE = 1640,
        IDC_MAIN_X = 1635,
        IDC_MAIN_Y = 1637,
        IDC_MAIN_Z = 1641,
        IDC_SECOND_X = 269,
        IDC_SECOND_Y = 1034,
        IDC_SECOND_Z = 1642,
        IDC_ORIGIN_GROUP = 1649,
        IDC_ORIGIN_POINT = 1636,
        IDC_OFFSET_X = 1646,
        IDC_OFFSET_Y = 1647,
        IDC_OFFSET_Z = 1648,
        IDC_LABEL_X = 1650,
        IDC_LABEL_Y = 1651,
        IDC_LABEL_Z = 1652,
        IDC_PROMPT = 1005,
        IDC_MAIN_LABEL = 1956,
        IDC_SECOND_LABEL = 4230,
        IDC_MAIN_GROUP = 4231,
        IDC_SECOND_GROUP = 4232
    };
    // How an axis is defined.
    enum : int { AxisInitial = 0, AxisToPoint = 1, AxisVector = 2 };

    CoorSysBuilder(DCompTree& doc, VtnDialog& dialog);
    ~CoorSysBuilder();
    CoorSysBuilder(const CoorSysBuilder&) = delete;
    CoorSysBuilder& operator=(const CoorSysBuilder&) = delete;

    // The controls, in the dialog's layout (before its own).
    void AddControls();
    // The handlers; beforeChange runs before any axis or origin changes.
    void Bind(std::function<void()> beforeChange, CmdAliveToken alive);
    void Exchange(VtnDataExchange& dx);
    // With the window: the styles, the edits at "0", the built system (a
    // copy of reference, or the world frame) in the temporary group.
    void Init(const DCoorSys* reference);

    void DefineAxis(int axis, int mode, const GPointDouble& data);
    void SetOrigin(const GPointDouble& origin);
    void OnReverseAxis(int axis);
    void OnMainAxisIndex();
    void OnSecondAxisIndex();
    void OnOriginOffset(int axis);
    void RebuildSystem();
    void PickOrigin();
    void PickAxisPoint(int axis);
    void PickSegment(int axis);
    void PickNormal(int axis);
    void ShowPrompt(const std::string& text);

    DCoorSys* Built() const { return m_Built; }
    // Hands the built system over (the builder no longer deletes it).
    DCoorSys* Release();

    int m_Mode[2] = {AxisInitial, AxisInitial};
    GPointDouble m_Data[2];
    bool m_Reversed[2] = {false, false};
    int m_MainIndex = 0;
    int m_SecondIndex = 1;
    double m_Offsets[3] = {0, 0, 0};
    std::string m_Prompt;

private:
    // One point through the point input; false when none was given or the
    // command ended meanwhile.
    bool AskPoint(const std::string& prompt, GPointDouble& p);
    void MoveOrigin(const GVector3& by);
    GVector3 AxisDirection(int axis) const;
    void BeforeChange();

    DCompTree& m_Doc;
    VtnDialog& m_Dialog;
    DCoorSys* m_Built = nullptr;
    std::unique_ptr<DCoorSys> m_Initial;
    std::function<void()> m_BeforeChange;
    CmdAliveToken m_Alive;
};
