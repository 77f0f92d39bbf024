#pragma once
// DlgAspectSurface: the Surface page (default colour, the boundary and
// iso-line colours, which act at once, and the restriction line width; the
// colour and line width of the selected surfaces).
#include "app/commands/edit/DlgAspectCompPage.h"

class DlgAspectSurface : public DlgAspectCompPage {
public:
    enum : int {
        IDD = 425,
        IDC_FREE = 1347,
        IDC_LINKED = 1346,
        IDC_U_ISO = 1351,
        IDC_V_ISO = 1350,
        IDC_DEFAULT_WIDTH = 1714,
        IDC_WIDTH = 1715,
        IDC_SEL_FREE = 1349,
        IDC_SEL_LINKED = 1348,
        IDC_SEL_U_ISO = 1353,
        IDC_SEL_V_ISO = 1352
    };

    explicit DlgAspectSurface(DlgAspect* owner);

    std::vector<DComp*> Components() const override;
    void SetFromPreference(const Preference& preference) override;
    void StorePreferences(Preference& preference) override;
    void DoDataExchange(VtnDataExchange& dx) override;

    double m_DefaultWidth = 1.0;
    double m_AppliedWidth = 0.0;
    ColorButtonA m_Free, m_Linked, m_UIso, m_VIso;

protected:
    bool OnInitDialog() override;
    void OnColorSet(int id, unsigned long colour) override;

private:
    std::vector<int> RightControls() const override
    {
        return {IDC_WIDTH, IDC_SEL_FREE, IDC_SEL_LINKED, IDC_SEL_U_ISO, IDC_SEL_V_ISO};
    }
    void FillSelection() override;
    void CopyToSelection() override;
    void CopyToDefaults() override;
};
