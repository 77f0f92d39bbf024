#pragma once
// DlgStretchMultiLine: polyline stretching. The selected polylines are
// edited through control points drawn as balls: the mouse drags them
// (optionally keeping the lines on a selected mesh, and gluing end points
// to other polylines), a click on a polyline adds one, Delete removes the
// selected ones, they can be respaced evenly, and the part between two
// neighbouring control points can be replaced by a segment or an editable
// curve. Working copies are shown meanwhile; OK puts them in the sources'
// place (the sources to the bin) in one undo step, Cancel leaves the
// document as it was.
#include <memory>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DComp;
class DCompTree;
class DMultiLine;
class DPoint;
class GPolyhedron;
class VtnStretchMultiLine;

class DlgStretchMultiLine : public CmdModelessDialog {
public:
    enum : int {
        IDD = 446,
        IDC_LABEL = 1746,
        IDC_SPACED_GROUP = 1747,
        IDC_PUT = 1740,
        IDC_COUNT = 1773,
        IDC_SPIN = 1732,
        IDC_POINTS_TEXT = 1743,
        IDC_TYPE_GROUP = 1717,
        IDC_CURVATURE = 1761,
        IDC_SHARP = 1762,
        IDC_REPLACE_GROUP = 3721,
        IDC_SEGMENT = 1770,
        IDC_CURVE = 1775,
        IDC_TANGENCY = 1768,
        IDC_BALL_TEXT = 3722,
        IDC_SMALLER = 1739,
        IDC_DEFAULT = 1736,
        IDC_BIGGER = 1737,
        IDC_HANG = 1741,
        IDC_PROJECT = 1738,
        IDC_UNDO = 1730
    };
    enum : int { IdsSelectTwo = 700, IdsValidate = 701, IdsMove = 711, IdsAdd = 716, IdsDelete = 717 };
    enum : unsigned { MK_LBUTTON = 1, MK_RBUTTON = 2, MK_SHIFT = 4, MK_CONTROL = 8, MK_MBUTTON = 16, MK_ALT = 32 };
    enum : unsigned { DarkRed = 0x000080, Blue = 0xFF0000, Red = 0x0000FF };  // 0x00BBGGRR

    // The command: false (the dialog stopped) when no polyline is selected.
    static bool Command(DCompTree& doc);

    explicit DlgStretchMultiLine(DCompTree& doc);
    ~DlgStretchMultiLine() override;

    bool InitFromSelection();
    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    void OnButtonDown(unsigned flags, const GPointDouble& mouse);
    void OnMouseMove(unsigned flags, const GPointDouble& mouse);
    void OnButtonUp(unsigned flags);
    void OnDeleteKey();
    void OnCountChanged();
    void OnSpin(int delta);
    void OnUndo();
    void OnBallSize(int step);  // -1 smaller, 0 default, 1 bigger
    void OnSegment();
    void OnCurve();

    // Snaps point to an end or the nearest point of another polyline within
    // radius (along dir when given): whether it moved.
    bool SnapToPolylines(GPointDouble& point, double radius, const GVector3* dir) const;

    const std::vector<DPoint*>& Balls() const { return m_Balls; }
    const std::vector<DMultiLine*>& Working() const { return m_Working; }
    VtnStretchMultiLine* Stretcher() const { return m_Stretcher.get(); }
    bool JunctionMode() const { return m_JunctionMode != 0; }
    unsigned InstructionColour() const { return m_InstructionColour; }

    int m_Count = 2;
    int m_Type = 0;
    int m_Project = 0;
    int m_Tangency = 0;
    int m_Hang = 1;

private:
    void OnStop() override;
    void Refresh();
    void RebuildBalls();
    void DeleteBalls();
    void DeleteJunctionDisplays();
    void BuildJunctionDisplay();
    void ShowReplace();
    void SetInstruction();
    void LeaveJunctionMode();
    void SetLabel(int id, unsigned colour, bool bold);
    void Discard(DComp* comp);

    DCompTree& m_Doc;
    std::unique_ptr<VtnStretchMultiLine> m_Stretcher;
    GPolyhedron* m_Mesh = nullptr;
    std::vector<DMultiLine*> m_Sources;
    std::vector<DMultiLine*> m_Working;
    std::vector<DPoint*> m_Balls;
    std::vector<DPoint*> m_JunctionBalls;
    DPoint* m_Reference = nullptr;
    DMultiLine* m_JunctionPolygon = nullptr;
    DMultiLine* m_JunctionCurve = nullptr;
    short m_JunctionMode = 0;
    short m_Moved = 0;
    GPointDouble m_LastMouse;
    unsigned m_InstructionColour = Blue;
    bool m_Updating = false;
};
