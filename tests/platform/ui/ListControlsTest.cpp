// The editable list on the in-memory window layer, and the coloured path
// list's rule.
#include <gtest/gtest.h>

#include "platform/ui/CEditableListBox.h"
#include "platform/ui/CListBoxColor.h"
#include "platform/ui/VtnDialog.h"
#include "platform/ui/VtnDialogDriver.h"
#include "UiTestFixture.h"

namespace {

constexpr int kList = 10, kEditor = 11;

// The list and its hidden edit box; the editor is shown only while a line is being edited.
class ListDialog : public VtnDialog {
public:
    explicit ListDialog(unsigned style) : VtnDialog(990, "list")
    {
        AddListBox(kList, style);
        AddEdit(kEditor, VtnStyleHidden);
    }
};

class EditableList : public UiTest {
protected:
    void Open(unsigned style)
    {
        dlg = std::make_unique<ListDialog>(style);
        dlg->Create();
        for (const char* t : {"alpha", "delta", "kappa"}) {
            const int i = dlg->AddString(kList, t);
            // The data is the line's first letter, so a line can still be recognised after its
            // text or position has changed.
            dlg->SetItemData(kList, i, intptr_t(t[0]));
        }
        // Each notice is recorded as message and index in sent, with the old text at the same
        // position in olds.
        list.Attach(*dlg, kList, kEditor, [this](int m, int index, const std::string& old) {
            sent.push_back({m, index});
            olds.push_back(old);
        });
    }
    void TearDown() override
    {
        // The window has to go first, because the base class then removes the backend it lives on.
        dlg->DestroyWindow();
        UiTest::TearDown();
    }
    // A click on a line: press, selection, release.
    void Click(int line)
    {
        // The press is reported while the old selection still stands, and the release after it has
        // moved. Another order would hide whether the line was already selected.
        list.ButtonDown();
        dlg->SetCurSel(kList, line);
        list.ButtonUp(line);
    }

    std::unique_ptr<ListDialog> dlg;
    CEditableListBox list;
    std::vector<std::pair<int, int>> sent;
    std::vector<std::string> olds;
};

TEST_F(EditableList, SecondClickEditsAndEscapeKeepsTheLine)
{
    Open(0);
    Click(1);
    EXPECT_EQ(list.editIndex, -1) << "the first click only selects";
    Click(1);
    EXPECT_EQ(list.editIndex, 1);
    EXPECT_TRUE(VtnDialogDriver(*dlg).Visible(kEditor));
    dlg->SetItemText(kEditor, "changed");
    list.EditorEscape();
    EXPECT_EQ(dlg->GetRowText(kList, 1), "delta");
    // Escape ends the edit without a notice to the owner.
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(VtnDialogDriver(*dlg).Visible(kEditor));
}

TEST_F(EditableList, SortedEditMovesTheLineWithItsData)
{
    Open(VtnStyleSorted);
    dlg->SetCurSel(kList, 0);
    list.InsertKeyUp();
    dlg->SetItemText(kEditor, "zeta");
    list.EditorEnter();
    // Sorting puts zeta last: alpha, delta, kappa becomes delta, kappa, zeta. The line moves from
    // 0 to 2, and its data and the selection go with it.
    EXPECT_EQ(dlg->GetRowText(kList, 2), "zeta");
    EXPECT_EQ(dlg->GetItemData(kList, 2), intptr_t('a'));
    EXPECT_EQ(dlg->GetCurSel(kList), 2);
    ASSERT_EQ(sent.size(), 1u);
    // The notice carries the new index 2, not the index 0 where the edit began.
    EXPECT_EQ(sent[0], std::make_pair(int(CEditableListBox::WM_LINE_CHANGED), 2));
    EXPECT_EQ(olds[0], "alpha");
}

TEST_F(EditableList, LeavingTheEditorKeepsTheText)
{
    Open(0);
    dlg->SetCurSel(kList, 2);
    list.BeginEdit();
    dlg->SetItemText(kEditor, "omega");
    // Losing the focus commits the text, as Enter does.
    VtnDialogDriver(*dlg).Leave(kEditor);
    EXPECT_EQ(dlg->GetRowText(kList, 2), "omega");
    EXPECT_EQ(list.editIndex, -1);
}

TEST(ListBoxColor, OtherTypesTakeTheOtherColour)
{
    // Case doesn't matter, and only an extension of the file name counts. The dots in a.b and
    // scans.stl belong to folders.
    const std::pair<const char*, bool> cases[] = {
        {"C:\\scans\\part.ASC", false}, {"/scans/part.STL", true}, {"/scans/a.b/part", false},
        {"/scans/part.3pi", true},      {"part.Gsn", true},        {"/scans.stl/part.xyz", false},
    };
    for (const auto& [path, known] : cases) {
        EXPECT_EQ(CListBoxColor::IsKnownType(path), known) << path;
        // A known type takes the first colour, 1, and any other type the last one. The 2 is not
        // expected for either.
        EXPECT_EQ(CListBoxColor::TextColour(path, false, 1, 2, 0xD51717), known ? 1u : 0xD51717u) << path;
    }
}

}  // namespace
