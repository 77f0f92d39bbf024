#pragma once
// VtnTreeCtrl: the tree control under the document's tree window, with
// opaque item handles. The program implements it over its tree widget; tests
// keep the items in memory.
#include "core/runtime/VtnString.h"
#include "scene/VtnDCompApi.h"

typedef void* VtnTreeItem;

class VTNDCOMP_API VtnTreeCtrl {
public:
    virtual ~VtnTreeCtrl();
    // Inserts an item under parent (null: the root level), after after (null: last).
    virtual VtnTreeItem InsertItem(const VtnString& text, int image, int selectedImage, void* data,
                                   VtnTreeItem parent, VtnTreeItem after) = 0;
    // Deletes the item and its sub-items.
    virtual void DeleteItem(VtnTreeItem item) = 0;
    virtual void DeleteAllItems() = 0;
    // Walking: null when there is none; GetChild(null) is the first root item.
    virtual VtnTreeItem GetChild(VtnTreeItem item) = 0;
    virtual VtnTreeItem GetNextSibling(VtnTreeItem item) = 0;
    virtual VtnTreeItem GetParentItem(VtnTreeItem item) = 0;
    virtual void* GetItemData(VtnTreeItem item) = 0;
    virtual void SetItemText(VtnTreeItem item, const VtnString& text) = 0;
    virtual void SetItemSelected(VtnTreeItem item, bool selected) = 0;
    virtual void Invalidate(int erase) = 0;
    // The control's style bits.
    virtual long GetStyle() = 0;
    virtual void SetStyle(long style) = 0;
};
