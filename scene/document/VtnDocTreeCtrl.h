#pragma once
// VtnDocTreeCtrl: the tree control under the document's tree window, with
// opaque item handles. The program implements it over its tree widget; tests
// keep the items in memory. It is not the window layer's VtnTreeCtrl: the
// document model links no wx.
#include "core/runtime/VtnString.h"
#include "scene/VtnDCompApi.h"

typedef void* VtnDocTreeItem;

class VTNDCOMP_API VtnDocTreeCtrl {
public:
    virtual ~VtnDocTreeCtrl();
    // Inserts an item under parent (null: the root level), after after (null: last).
    virtual VtnDocTreeItem InsertItem(const VtnString& text, int image, int selectedImage, void* data,
                                   VtnDocTreeItem parent, VtnDocTreeItem after) = 0;
    // Deletes the item and its sub-items.
    virtual void DeleteItem(VtnDocTreeItem item) = 0;
    virtual void DeleteAllItems() = 0;
    // Walking: null when there is none; GetChild(null) is the first root item.
    virtual VtnDocTreeItem GetChild(VtnDocTreeItem item) = 0;
    virtual VtnDocTreeItem GetNextSibling(VtnDocTreeItem item) = 0;
    virtual VtnDocTreeItem GetParentItem(VtnDocTreeItem item) = 0;
    virtual void* GetItemData(VtnDocTreeItem item) = 0;
    virtual void SetItemText(VtnDocTreeItem item, const VtnString& text) = 0;
    virtual void SetItemSelected(VtnDocTreeItem item, bool selected) = 0;
    virtual void Invalidate(int erase) = 0;
    // The control's style bits.
    virtual long GetStyle() = 0;
    virtual void SetStyle(long style) = 0;
};
