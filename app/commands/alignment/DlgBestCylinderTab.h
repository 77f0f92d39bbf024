#pragma once
// DlgBestCylinderTab: the "Cylinder" page of the best shape dialog. A
// cylinder fitted with the worst points left out, with a radius, a centre
// and an axis forced exactly or only as a start ("Nearly"); the probe
// compensation scales each cylinder across its axis by (r + p) / r, or
// (r - p) / r after "Next solution" (outside only when p >= r).
#include <vector>

#include "app/commands/alignment/DlgBestRadiusTab.h"

class DlgBestCylinderTab : public DlgBestRadiusTab {
public:
    enum : int { IDD = 370 };

    explicit DlgBestCylinderTab(DlgBestShape* host);

    int ShapeKind() override { return 2; }
    DMultiLine* FitShape(GCloud* cloud, DCloud* kept, DCloud* eliminated, int index, int* error,
                         int reserved) override;
    void AddLabelInfo(DlgGenericLabel* label, unsigned index) override;

    // Per fitted cylinder: its axis (shown coordinates); the anchors are
    // the centres (world).
    std::vector<GVector3> m_Axes;
    // The flags and axis points of the last fit (for tests and tools).
    unsigned m_LastFlags = 0;
    GPointDouble m_LastP1, m_LastP2;

protected:
    void OnRadiusForced() override;
    void ScaleResult(DComp& result, size_t i, double factor) override;
    bool ShowsCompensatedRadius() const override { return false; }
};
