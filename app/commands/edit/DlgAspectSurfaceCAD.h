#pragma once
// DlgAspectSurfaceCAD: the CAD page (default curve and surface deflections;
// the colour and deflections of the selected CAD curves and surfaces). Its
// right column follows the selected CAD components alone.
#include "app/commands/edit/DlgAspectCompPage.h"

class DlgAspectSurfaceCAD : public DlgAspectCompPage {
public:
    enum : int {
        IDD = 842,
        IDC_DEFAULT_CURVE = 1943,
        IDC_DEFAULT_SURFACE = 1944,
        IDC_CURVE = 1942,
        IDC_SURFACE = 1941
    };

    explicit DlgAspectSurfaceCAD(DlgAspect* owner);

    // Surfaces first, then curves: the order the colour is applied in.
    std::vector<DComp*> Components() const override;
    void SetFromPreference(const Preference& preference) override;
    void StorePreferences(Preference& preference) override;
    void DoDataExchange(VtnDataExchange& dx) override;

    // The typed deflections; each returns how many components changed.
    int ApplyCurveDeviation(double value);
    int ApplySurfaceDeviation(double value);

    double m_DefaultCurve = 0.05;
    double m_DefaultSurface = 0.05;
    double m_AppliedCurve = -1.0;
    double m_AppliedSurface = -1.0;

private:
    std::vector<int> RightControls() const override { return {IDC_CURVE, IDC_SURFACE}; }
    void FillSelection() override;
    void CopyToSelection() override;
    void CopyToDefaults() override;
    static double CommonDeviation(const std::vector<DComp*>& components);
};
