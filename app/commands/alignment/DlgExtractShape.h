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

#include "app/commands/alignment/DlgShapeHost.h"

class DCloud;
class DComp;
class DlgExtractCylinderTab;
class DlgExtractPlaneTab;
class DlgExtractShapeTab;
class GCloud;
class GCompSel;
class GTriangle1;
class GVertex1;

class DlgExtractShape : public DlgShapeHost {
public:
    enum : int {
        IDD = 374,
        IDC_HEADER = 1006,
        IDC_SLIDER = 1000,
        IDC_TOLERANCE_TEXT = 1004,
        IDC_GROUP_CREATE = 1393,
        IDC_CREATE_CLOUD = 1394,
        IDC_OK_CONTINUE = 1399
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
    void OnOkContinue();
    void OnMakeLabel();

    void ClearResults();
    void ShowResults();
    void Validate();
    void ResetStatus();
    // The candidate tolerance of a slider position: t / 10 x 10^(0.002 p).
    float Candidate(int position) const;

    DlgExtractShapeTab* Page(int index) const;
    // Forgets the source cloud (freed when merged here).
    void ForgetSource();

    float m_Tolerance = 0.0f;
    int m_CreateCloud = 0;
    int m_SliderPos = 500;
    std::string m_ToleranceText;
    GCloud* m_Source = nullptr;
    bool m_SourceOwned = false;
    float m_MergePointSize = 1.0f;
    std::vector<GPointDouble> m_PickedPoints;
    std::vector<DComp*> m_PickedComps;
    std::vector<GTriangle1*> m_PickedTriangles;
    std::vector<GVertex1*> m_PickedVertices;
    DCloud* m_Extracted = nullptr;
    DCloud* m_Eliminated = nullptr;
    DlgExtractShapeTab* m_CurrentPage = nullptr;

protected:
    bool HasCurrentPage() const override { return m_CurrentPage != nullptr; }
    void UpdateCurrentPage() override;
    void NextSolutionOfCurrentPage() override;
    void ShowPage(int index, bool shown) override;

private:
    bool MergeSelection();
    DComp* PickedComponent(GCompSel* pick) const;
    void OnStop() override;

    std::unique_ptr<DlgExtractPlaneTab> m_PlanePage;
    std::unique_ptr<DlgExtractCylinderTab> m_CylinderPage;
};
