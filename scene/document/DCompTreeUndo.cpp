// The undo stack and the recycle bin of the document.
#include <vector>

#include "core/runtime/E_Exception.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompRegistry.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/UndoAction.h"
#include "scene/document/VtnCursor.h"
#include "scene/document/VtnTextFormat.h"
#include "scene/document/VtnWndTree.h"

namespace {

// Searches depth first through nested groups. The group itself is not compared with the wanted
// component, which is why DeleteSel tests that case separately.
bool Contains(DGroup* group, const DComp* wanted)
{
    for (unsigned long i = 0; i < group->m_Children.m_Count; ++i) {
        DComp* child = group->m_Children.GetAt(i);
        if (child == wanted)
            return true;
        if (DGroup* sub = dynamic_cast<DGroup*>(child))
            if (Contains(sub, wanted))
                return true;
    }
    return false;
}

// Forgets the parent group in every record of the tree of records.
void ForgetParent(DComp* entry, DGroup* group)
{
    // Targets of a record can be plain components as well as records, so an entry that is not a
    // record ends the descent here.
    UndoAction* record = dynamic_cast<UndoAction*>(entry);
    if (!record)
        return;
    if (record->m_Parent == group)
        record->m_Parent = nullptr;
    for (unsigned long i = 0; i < record->m_Targets.m_Count; ++i)
        ForgetParent(record->m_Targets.GetAt(i), group);
}

}  // namespace

// Picks the group for a new or restored component. The active group wins over every kind; after
// that the tests run in order, so a wire polyline goes to m_GroupCAD before the fallback to
// m_GroupContour can take it.
DGroup* DCompTree::GroupForKind(DComp* comp)
{
    if (m_ActiveGroup)
        return m_ActiveGroup;
    if (VtnIsKind(comp, KIND_DCLOUD))
        return m_GroupCloud;
    if (VtnIsKind(comp, KIND_DPOLYHEDRON))
        return m_GroupMesh;
    if (VtnIsKind(comp, KIND_DT_CURVE) || VtnIsKind(comp, KIND_DT_SURFACE) || VtnIsKind(comp, KIND_DSURF) ||
        VtnIsWirePolyline(comp))
        return m_GroupCAD;
    if (dynamic_cast<DGroup*>(comp))
        return m_Root;
    return m_GroupContour;
}

// Takes the component out of the selection and the tree window before destroying it, so neither
// keeps a pointer to it.
void DCompTree::DeleteForGood(DComp* comp)
{
    SelectionRemove(comp);
    if (m_WndTree)
        m_WndTree->DeleteComp(comp);
    try {
        delete comp;
    } catch (...) {
        // It at least leaves the recycle bin.
        if (comp->m_Parent)
            comp->m_Parent->Remove(comp);
    }
}

// Drops the redo part of the stack, from m_UndoCursor to the end. The returned count is the index
// the next record will get, and DeleteSel and RestoreSel use it as the mark for UndoStackMerge.
long DCompTree::UndoStackClear()
{
    // The redo records are noted first and then deleted from the newest down. A noted pointer that
    // is no longer on top of the stack is skipped, because an earlier deletion may already have
    // removed it.
    std::vector<UndoAction*> redo;
    for (unsigned long i = m_UndoCursor; i < m_UndoStack.m_Count; ++i)
        redo.push_back(m_UndoStack.GetAt(i));
    for (auto it = redo.rbegin(); it != redo.rend(); ++it) {
        if (m_UndoStack.m_Count == 0 || m_UndoStack.GetAt(m_UndoStack.m_Count - 1) != *it)
            continue;
        // Deleting a record can delete components, whose destructors can
        // themselves take records off the stack.
        delete *it;
        if (m_UndoStack.m_Count > 0 && m_UndoStack.GetAt(m_UndoStack.m_Count - 1) == *it)
            m_UndoStack.RemoveElm(m_UndoStack.m_Count - 1, 1);
    }
    m_UndoCursor = static_cast<uint32_t>(m_UndoStack.m_Count);
    return static_cast<long>(m_UndoStack.m_Count);
}

// Folds all records from mark on into the record at mark, so one Undo reverts the whole operation.
// With mark 3 and 6 records, records 4 and 5 become targets of record 3 and the stack shrinks to
// 4. Nothing happens when fewer than two records were added.
void DCompTree::UndoStackMerge(unsigned int mark)
{
    const unsigned long size = m_UndoStack.m_Count;
    if (size == 0 || mark + 1 >= size)
        return;
    UndoAction* first = m_UndoStack.GetAt(mark);
    first->MakeComposite();
    for (unsigned long i = mark + 1; i < size; ++i)
        first->m_Targets.RecordNewElm_I(m_UndoStack.GetAt(i));
    // The later records are now held by the first one, so they just leave the stack here. The
    // cursor is not changed and may point past the end until Undo or UndoStackClear corrects it.
    while (m_UndoStack.m_Count > mark + 1)
        m_UndoStack.RemoveElm(m_UndoStack.m_Count - 1, 1);
}

// Starts a new undo step. Redo records go first, since they no longer fit a document that has
// changed another way; the cursor then stands behind the new record, so the next Undo applies it.
UndoAction* DCompTree::CompAspectUndo(DComp* comp)
{
    m_Modified = 1;
    UndoStackClear();
    UndoAction* record = new UndoAction(comp);
    m_UndoStack.RecordNewElm_I(record);
    m_UndoCursor = static_cast<uint32_t>(m_UndoStack.m_Count);
    return record;
}

// Call this before changing the geometry, because the copy must hold the old state. It extends the
// record made by CompAspectUndo, which is already on the stack when the copy is attached.
UndoAction* DCompTree::CompGeometryUndo(DComp* comp)
{
    if (!comp)
        return nullptr;
    UndoAction* record = CompAspectUndo(comp);
    DComp* geometry = comp->GetCopy();
    // The copy belongs to the record alone: in no group, no document.
    geometry->m_Document = nullptr;
    record->m_Geometry = geometry;
    return record;
}

// Moves a component to another group and records the move. With refresh 0 nothing is redrawn, 1
// passes 1 on to CompInsert, 2 redraws here, and 3 does both. Returns 0 also when there is nothing
// to do, and 1 when the component cannot be removed from its old place.
int DCompTree::CompInsertUndo(DComp* comp, short inheritAspect, DGroup* group, short refresh, short useActive)
{
    if (!comp || !group || group == comp->m_Parent)
        return 0;
    VtnCursor wait(VTN_WAIT_CURSOR);
    SelectionRemove(comp);
    DGroup* target = useActive && m_ActiveGroup ? m_ActiveGroup : group;
    bool recorded = false, wasVisible = false, wasInScene = false;
    if (target->IsInScene() || target == m_Root || dynamic_cast<DGroup*>(comp)) {
        // Visibility and the record are taken before CompRemove, while the component still sits in
        // its old group. RestoreSel later reads that group from the m_Parent of the record.
        wasVisible = comp->IsVisible(nullptr);
        wasInScene = comp->IsInScene() != 0;
        CompAspectUndo(comp);
        recorded = true;
    }
    if (CompRemove(comp, 0) != 0)
        return 1;
    CompInsert(comp, inheritAspect, target, (refresh != 0 && refresh != 2) ? 1 : 0);
    if (target == m_GroupTrash)
        comp->SetInvisible(false, nullptr);
    if (refresh >= 2 && recorded) {
        const bool visible = comp->IsVisible(nullptr);
        // Draws the component when the move made it appear, and invalidates the view when the move
        // made it disappear. An unchanged state needs neither.
        if (visible && (!wasVisible || !wasInScene))
            DisplayImmediately(*comp, false);
        else if (!visible && wasVisible && wasInScene)
            Invalidate(0);
    }
    return 0;
}

int DCompTree::CompInsertUndo(DComp* comp, short inheritAspect, short refresh, short useActive)
{
    if (!comp)
        return 1;
    return CompInsertUndo(comp, inheritAspect, GroupForKind(comp), refresh, useActive);
}

void DCompTree::CompMoveInTrash(DComp* comp, short rename)
{
    if (!comp)
        return;
    // Visible in the record, so that an undo shows it again.
    comp->SetVisible(false, nullptr);
    // The last argument 0 keeps the active group from replacing the recycle bin as the target.
    CompInsertUndo(comp, 0, m_GroupTrash, 3, 0);
    if (rename) {
        comp->m_Name = VtnFormatText(CVtnDCompApp::LoadString(162), comp->m_Name);
        if (m_WndTree)
            m_WndTree->UpdateText(comp);
    }
    // Needed when the component already lies directly in the bin: CompInsertUndo then returns
    // early without hiding it, although it was made visible above.
    comp->SetInvisible(false, nullptr);
}

// Moves selected components to the recycle bin, and destroys those that are already in it after
// one question for the whole selection. A group that is or contains the active group is refused,
// standard groups are passed over, and a group with children needs its own confirmation.
void DCompTree::DeleteSel()
{
    if (m_Sel.m_Count == 0)
        return;
    VtnCursor wait(VTN_WAIT_CURSOR);
    if (m_RunningCmds.m_Count > 0) {
        CVtnDCompApp::MessageBeep(VTN_MB_ICONINFORMATION);
        return;
    }
    VtnWndTree* detached = m_Sel.m_Count > 20 ? DetachTree() : nullptr;
    try {
        const long mark = UndoStackClear();
        int definitive = 0;  // 0 not asked yet, 1 yes, 2 no
        // Works on a copy, because moving or deleting a component takes it out of m_Sel during the
        // loop.
        TableSimpleOf<DComp> copy(m_Sel);
        for (unsigned long i = 0; i < copy.m_Count; ++i) {
            DComp* comp = copy.GetAt(i);
            if (DGroup* group = dynamic_cast<DGroup*>(comp)) {
                if (m_ActiveGroup && (group == m_ActiveGroup || Contains(group, m_ActiveGroup))) {
                    CVtnDCompApp::MessageBox(CVtnDCompApp::LoadString(935), VTN_MB_OK | VTN_MB_ICONERROR);
                    continue;
                }
                if (IsStandardGroup(group))
                    continue;
                if (group->m_Children.m_Count > 0 &&
                    CVtnDCompApp::MessageBox(CVtnDCompApp::LoadString(934), VTN_MB_OKCANCEL | VTN_MB_ICONWARNING) !=
                        VTN_IDOK)
                    continue;
            }
            if (!IsInTrash(comp)) {
                if (comp == m_ActiveGroup)
                    m_ActiveGroup = nullptr;
                CompMoveInTrash(comp, 0);
                continue;
            }
            if (definitive == 0)
                definitive = CVtnDCompApp::MessageBox(CVtnDCompApp::LoadString(146),
                                                      VTN_MB_YESNO | VTN_MB_ICONWARNING) == VTN_IDYES
                                 ? 1
                                 : 2;
            if (definitive != 1)
                continue;
            DGroup* asGroup = dynamic_cast<DGroup*>(comp);
            // Records may still name this group as the place a component came from. Clearing that
            // lets RestoreSel fall back to GroupForKind instead of following a pointer to a
            // deleted group.
            for (unsigned long r = 0; asGroup && r < m_UndoStack.m_Count; ++r)
                ForgetParent(m_UndoStack.GetAt(r), asGroup);
            DeleteForGood(comp);
        }
        m_Modified = 1;
        UndoStackMerge(static_cast<unsigned int>(mark));
    } catch (E_Exception& e) {
        CVtnDCompApp::MessageBox(VtnString(e.m_WideMessage), VTN_MB_OK | VTN_MB_ICONERROR);
    } catch (...) {
        CVtnDCompApp::MessageBox(CVtnDCompApp::LoadString(139), VTN_MB_OK | VTN_MB_ICONERROR);
    }
    ReattachTree(detached);
    RePaint(3);
}

// Takes selected components out of the recycle bin and merges the moves into one undo step. The
// bin itself and components outside it are skipped.
void DCompTree::RestoreSel()
{
    VtnWndTree* detached = DetachTree();
    const long mark = UndoStackClear();
    TableSimpleOf<DComp> copy(m_Sel);
    for (unsigned long i = 0; i < copy.m_Count; ++i) {
        DComp* comp = copy.GetAt(i);
        if (comp == m_GroupTrash || !IsInTrash(comp))
            continue;
        DGroup* destination = nullptr;
        try {
            // The component's own record of the newest step that holds it
            // names the group it came from.
            for (unsigned long r = m_UndoStack.m_Count; r-- > 0;) {
                if (UndoAction* leaf = m_UndoStack.GetAt(r)->FindLeaf(comp)) {
                    destination = leaf->m_Parent;
                    break;
                }
            }
        } catch (...) {
            destination = nullptr;
        }
        // A former group that is in the bin too would leave the component deleted, so GroupForKind
        // chooses the destination instead.
        if (destination && IsInTrash(destination))
            destination = nullptr;
        if (destination)
            CompInsertUndo(comp, 0, destination, 0, 0);
        else
            CompInsertUndo(comp, 0, 0, 0);
        comp->SetVisible(false, nullptr);
    }
    UndoStackMerge(static_cast<unsigned int>(mark));
    if (detached)
        ReattachTree(detached);
    RePaint(3);
}

void DCompTree::ClearTrash()
{
    // The undo stack is emptied before the components go, so no step is left that could bring back
    // a destroyed one. Emptying the bin therefore cannot be undone.
    m_UndoStack.DeleteAll();
    m_UndoCursor = 0;
    VtnWndTree* detached = m_GroupTrash->m_Children.m_Count > 20 ? DetachTree() : nullptr;
    // Rereads the count on each pass, since DeleteForGood must take the child out of the bin for
    // the loop to end.
    while (m_GroupTrash->m_Children.m_Count > 0) {
        DeleteForGood(m_GroupTrash->m_Children.GetAt(m_GroupTrash->m_Children.m_Count - 1));
    }
    ReattachTree(detached);
}

// The hooks in m_UndoKeys run on every call, even with nothing to undo. While a command runs, the
// flag stops the call after them and leaves the stack alone.
void DCompTree::Undo(bool onlyHooksWhileCommand)
{
    CommandKey::RunAll(m_UndoKeys);
    if (onlyHooksWhileCommand && m_RunningCmds.m_Count > 0)
        return;
    if (m_UndoCursor > m_UndoStack.m_Count)
        m_UndoCursor = static_cast<uint32_t>(m_UndoStack.m_Count);
    if (m_UndoCursor == 0)
        return;
    // Undo steps back and then applies; Redo applies and then steps forward. With 3 records and
    // cursor 3, Undo applies record 2 and leaves the cursor at 2, and Redo applies record 2 again
    // and returns it to 3.
    --m_UndoCursor;
    m_UndoStack.GetAt(m_UndoCursor)->Apply();
}

void DCompTree::Redo(bool onlyHooksWhileCommand)
{
    CommandKey::RunAll(m_RedoKeys);
    if (onlyHooksWhileCommand && m_RunningCmds.m_Count > 0)
        return;
    if (m_UndoCursor < m_UndoStack.m_Count) {
        m_UndoStack.GetAt(m_UndoCursor)->Apply();
        ++m_UndoCursor;
    }
}
