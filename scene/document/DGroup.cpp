/*
 * Implements the tree node that owns child components and passes drawing, visibility, colour,
 * transforms and picking down to them. Insert and Remove keep the child table, m_Parent and
 * m_IndexInParent in step, and the other methods rely on that. Nested Display calls share one
 * table of transparent components, which an outer call draws last. ReadBin takes its block end,
 * depth and optional plan from thread-local state, so SetReadBounds and SetReadPlan must run
 * before it; it then sets the bounds anew for each child it reads at once. SaveBin writes the
 * block that ReadBin expects.
 */
#include "scene/document/DGroup.h"


#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/runtime/E_Exception.h"
#include "core/runtime/GGroup.h"
#include "core/runtime/ReadWrite.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompRegistry.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroupReadPlan.h"
#include "scene/document/FileBlocRead.h"
#include "scene/document/FileBlocWrite.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/VtnTextFormat.h"

namespace {

// The transparent components of one outer drawing call.
TableSimpleOf<DComp>& Transparent()
{
    // Nested Display calls add to this one table, and the call whose mark is 3 or 4 empties it.
    // The table does not own the components.
    static TableSimpleOf<DComp> collection;
    return collection;
}

// Without bounds set by a caller the block end is the largest value, so a read is not limited by
// an enclosing block.
thread_local int64_t t_BlockEnd = std::numeric_limits<int64_t>::max();
thread_local int t_Depth = 0;
thread_local DGroupReadPlan* t_Plan = nullptr;

DComp* MakeGroup()
{
    return new DGroup();
}

// Runs during static initialisation, so that ReadBin finds a creator when it meets a nested
// FB_GROUP block. The comma expression turns the call into a value for the constant.
const bool g_Registered = (VtnRegisterDCompCreator(FB_GROUP, &MakeGroup), true);

bool IsGroup(DComp* c)
{
    return dynamic_cast<DGroup*>(c) != nullptr;
}

}  // namespace

// ReadBin copies these values on entry, so they have to be set right before the call they are
// meant for.
void DGroup::SetReadBounds(int64_t blockEnd, int depth)
{
    t_BlockEnd = blockEnd;
    t_Depth = depth;
}

// With a plan, ReadBin records the children's results there and may defer their bodies. With null
// it reads each child at once and judges the result itself.
void DGroup::SetReadPlan(DGroupReadPlan* plan)
{
    t_Plan = plan;
}

int64_t DGroup::ReadBoundsEnd()
{
    return t_BlockEnd;
}

DGroup::DGroup() = default;

// Copies the whole subtree. Children that return no copy are left out, and the indexes come from
// the new table, so there are no gaps: if the second of three cannot be copied, the others get 0
// and 1.
DGroup::DGroup(const DGroup& other) : DComp(other)
{
    for (unsigned long i = 0; i < other.m_Children.m_Count; ++i) {
        DComp* copy = other.m_Children.GetAt(i)->GetCopy();
        if (!copy)
            continue;
        copy->m_Parent = this;
        copy->m_IndexInParent = static_cast<uint32_t>(m_Children.m_Count);
        m_Children.RecordNewElm_I(copy);
    }
}

// Takes over the core group: its entities are wrapped or deleted, the group itself is deleted and
// the caller's pointer becomes null. A null core gives an empty group.
DGroup::DGroup(GGroup*& core, DCompTree* doc)
{
    m_Document = doc;
    if (!core)
        return;
    for (unsigned long i = 0; i < core->m_Children.m_Count; ++i) {
        GComp* entity = core->m_Children.GetAt(i);
        DComp* comp = nullptr;
        if (GGroup* nested = dynamic_cast<GGroup*>(entity)) {
            // The nested constructor sets the pointer it is given to null, so it gets a local one
            // instead of the entry in the table.
            GGroup* owned = nested;
            comp = new DGroup(owned, doc);  // consumes the nested group
        } else {
            comp = VtnWrapEntity(entity);
            if (!comp)
                delete entity;
        }
        if (comp)
            Insert(comp, 0);
    }
    // The components own the entities now.
    core->m_Children.Clear();
    delete core;
    core = nullptr;
}

DGroup::~DGroup()
{
    // Each child leaves the table itself when it goes.
    while (m_Children.m_Count > 0) {
        DComp* child = m_Children.GetAt(m_Children.m_Count - 1);
        try {
            delete child;
        } catch (...) {
        }
        // If the child is still in the table, for instance because its destructor threw, it is
        // taken out here; otherwise the loop would delete it again.
        if (m_Children.m_Count > 0 && m_Children.GetAt(m_Children.m_Count - 1) == child)
            m_Children.RemoveElm(m_Children.m_Count - 1, 1);
    }
}

DComp* DGroup::GetCopy() const
{
    return new DGroup(*this);
}

void DGroup::Renumber(unsigned long from)
{
    for (unsigned long i = from; i < m_Children.m_Count; ++i)
        m_Children.GetAt(i)->m_IndexInParent = static_cast<uint32_t>(i);
}

// Returns 0 if the old parent does not release the component, otherwise 1. The component must not
// be null. One that is already in this group is removed and added again.
int DGroup::Insert(DComp* comp, short inheritAspect)
{
    if (comp->m_Parent && comp->m_Parent->Remove(comp) == 0)
        return 0;
    comp->m_Parent = this;
    m_Children.RecordNewElm_I(comp);
    unsigned long at = m_Children.m_Count - 1;
    comp->m_IndexInParent = static_cast<uint32_t>(at);
    if (IsGroup(comp)) {
        // Groups stand before the other children.
        while (at > 0 && !IsGroup(m_Children.GetAt(at - 1))) {
            // Neighbours are swapped step by step, which keeps the order of the others and updates
            // both indexes. Adding group G2 to G1, a, b gives G1, a, G2, b and then G1, G2, a, b.
            std::swap(m_Children[at], m_Children[at - 1]);
            m_Children.GetAt(at)->m_IndexInParent = static_cast<uint32_t>(at);
            --at;
            comp->m_IndexInParent = static_cast<uint32_t>(at);
        }
    }
    if (inheritAspect) {
        ColorGradient* ownScale = m_ColorScale ? nullptr : comp->m_ColorScale;
        if (ownScale)
            comp->m_ColorScale = nullptr;  // kept: the group has no scale to give
        // The casts limit the assignment to the DAspect part, so the child keeps its place in the
        // tree.
        static_cast<DAspect&>(*comp) = static_cast<const DAspect&>(*this);
        if (ownScale)
            comp->m_ColorScale = ownScale;
    }
    comp->m_Document = m_Document;
    return 1;
}

// Uses the stored index when it still points at the component and searches the table otherwise.
// Returns 0 for null or for a component with another parent.
unsigned int DGroup::Remove(DComp* comp)
{
    if (!comp || comp->m_Parent != this)
        return 0;
    unsigned long index = comp->m_IndexInParent;
    if (index >= m_Children.m_Count || m_Children.GetAt(index) != comp) {
        void** slot = m_Children.IsPresent(comp);
        if (!slot)
            return 0;
        // The slot address is counted from the first used slot, not from the start of the storage.
        // With m_Start 2, a slot at m_Slots + 5 is child 3.
        index = static_cast<unsigned long>(slot - (m_Children.m_Slots + m_Children.m_Start));
    }
    return Remove(static_cast<unsigned int>(index));
}

// Detaches the child without deleting it, so the caller has to take care of it. Removing index 1
// of four children moves the last two from 2 and 3 to 1 and 2.
unsigned int DGroup::Remove(unsigned int index)
{
    if (index >= m_Children.m_Count)
        return 0;
    DComp* comp = m_Children.GetAt(index);
    m_Children.RemoveElm(index, 1);
    comp->m_Parent = nullptr;
    comp->m_IndexInParent = kNoIndex;
    Renumber(index);
    return 1;
}

// Keeps a failing child from stopping the drawing of its siblings. A visible child is reported and
// hidden, so the next repaint does not raise the same message again; a hidden one that is drawn
// for its selection has its state lowered to 1.
void DGroup::DrawChild(DComp* child, short mode, OpenGLScene* view)
{
    try {
        child->Display(mode, view);
    } catch (...) {
        if (child->IsVisible(nullptr)) {
            VtnString message = VtnFormatText(CVtnDCompApp::LoadString(380), child->m_Name);
            try {
                // Throws the current exception again just to find its type: an E_Exception with
                // text puts that text before the general message.
                throw;
            } catch (E_Exception& e) {
                if (e.m_WideMessage[0])
                    message = VtnString(e.m_WideMessage) + u"\n\n" + message;
            } catch (...) {
            }
            child->SetInvisible(false, nullptr);
            CVtnDCompApp::MessageBox(message, VTN_MB_OK | VTN_MB_ICONERROR);
        } else if (child->m_SelectionState > 1) {
            child->m_SelectionState = 1;
        }
        try {
            // The failed draw may have left an incomplete display list, so it is dropped. A second
            // failure here is ignored.
            child->DeleteDisplayList();
        } catch (...) {
        }
    }
}

// Uses m_Transparency of the group as a drawing mode. Marks 1 to 4 collect transparent children
// instead of drawing them, 2 and 4 also make subgroups collect, and 3 and 4 draw the collection at
// the end. With any other mark the children are drawn in table order.
int DGroup::Display(short mode, OpenGLScene* view)
{
    if (!IsVisible(view))
        return 0;
    const int drawing = m_Transparency;
    const bool outer = drawing == 2 || drawing == 4;
    const bool collect = outer || drawing == 1 || drawing == 3;
    const uint8_t ownMark = m_Transparency;
    for (unsigned long i = 0; i < m_Children.m_Count; ++i) {
        DComp* child = m_Children.GetAt(i);
        DGroup* sub = dynamic_cast<DGroup*>(child);
        if (sub) {
            if (outer) {
                const uint8_t mark = sub->m_Transparency;
                // The subgroup adds to the shared table but must not draw it, so it gets mark 2
                // for this call. Its own mark is put back afterwards.
                sub->m_Transparency = 2;
                DrawChild(child, mode, view);
                sub->m_Transparency = mark;
                // For a component 255 means opaque. A hidden component is still collected when its
                // selection state is above 2.
                continue;
            }
        } else if (collect && child->m_Transparency != 255 &&
                   (child->IsVisible(view) || child->m_SelectionState > 2)) {
            Transparent().RecordNewElm_I(child);
            continue;
        }
        DrawChild(child, mode, view);
    }
    if ((ownMark == 3 || ownMark == 4) && Transparent().m_Count > 0) {
        TableSimpleOf<DComp>& all = Transparent();
        std::vector<std::pair<double, DComp*>> scored;
        // Sorting needs a view direction and at least two components; otherwise the table order is
        // kept.
        if (all.m_Count > 1 && view) {
            const GVector3 direction = view->GetViewDirection();
            for (unsigned long i = 0; i < all.m_Count; ++i) {
                GPointDouble lo, hi;
                if (all.GetAt(i)->GetBoundingBox(lo, hi, 1, view) != 0)
                    continue;
                const GVector3 centre((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
                // The key is the position of the box centre along the view direction, and the
                // smallest is drawn first. For direction (0, 0, 1), a box with z from 0 to 2
                // scores 1 and comes before one from 2 to 4, which scores 3.
                scored.emplace_back(direction * centre, all.GetAt(i));
            }
            std::stable_sort(scored.begin(), scored.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        } else {
            for (unsigned long i = 0; i < all.m_Count; ++i)
                scored.emplace_back(0.0, all.GetAt(i));
        }
        // Emptied before drawing, so the next pass starts with no leftovers; scored now holds the
        // pointers.
        all.Clear();
        for (const auto& s : scored)
            DrawChild(s.second, mode, view);
    }
    return 0;
}

// Returns 0 with the union of the children's boxes, or 1 when no child gives one, and then min and
// max are not written. Boxes from (0,0,0) to (1,1,1) and from (-1,0,0) to (0,2,1) give (-1,0,0) to
// (1,2,1).
int DGroup::GetBoundingBox(GPointDouble& min, GPointDouble& max, int visibleOnly, const OpenGLScene* view)
{
    if (visibleOnly == 1 && !IsVisible(view))
        return 1;
    bool any = false;
    for (unsigned long i = 0; i < m_Children.m_Count; ++i) {
        GPointDouble lo, hi;
        if (m_Children.GetAt(i)->GetBoundingBox(lo, hi, visibleOnly, view) != 0)
            continue;
        if (!any) {
            min = lo;
            max = hi;
            any = true;
        } else {
            min = GPointDouble(std::min(min.x, lo.x), std::min(min.y, lo.y), std::min(min.z, lo.z));
            max = GPointDouble(std::max(max.x, hi.x), std::max(max.y, hi.y), std::max(max.z, hi.z));
        }
    }
    return any ? 0 : 1;
}

// Changes the children and not the group's own visibility mask.
void DGroup::SetVisible(bool record, const OpenGLScene* view)
{
    for (unsigned long i = 0; i < m_Children.m_Count; ++i)
        m_Children.GetAt(i)->SetVisible(record, view);
}

void DGroup::SetInvisible(bool record, const OpenGLScene* view)
{
    for (unsigned long i = 0; i < m_Children.m_Count; ++i)
        m_Children.GetAt(i)->SetInvisible(record, view);
}

void DGroup::OnSceneSplit(const OpenGLScene* view)
{
    DComp::OnSceneSplit(view);
    for (unsigned long i = 0; i < m_Children.m_Count; ++i)
        m_Children.GetAt(i)->OnSceneSplit(view);
}

void DGroup::OnSceneRemoved(const OpenGLScene* view)
{
    DComp::OnSceneRemoved(view);
    for (unsigned long i = 0; i < m_Children.m_Count; ++i)
        m_Children.GetAt(i)->OnSceneRemoved(view);
}

// Returns 0 as soon as one child accepted the colour, but still visits the rest. Bit 1 of flags
// leaves out a group whose visibility mask is 0.
int DGroup::SetObjectColor(unsigned long color, unsigned long match, unsigned int flags)
{
    if ((flags & 1) && m_VisibilityMask == 0)
        return 1;
    int result = 1;
    for (unsigned long i = 0; i < m_Children.m_Count; ++i)
        if (m_Children.GetAt(i)->SetObjectColor(color, match, flags) == 0)
            result = 0;
    return result;
}

// Returns the colour the children share, VTN_ANY_COLOR when they differ and VTN_NO_COLOR when none
// has one. Children without a colour do not count, so red, none, red gives red. A mixed subgroup
// passes its VTN_ANY_COLOR upwards.
unsigned long DGroup::GetColor(unsigned int flags)
{
    if ((flags & 1) && m_VisibilityMask == 0)
        return VTN_NO_COLOR;
    unsigned long common = VTN_NO_COLOR;
    for (unsigned long i = 0; i < m_Children.m_Count; ++i) {
        const unsigned long c = m_Children.GetAt(i)->GetColor(flags);
        if (c == VTN_NO_COLOR)
            continue;
        if (common == VTN_NO_COLOR)
            common = c;
        else if (c != common)
            return VTN_ANY_COLOR;
    }
    return common;
}

void DGroup::Invert()
{
    if (m_VisibilityMask == 0)
        return;
    for (unsigned long i = 0; i < m_Children.m_Count; ++i)
        m_Children.GetAt(i)->Invert();
}

void DGroup::SetShadingType(RepresentationType mode)
{
    m_Representation = mode;
    for (unsigned long i = 0; i < m_Children.m_Count; ++i)
        m_Children.GetAt(i)->SetShadingType(mode);
}

void DGroup::SetCloudDensity(float density)
{
    for (unsigned long i = 0; i < m_Children.m_Count; ++i)
        m_Children.GetAt(i)->SetCloudDensity(density);
}

namespace {

bool PutU32(FILE* file, uint32_t value)
{
    unsigned char b[4];
    StoreLittleEndian<uint32_t>(b, value);
    return std::fwrite(b, 1, 4, file) == 4;
}

}  // namespace

// Writes a version byte, the common part, a 32-bit count and then one block per child. Every way
// out closes the block first. Returns 0 on success, 1 on a file error, or the code from
// SaveBinCommon.
int DGroup::SaveBin(FILE* file, int, Thermometer* progress)
{
    FileBlocWrite block(file, FB_GROUP);
    const uint8_t version = 1;
    if (std::fwrite(&version, 1, 1, file) != 1) {
        block.Close();
        return 1;
    }
    const int common = SaveBinCommon(file, 0, progress);
    if (common != 0) {
        block.Close();
        return common;
    }
    const off_t countAt = ::ftello(file);
    // The count is a placeholder, because children that write nothing are known only after the
    // loop. Of five children with one left out, 4 is written here later.
    if (countAt < 0 || !PutU32(file, 0)) {
        block.Close();
        return 1;
    }
    uint32_t written = 0;
    for (unsigned long i = 0; i < m_Children.m_Count; ++i) {
        const off_t before = ::ftello(file);
        const int result = m_Children.GetAt(i)->SaveBin(file, 0, progress);
        const off_t after = ::ftello(file);
        if (result == 0) {
            ++written;
            continue;
        }
        // A component without its entity writes nothing and is left out;
        // one that wrote and then failed fails the save.
        if (before < 0 || after != before) {
            block.Close();
            return 1;
        }
    }
    const off_t end = ::ftello(file);
    bool ok = end >= 0 && ::fseeko(file, countAt, SEEK_SET) == 0 && PutU32(file, written);
    // Goes back to the end even if writing the count failed, so that the block is closed from its
    // true end and not from the middle.
    ok = end >= 0 && ::fseeko(file, end, SEEK_SET) == 0 && ok;
    return block.Close() == 0 && ok ? 0 : 1;
}

// Returns 0 for a full read, 2 for damage and 3 for an unknown version or kind; a count that
// cannot be read gives 1, and a failed common part gives its own code. An early stop is also
// reported to the plan.
int DGroup::ReadBin(FILE* file, int, Thermometer* progress)
{
    // Kept in locals, because reading a child replaces the thread-local values.
    const int64_t blockEnd = t_BlockEnd;
    const int depth = t_Depth;
    DGroupReadPlan* plan = t_Plan;
    const auto stop = [&](int code) {
        if (plan)
            plan->Stop(this, code);
        return code;
    };
    uint8_t version = 0;
    if (std::fread(&version, 1, 1, file) != 1)
        return stop(2);
    if (version != 1)
        return stop(3);
    const int common = ReadBinCommon(file, 0, progress);
    if (common != 0)
        return stop(common);
    uint32_t count = 0;
    if (!FileBlocRead::ReadValue(file, count))
        return stop(1);
    const off_t here = ::ftello(file);
    if (here < 0)
        return stop(2);
    // Every child takes at least a header: a count the block cannot hold is damage.
    if (static_cast<uint64_t>(count) * FileBlocRead::HeaderSize > static_cast<uint64_t>(blockEnd - here))
        return stop(2);
    // Limits the recursion, so that a deeply nested file cannot exhaust the stack.
    if (depth >= MaxReadDepth)
        return stop(2);
    int result = 0;
    for (uint32_t i = 0; i < count; ++i) {
        FileBlocType type = FB_READ_ERROR;
        FileBlocRead header(file, type);
        if (type == FB_READ_ERROR)
            return stop(2);
        if (!header.FitsWithin(blockEnd))
            return stop(2);  // a length that lies cannot be skipped safely
        const DCompCreator creator = type > 0 ? VtnFindDCompCreator(type) : nullptr;
        // An unknown kind is skipped by its length and noted as 3, and the siblings after it are
        // still read.
        if (!creator) {
            result = 3;
            if (plan)
                plan->Record(this, nullptr, 3);
            if (header.SkipToEnd() != 0)
                return stop(2);
            continue;
        }
        DComp* child = creator();
        // Inserted before reading, so the child already has its parent and document; a nested
        // group needs both in TakeChildResult. The 0 leaves the child's aspect alone.
        Insert(child, 0);
        // A position of 0 or more means the body is left for the plan. Without a plan, for a child
        // that cannot be read detached, or when ftello fails, it is -1 and the child is read now.
        const off_t body = plan && child->ReadsDetached() ? ::ftello(file) : -1;
        if (body >= 0) {
            plan->Defer(this, child, body, header.End(), depth + 1);
        } else {
            SetReadBounds(header.End(), depth + 1);
            int childResult;
            try {
                childResult = child->ReadBin(file, 0, progress);
            } catch (...) {
                // The bounds must be those of this group again before the exception leaves, or a
                // later read on this thread would start with the child's.
                SetReadBounds(blockEnd, depth);
                delete child;
                throw;
            }
            SetReadBounds(blockEnd, depth);
            // A record whose counts or sizes lie ends elsewhere than its block.
            if (childResult == 0 && !EndsAt(file, header.End()))
                childResult = 2;
            if (plan)
                plan->Record(this, child, childResult);
            else
                result = TakeChildResult(child, childResult, result);
        }
        // Whatever the child read, the next block starts where this one ends.
        if (header.SkipToEnd() != 0)
            return stop(2);
    }
    return result;
}

bool DGroup::EndsAt(FILE* file, int64_t blockEnd)
{
    const off_t at = ::ftello(file);
    return at >= 0 && static_cast<int64_t>(at) == blockEnd;
}

// Decides whether a child stays and returns the new overall result. Success keeps the old result,
// while a failure replaces it: 2, 0, 3 in turn gives 2, 2, 3. A failed subgroup stays if it has
// children, or if this group has no parent; other children with code 1, 2 or 3 are deleted.
int DGroup::TakeChildResult(DComp* child, int childResult, int result)
{
    DGroup* sub = dynamic_cast<DGroup*>(child);
    // The name is noted before the child can be deleted.
    if (childResult != 0 && child && m_Document)
        m_Document->m_ReadLeftOut.push_back(child->m_Name);
    if (childResult == 1 || childResult == 2) {
        const bool keep = sub && (sub->m_Children.m_Count > 0 || !m_Parent);
        if (!keep)
            delete child;
        return 2;
    }
    if (childResult == 3) {
        if (child && (!sub || (sub->m_Children.m_Count == 0 && m_Parent)))
            delete child;
        return 3;
    }
    if (childResult != 0) {
        delete child;
        return 2;
    }
    return result;
}

// Gathers the entities of the whole subtree in one flat group: a subgroup with two and a component
// with one give three entries. Returns null when nothing is found; otherwise the caller owns the
// group.
GGroup* DGroup::GetGComp(int visibleOnly, int a, int b)
{
    if (visibleOnly == 1 && !IsVisible(nullptr))
        return nullptr;
    GGroup* group = new GGroup(0);
    for (unsigned long i = 0; i < m_Children.m_Count; ++i) {
        GGroup* child = m_Children.GetAt(i)->GetGComp(visibleOnly, a, b);
        if (!child)
            continue;
        for (unsigned long j = 0; j < child->m_Children.m_Count; ++j)
            group->m_Children.RecordNewElm_I(child->m_Children.GetAt(j));
        // The entities belong to the result now, so the emptied child group can be deleted without
        // them.
        child->m_Children.Clear();
        delete child;
    }
    if (group->m_Children.m_Count == 0) {
        delete group;
        return nullptr;
    }
    return group;
}

// Hits are gathered in pick by the children, and the return value is 0 in every case. The
// temporary group is skipped unless pickTemporary is set.
int DGroup::IsSelected(GCompSel& pick, int visibleOnly, int a, int pickTemporary)
{
    if (visibleOnly == 1 && !IsVisible(m_Document ? m_Document->m_CurScene : nullptr))
        return 0;
    if (!pickTemporary && m_Document && this == m_Document->m_GroupTemp)
        return 0;
    for (unsigned long i = 0; i < m_Children.m_Count; ++i)
        m_Children.GetAt(i)->IsSelected(pick, visibleOnly, a, pickTemporary);
    return 0;
}

void DGroup::operator+=(const GVector3& translation)
{
    for (unsigned long i = 0; i < m_Children.m_Count; ++i)
        *m_Children.GetAt(i) += translation;
}

void DGroup::operator*=(const Matrix3x4& transform)
{
    for (unsigned long i = 0; i < m_Children.m_Count; ++i)
        *m_Children.GetAt(i) *= transform;
}

// Adds the hit components to result, going down into subgroups. Groups themselves are not added,
// and the return value is 0 whether or not anything was hit.
int DGroup::GetSelectionRect(GMultiLine& polygon, int a, int visibleOnly, int c, unsigned long d,
                             TableSimpleOf<DComp>& result)
{
    if (visibleOnly == 1 && !IsVisible(m_Document ? m_Document->m_CurScene : nullptr))
        return 0;
    for (unsigned long i = 0; i < m_Children.m_Count; ++i) {
        DComp* child = m_Children.GetAt(i);
        if (DGroup* sub = dynamic_cast<DGroup*>(child))
            sub->GetSelectionRect(polygon, a, visibleOnly, c, d, result);
        else if (child->IsSelected(polygon, a, visibleOnly, c, d))
            result.RecordNewElm_I(child);
    }
    return 0;
}
