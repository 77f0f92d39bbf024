#pragma once
// DlgBridge: the modeless dialog of the bridge between two free borders.
// The user picks a free edge on a mesh and one on another mesh (or the
// same), drags the control points of the junction curve and sets a twist;
// the bridge goes into the document alone or merged with the two meshes.
// "OK Continue" applies and picks again, Backspace or Delete on the first
// pick then undoes the last bridge. Apply is the computation of both OK
// buttons.
#include <memory>
#include <utility>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class CommandKey;
class DCompTree;
class DMultiLine;
class DPoint;
class DPolyhedron;
class GTriangle1;
class OpenGLScene;
class UJoinBridge;

class DlgBridge : public CmdModelessDialog {
public:
    enum : int {
        IDD = 381,
        IDC_STEP1 = 1508,
        IDC_STEP2 = 1509,
        IDC_STEP3 = 1510,
        IDC_PLANAR = 1511,
        IDC_TWIST_LABEL = 3000,
        IDC_TWIST = 1514,
        IDC_MERGE_GROUP = 3001,
        IDC_BRIDGE_ONLY = 1512,
        IDC_MERGE_ALL = 1513,
        IDC_OK_CONTINUE = 1399
    };
    // Results of PickBorders.
    enum : int { BothPicked = 0, UndoRequested = 1, DialogClosed = 2 };

    // A picked free edge.
    struct Pick {
        DPolyhedron* comp = nullptr;
        GTriangle1* triangle = nullptr;
        long edge = -1;
        GPointDouble point;          // the edge's midpoint
        DMultiLine* shown = nullptr;  // the edge, in the temporary group
    };

    // The saved settings (section "DlgBridge").
    int m_Planar = 0;
    int m_ChainOpt = 0;  // 0 bridge only, 1 merge all the parts

    // The command: the dialog, then the two picks and the bridge. Null
    // when the picking closed it.
    static std::unique_ptr<DlgBridge> Start(DCompTree& doc);

    explicit DlgBridge(DCompTree& doc);
    ~DlgBridge() override;

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    // The two picks in the views; see the result codes.
    int PickBorders(bool undoOption);
    // Chooses the free edge of the triangle that point lies nearest to;
    // false (nothing changed) when the triangle has none.
    bool SetPick(Pick& pick, DPolyhedron* comp, GTriangle1* triangle, const GPointDouble& point);
    // The bridge between the two picks, with its preview and markers.
    void BuildBridge();
    // The computation of OK: the previewed bridge into the document, alone
    // or merged; false when there was nothing to apply.
    bool Apply();
    void OnOkContinue();
    void OnPlanarAxis();
    void OnTwistChanged();
    // The view hooks: left button (window point and key flags of the
    // view), mouse moved, and Delete or Backspace.
    void OnClickControlPoint(unsigned flags, const GPointDouble& window);
    void OnDragControlPoints(unsigned flags, const GPointDouble& window);
    void OnRestart();

    Pick& First() { return m_First; }
    Pick& Second() { return m_Second; }
    UJoinBridge* Bridge() const { return m_Bridge.get(); }
    DPolyhedron* Preview() const { return m_Preview; }
    const std::vector<DPoint*>& Markers() const { return m_Markers; }
    const std::vector<DPoint*>& SelectedMarkers() const { return m_Selected; }
    int AppliedCount() const { return m_Applied; }
    int Twist() const { return m_Twist; }

private:
    void Highlight(int step);
    void UpdatePreview();
    void ShowControlPoints();
    void ClearPick(Pick& pick);
    void ClearMarkers();
    // The picks, markers, axis and preview go.
    void OnStop() override;
    // The axis display and the preview bridge mesh.
    void ClearPreview();
    void ClearBridge();
    void SaveSettings() const;
    bool PickOne(Pick& pick, OpenGLScene* view, const GPointDouble& point);
    // One edge picked in the views: 0 picked, 4 Backspace or Delete, -1
    // the dialog closed.
    int PickEdge(Pick& pick, bool second);

    Pick m_First, m_Second;
    std::unique_ptr<UJoinBridge> m_Bridge;
    GVector3 m_AxisNormal;
    std::vector<DPoint*> m_Markers;
    std::vector<DPoint*> m_Selected;
    DMultiLine* m_Axis = nullptr;
    DPolyhedron* m_Preview = nullptr;
    float m_MarkerSize = 1.0f;
    GPointDouble m_Anchor;
    int m_Applied = 0;
    int m_Twist = 0;
};
