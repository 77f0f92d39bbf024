/*
 * Implements the tree interface with no window behind it, so selection and edit events run
 * synchronously inside the calls that cause them. The node tree owns the items, while the map, the
 * caret and the edited item only refer to them. Code that adds or frees nodes has to keep all of
 * these in step.
 */
#pragma once
// The tree control in memory: items are plain records; an unknown handle
// raises VtnUiError instead of touching memory.
#include <map>
#include <memory>

#include "platform/ui/VtnTreeCtrl.h"

class VtnTreeCtrlMemory : public VtnTreeCtrl {
public:
    VtnTreeCtrlMemory();
    // Defined in the source file because deleting through unique_ptr needs the complete Node,
    // which is only declared here.
    ~VtnTreeCtrlMemory() override;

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
    // False only when the OnSelChanging hook refuses; an unknown handle throws instead.
    bool SelectItem(VtnTreeItem item) override;
    void Expand(VtnTreeItem item, bool expand) override;
    bool IsExpanded(VtnTreeItem item) const override;
    void EnsureVisible(VtnTreeItem item) override;
    void EditLabel(VtnTreeItem item) override;
    void SetImageList(const std::vector<std::shared_ptr<const VtnImage>>& images, int width, int height) override;
    void UserSelect(VtnTreeItem item) override;
    void UserEditLabel(VtnTreeItem item, const std::string& text) override;
    void UserActivate(VtnTreeItem item) override;

    // The item whose label is being edited (null when none).
    VtnTreeItem EditedItem() const { return m_editing; }
    // The size of the list last given to SetImageList; the pictures themselves are not kept.
    int ImageCount() const { return m_imageCount; }

private:
    struct Node;
    Node& N(VtnTreeItem item) const;
    void Forget(Node& n);

    // Hidden parent of the root level. It is not in m_nodes, so GetCount leaves it out.
    std::unique_ptr<Node> m_root;
    // Live handles only; an entry must not outlast its node.
    std::map<VtnTreeItem, Node*> m_nodes;
    VtnTreeItem m_caret = nullptr;
    VtnTreeItem m_editing = nullptr;
    int m_imageCount = 0;
};
