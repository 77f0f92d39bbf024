/*
 * Runs one open document: it builds the component tree with its standard groups, moves components
 * in and out of it, and keeps the views and the optional tree window in step with each change. The
 * selection is held several times over, in m_Sel, m_SelComp, one table per kind and the tree
 * items, and SelectionUpdate is the step that brings the component tables into line. CompInsert
 * goes through CompRemove, which deselects the component before unlinking it. Every use of the
 * tree window is guarded, because it may be detached.
 */
#include "scene/document/DCompTree.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <string>

#include "core/runtime/E_Exception.h"
#include "core/texture/VtnTextureManager.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompRegistry.h"
#include "scene/document/DGroup.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/Preference.h"
#include "scene/document/UndoAction.h"
#include "scene/document/VtnCursor.h"
#include "scene/document/VtnDocTextureFactory.h"
#include "scene/document/VtnWndTree.h"

OpenGLScene* DCompTree::AnyScene = nullptr;

namespace {

std::u16string Text(const VtnString& s)
{
    // A string without wide text compares as empty text, so an unnamed component causes no null
    // access.
    return s.m_Wide ? std::u16string(s.m_Wide) : std::u16string();
}

void ShowTreatmentError()
{
    CVtnDCompApp::MessageBox(CVtnDCompApp::LoadString(139), VTN_MB_OK | VTN_MB_ICONERROR);
}

}  // namespace

void* DCompTree::operator new(std::size_t size)
{
    // Pairs with std::free in operator delete; exhaustion is reported with the library's own
    // exception instead of std::bad_alloc.
    void* p = std::malloc(size);
    if (!p)
        throw E_NotEnoughMemory();
    return p;
}

void DCompTree::operator delete(void* p) noexcept
{
    std::free(p);
}

// Copies the preferences into a standard group, chosen by its identifier. Clouds also take the
// point size and the numbers of points drawn at rest and in motion. Identifiers without a case,
// such as ID_TEMP and ID_TRASH, leave the group's aspect as it was.
void VtnApplyStandardGroupAspect(DGroup* group, uint64_t id)
{
    switch (id) {
    case DCompTree::ID_CLOUD:
        group->SetColors(static_cast<unsigned long>(PrefGlobal.m_ColorSetOfPoints));
        group->m_PointSize = static_cast<float>(PrefGlobal.m_SizeSetOfPoints);
        group->m_NbStatic = static_cast<uint32_t>(PrefGlobal.m_DispNbPtCloudStatic);
        group->m_NbMoving = static_cast<uint32_t>(PrefGlobal.m_DispNbPtCloudDyn);
        break;
    case DCompTree::ID_MESH:
        group->SetColors(static_cast<unsigned long>(PrefGlobal.m_ColorTriangulation));
        break;
    case DCompTree::ID_CONTOUR:
        group->SetColors(static_cast<unsigned long>(PrefGlobal.m_ColorSections));
        break;
    case DCompTree::ID_CAD:
        group->SetColors(static_cast<unsigned long>(PrefGlobal.m_ColorSurf));
        break;
    default:
        break;
    }
}

// Creates one of the fixed groups under the root, so m_Root must already exist. A nameId of 0
// selects the built-in text instead of a string resource. The group goes in through m_Root->Insert
// directly, so the reordering that CompInsert does for the recycle bin is not involved.
DGroup* DCompTree::MakeStandardGroup(uint64_t id, unsigned int nameId)
{
    DGroup* group = new DGroup();
    group->m_Id = id;
    if (nameId)
        group->m_Name = CVtnDCompApp::LoadString(nameId);
    else
        group->SetName(u"Temporary objects");
    VtnApplyStandardGroupAspect(group, id);
    m_Root->Insert(group, 0);
    group->m_Document = this;
    return group;
}

// The representation and the background start from PrefGlobal, so the preferences must be filled
// in before a document is constructed.
DCompTree::DCompTree()
    : m_Root(nullptr),
      m_GroupTemp(nullptr),
      m_GroupCloud(nullptr),
      m_GroupMesh(nullptr),
      m_GroupContour(nullptr),
      m_GroupCAD(nullptr),
      m_GroupTrash(nullptr),
      m_ActiveGroup(nullptr),
      m_Modified(0),
      m_UndoCursor(0),
      m_ActiveCoorSys(nullptr),
      m_CurScene(nullptr),
      m_PaintingScene(nullptr),
      m_StopPicking(0),
      m_Representation(static_cast<RepresentationType>(PrefGlobal.m_RepresType)),
      m_BackColor1(PrefGlobal.m_ColorBackground),
      m_BackColor2(PrefGlobal.m_ColorBackground2),
      m_FrameColor(0),
      m_BackType(PrefGlobal.m_BackgroundType),
      m_BackTexture(0),
      m_WndTree(nullptr),
      m_TextureMgr(nullptr),
      m_SharedContext(nullptr)
{
    // The order matters: the root comes first because MakeStandardGroup inserts into it, and the
    // recycle bin comes last because CompInsert relies on it being the root's last child.
    m_Root = new DGroup();
    m_Root->SetName(u"All objects");
    m_Root->m_Document = this;
    m_GroupTemp = MakeStandardGroup(ID_TEMP, 0);
    m_GroupCloud = MakeStandardGroup(ID_CLOUD, 130);
    m_GroupMesh = MakeStandardGroup(ID_MESH, 131);
    m_GroupContour = MakeStandardGroup(ID_CONTOUR, 132);
    m_GroupCAD = MakeStandardGroup(ID_CAD, 199);
    m_GroupTrash = MakeStandardGroup(ID_TRASH, 133);
    m_TextureMgr = VtnNewDocTextureManager();
    UpdateFrameColor();
}

DCompTree::~DCompTree()
{
    // With the pointer cleared first, nothing that runs during the teardown reaches the tree
    // window through this document. The undo stack is then emptied while the component tree still
    // exists.
    m_WndTree = nullptr;
    m_UndoStack.DeleteAll();
    m_UndoCursor = 0;
    delete m_Root;
    m_Root = nullptr;
    TableSimpleOf<CommandKey>* hooks[] = {&m_KeyDownKeys,     &m_SysKeyKeys,      &m_LButtonDownKeys, &m_LButtonUpKeys,
                                          &m_MouseMoveKeys,   &m_RButtonDownKeys, &m_RButtonUpKeys,   &m_DrawInitKeys,
                                          &m_DrawKeys,        &m_UndoKeys,        &m_RedoKeys};
    for (TableSimpleOf<CommandKey>* table : hooks) {
        while (table->m_Count > 0) {
            // Each key leaves its table and loses its link to it before it is deleted, so its
            // destructor finds no table to work on. Taking the last one keeps the remaining
            // positions unchanged.
            CommandKey* key = table->GetAt(table->m_Count - 1);
            table->RemoveElm(table->m_Count - 1, 1);
            key->m_Table = nullptr;
            delete key;
        }
    }
    // The background texture is released through the manager, so this has to come before the
    // manager is deleted.
    if (m_TextureMgr && m_BackTexture)
        m_TextureMgr->DeleteTexture(m_BackTexture);
    delete m_TextureMgr;
}

// --- Views ---

void DCompTree::InitScenes()
{
    for (unsigned long i = m_Scenes.m_Count; i-- > 0;)
        m_Scenes.GetAt(i)->ResetView();
}

// With activeOnly, views whose m_RotationEnabled is off keep their present direction.
void DCompTree::SetView(long type, double* params, bool activeOnly)
{
    for (unsigned long i = 0; i < m_Scenes.m_Count; ++i)
        if (!activeOnly || m_Scenes.GetAt(i)->m_RotationEnabled)
            m_Scenes.GetAt(i)->SetView(type, params);
}

void DCompTree::Invalidate(int erase)
{
    for (unsigned long i = m_Scenes.m_Count; i-- > 0;)
        m_Scenes.GetAt(i)->InvalidateRect(erase);
}

void DCompTree::RePaintLitPoints()
{
    for (unsigned long i = m_Scenes.m_Count; i-- > 0;)
        m_Scenes.GetAt(i)->InvalidateLitPoints();
}

// Kind 1 refreshes the tree window, 2 the views and 3 both, by invalidation. Kind 4 differs in
// calling DrawScene on each view at once. Other values do nothing.
void DCompTree::RePaint(short kind)
{
    switch (kind) {
    case 1:
        if (m_WndTree)
            m_WndTree->Invalidate(1);
        break;
    case 2:
        Invalidate(0);
        break;
    case 3:
        if (m_WndTree)
            m_WndTree->Invalidate(1);
        Invalidate(0);
        break;
    case 4:
        for (unsigned long i = m_Scenes.m_Count; i-- > 0;)
            m_Scenes.GetAt(i)->DrawScene();
        break;
    default:
        break;
    }
}

void DCompTree::DisplayImmediately(DComp& comp, bool flag)
{
    for (unsigned long i = m_Scenes.m_Count; i-- > 0;)
        m_Scenes.GetAt(i)->DrawComponentNow(comp, flag);
}

void DCompTree::DisplayImmediately(double* xyz, long count, float r, float g, float b, long size, bool flag)
{
    for (unsigned long i = m_Scenes.m_Count; i-- > 0;)
        m_Scenes.GetAt(i)->DrawPointsNow(xyz, count, r, g, b, size, flag);
}

void DCompTree::DisplayImmediately(GPointDoubleCol* points, long* count, bool flag)
{
    for (unsigned long i = m_Scenes.m_Count; i-- > 0;)
        m_Scenes.GetAt(i)->DrawColoredPointsNow(points, count, flag);
}

GVector3 DCompTree::GetViewDirection()
{
    // Without a current view the answer is the positive Z axis, so callers get a usable direction
    // before a view has been made current.
    return m_CurScene ? m_CurScene->GetViewDirection() : GVector3(0.0, 0.0, 1.0);
}

// --- Tree editing ---

bool DCompTree::IsStandardGroup(const DComp* comp)
{
    // This is a range test on the identifier, so the standard groups' identifiers must stay
    // contiguous from ID_TEMP to ID_TRASH. Null and components that are not groups give false.
    return comp && dynamic_cast<const DGroup*>(comp) && comp->m_Id >= ID_TEMP && comp->m_Id <= ID_TRASH;
}

bool DCompTree::IsInTrash(const DComp* comp) const
{
    // The walk starts at the component itself, so the recycle bin counts as being in the recycle
    // bin. Null gives false.
    for (const DComp* c = comp; c; c = c->m_Parent)
        if (c == m_GroupTrash)
            return true;
    return false;
}

VtnWndTree* DCompTree::DetachTree()
{
    // While the window is detached the other methods skip it, which allows many changes without
    // updating rows. The caller must keep the returned pointer and hand it to ReattachTree, whose
    // RegenTree call catches up with what was missed.
    VtnWndTree* tree = m_WndTree;
    m_WndTree = nullptr;
    return tree;
}

void DCompTree::ReattachTree(VtnWndTree* tree)
{
    if (!tree)
        return;
    m_WndTree = tree;
    tree->RegenTree(1);
}

// Moves a component into a group, or adds one that has no parent yet. It returns 0 on success and
// 1 on failure. When Insert throws, the component has already left its former parent and this
// method does not put it back.
int DCompTree::CompInsert(DComp* comp, long inheritAspect, DGroup* group, short refresh)
{
    if (!comp || !group || CompRemove(comp, 0) != 0)
        return 1;
    try {
        group->Insert(comp, static_cast<short>(inheritAspect));
    } catch (...) {
        return 1;
    }
    if (dynamic_cast<DGroup*>(comp) && group == m_Root && m_Root->m_Children.m_Count >= 2) {
        // The recycle bin stays the root's last child.
        const unsigned long n = m_Root->m_Children.m_Count;
        // The newcomer arrives behind the bin, so the last two children change places. With six
        // standard groups and one new group n is 7: the new group moves from position 6 to 5 and
        // the bin from 5 to 6. The stored indices must follow, as SelectionUpdate returns
        // m_IndexInParent.
        std::swap(m_Root->m_Children[n - 1], m_Root->m_Children[n - 2]);
        m_Root->m_Children.GetAt(n - 1)->m_IndexInParent = static_cast<uint32_t>(n - 1);
        m_Root->m_Children.GetAt(n - 2)->m_IndexInParent = static_cast<uint32_t>(n - 2);
        if (m_WndTree)
            m_WndTree->RegenTree(1);
    }
    // A cloud in the recycle bin needs no search structures.
    if (comp->IsVisible(nullptr))
        VtnCloudSearchStructures(comp, group != m_GroupTrash);
    // The temporary objects' group is itself a child of the root, but
    // what it holds is not in the scene and has no row in the tree window.
    if (m_WndTree && comp->IsInScene())
        m_WndTree->InsertComp(comp, nullptr, nullptr);
    // A refresh of 0 repaints nothing, 1 only the tree window, 2 only the views, and any other
    // value both.
    if (refresh == 0)
        return 0;
    if (refresh != 2 && m_WndTree)
        m_WndTree->Invalidate(1);
    if (refresh != 1 && comp->IsVisible(nullptr))
        DisplayImmediately(*comp, false);
    return 0;
}

// Unlinks a component without deleting it, so it stays alive for the caller. A component with no
// parent counts as removed and gives 0, which is what lets CompInsert take newly made ones.
int DCompTree::CompRemove(DComp* comp, short repaint)
{
    if (!comp)
        return 1;
    if (!comp->m_Parent)
        return 0;
    try {
        if (comp == m_ActiveGroup)
            m_ActiveGroup = nullptr;
        // Deselection and the removal of the row come before the unlinking, because
        // SelectionUpdate still reads m_Parent to decide which tables hold the component. If one
        // of them throws, the component stays in its group and the result is 1.
        if (comp->IsInScene()) {
            SelectionRemove(comp);
            if (m_WndTree)
                m_WndTree->DeleteComp(comp);
        }
    } catch (...) {
        return 1;
    }
    try {
        comp->m_Parent->Remove(comp);
    } catch (...) {
        comp->m_Parent = nullptr;
    }
    if (repaint)
        RePaint(3);
    return 0;
}

// The new group goes under the selected group when exactly one component is selected and it is a
// group; otherwise it goes under the root. A selected group in the recycle bin refuses the
// operation with null, without a message.
DGroup* DCompTree::AddGroup(VtnString name)
{
    DGroup* parent = m_Root;
    if (m_Sel.m_Count == 1) {
        if (DGroup* selected = dynamic_cast<DGroup*>(m_Sel.GetAt(0))) {
            if (IsInTrash(selected))
                return nullptr;
            if (m_WndTree)
                m_WndTree->ClearSelection();
            else
                SelectionClear();
            parent = selected;
        }
    }
    DGroup* group = nullptr;
    try {
        group = new DGroup();
        group->m_Name = name;
        CompInsertUndo(group, 0, parent, 1, 0);
        if (m_WndTree && parent != m_Root)
            m_WndTree->RegenTree(1);
        m_Modified = 1;
        return group;
    } catch (...) {
        delete group;
        ShowTreatmentError();
        return nullptr;
    }
}

// Works as a toggle on a single selected group: choosing the active group again leaves none
// active. Choosing a standard group leaves the active group unchanged, so a standard group does
// not become active here.
void DCompTree::SetActiveGroup()
{
    if (m_Sel.m_Count != 1)
        return;
    DGroup* group = dynamic_cast<DGroup*>(m_Sel.GetAt(0));
    if (!group)
        return;
    try {
        m_Sel.Clear();
        if (group == m_ActiveGroup)
            m_ActiveGroup = nullptr;
        else if (!IsStandardGroup(group))
            m_ActiveGroup = group;
        if (m_WndTree)
            m_WndTree->RegenTree(1);
    } catch (...) {
        ShowTreatmentError();
    }
}

DComp* DCompTree::GetCompFromName(const char16_t* name, int searchTrash, int searchTemp, int matchGroups)
{
    if (!name)
        throw E_InconsistentValue();
    const std::u16string wanted(name);
    // The search goes level by level, so of several components with the same name the one nearest
    // the root is found. The root itself is not compared.
    std::deque<DGroup*> queue{m_Root};
    while (!queue.empty()) {
        DGroup* group = queue.front();
        queue.pop_front();
        for (unsigned long i = 0; i < group->m_Children.m_Count; ++i) {
            DComp* child = group->m_Children.GetAt(i);
            DGroup* sub = dynamic_cast<DGroup*>(child);
            if (!sub) {
                if (Text(child->m_Name) == wanted)
                    return child;
                continue;
            }
            if (matchGroups && Text(sub->m_Name) == wanted)
                return sub;
            // The two flags control only whether the contents of the bin and of the temporary
            // group are searched. With matchGroups these groups can still be found by their own
            // names.
            if (sub == m_GroupTrash ? searchTrash != 0 : sub == m_GroupTemp ? searchTemp != 0 : true)
                queue.push_back(sub);
        }
    }
    return nullptr;
}

namespace {

struct Recolour {
    DCompTree* document;
    unsigned int flags;
    unsigned long last;
};

// Each colour recolours only what the previous one coloured (anything while
// no colour has been applied yet), so a preview never repaints components
// that had another colour when the dialog opened.
void ApplyColour(unsigned long color, void* data)
{
    Recolour* r = static_cast<Recolour*>(data);
    if (color == r->last)
        return;
    // If the user tries 0x0000FF and then 0x00FF00, the second call recolours only what now has
    // 0x0000FF. The last colour advances only when the tree reports 0, so after a failure the next
    // try still matches the colour applied before it.
    const unsigned long match = (r->last & 0xFF000000ul) ? VTN_ANY_COLOR : r->last;
    if (r->document->m_Root->SetObjectColor(color, match, r->flags) == 0)
        r->last = color;
    r->document->Invalidate(0);
}

}  // namespace

// Works in two ways. If a colour or a match is given, the change is applied directly. If both are
// VTN_ANY_COLOR, the colour dialog opens and ApplyColour recolours the tree for each colour it
// passes on. The result is 0 on success or OK and 1 otherwise.
long DCompTree::SetObjectColor(unsigned long color, unsigned long match, unsigned int flags)
{
    if (color != VTN_ANY_COLOR || match != VTN_ANY_COLOR) {
        if (m_Root->SetObjectColor(color, match, flags) == 0) {
            if (m_CurScene)
                m_CurScene->InvalidateRect(0);
            return 0;
        }
        return 1;
    }
    unsigned long current = m_Root->GetColor(flags);
    if (current == VTN_NO_COLOR && (flags & 2)) {
        CVtnDCompApp::MessageBeep(0xFFFFFFFF);
        return 1;
    }
    // No single colour can be offered here, so after a beep the dialog starts from a fixed one.
    if (current == VTN_ANY_COLOR) {
        CVtnDCompApp::MessageBeep(0xFFFFFFFF);
        current = 0x4808080;
    }
    // Flags outside 1 to 3 become 0, so 5 is passed on as 0. The structure lives on this stack
    // frame, so the callback may use it only until ChooseColor returns.
    Recolour data{this, flags >= 1 && flags <= 3 ? flags : 0u, VTN_ANY_COLOR};
    VtnDCompUi* ui = CVtnDCompApp::Get().m_Ui;
    // A program that has installed no user interface gets the same answer as a cancelled dialog.
    const int answer = ui ? ui->ChooseColor(current, 2, &ApplyColour, &data) : VTN_IDCANCEL;
    return answer == VTN_IDOK ? 0 : 1;
}

// Picks the frame colour that stands out best: each candidate is rated by its distance to the
// nearest background colour, and the highest rating wins. Background types 1 and 2 have two
// colours to stay clear of, the others one. It has to be called again after a background change.
void DCompTree::UpdateFrameColor()
{
    unsigned long background[2] = {m_BackColor1, m_BackColor2};
    const int n = (m_BackType == 1 || m_BackType == 2) ? 2 : 1;
    const unsigned long candidates[3] = {0xFFFFFF, 0x000000, 0x0000FF};
    float best = -1.0f;
    for (unsigned long c : candidates) {
        float nearest = 1e30f;
        for (int i = 0; i < n; ++i)
            nearest = std::min(nearest, DAspect::ColorDistance(c, background[i]));
        // The comparison is strict, so the earlier candidate wins a tie: ratings of 10, 40 and 40
        // choose the second. Starting at -1 lets the first candidate in even at distance 0.
        if (nearest > best) {
            best = nearest;
            m_FrameColor = c;
        }
    }
}

void DCompTree::SetRepresentation(RepresentationType mode)
{
    if (m_SelComp.m_Count > 0) {
        // The loop runs over a copy because SelectionRemove takes each component out of m_SelComp,
        // which would shift the positions still to be visited. The components end up deselected.
        TableSimpleOf<DComp> copy(m_SelComp);
        for (unsigned long i = 0; i < copy.m_Count; ++i) {
            copy.GetAt(i)->SetShadingType(mode);
            SelectionRemove(copy.GetAt(i));
        }
    } else {
        // With no component selected, the mode becomes the document's own and is applied to the
        // whole tree. Only modes up to 6 are also stored as the preference for later documents.
        m_Representation = mode;
        if (mode <= 6)
            PrefGlobal.m_RepresType = mode;
        m_Root->SetShadingType(mode);
    }
    Invalidate(0);
}

// --- Selection ---

void* DCompTree::KindTable(int kind)
{
    // Callers cast the returned address straight to TableSimple*, so each typed table must have
    // its TableSimple part at its very start. Kinds after KIND_DT_SURFACE have no table and give
    // null; the loops over kinds stop there, so they can use the result unchecked.
    switch (kind) {
    case KIND_DCLOUD:
        return &m_SelCloud;
    case KIND_DPOINT:
        return &m_SelPoint;
    case KIND_DMULTILINE:
        return &m_SelMultiLine;
    case KIND_DSETMULTILINE:
        return &m_SelSetMultiLine;
    case KIND_DPOLYHEDRON:
        return &m_SelPoly;
    case KIND_DSURF:
        return &m_SelSurf;
    case KIND_DLABEL:
        return &m_SelLabel;
    case KIND_DT_EDGE:
        return &m_SelEdge;
    case KIND_DT_WIRE:
        return &m_SelWire;
    case KIND_DT_SURFACE:
        return &m_SelCADSurf;
    default:
        return nullptr;
    }
}

// Adds (op 1) or removes (op 0) a component in the selection tables, without touching the tree
// items. The result is -1 when nothing was done or it failed. Otherwise it is the index in the
// parent for an insertion, and the former position in m_Sel for a removal.
int DCompTree::SelectionUpdate(DComp* comp, int op)
{
    if ((op != 0 && op != 1) || !comp)
        return -1;
    int result;
    if (op == 1) {
        if (!m_Sel.insert(comp))
            return -1;
        // Only an unselected component moves to state 2; another state that is already set is
        // kept.
        if (comp->m_SelectionState == 0)
            comp->m_SelectionState = 2;
        result = static_cast<int>(comp->m_IndexInParent);
    } else {
        void** slot = m_Sel.IsPresent(comp);
        if (!slot)
            return -1;
        // The table's elements begin at m_Start within its slots, so the offset must be
        // subtracted: with m_Start at 3, the element in slot 5 is at position 2.
        result = static_cast<int>(slot - (m_Sel.m_Slots + m_Sel.m_Start));
        m_Sel.RemoveElm(static_cast<unsigned long>(result), 1);
        comp->m_SelectionState = 0;
    }
    try {
        // Groups and direct children of the recycle bin are recorded in m_Sel alone, so commands
        // working on m_SelComp or the kind tables do not meet them.
        if (dynamic_cast<DGroup*>(comp) || comp->m_Parent == m_GroupTrash)
            return result;
        if (op == 1)
            m_SelComp.RecordNewElm_I(comp);
        else
            m_SelComp.RemoveElm(comp, 1);
        // The first kind that matches decides the table (KIND_DCLOUD .. KIND_DT_SURFACE).
        for (int kind = KIND_DCLOUD; kind <= KIND_DT_SURFACE; ++kind) {
            void* asKind = VtnAsKind(comp, static_cast<DCompKind>(kind));
            if (!asKind)
                continue;
            TableSimple* table = static_cast<TableSimple*>(KindTable(kind));
            // Content is required only for insertion. Removal is attempted regardless, so a
            // component that lost its entity while selected does not leave a stale pointer behind.
            if (op == 0)
                table->RemoveElm(asKind, 1);
            else if (VtnHasContent(comp, static_cast<DCompKind>(kind)))
                table->RecordNewElm_I(asKind);
            break;
        }
    } catch (...) {
        // m_Sel was filled before the step that threw, so the insertion is undone there and the
        // tree window rebuilt.
        if (op == 1)
            m_Sel.RemoveElm(comp, 1);
        if (m_WndTree)
            m_WndTree->RegenTree(1);
        return -1;
    }
    return result;
}

int DCompTree::SelectionInsert(VtnDocTreeItem item)
{
    if (!m_WndTree || !item)
        return 0;
    DComp* comp = m_WndTree->GetItemComp(item);
    if (!comp)
        return 0;
    // The result tells about the table of tree items, not about m_Sel, whose update is not
    // reported.
    const int result = static_cast<int>(m_SelTreeItems.insert(item));
    SelectionUpdate(comp, 1);
    m_WndTree->SetItemSelected(item, true);
    return result;
}

int DCompTree::SelectionInsert(DComp* comp)
{
    if (m_WndTree) {
        if (VtnDocTreeItem item = m_WndTree->FindItem(comp)) {
            m_SelTreeItems.insert(item);
            m_WndTree->SetItemSelected(item, true);
        }
    }
    // Gives 1 only if the component was newly selected; one that was already in m_Sel gives 0. A
    // component without a row in the window is selected all the same.
    return SelectionUpdate(comp, 1) >= 0 ? 1 : 0;
}

void DCompTree::SelectionInsert(TableSimpleOf<DComp>& comps)
{
    if (comps.m_Count == 0)
        return;
    if (comps.m_Count == 1) {
        SelectionInsert(comps.GetAt(0));
        return;
    }
    if (m_WndTree) {
        TableSimpleOf<DComp> listed;
        TableSimpleOf<void> items;
        // The rows are listed once for the whole batch instead of being searched for each
        // component. The two tables run in parallel, so the position found in listed is also the
        // position of the row in items.
        m_WndTree->ListItems(listed, items);
        for (unsigned long i = 0; i < comps.m_Count; ++i) {
            DComp* comp = comps.GetAt(i);
            if (void** slot = listed.IsPresent(comp)) {
                VtnDocTreeItem item = items.GetAt(static_cast<unsigned long>(slot - (listed.m_Slots + listed.m_Start)));
                m_SelTreeItems.insert(item);
                m_WndTree->SetItemSelected(item, true);
            }
            SelectionUpdate(comp, 1);
        }
        return;
    }
    for (unsigned long i = 0; i < comps.m_Count; ++i)
        SelectionUpdate(comps.GetAt(i), 1);
}

int DCompTree::SelectionRemove(VtnDocTreeItem item)
{
    if (!item)
        return 0;
    const int result = static_cast<int>(m_SelTreeItems.RemoveElm(item, 1));
    // The window is what maps an item to its component, so without it only the item table changes.
    if (m_WndTree) {
        if (DComp* comp = m_WndTree->GetItemComp(item))
            SelectionUpdate(comp, 0);
        m_WndTree->SetItemSelected(item, false);
    }
    return result;
}

int DCompTree::SelectionRemove(DComp* comp)
{
    void** slot = m_Sel.IsPresent(comp);
    if (!slot)
        return 0;
    // The position must be taken before SelectionUpdate, which removes the component from m_Sel
    // and makes it unobtainable.
    const unsigned long position = static_cast<unsigned long>(slot - (m_Sel.m_Slots + m_Sel.m_Start));
    SelectionUpdate(comp, 0);
    if (m_WndTree) {
        VtnDocTreeItem item = m_SelTreeItems.GetAt(position);
        // The item at the same position is only a quick first try, since components without a row
        // put the two tables out of step. It is used only if the window confirms that it shows
        // this component; otherwise the row is searched for.
        if (!item || m_WndTree->GetItemComp(item) != comp)
            item = m_WndTree->FindItem(comp);
        if (item) {
            m_SelTreeItems.RemoveElm(item, 1);
            m_WndTree->SetItemSelected(item, false);
        }
    }
    return 1;
}

void DCompTree::SelectionClear()
{
    if (m_SelTreeItems.m_Count > 0 || m_Sel.m_Count > 0)
        Invalidate(0);
    if (m_WndTree) {
        while (m_SelTreeItems.m_Count > 0) {
            const unsigned long before = m_SelTreeItems.m_Count;
            SelectionRemove(m_SelTreeItems.GetAt(0));
            // If a removal did not shrink the table, the entry is dropped directly; otherwise the
            // loop would never end. The suffix in 0UL selects the overload that takes a position,
            // not the one that takes a pointer.
            if (m_SelTreeItems.m_Count == before)
                m_SelTreeItems.RemoveElm(0UL, 1);
        }
    } else {
        m_SelTreeItems.Clear();
    }
    // What remains are components selected without a tree item, or all of them when there is no
    // window.
    while (m_Sel.m_Count > 0) {
        const unsigned long before = m_Sel.m_Count;
        SelectionRemove(m_Sel.GetAt(0));
        if (m_Sel.m_Count == before)
            m_Sel.RemoveElm(0UL, 1);
    }
    m_SelComp.Clear();
    for (int kind = KIND_DCLOUD; kind <= KIND_DT_SURFACE; ++kind)
        static_cast<TableSimple*>(KindTable(kind))->Clear();
}

void DCompTree::HideSel(const OpenGLScene* view)
{
    const long mark = UndoStackClear();
    // A copy keeps the loop independent of changes to m_Sel. Direct children of the recycle bin
    // and components already hidden in this view are left out, so they add no undo entry.
    TableSimpleOf<DComp> copy(m_Sel);
    for (unsigned long i = 0; i < copy.m_Count; ++i) {
        DComp* comp = copy.GetAt(i);
        if (comp->m_Parent == m_GroupTrash || !comp->IsVisible(view))
            continue;
        // The aspect is recorded before the visibility changes, so the undo entry is made from the
        // former state. SetInvisible gets false for its undo argument because the recording is
        // done here.
        CompAspectUndo(comp);
        comp->SetInvisible(false, view);
    }
    UndoStackMerge(static_cast<unsigned int>(mark));
    SelectionClear();
    Invalidate(0);
}

void DCompTree::DisplaySel(const OpenGLScene* view)
{
    const long mark = UndoStackClear();
    TableSimpleOf<DComp> copy(m_Sel);
    for (unsigned long i = 0; i < copy.m_Count; ++i) {
        DComp* comp = copy.GetAt(i);
        // Groups are handled even when they do not report themselves invisible; other components
        // only when they are hidden in this view. Unlike HideSel, the selection is kept
        // afterwards.
        if (!comp->IsInvisible(view) && !dynamic_cast<DGroup*>(comp))
            continue;
        CompAspectUndo(comp);
        comp->SetVisible(false, view);
    }
    UndoStackMerge(static_cast<unsigned int>(mark));
    Invalidate(0);
}
