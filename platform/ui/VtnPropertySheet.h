#pragma once
// A property sheet: a dialog with a tab control (ID_SHEET_TAB) holding its
// pages, and OK, Cancel and Apply (ID_APPLY_NOW) buttons.
// - Changing tabs asks the page being left (OnKillActive) and the page coming
//   (OnSetActive); either can keep the current page.
// - OK and Apply ask the active page to let go, then apply every page that
//   has been shown, in order; a page that refuses becomes the active page
//   and the sheet stays open. OK then ends with IDOK.
// - Cancel resets every page and ends with IDCANCEL.
#include <string>
#include <vector>

#include "platform/ui/VtnDialog.h"

class VtnPropertyPage;

class VtnPropertySheet : public VtnDialog {
public:
    explicit VtnPropertySheet(std::string caption, int templateId = 0);
    ~VtnPropertySheet() override;

    // Pages are not owned; add them before the run.
    void AddPage(VtnPropertyPage& page);
    int GetPageCount() const { return int(m_pages.size()); }
    VtnPropertyPage& GetPage(int index) const;
    int GetActiveIndex() const { return m_active; }
    VtnPropertyPage* GetActivePage() const;
    // False when a page rule kept the current page.
    bool SetActivePage(int index);
    // Runs OK's rules without ending: false when a page refused.
    bool Apply();

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;

    // Called by pages when they change.
    void PageModified();

private:
    bool LeaveActive();

    std::vector<VtnPropertyPage*> m_pages;
    int m_active = -1;
};
