#pragma once
// A page of a property sheet: a dialog shown in one tab of the sheet, with
// the page rules: activation (OnSetActive), leaving (OnKillActive, which by
// default validates the page's data and keeps the page when it fails), and
// applying (OnApply, on OK or Apply for each page that has been shown).
#include <string>

#include "platform/ui/VtnDialog.h"

class VtnPropertySheet;

class VtnPropertyPage : public VtnDialog {
public:
    VtnPropertyPage(int templateId, std::string title);

    const std::string& Title() const { return m_title; }
    VtnPropertySheet* Sheet() const { return m_sheet; }

    // False keeps the previous page active.
    virtual bool OnSetActive();
    // False keeps this page active (the default validates the data).
    virtual bool OnKillActive();
    // False keeps the sheet open on this page.
    virtual bool OnApply();
    // Cancel of the sheet.
    virtual void OnReset();

    // Marks the page changed since the last apply (enables Apply).
    void SetModified(bool changed = true);
    bool IsModified() const { return m_modified; }
    bool WasActivated() const { return m_activated; }

private:
    friend class VtnPropertySheet;
    std::string m_title;
    VtnPropertySheet* m_sheet = nullptr;
    bool m_modified = false;
    bool m_activated = false;
};
