#pragma once
// A report list control behind a small interface: columns with a title, an
// alignment, a width and a display order; rows addressed by index, each with
// a text per column and a data word that follows the row when rows move
// (sorting, deletion).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class VtnListAlign { Left, Right, Center };

class VtnListCtrl {
public:
    virtual ~VtnListCtrl() = default;

    virtual int InsertColumn(int column, const std::string& title, VtnListAlign align, int width) = 0;
    virtual bool DeleteColumn(int column) = 0;
    virtual int GetColumnCount() const = 0;
    virtual std::string GetColumnTitle(int column) const = 0;
    virtual void SetColumnTitle(int column, const std::string& title) = 0;
    virtual VtnListAlign GetColumnAlign(int column) const = 0;
    virtual int GetColumnWidth(int column) const = 0;
    virtual void SetColumnWidth(int column, int width) = 0;
    // Display order: entry i is the column shown at position i.
    virtual std::vector<int> GetColumnOrder() const = 0;
    virtual void SetColumnOrder(const std::vector<int>& order) = 0;

    // Inserts a row at index (clamped to the end); returns its index.
    virtual int InsertItem(int row, const std::string& text) = 0;
    virtual bool DeleteItem(int row) = 0;
    virtual void DeleteAllItems() = 0;
    virtual int GetItemCount() const = 0;
    virtual void SetItemText(int row, int column, const std::string& text) = 0;
    virtual std::string GetItemText(int row, int column) const = 0;
    virtual void SetItemData(int row, intptr_t data) = 0;
    virtual intptr_t GetItemData(int row) const = 0;
    virtual void SetItemSelected(int row, bool selected) = 0;
    virtual bool IsItemSelected(int row) const = 0;
    // Orders the rows by their data words; compare returns <0, 0 or >0.
    virtual void SortItems(const std::function<int(intptr_t, intptr_t)>& compare) = 0;

    void OnColumnClick(std::function<void(int column)> h) { m_columnClick = std::move(h); }
    void OnItemActivated(std::function<void(int row)> h) { m_activated = std::move(h); }
    void OnSelectionChanged(std::function<void(int row)> h) { m_selection = std::move(h); }

    // The user's actions.
    virtual void UserClickColumn(int column) = 0;
    virtual void UserSelectItem(int row) = 0;
    virtual void UserActivateItem(int row) = 0;

protected:
    // Raises VtnUiError unless order names each of count columns once.
    static void CheckOrder(const std::vector<int>& order, int count);

    void FireColumnClick(int c) { if (m_columnClick) m_columnClick(c); }
    void FireActivated(int r) { if (m_activated) m_activated(r); }
    void FireSelection(int r) { if (m_selection) m_selection(r); }

private:
    std::function<void(int)> m_columnClick;
    std::function<void(int)> m_activated;
    std::function<void(int)> m_selection;
};
