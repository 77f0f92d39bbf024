#pragma once
// DlgAspectTab: what every page of the colours and aspect dialog offers its
// dialog: filling its preference controls from a preference object (the
// opening, "Restore Default Parameters", the revert), and, at OK, writing its
// values into the preferences with their limits.
#include <string>

#include "platform/ui/VtnDialog.h"

class DlgAspect;
struct Preference;

class DlgAspectTab : public VtnDialog {
public:
    DlgAspectTab(int templateId, std::string caption, DlgAspect* owner)
        : VtnDialog(templateId, std::move(caption)), m_Owner(owner)
    {
    }

    virtual void SetFromPreference(const Preference& preference) = 0;
    // OK: the page's values into the preferences, limited as they must be.
    virtual void StorePreferences(Preference& preference) = 0;

    DlgAspect* m_Owner;
};
