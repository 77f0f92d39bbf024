/*
 * Holds the tree as nodes owned by their parents, below a hidden root that never gets into the
 * handle map. A handle is the node's own address, and m_nodes lists the live ones, so a handle is
 * looked up there before it is dereferenced. Insertion adds to both the tree and the map; deletion
 * has to clear the map, the caret and the edited item as well as free the nodes. The user's
 * actions run through the same selection and edit code as the program's.
 */
#include "platform/ui/VtnTreeCtrlMemory.h"

#include <algorithm>
#include <vector>

#include "platform/ui/VtnUiError.h"

struct VtnTreeCtrlMemory::Node {
    std::string text;
    int image = 0, selectedImage = 0;
    intptr_t data = 0;
    bool highlight = false, expanded = false;
    // Not owning; null only for the hidden root.
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;

    VtnTreeItem Handle() { return reinterpret_cast<VtnTreeItem>(this); }
    // Searches the parent's children one by one, so it must not be called on the hidden root,
    // which has no parent.
    size_t IndexInParent() const
    {
        for (size_t i = 0; i < parent->children.size(); ++i)
            if (parent->children[i].get() == this)
                return i;
        return 0;
    }
};

VtnTreeCtrlMemory::VtnTreeCtrlMemory() : m_root(std::make_unique<Node>()) {}
VtnTreeCtrlMemory::~VtnTreeCtrlMemory() = default;

// Turns a handle into its node by look-up alone, without touching the address first; null throws
// like any unknown handle.
VtnTreeCtrlMemory::Node& VtnTreeCtrlMemory::N(VtnTreeItem item) const
{
    auto it = m_nodes.find(item);
    if (!item || it == m_nodes.end())
        throw VtnUiError("Tree item handle does not belong to this tree (deleted or never made)");
    return *it->second;
}

VtnTreeItem VtnTreeCtrlMemory::InsertItem(const std::string& text, int image, int selectedImage, intptr_t data,
                                          VtnTreeItem parent, VtnTreeItem after)
{
    Node& p = parent ? N(parent) : *m_root;
    auto n = std::make_unique<Node>();
    n->text = text;
    n->image = image;
    n->selectedImage = selectedImage;
    n->data = data;
    n->parent = &p;
    // Taken before the move below empties n, since the map entry and the returned handle still
    // need the address.
    Node* raw = n.get();
    size_t at = p.children.size();
    if (after == VtnTreeFirst) {
        at = 0;
    } else if (after != VtnTreeLast) {
        // Both this look-up and the parent check throw before the node is linked in, so a bad
        // position leaves the tree unchanged.
        Node& a = N(after);
        if (a.parent != &p)
            throw VtnUiError("Tree item to insert after is not a child of the given parent");
        // With children A, B, C and after = B (index 1), the new item goes to 2, between B and C.
        at = a.IndexInParent() + 1;
    }
    p.children.insert(p.children.begin() + long(at), std::move(n));
    m_nodes[raw->Handle()] = raw;
    return raw->Handle();
}

// Removes a whole subtree from the map, children first, and clears the caret or edited item if it
// lies inside. No selection event is raised for a lost caret. The nodes themselves stay alive
// until the caller erases them.
void VtnTreeCtrlMemory::Forget(Node& n)
{
    for (auto& c : n.children)
        Forget(*c);
    if (m_caret == n.Handle())
        m_caret = nullptr;
    if (m_editing == n.Handle())
        m_editing = nullptr;
    m_nodes.erase(n.Handle());
}

bool VtnTreeCtrlMemory::DeleteItem(VtnTreeItem item)
{
    if (!item || !m_nodes.count(item))
        return false;
    Node& n = N(item);
    // Must come before the erase, which frees the node and its descendants that Forget still has
    // to walk.
    Forget(n);
    Node* p = n.parent;
    p->children.erase(p->children.begin() + long(n.IndexInParent()));
    return true;
}

void VtnTreeCtrlMemory::DeleteAllItems()
{
    // Replacing the hidden root frees all the nodes at once; the map, caret and edited item are
    // reset next so that no handle to them remains.
    m_root = std::make_unique<Node>();
    m_nodes.clear();
    m_caret = m_editing = nullptr;
}

int VtnTreeCtrlMemory::GetCount() const { return int(m_nodes.size()); }

VtnTreeItem VtnTreeCtrlMemory::GetRootItem() const
{
    return m_root->children.empty() ? nullptr : m_root->children.front()->Handle();
}

VtnTreeItem VtnTreeCtrlMemory::GetChildItem(VtnTreeItem item) const
{
    Node& n = item ? N(item) : *m_root;
    return n.children.empty() ? nullptr : n.children.front()->Handle();
}

VtnTreeItem VtnTreeCtrlMemory::GetNextSiblingItem(VtnTreeItem item) const
{
    Node& n = N(item);
    const size_t i = n.IndexInParent() + 1;
    return i < n.parent->children.size() ? n.parent->children[i]->Handle() : nullptr;
}

VtnTreeItem VtnTreeCtrlMemory::GetPrevSiblingItem(VtnTreeItem item) const
{
    Node& n = N(item);
    const size_t i = n.IndexInParent();
    return i > 0 ? n.parent->children[i - 1]->Handle() : nullptr;
}

// The hidden root is reported as null, which matches the null parent accepted by InsertItem.
VtnTreeItem VtnTreeCtrlMemory::GetParentItem(VtnTreeItem item) const
{
    Node& n = N(item);
    return n.parent == m_root.get() ? nullptr : n.parent->Handle();
}

std::string VtnTreeCtrlMemory::GetItemText(VtnTreeItem item) const { return N(item).text; }
void VtnTreeCtrlMemory::SetItemText(VtnTreeItem item, const std::string& text) { N(item).text = text; }
intptr_t VtnTreeCtrlMemory::GetItemData(VtnTreeItem item) const { return N(item).data; }
void VtnTreeCtrlMemory::SetItemData(VtnTreeItem item, intptr_t data) { N(item).data = data; }

void VtnTreeCtrlMemory::GetItemImage(VtnTreeItem item, int& image, int& selectedImage) const
{
    image = N(item).image;
    selectedImage = N(item).selectedImage;
}

void VtnTreeCtrlMemory::SetItemImage(VtnTreeItem item, int image, int selectedImage)
{
    N(item).image = image;
    N(item).selectedImage = selectedImage;
}

void VtnTreeCtrlMemory::SetItemHighlight(VtnTreeItem item, bool on) { N(item).highlight = on; }
bool VtnTreeCtrlMemory::GetItemHighlight(VtnTreeItem item) const { return N(item).highlight; }
VtnTreeItem VtnTreeCtrlMemory::GetSelectedItem() const { return m_caret; }

bool VtnTreeCtrlMemory::SelectItem(VtnTreeItem item)
{
    // Called only for its exception on an unknown handle; null is allowed and clears the caret.
    if (item)
        N(item);
    // Selecting the caret item again succeeds without raising events.
    if (item == m_caret)
        return true;
    const VtnTreeItem old = m_caret;
    if (!FireSelChanging(old, item))
        return false;
    // Set before the event, so a handler that calls GetSelectedItem sees the new item.
    m_caret = item;
    FireSelChanged(old, item);
    return true;
}

void VtnTreeCtrlMemory::Expand(VtnTreeItem item, bool expand) { N(item).expanded = expand; }
bool VtnTreeCtrlMemory::IsExpanded(VtnTreeItem item) const { return N(item).expanded; }

// Expands the ancestors only; the item's own expanded state is left alone.
void VtnTreeCtrlMemory::EnsureVisible(VtnTreeItem item)
{
    for (Node* p = N(item).parent; p && p != m_root.get(); p = p->parent)
        p->expanded = true;
}

void VtnTreeCtrlMemory::EditLabel(VtnTreeItem item)
{
    N(item);
    if (FireBeginEdit(item))
        m_editing = item;
}

void VtnTreeCtrlMemory::SetImageList(const std::vector<std::shared_ptr<const VtnImage>>& images, int, int)
{
    m_imageCount = int(images.size());
}

void VtnTreeCtrlMemory::UserSelect(VtnTreeItem item) { SelectItem(item); }

void VtnTreeCtrlMemory::UserEditLabel(VtnTreeItem item, const std::string& text)
{
    EditLabel(item);
    if (m_editing != item)
        return;
    // Cleared before the accept hook runs, so EditedItem is already null inside it.
    m_editing = nullptr;
    // The node is looked up again after the hook: if the hook accepts but deleted the item, this
    // throws instead of writing to freed memory.
    if (FireEndEdit(item, text))
        N(item).text = text;
}

void VtnTreeCtrlMemory::UserActivate(VtnTreeItem item)
{
    N(item);
    FireActivated(item);
}
