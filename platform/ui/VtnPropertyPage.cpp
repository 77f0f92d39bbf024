#include "platform/ui/VtnPropertyPage.h"

#include "platform/ui/VtnPropertySheet.h"

VtnPropertyPage::VtnPropertyPage(int templateId, std::string title) : VtnDialog(templateId, title), m_title(std::move(title)) {}

bool VtnPropertyPage::OnSetActive()
{
    return true;
}

bool VtnPropertyPage::OnKillActive()
{
    return UpdateData(true);
}

bool VtnPropertyPage::OnApply()
{
    return true;
}

void VtnPropertyPage::OnReset() {}

void VtnPropertyPage::SetModified(bool changed)
{
    m_modified = changed;
    if (m_sheet)
        m_sheet->PageModified();
}
