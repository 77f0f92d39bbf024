/*
 * Mirrors a document's component groups as items of a tree control, with the DComp pointer as item
 * data and as the only link back. Lookups walk the control itself, so no second map has to be kept
 * in step, at the cost of a scan per lookup. Changes insert, delete or rename single items, while
 * RegenTree rebuilds everything and then puts the document's selection back. Neither the control
 * nor the document is owned, and without a control the operations on items do nothing.
 */
#include "scene/document/VtnWndTree.h"

#include "scene/document/DCompRegistry.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/VtnCursor.h"

VtnWndTree::VtnWndTree(VtnDocTreeCtrl* control, DCompTree* doc) : m_Control(control), document(doc) {}

VtnWndTree::~VtnWndTree() = default;

// The special roles are tested before the general ones: a standard group that is also active gets
// the active icon. For other components the first matching row of the table wins.
int VtnWndTree::IconOf(DComp* comp)
{
    if (DGroup* group = dynamic_cast<DGroup*>(comp)) {
        if (document && group == document->m_GroupTrash)
            return ICON_TRASH;
        if (document && group == document->m_ActiveGroup)
            return ICON_ACTIVE_GROUP;
        return DCompTree::IsStandardGroup(group) ? ICON_STANDARD_GROUP : ICON_GROUP;
    }
    static const struct {
        DCompKind kind;
        int icon;
    } kinds[] = {{KIND_DCLOUD, ICON_CLOUD},           {KIND_DPOLYHEDRON, ICON_MESH},  {KIND_DPOINT, ICON_POINT},
                 {KIND_DSETMULTILINE, ICON_SET_MULTILINE}, {KIND_DMULTILINE, ICON_MULTILINE}, {KIND_DSURF, ICON_SURF},
                 {KIND_DLABEL, ICON_LABEL},           {KIND_DCOORSYS, ICON_COOR_SYS}, {KIND_DT_EDGE, ICON_EDGE},
                 {KIND_DT_WIRE, ICON_WIRE},           {KIND_DT_FACE, ICON_FACE},      {KIND_DT_SHELL, ICON_SHELL},
                 {KIND_DT_COMPOUND, ICON_COMPOUND}};
    for (const auto& k : kinds)
        if (VtnIsKind(comp, k.kind))
            return k.icon;
    return ICON_OTHER;
}

// Steps depth first: the first child, else the next sibling of the item or of its nearest ancestor
// that has one. With A holding B and followed by C, B leads up to A and on to C. Callers must have
// checked m_Control.
VtnDocTreeItem VtnWndTree::Next(VtnDocTreeItem item)
{
    if (VtnDocTreeItem child = m_Control->GetChild(item))
        return child;
    for (VtnDocTreeItem at = item; at; at = m_Control->GetParentItem(at))
        if (VtnDocTreeItem sibling = m_Control->GetNextSibling(at))
            return sibling;
    return nullptr;
}

VtnDocTreeItem VtnWndTree::FindItem(DComp* comp)
{
    if (!comp || !m_Control)
        return nullptr;
    // Compares addresses only, so comp itself is never read here.
    for (VtnDocTreeItem item = m_Control->GetChild(nullptr); item; item = Next(item))
        if (m_Control->GetItemData(item) == comp)
            return item;
    return nullptr;
}

void VtnWndTree::InsertComp(DComp* comp, VtnDocTreeItem parent, VtnDocTreeItem after)
{
    if (!m_Control || !comp)
        return;
    try {
        // A component whose group has no item lands at the root level. The document's root group
        // is never given one, which is how its direct children get there.
        if (!parent && comp->m_Parent)
            parent = FindItem(comp->m_Parent);
        const int icon = IconOf(comp);
        VtnDocTreeItem item = m_Control->InsertItem(comp->m_Name, icon, icon, comp, parent, after);
        if (DGroup* group = dynamic_cast<DGroup*>(comp))
            for (unsigned long i = 0; i < group->m_Children.m_Count; ++i)
                InsertComp(group->m_Children.GetAt(i), item, nullptr);
    } catch (...) {
        // The next rebuild repairs a missing item.
    }
}

int VtnWndTree::DeleteComp(DComp* comp)
{
    VtnDocTreeItem item = FindItem(comp);
    if (!item)
        return 0;
    // The selection must let go of the item first, as the handle is dead once the control has
    // deleted it.
    if (document)
        document->SelectionRemove(item);
    m_Control->DeleteItem(item);
    return 1;
}

void VtnWndTree::UpdateText(DComp* comp)
{
    if (VtnDocTreeItem item = FindItem(comp))
        m_Control->SetItemText(item, comp->m_Name);
}

// Both tables grow together, so equal indexes belong to the same item. They are emptied even when
// there is no control.
void VtnWndTree::ListItems(TableSimpleOf<DComp>& comps, TableSimpleOf<void>& items)
{
    comps.Clear();
    items.Clear();
    if (!m_Control)
        return;
    for (VtnDocTreeItem item = m_Control->GetChild(nullptr); item; item = Next(item)) {
        if (DComp* comp = GetItemComp(item)) {
            comps.RecordNewElm_I(comp);
            items.RecordNewElm_I(item);
        }
    }
}

void VtnWndTree::RegenTree(int skipTemporary)
{
    if (!m_Control || !document)
        return;
    VtnCursor wait(VTN_WAIT_CURSOR);
    m_Control->DeleteAllItems();
    VtnWndTree* attached = document->m_WndTree;
    // The old item handles are already gone, so the document is left without a tree window while
    // it clears its selection.
    document->m_WndTree = nullptr;
    // Taken before the clear, which would otherwise lose what is selected again at the end.
    TableSimpleOf<DComp> selected(document->m_SelComp);
    document->SelectionClear();
    // Puts back what was attached before, which may be null or another window, rather than this
    // one.
    document->m_WndTree = attached;
    DGroup* root = document->m_Root;
    for (unsigned long i = 0; i < root->m_Children.m_Count; ++i) {
        // The temporary group is recognised by its position as first child of the root, not by
        // name; only the exact value 1 skips it.
        if (i == 0 && skipTemporary == 1)
            continue;
        InsertComp(root->m_Children.GetAt(i), nullptr, nullptr);
    }
    // Comes last because the components need their new items before they can be shown as selected.
    document->SelectionInsert(selected);
}

void VtnWndTree::ClearSelection()
{
    if (document)
        document->SelectionClear();
}

void VtnWndTree::SetNewStyle(long bits, int set)
{
    if (!m_Control)
        return;
    const long style = m_Control->GetStyle();
    // Other style bits are kept: with style 5 and bits 4, clearing gives 1 and setting gives 5.
    m_Control->SetStyle(set ? (style | bits) : (style & ~bits));
}

DComp* VtnWndTree::GetItemComp(VtnDocTreeItem item)
{
    // The cast is valid only because InsertComp stores a DComp pointer; data stored through a
    // derived type could come back with a wrong address.
    return m_Control && item ? static_cast<DComp*>(m_Control->GetItemData(item)) : nullptr;
}

// Changes the display only; the document's own selection is not touched.
void VtnWndTree::SetItemSelected(VtnDocTreeItem item, bool selected)
{
    if (m_Control && item)
        m_Control->SetItemSelected(item, selected);
}

void VtnWndTree::Invalidate(int erase)
{
    if (m_Control)
        m_Control->Invalidate(erase);
}
