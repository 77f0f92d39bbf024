#pragma once
// DlgSmoothingMeshTab2: the "Replace a part" page of the mesh smoothing
// dialog. The user outlines a zone of the selected meshes as seen in the
// view (a freehand contour, or a circular brush); for each mesh the zone's
// vertices are smoothed, its interior triangles cut out and the hole filled
// again, optionally with points inside and following the curvature around.
// The results are the dialog's previews; moving the curvature slider fills
// the same holes again with the new weight.
//
// Each working copy keeps its own cut (border triangles and hole seeds), so
// a refill of several meshes fills each mesh's own holes.
#include <memory>
#include <string>
#include <vector>

#include "app/commands/mesh/DlgFillHoleCurv.h"
#include "app/commands/mesh/DlgSmoothingMeshTab.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDialog.h"

class DPolyhedron;
class GPolyhedron;
class GTriangle1;

class DlgSmoothingMeshTab2 : public VtnDialog, public DlgSmoothingMeshTab {
public:
    enum : int {
        IDD = 483,
        IDC_CURV_FILL = 1515,
        IDC_CURV_WEIGHT = 1516,
        IDC_ADD_POINTS = 1517,
        IDC_CURV_SKETCH = 1518,
        IDC_CUT_BRUSH = 1519,
        IDC_METHOD = 1791,
        IDC_CUT_BRUSH_LABEL = 1810,
        IDC_GROUP_CUT = 3001,
        IDC_GROUP_FILL = 3002
    };
    enum : int { IdsFreehand = 722, IdsPencil = 723 };

    explicit DlgSmoothingMeshTab2(DlgSmoothingMesh* owner);
    ~DlgSmoothingMeshTab2() override;

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    // The page became the one shown, or stopped being.
    void OnShown();
    void OnHidden();

    void OnMethodChanged();
    void OnCutBrushMoved();
    void OnWeightMoved();

    void OnButtonDown(CommandKey* key) override;
    void OnButtonUp(CommandKey* key) override;
    void OnMouseMove(CommandKey* key) override;

    // The weight the hole filling gets from the two boxes and slider 1516:
    // 0 neither box; 0.001 points inside without curvature; else position /
    // 100, 0 and 0.001 (kept for the other two) becoming 0.002.
    static float FillWeight(int addPointsInside, int curvFill, int position);
    float FillWeight() const { return FillWeight(m_AddPointsInside, m_CurvFill, m_CurvPos); }

    // A fresh copy of each source's mesh; the previews go.
    void PrepareWorkingCopies();
    // Smooth, cut and fill the marked zone of every working copy.
    void ReplacePart();
    // Fill the kept holes again with the current weight.
    void RefillHoles();
    // What a commit or the dialog's Undo empties.
    void ClearCuts();

    int m_MethodType = 0;
    int m_SliderPencilValue = 1;
    int m_AddPointsInside = 1;
    int m_CurvFill = 1;
    int m_CurvPos = 0;
    DlgFillHoleCurv m_Sketch;
    GMultiLine m_Stroke;
    GPointDouble m_LastPoint;

    // One working copy and its cut.
    struct WorkCopy {
        std::unique_ptr<GPolyhedron> mesh;
        TableSimpleOf<GTriangle1> border;  // the painted interior triangles
        GMultiLine seeds;                  // a point on each hole to fill
    };
    std::vector<std::unique_ptr<WorkCopy>> m_Work;

private:
    void MakeMethodCursor();
    // Steps 5.1, 5.3 and 5.4 of one copy: the preview, or null when the cut
    // gave nothing (an unchanged copy of the source is then shown).
    DPolyhedron* CutAndFill(WorkCopy& work, bool makeSeeds, bool& failed);
    // The preview of a copy (an unchanged copy of source when none), named
    // after the first source with " 0".
    void AddPreview(DPolyhedron* preview, DPolyhedron* source);
    void ShowResults(bool buttons);
    // Marks the working copies' triangles under a stroke (radius 0: inside a
    // closed contour); false when the picking failed and ended the command.
    bool Mark(const GMultiLine& stroke, float radius, const double dir[3]);
};
