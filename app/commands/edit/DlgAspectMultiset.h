#pragma once
// DlgAspectMultiset: the "Set of polylines" page (default colour; the colour
// and line width of the selected sets).
#include "app/commands/edit/DlgAspectCompPage.h"

class DlgAspectMultiset : public DlgAspectCompPage {
public:
    enum : int { IDD = 427, IDC_WIDTH = 1715, IDC_WIDTH_LABEL = 1729 };

    explicit DlgAspectMultiset(DlgAspect* owner);

    std::vector<DComp*> Components() const override;
    void SetFromPreference(const Preference& preference) override;
    void StorePreferences(Preference& preference) override;

private:
    std::vector<int> RightControls() const override { return {IDC_WIDTH, IDC_WIDTH_LABEL}; }
    void FillSelection() override;
};
