/*
 * Keeps a tree in memory behind the opaque handles of VtnDocTreeCtrl, where each handle is the
 * address of an Item. m_All owns the items of all levels, while m_Roots and the children lists
 * hold plain pointers that give the order. Insertion and deletion must update both sides, or the
 * lists would point to freed items. Tests can walk the items directly or through the control's own
 * calls.
 */
#pragma once
// The tree control of the tree-window tests: items in memory.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "scene/document/VtnDocTreeCtrl.h"

class MemoryTreeCtrl : public VtnDocTreeCtrl {
public:
    struct Item {
        std::u16string text;
        int image = 0;
        void* data = nullptr;
        bool selected = false;
        Item* parent = nullptr;
        std::vector<Item*> children;
    };

    VtnDocTreeItem InsertItem(const VtnString& text, int image, int, void* data, VtnDocTreeItem parent,
                           VtnDocTreeItem after) override
    {
        auto item = std::make_unique<Item>();
        item->text = text.m_Wide ? text.m_Wide : u"";
        item->image = image;
        item->data = data;
        item->parent = static_cast<Item*>(parent);
        std::vector<Item*>& list = item->parent ? item->parent->children : m_Roots;
        // A null or unknown sibling gives the end of the list, so the item is appended. Otherwise
        // the position moves one past the sibling: inserting x after a in [a, b, c] gives [a, x,
        // b, c].
        auto at = after ? std::find(list.begin(), list.end(), static_cast<Item*>(after)) : list.end();
        if (at != list.end())
            ++at;
        // The address is taken before the owner moves into m_All and stays valid after it, since
        // the item itself does not move.
        Item* raw = item.get();
        list.insert(at, raw);
        m_All.push_back(std::move(item));
        return raw;
    }
    void DeleteItem(VtnDocTreeItem handle) override
    {
        Item* item = static_cast<Item*>(handle);
        std::vector<Item*>& list = item->parent ? item->parent->children : m_Roots;
        // The item leaves its parent's list first, because Forget frees it and the list would keep
        // a dead pointer.
        list.erase(std::remove(list.begin(), list.end(), item), list.end());
        Forget(item);
    }
    void DeleteAllItems() override
    {
        // Frees every item at once, so all handles given out earlier become invalid.
        m_Roots.clear();
        m_All.clear();
    }
    VtnDocTreeItem GetChild(VtnDocTreeItem handle) override
    {
        // A null handle stands for the invisible root, so it yields the first top-level item.
        const std::vector<Item*>& list = handle ? static_cast<Item*>(handle)->children : m_Roots;
        return list.empty() ? nullptr : list.front();
    }
    VtnDocTreeItem GetNextSibling(VtnDocTreeItem handle) override
    {
        Item* item = static_cast<Item*>(handle);
        const std::vector<Item*>& list = item->parent ? item->parent->children : m_Roots;
        auto at = std::find(list.begin(), list.end(), item);
        // The step to the next item happens only if the item was found, so the end is never
        // advanced. The last sibling gives null.
        return (at == list.end() || ++at == list.end()) ? nullptr : *at;
    }
    VtnDocTreeItem GetParentItem(VtnDocTreeItem handle) override { return static_cast<Item*>(handle)->parent; }
    void* GetItemData(VtnDocTreeItem handle) override { return static_cast<Item*>(handle)->data; }
    void SetItemText(VtnDocTreeItem handle, const VtnString& text) override
    {
        static_cast<Item*>(handle)->text = text.m_Wide ? text.m_Wide : u"";
    }
    void SetItemSelected(VtnDocTreeItem handle, bool selected) override
    {
        static_cast<Item*>(handle)->selected = selected;
    }
    void Invalidate(int) override { ++m_Invalidations; }
    long GetStyle() override { return m_Style; }
    void SetStyle(long style) override { m_Style = style; }

    // Counts items at all depths, which shows whether deleting a branch also removed its
    // descendants.
    std::size_t Count() const { return m_All.size(); }

    std::vector<Item*> m_Roots;
    std::vector<std::unique_ptr<Item>> m_All;
    int m_Invalidations = 0;
    long m_Style = 0;

private:
    void Forget(Item* item)
    {
        // Children go first, because the pointers to them are held by the parent and vanish with
        // it.
        for (Item* child : std::vector<Item*>(item->children))
            Forget(child);
        // Destroys the item, after which its pointer must not be followed. The search compares
        // addresses and never looks into an item.
        m_All.erase(std::remove_if(m_All.begin(), m_All.end(), [item](const auto& p) { return p.get() == item; }),
                    m_All.end());
    }
};
