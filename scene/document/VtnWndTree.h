#pragma once
// VtnWndTree: the tree window listing a document's components, one item per
// component nested as the groups nest, the component as the item's data and
// an icon by kind. It keeps its items in a tree control (VtnDocTreeCtrl) that
// the program's explorer provides; the document calls it whenever
// components are inserted, removed, renamed or selected.
#include "core/runtime/TableSimple.h"
#include "scene/VtnDCompApi.h"
#include "scene/document/VtnDocTreeCtrl.h"

class DComp;
class DCompTree;

class VTNDCOMP_API VtnWndTree {
public:
    // Icon indexes of the kinds.
    enum {
        ICON_OTHER = 0,
        ICON_STANDARD_GROUP = 1,
        ICON_CLOUD = 2,
        ICON_MESH = 3,
        ICON_POINT = 4,
        ICON_SET_MULTILINE = 5,
        ICON_MULTILINE = 6,
        ICON_TRASH = 7,
        ICON_SURF = 8,
        ICON_LABEL = 9,
        ICON_COOR_SYS = 10,
        ICON_EDGE = 11,
        ICON_GROUP = 12,
        ICON_ACTIVE_GROUP = 13,
        ICON_WIRE = 14,
        ICON_FACE = 15,
        ICON_SHELL = 16,
        ICON_COMPOUND = 17,
    };

    VtnWndTree(VtnDocTreeCtrl* control, DCompTree* document);
    virtual ~VtnWndTree();
    VtnWndTree(const VtnWndTree&) = delete;
    VtnWndTree& operator=(const VtnWndTree&) = delete;

    // Rebuilds every item; with skipTemporary 1 "Temporary objects" is left out.
    void RegenTree(int skipTemporary);
    void ClearSelection();
    void SetNewStyle(long bits, int set);

    // The first item, depth first, whose data is comp; null when none.
    VtnDocTreeItem FindItem(DComp* comp);
    // Inserts comp's item (and for a group its children's) under parent (null:
    // the item of comp's group, else the root level), after after (null: last).
    void InsertComp(DComp* comp, VtnDocTreeItem parent, VtnDocTreeItem after);
    // Deletes comp's item with its sub-items; 0 when it has none.
    int DeleteComp(DComp* comp);
    void UpdateText(DComp* comp);
    // Every item that has a component, depth first, with its component.
    void ListItems(TableSimpleOf<DComp>& comps, TableSimpleOf<void>& items);

    DComp* GetItemComp(VtnDocTreeItem item);
    void SetItemSelected(VtnDocTreeItem item, bool selected);
    void Invalidate(int erase);
    // The icon of a component's kind.
    int IconOf(DComp* comp);

    VtnDocTreeCtrl* m_Control;
    DCompTree* document;

private:
    VtnDocTreeItem Next(VtnDocTreeItem item);
};
