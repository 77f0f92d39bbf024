/*
 * Translates the document's tree calls into wxTreeCtrl calls, with item handles converted to
 * wxTreeItemId and back. The control's root stays out of the document's sight: a null parent
 * stands for it on the way in, and a top-level item reports a null parent on the way out. Each
 * item carries a CompData with the component's address, its identifier and the document's
 * selection mark, and later queries are answered from that record.
 */
#include "app/shell/ExplorerTreeCtrl.h"

#include <wx/settings.h>
#include <wx/treectrl.h>

#include "scene/document/DComp.h"

namespace {

class CompData : public wxTreeItemData {
public:
    // The component is read only here, while it must be alive. The pointer has to be a DComp
    // address turned into void*, since the cast back makes no adjustment for another base.
    explicit CompData(void* d) : data(d), id(d ? static_cast<DComp*>(d)->m_Id : 0) {}
    void* data;
    uint64_t id;
    bool selected = false;
};

wxTreeItemId Id(VtnDocTreeItem item) { return wxTreeItemId(item); }

}  // namespace

ExplorerTreeCtrl::ExplorerTreeCtrl(wxTreeCtrl* tree) : m_Tree(tree)
{
    // Insertions without a parent go under the root, so one must exist.
    if (!m_Tree->GetRootItem().IsOk())
        m_Tree->AddRoot("");
}

VtnDocTreeItem ExplorerTreeCtrl::InsertItem(const VtnString& text, int image, int selectedImage, void* data,
                                         VtnDocTreeItem parent, VtnDocTreeItem after)
{
    const wxTreeItemId p = parent ? Id(parent) : m_Tree->GetRootItem();
    const wxString label = wxString::FromUTF8(text.ToUtf8().c_str());
    wxTreeItemId item;
    // The control takes ownership of the CompData and frees it with the item.
    if (after)
        item = m_Tree->InsertItem(p, Id(after), label, image, selectedImage, new CompData(data));
    else
        item = m_Tree->AppendItem(p, label, image, selectedImage, new CompData(data));
    // The hidden root is left out because wxWidgets does not allow it to be expanded.
    if (p != m_Tree->GetRootItem() && m_Tree->IsVisible(item) == false)
        m_Tree->Expand(p);
    return item.GetID();
}

void ExplorerTreeCtrl::DeleteItem(VtnDocTreeItem item)
{
    if (item)
        m_Tree->Delete(Id(item));
}

void ExplorerTreeCtrl::DeleteAllItems() { m_Tree->DeleteChildren(m_Tree->GetRootItem()); }

VtnDocTreeItem ExplorerTreeCtrl::GetChild(VtnDocTreeItem item)
{
    wxTreeItemIdValue cookie;
    // The cookie can be dropped, as callers go on with GetNextSibling.
    const wxTreeItemId c = m_Tree->GetFirstChild(item ? Id(item) : m_Tree->GetRootItem(), cookie);
    return c.IsOk() ? c.GetID() : nullptr;
}

VtnDocTreeItem ExplorerTreeCtrl::GetNextSibling(VtnDocTreeItem item)
{
    if (!item)
        return nullptr;
    const wxTreeItemId n = m_Tree->GetNextSibling(Id(item));
    return n.IsOk() ? n.GetID() : nullptr;
}

VtnDocTreeItem ExplorerTreeCtrl::GetParentItem(VtnDocTreeItem item)
{
    if (!item)
        return nullptr;
    const wxTreeItemId p = m_Tree->GetItemParent(Id(item));
    return p.IsOk() && p != m_Tree->GetRootItem() ? p.GetID() : nullptr;
}

void* ExplorerTreeCtrl::GetItemData(VtnDocTreeItem item)
{
    if (!item)
        return nullptr;
    auto* d = static_cast<CompData*>(m_Tree->GetItemData(Id(item)));
    return d ? d->data : nullptr;
}

void ExplorerTreeCtrl::SetItemText(VtnDocTreeItem item, const VtnString& text)
{
    if (item)
        m_Tree->SetItemText(Id(item), wxString::FromUTF8(text.ToUtf8().c_str()));
}

void ExplorerTreeCtrl::SetItemSelected(VtnDocTreeItem item, bool selected)
{
    if (!item)
        return;
    // The flag is what IsItemSelected reports; the colours below only show it, and wxNullColour
    // gives the defaults back.
    if (auto* d = static_cast<CompData*>(m_Tree->GetItemData(Id(item))))
        d->selected = selected;
    m_Tree->SetItemBackgroundColour(Id(item), selected ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)
                                                        : wxNullColour);
    m_Tree->SetItemTextColour(Id(item), selected ? wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)
                                                  : wxNullColour);
}

bool ExplorerTreeCtrl::GetItemId(VtnDocTreeItem item, uint64_t& id)
{
    auto* d = item ? static_cast<CompData*>(m_Tree->GetItemData(Id(item))) : nullptr;
    // The address is only compared with null, never followed, so this works after the component
    // has been deleted. On false, id is left unchanged.
    if (!d || !d->data)
        return false;
    id = d->id;
    return true;
}

bool ExplorerTreeCtrl::IsItemSelected(VtnDocTreeItem item)
{
    auto* d = item ? static_cast<CompData*>(m_Tree->GetItemData(Id(item))) : nullptr;
    return d && d->selected;
}

void ExplorerTreeCtrl::Invalidate(int erase) { m_Tree->Refresh(erase != 0); }
