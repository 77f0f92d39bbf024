#include "platform/ui/VtnListCtrlMemory.h"

#include <algorithm>

#include "platform/ui/VtnUiError.h"

void VtnListCtrl::CheckOrder(const std::vector<int>& order, int count)
{
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    bool ok = int(sorted.size()) == count;
    for (size_t i = 0; ok && i < sorted.size(); ++i)
        ok = sorted[i] == int(i);
    if (!ok)
        throw VtnUiError("Column order must name each of the " + std::to_string(count) + " columns once");
}

void VtnListCtrlMemory::CheckRow(int row) const
{
    if (row < 0 || row >= int(m_rows.size()))
        throw VtnUiError("List row " + std::to_string(row) + " does not exist (the list has " + std::to_string(m_rows.size()) + ")");
}

void VtnListCtrlMemory::CheckColumn(int column) const
{
    if (column < 0 || column >= int(m_columns.size()))
        throw VtnUiError("List column " + std::to_string(column) + " does not exist (the list has " +
                         std::to_string(m_columns.size()) + ")");
}

int VtnListCtrlMemory::InsertColumn(int column, const std::string& title, VtnListAlign align, int width)
{
    column = std::clamp(column, 0, int(m_columns.size()));
    m_columns.insert(m_columns.begin() + column, {title, align, width});
    for (Row& r : m_rows)
        r.cells.insert(r.cells.begin() + std::min<long>(column, long(r.cells.size())), std::string());
    for (int& o : m_order)
        if (o >= column)
            ++o;
    m_order.push_back(column);
    return column;
}

bool VtnListCtrlMemory::DeleteColumn(int column)
{
    if (column < 0 || column >= int(m_columns.size()))
        return false;
    m_columns.erase(m_columns.begin() + column);
    for (Row& r : m_rows)
        if (column < int(r.cells.size()))
            r.cells.erase(r.cells.begin() + column);
    m_order.erase(std::remove(m_order.begin(), m_order.end(), column), m_order.end());
    for (int& o : m_order)
        if (o > column)
            --o;
    return true;
}

int VtnListCtrlMemory::GetColumnCount() const { return int(m_columns.size()); }
std::string VtnListCtrlMemory::GetColumnTitle(int c) const { CheckColumn(c); return m_columns[c].title; }
void VtnListCtrlMemory::SetColumnTitle(int c, const std::string& t) { CheckColumn(c); m_columns[c].title = t; }
VtnListAlign VtnListCtrlMemory::GetColumnAlign(int c) const { CheckColumn(c); return m_columns[c].align; }
int VtnListCtrlMemory::GetColumnWidth(int c) const { CheckColumn(c); return m_columns[c].width; }
void VtnListCtrlMemory::SetColumnWidth(int c, int w) { CheckColumn(c); m_columns[c].width = w; }
std::vector<int> VtnListCtrlMemory::GetColumnOrder() const { return m_order; }

void VtnListCtrlMemory::SetColumnOrder(const std::vector<int>& order)
{
    CheckOrder(order, int(m_columns.size()));
    m_order = order;
}

int VtnListCtrlMemory::InsertItem(int row, const std::string& text)
{
    row = std::clamp(row, 0, int(m_rows.size()));
    Row r;
    r.cells.assign(std::max<size_t>(m_columns.size(), 1), std::string());
    r.cells[0] = text;
    m_rows.insert(m_rows.begin() + row, std::move(r));
    return row;
}

bool VtnListCtrlMemory::DeleteItem(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return false;
    m_rows.erase(m_rows.begin() + row);
    return true;
}

void VtnListCtrlMemory::DeleteAllItems() { m_rows.clear(); }
int VtnListCtrlMemory::GetItemCount() const { return int(m_rows.size()); }

void VtnListCtrlMemory::SetItemText(int row, int column, const std::string& text)
{
    CheckRow(row);
    CheckColumn(column);
    m_rows[row].cells.resize(std::max(m_rows[row].cells.size(), size_t(column) + 1));
    m_rows[row].cells[column] = text;
}

std::string VtnListCtrlMemory::GetItemText(int row, int column) const
{
    CheckRow(row);
    CheckColumn(column);
    return column < int(m_rows[row].cells.size()) ? m_rows[row].cells[column] : std::string();
}

void VtnListCtrlMemory::SetItemData(int row, intptr_t data) { CheckRow(row); m_rows[row].data = data; }
intptr_t VtnListCtrlMemory::GetItemData(int row) const { CheckRow(row); return m_rows[row].data; }
void VtnListCtrlMemory::SetItemSelected(int row, bool s) { CheckRow(row); m_rows[row].selected = s; }
bool VtnListCtrlMemory::IsItemSelected(int row) const { CheckRow(row); return m_rows[row].selected; }

void VtnListCtrlMemory::SortItems(const std::function<int(intptr_t, intptr_t)>& compare)
{
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const Row& a, const Row& b) { return compare(a.data, b.data) < 0; });
}

void VtnListCtrlMemory::UserClickColumn(int column)
{
    CheckColumn(column);
    FireColumnClick(column);
}

void VtnListCtrlMemory::UserSelectItem(int row)
{
    CheckRow(row);
    for (Row& r : m_rows)
        r.selected = false;
    m_rows[row].selected = true;
    FireSelection(row);
}

void VtnListCtrlMemory::UserActivateItem(int row)
{
    CheckRow(row);
    FireActivated(row);
}
