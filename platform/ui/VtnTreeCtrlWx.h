#pragma once
// The tree control over a wxTreeCtrl (with a hidden root, so the root level
// holds any number of items). Handles are the wx item ids.
#include <set>

#include "platform/ui/VtnTreeCtrl.h"

class wxTreeCtrl;
class wxTreeItemId;

class VtnTreeCtrlWx : public VtnTreeCtrl {
public:
    explicit VtnTreeCtrlWx(wxTreeCtrl* tree);

    wxTreeCtrl* Native() const { return m_tree; }

    VtnTreeItem InsertItem(const std::string& text, int image, int selectedImage, intptr_t data, VtnTreeItem parent = nullptr,
                           VtnTreeItem after = VtnTreeLast) override;
    bool DeleteItem(VtnTreeItem item) override;
    void DeleteAllItems() override;
    int GetCount() const override;
    VtnTreeItem GetRootItem() const override;
    VtnTreeItem GetChildItem(VtnTreeItem item) const override;
    VtnTreeItem GetNextSiblingItem(VtnTreeItem item) const override;
    VtnTreeItem GetPrevSiblingItem(VtnTreeItem item) const override;
    VtnTreeItem GetParentItem(VtnTreeItem item) const override;
    std::string GetItemText(VtnTreeItem item) const override;
    void SetItemText(VtnTreeItem item, const std::string& text) override;
    intptr_t GetItemData(VtnTreeItem item) const override;
    void SetItemData(VtnTreeItem item, intptr_t data) override;
    void GetItemImage(VtnTreeItem item, int& image, int& selectedImage) const override;
    void SetItemImage(VtnTreeItem item, int image, int selectedImage) override;
    void SetItemHighlight(VtnTreeItem item, bool on) override;
    bool GetItemHighlight(VtnTreeItem item) const override;
    VtnTreeItem GetSelectedItem() const override;
    bool SelectItem(VtnTreeItem item) override;
    void Expand(VtnTreeItem item, bool expand) override;
    bool IsExpanded(VtnTreeItem item) const override;
    void EnsureVisible(VtnTreeItem item) override;
    void EditLabel(VtnTreeItem item) override;
    void SetImageList(const std::vector<std::shared_ptr<const VtnImage>>& images, int width, int height) override;
    void UserSelect(VtnTreeItem item) override;
    void UserEditLabel(VtnTreeItem item, const std::string& text) override;
    void UserActivate(VtnTreeItem item) override;

private:
    wxTreeItemId Id(VtnTreeItem item) const;
    void Forget(const wxTreeItemId& id);

    wxTreeCtrl* m_tree;
    std::set<void*> m_items; // handles alive, so a stale one is refused
    std::set<void*> m_highlighted;
};
