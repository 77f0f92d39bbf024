#pragma once
// ExplorerTreeCtrl: the document's tree window over a wxTreeCtrl with a
// hidden root (the object explorer's pane). Item handles are wx item ids.
// Each item keeps its component's address and identifier as they were when
// the item was made, so that an item whose component has gone can be told
// apart without reading the component.
#include <cstdint>

#include "scene/document/VtnDocTreeCtrl.h"

class wxTreeCtrl;

class ExplorerTreeCtrl : public VtnDocTreeCtrl {
public:
    explicit ExplorerTreeCtrl(wxTreeCtrl* tree);
    wxTreeCtrl* Native() const { return m_Tree; }

    VtnDocTreeItem InsertItem(const VtnString& text, int image, int selectedImage, void* data, VtnDocTreeItem parent,
                           VtnDocTreeItem after) override;
    void DeleteItem(VtnDocTreeItem item) override;
    void DeleteAllItems() override;
    VtnDocTreeItem GetChild(VtnDocTreeItem item) override;
    VtnDocTreeItem GetNextSibling(VtnDocTreeItem item) override;
    VtnDocTreeItem GetParentItem(VtnDocTreeItem item) override;
    void* GetItemData(VtnDocTreeItem item) override;
    void SetItemText(VtnDocTreeItem item, const VtnString& text) override;
    // The document's selection shows as the item's highlight colours, apart
    // from the control's own selection (its caret).
    void SetItemSelected(VtnDocTreeItem item, bool selected) override;
    void Invalidate(int erase) override;
    long GetStyle() override { return m_Style; }
    void SetStyle(long style) override { m_Style = style; }

    // The identifier the item's component had when the item was made; false
    // for an item without a component.
    bool GetItemId(VtnDocTreeItem item, uint64_t& id);
    bool IsItemSelected(VtnDocTreeItem item);

private:
    wxTreeCtrl* m_Tree;
    long m_Style = 0;
};
