#pragma once
// The report list control over a wxListCtrl in report mode. The display
// order of the columns is kept here (the GTK list shows columns in their
// own order).
#include <vector>

#include "platform/ui/VtnListCtrl.h"

class wxListCtrl;

class VtnListCtrlWx : public VtnListCtrl {
public:
    explicit VtnListCtrlWx(wxListCtrl* list);

    wxListCtrl* Native() const { return m_list; }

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

    wxListCtrl* m_list;
    std::vector<int> m_order;
    bool m_quiet = false;
};
