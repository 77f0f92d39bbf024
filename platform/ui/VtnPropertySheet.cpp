#include "platform/ui/VtnPropertySheet.h"

#include "platform/ui/VtnPropertyPage.h"
#include "platform/ui/VtnUiError.h"

VtnPropertySheet::VtnPropertySheet(std::string caption, int templateId) : VtnDialog(templateId, std::move(caption))
{
    AddTab(ID_SHEET_TAB, VtnStyleGrow);
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
    AddButton(ID_APPLY_NOW, "&Apply", VtnStyleSameRow | VtnStyleDisabled);
    OnTabChanging(ID_SHEET_TAB, [this]() { return LeaveActive(); });
    OnSelChange(ID_SHEET_TAB, [this]() {
        const int index = GetCurSel(ID_SHEET_TAB);
        VtnPropertyPage& page = *m_pages[index];
        page.m_activated = true;
        if (page.OnSetActive()) {
            m_active = index;
        } else {
            SetCurSel(ID_SHEET_TAB, m_active);
        }
    });
    OnClicked(ID_APPLY_NOW, [this]() { Apply(); });
}

VtnPropertySheet::~VtnPropertySheet()
{
    // The pages' windows live inside the sheet's: they go first.
    if (IsWindow())
        OnDestroy();
}

void VtnPropertySheet::AddPage(VtnPropertyPage& page)
{
    if (IsWindow())
        throw VtnUiError("Pages of " + Describe() + " must be added before it runs");
    page.m_sheet = this;
    m_pages.push_back(&page);
}

VtnPropertyPage& VtnPropertySheet::GetPage(int index) const
{
    if (index < 0 || index >= int(m_pages.size()))
        throw VtnUiError("Page " + std::to_string(index) + " does not exist in " + Describe());
    return *m_pages[index];
}

VtnPropertyPage* VtnPropertySheet::GetActivePage() const
{
    return m_active >= 0 ? m_pages[m_active] : nullptr;
}

bool VtnPropertySheet::OnInitDialog()
{
    if (m_pages.empty())
        throw VtnUiError(Describe() + " has no pages");
    for (VtnPropertyPage* p : m_pages) {
        p->m_activated = false;
        p->m_modified = false;
        p->CreatePage(*this, ID_SHEET_TAB, p->Title());
    }
    m_active = -1;
    SetCurSel(ID_SHEET_TAB, 0);
    m_pages[0]->m_activated = true;
    m_pages[0]->OnSetActive();
    m_active = 0;
    return true;
}

bool VtnPropertySheet::LeaveActive()
{
    VtnPropertyPage* page = GetActivePage();
    return !page || page->OnKillActive();
}

bool VtnPropertySheet::SetActivePage(int index)
{
    GetPage(index);
    if (index == m_active)
        return true;
    if (!LeaveActive())
        return false;
    VtnPropertyPage& page = *m_pages[index];
    page.m_activated = true;
    if (!page.OnSetActive())
        return false;
    m_active = index;
    SetCurSel(ID_SHEET_TAB, index);
    return true;
}

bool VtnPropertySheet::Apply()
{
    if (!LeaveActive())
        return false;
    for (int i = 0; i < int(m_pages.size()); ++i) {
        VtnPropertyPage& page = *m_pages[i];
        if (!page.m_activated)
            continue;
        if (!page.OnApply()) {
            if (i != m_active) {
                m_active = i;
                SetCurSel(ID_SHEET_TAB, i);
                page.OnSetActive();
            }
            return false;
        }
        page.m_modified = false;
    }
    PageModified();
    return true;
}

void VtnPropertySheet::OnOK()
{
    if (Apply())
        EndDialog(IDOK);
}

void VtnPropertySheet::OnCancel()
{
    for (VtnPropertyPage* p : m_pages)
        if (p->m_activated)
            p->OnReset();
    EndDialog(IDCANCEL);
}

void VtnPropertySheet::PageModified()
{
    if (!IsWindow())
        return;
    bool any = false;
    for (VtnPropertyPage* p : m_pages)
        any = any || p->IsModified();
    EnableItem(ID_APPLY_NOW, any);
}

void VtnPropertySheet::OnDestroy()
{
    for (VtnPropertyPage* p : m_pages)
        p->DestroyWindow();
}
