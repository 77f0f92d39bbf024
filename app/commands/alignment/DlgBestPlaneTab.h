#pragma once
// DlgBestPlaneTab: the "Plane" page of the best shape dialog. A plane fitted
// with the worst points left out, through a forced point and along a forced
// normal when asked; "Next solution" fits the other orientation; the probe
// compensation moves each plane by the probe radius against its outline's
// normal (the applied offset is taken back before a new one, so it never
// accumulates).
#include <vector>

#include "app/commands/alignment/DlgBestShapeInputs.h"

class DlgBestPlaneTab : public DlgBestShapeInputs {
public:
    enum : int { IDD = 371 };
    enum : int { IdsBestPlane = 266, IdsPoints = 297, IdsEliminated = 298 };

    explicit DlgBestPlaneTab(DlgBestShape* host);

    int ShapeKind() override { return 3; }
    DMultiLine* FitShape(GCloud* cloud, DCloud* kept, DCloud* eliminated, int index, int* error,
                         int reserved) override;
    void UpdateResult() override;
    void NextSolution() override;
    void AddLabelInfo(DlgGenericLabel* label, unsigned index) override;
    void OnPageShown() override;
    void OnPageHidden() override;

    int m_Flipped = 0;
    float m_Offset = 0.0f;
    // Per fitted plane: the worst distance used and the normal (shown
    // coordinates); the anchors are the fitted points.
    std::vector<float> m_Worst;
    std::vector<GVector3> m_Normals;
};
