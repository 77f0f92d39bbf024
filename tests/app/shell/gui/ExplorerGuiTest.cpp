// The object explorer on a real tree control (under Xvfb): the document's
// selection moves only by the explorer's own click rules, renaming starts
// on a second click within two seconds (injected clock) and is one undo
// step, a click flashes its component, a stale item rebuilds the tree. A
// screenshot of the explorer listing a document is kept for review.
#include <gtest/gtest.h>

#include <wx/frame.h>

#include <filesystem>
#include <memory>

#include "app/shell/WndChild.h"
#include "app/shell/WndExplorer.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/FakeMainApp.h"
#include "scene/document/FakeView.h"
#include "scene/document/TestComponents.h"
#include "scene/document/VtnWndTree.h"
#include "tests/app/WxGuiTest.h"

namespace {

// Builds a small document with a folder, four points a to d and a hidden line, shows it in an
// explorer inside a real frame, and calls the explorer's mouse and key handlers directly. The
// tests then read the document's selection, the caret and the draw counts of a fake view. Time
// comes from m_Now, which the tests move by hand, so the rename delay needs no waiting. The
// explorer has to be detached and its frame gone before the document is destroyed, which TearDown
// sees to.
class Explorer : public ::testing::Test {
protected:
    void SetUp() override
    {
        DCompTree* t = m_Child.GetTree();
        m_Folder = new DGroup();
        m_Folder->SetName(u"Folder");
        t->CompInsert(m_Folder, 0, t->m_Root, 0);
        for (const char16_t* name : {u"a", u"b", u"c", u"d"}) {
            DComp* p = NewPoint(name);
            t->CompInsert(p, 0, t->m_GroupCloud, 0);
            m_Points.push_back(p);
        }
        m_Hidden = NewPolyline(u"hidden line");
        t->CompInsert(m_Hidden, 0, m_Folder, 0);
        m_Hidden->SetInvisible(false, nullptr);
        m_View.m_SceneIndex = 0;
        // Registers the fake view with the document, so that the flash of a clicked component
        // shows up in its draw counters.
        t->m_Scenes.RecordNewElm_I(&m_View);

        m_Frame = new wxFrame(nullptr, wxID_ANY, "Explorer", wxDefaultPosition, wxSize(260, 360));
        m_Explorer = new WndExplorer(m_Frame, &m_Child);
        // Reads m_Now at every call, so a test moves time forward just by adding milliseconds to
        // it.
        m_Explorer->m_Clock = [this] { return m_Now; };
        m_Frame->Show();
        wxYield();
    }
    void TearDown() override
    {
        m_Explorer->Detach();
        m_Frame->Destroy();
        // Destroy on a frame only schedules the deletion; yielding lets it happen while the
        // document still exists.
        wxYield();
        // m_View is declared after m_Child and so is destroyed before it; the document must not
        // keep a pointer to it.
        m_Child.GetTree()->m_Scenes.Clear();
    }
    wxTreeItemId Item(DComp* c) { return wxTreeItemId(m_Explorer->WndTree()->FindItem(c)); }
    // A full click is a press followed by a release. The modifiers go with the release only, and
    // tests of renaming or flashing call LeftDown alone.
    void Click(DComp* c, bool control = false, bool shift = false)
    {
        const wxTreeItemId item = Item(c);
        m_Explorer->LeftDown(item, wxTREE_HITTEST_ONITEMLABEL);
        m_Explorer->LeftUp(item, control, shift);
    }
    // Gives one character for each point in order, its letter when selected and a dot when not: a
    // and d selected give "a..d".
    std::string Selection()
    {
        std::string s;
        for (DComp* p : m_Points)
            s += m_Child.GetTree()->m_Sel.IsPresent(p) ? char(Name(p)[0]) : '.';
        return s;
    }
    // Goes through LiveComp, so a caret item without a live component gives null.
    DComp* Caret() { return m_Explorer->LiveComp(m_Explorer->Caret()); }
    DComp* P(int i) { return m_Points[size_t(i)]; }

    FakeAppScope m_Scope;
    WndChild m_Child;
    FakeView m_View;
    DGroup* m_Folder = nullptr;
    DComp* m_Hidden = nullptr;
    std::vector<DComp*> m_Points;
    wxFrame* m_Frame = nullptr;
    WndExplorer* m_Explorer = nullptr;
    int64_t m_Now = 100000;
};

}  // namespace

TEST_F(Explorer, ArrowKeysAndTheControlsOwnSelectionLeaveTheSelectionAlone)
{
    Click(P(0));
    ASSERT_EQ(Selection(), "a...");
    ASSERT_EQ(Caret(), P(0));
    m_Explorer->SetFocus();
    for (wxEventType type : {wxEVT_KEY_DOWN, wxEVT_CHAR}) {
        wxKeyEvent key(type);
        key.m_keyCode = WXK_DOWN;
        key.SetEventObject(m_Explorer);
        m_Explorer->GetEventHandler()->ProcessEvent(key);
    }
    // Moves the control's own highlight to c; the document's selection and the explorer's caret
    // must both stay on a.
    m_Explorer->SelectItem(Item(P(2)));
    EXPECT_EQ(Selection(), "a...");
    EXPECT_EQ(Caret(), P(0));
    m_Explorer->KeyDown(27);  // Escape
    EXPECT_EQ(Selection(), "....");
}

TEST_F(Explorer, ControlClickTogglesAndMovesTheCaret)
{
    Click(P(0));
    Click(P(1), true);
    EXPECT_EQ(Selection(), "ab..");
    EXPECT_EQ(Caret(), P(1));
    Click(P(0), true);
    EXPECT_EQ(Selection(), ".b..");
    // The caret goes to the clicked item even when that click has just unselected it.
    EXPECT_EQ(Caret(), P(0));
}

TEST_F(Explorer, ShiftClickExtendsFromTheCaretBothWays)
{
    Click(P(0));
    Click(P(3), false, true);  // below a selected caret: selects between
    EXPECT_EQ(Selection(), "abcd");
    Click(P(2), true);  // the caret c is now unselected
    EXPECT_EQ(Selection(), "ab.d");
    Click(P(0), false, true);  // above an unselected caret: deselects between
    // From the unselected caret c up to a, only b changes: the clicked a stays selected, and d
    // lies outside the range.
    EXPECT_EQ(Selection(), "a..d");
    EXPECT_EQ(Caret(), P(0));
}

TEST_F(Explorer, SecondClickOnTheCaretRenamesOnlyWithinTwoSeconds)
{
    Click(P(0));
    // 1500 ms after the first click is inside the two seconds, so the next press starts the edit.
    m_Now += 1500;
    m_Explorer->LeftDown(Item(P(0)), wxTREE_HITTEST_ONITEMLABEL);
    EXPECT_EQ(m_Explorer->editing, 1);
    // Ends the edit as discarded, which must bring editing back to 0 before the steps below.
    m_Explorer->EndEditLabel(Item(P(0)), true);
    EXPECT_EQ(m_Explorer->editing, 0);
    m_Explorer->LeftUp(Item(P(0)), false, false);

    // Moves well past the clicks on a, so that they cannot count towards the timing of b.
    m_Now += 10000;
    Click(P(1));
    // 2500 ms is over the limit, so the second press on the caret is an ordinary one.
    m_Now += 2500;
    m_Explorer->LeftDown(Item(P(1)), wxTREE_HITTEST_ONITEMLABEL);
    EXPECT_EQ(m_Explorer->editing, 0);
    // A first click on another item does not rename either.
    m_Now += 100;
    EXPECT_FALSE(m_Explorer->LeftDown(Item(P(2)), wxTREE_HITTEST_ONITEMLABEL));
    EXPECT_EQ(m_Explorer->editing, 0);
}

TEST_F(Explorer, RenameKeepsTheOldNameWhenEmptyAndIsOneUndoStep)
{
    DCompTree* t = m_Child.GetTree();
    const wxTreeItemId item = Item(P(0));
    // An empty text is refused, and so is a good text whose edit was cancelled, which the last
    // argument tells.
    EXPECT_FALSE(m_Explorer->EndLabelEdit(item, "", false));
    EXPECT_FALSE(m_Explorer->EndLabelEdit(item, "x", true));
    EXPECT_EQ(Name(P(0)), u"a");
    // Counted after the two refused edits, so the check below sees only the step added by the
    // accepted rename.
    const unsigned long steps = t->m_UndoStack.m_Count;
    EXPECT_TRUE(m_Explorer->EndLabelEdit(item, wxString::FromUTF8("r\xC3\xA9nam\xC3\xA9"), false));
    EXPECT_EQ(Name(P(0)), u"r\u00E9nam\u00E9");
    EXPECT_EQ(t->m_UndoStack.m_Count, steps + 1);
    t->Undo(false);
    EXPECT_EQ(Name(P(0)), u"a");
}

// The counters add up over the test: the visible point raises m_Draws to 1, the hidden line raises
// m_ImmediateDraws to 1 and stays hidden and unselected, and the folder leaves both at 1.
TEST_F(Explorer, ClickFlashesVisibleAndHiddenComponentsButNotGroups)
{
    m_Explorer->LeftDown(Item(P(0)), wxTREE_HITTEST_ONITEMLABEL);
    EXPECT_EQ(m_View.m_Draws, 1);
    EXPECT_EQ(m_View.m_ImmediateDraws, 0);
    m_Explorer->LeftDown(Item(m_Hidden), wxTREE_HITTEST_ONITEMICON);
    EXPECT_EQ(m_View.m_ImmediateDraws, 1);
    EXPECT_FALSE(m_Hidden->IsVisible(nullptr));
    EXPECT_EQ(m_Hidden->m_SelectionState, 0);
    m_Explorer->LeftDown(Item(m_Folder), wxTREE_HITTEST_ONITEMLABEL);
    EXPECT_EQ(m_View.m_Draws, 1);
    EXPECT_EQ(m_View.m_ImmediateDraws, 1);
}

TEST_F(Explorer, StaleItemRebuildsTheTree)
{
    DCompTree* t = m_Child.GetTree();
    // Taken while d is still in the tree, because Item looks it up by its component.
    const wxTreeItemId stale = Item(P(3));
    // The component goes without the tree window hearing of it.
    VtnWndTree* window = t->DetachTree();
    t->CompRemove(P(3), 0);
    delete P(3);
    // Drops the deleted pointer, which Selection() would otherwise go on using.
    m_Points.pop_back();
    // Puts the window back, so that the explorer can rebuild when it meets the stale item.
    t->m_WndTree = window;
    // The item still refers to the deleted component; LiveComp must answer null and not hand that
    // pointer out.
    EXPECT_EQ(m_Explorer->LiveComp(stale), nullptr);
    EXPECT_FALSE(m_Explorer->LeftDown(stale, wxTREE_HITTEST_ONITEMLABEL));
    EXPECT_EQ(m_Explorer->busy, 0);
    EXPECT_EQ(m_View.m_ImmediateDraws + m_View.m_Draws, 0);
    // Rebuilt without the stale item: five standard groups (the temporary
    // one left out), the folder with its line, the three points left.
    EXPECT_EQ(m_Explorer->GetCount(), 10u);
    EXPECT_TRUE(Item(P(2)).IsOk());
}

TEST_F(Explorer, ScreenshotOfADocument)
{
    Click(P(1));
    Click(P(2), true);
    // Opens every branch, so that the picture shows the points and the folder's line and not only
    // the top level.
    m_Explorer->ExpandAll();
    const std::filesystem::path file = KeepScreenshot(WindowShot(m_Explorer), "WndExplorer.png");
    ASSERT_FALSE(file.empty());
    // A size above 1000 bytes rules out an empty or cut-off file; what the picture shows is not
    // checked.
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
}
