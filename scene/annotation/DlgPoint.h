#pragma once
// DlgPoint: the small modeless "Point Creation" dialog through which the
// user gives 3D points to a command: a click in a view, snapped to what lies
// under it as the check boxes ask, or typed coordinates. A command creates
// it on the heap for its document and calls GetPoint in a loop, reading the
// status: 0 a point, 1 abort, 2 end of input, 4 drop the last point, 5 the
// dialog has deleted itself and must not be touched.
#include <cstdint>
#include <string>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDialog.h"
#include "scene/VtnDCompApi.h"
#include "scene/annotation/CmdNonMod.h"
#include "scene/document/CIniFile.h"

class DComp;
class DMultiLine;
class DPoint;
class DlgPointTxt;
class GMultiLine;
class DCompTree;
class GCompSel;
class GTriangle1;
class GVector3;

class VTNDCOMP_API DlgPoint : public VtnDialog, public CIniFile, public CmdNonMod {
public:
    enum {
        IDD = 156,
        IdPointOn = 1034,
        IdVrtxEnd = 1041,
        IdNear3DProj = 1236,
        IdMiddle = 1416,
        IdIntersection = 1105,
        IdXYZ = 1038,
        IdTyped = 1039,
        IdEnter = 1040,
        IdReport = 222,
        IdPicture = 1479,
    };
    // Statuses of GetPoint.
    enum { PointGiven = 0, Abort = 1, EndOfInput = 2, DropLast = 4, Deleted = 5 };

    explicit DlgPoint(DCompTree* doc);
    ~DlgPoint() override;

    int GetPoint(GPointDouble& result, GCompSel** pick, TableSimpleOf<GPointDouble>* rubber, int report,
                 int tempPick);

    // "End": the running pick loop ends with status 2.
    void StopCommand() override;
    void ClearCommand();
    void OnOK() override;
    // Closing the window: the running loop ends with status 1.
    void OnCancel() override;
    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void XYZShow();
    void XYZHide();

    // Docks the dialog under the command dialog owner: the window is made
    // (with the main window as parent) and laid under it.
    void AttachDialog(VtnDialog* owner);
    // Lays the window under owner: its left edge and width, its top at the
    // owner's bottom; the first docking drops the caption and shortens the
    // window by 20 pixels, later ones keep its height. Owners call it again
    // whenever they move or resize.
    void UpdatePosition(VtnDialog* owner);
    VtnDialog* Owner() const { return m_Owner; }
    // Hides the "End" button, for commands whose own dialog ends the input
    // (now, or when the window is made).
    void BtnEndStopHide();

    // --- Stand-alone modes: each runs its loop of GetPoint and deletes the
    // dialog when it ends (unless GetPoint already has, status 5). ---
    // "Measure with mouse": a rubber band from the last point, a report per point.
    void Distance();
    // One point component per point given, each its own undo step.
    void InputPoint();
    // Polylines from successive points: "End" (or a click on the first
    // point, which closes it) finishes one as its own undo step.
    void InputPolyline();
    // Triangles from point triples, collected into one mesh that "End"
    // commits as one undo step and Escape discards.
    void InputTriangle();
    // Names the point "Point" with the document's next number and inserts
    // it into its default group as an undo step; the document owns it.
    void AddNewPoint(DPoint* point);

    // The four measurement switches (planes, segments, distance lines,
    // circles); only the measuring mode turns them on.
    int m_PlaneMeasures = 0;
    int m_SegmentMeasures = 0;
    int m_DistanceLines = 0;
    int m_CircleMeasures = 0;

    // Reads the typed text into the current point: a coordinate whose
    // letter is absent comes from the previous point. False (with a beep)
    // when no coordinate is given. The text is emptied.
    bool ReadTypedCoordinates();
    // Rebuilds the report of the current point (the text and the panel's
    // blocks) and makes it the previous point.
    void ReportMeasure();
    // The measurement history, advanced with a pick that hit something
    // (pick and the component hit) or with none.
    void CapturePlane(const GCompSel* pick, DComp* hit);
    void CaptureSegment(const GCompSel* pick);
    void CaptureCircle(const GCompSel* pick, DComp* hit);

    // One section of the report: its block class, title and detail.
    struct ReportBlock {
        int kind;
        std::u16string title;
        std::u16string detail;
    };
    enum BlockKind {
        BlocCoor, BlocDistPtPt, BlocAngPlane, BlocDistPtPl, BlocPlPl, BlocAngSeg, BlocDistPtSeg, BlocSegSeg,
        BlocSegPl, BlocLocCir
    };
    std::vector<ReportBlock> m_Report;

    // Plane history: [0] previous, [1] current.
    GPointDouble* m_PlanePoint[2] = {nullptr, nullptr};
    GVector3* m_PlaneNormal[2] = {nullptr, nullptr};
    GMultiLine* m_PlaneLine[2] = {nullptr, nullptr};  // not owned
    DPoint* m_PlaneMarker[2] = {nullptr, nullptr};    // in "Temporary objects"
    // Segment history: two points each, and the unit direction.
    GPointDouble* m_Segment[2] = {nullptr, nullptr};
    GVector3* m_SegmentDir[2] = {nullptr, nullptr};
    // The point-point dimension: midpoint to previous and to current point.
    DMultiLine* m_DistLines[2] = {nullptr, nullptr};
    DMultiLine* m_CirclePreview = nullptr;
    GCloud m_FitCloud;
    GPointDouble* m_CircleCentre = nullptr;
    double m_CircleRadius = 0;
    // 1 when the last snap took an extracted circle's centre.
    int m_CircleFlag = 0;
    DlgPointTxt* m_Panel = nullptr;

    int m_PrevExists;
    GPointDouble m_PrevPoint;
    GPointDouble m_CurPoint;
    GTriangle1* m_CurTriangle;
    std::u16string m_ReportText;
    // The last notice of a near miss between two segments, also shown in
    // a notification pop-up when the toolkit runs.
    std::u16string m_LastNotice;
    std::string m_Typed;
    int m_PointOn;
    int m_Intersection;
    int m_XYZ;
    int m_VrtxEnd;
    int m_Near3DProj;
    int m_Middle;

    // The last place of a free-standing dialog; -32000 when none.
    static int16_t s_Left;
    static int16_t s_Top;

private:
    // Keeps the window's left and top for the next free-standing dialog.
    void RememberPosition();

    VtnDialog* m_Owner = nullptr;
    int m_FirstDocking = 1;
    bool m_EndHidden = false;
    void SaveSwitches();
    void DeleteHistory();
    // The three captures in their order.
    void Capture(const GCompSel* pick, DComp* hit);
    // The circle around q on the entity of the pick, when plausible; true
    // with the current point on its centre and the circle remembered.
    bool SnapCircle(const GCompSel& pick, DComp* hit, const GPointDouble& q, bool drawnCircle, bool byRepresentation);
    // The circle preview (and the remembered centre) of a known circle.
    void ShowCircle(const GPointDouble& centre, const GVector3& normal, double radius);
    void AddCirclePreview(GMultiLine* line);
    // CAD edge and wire snapping; false when the hit is neither.
    bool SnapCad(DComp* hit, const GPointDouble& q);
    // The view window's size in model units; false when unknown.
    bool ViewSizeInUnits(double& width, double& height);
    // One pick at the current point; the component hit, or null.
    DComp* Pick(GCompSel& pick, bool withDirection, const GVector3& direction, int tempPick);
    // Snapping after a hit: 0 a point, 1 nothing to snap to (beep).
    int Snap(GCompSel& pick, DComp* hit);
    void FreePoint(const GVector3& negatedViewDirection);
    // Collects every component under the cursor (hiding each in turn) and
    // looks for two picked segments that meet; true with the point in the
    // current point. Every hidden component is shown again on every path.
    bool IntersectionSearch(const GCompSel& first, DComp* firstHit, bool withDirection, const GVector3& direction,
                            int tempPick);
    // The intersection of two of the picked polylines' segments.
    bool IntersectSegments(TableSimpleOf<GMultiLine>& lines, double tolerance);
    // Where the picked segment crosses the plane of the picked triangle,
    // taken within the tolerance of either pick.
    bool SegmentThroughTriangle(const GCompSel& triangle, const GCompSel& segment, double tolerance);
    // Opens the window of a stand-alone mode where the last free-standing
    // dialog was closed.
    void OpenStandAlone(const char* caption);
};
