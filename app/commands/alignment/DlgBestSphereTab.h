#pragma once
// DlgBestSphereTab: the "Sphere" page of the best shape dialog. A sphere
// fitted with the worst points left out, with a radius and a centre that
// may be forced; the probe compensation scales each sphere about its centre
// by (r + p) / r, or (r - p) / r after "Next solution" (outside only when
// p >= r).
#include <vector>

#include "app/commands/alignment/DlgBestRadiusTab.h"

class DlgBestSphereTab : public DlgBestRadiusTab {
public:
    enum : int { IDD = 373 };

    explicit DlgBestSphereTab(DlgBestShape* host);

    int ShapeKind() override { return 4; }
    DMultiLine* FitShape(GCloud* cloud, DCloud* kept, DCloud* eliminated, int index, int* error,
                         int reserved) override;
    void AddLabelInfo(DlgGenericLabel* label, unsigned index) override;

    unsigned m_LastFlags = 0;

protected:
    void ScaleResult(DComp& result, size_t i, double factor) override;
    bool ShowsCompensatedRadius() const override { return true; }
};
