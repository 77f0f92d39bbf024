// The tree and edit commands of a document window, on documents in memory.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/commands/edit/EditClipboard.h"
#include "app/commands/edit/EditOperations.h"
#include "app/res/AppResources.h"
#include "app/shell/WndChild.h"
#include "app/shell/DlgRename.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiMemoryBackend.h"
#include "platform/ui/VtnResources.h"
#include "scene/document/CommandKey.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/FakeMainApp.h"
#include "scene/document/FakeView.h"
#include "scene/document/TestComponents.h"

namespace {

// Drives document windows through OnUpdate and OnCommand with numeric command ids, then checks the
// component tree, the selection and the undo behaviour. Each test builds a small tree with the
// fixture's helpers, selects the components a command should act on and runs it. Copy and Cut
// leave their entries in one clipboard shared by all windows, and Paste reads them with the
// selected group as its target. The selection is therefore an input that has to be set again
// before each command. Questions and dialogs are answered from scripts prepared before the command
// runs.
constexpr int kCut = 33083, kCopy = 33084, kPaste = 33085;

class EditCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppResources::Register();
        EditClipboard::Instance().Clear();
    }
    // Runs before the fixture's members are destroyed, so the shared clipboard is emptied while
    // m_Doc still exists.
    void TearDown() override { EditClipboard::Instance().Clear(); }

    // Inserts under g, or under the root when g is null, and hands the same pointer back so that a
    // test can follow the component through later moves.
    static DComp* Add(WndChild& w, DComp* c, DGroup* g = nullptr)
    {
        DCompTree* t = w.GetTree();
        t->CompInsert(c, 0, g ? g : t->m_Root, 0);
        return c;
    }
    static DGroup* AddGroup(WndChild& w, const char16_t* name, DGroup* parent = nullptr)
    {
        auto* g = new DGroup();
        g->SetName(name);
        Add(w, g, parent);
        return g;
    }
    // Replaces the whole selection; nothing selected earlier remains.
    static void Select(WndChild& w, std::initializer_list<DComp*> comps)
    {
        w.GetTree()->SelectionClear();
        for (DComp* c : comps)
            w.GetTree()->SelectionInsert(c);
    }
    static VtnCmdUI Update(WndChild& w, int id)
    {
        VtnCmdUI ui(id, true);
        w.OnUpdate(ui);
        return ui;
    }
    // Copies the components of one window and pastes them into a group of another.
    static void CopyPaste(WndChild& from, std::initializer_list<DComp*> comps, WndChild& to, DGroup* target)
    {
        // The two windows may be the same one: the entries are already on the clipboard when the
        // second Select replaces the source selection with the target group.
        Select(from, comps);
        from.OnCommand(kCopy);
        Select(to, {target});
        to.OnCommand(kPaste);
    }
    // Gives null for an empty group and also when the first child is not a group, so callers
    // assert on the result before using it.
    static DGroup* FirstGroup(DGroup* g)
    {
        return g->m_Children.m_Count ? dynamic_cast<DGroup*>(g->m_Children.GetAt(0)) : nullptr;
    }
    // Joins the child names in tree order, so one comparison checks content, order and count. An
    // empty group gives an empty string.
    static std::u16string Names(DGroup* g)
    {
        std::u16string s;
        for (unsigned long i = 0; i < g->m_Children.m_Count; ++i)
            s += (i ? u"," : u"") + Name(g->m_Children.GetAt(i));
        return s;
    }

    // Declared before the window so that it is constructed first and destroyed last; m_Doc lives
    // entirely inside it.
    FakeAppScope m_Scope;
    WndChild m_Doc;
};

}  // namespace

TEST_F(EditCommands, CopyThenPasteTwicePastesOnce)
{
    DGroup* target = AddGroup(m_Doc, u"target");
    DComp* p = Add(m_Doc, NewPoint(u"p"));
    Select(m_Doc, {p});
    m_Doc.OnCommand(kCopy);
    // Copy also clears the selection, which is why the target has to be selected afterwards.
    EXPECT_EQ(m_Doc.GetTree()->m_Sel.m_Count, 0u);
    Select(m_Doc, {target});
    EXPECT_TRUE(Update(m_Doc, kPaste).IsEnabled());
    m_Doc.OnCommand(kPaste);
    Select(m_Doc, {target});
    EXPECT_FALSE(Update(m_Doc, kPaste).IsEnabled());
    // Run although the command is disabled: the first paste used up the entries, so the target
    // keeps a single "Copy p" instead of gaining a second one.
    m_Doc.OnCommand(kPaste);
    EXPECT_EQ(Names(target), u"Copy p");
    EXPECT_EQ(p->m_Parent, m_Doc.GetTree()->m_Root);
    // The paste is one undo step.
    m_Doc.GetTree()->Undo(false);
    EXPECT_EQ(target->m_Children.m_Count, 0u);
}

TEST_F(EditCommands, GroupCopiedWithItsChildrenPastesOnlyTheGroup)
{
    DGroup* target = AddGroup(m_Doc, u"target");
    DGroup* folder = AddGroup(m_Doc, u"folder");
    DGroup* inner = AddGroup(m_Doc, u"inner", folder);
    DComp* child = Add(m_Doc, NewPoint(u"child"), folder);
    DComp* deep = Add(m_Doc, NewPoint(u"deep"), inner);
    // The selection overlaps itself: child lies directly in folder, and deep lies two levels down
    // through inner. Both arrive with the folder's copy, so the target gets one entry and not
    // three.
    CopyPaste(m_Doc, {child, folder, deep}, m_Doc, target);
    ASSERT_EQ(Names(target), u"Copy folder");
    DGroup* copy = FirstGroup(target);
    ASSERT_NE(copy, nullptr);
    // Only the pasted group itself gets the "Copy " prefix; what it contains keeps its names and
    // order.
    EXPECT_EQ(Names(copy), u"inner,child");
}

TEST_F(EditCommands, CutMovesOnlyWithinItsOwnDocument)
{
    WndChild other;
    DComp* p = Add(m_Doc, NewPoint(u"p"));
    DGroup* here = AddGroup(m_Doc, u"here");
    DGroup* there = AddGroup(other, u"there");
    Select(m_Doc, {p});
    m_Doc.OnCommand(kCut);
    EXPECT_EQ(p->m_Parent, m_Doc.GetTree()->m_Root);  // nothing moves at Cut
    // A cut pasted into another document neither moves the component nor leaves a copy there.
    Select(other, {there});
    other.OnCommand(kPaste);
    EXPECT_EQ(p->m_Parent, m_Doc.GetTree()->m_Root);
    EXPECT_EQ(there->m_Children.m_Count, 0u);

    // Cut again, so that this half does not depend on what the refused paste left on the
    // clipboard.
    Select(m_Doc, {p});
    m_Doc.OnCommand(kCut);
    Select(m_Doc, {here});
    m_Doc.OnCommand(kPaste);
    EXPECT_EQ(p->m_Parent, here);
}

// A copy pasted into another document belongs to it all through, so it
// outlives the document it came from.
TEST_F(EditCommands, CopyPastedIntoAnotherDocumentBelongsToIt)
{
    WndChild other;
    DGroup* there = AddGroup(other, u"there");
    {
        WndChild source;
        DGroup* folder = AddGroup(source, u"folder");
        Add(source, NewPoint(u"inside"), folder);
        CopyPaste(source, {folder}, other, there);
    }
    ASSERT_EQ(Names(there), u"Copy folder");
    DGroup* copy = FirstGroup(there);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->m_Children.m_Count, 1u);
    EXPECT_EQ(copy->m_Document, other.GetTree());
    // The nested point is checked as well as the group: a document pointer changed only at the top
    // would leave the child pointing at the destroyed source.
    EXPECT_EQ(copy->m_Children.GetAt(0)->m_Document, other.GetTree());
}

TEST_F(EditCommands, FoldersNeverGoIntoTheirOwnContentAndStandardGroupsStay)
{
    DGroup* outer = AddGroup(m_Doc, u"outer");
    DGroup* inner = AddGroup(m_Doc, u"inner", outer);
    Select(m_Doc, {outer});
    m_Doc.OnCommand(kCut);
    Select(m_Doc, {inner});
    m_Doc.OnCommand(kPaste);
    EXPECT_EQ(outer->m_Parent, m_Doc.GetTree()->m_Root);
    EXPECT_EQ(inner->m_Parent, outer);

    // Nor do the standard groups move: a recycle bin inside a folder would
    // take the folder into itself when the folder is deleted.
    DGroup* bin = m_Doc.GetTree()->m_GroupTrash;
    Select(m_Doc, {bin});
    m_Doc.OnCommand(kCut);
    Select(m_Doc, {inner});
    m_Doc.OnCommand(kPaste);
    EXPECT_EQ(bin->m_Parent, m_Doc.GetTree()->m_Root);

    m_Doc.GetTree()->m_ActiveGroup = inner;
    DComp* p = Add(m_Doc, NewPoint(u"p"));
    // A mixed selection: outer contains the active folder and bin is a standard group, so both
    // stay, while p still moves. A refused component does not stop the others.
    Select(m_Doc, {outer, p, bin});
    EditOperations::MoveToActiveFolder(*m_Doc.GetTree());
    EXPECT_EQ(outer->m_Parent, m_Doc.GetTree()->m_Root);
    EXPECT_EQ(bin->m_Parent, m_Doc.GetTree()->m_Root);
    EXPECT_EQ(p->m_Parent, inner);
}

// Entries name components by document and identifier: whatever closed or
// was freed since the copy is skipped, never read.
TEST_F(EditCommands, PasteSkipsWhatIsGone)
{
    DGroup* target = AddGroup(m_Doc, u"target");
    {
        auto closing = std::make_unique<WndChild>();
        DComp* q = Add(*closing, NewPoint(u"q"));
        Select(*closing, {q});
        closing->OnCommand(kCopy);
    }
    Select(m_Doc, {target});
    m_Doc.OnCommand(kPaste);
    EXPECT_EQ(target->m_Children.m_Count, 0u);

    DComp* binned = Add(m_Doc, NewPoint(u"binned"));
    DComp* kept = Add(m_Doc, NewPoint(u"kept"));
    Select(m_Doc, {binned});
    m_Doc.GetTree()->DeleteSel();
    // The component is copied while it lies in the recycle bin, and emptying the bin then frees
    // it. From there on the binned pointer must not be used; the paste has to skip that entry and
    // still deliver kept.
    Select(m_Doc, {binned, kept});
    m_Doc.OnCommand(kCopy);
    m_Doc.GetTree()->ClearTrash();
    Select(m_Doc, {target});
    m_Doc.OnCommand(kPaste);
    EXPECT_EQ(Names(target), u"Copy kept");
}

TEST_F(EditCommands, SetAsActiveFolderIsOfferedOutsideTheStandardIdentifiers)
{
    // Probes both edges of the reserved range: 1000 and 1006 are refused, while their neighbours
    // 999 and 1007 are offered.
    const struct {
        uint64_t id;
        bool offered;
    } cases[] = {{999, true},   {1000, false}, {1001, false}, {1004, false},
                 {1005, false}, {1006, false}, {1007, true}};
    for (const auto& c : cases) {
        DGroup* g = AddGroup(m_Doc, u"g");
        g->m_Id = c.id;
        Select(m_Doc, {g});
        const VtnCmdUI ui = Update(m_Doc, 33088);
        EXPECT_EQ(!ui.IsRemoved(), c.offered) << c.id;
        // The group leaves the selection and then the tree before it is deleted, so neither keeps
        // a pointer to freed memory when the next case starts.
        m_Doc.GetTree()->SelectionClear();
        m_Doc.GetTree()->CompRemove(g, 0);
        delete g;
    }
    DGroup* g = AddGroup(m_Doc, u"g");
    Select(m_Doc, {g});
    m_Doc.OnCommand(33088);
    EXPECT_EQ(m_Doc.GetTree()->m_ActiveGroup, g);
    // For the group that is already active, command 33088 disappears and 33087 is offered.
    Select(m_Doc, {g});
    EXPECT_TRUE(Update(m_Doc, 33088).IsRemoved());
    EXPECT_FALSE(Update(m_Doc, 33087).IsRemoved());
}

TEST_F(EditCommands, FullUndoAsksOnlyWhenTurnedOff)
{
    FakeUi& ui = m_Scope.m_Ui;
    // Answering No keeps full undo at 1; the later Yes takes it to 0.
    ui.m_Answers = {VTN_IDNO};
    m_Doc.OnCommand(32904);
    EXPECT_EQ(m_Doc.m_FullUndo, 1);
    ASSERT_EQ(ui.m_Shown.size(), 1u);
    EXPECT_NE(ui.m_Shown[0].text.find(u"disable full undo"), std::u16string::npos);
    ui.m_Answers = {VTN_IDYES};
    m_Doc.OnCommand(32904);
    EXPECT_EQ(m_Doc.m_FullUndo, 0);
    // Turning it back on asks nothing, so the count of shown questions stays at two.
    m_Doc.OnCommand(32904);
    EXPECT_EQ(m_Doc.m_FullUndo, 1);
    EXPECT_EQ(ui.m_Shown.size(), 2u);
}

TEST_F(EditCommands, EmptyRecycleBinAsksAndIsDisabledWhenEmpty)
{
    EXPECT_FALSE(Update(m_Doc, 32907).IsEnabled());
    DComp* p = Add(m_Doc, NewPoint(u"p"));
    Select(m_Doc, {p});
    // Deleting moves the point into the recycle bin, which is what enables the command.
    m_Doc.GetTree()->DeleteSel();
    EXPECT_TRUE(Update(m_Doc, 32907).IsEnabled());
    m_Scope.m_Ui.m_Answers = {VTN_IDNO};
    m_Doc.OnCommand(32907);
    EXPECT_EQ(m_Doc.GetTree()->m_GroupTrash->m_Children.m_Count, 1u);
    m_Scope.m_Ui.m_Answers = {VTN_IDYES};
    m_Doc.OnCommand(32907);
    EXPECT_EQ(m_Doc.GetTree()->m_GroupTrash->m_Children.m_Count, 0u);
}

TEST_F(EditCommands, ShowOnlyIsOneUndoStep)
{
    DGroup* folder = AddGroup(m_Doc, u"folder");
    DComp* inside = Add(m_Doc, NewPoint(u"inside"), folder);
    DComp* other = Add(m_Doc, NewPoint(u"other"));
    // Passing false leaves the component hidden: this is the state that the undo below returns to,
    // where inside is expected not to be visible.
    inside->SetInvisible(false, nullptr);
    Select(m_Doc, {folder});
    m_Doc.OnCommand(32875);
    EXPECT_TRUE(inside->IsVisible(nullptr));
    EXPECT_FALSE(other->IsVisible(nullptr));
    // A single Undo has to reverse both effects, the showing of inside and the hiding of other.
    m_Doc.GetTree()->Undo(false);
    EXPECT_FALSE(inside->IsVisible(nullptr));
    EXPECT_TRUE(other->IsVisible(nullptr));
}

TEST_F(EditCommands, ContextMenuLeavesOutWhatDoesNotApply)
{
    FakeView view;
    m_Doc.GetTree()->m_Scenes.RecordNewElm_I(&view);
    DComp* p = Add(m_Doc, NewPoint(u"p"));
    Select(m_Doc, {p});
    std::vector<WndChild::MenuEntry> entries = m_Doc.ContextMenuEntries();
    // Captures the list by reference, so it searches the new entries after the reassignment below.
    // Pointers it returned earlier are no longer valid then.
    auto find = [&entries](const std::string& text) -> const WndChild::MenuEntry* {
        for (const auto& e : entries)
            if (e.text == text)
                return &e;
        return nullptr;
    };
    ASSERT_NE(find("Active view..."), nullptr);
    EXPECT_TRUE(find("Active view...")->items.empty());
    // A point cannot be the active folder, so this entry is left out altogether, whereas Paste
    // stays in the list but disabled.
    EXPECT_EQ(find("Set as active folder"), nullptr);
    ASSERT_NE(find("Copy"), nullptr);
    EXPECT_TRUE(find("Copy")->enabled);
    EXPECT_FALSE(find("Paste")->enabled);

    FakeView second;
    second.m_SceneIndex = 1;
    m_Doc.GetTree()->m_Scenes.RecordNewElm_I(&second);
    entries = m_Doc.ContextMenuEntries();
    // With one view the entry had no submenu; with two it has three items, one more than the
    // number of views.
    EXPECT_EQ(find("Active view...")->items.size(), 3u);
    // The views are locals and are destroyed before m_Doc, so the document has to drop its
    // pointers to them here.
    m_Doc.GetTree()->m_Scenes.Clear();
}

TEST_F(EditCommands, RightClickThatMovesOpensNoMenu)
{
    std::vector<std::pair<int, int>> shown;
    m_Doc.m_PopupContextMenu = [&shown](int x, int y) { shown.emplace_back(x, y); };
    m_Doc.m_ViewScreenOrigin = [](int& x, int& y) { x = 100, y = 200; };
    DCompTree* t = m_Doc.GetTree();
    auto click = [t](int x0, int y0, int x1, int y1) {
        for (CommandKey* k : {t->m_RButtonDownKeys.GetAt(0)}) {
            k->m_X = x0, k->m_Y = y0, k->m_Key = 2;
            k->m_Callback(k);
        }
        CommandKey* up = t->m_RButtonUpKeys.GetAt(0);
        up->m_X = x1, up->m_Y = y1, up->m_Key = 0;
        up->m_Callback(up);
    };
    // Three units along either axis already count as a drag. The last click moves by two on both
    // axes and still opens the menu.
    click(10, 10, 13, 10);
    click(10, 10, 10, 7);
    EXPECT_TRUE(shown.empty());
    click(10, 10, 12, 8);
    ASSERT_EQ(shown.size(), 1u);
    // The menu opens at the release point in screen coordinates: 100 + 12 = 112 and 200 + 8 = 208.
    EXPECT_EQ(shown[0], std::make_pair(112, 208));
}

// The Rename command is offered for exactly one selected component; OK
// renames it (no undo step), Cancel leaves it.
TEST_F(EditCommands, RenameOffersOneComponentAndTakesTheEnteredName)
{
    auto backend = std::make_unique<VtnUiMemoryBackend>();
    // Taken before the move, because backend is null afterwards.
    VtnUiScript& script = backend->Script();
    VtnUi::Install(std::move(backend));
    DComp* p = Add(m_Doc, NewPoint(u"p"));
    DComp* q = Add(m_Doc, NewPoint(u"q"));
    Select(m_Doc, {p, q});
    EXPECT_TRUE(Update(m_Doc, 33108).IsRemoved());
    Select(m_Doc, {p});
    EXPECT_TRUE(Update(m_Doc, 33108).IsEnabled());

    // Queued before the command, since the dialog opens and ends inside OnCommand.
    script.RunDialog([](VtnDialogDriver& d) {
        EXPECT_EQ(d.Text(DlgRename::IDC_NAME), "p");
        d.SetText(DlgRename::IDC_NAME, "Pointe \xc3\xa0 droite");
        d.Dialog().OnCancel();  // Escape: the box has no visible buttons
    });
    m_Doc.OnCommand(33108);
    EXPECT_EQ(Name(p), u"p");
    Select(m_Doc, {p});
    script.RunDialog([](VtnDialogDriver& d) {
        d.SetText(DlgRename::IDC_NAME, "Pointe \xc3\xa0 droite");
        d.Dialog().OnOK();  // Enter
    });
    m_Doc.OnCommand(33108);
    // The UTF-8 bytes c3 a0 typed into the box arrive in the name as the single UTF-16 unit 00e0.
    EXPECT_EQ(Name(p), u"Pointe \u00e0 droite");
    EXPECT_EQ(m_Doc.GetTree()->m_Sel.m_Count, 0u);
    // Shows that both scripted dialogs really opened.
    EXPECT_EQ(script.Unconsumed(), 0u);
    VtnUi::Install(nullptr);
}
