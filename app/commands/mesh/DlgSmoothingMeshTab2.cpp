/*
 * Cuts a marked zone out of working copies of the sources and fills the hole again, showing the
 * results as previews. The zone comes either from a freehand outline, handled when the button is
 * released, or from a circular brush that marks triangles during the drag. Both routes go through
 * PrepareWorkingCopies, Mark and ReplacePart, in that order. Entries of m_Work, the dialog's
 * sources and its previews correspond by index, so a mesh without a cut still gets an entry. The
 * cut triangles and seed points stay in m_Work, which lets RefillHoles repeat the filling with a
 * new weight without a new drawing.
 */
#include "app/commands/mesh/DlgSmoothingMeshTab2.h"

#include <cmath>
#include <cstdio>

#include "app/commands/mesh/DlgSmoothingMesh.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/CommandKey.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/VtnPickService.h"

namespace {

const CmdTextEntry kTexts[] = {
    {DlgSmoothingMeshTab2::IdsFreehand, "With a freehand drawing contour"},
    {DlgSmoothingMeshTab2::IdsPencil, "Inside a circle (pencil)"},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

constexpr unsigned long kStrokeColour = 0x0000FF;  // red

// For tables that own their elements, such as those the core returns; null is accepted. A table
// that merely refers to objects owned elsewhere must not be passed here.
template <class T>
void DeleteTable(TableSimpleOf<T>* table)
{
    if (!table)
        return;
    for (unsigned long i = 0; i < table->m_Count; ++i)
        delete table->GetAt(i);
    delete table;
}

}  // namespace

DlgSmoothingMeshTab2::DlgSmoothingMeshTab2(DlgSmoothingMesh* owner)
    : VtnDialog(IDD, "Replace a part"), DlgSmoothingMeshTab(owner)
{
    CIniFile ini{VtnString(DlgSmoothingMesh::kSection)};
    const unsigned long f = DlgSmoothingMesh::kFlags;
    m_MethodType = ini.Load(VtnString(u"m_MethodType"), 0L, f) == 1 ? 1 : 0;
    const long slider = ini.Load(VtnString(u"m_SliderPencilValue"), 1L, f);
    m_SliderPencilValue = slider >= 0 && slider <= 100 ? int(slider) : 1;
    const long size = ini.Load(VtnString(u"m_PencilSize"), long(BrushDiameter(m_SliderPencilValue)), f);
    // A stored size without a circle cursor, such as 20, is replaced by the diameter of the slider
    // position: position 1 gives 8.
    m_PencilSize = CircleCursor(int(size)).empty() ? BrushDiameter(m_SliderPencilValue) : int(size);
    m_AddPointsInside = ini.Load(VtnString(u"m_AddPointsInside"), 1L, f) == 0 ? 0 : 1;
    m_CurvFill = ini.Load(VtnString(u"m_CurvFill"), 1L, f) == 0 ? 0 : 1;

    AddComboBox(IDC_METHOD);
    AddGroupBox(IDC_GROUP_CUT, "Cutting parameters");
    AddSlider(IDC_CUT_BRUSH, 0, IDC_GROUP_CUT);
    AddLabel(IDC_CUT_BRUSH_LABEL, "", VtnStyleSameRow, IDC_GROUP_CUT);
    AddGroupBox(IDC_GROUP_FILL, "Filling parameters");
    AddCheckBox(IDC_ADD_POINTS, "Add new points inside hole", 0, IDC_GROUP_FILL);
    AddCheckBox(IDC_CURV_FILL, "Curvature filling", 0, IDC_GROUP_FILL);
    AddSlider(IDC_CURV_WEIGHT, 0, IDC_GROUP_FILL);
    AddPicture(IDC_CURV_SKETCH, 0, IDC_GROUP_FILL).Size(DlgFillHoleCurv::kWidth, DlgFillHoleCurv::kHeight);

    OnSelChange(IDC_METHOD, [this] { OnMethodChanged(); });
    OnScroll(IDC_CUT_BRUSH, [this] { OnCutBrushMoved(); });
    OnScroll(IDC_CURV_WEIGHT, [this] { OnWeightMoved(); });
}

DlgSmoothingMeshTab2::~DlgSmoothingMeshTab2()
{
    // A freehand outline waiting in the views ends with the page.
    if (DCompTree::s_PickService)
        DCompTree::s_PickService->EndLoop(1);
    DeleteCursor();
    if (IsWindow())
        DestroyWindow();
}

// The weights 0 and 0.001 stand for filling without curvature, 0.001 when points are added. A
// curvature weight equal to either is moved to 0.002 to keep the cases apart, so slider position 0
// gives 0.002, 150 gives 1.5 and -200 gives -2.
float DlgSmoothingMeshTab2::FillWeight(int addPointsInside, int curvFill, int position)
{
    if (!curvFill)
        return addPointsInside ? 0.001f : 0.0f;
    const float w = float(position) / 100.0f;
    return w == 0.0f || w == 0.001f ? 0.002f : w;
}

bool DlgSmoothingMeshTab2::OnInitDialog()
{
    ResetContent(IDC_METHOD);
    AddString(IDC_METHOD, Text(IdsFreehand));
    AddString(IDC_METHOD, Text(IdsPencil));
    SetRange(IDC_CUT_BRUSH, 0, 100);
    SetRange(IDC_CURV_WEIGHT, -200, 400);
    VtnDialog::OnInitDialog();
    ShowItem(IDC_CUT_BRUSH, m_MethodType == 1);
    ShowItem(IDC_CUT_BRUSH_LABEL, m_MethodType == 1);
    SetItemText(IDC_CUT_BRUSH_LABEL, std::to_string(m_PencilSize));
    m_Sketch.Link(this, IDC_CURV_SKETCH);
    // The tension has to be set before painting. The sketch uses the plain position over 100,
    // without the 0.002 substitution FillWeight makes.
    m_Sketch.SetTension(float(m_CurvPos) / 100.0f);
    m_Sketch.Paint();
    return true;
}

void DlgSmoothingMeshTab2::DoDataExchange(VtnDataExchange& dx)
{
    dx.ComboIndex(IDC_METHOD, m_MethodType);
    dx.Slider(IDC_CUT_BRUSH, m_SliderPencilValue);
    dx.Check(IDC_ADD_POINTS, m_AddPointsInside);
    dx.Check(IDC_CURV_FILL, m_CurvFill);
    dx.Slider(IDC_CURV_WEIGHT, m_CurvPos);
    if (dx.IsSaving()) {
        // Any index other than 1, including one that stands for no selection, becomes the freehand
        // method. The diameter follows the slider just for the pencil method, so a loaded size
        // survives an exchange in freehand mode.
        m_MethodType = m_MethodType == 1 ? 1 : 0;
        if (m_MethodType == 1)
            m_PencilSize = BrushDiameter(m_SliderPencilValue);
    }
}

void DlgSmoothingMeshTab2::OnShown()
{
    DlgSmoothingMesh& d = *m_Owner;
    d.ShowItem(DlgSmoothingMesh::IDC_PREVIEW, false);
    d.ShowItem(DlgSmoothingMesh::IDC_LABEL_PREVIEW, false);
    // When this page is already current, going on would reach OnMethodChanged, which discards the
    // pending previews.
    if (d.m_CurrentPage == 1)
        return;
    // The change of shading is temporary: the first page's OnSelectAll puts the saved aspects
    // back.
    for (unsigned long i = 0; i < d.m_Sources.m_Count; ++i)
        d.m_Sources.GetAt(i)->SetShadingType(REPR_FLAT);
    d.m_CurrentPage = 1;
    OnMethodChanged();
    d.m_Doc.Invalidate(0);
}

void DlgSmoothingMeshTab2::OnHidden() { DeleteCursor(); }

void DlgSmoothingMeshTab2::MakeMethodCursor()
{
    // Diameter 0 records that this cursor is no brush circle.
    if (m_MethodType == 0)
        MakeCursor(u"Cursor_pointing", 0);
    else
        MakeCursor(CircleCursor(m_PencilSize), m_PencilSize);
}

void DlgSmoothingMeshTab2::OnMethodChanged()
{
    // The method must be read from the combo box first, as everything below depends on it.
    // Previews made with the other method are discarded.
    UpdateData(true);
    DeleteCursor();
    ShowItem(IDC_CUT_BRUSH, m_MethodType == 1);
    ShowItem(IDC_CUT_BRUSH_LABEL, m_MethodType == 1);
    MakeMethodCursor();
    m_Owner->DiscardPreview();
}

void DlgSmoothingMeshTab2::OnCutBrushMoved()
{
    if (!UpdateData(true))
        return;
    const int diameter = BrushDiameter(m_SliderPencilValue);
    m_PencilSize = diameter;
    SetItemText(IDC_CUT_BRUSH_LABEL, std::to_string(diameter));
    // The cursor is replaced just when the pencil is in use and the diameter really changed; a
    // slide from 30 to 45 stays at 16.
    if (m_MethodType == 1 && diameter != m_CursorDiameter)
        MakeCursor(CircleCursor(diameter), diameter);
}

void DlgSmoothingMeshTab2::OnWeightMoved()
{
    if (!UpdateData(true))
        return;
    m_Sketch.SetTension(float(m_CurvPos) / 100.0f);
    m_Sketch.Paint();
    // The window layer reports the slider once per move, the release
    // included: the holes are filled again with each new weight.
    RefillHoles();
}

// With the borders empty, RefillHoles finds nothing to do, so moving the weight slider has no
// effect until the next cut. The working meshes themselves are kept.
void DlgSmoothingMeshTab2::ClearCuts()
{
    for (auto& w : m_Work) {
        w->border.Clear();
        w->seeds.Clear();
    }
}

// Starts each drawing from the sources as they are now, dropping uncommitted results and old
// marks. The meshes are copied because the smoothing in ReplacePart changes them in place.
void DlgSmoothingMeshTab2::PrepareWorkingCopies()
{
    DlgSmoothingMesh& d = *m_Owner;
    m_Work.clear();
    d.DiscardPreview();
    for (unsigned long i = 0; i < d.m_Sources.m_Count; ++i) {
        auto w = std::make_unique<WorkCopy>();
        if (const GPolyhedron* mesh = d.m_Sources.GetAt(i)->m_Entity)
            w->mesh = std::make_unique<GPolyhedron>(*mesh);
        // An entry is added even when the source has no mesh, otherwise later entries would no
        // longer match m_Sources by index.
        m_Work.push_back(std::move(w));
    }
    d.CollectPickableMeshes();
}

// Marks triangles of the working copies by clearing their bit 0, which ReplacePart reads later, so
// no list of picked triangles is requested. Marks from successive calls add up. False means the
// command has been ended and the caller must return without using the dialog or page again.
bool DlgSmoothingMeshTab2::Mark(const GMultiLine& stroke, float radius, const double dir[3])
{
    DlgSmoothingMesh& d = *m_Owner;
    TableSimpleOf<GPolyhedron> meshes;
    for (auto& w : m_Work)
        if (w->mesh)
            meshes.RecordNewElm_I(w->mesh.get());
    char error[256] = {};
    const long found =
        GPolyhedron::GetTriInPolygonRT(meshes, &d.m_Pickable, stroke, radius, dir, nullptr, nullptr, 159, error);
    if (found == 2 || found == 3) {
        d.FailPicking(error);
        return false;
    }
    if (found == 0)
        d.m_Doc.Invalidate(0);
    return true;
}

void DlgSmoothingMeshTab2::OnButtonDown(CommandKey* key)
{
    DCompTree& doc = m_Owner->m_Doc;
    if (m_MethodType == 0) {
        m_Stroke.Clear();
        if (doc.m_CurScene)
            doc.m_CurScene->RestoreImage();
    } else {
        // The brush marks during the drag and needs its copies at the press. The freehand method
        // makes them on release, once a usable contour is known.
        PrepareWorkingCopies();
    }
    m_LastPoint = doc.Get3DCoorFromMouse(GPointDouble(key->m_X, key->m_Y, 0), 1, 0, 0);
}

void DlgSmoothingMeshTab2::OnMouseMove(CommandKey* key)
{
    DCompTree& doc = m_Owner->m_Doc;
    OpenGLScene* view = doc.m_CurScene;
    if (!view)
        return;
    if (!LeftOnly(key->m_Key)) {
        // Moving without the left button alone held abandons the outline, so points from a broken
        // drag do not join the next one.
        if (m_MethodType == 0)
            m_Stroke.Clear();
        return;
    }
    if (m_MethodType == 0) {
        const GPointDouble p = view->WindowToWorld(GPointDouble(key->m_X, key->m_Y, 0), 1, 0, 0);
        // Each move adds a segment from the last point and draws it at once; nothing is marked
        // until the release.
        m_Stroke.Insert(m_LastPoint, p, 0.0f);
        view->DrawRubberSegment(m_LastPoint, p, kStrokeColour);
        m_LastPoint = p;
        return;
    }
    const GPointDouble p = doc.Get3DCoorFromMouse(GPointDouble(key->m_X, key->m_Y, 0), 1, 0, 0);
    // Half the pixel diameter is measured in the scene to get the brush radius, 8 pixels for
    // diameter 16, so the zone follows the zoom.
    const GPointDouble q = doc.Get3DCoorFromMouse(GPointDouble(key->m_X + m_PencilSize / 2, key->m_Y, 0), 1, 0, 0);
    GMultiLine stroke;
    stroke.InsertLast(m_LastPoint, -1.0f);
    stroke.InsertLast(p, -1.0f);
    const GVector3 look = view->GetViewDirection();
    const double dir[3] = {-look.x, -look.y, -look.z};
    // Mark can end the command, and m_LastPoint belongs to this page. The token is taken before
    // the call and tested after it, so the order of the two conditions matters.
    const CmdAliveToken alive = m_Owner->AliveToken();
    if (Mark(stroke, float(std::sqrt(GPointDouble::DistSquare(p, q))), dir) && alive)
        m_LastPoint = p;
}

void DlgSmoothingMeshTab2::OnButtonUp(CommandKey*)
{
    DlgSmoothingMesh& d = *m_Owner;
    UpdateData(true);
    if (m_MethodType == 1) {
        ReplacePart();
        return;
    }
    OpenGLScene* view = d.m_Doc.m_CurScene;
    if (!view)
        return;
    const GVector3 look = view->GetViewDirection();
    const GVector3 toward(-look.x, -look.y, -look.z);
    // Fewer than three points enclose no area, so a plain click ends here and leaves existing
    // previews alone.
    if (m_Stroke.GetNumber() < 3)
        return;
    if (!m_Stroke.IsClosed())
        m_Stroke.Close();
    TableSimpleOf<GMultiLine> drawing;
    // The table holds a pointer to the page's own stroke, so it must not go through DeleteTable,
    // unlike the contours returned below.
    drawing.RecordNewElm_I(&m_Stroke);
    char error[256] = {};
    const GPointDouble origin(*m_Stroke.GetElm(0));
    TableSimpleOf<GMultiLine>* contours = GMultiLine::ContourExtern(drawing, &toward, &origin, 0, nullptr, error);
    if (!contours)
        return;
    // Contours of two points or fewer enclose nothing. Walking backwards keeps the remaining
    // indexes valid after a removal, and testing before the decrement stops the unsigned index at
    // 0.
    for (unsigned long i = contours->m_Count; i-- > 0;) {
        if (contours->GetAt(i)->GetNumber() <= 2) {
            delete contours->GetAt(i);
            contours->RemoveElm(i, 1);
        }
    }
    if (contours->m_Count == 0) {
        DeleteTable(contours);
        return;
    }
    // The raw stroke is wiped and the contours actually used are drawn in its place.
    view->RestoreImage();
    for (unsigned long i = 0; i < contours->m_Count; ++i) {
        const GMultiLine& c = *contours->GetAt(i);
        for (unsigned long k = 0; k + 1 < c.GetNumber(); ++k)
            view->DrawRubberSegment(*c.GetElm(k), *c.GetElm(k + 1), kStrokeColour);
    }
    PrepareWorkingCopies();
    const double dir[3] = {toward.x, toward.y, toward.z};
    for (unsigned long i = 0; i < contours->m_Count; ++i) {
        // Radius 0 goes with a closed contour here, where the brush passes a positive radius with
        // a two-point segment. After a failure just the local contour table is still touched.
        if (!Mark(*contours->GetAt(i), 0.0f, dir)) {
            DeleteTable(contours);
            return;
        }
    }
    DeleteTable(contours);
    ReplacePart();
}

// Removes the border triangles and fills the hole in the first resulting piece; the caller owns
// the returned preview. Null with failed set means an error was shown, null without it that no
// piece came back. ReplacePart calls it with makeSeeds, RefillHoles without, reusing the seeds
// stored by the first call.
DPolyhedron* DlgSmoothingMeshTab2::CutAndFill(WorkCopy& work, bool makeSeeds, bool& failed)
{
    failed = false;
    char error[256] = {};
    long count = 0;
    CmdThermometer progress;
    TableSimpleOf<GPolyhedron>* pieces =
        work.mesh->RemoveTriangles(work.border, 1, &progress, error, makeSeeds ? &count : nullptr);
    if (!pieces) {
        VtnUi::MessageBox(error, MB_ICONERROR);
        failed = true;
        return nullptr;
    }
    if (pieces->m_Count == 0) {
        delete pieces;
        return nullptr;
    }
    if (makeSeeds) {
        work.seeds.Clear();
        // Pieces from index count onward each give one seed: with count 1 and three pieces, pieces
        // 1 and 2 do. The seed is the first point of the piece's longest contour by perimeter, and
        // a piece without contours gives none.
        for (unsigned long i = static_cast<unsigned long>(count); i < pieces->m_Count; ++i) {
            TableSimpleOf<GMultiLine>* loops = pieces->GetAt(i)->ContourPolyhedron();
            const GMultiLine* longest = nullptr;
            double best = -1.0;
            for (unsigned long k = 0; loops && k < loops->m_Count; ++k) {
                const double length = loops->GetAt(k)->GetPerimeter();
                if (length > best) {
                    best = length;
                    longest = loops->GetAt(k);
                }
            }
            if (longest && longest->GetNumber() > 0)
                work.seeds.InsertLast(*longest->GetElm(0), 0.0f);
            DeleteTable(loops);
        }
    }
    // The first piece is taken over and removed from the table before DeleteTable runs, which
    // would otherwise delete it with the rest.
    std::unique_ptr<GPolyhedron> first(pieces->GetAt(0));
    pieces->RemoveElm(0ul, 1);
    DeleteTable(pieces);
    error[0] = 0;
    // Any result other than 0 is a failure; the piece is then freed by its unique_ptr. On success,
    // release hands it to the new DPolyhedron.
    if (first->FillOrSmoothHoles(-1.0, -1.0f, work.seeds, 1, error, &progress, FillWeight()) != 0) {
        VtnUi::MessageBox(error, MB_ICONERROR);
        failed = true;
        return nullptr;
    }
    return new DPolyhedron(first.release());
}

// For each source, smooths the marked zone of its working copy, collects the triangles to cut,
// then cuts and fills. One preview is added per source whatever happens, so that the indexes stay
// aligned.
void DlgSmoothingMeshTab2::ReplacePart()
{
    DlgSmoothingMesh& d = *m_Owner;
    const CmdAliveToken alive = d.AliveToken();
    for (size_t i = 0; i < m_Work.size() && i < d.m_Sources.m_Count; ++i) {
        WorkCopy& work = *m_Work[i];
        DPolyhedron* source = d.m_Sources.GetAt(static_cast<unsigned long>(i));
        work.border.Clear();
        DPolyhedron* preview = nullptr;
        if (work.mesh) {
            // A failure of the core (a cancel with Escape included) is told
            // and the mesh shown unchanged: the page goes on answering.
            try {
                GPolyhedron& mesh = *work.mesh;
                const unsigned long n = mesh.m_Triangles.GetCount();
                for (unsigned long t = 0; t < n; ++t) {
                    GTriangle1* tri = mesh.m_Triangles.GetAt(t);
                    // A clear bit 0 means painted, so the selection is its inverse: the smoothing
                    // below acts on the corners of the painted triangles.
                    const unsigned select = tri->GetLowBit(0) ? 0u : 1u;
                    for (GVertex1* v : tri->m_Vertex)
                        v->SetAttribSelect(select);
                }
                {
                    CmdThermometer progress;
                    // Ten iterations of normal smoothing, with reorganization off (-1) and no new
                    // vertices, since the minimum of 61 lies above the maximum of 60.
                    GPolyhedron::Smoothing(mesh, 1.0f, 10, 1, 0.0, -1, 0.0001, &progress, 61.0f, 60.0f);
                }
                // The command may have ended during the smoothing. Neither the page nor the dialog
                // may be used then, so the token is tested after each long step and in the handler
                // too.
                if (!alive)
                    return;
                bool allMarked = n > 0, interior = false;
                for (unsigned long t = 0; t < n; ++t) {
                    GTriangle1* tri = mesh.m_Triangles.GetAt(t);
                    if (tri->GetLowBit(0)) {
                        // A painted triangle with an edge on the free border is not cut. Of 12
                        // painted triangles, 2 of them on the border, 10 are recorded.
                        allMarked = false;
                    } else if (!tri->IsOnFreeBorder(0) && !tri->IsOnFreeBorder(1) && !tri->IsOnFreeBorder(2)) {
                        work.border.RecordNewElm_I(tri);
                        interior = true;
                    }
                }
                // The marks have been turned into the border table, so they are reset before the
                // cut, and also when no cut follows.
                for (unsigned long t = 0; t < n; ++t)
                    mesh.m_Triangles.GetAt(t)->SetLowBit(0, 1);
                // A fully painted mesh would leave nothing to attach a filling to, and without
                // interior triangles there is nothing to remove. In both cases the preview stays
                // null.
                if (!allMarked && interior) {
                    bool failed = false;
                    preview = CutAndFill(work, true, failed);
                }
            } catch (...) {
                if (!alive)
                    return;
                // An emptied border makes RefillHoles skip this mesh instead of repeating the
                // failed cut.
                work.border.Clear();
                CmdFailure::ShowCurrent();
            }
        }
        if (!alive)
            return;
        AddPreview(preview, source);
    }
    ShowResults(true);
}

// Repeats the cut from the stored borders and seeds with the current fill weight; the smoothing is
// not run a second time. Meshes without a border get a plain copy of their source.
void DlgSmoothingMeshTab2::RefillHoles()
{
    DlgSmoothingMesh& d = *m_Owner;
    bool any = false;
    for (auto& w : m_Work)
        any = any || w->border.m_Count > 0;
    if (!any)
        return;
    d.DiscardPreview();
    const CmdAliveToken alive = d.AliveToken();
    for (size_t i = 0; i < m_Work.size() && i < d.m_Sources.m_Count; ++i) {
        WorkCopy& work = *m_Work[i];
        DPolyhedron* source = d.m_Sources.GetAt(static_cast<unsigned long>(i));
        DPolyhedron* preview = nullptr;
        if (work.mesh && work.border.m_Count > 0) {
            try {
                bool failed = false;
                preview = CutAndFill(work, false, failed);
            } catch (...) {
                if (!alive)
                    return;
                CmdFailure::ShowCurrent();
            }
        }
        if (!alive)
            return;
        AddPreview(preview, source);
    }
    // The commit buttons are left as they are, since just the filling changed.
    ShowResults(false);
}

void DlgSmoothingMeshTab2::AddPreview(DPolyhedron* preview, DPolyhedron* source)
{
    DlgSmoothingMesh& d = *m_Owner;
    // A mesh that was not cut, or whose cut failed, is shown as a copy of its source, which keeps
    // one preview for each source.
    if (!preview)
        preview = new DPolyhedron(*source);
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, " %d", 0);
    preview->SetName((d.m_Sources.GetAt(0)->GetName() + VtnString(suffix)).m_Wide);
    d.m_Previews.RecordNewElm_I(preview);
}

void DlgSmoothingMeshTab2::ShowResults(bool buttons)
{
    DlgSmoothingMesh& d = *m_Owner;
    if (d.m_Previews.m_Count == 0)
        return;
    d.m_Modified = 1;
    for (unsigned long i = 0; i < d.m_Previews.m_Count && i < d.m_Sources.m_Count; ++i) {
        DPolyhedron* preview = d.m_Previews.GetAt(i);
        DPolyhedron* source = d.m_Sources.GetAt(i);
        if (i < d.m_SavedAspects.size())
            static_cast<DAspect&>(*preview) = d.m_SavedAspects[i];
        // Must follow the aspect assignment above, which would otherwise overwrite the flat
        // shading with the saved one.
        preview->SetShadingType(REPR_FLAT);
        source->SetInvisible(false, nullptr);
        source->DeleteDisplayList();
        // A preview that already has a parent is in a group and must not be inserted twice.
        if (!preview->m_Parent)
            d.m_Doc.m_GroupTemp->Insert(preview, 0);
    }
    d.m_Doc.RePaint(2);
    if (buttons)
        d.ShowCommitButtons(true, true);
}
