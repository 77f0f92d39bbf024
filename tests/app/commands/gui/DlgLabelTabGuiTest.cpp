// The label tools under Xvfb: command 33110 opens its dialog beside the
// views and Cancel closes it (the dialog deletes itself); the label table
// on the wx grid: columns moved as the user drags them keep their places
// after a rebuild.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/display.h>
#include <wx/grid.h>
#include <wx/uiaction.h>

#include "app/commands/inspection/DlgLabelStyle.h"
#include "app/commands/inspection/DlgLabelTab.h"
#include "app/commands/inspection/LabelTable.h"
#include "app/res/AppResources.h"
#include "app/shell/CommandTable.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnListCtrlGrid.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "platform/ui/VtnUiScript.h"
#include "platform/ui/VtnUiWxBackend.h"
#include "platform/ui/VtnWxDialogPeer.h"
#include "scene/annotation/DLabel.h"
#include "scene/document/DCompTree.h"
#include "tests/app/WxGuiTest.h"
#include "tests/scene/document/SettingsFixture.h"

namespace {

// Drives the label tools dialog and the label table on real wx windows, over a document holding
// three labels of known deviation. The fixture installs a wx backend answered by a script, and its
// teardown expects that no scripted answer was left unused. One test goes through the dialog's
// tabs and closes it; the others build a bare page holding a draggable list, then reorder its
// columns through the grid's own call or with simulated mouse input. Column indexes and shown
// positions differ after a drag, and the checks turn on that difference.
class DlgLabelTabGui : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        auto backend = std::make_unique<VtnUiWxBackend>();
        backend->SetScript(&m_Script);
        VtnUi::Install(std::move(backend));
        AppResources::Register();
        // Against tolerances of +0.1 and -0.1, label 1 (0.04) is within, label 2 (0.15) is 0.05
        // over and label 3 (-0.2) is 0.1 under. The expected grades and the sorted order further
        // down come from these three values.
        const float deviations[3] = {0.04f, 0.15f, -0.2f};
        for (int i = 0; i < 3; ++i) {
            auto* label = new DLabel(GPointDouble(i, 2, 3), 0.1f, -0.1f);
            label->m_Number = i + 1;
            label->m_Headline = deviations[i];
            m_Doc.CompInsert(label, 0, m_Doc.m_Root, 0);
        }
    }
    void TearDown() override
    {
        DlgLabelTab::SetTablePageMaker({});
        EXPECT_EQ(m_Script.Unconsumed(), 0u);
        // The backend was given a pointer to m_Script, so it is uninstalled while that member
        // still exists.
        VtnUi::Install(nullptr);
        SettingsFixture::TearDown();
    }
    VtnUiScript m_Script;
    DCompTree m_Doc;
};

TEST_F(DlgLabelTabGui, Command33110OpensAndClosesItsDialog)
{
    EXPECT_TRUE(CommandTable::Instance().Has(DlgLabelTab::ID));
    DlgLabelTab* dlg = DlgLabelTab::Run(nullptr, m_Doc);
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->IsWindowVisible());
    EXPECT_EQ(dlg->Caption(), "Inspection Label");
    EXPECT_TRUE(dlg->StylePage().IsWindowVisible());
    VtnDialogDriver(dlg->StylePage()).SelectRow(DlgLabelStyle::IDC_LABEL_TYPE, 1);
    // The table page: its tab shows the labels' table inside the dialog.
    ASSERT_EQ(dlg->Tabs().GetItemCount(), 2);
    VtnDialogDriver(*dlg).SelectTab(DlgLabelTab::IDC_TAB, 1);
    // Pending events are run so that the page is shown and laid out before its geometry is read.
    for (int i = 0; i < 5; ++i)
        wxYield();
    VtnDialog* table = dlg->TablePageDialog();
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(dlg->StylePage().IsWindowVisible());
    auto* top = dynamic_cast<VtnWxDialogPeer*>(dlg->Peer())->Window();
    wxWindow* list = dynamic_cast<VtnWxDialogPeer*>(table->Peer())->Control(1028);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->IsShownOnScreen());
    // The list's position goes from screen to the dialog's client coordinates, since Contains only
    // makes sense with both rectangles in one system.
    const wxRect inTop(top->ScreenToClient(list->GetScreenPosition()), list->GetSize());
    EXPECT_TRUE(wxRect(top->GetClientSize()).Contains(inTop)) << "the table lies inside the dialog";
    EXPECT_EQ(table->ListCtrl(1028).GetItemCount(), 3);
    KeepScreenshot(WindowShot(top), "label-tools-table.png");
    VtnDialogDriver(*dlg).SelectTab(DlgLabelTab::IDC_TAB, 0);
    // Cancel ends the dialog, which deletes itself: dlg, table, top and list must not be used from
    // here on. The document's running commands are what is left to check.
    VtnDialogDriver(*dlg).Click(IDCANCEL);
    wxYield();
    EXPECT_EQ(m_Doc.m_RunningCmds.m_Count, 0u) << "the dialog ended and deleted itself";
}

// The table on the grid backend, a list view whose columns the user drags.
class TablePage : public VtnDialog {
public:
    TablePage() : VtnDialog(366, "Print / Export") { AddListView(1028, VtnStyleColumnDrag).Size(600, 200); }
};

TEST_F(DlgLabelTabGui, ADraggedColumnKeepsItsPlaceAfterARebuild)
{
    TablePage page;
    ASSERT_TRUE(page.Create());
    VtnListCtrl& list = page.ListCtrl(1028);
    auto* grid = dynamic_cast<VtnListCtrlGrid*>(&list);
    ASSERT_NE(grid, nullptr) << "a list whose columns move is a grid";
    LabelTable table;
    table.FillList(list, &m_Doc);
    ASSERT_EQ(list.GetColumnCount(), 14);
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_EQ(list.GetItemText(0, 13), "+ +");
    EXPECT_FALSE(grid->Native()->IsEditable());
    // The user's drag: the grid moves the high tolerance to the end.
    int high = -1;
    // The column is looked up by type, because SetColPos needs its index and not the place where
    // it is shown.
    for (const LabelTable::Column& c : table.m_Columns)
        if (c.type == LabelTable::UTol)
            high = c.index;
    // SetColPos changes only where the column is shown; its index stays the same until the list is
    // filled again.
    grid->Native()->SetColPos(high, 13);
    table.FillList(list, &m_Doc);
    std::vector<std::string> shown;
    // GetColAt turns a shown position into a column index, so the titles are gathered in the order
    // the user sees them.
    for (int pos = 0; pos < grid->Native()->GetNumberCols(); ++pos)
        shown.push_back(list.GetColumnTitle(grid->Native()->GetColAt(pos)));
    ASSERT_EQ(shown.size(), 14u);
    EXPECT_EQ(shown[11], "Excess");
    EXPECT_EQ(shown[12], "Lo.tol") << "the low tolerance beside the high one";
    EXPECT_EQ(shown[13], "Hi.tol");
    // A click on a title chooses it; a second one sorts, rows moving whole.
    list.OnColumnClick([&](int column) { table.ColumnClick(list, column); });
    // After the rebuild the indexes follow the shown order: the excess, read at column 13 before
    // the drag, is now column 11.
    list.UserClickColumn(11);
    EXPECT_EQ(table.m_SelectedColumn, 11);
    list.UserClickColumn(11);
    EXPECT_EQ(table.m_SortingType, LabelTable::Accur);
    std::vector<std::string> grades, numbers;
    for (int r = 0; r < list.GetItemCount(); ++r) {
        grades.push_back(list.GetItemText(r, 11));
        numbers.push_back(list.GetItemText(r, 0));
    }
    // Ascending by signed excess: -0.2 + 0.1 = -0.100, then the label within tolerance, then 0.15
    // - 0.1 = +0.050. The numbers 3, 1, 2 show that the other cells moved along with their row.
    EXPECT_EQ(grades, (std::vector<std::string>{"-0.100 !", "+ +", "+0.050 !"}));
    EXPECT_EQ(numbers, (std::vector<std::string>{"3", "1", "2"}));
    page.DestroyWindow();
}

// The user's mouse on the grid's titles: a click is a column click, a
// press dragged along the titles moves the column (no click then).
TEST_F(DlgLabelTabGui, TheMouseClicksAndDragsTitles)
{
    TablePage page;
    ASSERT_TRUE(page.Create());
    auto* peer = dynamic_cast<VtnWxDialogPeer*>(page.Peer());
    ASSERT_NE(peer, nullptr);
    wxWindow* top = peer->Window();
    const wxRect screen = wxGetClientDisplayRect();
    // The simulated pointer works in screen coordinates, so the titles must be on the display with
    // no other window over them.
    top->Move(screen.GetLeft() + 4, screen.GetTop() + 4);
    top->Raise();
    // Waits about half a second at most, in 50 turns of 10 ms.
    for (int i = 0; i < 50 && !top->IsShownOnScreen(); ++i)
        wxMilliSleep(10), wxYield();
    VtnListCtrl& list = page.ListCtrl(1028);
    wxGrid* grid = dynamic_cast<VtnListCtrlGrid&>(list).Native();
    for (int c = 0; c < 3; ++c)
        list.InsertColumn(c, "C" + std::to_string(c), VtnListAlign::Left, 80);
    for (int i = 0; i < 5; ++i)
        wxYield();
    std::vector<int> clicks;
    list.OnColumnClick([&](int column) { clicks.push_back(column); });
    wxWindow* titles = grid->GetGridColLabelWindow();
    const int y = titles->GetSize().y / 2;
    // The factor 80 is the width given to the three columns above and must change with it. With
    // the columns in their first order, title(1, 40) is x = 120, the middle of column 1.
    auto title = [&](int column, int dx) { return titles->ClientToScreen(wxPoint(grid->GetColPos(column) * 80 + dx, y)); };
    wxUIActionSimulator mouse;
    mouse.MouseMove(title(1, 40));
    wxYield();
    mouse.MouseClick();
    for (int i = 0; i < 10; ++i)
        wxMilliSleep(10), wxYield();
    EXPECT_EQ(clicks, (std::vector<int>{1}));
    // Column 0 dragged past the middle of column 2.
    mouse.MouseMove(title(0, 40));
    wxYield();
    mouse.MouseDown();
    wxYield();
    // The pointer moves in steps of 10 with events run between them, so the grid follows a drag
    // and not one jump. Column 2 spans 160 to 240, and the last step, 230, is past its middle at
    // 200.
    for (int dx = 40; dx <= 230; dx += 10) {
        mouse.MouseMove(title(0, dx));
        wxMilliSleep(5);
        wxYield();
    }
    mouse.MouseUp();
    for (int i = 0; i < 10; ++i)
        wxMilliSleep(10), wxYield();
    EXPECT_EQ(clicks, (std::vector<int>{1})) << "a drag is no click";
    EXPECT_EQ(list.GetColumnOrder(), (std::vector<int>{1, 2, 0}));
    page.DestroyWindow();
}

}  // namespace
