/*
 * Implements undo records that are themselves components: the base part of a record stores the
 * saved state of its target. A leaf holds one component, a composite holds further records.
 * Apply() exchanges saved and current state, so the same record undoes and redoes in turn, with
 * m_Direction telling which comes next. The stack functions at the end take a component out of the
 * records that refer to it.
 */
#include "scene/document/UndoAction.h"

#include <algorithm>
#include <vector>

#include "scene/document/DCompRegistry.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/VtnWndTree.h"

namespace {

const unsigned int kSavedState = DComp::COPY_MASK | DComp::COPY_PARENT | DComp::COPY_DOCUMENT | DComp::COPY_NAME;

// Whether a group is part of its document's tree (the root included).
bool GroupInScene(const DGroup* group)
{
    // The root is compared with its document explicitly, so it counts even when its own
    // IsInScene() says no.
    return group && (group->IsInScene() || (group->m_Document && group == group->m_Document->m_Root));
}

UndoAction* AsRecord(DComp* entry)
{
    return dynamic_cast<UndoAction*>(entry);
}

}  // namespace

UndoAction::UndoAction(DComp* comp) : DComp(*comp, kSavedState), m_Direction(1), m_Dying(0)
{
    // A null parent records that the component was outside the tree. Apply() reads it as an order
    // to remove the component, which is how an insertion is undone.
    if (!comp->IsInScene()) {
        m_Parent = nullptr;
        m_Document = nullptr;
    }
    m_SelectionState = 0;
    m_Targets.RecordNewElm_I(comp);
}

// Copies the saved state but no target; MakeComposite() hands the targets over itself.
UndoAction::UndoAction(const UndoAction& saved, int) : DComp(saved, kSavedState), m_Direction(1), m_Dying(0)
{
    if (!GroupInScene(saved.m_Parent)) {
        m_Parent = nullptr;
        m_Document = nullptr;
    }
    m_SelectionState = 0;
}

UndoAction::~UndoAction()
{
    m_Parent = nullptr;
    m_Document = nullptr;
    // RemoveComp() and UndoStackRemoveComp() skip a record marked like this, so deleting the
    // entries below cannot lead back into it and delete it twice.
    m_Dying = 1;
    delete m_Geometry;
    m_Geometry = nullptr;
    while (m_Targets.m_Count > 0) {
        DComp* entry = m_Targets.GetAt(m_Targets.m_Count - 1);
        // The entry leaves the table before it is deleted, so the table never holds a dead
        // pointer.
        m_Targets.RemoveElm(m_Targets.m_Count - 1, 1);
        try {
            // Nested records are owned, and so is a component without a parent; one that has a
            // parent belongs to its group and stays.
            if (AsRecord(entry) || !entry->m_Parent)
                delete entry;
        } catch (...) {
        }
    }
}

DComp* UndoAction::GetCopy() const
{
    return nullptr;
}
int UndoAction::Display(short, OpenGLScene*)
{
    return 0;
}
int UndoAction::GetBoundingBox(GPointDouble&, GPointDouble&, int, const OpenGLScene*)
{
    return 1;
}
int UndoAction::SaveBin(FILE*, int, Thermometer*)
{
    return 0;
}
int UndoAction::ReadBin(FILE*, int, Thermometer*)
{
    return 0;
}
GGroup* UndoAction::GetGComp(int, int, int)
{
    return nullptr;
}
void UndoAction::operator+=(const GVector3&) {}
void UndoAction::operator*=(const Matrix3x4&) {}

bool UndoAction::IsComposite() const
{
    // A single target that is itself a record also makes a composite; an empty record is none.
    return m_Targets.m_Count > 1 || (m_Targets.m_Count == 1 && dynamic_cast<UndoAction*>(m_Targets.GetAt(0)));
}

void UndoAction::MakeComposite()
{
    if (m_Targets.m_Count == 0 || AsRecord(m_Targets.GetAt(0)))
        return;
    UndoAction* leaf = new UndoAction(*this, 0);
    leaf->m_Direction = m_Direction;
    leaf->m_Geometry = m_Geometry;
    // The geometry now belongs to the leaf; keeping the pointer here too would have it deleted
    // twice.
    m_Geometry = nullptr;
    TableSimple::Swap(leaf->m_Targets, m_Targets);
    m_Targets.Clear();
    m_Targets.RecordNewElm_I(leaf);
}

// The state in now must have been taken before the component was changed. If the record holds the
// name A and the component is called B, the component becomes A and the record keeps B for the
// next Apply().
void UndoAction::SwapUndoRedo(UndoAction& now)
{
    DComp* comp = m_Targets.GetAt(0);
    if (!comp || AsRecord(comp))
        return;
    static_cast<DAspect&>(*comp) = static_cast<const DAspect&>(*this);
    comp->m_Name = m_Name;
    if (m_VisibilityMask != 0) {
        comp->SetVisible(false, nullptr);
        VtnCloudSearchStructures(comp, true);
    } else
        comp->SetInvisible(false, nullptr);
    DComp::operator=(now);
    // The parent decides what the next Apply() does: null removes the component, a group puts it
    // back there.
    m_Parent = now.m_Parent;
    m_Direction = m_Direction ? 0 : 1;
}

int UndoAction::Apply()
{
    if (m_Targets.m_Count == 0)
        return 0;
    if (IsComposite()) {
        DCompTree* doc = nullptr;
        VtnWndTree* detached = nullptr;
        // From 21 targets on, the tree window is detached for the whole batch and reattached after
        // it. Exceptions of single records are caught in the loop, so they do not skip the
        // reattaching.
        if (m_Targets.m_Count > 20) {
            UndoAction* first = AsRecord(m_Targets.GetAt(0));
            DComp* firstComp = first ? first->m_Targets.GetAt(0) : nullptr;
            doc = firstComp && firstComp->m_Document ? firstComp->m_Document : m_Document;
            if (doc)
                detached = doc->DetachTree();
        }
        // Last to first while the direction is 1, first to last while it is 0.
        std::vector<UndoAction*> order;
        // The loop below works on this snapshot because applying one record may change m_Targets.
        // The presence test compares pointers only, so a record deleted meanwhile is not touched.
        for (unsigned long i = 0; i < m_Targets.m_Count; ++i)
            if (UndoAction* record = AsRecord(m_Targets.GetAt(i)))
                order.push_back(record);
        if (m_Direction)
            std::reverse(order.begin(), order.end());
        for (UndoAction* record : order) {
            if (!m_Targets.IsPresent(record))
                continue;
            try {
                record->Apply();
            } catch (...) {
                // A record that throws is dropped for good, and the others are still applied.
                m_Targets.RemoveElm(record, 1);
                try {
                    delete record;
                } catch (...) {
                }
            }
        }
        m_Direction = m_Direction ? 0 : 1;
        if (doc && detached)
            doc->ReattachTree(detached);
        return 0;
    }
    DComp* comp = m_Targets.GetAt(0);
    // After the swap m_Geometry holds the component's former geometry, ready for the opposite
    // step.
    if (m_Geometry)
        comp->SwapGeometry(*m_Geometry);
    if (!comp->IsInScene() && !m_Document)
        return 0;
    DCompTree* doc = comp->m_Document ? comp->m_Document : m_Document;
    if (!doc)
        return 0;
    UndoAction* now = new UndoAction(comp);
    // The destructor deletes targets without a parent, so without this, deleting now would take
    // along a component that is outside the tree.
    now->m_Targets.Clear();
    DGroup* saved = m_Parent;
    if (saved) {
        if (saved == comp->m_Parent) {
            SwapUndoRedo(*now);
            if (doc->m_WndTree)
                doc->m_WndTree->UpdateText(comp);
        } else {
            // The saved group may have left the tree since; then the component's present parent is
            // used, or else the document's group for its kind.
            DGroup* target = saved;
            if (!GroupInScene(saved))
                target = comp->m_Parent ? comp->m_Parent : doc->GroupForKind(comp);
            if (comp->m_Parent)
                doc->CompRemove(comp, 0);
            comp->m_Name = m_Name;
            // After a failed insertion the record has no target left, and later calls of Apply()
            // return at once.
            if (doc->CompInsert(comp, 0, target, 1) != 0)
                m_Targets.Clear();
            else
                SwapUndoRedo(*now);
            doc->RePaint(3);
        }
    } else {
        // The state in now was taken before this removal and still names the parent, so the next
        // Apply() inserts the component there again.
        doc->CompRemove(comp, 1);
        SwapUndoRedo(*now);
    }
    delete now;
    return 0;
}

int UndoAction::RemoveComp(DComp* comp)
{
    // Runs backwards so that a removal does not shift entries still to be visited. The result 1
    // means the record is empty and its holder should delete it.
    for (unsigned long i = m_Targets.m_Count; i-- > 0;) {
        DComp* entry = m_Targets.GetAt(i);
        try {
            if (entry == comp) {
                m_Targets.RemoveElm(i, 1);
                continue;
            }
            UndoAction* record = AsRecord(entry);
            if (record && !record->m_Dying && record->RemoveComp(comp)) {
                m_Targets.RemoveElm(i, 1);
                delete record;
            }
        } catch (...) {
            if (i < m_Targets.m_Count && m_Targets.GetAt(i) == entry)
                m_Targets.RemoveElm(i, 1);
        }
    }
    return m_Targets.m_Count == 0 ? 1 : 0;
}

int UndoAction::Contains(DComp* comp)
{
    for (unsigned long i = 0; i < m_Targets.m_Count; ++i) {
        DComp* entry = m_Targets.GetAt(i);
        if (entry == comp)
            return 1;
        if (UndoAction* record = AsRecord(entry))
            if (record->Contains(comp))
                return 1;
    }
    return 0;
}

UndoAction* UndoAction::FindLeaf(DComp* comp)
{
    for (unsigned long i = m_Targets.m_Count; i-- > 0;) {
        DComp* entry = m_Targets.GetAt(i);
        // Returns the record that holds the component directly, not the composite around it, and
        // looks at the latest entries first.
        if (entry == comp)
            return this;
        if (UndoAction* record = AsRecord(entry))
            if (UndoAction* leaf = record->FindLeaf(comp))
                return leaf;
    }
    return nullptr;
}

int UndoStackRemoveComp(DComp* comp, TableSimple* stack)
{
    const unsigned long before = stack->m_Count;
    for (unsigned long i = 0; i < stack->m_Count;) {
        UndoAction* record = static_cast<UndoAction*>(stack->m_Slots[stack->m_Start + i]);
        if (!record->m_Dying && record->RemoveComp(comp)) {
            stack->RemoveElm(i, 1);
            delete record;
            continue;
        }
        ++i;
    }
    // Reports only whole records that went. Taking one component out of a composite of two leaves
    // the count as it was and gives 0.
    return stack->m_Count != before ? 1 : 0;
}

int UndoStackContains(DComp* comp, TableSimple* stack)
{
    for (unsigned long i = 0; i < stack->m_Count; ++i) {
        UndoAction* record = static_cast<UndoAction*>(stack->m_Slots[stack->m_Start + i]);
        if (record->Contains(comp))
            return 1;
    }
    return 0;
}
