#pragma once
// DlgCutPolyline: cut polylines by clicking points on them. The point input
// (DlgPoint) is docked under the dialog so that its snapping applies to the
// clicks; its snapping modes are remembered between runs. A click cuts every
// open polyline under it there; a closed polyline takes a second click on it
// and is cut into the two arcs between the points. Each cut is one undo
// step; OK (or Enter) keeps them, Cancel (or Escape) takes them all back,
// Backspace the last one. The command's handler returns when it has ended.
#include <string>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVertex.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DComp;
class DCompTree;
class DPoint;
class DSetMultiLine;
class DlgPoint;
class GMultiLine;

class DlgCutPolyline : public CmdModelessDialog {
public:
    enum : int { IDD = 1073, IDC_INSTRUCTION = 1965 };
    enum : int { IdsClickSecond = 858, IdsClickNew = 860, IdsNoRealIntersection = 633 };
    enum : uint32_t { Black = 0x000000, Blue = 0xFF0000 };  // 0x00BBGGRR

    // One polyline segment a click cuts: its ends, the cut point, the
    // polyline and the component that shows it.
    struct Record {
        GVertex start, end, cut;
        unsigned long segment = 0;
        GMultiLine* line = nullptr;
        DComp* comp = nullptr;
    };

    static void Command(DCompTree& doc);

    explicit DlgCutPolyline(DCompTree& doc);
    ~DlgCutPolyline() override;

    // Makes the windows and runs the cutting loop until the command ends.
    void Start();
    void OnOK() override;
    void OnCancel() override;
    void OnMove(int left, int top) override;
    void OnSize(int width, int height) override;

    // The pieces of line cut at the cut points (their segment indices and
    // the points on them): an open polyline gives k + 1 runs for k cuts; a
    // closed one cut at two points the two arcs between them, the first
    // starting at the first cut point. New polylines, owned by the caller.
    static std::vector<GMultiLine*> CutLine(const GMultiLine& line, const std::vector<Record>& records);

    DlgPoint* PointInput() const { return m_Point; }
    unsigned long Cuts() const { return static_cast<unsigned long>(m_Cuts.size()); }
    uint32_t InstructionColour() const { return m_InstructionColour; }

    // The remembered snapping modes.
    int m_Memo_PointOn = 1;
    int m_Memo_Intersection = 0;
    int m_Memo_XYZ = 0;
    int m_Memo_VrtxEnd = 0;
    int m_Memo_Near3DProj = 0;
    int m_Memo_Middle = 0;

private:
    // A cut made: its markers (the second on closed polylines).
    struct Cut {
        DPoint* first = nullptr;
        DPoint* second = nullptr;
    };
    void LoadSettings();
    void SaveSettings();
    void OnStop() override;
    void Instruction(int id, uint32_t colour);
    // Asks the point input for a point and collects the records under it:
    // 1 records appended, 2 a cut was taken back, 0 the command ended.
    int Pick(bool secondPoint);
    void Collect(const GPointDouble& point);
    void Filter(std::vector<Record>& found, const GPointDouble& point, double tolerance) const;
    void NotifyNearMisses(const std::vector<Record>& found) const;
    DComp* OwnerOf(const GMultiLine* line) const;
    // Cuts the polylines of these records and applies the result, one step.
    void CutAndApply(std::vector<Record> records);
    DPoint* Marker(const GPointDouble& at);
    void RemoveMarker(DPoint*& marker);

    DCompTree& m_Doc;
    DlgPoint* m_Point = nullptr;
    bool m_InPick = false;
    std::vector<Record> m_Records;
    std::vector<Cut> m_Cuts;
    Cut m_Pending;
    GPointDouble m_LastPoint;
    double m_Tolerance = 0.0;
    std::vector<DComp*> m_Listed;  // the components under the last click
    uint32_t m_InstructionColour = Black;
    bool m_Ended = false;
};
