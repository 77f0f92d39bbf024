#pragma once
// DlgBestShape: "Best shape" (modeless). Gathers every point of the
// selection, and one cloud per selected entity, and hosts the plane,
// cylinder, circle, sphere and line pages. Each fit leaves out the worst
// points ("Intensity"); the kept points, coloured by their signed deviation,
// and the eliminated ones are previewed in the temporary group. OK inserts
// the fitted shapes and the asked clouds as one undo step; "Make Label"
// labels every shape first.
//
// Coordinates shown and typed on the pages are those of the document's
// active coordinate system (the line page's are world coordinates).
#include <memory>
#include <string>
#include <vector>

#include "app/commands/alignment/DlgShapeHost.h"
#include "core/runtime/VtnString.h"

class DCloud;
class DComp;
class DlgBestCircleTab;
class DlgBestCylinderTab;
class DlgBestLineTab;
class DlgBestPlaneTab;
class DlgBestShapeTab;
class DlgBestSphereTab;
class GCloud;

class DlgBestShape : public DlgShapeHost {
public:
    enum : int {
        IDD = 369,
        IDC_INTENSITY = 1000,
        IDC_INTENSITY_TEXT = 1004,
        IDC_ONE_PER_ENTITY = 1130,
        IDC_GROUP_HIGHLIGHT = 1112,
        IDC_HIGHLIGHT_BEST = 1113,
        IDC_HIGHLIGHT_WORST = 1114,
        IDC_GROUP_CREATE = 1393,
        IDC_CREATE_BEST = 1394,
        IDC_CREATE_WORST = 1395
    };
    enum : int {
        IdsNeedPoints = 264,
        IdsEliminating = 265,
        IdsFitError = 267,
        IdsCalculation = 268,
        IdsPlane = 425,
        IdsCylinder = 426,
        IdsCircle = 427,
        IdsSphere = 428,
        IdsLine = 37
    };
    enum : int { PagePlane = 0, PageCylinder = 1, PageCircle = 2, PageSphere = 3, PageLine = 4 };

    // Gathers the selection's points; null (message 264 shown) when there
    // is none. Otherwise the dialog is open.
    static std::unique_ptr<DlgBestShape> Start(DCompTree& doc);

    explicit DlgBestShape(DCompTree& doc);
    ~DlgBestShape() override;

    // The window-free part of Launch: false when no point was gathered.
    bool Gather();
    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;
    void OnDestroy() override;

    void OnSliderDraw();
    void OnSliderReleased();
    void OnHighlightBest();
    void OnHighlightWorst();
    void OnOneShapePerEntity();
    void OnMakeLabel();

    void ClearResults();
    void ShowResults();
    // Points to leave out of a fit on n points: the intensity's share,
    // none below 3 points, at most n - 3.
    unsigned EliminateFor(unsigned long n) const;
    static double SnapToAccuracy(double x);
    // The kept points get a scale over -d..d (d their largest deviation)
    // with its legend; the eliminated ones a four-colour scale whose band
    // marks the same -d..d.
    static void ColourDeviationClouds(DCloud* kept, DCloud* eliminated);

    // The host's texts by number (the registry's when loaded).
    static std::string Text(int id);
    // A component name by number (the shape and cloud names of the pages).
    static VtnString Name(int id);

    DlgBestShapeTab* Page(int index) const;
    DlgBestLineTab* LinePage() const { return m_LinePage.get(); }

    float m_PointSize = 1.0f;
    std::vector<GCloud*> m_EntityClouds;
    DlgBestShapeTab* m_CurrentPage = nullptr;
    GCloud* m_Cloud = nullptr;
    unsigned m_Eliminate = 0;
    DCloud* m_WorstCloud = nullptr;
    DCloud* m_BestCloud = nullptr;
    int m_Intensity = 0;
    std::string m_IntensityText;
    int m_Highlight = 0;
    int m_CreateBest = 0;
    int m_CreateWorst = 0;
    int m_OnePerEntity = 0;

protected:
    bool HasCurrentPage() const override { return m_CurrentPage != nullptr; }
    void UpdateCurrentPage() override;
    void NextSolutionOfCurrentPage() override;
    void ShowPage(int index, bool shown) override;

private:
    void ColourPreviews();
    void Commit();
    void OnStop() override;

    std::unique_ptr<DlgBestPlaneTab> m_PlanePage;
    std::unique_ptr<DlgBestCylinderTab> m_CylinderPage;
    std::unique_ptr<DlgBestCircleTab> m_CirclePage;
    std::unique_ptr<DlgBestSphereTab> m_SpherePage;
    std::unique_ptr<DlgBestLineTab> m_LinePage;
};
