#include "platform/ui/VtnListCtrlWx.h"

#include <algorithm>
#include <wx/listctrl.h>

#include "platform/ui/VtnUiError.h"
#include "platform/ui/VtnWxText.h"

namespace {
wxListColumnFormat Format(VtnListAlign a)
{
    return a == VtnListAlign::Right ? wxLIST_FORMAT_RIGHT : a == VtnListAlign::Center ? wxLIST_FORMAT_CENTRE : wxLIST_FORMAT_LEFT;
}

int wxCALLBACK CompareRows(wxIntPtr a, wxIntPtr b, wxIntPtr compare)
{
    return (*reinterpret_cast<const std::function<int(intptr_t, intptr_t)>*>(compare))(intptr_t(a), intptr_t(b));
}
}

VtnListCtrlWx::VtnListCtrlWx(wxListCtrl* list) : m_list(list)
{
    m_list->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) { FireColumnClick(e.GetColumn()); });
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
        if (!m_quiet)
            FireSelection(int(e.GetIndex()));
    });
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& e) { FireActivated(int(e.GetIndex())); });
}

void VtnListCtrlWx::CheckRow(int row) const
{
    if (row < 0 || row >= m_list->GetItemCount())
        throw VtnUiError("List row " + std::to_string(row) + " does not exist (the list has " + std::to_string(m_list->GetItemCount()) + ")");
}

void VtnListCtrlWx::CheckColumn(int column) const
{
    if (column < 0 || column >= m_list->GetColumnCount())
        throw VtnUiError("List column " + std::to_string(column) + " does not exist (the list has " +
                         std::to_string(m_list->GetColumnCount()) + ")");
}

int VtnListCtrlWx::InsertColumn(int column, const std::string& title, VtnListAlign align, int width)
{
    column = std::clamp(column, 0, m_list->GetColumnCount());
    const int at = int(m_list->InsertColumn(column, VtnWxText::ToWx(title), Format(align), width));
    for (int& o : m_order)
        if (o >= at)
            ++o;
    m_order.push_back(at);
    return at;
}

bool VtnListCtrlWx::DeleteColumn(int column)
{
    if (column < 0 || column >= m_list->GetColumnCount())
        return false;
    m_list->DeleteColumn(column);
    m_order.erase(std::remove(m_order.begin(), m_order.end(), column), m_order.end());
    for (int& o : m_order)
        if (o > column)
            --o;
    return true;
}

int VtnListCtrlWx::GetColumnCount() const { return m_list->GetColumnCount(); }

std::string VtnListCtrlWx::GetColumnTitle(int column) const
{
    CheckColumn(column);
    wxListItem item;
    item.SetMask(wxLIST_MASK_TEXT);
    m_list->GetColumn(column, item);
    return VtnWxText::FromWx(item.GetText());
}

void VtnListCtrlWx::SetColumnTitle(int column, const std::string& title)
{
    CheckColumn(column);
    wxListItem item;
    item.SetMask(wxLIST_MASK_TEXT);
    m_list->GetColumn(column, item);
    item.SetText(VtnWxText::ToWx(title));
    m_list->SetColumn(column, item);
}

VtnListAlign VtnListCtrlWx::GetColumnAlign(int column) const
{
    CheckColumn(column);
    wxListItem item;
    item.SetMask(wxLIST_MASK_FORMAT);
    m_list->GetColumn(column, item);
    return item.GetAlign() == wxLIST_FORMAT_RIGHT ? VtnListAlign::Right
           : item.GetAlign() == wxLIST_FORMAT_CENTRE ? VtnListAlign::Center : VtnListAlign::Left;
}

int VtnListCtrlWx::GetColumnWidth(int column) const
{
    CheckColumn(column);
    return m_list->GetColumnWidth(column);
}

void VtnListCtrlWx::SetColumnWidth(int column, int width)
{
    CheckColumn(column);
    m_list->SetColumnWidth(column, width);
}

std::vector<int> VtnListCtrlWx::GetColumnOrder() const { return m_order; }

void VtnListCtrlWx::SetColumnOrder(const std::vector<int>& order)
{
    CheckOrder(order, m_list->GetColumnCount());
    m_order = order;
}

int VtnListCtrlWx::InsertItem(int row, const std::string& text)
{
    row = std::clamp(row, 0, m_list->GetItemCount());
    return int(m_list->InsertItem(row, VtnWxText::ToWx(text)));
}

bool VtnListCtrlWx::DeleteItem(int row)
{
    if (row < 0 || row >= m_list->GetItemCount())
        return false;
    return m_list->DeleteItem(row);
}

void VtnListCtrlWx::DeleteAllItems() { m_list->DeleteAllItems(); }
int VtnListCtrlWx::GetItemCount() const { return m_list->GetItemCount(); }

void VtnListCtrlWx::SetItemText(int row, int column, const std::string& text)
{
    CheckRow(row);
    CheckColumn(column);
    m_list->SetItem(row, column, VtnWxText::ToWx(text));
}

std::string VtnListCtrlWx::GetItemText(int row, int column) const
{
    CheckRow(row);
    CheckColumn(column);
    return VtnWxText::FromWx(m_list->GetItemText(row, column));
}

void VtnListCtrlWx::SetItemData(int row, intptr_t data)
{
    CheckRow(row);
    m_list->SetItemPtrData(row, wxUIntPtr(data));
}

intptr_t VtnListCtrlWx::GetItemData(int row) const
{
    CheckRow(row);
    return intptr_t(m_list->GetItemData(row));
}

void VtnListCtrlWx::SetItemSelected(int row, bool selected)
{
    CheckRow(row);
    m_quiet = true;
    m_list->SetItemState(row, selected ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
    m_quiet = false;
}

bool VtnListCtrlWx::IsItemSelected(int row) const
{
    CheckRow(row);
    return m_list->GetItemState(row, wxLIST_STATE_SELECTED) != 0;
}

void VtnListCtrlWx::SortItems(const std::function<int(intptr_t, intptr_t)>& compare)
{
    m_list->SortItems(CompareRows, wxIntPtr(&compare));
}

void VtnListCtrlWx::UserClickColumn(int column)
{
    CheckColumn(column);
    wxListEvent e(wxEVT_LIST_COL_CLICK, m_list->GetId());
    e.SetEventObject(m_list);
    e.m_col = column;
    m_list->GetEventHandler()->ProcessEvent(e);
}

void VtnListCtrlWx::UserSelectItem(int row)
{
    CheckRow(row);
    m_quiet = true;
    for (int i = 0; i < m_list->GetItemCount(); ++i)
        m_list->SetItemState(i, i == row ? wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED : 0,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_quiet = false;
    FireSelection(row);
}

void VtnListCtrlWx::UserActivateItem(int row)
{
    CheckRow(row);
    wxListEvent e(wxEVT_LIST_ITEM_ACTIVATED, m_list->GetId());
    e.SetEventObject(m_list);
    e.m_itemIndex = row;
    m_list->GetEventHandler()->ProcessEvent(e);
}
