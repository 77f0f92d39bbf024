#pragma once
// DlgBestSphereTab: the "Sphere" page of the best shape dialog. A sphere
// fitted with the worst points left out, with a radius and a centre that
// may be forced; the probe compensation scales each sphere about its centre
// by (r + p) / r, or (r - p) / r after "Next solution" (outside only when
// p >= r).
#include <vector>

#include "app/commands/alignment/DlgBestShapeInputs.h"

class DlgBestSphereTab : public DlgBestShapeInputs {
public:
    enum : int { IDD = 373 };

    explicit DlgBestSphereTab(DlgBestShape* host);

    int ShapeKind() override { return 4; }
    DMultiLine* FitShape(GCloud* cloud, DCloud* kept, DCloud* eliminated, int index, int* error,
                         int reserved) override;
    void UpdateResult() override;
    void NextSolution() override;
    void AddLabelInfo(DlgGenericLabel* label, unsigned index) override;

    int m_ProbeInside = 0;
    std::vector<double> m_CurrentRadius;
    std::vector<double> m_FittedRadius;
    unsigned m_LastFlags = 0;
};
