#pragma once
// DlgExtractShape: "Extract shape" (modeless, with its own picking loop).
// Clicks on clouds, meshes, surface sets or polylines give the seeds (CTRL
// adds seeds and merges the clicked objects into one source cloud); the
// plane and cylinder pages grow their shape from them within the
// tolerance, which the slider divides or multiplies by up to 10. Each
// validation ("OK Continue", Enter, a right double-click) commits the shown
// result, and the extracted points when asked, as one undo step.
#include <memory>
#include <string>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "platform/ui/VtnTabCtrl.h"
#include "scene/annotation/CmdModelessDialog.h"

class DCloud;
class DComp;
class DCompTree;
class DlgExtractCylinderTab;
class DlgExtractPlaneTab;
class DlgExtractShapeTab;
class GCloud;
class GCompSel;
class GTriangle1;
class GVertex1;

class DlgExtractShape : public CmdModelessDialog {
public:
    enum : int {
        IDD = 374,
        IDC_HEADER = 1006,
        IDC_TAB = 1389,
        IDC_SLIDER = 1000,
        IDC_TOLERANCE_TEXT = 1004,
        IDC_STATUS = 1005,
        IDC_GROUP_PROBE = 1131,
        IDC_COMPENSATE = 1129,
        IDC_PROBE_RADIUS = 1128,
        IDC_NEXT_SOLUTION = 1333,
        IDC_GROUP_CREATE = 1393,
        IDC_CREATE_CLOUD = 1394,
        IDC_OK_CONTINUE = 1399,
        IDC_MAKE_LABEL = 3
    };
    enum : int { IdsTolerance = 304, IdsNoShape = 435, IdsPlane = 425, IdsCylinder = 426 };
    enum : int { PagePlane = 0, PageCylinder = 1 };

    // The dialog with its window; RunPicking then runs its loop.
    static std::unique_ptr<DlgExtractShape> Start(DCompTree& doc);

    explicit DlgExtractShape(DCompTree& doc);
    ~DlgExtractShape() override;

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;
    void OnDestroy() override;

    // The picking loop: clicks until Escape, the end of the command or the
    // window's loss. The dialog may be gone when it returns (check a token).
    void RunPicking();
    // One click on an entity: the seeds, the source cloud, the extraction.
    void OnPick(const GPointDouble& point, GCompSel* pick, bool ctrl);

    void OnSliderDraw();
    void OnSliderReleased();
    void OnCompensate();
    void OnChangeProbeRadius();
    void OnNextSolution();
    void OnOkContinue();
    void OnMakeLabel();

    void ClearResults();
    void ShowResults();
    void Validate();
    void ResetStatus();
    void SetStatus(const std::string& text);
    // The candidate tolerance of a slider position: t / 10 x 10^(0.002 p).
    float Candidate(int position) const;

    GPointDouble ToWorld(const GPointDouble& p) const;
    GVector3 ToWorld(const GVector3& v) const;
    GPointDouble ToLocal(const GPointDouble& p) const;
    GVector3 ToLocal(const GVector3& v) const;

    DCompTree& Doc() { return m_Doc; }
    VtnTabCtrl& Tabs() { return m_Tabs; }
    DlgExtractShapeTab* Page(int index) const;
    // Forgets the source cloud (freed when merged here).
    void ForgetSource();

    float m_Tolerance = 0.0f;
    float m_ProbeRadius = 0.0f;
    int m_Compensate = 0;
    int m_CreateCloud = 0;
    int m_SliderPos = 500;
    std::string m_ToleranceText;
    std::string m_StatusText;
    GCloud* m_Source = nullptr;
    bool m_SourceOwned = false;
    float m_MergePointSize = 1.0f;
    std::vector<GPointDouble> m_PickedPoints;
    std::vector<DComp*> m_PickedComps;
    std::vector<GTriangle1*> m_PickedTriangles;
    std::vector<GVertex1*> m_PickedVertices;
    std::vector<DComp*> m_Results;
    DCloud* m_Extracted = nullptr;
    DCloud* m_Eliminated = nullptr;
    DlgExtractShapeTab* m_CurrentPage = nullptr;

private:
    void OnPageSelected(int index);
    bool MergeSelection();
    DComp* PickedComponent(GCompSel* pick) const;
    DCloud* NewPreviewCloud();
    void OnStop() override;

    DCompTree& m_Doc;
    VtnTabCtrl m_Tabs;
    std::unique_ptr<DlgExtractPlaneTab> m_PlanePage;
    std::unique_ptr<DlgExtractCylinderTab> m_CylinderPage;
    int m_ShownPage = -1;
    int m_CompensateShown = 0;
};
