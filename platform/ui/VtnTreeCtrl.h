#pragma once
// A tree control behind a small interface: items addressed by opaque handles
// (null is "no item"; as a parent it is the root level), each with a text, an
// image index, a selected image index, a highlight state and a data word.
// Selecting an item moves the caret and raises the selection events, whether
// the program or the user selects it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class VtnImage;
struct VtnTreeItemOpaque;
using VtnTreeItem = VtnTreeItemOpaque*;

// Special "after" positions of InsertItem.
inline VtnTreeItem const VtnTreeLast = nullptr;
inline VtnTreeItem const VtnTreeFirst = reinterpret_cast<VtnTreeItem>(uintptr_t(1));

class VtnTreeCtrl {
public:
    virtual ~VtnTreeCtrl() = default;

    virtual VtnTreeItem InsertItem(const std::string& text, int image, int selectedImage, intptr_t data,
                                   VtnTreeItem parent = nullptr, VtnTreeItem after = VtnTreeLast) = 0;
    // Deletes the item with everything below it; false for an unknown item.
    virtual bool DeleteItem(VtnTreeItem item) = 0;
    virtual void DeleteAllItems() = 0;
    virtual int GetCount() const = 0;

    virtual VtnTreeItem GetRootItem() const = 0; // first item of the root level
    virtual VtnTreeItem GetChildItem(VtnTreeItem item) const = 0;
    virtual VtnTreeItem GetNextSiblingItem(VtnTreeItem item) const = 0;
    virtual VtnTreeItem GetPrevSiblingItem(VtnTreeItem item) const = 0;
    virtual VtnTreeItem GetParentItem(VtnTreeItem item) const = 0;

    virtual std::string GetItemText(VtnTreeItem item) const = 0;
    virtual void SetItemText(VtnTreeItem item, const std::string& text) = 0;
    virtual intptr_t GetItemData(VtnTreeItem item) const = 0;
    virtual void SetItemData(VtnTreeItem item, intptr_t data) = 0;
    virtual void GetItemImage(VtnTreeItem item, int& image, int& selectedImage) const = 0;
    virtual void SetItemImage(VtnTreeItem item, int image, int selectedImage) = 0;
    // The highlight of an item in the program's own multiple selection.
    virtual void SetItemHighlight(VtnTreeItem item, bool on) = 0;
    virtual bool GetItemHighlight(VtnTreeItem item) const = 0;

    virtual VtnTreeItem GetSelectedItem() const = 0; // the caret
    virtual bool SelectItem(VtnTreeItem item) = 0;
    virtual void Expand(VtnTreeItem item, bool expand) = 0;
    virtual bool IsExpanded(VtnTreeItem item) const = 0;
    virtual void EnsureVisible(VtnTreeItem item) = 0;
    // Starts editing the item's label in place.
    virtual void EditLabel(VtnTreeItem item) = 0;
    // Images of the items, all of one size.
    virtual void SetImageList(const std::vector<std::shared_ptr<const VtnImage>>& images, int width, int height) = 0;

    // Events.
    void OnSelChanging(std::function<bool(VtnTreeItem oldItem, VtnTreeItem newItem)> allow) { m_selChanging = std::move(allow); }
    void OnSelChanged(std::function<void(VtnTreeItem oldItem, VtnTreeItem newItem)> h) { m_selChanged = std::move(h); }
    void OnBeginLabelEdit(std::function<bool(VtnTreeItem)> allow) { m_beginEdit = std::move(allow); }
    // Returns true to accept the new text.
    void OnEndLabelEdit(std::function<bool(VtnTreeItem, const std::string&)> accept) { m_endEdit = std::move(accept); }
    void OnItemActivated(std::function<void(VtnTreeItem)> h) { m_activated = std::move(h); }
    void OnRightClick(std::function<void(VtnTreeItem)> h) { m_rightClick = std::move(h); }

    // The user's actions (what a person does at the screen).
    virtual void UserSelect(VtnTreeItem item) = 0;
    virtual void UserEditLabel(VtnTreeItem item, const std::string& text) = 0;
    virtual void UserActivate(VtnTreeItem item) = 0;

protected:
    bool FireSelChanging(VtnTreeItem o, VtnTreeItem n) { return !m_selChanging || m_selChanging(o, n); }
    void FireSelChanged(VtnTreeItem o, VtnTreeItem n) { if (m_selChanged) m_selChanged(o, n); }
    bool FireBeginEdit(VtnTreeItem i) { return !m_beginEdit || m_beginEdit(i); }
    bool FireEndEdit(VtnTreeItem i, const std::string& t) { return !m_endEdit || m_endEdit(i, t); }
    void FireActivated(VtnTreeItem i) { if (m_activated) m_activated(i); }
    void FireRightClick(VtnTreeItem i) { if (m_rightClick) m_rightClick(i); }

private:
    std::function<bool(VtnTreeItem, VtnTreeItem)> m_selChanging;
    std::function<void(VtnTreeItem, VtnTreeItem)> m_selChanged;
    std::function<bool(VtnTreeItem)> m_beginEdit;
    std::function<bool(VtnTreeItem, const std::string&)> m_endEdit;
    std::function<void(VtnTreeItem)> m_activated;
    std::function<void(VtnTreeItem)> m_rightClick;
};
