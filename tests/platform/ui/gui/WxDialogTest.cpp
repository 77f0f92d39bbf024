/*
 * Runs dialogs on the wx backend while a script plays the user. A test queues its steps with
 * RunDialog and its message box answers first, then DoModal opens the dialog and the steps act on
 * it through a VtnDialogDriver. Native fetches the wx control behind an id, so the same state can
 * be checked from the wx side. TearDown fails a test that leaves a queued entry unused. The tree
 * test needs no script, since it opens its dialog with Create.
 */
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/dnd.h>
#include <wx/listbox.h>
#include <wx/bookctrl.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/SampleDialog.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnPropertyPage.h"
#include "platform/ui/VtnPropertySheet.h"
#include "platform/ui/VtnTreeCtrl.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiError.h"
#include "platform/ui/VtnUiScript.h"
#include "platform/ui/VtnUiWxBackend.h"
#include "platform/ui/VtnWxDialogPeer.h"

namespace {
class WxDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto backend = std::make_unique<VtnUiWxBackend>();
        // The backend gets only the address of the script. The fixture owns it, and TearDown
        // removes the backend before the fixture's members go.
        backend->SetScript(&script);
        VtnUi::Install(std::move(backend));
    }
    void TearDown() override
    {
        EXPECT_EQ(script.Unconsumed(), 0u);
        VtnUi::Install(nullptr);
    }
    VtnUiScript script;
};

// Gives null if the dialog's peer is not a wx one or the control is of another class, so a
// non-null result also proves the control's type. Call it from a script step, while the dialog is
// open.
template <typename T> T* Native(VtnDialog& dlg, int id)
{
    auto* peer = dynamic_cast<VtnWxDialogPeer*>(dlg.Peer());
    return peer ? dynamic_cast<T*>(peer->Control(id)) : nullptr;
}
}

TEST_F(WxDialogs, TheSampleDialogIsMadeOfWxControlsWithTheSameIds)
{
    SampleDialog dlg;
    script.RunDialog([&](VtnDialogDriver& d) {
        auto* count = Native<wxTextCtrl>(dlg, SampleDialog::IdCount);
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(count->GetId(), SampleDialog::IdCount);
        EXPECT_EQ(count->GetValue(), "12");
        EXPECT_EQ(Native<wxTextCtrl>(dlg, SampleDialog::IdScale)->GetValue(), "3.14159");
        EXPECT_TRUE(Native<wxCheckBox>(dlg, SampleDialog::IdCheck)->GetValue());
        EXPECT_TRUE(Native<wxRadioButton>(dlg, SampleDialog::IdRadioC)->GetValue());
        EXPECT_EQ(Native<wxSlider>(dlg, SampleDialog::IdSlider)->GetValue(), 20);
        EXPECT_EQ(Native<wxListBox>(dlg, SampleDialog::IdList)->GetSelection(), 1);
        d.SetText(SampleDialog::IdCount, "75")
            .SetText(SampleDialog::IdScale, "2.5e-3")
            .SetText(SampleDialog::IdName, "bracket")
            .Click(SampleDialog::IdApplyName)
            .Click(SampleDialog::IdCheck)
            .Click(SampleDialog::IdRadioA)
            .SetPos(SampleDialog::IdSlider, 40)
            .SelectRow(SampleDialog::IdList, 2);
        // The controls changed through the wx controls and their events.
        EXPECT_EQ(Native<wxTextCtrl>(dlg, SampleDialog::IdName)->GetValue(), "BRACKET");
        // Choosing A has to clear C, as the two belong to one group.
        EXPECT_FALSE(Native<wxRadioButton>(dlg, SampleDialog::IdRadioC)->GetValue());
        d.Click(IDOK);
    }, 420);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_Count, 75);
    EXPECT_FLOAT_EQ(dlg.m_Scale, 2.5e-3f);
    EXPECT_EQ(dlg.m_Name, "BRACKET");
    // The box was checked on opening, so the single click turned it off.
    EXPECT_EQ(dlg.m_Keep, 0);
    EXPECT_EQ(dlg.m_Direction, 0);
    EXPECT_EQ(dlg.m_Level, 40);
    EXPECT_EQ(dlg.m_Quality, 2);
    EXPECT_GE(dlg.nameChanges, 3); // opening, typing, the button
}

TEST_F(WxDialogs, ABadValueKeepsTheWxDialogOpen)
{
    SampleDialog dlg;
    // Queued before the dialog runs: 250 lies outside 0 to 100, so OK raises this message instead
    // of closing. The dialog is then still open and needs Close to end, which makes DoModal return
    // IDCANCEL.
    script.AnswerMessageBox(IDOK, "Enter an integer between 0 and 100.");
    script.RunDialog([&](VtnDialogDriver& d) {
        d.SetText(SampleDialog::IdCount, "250").Click(IDOK);
        EXPECT_TRUE(dlg.IsWindow());
        EXPECT_TRUE(d.IsOpen());
        d.Close();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(WxDialogs, AnExceptionInAHandlerEndsTheRunAndReachesTheCaller)
{
    SampleDialog dlg;
    // The exception starts inside a wx event handler, within the modal loop. It has to end that
    // loop and come out of DoModal with its type kept.
    dlg.OnClicked(SampleDialog::IdApplyName, [] { throw VtnUiError("handler failed"); });
    script.RunDialog([](VtnDialogDriver& d) { d.Click(SampleDialog::IdApplyName); });
    EXPECT_THROW(dlg.DoModal(), VtnUiError);
}

TEST_F(WxDialogs, PropertySheetPagesAreNotebookPages)
{
    struct Page : VtnPropertyPage {
        Page(int t, std::string title) : VtnPropertyPage(t, std::move(title)) { AddEdit(101); }
        void DoDataExchange(VtnDataExchange& dx) override
        {
            dx.Text(101, value);
            // The range check follows Text because it tests the value Text has just read from the
            // edit.
            dx.MinMax(value, 1, 10);
        }
        int value = 5;
    } a(1, "First"), b(2, "Second");
    VtnPropertySheet sheet("Options");
    sheet.AddPage(a);
    sheet.AddPage(b);
    script.AnswerMessageBox(IDOK, "between 1 and 10");
    script.RunDialog([&](VtnDialogDriver& d) {
        auto* book = Native<wxBookCtrlBase>(sheet, ID_SHEET_TAB);
        ASSERT_NE(book, nullptr);
        EXPECT_EQ(book->GetPageCount(), 2u);
        // Each page is a dialog with its own controls, so typing needs a driver for the page,
        // while d drives the tabs and buttons of the sheet. Both pages use the id 101 without
        // clashing.
        VtnDialogDriver(a).SetText(101, "0");
        // The 0 is below the minimum of 1, so leaving the page raises the queued message and the
        // tab stays at 0. With 3 the same step succeeds.
        d.SelectTab(ID_SHEET_TAB, 1);
        EXPECT_EQ(book->GetSelection(), 0); // the invalid page keeps its tab
        VtnDialogDriver(a).SetText(101, "3");
        d.SelectTab(ID_SHEET_TAB, 1);
        EXPECT_EQ(book->GetSelection(), 1);
        VtnDialogDriver(b).SetText(101, "8");
        d.Click(IDOK);
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    EXPECT_EQ(a.value, 3);
    // The second page was not left for another tab, so its 8 is read by OK.
    EXPECT_EQ(b.value, 8);
}

TEST_F(WxDialogs, ATreeControlKeepsItsItemsData)
{
    VtnDialog dlg(5, "Explorer");
    dlg.AddTreeView(10);
    dlg.Create();
    VtnTreeCtrl& tree = dlg.TreeCtrl(10);
    VtnTreeItem group = tree.InsertItem("Meshes", 1, 1, 1002);
    VtnTreeItem mesh = tree.InsertItem("scan", 3, 3, 77, group);
    // Inserted last but placed first: the group's children now run "first", "scan", which the
    // child and sibling checks below confirm.
    VtnTreeItem before = tree.InsertItem("first", 3, 3, 78, group, VtnTreeFirst);
    EXPECT_EQ(tree.GetRootItem(), group);
    EXPECT_EQ(tree.GetChildItem(group), before);
    EXPECT_EQ(tree.GetNextSiblingItem(before), mesh);
    EXPECT_EQ(tree.GetParentItem(mesh), group);
    EXPECT_EQ(tree.GetItemData(mesh), 77);
    int changed = 0;
    tree.OnSelChanged([&](VtnTreeItem, VtnTreeItem) { ++changed; });
    tree.UserSelect(mesh);
    EXPECT_EQ(tree.GetSelectedItem(), mesh);
    EXPECT_EQ(changed, 1);
    // Deleting the group takes its two children along, so the count falls from 3 to 0. The old
    // handle of a child is then refused with an exception.
    EXPECT_TRUE(tree.DeleteItem(group));
    EXPECT_EQ(tree.GetCount(), 0);
    EXPECT_THROW(tree.GetItemText(mesh), VtnUiError);
    dlg.DestroyWindow();
}

TEST_F(WxDialogs, OnlyADialogThatTakesFilesHasADropTargetWhichHandsItThePaths)
{
    std::vector<std::string> dropped;
    SampleDialog taking;
    // The handler is set before the dialog opens, and the script step then finds a drop target on
    // its window.
    taking.DragAcceptFiles([&](const std::vector<std::string>& paths) { dropped = paths; });
    SampleDialog plain;
    script.RunDialog([&](VtnDialogDriver& d) {
        auto* peer = dynamic_cast<VtnWxDialogPeer*>(taking.Peer());
        ASSERT_NE(peer, nullptr);
        auto* target = dynamic_cast<wxFileDropTarget*>(peer->Window()->GetDropTarget());
        ASSERT_NE(target, nullptr);
        wxArrayString names;
        names.Add("/data/a.xyz");
        names.Add("/data/b c.pts");
        // Called directly, as wx would after a real drop. The space in the second name shows that
        // a path is handed over whole, not split.
        EXPECT_TRUE(target->OnDropFiles(0, 0, names));
        d.Click(IDCANCEL);
    }, 420);
    taking.DoModal();
    EXPECT_EQ(dropped, (std::vector<std::string>{"/data/a.xyz", "/data/b c.pts"}));
    script.RunDialog([&](VtnDialogDriver& d) {
        // Without a handler the window gets no drop target at all, so wx does not offer it files.
        EXPECT_EQ(dynamic_cast<VtnWxDialogPeer*>(plain.Peer())->Window()->GetDropTarget(), nullptr);
        d.Click(IDCANCEL);
    }, 420);
    plain.DoModal();
}

// A slider's thumb let go and a key released reach the dialog through wx
// events; a key released in an edit is text and does not.
TEST_F(WxDialogs, ThumbReleasesAndKeyUpsReachTheDialogButNotKeysOfAnEdit)
{
    SampleDialog dlg;
    int released = 0;
    std::vector<int> keys;
    dlg.OnScrollEnd(SampleDialog::IdSlider, [&] { ++released; });
    dlg.OnKeyUp([&](int code) { keys.push_back(code); });
    script.RunDialog([&](VtnDialogDriver& d) {
        // Moving the thumb alone does not count as letting go: the two steps together give one
        // release.
        d.SetPos(SampleDialog::IdSlider, 30).ReleaseThumb(SampleDialog::IdSlider);
        EXPECT_EQ(released, 1);
        // The focus decides which control the key belongs to. On the check box the 'A' reaches the
        // dialog; in the edit the 'M' stays with the text, so keys ends up holding only 'A'.
        Native<wxWindow>(dlg, SampleDialog::IdCheck)->SetFocus();
        d.KeyUp('A');
        Native<wxTextCtrl>(dlg, SampleDialog::IdCount)->SetFocus();
        d.KeyUp('M');
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_EQ(keys, std::vector<int>{'A'});
}
