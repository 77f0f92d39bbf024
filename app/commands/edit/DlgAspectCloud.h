#pragma once
// DlgAspectCloud: the Cloud page (default colour, point budgets still and
// moving, point size; the same for the selected clouds).
#include "app/commands/edit/DlgAspectCompPage.h"

class DlgAspectCloud : public DlgAspectCompPage {
public:
    enum : int {
        IDD = 422,
        IDC_DEFAULT_STATIC = 1722,
        IDC_DEFAULT_DYN = 1721,
        IDC_DEFAULT_SIZE = 1719,
        IDC_STATIC = 1089,
        IDC_DYN = 1091,
        IDC_SIZE = 1718
    };

    explicit DlgAspectCloud(DlgAspect* owner);

    std::vector<DComp*> Components() const override;
    void SetFromPreference(const Preference& preference) override;
    void StorePreferences(Preference& preference) override;
    void DoDataExchange(VtnDataExchange& dx) override;

    int m_DefaultStatic = 0;
    int m_DefaultDyn = 0;
    int m_DefaultSize = 0;

private:
    std::vector<int> RightControls() const override { return {IDC_SIZE, IDC_STATIC, IDC_DYN}; }
    void FillSelection() override;
    void CopyToSelection() override;
    void CopyToDefaults() override;
};
