#pragma once
// DlgAlignCoordSys: "Align Coordinate System" (modeless). The user builds a
// coordinate system on the data (an origin, a main axis and a second axis,
// each from a clicked point, a polyline segment or a surface normal, or one
// of the initial axes; typed offsets move the origin along the built axes)
// and the selected components move so that it comes onto the reference:
// the document's active local system when there is one, else the world
// frame. Its preview hides the sources without an undo record; OK applies
// first, then writes the matrix file and the stored system.
#include <memory>
#include <string>

#include "app/commands/alignment/TransformFrame.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/Matrix3x4.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdNonMod.h"

class DCompTree;
class DCoorSys;

class DlgAlignCoordSys : public VtnDialog, public CmdNonMod {
public:
    enum : int {
        IDD = 324,
        IDC_PREVIEW = 3,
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

    static std::unique_ptr<DlgAlignCoordSys> Start(DCompTree& doc);

    explicit DlgAlignCoordSys(DCompTree& doc);
    ~DlgAlignCoordSys() override;

    void OpenModeless();
    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;
    void OnCancel() override;
    void StopCommand() override;
    void OnWindowDestroyed() override;
    void DeleteOnClose() { m_DeleteOnClose = true; }

    // axis 0 the main axis, 1 the second.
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
    // False when the preview failed (the command then ends).
    bool OnPreview();
    void CancelPreview();
    // The transform that brings the built system onto the reference.
    Matrix3x4 Transform() const;

    DCoorSys* Built() const { return m_Built; }
    DCoorSys* Reference() const { return m_Reference; }

    TransformFrame m_Frame;
    int m_Mode[2] = {AxisInitial, AxisInitial};
    GPointDouble m_Data[2];
    bool m_Reversed[2] = {false, false};
    int m_MainIndex = 0;
    int m_SecondIndex = 1;
    double m_Offsets[3] = {0, 0, 0};

private:
    void LoadSettings();
    void ShowPrompt(const std::string& text);
    // One point through the point input; false when none was given (alive
    // false when the command ended meanwhile).
    bool AskPoint(const std::string& prompt, GPointDouble& p, bool& alive);
    void MoveOrigin(const GVector3& by);
    GVector3 AxisDirection(int axis) const;
    void Close();

    DCompTree& m_Doc;
    DCoorSys* m_Reference;
    DCoorSys* m_Built = nullptr;
    std::unique_ptr<DCoorSys> m_Initial;
    std::string m_Prompt;
    bool m_DeleteOnClose = false;
    bool m_Closing = false;
};
