#pragma once
// ExplorerTreeCtrl: the document's tree window over a wxTreeCtrl with a
// hidden root (the object explorer's pane). Item handles are wx item ids.
// Each item keeps its component's address and identifier as they were when
// the item was made, so that an item whose component has gone can be told
// apart without reading the component.
#include <cstdint>

#include "scene/document/VtnTreeCtrl.h"

class wxTreeCtrl;

class ExplorerTreeCtrl : public VtnTreeCtrl {
public:
    explicit ExplorerTreeCtrl(wxTreeCtrl* tree);
    wxTreeCtrl* Native() const { return m_Tree; }

    VtnTreeItem InsertItem(const VtnString& text, int image, int selectedImage, void* data, VtnTreeItem parent,
                           VtnTreeItem after) override;
    void DeleteItem(VtnTreeItem item) override;
    void DeleteAllItems() override;
    VtnTreeItem GetChild(VtnTreeItem item) override;
    VtnTreeItem GetNextSibling(VtnTreeItem item) override;
    VtnTreeItem GetParentItem(VtnTreeItem item) override;
    void* GetItemData(VtnTreeItem item) override;
    void SetItemText(VtnTreeItem item, const VtnString& text) override;
    // The document's selection shows as the item's highlight colours, apart
    // from the control's own selection (its caret).
    void SetItemSelected(VtnTreeItem item, bool selected) override;
    void Invalidate(int erase) override;
    long GetStyle() override { return m_Style; }
    void SetStyle(long style) override { m_Style = style; }

    // The identifier the item's component had when the item was made; false
    // for an item without a component.
    bool GetItemId(VtnTreeItem item, uint64_t& id);
    bool IsItemSelected(VtnTreeItem item);

private:
    wxTreeCtrl* m_Tree;
    long m_Style = 0;
};
