#pragma once
// DlgAspectPoint: the Point page (default colour and size of new points; the
// colour and size of the selected ones).
#include "app/commands/edit/DlgAspectCompPage.h"

class DlgAspectPoint : public DlgAspectCompPage {
public:
    enum : int { IDD = 426, IDC_DEFAULT_SIZE = 1719, IDC_SIZE = 1718 };

    explicit DlgAspectPoint(DlgAspect* owner);

    std::vector<DComp*> Components() const override;
    void SetFromPreference(const Preference& preference) override;
    void StorePreferences(Preference& preference) override;
    void DoDataExchange(VtnDataExchange& dx) override;

    int m_DefaultSize = 0;

private:
    std::vector<int> RightControls() const override { return {IDC_SIZE}; }
    void FillSelection() override;
    void CopyToSelection() override;
    void CopyToDefaults() override;
    void ApplySize();
};
