#pragma once
// DlgBestRadiusTab: what the cylinder and sphere pages of the best shape
// dialog share: the radius of each fitted shape, fitted and as compensated,
// and the probe compensation that scales each shape by (r + p) / r, or
// (r - p) / r after "Next solution" (outside only when p >= r); the label
// rows of the radius and the diameter.
#include <vector>

#include "app/commands/alignment/DlgBestShapeInputs.h"

class DComp;

class DlgBestRadiusTab : public DlgBestShapeInputs {
public:
    using DlgBestShapeInputs::DlgBestShapeInputs;

    void UpdateResult() override;
    void NextSolution() override;

    int m_ProbeInside = 0;
    // Per fitted shape: the current (compensated) and the fitted radius.
    std::vector<double> m_CurrentRadius;
    std::vector<double> m_FittedRadius;

protected:
    // Shape i scaled by factor (across its axis, or about its centre).
    virtual void ScaleResult(DComp& result, size_t i, double factor) = 0;
    // The radius box shows the compensated radius (else the fitted one,
    // the diameter box the compensated diameter).
    virtual bool ShowsCompensatedRadius() const = 0;
    // Shape i fitted with radius, its label at anchor (world).
    void KeepFit(size_t i, double radius, const GPointDouble& anchor);
    // "Rad" and "Dia" of shape i as compensated.
    void AddRadiusRows(DlgGenericLabel* label, unsigned index) const;
};
