// The editable list on real wx controls: the list's mouse and Insert key
// start an edit, the editor's Enter keeps it and Escape drops it without
// the dialog taking the key for Cancel.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/CEditableListBox.h"
#include "platform/ui/VtnDialog.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiWxBackend.h"
#include "platform/ui/VtnWxDialogPeer.h"

namespace {

constexpr int kList = 10, kEditor = 11;

// The editor starts hidden, so whether it is shown tells whether an edit is running. The Cancel
// button gives Escape something to trigger in the dialog.
class ListDialog : public VtnDialog {
public:
    ListDialog() : VtnDialog(990, "list")
    {
        AddListBox(kList);
        AddEdit(kEditor, VtnStyleHidden);
        AddButton(IDCANCEL, "Cancel");
    }
};

class EditableListGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        VtnUi::Install(std::make_unique<VtnUiWxBackend>());
        dlg = std::make_unique<ListDialog>();
        // Attached before the window exists: the window takes the hooks when made.
        list.Attach(*dlg, kList, kEditor, [this](int, int index, const std::string&) { sent.push_back(index); });
        dlg->Create();
        for (const char* t : {"alpha", "delta", "kappa"})
            dlg->AddString(kList, t);
        Settle();
    }
    void TearDown() override
    {
        // The dialog goes first, while list and sent, which its callback reaches, still exist.
        // Left to the destructor, members would go in reverse order, with the dialog last. The
        // backend is removed only after the pending events have run.
        dlg.reset();
        Settle();
        VtnUi::Install(nullptr);
    }
    static void Settle()
    {
        // Handling one event can queue another, hence several rounds. The argument true makes a
        // nested Yield return quietly instead of asserting.
        for (int i = 0; i < 5; ++i)
            wxTheApp->Yield(true);
    }
    wxWindow* Native(int id) { return dynamic_cast<VtnWxDialogPeer*>(dlg->Peer())->Control(id); }
    void Key(int id, wxEventType type, int code)
    {
        wxKeyEvent e(type);
        e.m_keyCode = code;
        e.SetEventObject(Native(id));
        e.SetId(id);
        // The event goes straight to the control's handlers, so the tests need neither real input
        // nor the keyboard focus.
        Native(id)->GetEventHandler()->ProcessEvent(e);
    }
    void Mouse(wxEventType type, const wxPoint& at)
    {
        wxMouseEvent e(type);
        e.SetPosition(at);
        e.SetEventObject(Native(kList));
        Native(kList)->GetEventHandler()->ProcessEvent(e);
    }
    bool EditorShown() { return Native(kEditor)->IsShown(); }

    std::unique_ptr<ListDialog> dlg;
    CEditableListBox list;
    std::vector<int> sent;
};

}  // namespace

TEST_F(EditableListGui, InsertEditsEscapeDropsAndEnterKeeps)
{
    dlg->SetCurSel(kList, 1);
    Key(kList, wxEVT_KEY_UP, WXK_INSERT);
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(dlg->GetItemText(kEditor), "delta");
    dlg->SetItemText(kEditor, "changed");
    // wx offers a char hook to the focused control first and then to its parents. Unless the
    // editor's side consumes it, the key climbs to the dialog and cancels it.
    Key(kEditor, wxEVT_CHAR_HOOK, WXK_ESCAPE);
    Settle();
    EXPECT_FALSE(EditorShown());
    EXPECT_EQ(dlg->GetRowText(kList, 1), "delta");
    // A dropped edit must not reach the callback; only a kept one reports its row.
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(dlg->IsWindowVisible()) << "Escape in the editor is not the dialog's Cancel";

    Key(kList, wxEVT_KEY_UP, WXK_INSERT);
    dlg->SetItemText(kEditor, "omega");
    Key(kEditor, wxEVT_CHAR_HOOK, WXK_RETURN);
    Settle();
    EXPECT_EQ(dlg->GetRowText(kList, 1), "omega");
    EXPECT_EQ(sent, std::vector<int>{1});
    EXPECT_TRUE(dlg->IsWindowVisible());

    // The same key outside the editor still reaches the dialog.
    Key(kList, wxEVT_CHAR_HOOK, WXK_ESCAPE);
    Settle();
    EXPECT_FALSE(dlg->IsWindowVisible());
}

TEST_F(EditableListGui, SecondClickOnTheSelectedLineEditsAndScrollingKeeps)
{
    auto* box = dynamic_cast<wxListBox*>(Native(kList));
    ASSERT_NE(box, nullptr);
    wxPoint onLine(-1, -1);
    // The height of a line depends on font and theme, so the test probes pixel by pixel for the
    // first point on row 2. The y of -1 means not found yet and also ends the loop once a point is
    // set.
    for (int y = 0; y < box->GetClientSize().GetHeight() && onLine.y < 0; ++y)
        if (box->HitTest(wxPoint(10, y)) == 2)
            onLine = wxPoint(10, y);
    ASSERT_GE(onLine.y, 0) << "line 2 is on screen";

    // Press on an unselected line: the press sees no selection, so the
    // release only selects.
    Mouse(wxEVT_LEFT_DOWN, onLine);
    // The selection is made by hand between press and release, because the press was only handed
    // to the event handlers.
    dlg->SetCurSel(kList, 2);
    Mouse(wxEVT_LEFT_UP, onLine);
    EXPECT_FALSE(EditorShown());
    Mouse(wxEVT_LEFT_DOWN, onLine);
    Mouse(wxEVT_LEFT_UP, onLine);
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(list.editIndex, 2);
    dlg->SetItemText(kEditor, "zeta");
    // Scrolling ends the edit as Enter does, not as Escape does: the typed text replaces "kappa"
    // in row 2.
    Mouse(wxEVT_MOUSEWHEEL, onLine);
    EXPECT_FALSE(EditorShown());
    EXPECT_EQ(dlg->GetRowText(kList, 2), "zeta");
}
