#pragma once
// DlgAspectPolyline: the Polyline page (default colour, width and arrow
// count; the same for the selected polylines).
#include "app/commands/edit/DlgAspectCompPage.h"

class DlgAspectPolyline : public DlgAspectCompPage {
public:
    enum : int { IDD = 423, IDC_DEFAULT_WIDTH = 1714, IDC_DEFAULT_ARROWS = 1716, IDC_WIDTH = 1715, IDC_ARROWS = 1717 };

    explicit DlgAspectPolyline(DlgAspect* owner);

    std::vector<DComp*> Components() const override;
    void SetFromPreference(const Preference& preference) override;
    void StorePreferences(Preference& preference) override;
    void DoDataExchange(VtnDataExchange& dx) override;

    double m_DefaultWidth = 1.0;
    int m_DefaultArrows = 0;
    // The values applied last to the selection.
    double m_AppliedWidth = -1.0;
    int m_AppliedArrows = -1000;

private:
    std::vector<int> RightControls() const override { return {IDC_WIDTH, IDC_ARROWS}; }
    void FillSelection() override;
    void CopyToSelection() override;
    void CopyToDefaults() override;
};
