/*
 * Exercises the undo history of a document and the commands that feed it. A step is built by
 * taking a mark from UndoStackClear, recording a component's state before changing it, and folding
 * the records made since the mark into one with UndoStackMerge; Undo and Redo then move
 * m_UndoCursor across the stack. Records also keep removed components alive, so several tests
 * watch when a component is freed. The later tests run deleting, restoring, emptying the bin and
 * hiding on the selection, and those that expect questions queue the answers in a fake application
 * beforehand.
 */
#include <gtest/gtest.h>

#include "scene/components/DPolyhedron.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/FakeMainApp.h"
#include "scene/document/TestComponents.h"
#include "scene/document/UndoAction.h"

namespace {

// A component that tells when it is freed.
class Watched : public TestComp {
public:
    Watched(const char16_t* name, bool* freed) : TestComp(name), m_Freed(freed) {}
    // Writes through the caller's pointer, so the flag must still exist when the component is
    // freed.
    ~Watched() override { *m_Freed = true; }
    bool* m_Freed;
};

// Packs the three stored channels back into one number, so a colour can be compared with the value
// given to SetColors.
unsigned long Colour(DComp* c)
{
    return DAspect::ConvertRGB2ColorRef(c->m_Red, c->m_Green, c->m_Blue);
}

// With no record since the mark, merging must not push an empty step; with one, the record must
// stay the same object and not be wrapped in a composite.
TEST(Undo, MergingNoneOrOneRecordChangesNothing)
{
    DCompTree doc;
    DPoint* p = NewPoint(u"p");
    doc.CompInsert(p, 0, doc.m_GroupContour, 0);
    unsigned int mark = static_cast<unsigned int>(doc.UndoStackClear());
    doc.UndoStackMerge(mark);
    EXPECT_EQ(doc.m_UndoStack.m_Count, 0u);
    UndoAction* only = doc.CompAspectUndo(p);
    doc.UndoStackMerge(mark);
    ASSERT_EQ(doc.m_UndoStack.m_Count, 1u);
    EXPECT_EQ(doc.m_UndoStack.GetAt(0), only);
    EXPECT_FALSE(only->IsComposite());
}

TEST(Undo, ThreeRecordsUndoneInReverseAndRedoneInOrder)
{
    DCompTree doc;
    DPoint* c[3];
    for (int i = 0; i < 3; ++i) {
        c[i] = NewPoint(u"c");
        c[i]->SetColors(0x10UL * (i + 1));
        doc.CompInsert(c[i], 0, doc.m_GroupContour, 0);
    }
    const unsigned int mark = static_cast<unsigned int>(doc.UndoStackClear());
    for (int i = 0; i < 3; ++i) {
        // The record must come before the change, since it stores the state that Undo will bring
        // back.
        doc.CompAspectUndo(c[i]);
        c[i]->SetColors(0xFF0000UL + i);
    }
    // The second component changed twice in one step: two records.
    doc.CompAspectUndo(c[1]);
    // The second component now has two records, holding 0x20 and 0xFF0001. Undone last to first it
    // ends at 0x20; in the other order it would stop at 0xFF0001. Redo has to run forwards for the
    // same reason, to end at 0x00FF00.
    c[1]->SetColors(0x00FF00UL);
    doc.UndoStackMerge(mark);
    ASSERT_EQ(doc.m_UndoStack.m_Count, 1u);
    EXPECT_TRUE(doc.m_UndoStack.GetAt(0)->IsComposite());
    // One target per record, so the component changed twice counts twice: 3 + 1 = 4.
    EXPECT_EQ(doc.m_UndoStack.GetAt(0)->m_Targets.m_Count, 4u);
    doc.Undo(false);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Colour(c[i]), 0x10UL * (i + 1)) << i;
    EXPECT_EQ(doc.m_UndoCursor, 0u);
    // At cursor 0 this must change nothing, neither the colours nor the step that the following
    // Redo brings back.
    doc.Undo(false);  // nothing more to undo
    doc.Redo(false);
    EXPECT_EQ(Colour(c[0]), 0xFF0000UL);
    EXPECT_EQ(Colour(c[1]), 0x00FF00UL);
    EXPECT_EQ(Colour(c[2]), 0xFF0002UL);
    doc.Undo(false);
    EXPECT_EQ(Colour(c[1]), 0x20UL);
}

TEST(Undo, NewMeshAndSourceInTheBinUndoneAndRedoneExactly)
{
    DCompTree doc;
    DPolyhedron* source = new DPolyhedron(new GPolyhedron());
    source->SetName(u"Source");
    doc.CompInsert(source, 0, doc.m_GroupMesh, 0);
    const unsigned int mark = static_cast<unsigned int>(doc.UndoStackClear());
    DPolyhedron* result = new DPolyhedron(new GPolyhedron());
    result->SetName(u"Reduced");
    // No group is named here, and the mesh is expected in m_GroupMesh, the standard group for its
    // kind.
    EXPECT_EQ(doc.CompInsertUndo(result, 0, 0, 0), 0);
    // Moving to the bin changes the parent, the visibility mask and the name. The checks after
    // each Undo and Redo follow these three together, as restoring just some of them would leave
    // the source half deleted.
    doc.CompMoveInTrash(source, 1);
    doc.UndoStackMerge(mark);
    EXPECT_EQ(result->m_Parent, doc.m_GroupMesh);
    EXPECT_EQ(source->m_Parent, doc.m_GroupTrash);
    EXPECT_EQ(source->GetVisibilityMask(), 0);
    EXPECT_EQ(Name(source), u"Original Source");
    doc.Undo(false);
    // The result has left the tree but is still readable, because the record keeps it for the Redo
    // below.
    EXPECT_EQ(result->m_Parent, nullptr);
    EXPECT_EQ(source->m_Parent, doc.m_GroupMesh);
    EXPECT_EQ(source->GetVisibilityMask(), 255);
    EXPECT_EQ(Name(source), u"Source");
    doc.Redo(false);
    EXPECT_EQ(result->m_Parent, doc.m_GroupMesh);
    EXPECT_EQ(source->m_Parent, doc.m_GroupTrash);
    EXPECT_EQ(source->GetVisibilityMask(), 0);
    EXPECT_EQ(Name(source), u"Original Source");
    // A second round shows that undoing and redoing leave the step fit for use again.
    doc.Undo(false);
    doc.Redo(false);
    EXPECT_EQ(source->m_Parent, doc.m_GroupTrash);
    EXPECT_EQ(result->m_Parent, doc.m_GroupMesh);
}

TEST(Undo, NewChangeDropsTheRedoPartAndFreesItsComponent)
{
    DCompTree doc;
    bool freed = false;
    Watched* added = new Watched(u"Added", &freed);
    doc.CompInsertUndo(added, 0, doc.m_GroupContour, 0, 0);
    doc.Undo(false);
    EXPECT_EQ(added->m_Parent, nullptr);
    EXPECT_FALSE(freed);  // the record still holds it for a redo
    DPoint* other = NewPoint(u"Other");
    doc.CompInsert(other, 0, doc.m_GroupContour, 0);
    // Recording a change while the cursor stands below the top discards the steps above it. The
    // insertion's record was the last holder of the added component, so it is freed here. The
    // count of 1 also shows that plain CompInsert records nothing.
    doc.CompAspectUndo(other);
    EXPECT_TRUE(freed);
    EXPECT_EQ(doc.m_UndoStack.m_Count, 1u);
}

// A global counter, because a hook is a plain function that gets just its key. The test resets it
// before use.
int g_HookCalls = 0;
void CountHook(CommandKey*)
{
    ++g_HookCalls;
}
void ThrowingHook(CommandKey*)
{
    // Throws an int rather than an exception object, so a handler for std::exception alone would
    // let it through.
    throw 1;
}

TEST(Undo, WithARunningCommandOnlyTheHooksRun)
{
    DCompTree doc;
    DPoint* p = NewPoint(u"p");
    doc.CompInsert(p, 0, doc.m_GroupContour, 0);
    doc.CompAspectUndo(p);
    p->SetColors(0xFFUL);
    g_HookCalls = 0;
    // The key enters the list passed to its constructor, which is why the result of new is not
    // kept.
    new CommandKey(0, &CountHook, nullptr, &doc.m_UndoKeys);
    new CommandKey(0, &ThrowingHook, nullptr, &doc.m_UndoKeys);
    int command = 0;
    // The entry is the address of an int, so nothing may follow this pointer: what counts is that
    // the list is not empty.
    doc.m_RunningCmds.RecordNewElm_I(reinterpret_cast<CmdNonMod*>(&command));
    doc.Undo(true);
    EXPECT_EQ(g_HookCalls, 1);
    EXPECT_EQ(doc.m_UndoKeys.m_Count, 1u);  // the throwing hook is gone
    EXPECT_EQ(doc.m_UndoCursor, 1u);
    EXPECT_EQ(Colour(p), 0xFFUL);
    doc.m_RunningCmds.Clear();
    // With no command running, the remaining hook is called again and this time the recorded step
    // is undone as well.
    doc.Undo(true);
    EXPECT_EQ(g_HookCalls, 2);
    EXPECT_EQ(doc.m_UndoCursor, 0u);
}

TEST(Undo, DeleteSelAsksAsTheCasesNeed)
{
    FakeAppScope app;
    DCompTree doc;
    DPoint* a = NewPoint(u"a");
    DPoint* b = NewPoint(u"b");
    // Both points start out in the bin, so deleting them means for good, and that is what the
    // question is about.
    doc.CompInsert(a, 0, doc.m_GroupTrash, 0);
    doc.CompInsert(b, 0, doc.m_GroupTrash, 0);
    doc.SelectionInsert(a);
    doc.SelectionInsert(b);
    app.m_Ui.m_Answers = {VTN_IDNO};
    doc.DeleteSel();
    ASSERT_EQ(app.m_Ui.m_Shown.size(), 1u);  // asked once for both
    EXPECT_EQ(app.m_Ui.m_Shown[0].text, std::u16string(VtnBuiltInString(146)));
    EXPECT_EQ(doc.m_GroupTrash->m_Children.m_Count, 2u);
    app.m_Ui.m_Answers = {VTN_IDYES};
    // The selection was left in place by the No, so the same two points are deleted now. They must
    // leave the selection too, or it would point at freed components.
    doc.DeleteSel();
    EXPECT_EQ(doc.m_GroupTrash->m_Children.m_Count, 0u);
    EXPECT_EQ(doc.m_Sel.m_Count, 0u);

    // The active folder, or a folder holding it, is refused with 935.
    app.m_Ui.m_Shown.clear();
    DGroup* outer = new DGroup();
    DGroup* active = new DGroup();
    doc.CompInsert(outer, 0, doc.m_Root, 0);
    doc.CompInsert(active, 0, outer, 0);
    // The folder selected is the outer one, so the refusal has to come from looking for the active
    // group among its descendants.
    doc.m_ActiveGroup = active;
    doc.SelectionInsert(outer);
    doc.DeleteSel();
    ASSERT_EQ(app.m_Ui.m_Shown.size(), 1u);
    EXPECT_EQ(app.m_Ui.m_Shown[0].text, std::u16string(VtnBuiltInString(935)));
    EXPECT_EQ(outer->m_Parent, doc.m_Root);
    // A non-empty folder asks 934; Cancel keeps it, OK moves it to the bin.
    doc.m_ActiveGroup = nullptr;
    app.m_Ui.m_Shown.clear();
    app.m_Ui.m_Answers = {VTN_IDCANCEL};
    doc.SelectionClear();
    doc.SelectionInsert(outer);
    doc.DeleteSel();
    ASSERT_EQ(app.m_Ui.m_Shown.size(), 1u);
    EXPECT_EQ(app.m_Ui.m_Shown[0].text, std::u16string(VtnBuiltInString(934)));
    EXPECT_EQ(outer->m_Parent, doc.m_Root);
    app.m_Ui.m_Answers = {VTN_IDOK};
    doc.SelectionClear();
    doc.SelectionInsert(outer);
    doc.DeleteSel();
    EXPECT_EQ(outer->m_Parent, doc.m_GroupTrash);
    // A standard group is skipped silently.
    app.m_Ui.m_Shown.clear();
    doc.SelectionClear();
    doc.SelectionInsert(doc.m_GroupMesh);
    doc.DeleteSel();
    EXPECT_TRUE(app.m_Ui.m_Shown.empty());
    EXPECT_EQ(doc.m_GroupMesh->m_Parent, doc.m_Root);
}

TEST(Undo, RestoreSelReturnsToTheFormerGroupOrTheStandardOne)
{
    FakeAppScope app;
    DCompTree doc;
    DGroup* folder = new DGroup();
    doc.CompInsert(folder, 0, doc.m_Root, 0);
    DPoint* kept = NewPoint(u"kept");
    DPoint* orphan = NewPoint(u"orphan");
    doc.CompInsert(kept, 0, folder, 0);
    doc.CompInsert(orphan, 0, folder, 0);
    // Both deleted in one step: each goes back to its own former group.
    doc.SelectionInsert(kept);
    doc.SelectionInsert(orphan);
    // The points lie outside the bin, so this moves them there, and no answer is queued.
    doc.DeleteSel();
    EXPECT_EQ(kept->m_Parent, doc.m_GroupTrash);
    doc.SelectionClear();
    doc.SelectionInsert(kept);
    doc.RestoreSel();
    EXPECT_EQ(kept->m_Parent, folder);
    EXPECT_EQ(kept->GetVisibilityMask(), 255);
    // The former group itself deleted for good: the standard group of the kind.
    doc.SelectionClear();
    DGroup* other = new DGroup();
    doc.CompInsert(other, 0, doc.m_Root, 0);
    // Takes this point out of the folder, so that deleting the folder does not take it along.
    doc.CompInsert(kept, 0, other, 0);
    doc.SelectionInsert(folder);
    app.m_Ui.m_Answers = {VTN_IDOK};
    doc.DeleteSel();  // the folder (with the orphan's record naming it) to the bin
    // Puts the point directly in the bin, outside the folder, so it survives the folder's final
    // deletion.
    doc.CompInsert(orphan, 0, doc.m_GroupTrash, 0);
    doc.SelectionClear();
    doc.SelectionInsert(folder);
    app.m_Ui.m_Answers = {VTN_IDYES};
    doc.DeleteSel();  // for good
    doc.SelectionClear();
    doc.SelectionInsert(orphan);
    // The remembered group is gone by now, so restoring must notice that and fall back to
    // m_GroupContour, where points belong, instead of using a pointer to a freed folder.
    doc.RestoreSel();
    EXPECT_EQ(orphan->m_Parent, doc.m_GroupContour);
}

TEST(Undo, ClearTrashEmptiesTheHistory)
{
    DCompTree doc;
    bool freed = false;
    Watched* w = new Watched(u"w", &freed);
    doc.CompInsert(w, 0, doc.m_GroupContour, 0);
    doc.CompMoveInTrash(w, 0);
    ASSERT_EQ(doc.m_UndoStack.m_Count, 1u);
    // The one record refers to the component about to be freed, so the history has to go with the
    // bin; undoing it afterwards would touch freed memory.
    doc.ClearTrash();
    EXPECT_TRUE(freed);
    EXPECT_EQ(doc.m_UndoStack.m_Count, 0u);
    EXPECT_EQ(doc.m_UndoCursor, 0u);
    EXPECT_EQ(doc.m_GroupTrash->m_Children.m_Count, 0u);
}

TEST(Undo, HideAndShowSelectionAreOneStep)
{
    DCompTree doc;
    DPoint* a = NewPoint(u"a");
    DPoint* b = NewPoint(u"b");
    doc.CompInsert(a, 0, doc.m_GroupContour, 0);
    doc.CompInsert(b, 0, doc.m_GroupContour, 0);
    doc.SelectionInsert(a);
    doc.SelectionInsert(b);
    // Two components are hidden but a single record is left, so one Undo brings both back. The
    // selection is emptied as well.
    doc.HideSel(nullptr);
    EXPECT_EQ(a->GetVisibilityMask(), 0);
    EXPECT_EQ(b->GetVisibilityMask(), 0);
    EXPECT_EQ(doc.m_UndoStack.m_Count, 1u);
    EXPECT_EQ(doc.m_Sel.m_Count, 0u);
    doc.Undo(false);
    EXPECT_EQ(a->GetVisibilityMask(), 255);
    EXPECT_EQ(b->GetVisibilityMask(), 255);
}

}  // namespace
