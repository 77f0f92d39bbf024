/*
 * Runs a modeless mesh smoothing command with two tab pages: it smooths copies of the chosen
 * meshes, shows them in place of the hidden sources, and replaces the sources once the user
 * commits. m_Sources, m_Originals, m_SavedAspects and m_Previews are matched by index, so entry i
 * of each concerns the same mesh. Start fills the first three, ComputePreview or MakeBrushPreviews
 * fills the previews, and OnValid turns them into document meshes inside one undo step. Cancel
 * undoes as many steps as were committed and goes back to the originals. The view's mouse hooks
 * are passed to the page in front.
 */
#include "app/commands/mesh/DlgSmoothingMesh.h"

#include <deque>

#include "app/commands/mesh/DlgSmoothingMeshTab1.h"
#include "app/commands/mesh/DlgSmoothingMeshTab2.h"
#include "app/shell/CommandTable.h"
#include "app/shell/ShellState.h"
#include "app/shell/WndChild.h"
#include "core/measure/GSurf.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSurf.h"
#include "scene/document/CIniFile.h"
#include "scene/document/CommandKey.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/UndoScope.h"

namespace {

const CmdTextEntry kTexts[] = {
    {DlgSmoothingMesh::IdsMesh, "Mesh"},
    {DlgSmoothingMesh::IdsClassical, "Classical Smoothing"},
    {DlgSmoothingMesh::IdsReplace, "Replace a part"},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

// A null mesh is accepted, since the loop condition tests it before reading the triangles.
// Vertices are reached through their triangles, so one shared by several is simply reset several
// times.
void UnselectVertices(GPolyhedron* mesh)
{
    for (unsigned long t = 0; mesh && t < mesh->m_Triangles.GetCount(); ++t)
        for (GVertex1* v : mesh->m_Triangles.GetAt(t)->m_Vertex)
            v->SetAttribSelect(0);
}

}  // namespace

// Without a table, the document's selected meshes are used. Entries that have no m_Entity are
// skipped, and null is returned before any window is created when nothing remains.
std::unique_ptr<DlgSmoothingMesh> DlgSmoothingMesh::Start(DCompTree& doc, const TableSimpleOf<DPolyhedron>* meshes)
{
    const TableSimpleOf<DPolyhedron>& table = meshes ? *meshes : doc.m_SelPoly;
    auto dialog = std::make_unique<DlgSmoothingMesh>(doc);
    for (unsigned long i = 0; i < table.m_Count; ++i)
        if (table.GetAt(i)->m_Entity)
            dialog->m_Sources.RecordNewElm(table.GetAt(i));
    if (dialog->m_Sources.m_Count == 0)
        return nullptr;
    for (unsigned long i = 0; i < dialog->m_Sources.m_Count; ++i) {
        dialog->m_Originals.RecordNewElm_I(dialog->m_Sources.GetAt(i));
        // Only the DAspect part of the mesh is copied. It is the state OnValid, OnOkExit and
        // OnStop write back, so it has to be taken before any preview changes the source.
        dialog->m_SavedAspects.push_back(static_cast<const DAspect&>(*dialog->m_Sources.GetAt(i)));
    }
    dialog->Create();
    dialog->ShowWindow(true);
    dialog->CollectPickableMeshes();
    return dialog;
}

DlgSmoothingMesh::DlgSmoothingMesh(DCompTree& doc) : CmdModelessDialog(IDD, "Smooth mesh", &doc), m_Doc(doc)
{
    m_Page1 = std::make_unique<DlgSmoothingMeshTab1>(this);
    m_Page2 = std::make_unique<DlgSmoothingMeshTab2>(this);
    // The pages are laid out after the window is fitted: the template's
    // extent keeps room for the taller one and the buttons under it.
    TemplateSize(250, 330);
    AddTab(IDC_TAB);
    // Without the button pictures each button carries its caption; the
    // labels beside them stay empty and follow their button.
    AddButton(IDC_PREVIEW, "Preview");
    AddLabel(IDC_LABEL_PREVIEW, "", VtnStyleSameRow);
    AddButton(IDC_VALID, "Valid", VtnStyleSameRow);
    AddLabel(IDC_LABEL_VALID, "", VtnStyleSameRow);
    AddButton(IDC_UNDO, "Undo", VtnStyleSameRow);
    AddLabel(IDC_LABEL_UNDO, "", VtnStyleSameRow);
    AddButton(IDC_OK_EXIT, "OK && Exit", VtnStyleSameRow);
    AddLabel(IDC_LABEL_OK_EXIT, "", VtnStyleSameRow);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
    AddLabel(IDC_LABEL_CANCEL, "", VtnStyleSameRow);
    OnClicked(IDC_PREVIEW, [this] { OnPreview(); });
    OnClicked(IDC_VALID, [this] { OnValid(); });
    OnClicked(IDC_UNDO, [this] { OnUndo(); });
    OnClicked(IDC_OK_EXIT, [this] { OnOkExit(); });

    // The page is looked up at each event rather than captured, so the three mouse hooks follow
    // the tab in front and do nothing once the command has stopped.
    AddHook(doc.m_LButtonDownKeys, 0, [this](CommandKey& k) {
        if (DlgSmoothingMeshTab* page = HookedPage())
            page->OnButtonDown(&k);
    });
    AddHook(doc.m_LButtonUpKeys, 0, [this](CommandKey& k) {
        if (DlgSmoothingMeshTab* page = HookedPage())
            page->OnButtonUp(&k);
    });
    AddHook(doc.m_MouseMoveKeys, 0, [this](CommandKey& k) {
        if (DlgSmoothingMeshTab* page = HookedPage())
            page->OnMouseMove(&k);
    });
    AddHook(doc.m_KeyDownKeys, 27, [this](CommandKey&) { OnCancel(); });
}

// Ending is done here and not left to the base class, whose destructor could no longer reach this
// class's OnStop or its pages.
DlgSmoothingMesh::~DlgSmoothingMesh() { EndInDestructor(); }

bool DlgSmoothingMesh::OnInitDialog()
{
    m_Tabs.Attach(*this, IDC_TAB, [this](int index) { OnPageSelected(index); });
    m_Tabs.AddPage(*m_Page1, Text(IdsClassical));
    m_Tabs.AddPage(*m_Page2, Text(IdsReplace));
    VtnDialog::OnInitDialog();
    ShowCommitButtons(false, false);
    // The first page is started by hand, because OnPageSelected does nothing for index 0 while
    // m_CurrentPage is already 0.
    m_Page1->OnShown();
    return true;
}

void DlgSmoothingMesh::OnDestroy()
{
    // The pages' windows go before the tab control that holds them.
    if (m_Page1)
        m_Page1->DestroyWindow();
    if (m_Page2)
        m_Page2->DestroyWindow();
}

void DlgSmoothingMesh::OnPageSelected(int index)
{
    // The page being left gives up its cursor or is told it is hidden before the other one is
    // shown, so the two are not active in the view together.
    if (index == 1) {
        m_PageHeights[0] = 0;
        m_Page1->DeleteCursor();
        m_Page2->OnShown();
    } else if (m_CurrentPage != 0) {
        m_Page2->OnHidden();
        m_Page1->OnShown();
    }
}

DlgSmoothingMeshTab* DlgSmoothingMesh::HookedPage()
{
    if (Stopped())
        return nullptr;
    if (m_CurrentPage == 1)
        return m_Page2.get();
    return m_Page1.get();
}

void DlgSmoothingMesh::ShowCommitButtons(bool valid, bool undo)
{
    ShowItem(IDC_VALID, valid);
    ShowItem(IDC_LABEL_VALID, valid);
    ShowItem(IDC_UNDO, undo);
    ShowItem(IDC_LABEL_UNDO, undo);
}

// Walks the visible tree breadth first from the root and the temporary group and gathers the
// meshes that can be picked. A hidden group is not queued, so a visible mesh inside it is left out
// as well. Wireframe items are skipped, and a surface contributes each mesh of its table. The list
// is a snapshot: later changes to the tree do not update it.
void DlgSmoothingMesh::CollectPickableMeshes()
{
    m_Pickable.Clear();
    std::deque<DGroup*> queue;
    for (DGroup* g : {m_Doc.m_Root, m_Doc.m_GroupTemp})
        if (g)
            queue.push_back(g);
    while (!queue.empty()) {
        DGroup* group = queue.front();
        queue.pop_front();
        for (unsigned long i = group->m_Children.m_Count; i-- > 0;) {
            DComp* comp = group->m_Children.GetAt(i);
            if (!comp->IsVisible(nullptr))
                continue;
            if (auto* g = dynamic_cast<DGroup*>(comp)) {
                queue.push_back(g);
            } else if (auto* mesh = dynamic_cast<DPolyhedron*>(comp)) {
                if (mesh->m_Entity && mesh->m_Representation != REPR_WIRE)
                    m_Pickable.RecordNewElm(mesh->m_Entity);
            } else if (auto* surf = dynamic_cast<DSurf*>(comp)) {
                if (surf->m_Entity && surf->m_Representation != REPR_WIRE) {
                    TableSimpleOf<GPolyhedron> meshes = surf->m_Entity->GetPolyTable(0);
                    for (unsigned long k = 0; k < meshes.m_Count; ++k)
                        m_Pickable.RecordNewElm(meshes.GetAt(k));
                }
            }
        }
    }
}

void DlgSmoothingMesh::DeletePreview(DPolyhedron* preview)
{
    // A preview may never have been inserted in the tree, for example when it was computed but not
    // shown. One that was inserted must leave its parent before it is deleted, or the group would
    // keep a dangling pointer.
    if (preview->m_Parent)
        m_Doc.CompRemove(preview, 0);
    delete preview;
}

void DlgSmoothingMesh::DeletePreviews()
{
    for (unsigned long i = m_Previews.m_Count; i-- > 0;)
        DeletePreview(m_Previews.GetAt(i));
    m_Previews.Clear();
}

// Brings the hidden sources back, resets their selection state and deletes the previews. With no
// previews it returns at once and leaves the sources as they are; the view is redrawn only if a
// source had been hidden.
void DlgSmoothingMesh::DiscardPreview()
{
    if (m_Previews.m_Count == 0)
        return;
    bool shown = false;
    for (unsigned long i = 0; i < m_Sources.m_Count; ++i) {
        DPolyhedron* source = m_Sources.GetAt(i);
        if (!source->IsVisible(nullptr)) {
            source->SetVisible(false, nullptr);
            shown = true;
        }
        source->m_SelectionState = 0;
    }
    DeletePreviews();
    if (shown)
        m_Doc.Invalidate(0);
}

// Smooths a copy of each source and leaves one preview per source in m_Previews, without
// displaying them. If the page's fields cannot be read it returns first, so the existing preview
// stays.
void DlgSmoothingMesh::ComputePreview()
{
    if (!m_Page1->UpdateData(true))
        return;
    DiscardPreview();
    const CmdAliveToken alive = AliveToken();
    for (unsigned long i = 0; i < m_Sources.m_Count; ++i) {
        DPolyhedron* source = m_Sources.GetAt(i);
        GPolyhedron* mesh = source->m_Entity;
        // Declared outside the try so that the handler can free a half-smoothed copy. If
        // OptimStruct or the copy itself throws, it is still null and the delete does nothing.
        GPolyhedron* copy = nullptr;
        try {
            // This works on the source mesh itself, before it is copied, so the copy starts from
            // the result.
            mesh->OptimStruct(0, 1, nullptr);
            source->m_SelectionState = 1;
            copy = new GPolyhedron(*mesh);
            {
                CmdThermometer progress;
                // OnCancel reaches the running computation through this pointer to a local object.
                // It is cleared before the object goes out of scope, and in the handler when an
                // exception has already destroyed it.
                m_Progress = &progress;
                m_Page1->SmoothMesh(*copy, &progress);
                m_Progress = nullptr;
            }
            m_Previews.RecordNewElm_I(new DPolyhedron(copy));
        } catch (...) {
            m_Progress = nullptr;
            delete copy;
            // Our own Cancel stopped the computation: nothing to tell.
            if (m_Cancelling || !alive)
                return;
            CmdFailure::ShowCurrent();
            if (Stopped() || m_Sources.m_Count < 2)
                return;
            // An unsmoothed copy fills the place of the mesh that failed, to keep the lists
            // matched by index. With three sources and a failure on the second, there are still
            // three previews and the third still belongs to the third source. A single source has
            // nothing else to show, so that case returned above.
            m_Previews.RecordNewElm_I(new DPolyhedron(new GPolyhedron(*mesh)));
        }
    }
    ShowItem(IDC_VALID, true);
    ShowItem(IDC_LABEL_VALID, true);
}

void DlgSmoothingMesh::ShowPreview()
{
    // The counts differ after a computation that failed or was interrupted. Going on would hide
    // sources that have no preview to stand for them.
    if (m_Previews.m_Count != m_Sources.m_Count)
        return;
    try {
        for (unsigned long i = 0; i < m_Previews.m_Count; ++i) {
            DPolyhedron* preview = m_Previews.GetAt(i);
            DPolyhedron* source = m_Sources.GetAt(i);
            // The aspect is copied before the source is hidden, so that what hiding changes in the
            // source does not reach the preview.
            static_cast<DAspect&>(*preview) = static_cast<const DAspect&>(*source);
            source->SetInvisible(false, nullptr);
            if (!preview->m_Parent)
                m_Doc.m_GroupTemp->Insert(preview, 0);
        }
    } catch (...) {
        return;
    }
    m_Doc.Invalidate(0);
}

// Puts an unsmoothed, flat-shaded copy in place of each source, for the brush to work on. It
// appends to m_Previews, so the list must be empty on entry or the indices no longer match;
// OnValid and OnUndo both empty it first.
void DlgSmoothingMesh::MakeBrushPreviews()
{
    for (unsigned long i = 0; i < m_Sources.m_Count; ++i) {
        DPolyhedron* source = m_Sources.GetAt(i);
        auto* preview = new DPolyhedron(*source);
        m_Previews.RecordNewElm_I(preview);
        source->SetInvisible(false, nullptr);
        m_Doc.m_GroupTemp->Insert(preview, 0);
        preview->SetShadingType(REPR_FLAT);
        UnselectVertices(preview->m_Entity);
    }
    m_Doc.Invalidate(0);
}

void DlgSmoothingMesh::OnPreview()
{
    // A second click can arrive while the computation is still running; it only beeps, because
    // starting again would discard the previews being built.
    if (m_Computing) {
        VtnUi::MessageBeep(MB_ICONINFORMATION);
        return;
    }
    m_Computing = 1;
    ComputePreview();
    m_Computing = 0;
    // A cancel during the computation only raised m_Cancelling and asked for a stop. It is
    // completed here, after the computation has returned and m_Computing is cleared.
    if (m_Cancelling) {
        FinishCancel();
        return;
    }
    if (!Stopped())
        ShowPreview();
}

// Ends the command without undoing anything: results already committed stay, as only FinishCancel
// takes them back.
void DlgSmoothingMesh::FailPicking(const char* error)
{
    VtnUi::MessageBox(error, MB_ICONERROR);
    Stop();
}

void DlgSmoothingMesh::OnValid()
{
    if (m_Previews.m_Count == 0)
        return;
    {
        // The inner block closes the scope before m_CommitCount is raised, so all the replacements
        // of one commit form a single step and the count matches the number of steps to undo.
        UndoScope step(m_Doc);
        TableSimpleOf<DPolyhedron> old;
        for (unsigned long i = 0; i < m_Sources.m_Count; ++i) {
            DPolyhedron* source = m_Sources.GetAt(i);
            source->DeleteDisplayList();
            if (i < m_SavedAspects.size())
                static_cast<DAspect&>(*source) = m_SavedAspects[i];
            old.RecordNewElm_I(source);
        }
        // The old meshes are held in a local table because m_Sources is refilled below with their
        // replacements, in the same order. m_SavedAspects therefore still fits by index, and a
        // further commit starts from the new meshes.
        m_Sources.Clear();
        m_Page2->ClearCuts();
        const VtnString base = VtnString::FromUtf8((Text(IdsMesh) + " ").c_str());
        // Results of the second page, or of mode 1 on the first, are given flat shading, as the
        // brush previews are.
        const bool flat = m_CurrentPage != 0 || m_Page1->m_Mode == 1;
        for (unsigned long i = 0; i < m_Previews.m_Count && i < old.m_Count; ++i) {
            DPolyhedron* preview = m_Previews.GetAt(i);
            DPolyhedron* source = old.GetAt(i);
            // The replaced mesh goes to the recycle bin as it was shown.
            if (!source->IsVisible(nullptr))
                source->SetVisible(false, nullptr);
            m_Doc.CompMoveInTrash(source, 0);
            // The document receives a copy, so the preview stays in m_Previews and is deleted
            // separately.
            auto* comp = new DPolyhedron(*preview);
            comp->SetName(base.m_Wide);
            comp->MakeGenericName(*m_Doc.m_Root, m_Doc.m_GroupTrash, nullptr, 0);
            static_cast<DAspect&>(*comp) = static_cast<const DAspect&>(*source);
            m_Sources.RecordNewElm_I(comp);
            m_Doc.CompInsertUndo(comp, 0, 0, 0);
            comp->DeleteDisplayList();
            if (flat)
                comp->SetShadingType(REPR_FLAT);
            // OK && Exit can commit previews that were computed but never displayed; those have no
            // parent to be removed from.
            if (preview->m_Parent)
                m_Doc.CompRemove(preview, 0);
            preview->SetInvisible(false, nullptr);
        }
    }
    ++m_CommitCount;
    m_Modified = 0;
    // Brush mode goes on after a commit, so fresh previews are made from the meshes just inserted.
    if (m_CurrentPage != 1 && m_Page1->m_Mode == 1) {
        DeletePreviews();
        MakeBrushPreviews();
    }
    m_Doc.RePaint(3);
    ShowCommitButtons(false, false);
}

// Drops the uncommitted preview only; steps already committed are untouched. In brush mode new
// copies of the sources replace it at once, so that work can continue.
void DlgSmoothingMesh::OnUndo()
{
    for (unsigned long i = 0; i < m_Sources.m_Count; ++i)
        m_Sources.GetAt(i)->DeleteDisplayList();
    DiscardPreview();
    m_Page2->ClearCuts();
    if (m_CurrentPage != 1 && m_Page1->m_Mode == 1)
        MakeBrushPreviews();
    ShowItem(IDC_UNDO, false);
    ShowItem(IDC_LABEL_UNDO, false);
}

void DlgSmoothingMesh::OnOkExit()
{
    // In these modes the preview is edited by hand and cannot be recomputed, so a visible Valid
    // button serves as the sign that there is work to commit.
    if (m_CurrentPage != 0 || m_Page1->m_Mode == 1) {
        if (IsItemVisible(IDC_VALID))
            OnValid();
    } else {
        // Classical smoothing commits even if Preview was never pressed. With one source and no
        // preview, 0 differs from 1, so the preview is computed first.
        if (m_Modified || m_Previews.m_Count != m_Sources.m_Count) {
            ComputePreview();
            // The command may have been stopped during the computation, and then there is nothing
            // left to commit or save.
            if (Stopped())
                return;
        }
        OnValid();
    }
    for (unsigned long i = 0; i < m_Sources.m_Count; ++i) {
        DPolyhedron* source = m_Sources.GetAt(i);
        if (!source->IsVisible(nullptr))
            source->SetVisible(false, nullptr);
        if (i < m_SavedAspects.size())
            static_cast<DAspect&>(*source) = m_SavedAspects[i];
    }
    SaveSettings();
    Stop();
}

void DlgSmoothingMesh::OnCancel()
{
    // Entered once: the view's Escape hook and the button both come here.
    if (m_Cancelling)
        return;
    m_Cancelling = true;
    if (m_Computing) {
        // The computation stops at its next report (E_Escape); the preview
        // handler finishes the cancel once it has unwound.
        if (m_Progress)
            m_Progress->m_Cancel = 1;
        // The global flag is raised as well as the progress object's own, since m_Progress is null
        // between two meshes.
        ShellState::ProgressCancel() = 1;
        return;
    }
    FinishCancel();
}

void DlgSmoothingMesh::FinishCancel()
{
    try {
        // After two commits the count is 2 and two steps are undone, which brings back the
        // starting meshes. The count drops only after an Undo returns, so it stays true if one
        // throws.
        for (; m_CommitCount > 0; --m_CommitCount)
            m_Doc.Undo(false);
        // The committed results are gone with their steps: the sources are
        // the meshes the command started on again.
        m_Sources.Clear();
        for (unsigned long i = 0; i < m_Originals.m_Count; ++i)
            m_Sources.RecordNewElm_I(m_Originals.GetAt(i));
        // The previews are only detached here; OnStop deletes them.
        for (unsigned long i = 0; i < m_Previews.m_Count; ++i) {
            DPolyhedron* preview = m_Previews.GetAt(i);
            if (preview->m_Parent)
                m_Doc.CompRemove(preview, 0);
        }
    } catch (...) {
        CmdFailure::ShowUnknown();
    }
    Stop();
}

// Called from OnOkExit alone, so a cancelled command stores nothing. The slider value and the
// pencil size are written only when their option is 1; otherwise this call leaves their entries
// alone.
void DlgSmoothingMesh::SaveSettings()
{
    CIniFile ini{VtnString(kSection)};
    const DlgSmoothingMeshTab1& p1 = *m_Page1;
    const DlgSmoothingMeshTab2& p2 = *m_Page2;
    ini.Save(VtnString(u"m_SmoothingType"), p1.m_SmoothingType, kFlags);
    ini.Save(VtnString(u"m_MaxiDeviation"), p1.m_MaxiDeviation, kFlags);
    ini.Save(VtnString(u"m_NewVertexAngleMaxi"), p1.m_NewVertexAngleMaxi, kFlags);
    ini.Save(VtnString(u"m_NewVertexAngleMini"), p1.m_NewVertexAngleMini, kFlags);
    ini.Save(VtnString(u"m_ThinTriangles"), p1.m_ThinTriangles, kFlags);
    ini.Save(VtnString(u"m_AddPointsInside"), p2.m_AddPointsInside, kFlags);
    ini.Save(VtnString(u"m_MethodType"), p2.m_MethodType, kFlags);
    ini.Save(VtnString(u"m_CurvFill"), p2.m_CurvFill, kFlags);
    if (p2.m_CurvFill == 1)
        ini.Save(VtnString(u"m_SliderPencilValue"), p2.m_SliderPencilValue, kFlags);
    if (p2.m_MethodType == 1)
        ini.Save(VtnString(u"m_PencilSize"), p2.m_PencilSize, kFlags);
}

// Common clean-up for OK, Cancel and failure: the sources get their saved aspect and are made
// visible, and the previews, cursors and page work data go. The aspect is written first and
// visibility tested after it, so the saved aspect cannot leave a source hidden.
void DlgSmoothingMesh::OnStop()
{
    DiscardPreview();
    for (unsigned long i = 0; i < m_Sources.m_Count && i < m_SavedAspects.size(); ++i) {
        DPolyhedron* source = m_Sources.GetAt(i);
        static_cast<DAspect&>(*source) = m_SavedAspects[i];
        if (!source->IsVisible(nullptr))
            source->SetVisible(false, nullptr);
    }
    DeletePreviews();
    if (m_Page1)
        m_Page1->DeleteCursor();
    if (m_Page2) {
        m_Page2->DeleteCursor();
        m_Page2->m_Work.clear();
    }
    m_Doc.Invalidate(0);
}

namespace {

enum : int { ID_SMOOTH_MESH = 32803 };

void OnSmoothMesh(WndChild& child)
{
    if (auto dialog = DlgSmoothingMesh::Start(*child.GetTree())) {
        // The dialog is set to delete itself on closing before the pointer gives up ownership;
        // without the release it would be destroyed at the end of this block.
        dialog->DeleteOnClose();
        dialog.release();
    }
}

// Only the number of selected meshes is tested. Start also skips those without an m_Entity, so an
// enabled command can still open nothing.
void OnUpdateSmoothMesh(WndChild& child, VtnCmdUI& ui) { ui.Enable(child.GetTree()->m_SelPoly.m_Count > 0); }

const CommandRegistration s_SmoothMesh(ID_SMOOTH_MESH, &OnSmoothMesh, &OnUpdateSmoothMesh);

}  // namespace
