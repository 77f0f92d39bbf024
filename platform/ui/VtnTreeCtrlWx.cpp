/*
 * Adapts a wxTreeCtrl to the tree interface, using the native item IDs as handles. m_items records
 * the IDs inserted here, so a handle that is unknown or deleted throws before it reaches the
 * native control, which would dereference it. The constructor binds the native events to the Fire
 * hooks, and a hook's refusal becomes a veto. Selection by the program goes through the native
 * control as well, so its hooks run from those same events. The native root stands for the null
 * parent and is never handed out by the look-ups.
 */
#include "platform/ui/VtnTreeCtrlWx.h"

#include <wx/imaglist.h>
#include <wx/settings.h>
#include <wx/treectrl.h>

#include "platform/imagekit/VtnImage.h"
#include "platform/ui/VtnUiError.h"
#include "platform/ui/VtnWxText.h"

namespace {
// Carries the data word in the form wxWidgets wants. The tree control owns the object once it is
// attached and deletes it together with the item.
class ItemData : public wxTreeItemData {
public:
    explicit ItemData(intptr_t d) : data(d) {}
    intptr_t data;
};

VtnTreeItem H(const wxTreeItemId& id)
{
    return id.IsOk() ? static_cast<VtnTreeItem>(id.GetID()) : nullptr;
}
}

// The handlers capture this, so the object must stay alive at the same address for as long as they
// are bound.
VtnTreeCtrlWx::VtnTreeCtrlWx(wxTreeCtrl* tree) : m_tree(tree)
{
    // A wxTreeCtrl has a single root, so the root level of the interface is made of the children
    // of this one. It is not entered in m_items and so is not counted.
    if (!m_tree->GetRootItem().IsOk())
        m_tree->AddRoot("");
    m_tree->Bind(wxEVT_TREE_SEL_CHANGING, [this](wxTreeEvent& e) {
        // The refusal has to happen in this event; by the time of the changed event the selection
        // has already moved.
        if (!FireSelChanging(H(e.GetOldItem()), H(e.GetItem())))
            e.Veto();
    });
    m_tree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& e) { FireSelChanged(H(e.GetOldItem()), H(e.GetItem())); });
    m_tree->Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, [this](wxTreeEvent& e) {
        if (!FireBeginEdit(H(e.GetItem())))
            e.Veto();
    });
    m_tree->Bind(wxEVT_TREE_END_LABEL_EDIT, [this](wxTreeEvent& e) {
        // A cancelled edit skips the accept hook, because there is no new text to judge.
        if (!e.IsEditCancelled() && !FireEndEdit(H(e.GetItem()), VtnWxText::FromWx(e.GetLabel())))
            e.Veto();
    });
    m_tree->Bind(wxEVT_TREE_ITEM_ACTIVATED, [this](wxTreeEvent& e) { FireActivated(H(e.GetItem())); });
    m_tree->Bind(wxEVT_TREE_ITEM_RIGHT_CLICK, [this](wxTreeEvent& e) { FireRightClick(H(e.GetItem())); });
}

// The gate for handles coming from callers. The hidden root fails here too, as it is not in
// m_items.
wxTreeItemId VtnTreeCtrlWx::Id(VtnTreeItem item) const
{
    if (!item || !m_items.count(item))
        throw VtnUiError("Tree item handle does not belong to this tree (deleted or never made)");
    return wxTreeItemId(item);
}

VtnTreeItem VtnTreeCtrlWx::InsertItem(const std::string& text, int image, int selectedImage, intptr_t data,
                                      VtnTreeItem parent, VtnTreeItem after)
{
    const wxTreeItemId p = parent ? Id(parent) : m_tree->GetRootItem();
    wxTreeItemId id;
    auto* d = new ItemData(data);
    // First and last are markers, not items, so they are sorted out before Id, which would throw
    // on either.
    if (after == VtnTreeFirst)
        id = m_tree->PrependItem(p, VtnWxText::ToWx(text), image, selectedImage, d);
    else if (after == VtnTreeLast)
        id = m_tree->AppendItem(p, VtnWxText::ToWx(text), image, selectedImage, d);
    else
        id = m_tree->InsertItem(p, Id(after), VtnWxText::ToWx(text), image, selectedImage, d);
    m_items.insert(id.GetID());
    return H(id);
}

// Walks the native children, so it must run before the item is deleted. For an item with two leaf
// children it erases three IDs, which keeps GetCount right and makes the old handles throw.
void VtnTreeCtrlWx::Forget(const wxTreeItemId& id)
{
    wxTreeItemIdValue cookie;
    for (wxTreeItemId c = m_tree->GetFirstChild(id, cookie); c.IsOk(); c = m_tree->GetNextChild(id, cookie))
        Forget(c);
    m_items.erase(id.GetID());
    m_highlighted.erase(id.GetID());
}

bool VtnTreeCtrlWx::DeleteItem(VtnTreeItem item)
{
    if (!item || !m_items.count(item))
        return false;
    const wxTreeItemId id(item);
    Forget(id);
    m_tree->Delete(id);
    return true;
}

void VtnTreeCtrlWx::DeleteAllItems()
{
    // Deletes the children only: the root has to stay as the parent of later root-level items.
    m_tree->DeleteChildren(m_tree->GetRootItem());
    m_items.clear();
    m_highlighted.clear();
}

int VtnTreeCtrlWx::GetCount() const { return int(m_items.size()); }

VtnTreeItem VtnTreeCtrlWx::GetRootItem() const
{
    wxTreeItemIdValue cookie;
    return H(m_tree->GetFirstChild(m_tree->GetRootItem(), cookie));
}

VtnTreeItem VtnTreeCtrlWx::GetChildItem(VtnTreeItem item) const
{
    wxTreeItemIdValue cookie;
    return H(m_tree->GetFirstChild(item ? Id(item) : m_tree->GetRootItem(), cookie));
}

VtnTreeItem VtnTreeCtrlWx::GetNextSiblingItem(VtnTreeItem item) const { return H(m_tree->GetNextSibling(Id(item))); }
VtnTreeItem VtnTreeCtrlWx::GetPrevSiblingItem(VtnTreeItem item) const { return H(m_tree->GetPrevSibling(Id(item))); }

VtnTreeItem VtnTreeCtrlWx::GetParentItem(VtnTreeItem item) const
{
    const wxTreeItemId p = m_tree->GetItemParent(Id(item));
    // Without this test the root's ID would get out as a handle that Id then refuses.
    return p == m_tree->GetRootItem() ? nullptr : H(p);
}

std::string VtnTreeCtrlWx::GetItemText(VtnTreeItem item) const { return VtnWxText::FromWx(m_tree->GetItemText(Id(item))); }
void VtnTreeCtrlWx::SetItemText(VtnTreeItem item, const std::string& text) { m_tree->SetItemText(Id(item), VtnWxText::ToWx(text)); }

intptr_t VtnTreeCtrlWx::GetItemData(VtnTreeItem item) const
{
    auto* d = static_cast<ItemData*>(m_tree->GetItemData(Id(item)));
    return d ? d->data : 0;
}

void VtnTreeCtrlWx::SetItemData(VtnTreeItem item, intptr_t data) { m_tree->SetItemData(Id(item), new ItemData(data)); }

void VtnTreeCtrlWx::GetItemImage(VtnTreeItem item, int& image, int& selectedImage) const
{
    image = m_tree->GetItemImage(Id(item), wxTreeItemIcon_Normal);
    selectedImage = m_tree->GetItemImage(Id(item), wxTreeItemIcon_Selected);
}

void VtnTreeCtrlWx::SetItemImage(VtnTreeItem item, int image, int selectedImage)
{
    m_tree->SetItemImage(Id(item), image, wxTreeItemIcon_Normal);
    m_tree->SetItemImage(Id(item), selectedImage, wxTreeItemIcon_Selected);
}

// The set is what GetItemHighlight reads; the colours only show the state. Forget and
// DeleteAllItems also clear the set, so a reused ID does not start out highlighted.
void VtnTreeCtrlWx::SetItemHighlight(VtnTreeItem item, bool on)
{
    const wxTreeItemId id = Id(item);
    if (on) {
        m_highlighted.insert(item);
        m_tree->SetItemBackgroundColour(id, wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT));
        m_tree->SetItemTextColour(id, wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
    } else {
        m_highlighted.erase(item);
        m_tree->SetItemBackgroundColour(id, wxNullColour);
        m_tree->SetItemTextColour(id, wxNullColour);
    }
}

bool VtnTreeCtrlWx::GetItemHighlight(VtnTreeItem item) const
{
    // Called for its exception, so an unknown handle is not mistaken for an item without
    // highlight.
    Id(item);
    return m_highlighted.count(item) != 0;
}

VtnTreeItem VtnTreeCtrlWx::GetSelectedItem() const
{
    // The focused item serves as the caret because it can be asked for in single and multiple
    // selection trees alike. The test against m_items turns a focused hidden root into null.
    const wxTreeItemId id = m_tree->GetFocusedItem();
    return id.IsOk() && m_items.count(id.GetID()) ? H(id) : nullptr;
}

bool VtnTreeCtrlWx::SelectItem(VtnTreeItem item)
{
    if (!item) {
        // Clearing the selection is reported as done without checking the outcome.
        m_tree->UnselectAll();
        return true;
    }
    const wxTreeItemId id = Id(item);
    m_tree->SelectItem(id);
    // The native call returns nothing, so a veto from the selection hook shows only in the focus
    // not having reached the item.
    return m_tree->GetFocusedItem() == id;
}

void VtnTreeCtrlWx::Expand(VtnTreeItem item, bool expand)
{
    if (expand)
        m_tree->Expand(Id(item));
    else
        m_tree->Collapse(Id(item));
}

bool VtnTreeCtrlWx::IsExpanded(VtnTreeItem item) const { return m_tree->IsExpanded(Id(item)); }
void VtnTreeCtrlWx::EnsureVisible(VtnTreeItem item) { m_tree->EnsureVisible(Id(item)); }
void VtnTreeCtrlWx::EditLabel(VtnTreeItem item) { m_tree->EditLabel(Id(item)); }

// Items name their pictures by position, so a null or unusable image is replaced by a blank one
// instead of being skipped: in a list of A, null, C, picture C must remain index 2.
void VtnTreeCtrlWx::SetImageList(const std::vector<std::shared_ptr<const VtnImage>>& images, int width, int height)
{
    auto* list = new wxImageList(width, height, true, int(images.size()));
    for (const auto& image : images) {
        wxImage img = image ? VtnWxText::ToWxImage(*image) : wxImage(width, height);
        if (!img.IsOk())
            img = wxImage(width, height);
        // An image list holds pictures of one size, so each is scaled to width by height whatever
        // its own size.
        list->Add(wxBitmap(img.Rescale(width, height)));
    }
    // Assigning, unlike setting, passes ownership to the tree, which deletes the list itself.
    m_tree->AssignImageList(list);
}

void VtnTreeCtrlWx::UserSelect(VtnTreeItem item)
{
    SelectItem(item);
}

void VtnTreeCtrlWx::UserEditLabel(VtnTreeItem item, const std::string& text)
{
    // The native in-place editor cannot be typed into from code; the label
    // edit runs through the same rules as the user's would.
    Id(item);
    if (!FireBeginEdit(item))
        return;
    // The text changes only after both hooks agree. SetItemText checks the handle again, so an
    // item deleted by an accepting hook throws.
    if (FireEndEdit(item, text))
        SetItemText(item, text);
}

void VtnTreeCtrlWx::UserActivate(VtnTreeItem item)
{
    // Sends a real activation event, so it takes the same route as a double click: through the
    // handler bound in the constructor to FireActivated. An unknown handle throws in Id before
    // anything is sent.
    wxTreeEvent e(wxEVT_TREE_ITEM_ACTIVATED, m_tree, Id(item));
    m_tree->GetEventHandler()->ProcessEvent(e);
}
