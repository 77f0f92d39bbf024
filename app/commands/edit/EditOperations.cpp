/*
 * Carries out the edit commands on a document tree and answers which of them apply to the current
 * selection. Commands that change visibility or move components open an UndoScope, so their
 * changes form one step, and work on a copy of the selection table. Moving and pasting share two
 * filters: KeepTopMost removes components already covered by a selected folder, and Movable
 * refuses forbidden destinations. The query methods near the end only read the tree, and Paste
 * repeats its own query before acting.
 */
#include "app/commands/edit/EditOperations.h"

#include <string>
#include <vector>

#include "app/commands/edit/EditClipboard.h"
#include "app/shell/ShellStrings.h"
#include "app/shell/WndChild.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DComp.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/UndoScope.h"
#include "scene/document/VtnTextFormat.h"
#include "scene/document/VtnWndTree.h"

namespace {

// Tells folders from other components by their dynamic type; a null pointer gives false.
bool IsGroup(const DComp* c) { return dynamic_cast<const DGroup*>(c) != nullptr; }

VtnString Program(int id) { return VtnString::FromUtf8(ShellStrings::Load(id).c_str()); }

// A copy made from another document still names that document in its
// nested components; the insertion re-links only the top one.
void Adopt(DComp* comp, DCompTree* doc)
{
    comp->m_Document = doc;
    if (auto* group = dynamic_cast<DGroup*>(comp))
        for (unsigned long i = 0; i < group->m_Children.m_Count; ++i)
            Adopt(group->m_Children.GetAt(i), doc);
}

// A folder never goes into itself or its own content, and the standard
// groups (the recycle bin among them) stay where the document keeps them:
// a bin moved into a folder would take that folder into itself on delete.
bool Movable(const DComp* comp, const DGroup* into)
{
    return !DCompTree::IsStandardGroup(comp) && !EditOperations::IsWithin(into, comp);
}

template <class Pred>
bool AnySelected(DCompTree& tree, Pred pred)
{
    for (unsigned long i = 0; i < tree.m_Sel.m_Count; ++i)
        if (pred(tree.m_Sel.GetAt(i)))
            return true;
    return false;
}

}  // namespace

// Climbs the parent chain starting at the group itself, so a group counts as within itself.
// Movable relies on that to refuse a folder dropped onto itself as well as into its own content.
bool EditOperations::IsWithin(const DGroup* group, const DComp* comp)
{
    for (const DComp* g = group; g; g = g->m_Parent)
        if (g == comp)
            return true;
    return false;
}

// Reduces the table to components with no ancestor in it, keeping their order. With folder F, its
// child A and an unrelated B, the result is F and B: A travels inside F, and handling it
// separately would pull it out of its folder.
void EditOperations::KeepTopMost(TableSimpleOf<DComp>& comps)
{
    TableSimpleOf<DComp> kept;
    for (unsigned long i = 0; i < comps.m_Count; ++i) {
        DComp* c = comps.GetAt(i);
        bool inside = false;
        // The whole chain is climbed, not just the direct parent, because a selected folder may be
        // several levels up.
        for (const DComp* p = c->m_Parent; p && !inside; p = p->m_Parent)
            inside = comps.IsPresent(const_cast<DComp*>(p)) != nullptr;
        if (!inside)
            kept.RecordNewElm_I(c);
    }
    // Replaced only after the loop, since the ancestor tests need the full table.
    comps = kept;
}

// Hides everything from the root down, then shows the selection again, including what selected
// folders contain at any depth. The inner block closes the undo step before the redraw is
// requested.
void EditOperations::ShowOnly(DCompTree& tree)
{
    {
        UndoScope step(tree);
        tree.m_Root->SetInvisible(true, nullptr);
        TableSimpleOf<DComp> selected(tree.m_Sel);
        for (unsigned long i = 0; i < selected.m_Count; ++i) {
            DComp* comp = selected.GetAt(i);
            // Components in the recycle bin are not shown again, even when selected.
            if (tree.IsInTrash(comp))
                continue;
            if (auto* group = dynamic_cast<DGroup*>(comp)) {
                // An explicit stack replaces recursion. Nested folders are only walked into; their
                // own visibility is not set here, while the selected folder itself is handled
                // after the walk.
                std::vector<DGroup*> stack{group};
                while (!stack.empty()) {
                    DGroup* g = stack.back();
                    stack.pop_back();
                    // The test comes before the decrement, so three children are visited as 2, 1,
                    // 0, and an empty folder ends at once without wrapping the unsigned index.
                    for (unsigned long k = g->m_Children.m_Count; k-- > 0;) {
                        DComp* child = g->m_Children.GetAt(k);
                        if (auto* sub = dynamic_cast<DGroup*>(child)) {
                            stack.push_back(sub);
                        } else if (!child->IsVisible(nullptr)) {
                            // The undo record has to precede the change to hold the earlier state;
                            // components already visible need neither.
                            tree.CompAspectUndo(child);
                            child->SetVisible(false, nullptr);
                        }
                    }
                }
            }
            if (!comp->IsVisible(nullptr)) {
                tree.CompAspectUndo(comp);
                comp->SetVisible(false, nullptr);
            }
        }
    }
    tree.Invalidate(0);
}

void EditOperations::ShowOnlyInView(DCompTree& tree, const OpenGLScene* view)
{
    // Null is what ShowOnly passes for its document-wide change, so without this check a missing
    // view would hide components well beyond one view.
    if (!view)
        return;
    {
        UndoScope step(tree);
        tree.m_Root->SetInvisible(true, view);
        TableSimpleOf<DComp> selected(tree.m_Sel);
        for (unsigned long i = 0; i < selected.m_Count; ++i) {
            DComp* comp = selected.GetAt(i);
            // A selected folder gets a single call on itself; unlike in ShowOnly, its content is
            // not walked here.
            if (tree.IsInTrash(comp) || comp->IsVisible(view))
                continue;
            tree.CompAspectUndo(comp);
            comp->SetVisible(false, view);
        }
    }
    tree.Invalidate(0);
}

void EditOperations::MoveToActiveFolder(DCompTree& tree)
{
    DGroup* active = tree.m_ActiveGroup;
    if (!active || tree.m_Sel.m_Count == 0)
        return;
    TableSimpleOf<DComp> comps(tree.m_Sel);
    KeepTopMost(comps);
    // The selection is narrowed to the components that remain after the filter, which is possible
    // because comps is a separate copy.
    tree.SelectionClear();
    tree.SelectionInsert(comps);
    UndoScope step(tree);
    for (unsigned long i = 0; i < comps.m_Count; ++i) {
        DComp* comp = comps.GetAt(i);
        // Also passes over the active folder itself when it is part of the selection.
        if (Movable(comp, active))
            tree.CompInsertUndo(comp, 0, active, 0, 0);
    }
}

// Inserts the clipboard's components into the one selected folder and returns how many went in.
// Copied entries are duplicated and may come from another document; cut entries are moved and must
// belong to this one.
int EditOperations::Paste(WndChild& frame)
{
    DCompTree& tree = *frame.GetTree();
    EditClipboard& clipboard = EditClipboard::Instance();
    if (!CanPaste(tree))
        return 0;
    // The cast succeeds because CanPaste has required a single selected folder.
    DGroup* destination = dynamic_cast<DGroup*>(tree.m_Sel.GetAt(0));
    // CanPaste has also established that exactly one list holds entries, so an empty copy list
    // means a cut.
    const bool copying = !clipboard.CopyList().empty();
    TableSimpleOf<DComp> comps;
    for (const EditClipboard::Entry& e : copying ? clipboard.CopyList() : clipboard.CutList()) {
        WndChild* owner = nullptr;
        DComp* comp = EditClipboard::Resolve(e, &owner);
        // A cut component moves only within its own document.
        if (comp && (copying || owner == &frame))
            comps.RecordNewElm_I(comp);
    }
    // Must wait until the loop is over, since it reads the clipboard's own list. A second paste
    // needs a new copy or cut.
    clipboard.Clear();
    KeepTopMost(comps);
    int pasted = 0;
    {
        UndoScope step(tree);
        for (unsigned long i = 0; i < comps.m_Count; ++i) {
            DComp* comp = comps.GetAt(i);
            if (copying) {
                DComp* duplicate = comp->GetCopy();
                // The duplicate's name is built from a program text and the original's name; a
                // result without text becomes an empty name.
                const VtnString name = VtnFormatText(Program(269), comp->m_Name);
                duplicate->SetName(name.m_Wide ? name.m_Wide : u"");
                Adopt(duplicate, &tree);
                tree.CompInsertUndo(duplicate, 0, destination, 1, 0);
                ++pasted;
            } else if (Movable(comp, destination)) {
                tree.CompInsertUndo(comp, 0, destination, 1, 0);
                ++pasted;
            }
        }
    }
    tree.Invalidate(0);
    return pasted;
}

// Selected folders are skipped, and their content is inverted only where it is selected itself.
void EditOperations::Reverse(DCompTree& tree)
{
    TableSimpleOf<DComp> selected(tree.m_Sel);
    for (unsigned long i = 0; i < selected.m_Count; ++i) {
        DComp* comp = selected.GetAt(i);
        if (!IsGroup(comp) && !tree.IsInTrash(comp))
            comp->Invert();
    }
    tree.Invalidate(0);
}

// Only the first selected component is renamed, and it leaves the selection afterwards. The tree
// window may be absent; when present it is rebuilt after the name is set, so that it shows the new
// one.
void EditOperations::Rename(DCompTree& tree, const VtnString& text)
{
    if (tree.m_Sel.m_Count == 0)
        return;
    DComp* comp = tree.m_Sel.GetAt(0);
    comp->SetName(text.m_Wide ? text.m_Wide : u"");
    if (tree.m_WndTree)
        tree.m_WndTree->RegenTree(1);
    tree.SelectionRemove(comp);
}

VtnString EditOperations::PropertiesText(DCompTree& tree)
{
    std::u16string text;
    for (unsigned long i = 0; i < tree.m_SelComp.m_Count; ++i) {
        DComp* comp = tree.m_SelComp.GetAt(i);
        // Numbering starts at 1, and either part may come without text, hence the null tests
        // before appending.
        const VtnString head = VtnFormatNumber(Program(191), long(i + 1));
        const VtnString body = comp->GetProperty(0);
        if (head.m_Wide)
            text += head.m_Wide;
        if (body.m_Wide)
            text += body.m_Wide;
        text += u"\r\n";
    }
    return VtnString(text.c_str());
}

// Switching full undo on happens without a question; switching it off needs a yes, and another
// answer leaves it on.
void EditOperations::ToggleFullUndo(WndChild& frame)
{
    if (!frame.m_FullUndo) {
        frame.m_FullUndo = 1;
        return;
    }
    if (CVtnDCompApp::MessageBox(Program(290), VTN_MB_YESNO | VTN_MB_ICONQUESTION) == VTN_IDYES)
        frame.m_FullUndo = 0;
}

void EditOperations::EmptyRecycleBin(DCompTree& tree)
{
    // An empty bin ends the command before the question is asked.
    if (tree.m_GroupTrash->m_Children.m_Count == 0)
        return;
    if (CVtnDCompApp::MessageBox(CVtnDCompApp::LoadString(146), VTN_MB_YESNO | VTN_MB_ICONWARNING) == VTN_IDYES)
        tree.ClearTrash();
}

// --- Update rules ---

bool EditOperations::AnyVisible(DCompTree& tree, const OpenGLScene* view)
{
    return AnySelected(tree, [view](DComp* c) { return c->IsVisible(view); });
}

// A folder outside the bin qualifies without a look at its content. Another component qualifies
// only when hidden in every scene: with two scenes, being visible in one is enough to rule it out.
// With no scenes, its visibility for the null view decides.
bool EditOperations::AnyToShow(DCompTree& tree)
{
    return AnySelected(tree, [&tree](DComp* c) {
        if (tree.IsInTrash(c))
            return false;
        if (IsGroup(c))
            return true;
        for (unsigned long i = 0; i < tree.m_Scenes.m_Count; ++i)
            if (c->IsVisible(tree.m_Scenes.GetAt(i)))
                return false;
        return tree.m_Scenes.m_Count > 0 || !c->IsVisible(nullptr);
    });
}

bool EditOperations::AnyOutsideBin(DCompTree& tree, bool groupsToo)
{
    return AnySelected(tree, [&tree, groupsToo](DComp* c) { return !tree.IsInTrash(c) && (groupsToo || !IsGroup(c)); });
}

bool EditOperations::AnyHiddenInView(DCompTree& tree, const OpenGLScene* view)
{
    return AnySelected(tree, [&tree, view](DComp* c) { return !tree.IsInTrash(c) && !c->IsVisible(view); });
}

// Matches direct children of the bin only; a component inside a deleted folder has that folder as
// parent and does not count.
bool EditOperations::AnyInBin(DCompTree& tree)
{
    return AnySelected(tree, [&tree](DComp* c) { return c->m_Parent == tree.m_GroupTrash; });
}

bool EditOperations::OffersMoveToActive(DCompTree& tree)
{
    if (!tree.m_ActiveGroup || tree.m_Sel.m_Count == 0 || tree.m_Sel.GetAt(0) == tree.m_ActiveGroup)
        return false;
    // A single selected folder is not offered the move, but several selected components are,
    // whatever their types.
    return tree.m_Sel.m_Count > 1 || !IsGroup(tree.m_Sel.GetAt(0));
}

bool EditOperations::OffersSetActive(DCompTree& tree)
{
    if (tree.m_Sel.m_Count != 1)
        return false;
    DComp* c = tree.m_Sel.GetAt(0);
    // The standard groups and the identifier after them stay out.
    return IsGroup(c) && c != tree.m_ActiveGroup && !(c->m_Id >= 1000 && c->m_Id <= 1006);
}

bool EditOperations::OffersUnsetActive(DCompTree& tree)
{
    return tree.m_Sel.m_Count == 1 && tree.m_ActiveGroup && tree.m_Sel.GetAt(0) == tree.m_ActiveGroup;
}

// Paste depends on these conditions; the count is tested before GetAt(0) so that an empty
// selection is not read.
bool EditOperations::CanPaste(DCompTree& tree)
{
    return EditClipboard::Instance().HasOneList() && tree.m_Sel.m_Count == 1 && IsGroup(tree.m_Sel.GetAt(0));
}
