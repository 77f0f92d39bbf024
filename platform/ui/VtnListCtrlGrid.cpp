/*
 * Makes a wxGrid behave as a report list with whole-row selection and no editing. The grid holds
 * the texts, widths, display order and selection, while m_align and m_data hold an alignment per
 * column and a data word per row. Code that adds, removes or reorders rows or columns must keep
 * these vectors in step with the grid. Grid events are turned into the list's callbacks by the
 * handlers bound in the constructor, and m_quiet mutes the selection one while code changes the
 * selection itself.
 */
#include "platform/ui/VtnListCtrlGrid.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <wx/grid.h>

#include "platform/ui/VtnUiError.h"
#include "platform/ui/VtnWxText.h"

namespace {
int Horizontal(VtnListAlign a)
{
    return a == VtnListAlign::Right ? wxALIGN_RIGHT : a == VtnListAlign::Center ? wxALIGN_CENTRE : wxALIGN_LEFT;
}
}

// Takes a grid that has no table yet, since CreateGrid may be called only once. The handlers
// capture this, so the object must be alive while the grid can still send events.
VtnListCtrlGrid::VtnListCtrlGrid(wxGrid* grid) : m_grid(grid)
{
    m_grid->CreateGrid(0, 0, wxGrid::wxGridSelectRows);
    m_grid->EnableEditing(false);
    m_grid->HideRowLabels();
    m_grid->DisableDragRowSize();
    m_grid->EnableDragColMove(true);
    m_grid->SetCellHighlightPenWidth(0);
    // Titles in the list's own font, as a list view's header shows them.
    m_grid->SetLabelFont(m_grid->GetFont());
    m_grid->SetDefaultCellOverflow(false);
    // A press on a title starts the grid's column move; released where it
    // was pressed, it was a click on the column.
    m_grid->Bind(wxEVT_GRID_LABEL_LEFT_CLICK, [this](wxGridEvent& e) {
        e.Skip();
        // Column titles report row -1. Any other label stores -1, which the release handler reads
        // as no press.
        m_pressColumn = e.GetRow() < 0 ? e.GetCol() : -1;
        m_pressAt = wxGetMousePosition();
    });
    m_grid->GetGridColLabelWindow()->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
        e.Skip();
        const int column = m_pressColumn;
        m_pressColumn = -1;
        const wxPoint moved = wxGetMousePosition() - m_pressAt;
        // A move of up to 3 pixels on both axes is still a click: from (100, 10) to (103, 8)
        // fires, to (104, 10) counts as a drag. The column is checked against the count again
        // because columns may have changed since the press.
        if (column >= 0 && column < m_grid->GetNumberCols() && std::abs(moved.x) <= 3 && std::abs(moved.y) <= 3)
            FireColumnClick(column);
    });
    m_grid->Bind(wxEVT_GRID_SELECT_CELL, [this](wxGridEvent& e) {
        e.Skip();
        // Selecting() leaves out deselection, so only a newly selected row is reported.
        if (!m_quiet && e.Selecting() && e.GetRow() >= 0)
            FireSelection(e.GetRow());
    });
    m_grid->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, [this](wxGridEvent& e) {
        if (e.GetRow() >= 0)
            FireActivated(e.GetRow());
    });
}

void VtnListCtrlGrid::CheckRow(int row) const
{
    if (row < 0 || row >= m_grid->GetNumberRows())
        throw VtnUiError("List row " + std::to_string(row) + " does not exist (the list has " +
                         std::to_string(m_grid->GetNumberRows()) + ")");
}

void VtnListCtrlGrid::CheckColumn(int column) const
{
    if (column < 0 || column >= m_grid->GetNumberCols())
        throw VtnUiError("List column " + std::to_string(column) + " does not exist (the list has " +
                         std::to_string(m_grid->GetNumberCols()) + ")");
}

void VtnListCtrlGrid::ApplyAlign(int column)
{
    // A fresh attribute per call, as SetColAttr takes over the reference it is given.
    auto* attr = new wxGridCellAttr;
    attr->SetAlignment(Horizontal(m_align[column]), wxALIGN_CENTRE);
    attr->SetReadOnly(true);
    m_grid->SetColAttr(column, attr);
}

void VtnListCtrlGrid::ApplyOrder(const std::vector<int>& order)
{
    std::vector<int> identity(order.size());
    std::iota(identity.begin(), identity.end(), 0);
    // The natural order is restored by a reset instead of an explicit order. An empty grid takes
    // this branch too.
    if (order == identity) {
        m_grid->ResetColPos();
        return;
    }
    wxArrayInt a;
    for (int o : order)
        a.push_back(o);
    m_grid->SetColumnsOrder(a);
}

// Columns are numbered by index, apart from their display position. The saved order is renumbered
// before the grid changes: with order {1, 0}, inserting at 1 turns it into {2, 0} and then {2, 0,
// 1}. An index out of range is clamped, and the one used is returned.
int VtnListCtrlGrid::InsertColumn(int column, const std::string& title, VtnListAlign align, int width)
{
    column = std::clamp(column, 0, m_grid->GetNumberCols());
    // The new column is shown last; the others keep their places.
    std::vector<int> order = GetColumnOrder();
    for (int& o : order)
        if (o >= column)
            ++o;
    order.push_back(column);
    m_grid->InsertCols(column, 1);
    m_align.insert(m_align.begin() + column, align);
    m_grid->SetColLabelValue(column, VtnWxText::ToWx(title));
    m_grid->SetColSize(column, std::max(width, 0));
    // Indexes after the new column have shifted, so the alignments are set again from m_align,
    // which has just had the new entry put in.
    for (int c = 0; c < int(m_align.size()); ++c)
        ApplyAlign(c);
    ApplyOrder(order);
    return column;
}

bool VtnListCtrlGrid::DeleteColumn(int column)
{
    if (column < 0 || column >= m_grid->GetNumberCols())
        return false;
    // Order {2, 0, 1} without column 0 becomes {2, 1}, then {1, 0} once the higher indexes move
    // down. It is read before the reset below, which would lose it.
    std::vector<int> order = GetColumnOrder();
    order.erase(std::remove(order.begin(), order.end(), column), order.end());
    for (int& o : order)
        if (o > column)
            --o;
    m_grid->ResetColPos();
    m_grid->DeleteCols(column, 1);
    m_align.erase(m_align.begin() + column);
    for (int c = 0; c < int(m_align.size()); ++c)
        ApplyAlign(c);
    ApplyOrder(order);
    return true;
}

int VtnListCtrlGrid::GetColumnCount() const { return m_grid->GetNumberCols(); }

std::string VtnListCtrlGrid::GetColumnTitle(int column) const
{
    CheckColumn(column);
    return VtnWxText::FromWx(m_grid->GetColLabelValue(column));
}

void VtnListCtrlGrid::SetColumnTitle(int column, const std::string& title)
{
    CheckColumn(column);
    m_grid->SetColLabelValue(column, VtnWxText::ToWx(title));
}

VtnListAlign VtnListCtrlGrid::GetColumnAlign(int column) const
{
    CheckColumn(column);
    return m_align[column];
}

int VtnListCtrlGrid::GetColumnWidth(int column) const
{
    CheckColumn(column);
    return m_grid->GetColSize(column);
}

void VtnListCtrlGrid::SetColumnWidth(int column, int width)
{
    CheckColumn(column);
    m_grid->SetColSize(column, std::max(width, 0));
}

std::vector<int> VtnListCtrlGrid::GetColumnOrder() const
{
    std::vector<int> order;
    // Goes by display position and collects column indexes, the same form that ApplyOrder takes.
    for (int pos = 0; pos < m_grid->GetNumberCols(); ++pos)
        order.push_back(m_grid->GetColAt(pos));
    return order;
}

void VtnListCtrlGrid::SetColumnOrder(const std::vector<int>& order)
{
    // Throws on a bad order before the grid is touched.
    CheckOrder(order, m_grid->GetNumberCols());
    ApplyOrder(order);
}

int VtnListCtrlGrid::InsertItem(int row, const std::string& text)
{
    row = std::clamp(row, 0, m_grid->GetNumberRows());
    m_grid->InsertRows(row, 1);
    // The new row starts with data word 0, and later rows' words move along with them. The text
    // goes into column 0, so in a list without columns it is dropped.
    m_data.insert(m_data.begin() + row, 0);
    if (m_grid->GetNumberCols() > 0)
        m_grid->SetCellValue(row, 0, VtnWxText::ToWx(text));
    return row;
}

bool VtnListCtrlGrid::DeleteItem(int row)
{
    if (row < 0 || row >= m_grid->GetNumberRows())
        return false;
    m_grid->DeleteRows(row, 1);
    m_data.erase(m_data.begin() + row);
    return true;
}

void VtnListCtrlGrid::DeleteAllItems()
{
    if (m_grid->GetNumberRows() > 0)
        m_grid->DeleteRows(0, m_grid->GetNumberRows());
    m_data.clear();
}

int VtnListCtrlGrid::GetItemCount() const { return m_grid->GetNumberRows(); }

void VtnListCtrlGrid::SetItemText(int row, int column, const std::string& text)
{
    CheckRow(row);
    CheckColumn(column);
    m_grid->SetCellValue(row, column, VtnWxText::ToWx(text));
}

std::string VtnListCtrlGrid::GetItemText(int row, int column) const
{
    CheckRow(row);
    CheckColumn(column);
    return VtnWxText::FromWx(m_grid->GetCellValue(row, column));
}

void VtnListCtrlGrid::SetItemData(int row, intptr_t data)
{
    CheckRow(row);
    m_data[row] = data;
}

intptr_t VtnListCtrlGrid::GetItemData(int row) const
{
    CheckRow(row);
    return m_data[row];
}

void VtnListCtrlGrid::SetItemSelected(int row, bool selected)
{
    CheckRow(row);
    // Selecting from code must not look like a user's choice, so the selection callback stays
    // silent. The true passed to SelectRow adds the row to those already selected.
    m_quiet = true;
    if (selected)
        m_grid->SelectRow(row, true);
    else
        m_grid->DeselectRow(row);
    m_quiet = false;
}

bool VtnListCtrlGrid::IsItemSelected(int row) const
{
    CheckRow(row);
    const wxArrayInt rows = m_grid->GetSelectedRows();
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

// Sorts row numbers first, then rewrites the grid from a snapshot, so texts, data words and
// selection move together. Data words {30, 10, 20} in rising order give perm {1, 2, 0}: new row 0
// comes from old row 1. Rows that compare equal keep their order.
void VtnListCtrlGrid::SortItems(const std::function<int(intptr_t, intptr_t)>& compare)
{
    const int rows = m_grid->GetNumberRows(), cols = m_grid->GetNumberCols();
    std::vector<int> perm(rows);
    std::iota(perm.begin(), perm.end(), 0);
    std::stable_sort(perm.begin(), perm.end(), [&](int a, int b) { return compare(m_data[a], m_data[b]) < 0; });
    // A flat copy, row after row: with 3 columns, row 2 column 1 sits at 7. It is needed because
    // the loop below overwrites cells that later rows still have to read.
    std::vector<wxString> cells(size_t(rows) * size_t(cols));
    std::vector<bool> selected(rows);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c)
            cells[size_t(r) * cols + c] = m_grid->GetCellValue(r, c);
        selected[r] = IsItemSelected(r);
    }
    const std::vector<intptr_t> data = m_data;
    m_quiet = true;
    // Batching holds back repainting until the rows are in place.
    m_grid->BeginBatch();
    m_grid->ClearSelection();
    for (int r = 0; r < rows; ++r) {
        const int from = perm[r];
        for (int c = 0; c < cols; ++c)
            m_grid->SetCellValue(r, c, cells[size_t(from) * cols + c]);
        m_data[r] = data[from];
        if (selected[from])
            m_grid->SelectRow(r, true);
    }
    m_grid->EndBatch();
    m_quiet = false;
}

void VtnListCtrlGrid::UserClickColumn(int column)
{
    CheckColumn(column);
    FireColumnClick(column);
}

void VtnListCtrlGrid::UserSelectItem(int row)
{
    CheckRow(row);
    // Muted so that the callback comes once, from the FireSelection call below. The false passed
    // to SelectRow replaces the old selection, as a plain click does.
    m_quiet = true;
    m_grid->SelectRow(row, false);
    m_quiet = false;
    FireSelection(row);
}

void VtnListCtrlGrid::UserActivateItem(int row)
{
    CheckRow(row);
    // Sends the grid a made-up double click, so the handler bound in the constructor raises the
    // callback just as it would for a real one.
    wxGridEvent e(m_grid->GetId(), wxEVT_GRID_CELL_LEFT_DCLICK, m_grid, row, 0);
    m_grid->GetEventHandler()->ProcessEvent(e);
}
