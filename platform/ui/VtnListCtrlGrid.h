#pragma once
// The report list control over a read-only wxGrid, for lists whose columns
// the user drags into another order: GTK's wxListCtrl cannot move its
// columns, the grid can (EnableDragColMove), and it reports the order it
// shows. Row labels are hidden, whole rows are selected, and each row keeps
// a data word that moves with it.
#include <vector>

#include <wx/gdicmn.h>

#include "platform/ui/VtnListCtrl.h"

class wxGrid;

class VtnListCtrlGrid : public VtnListCtrl {
public:
    explicit VtnListCtrlGrid(wxGrid* grid);

    wxGrid* Native() const { return m_grid; }

    int InsertColumn(int column, const std::string& title, VtnListAlign align, int width) override;
    bool DeleteColumn(int column) override;
    int GetColumnCount() const override;
    std::string GetColumnTitle(int column) const override;
    void SetColumnTitle(int column, const std::string& title) override;
    VtnListAlign GetColumnAlign(int column) const override;
    int GetColumnWidth(int column) const override;
    void SetColumnWidth(int column, int width) override;
    std::vector<int> GetColumnOrder() const override;
    void SetColumnOrder(const std::vector<int>& order) override;
    int InsertItem(int row, const std::string& text) override;
    bool DeleteItem(int row) override;
    void DeleteAllItems() override;
    int GetItemCount() const override;
    void SetItemText(int row, int column, const std::string& text) override;
    std::string GetItemText(int row, int column) const override;
    void SetItemData(int row, intptr_t data) override;
    intptr_t GetItemData(int row) const override;
    void SetItemSelected(int row, bool selected) override;
    bool IsItemSelected(int row) const override;
    void SortItems(const std::function<int(intptr_t, intptr_t)>& compare) override;
    void UserClickColumn(int column) override;
    void UserSelectItem(int row) override;
    void UserActivateItem(int row) override;

private:
    void CheckRow(int row) const;
    void CheckColumn(int column) const;
    void ApplyAlign(int column);
    void ApplyOrder(const std::vector<int>& order);

    wxGrid* m_grid;
    std::vector<VtnListAlign> m_align;
    std::vector<intptr_t> m_data;
    bool m_quiet = false;
    int m_pressColumn = -1;
    wxPoint m_pressAt;
};
