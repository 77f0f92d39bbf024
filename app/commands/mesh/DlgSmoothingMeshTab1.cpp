/*
 * Drives whole-mesh smoothing and brush smoothing from one set of page values, with m_Mode telling
 * which is active: 0 for whole meshes, 1 for the brush. In mode 0 a changed setting drops the
 * dialog's preview, since it was computed with the old values. In mode 1 the mouse handlers work
 * directly on the dialog's previews: the press stores a start point, each move picks and smooths
 * the triangles under one segment, and the release offers the result for commit. Both modes meet
 * in SmoothMesh, which turns the page values into core parameters. m_Intensity and m_PencilSize
 * are derived from slider positions and must be recomputed whenever a position or the smoothing
 * type changes.
 */
#include "app/commands/mesh/DlgSmoothingMeshTab1.h"

#include <cmath>
#include <cstdio>

#include "app/commands/mesh/DlgSmoothingMesh.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshedit/SmoothingBrush.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableIterator.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/CommandKey.h"
#include "scene/document/DCompTree.h"
#include "scene/document/OpenGLScene.h"

namespace {

const CmdTextEntry kTexts[] = {
    {DlgSmoothingMeshTab1::IdsReorgOnly, "Intensity : 0 ( reorganization only )"},
    {DlgSmoothingMeshTab1::IdsNothing, "Smoothing intensity: 0 ( nothing to do ! )"},
    {DlgSmoothingMeshTab1::IdsIntensity, "Smoothing intensity: "},
    {DlgSmoothingMeshTab1::IdsPencilSize, "Pencil Size"},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

constexpr double kDegree = 0.01745329251994329;

// A value outside the range is replaced by the default, not clamped: a stored angle of 200 with
// limits 0 to 180 and default 60 gives 60. NaN and infinity also give the default.
float FiniteIn(double v, float def, float lo, float hi)
{
    return std::isfinite(v) && v >= lo && v <= hi ? float(v) : def;
}

// The controls that "Select with a pencil" hides and "Select all" shows.
constexpr int kSmoothingControls[] = {
    DlgSmoothingMeshTab1::IDC_ADD_VERTICES,   DlgSmoothingMeshTab1::IDC_GROUP_NEW,
    DlgSmoothingMeshTab1::IDC_GROUP_SMOOTHING, DlgSmoothingMeshTab1::IDC_TYPE_NORMAL,
    DlgSmoothingMeshTab1::IDC_TYPE_DEVIATION, DlgSmoothingMeshTab1::IDC_INTENSITY_LABEL,
    DlgSmoothingMeshTab1::IDC_INTENSITY};
// The controls that intensity 1 with new vertices disables.
constexpr int kIntensityControls[] = {
    DlgSmoothingMeshTab1::IDC_TYPE_NORMAL, DlgSmoothingMeshTab1::IDC_TYPE_DEVIATION,
    DlgSmoothingMeshTab1::IDC_DEVIATION_LABEL, DlgSmoothingMeshTab1::IDC_MAXI_DEVIATION,
    DlgSmoothingMeshTab1::IDC_REORGANISE, DlgSmoothingMeshTab1::IDC_THIN,
    DlgSmoothingMeshTab1::IDC_MIN_ANGLE_LABEL, DlgSmoothingMeshTab1::IDC_MIN_ANGLE};

}  // namespace

DlgSmoothingMeshTab1::DlgSmoothingMeshTab1(DlgSmoothingMesh* owner)
    : VtnDialog(IDD, "Classical Smoothing"), DlgSmoothingMeshTab(owner)
{
    CIniFile ini{VtnString(DlgSmoothingMesh::kSection)};
    const unsigned long f = DlgSmoothingMesh::kFlags;
    // A hand-edited profile selects no missing mode.
    const long type = ini.Load(VtnString(u"m_SmoothingType"), 0L, f);
    m_SmoothingType = type == 1 ? 1 : 0;
    m_MaxiDeviation = FiniteIn(ini.Load(VtnString(u"m_MaxiDeviation"), 0.2f, f), 0.2f, 0.0f, 1e30f);
    m_NewVertexAngleMaxi = FiniteIn(ini.Load(VtnString(u"m_NewVertexAngleMaxi"), 60.0f, f), 60.0f, 0.0f, 180.0f);
    m_NewVertexAngleMini = FiniteIn(ini.Load(VtnString(u"m_NewVertexAngleMini"), 3.0f, f), 3.0f, 0.0f, 180.0f);
    m_ThinTriangles = ini.Load(VtnString(u"m_ThinTriangles"), 1L, f) == 0 ? 0 : 1;
    // The stored angle is read just when sharp triangles are refused. Otherwise the member keeps
    // its initial 0.006, the same value OnThin sets when the box is ticked.
    if (m_ThinTriangles == 0)
        m_ReorgMinAngle = FiniteIn(ini.Load(VtnString(u"m_ReorgMinAngle"), 0.006f, f), 10.0f, 0.0f, 90.0f);
    // The slider positions are not loaded from the profile, so these start from the member
    // defaults: position 10 gives 2 iterations for type 0 or 5 for type 1, and brush position 70
    // gives a diameter of 24.
    m_Intensity = Intensity(m_IntensityPos, m_SmoothingType);
    m_PencilSize = BrushDiameter(m_BrushPos);

    AddButton(IDC_SELECT_ALL, "Select all");
    AddButton(IDC_SELECT_PENCIL, "Select with a pencil", VtnStyleSameRow);
    AddLabel(IDC_BRUSH_LABEL, "", VtnStyleHidden);
    AddSlider(IDC_BRUSH, VtnStyleHidden | VtnStyleSameRow);
    AddGroupBox(IDC_GROUP_SMOOTHING, "Smoothing");
    AddRadio(IDC_TYPE_NORMAL, "Normal smoothing", VtnStyleGroup, IDC_GROUP_SMOOTHING);
    AddRadio(IDC_TYPE_DEVIATION, "Smoothing with deviation control", 0, IDC_GROUP_SMOOTHING);
    AddLabel(IDC_DEVIATION_LABEL, "Maxi deviation:", 0, IDC_GROUP_SMOOTHING);
    AddEdit(IDC_MAXI_DEVIATION, VtnStyleSameRow, IDC_GROUP_SMOOTHING);
    AddLabel(IDC_INTENSITY_LABEL, "", VtnStyleGrow, IDC_GROUP_SMOOTHING);
    AddSlider(IDC_INTENSITY, 0, IDC_GROUP_SMOOTHING);
    AddGroupBox(IDC_GROUP_REORG, "Reorganization");
    AddCheckBox(IDC_REORGANISE, "Triangle reorganization", 0, IDC_GROUP_REORG);
    AddCheckBox(IDC_THIN, "Sharp triangles autorised", 0, IDC_GROUP_REORG);
    AddLabel(IDC_MIN_ANGLE_LABEL, "Mini angle in degrees :", 0, IDC_GROUP_REORG);
    AddEdit(IDC_MIN_ANGLE, VtnStyleSameRow, IDC_GROUP_REORG);
    AddGroupBox(IDC_GROUP_NEW, "New vertices");
    AddCheckBox(IDC_ADD_VERTICES, "Add new vertices", 0, IDC_GROUP_NEW);
    AddLabel(IDC_NEW_MINI_LABEL, "Mini threshold in degrees :", 0, IDC_GROUP_NEW);
    AddEdit(IDC_NEW_MINI, VtnStyleSameRow, IDC_GROUP_NEW);
    AddLabel(IDC_NEW_MAXI_LABEL, "Maxi threshold in degrees :", 0, IDC_GROUP_NEW);
    AddEdit(IDC_NEW_MAXI, VtnStyleSameRow, IDC_GROUP_NEW);

    OnClicked(IDC_SELECT_ALL, [this] { OnSelectAll(); });
    OnClicked(IDC_SELECT_PENCIL, [this] { OnSelectPencil(); });
    OnScroll(IDC_INTENSITY, [this] { OnIntensityMoved(); });
    OnScroll(IDC_BRUSH, [this] { OnBrushMoved(); });
    OnClicked(IDC_TYPE_NORMAL, [this] { OnSmoothingType(); });
    OnClicked(IDC_TYPE_DEVIATION, [this] { OnSmoothingType(); });
    OnClicked(IDC_THIN, [this] { OnThin(); });
    OnClicked(IDC_ADD_VERTICES, [this] { OnAddVertices(); });
    OnClicked(IDC_REORGANISE, [this] { OnReorganise(); });
    for (int id : {int(IDC_NEW_MINI), int(IDC_NEW_MAXI), int(IDC_MAXI_DEVIATION), int(IDC_MIN_ANGLE)})
        OnChanged(id, [this] { DiscardInMode0(); });
}

DlgSmoothingMeshTab1::~DlgSmoothingMeshTab1()
{
    // The handlers registered in the constructor capture this, so the window is destroyed while
    // the page's members still exist.
    if (IsWindow())
        DestroyWindow();
}

// The division drops the remainder, so positions 0 to 4 give 0 for type 0, and 0 to 1 do for type
// 1. At the slider's end, 100, the results are 20 and 50.
int DlgSmoothingMeshTab1::Intensity(int position, int type) { return type == 1 ? position / 2 : position / 5; }

bool DlgSmoothingMeshTab1::OnInitDialog()
{
    SetRange(IDC_INTENSITY, 0, 100);
    SetRange(IDC_BRUSH, 0, 100);
    VtnDialog::OnInitDialog();
    ShowItem(IDC_MAXI_DEVIATION, m_SmoothingType == 1);
    ShowItem(IDC_DEVIATION_LABEL, m_SmoothingType == 1);
    EnableItem(IDC_MIN_ANGLE, m_ThinTriangles == 0);
    for (int id : {int(IDC_NEW_MINI_LABEL), int(IDC_NEW_MINI), int(IDC_NEW_MAXI_LABEL), int(IDC_NEW_MAXI)})
        ShowItem(id, m_AddVertices != 0);
    ShowIntensity();
    EnableForIntensity();
    return true;
}

void DlgSmoothingMeshTab1::DoDataExchange(VtnDataExchange& dx)
{
    dx.Radio(IDC_TYPE_NORMAL, m_SmoothingType);
    dx.Text(IDC_MAXI_DEVIATION, m_MaxiDeviation);
    dx.MinMax(m_MaxiDeviation, 0.0f, 1e30f);
    dx.Slider(IDC_INTENSITY, m_IntensityPos);
    dx.Check(IDC_REORGANISE, m_Reorganise);
    dx.Check(IDC_ADD_VERTICES, m_AddVertices);
    dx.Text(IDC_NEW_MINI, m_NewVertexAngleMini);
    dx.MinMax(m_NewVertexAngleMini, 0.0f, 180.0f);
    dx.Text(IDC_NEW_MAXI, m_NewVertexAngleMaxi);
    dx.MinMax(m_NewVertexAngleMaxi, 0.0f, 180.0f);
    dx.Check(IDC_THIN, m_ThinTriangles);
    dx.Text(IDC_MIN_ANGLE, m_ReorgMinAngle);
    dx.MinMax(m_ReorgMinAngle, 0.0f, 90.0f);
    dx.Slider(IDC_BRUSH, m_BrushPos);
    // The derived values follow the controls just when data is read from them. Code that sets a
    // position or type itself, such as OnSelectPencil, has to set m_Intensity as well.
    if (dx.IsSaving()) {
        m_Intensity = Intensity(m_IntensityPos, m_SmoothingType);
        m_PencilSize = BrushDiameter(m_BrushPos);
    }
}

std::string DlgSmoothingMeshTab1::IntensityText() const
{
    // At intensity 0 a whole mesh can still be reorganized by SmoothMesh, so the label tells that
    // case from the one where nothing happens.
    if (m_Intensity == 0)
        return Text(m_Reorganise ? IdsReorgOnly : IdsNothing);
    char number[16];
    std::snprintf(number, sizeof number, " %d", m_Intensity);
    return Text(IdsIntensity) + number;
}

void DlgSmoothingMeshTab1::ShowIntensity()
{
    SetItemText(IDC_INTENSITY_LABEL, IntensityText());
    char number[16];
    std::snprintf(number, sizeof number, " %d", m_PencilSize);
    SetItemText(IDC_BRUSH_LABEL, Text(IdsPencilSize) + number);
}

// Locks the smoothing and reorganization controls when one iteration is combined with new
// vertices, for example position 5 with type 0. It must run again after any change to the
// intensity, the new-vertex box or the reorganization box.
void DlgSmoothingMeshTab1::EnableForIntensity()
{
    const bool locked = m_Intensity == 1 && m_AddVertices;
    for (int id : kIntensityControls)
        EnableItem(id, !locked);
    if (m_Intensity == 0 && m_Reorganise)
        for (int id : {int(IDC_REORGANISE), int(IDC_THIN), int(IDC_MIN_ANGLE_LABEL), int(IDC_MIN_ANGLE)})
            EnableItem(id, true);
    // The loop above enables the angle field along with the others, so this has to come last to
    // disable it again while sharp triangles are allowed.
    if (!locked)
        EnableItem(IDC_MIN_ANGLE, m_ThinTriangles == 0);
}

void DlgSmoothingMeshTab1::OnShown()
{
    m_Owner->m_CurrentPage = 0;
    OnSelectAll();
}

// Returns the page to mode 0, whatever state the brush left. Entries of m_SavedAspects match
// m_Sources by index, and the size test covers sources without a saved aspect.
void DlgSmoothingMeshTab1::OnSelectAll()
{
    DlgSmoothingMesh& d = *m_Owner;
    for (int id : kSmoothingControls)
        ShowItem(id, true);
    ShowItem(IDC_MAXI_DEVIATION, m_SmoothingType == 1);
    ShowItem(IDC_DEVIATION_LABEL, m_SmoothingType == 1);
    d.ShowItem(DlgSmoothingMesh::IDC_PREVIEW, true);
    d.ShowItem(DlgSmoothingMesh::IDC_LABEL_PREVIEW, true);
    // Valid keeps its present visibility while Undo is hidden, because the pending preview is
    // dropped below.
    d.ShowCommitButtons(d.IsItemVisible(DlgSmoothingMesh::IDC_VALID), false);
    for (unsigned long i = 0; i < d.m_Sources.m_Count; ++i) {
        DPolyhedron* source = d.m_Sources.GetAt(i);
        if (i < d.m_SavedAspects.size())
            static_cast<DAspect&>(*source) = d.m_SavedAspects[i];
        GPolyhedron* mesh = source->m_Entity;
        // Whole-mesh smoothing moves selected vertices, so every triangle corner is selected here.
        // A vertex shared by several triangles is simply set again, and a source without a mesh is
        // skipped.
        for (unsigned long t = 0; mesh && t < mesh->m_Triangles.GetCount(); ++t)
            for (GVertex1* v : mesh->m_Triangles.GetAt(t)->m_Vertex)
                v->SetAttribSelect(1);
    }
    ShowItem(IDC_BRUSH, false);
    ShowItem(IDC_BRUSH_LABEL, false);
    DeleteCursor();
    m_Mode = 0;
    d.DiscardPreview();
    d.m_Doc.Invalidate(0);
}

// Switches to the brush with fixed settings: normal smoothing and one iteration for each segment
// swept. Repeated passes over the same place therefore add up on the previews.
void DlgSmoothingMeshTab1::OnSelectPencil()
{
    DlgSmoothingMesh& d = *m_Owner;
    ShowItem(IDC_BRUSH, true);
    ShowItem(IDC_BRUSH_LABEL, true);
    if (m_AddVertices) {
        // OnAddVertices reads the box back, so the box must be cleared before the call. The call
        // also hides the threshold fields and lifts the intensity lock.
        m_AddVertices = 0;
        SetCheck(IDC_ADD_VERTICES, 0);
        OnAddVertices();
    }
    for (int id : kSmoothingControls)
        ShowItem(id, false);
    ShowItem(IDC_MAXI_DEVIATION, false);
    ShowItem(IDC_DEVIATION_LABEL, false);
    m_SmoothingType = 0;
    // Position and intensity have to agree, since the next UpdateData(true) derives one from the
    // other: 5 / 5 is 1 for type 0. UpdateData(false) then sends the members to the controls, so
    // they must be set before it.
    m_IntensityPos = 5;
    m_Intensity = 1;
    UpdateData(false);
    ShowIntensity();
    d.ShowItem(DlgSmoothingMesh::IDC_PREVIEW, false);
    d.ShowItem(DlgSmoothingMesh::IDC_LABEL_PREVIEW, false);
    m_Mode = 1;
    MakeCursor(CircleCursor(m_PencilSize == 8 || m_PencilSize == 16 || m_PencilSize == 32 ? m_PencilSize : 24),
               m_PencilSize);
    // Earlier previews must go before the brush copies are made, otherwise strokes would start
    // from an already smoothed whole-mesh result.
    d.DiscardPreview();
    d.MakeBrushPreviews();
    d.m_Doc.Invalidate(0);
}

void DlgSmoothingMeshTab1::OnIntensityMoved()
{
    // When the exchange is refused, the label, the enabled states and the preview are left as they
    // were.
    if (!UpdateData(true))
        return;
    ShowIntensity();
    EnableForIntensity();
    DiscardInMode0();
}

void DlgSmoothingMeshTab1::OnBrushMoved()
{
    if (!UpdateData(true))
        return;
    ShowIntensity();
    // Many positions share one diameter, so the cursor is rebuilt just when the diameter differs:
    // moving from 55 to 70 stays at 24 and keeps it.
    if (m_Mode == 1 && m_PencilSize != m_CursorDiameter)
        MakeCursor(CircleCursor(m_PencilSize), m_PencilSize);
}

void DlgSmoothingMeshTab1::OnSmoothingType()
{
    m_SmoothingType = GetCheck(IDC_TYPE_DEVIATION) ? 1 : 0;
    ShowItem(IDC_MAXI_DEVIATION, m_SmoothingType == 1);
    ShowItem(IDC_DEVIATION_LABEL, m_SmoothingType == 1);
    // The same slider position means a different number of iterations in the other type, so the
    // intensity is derived again: position 50 is 10 iterations in normal smoothing and 25 with
    // deviation control.
    m_IntensityPos = GetPos(IDC_INTENSITY);
    m_Intensity = Intensity(m_IntensityPos, m_SmoothingType);
    ShowIntensity();
    EnableForIntensity();
    DiscardInMode0();
}

void DlgSmoothingMeshTab1::OnThin()
{
    m_ThinTriangles = GetCheck(IDC_THIN);
    // Toggling the box replaces whatever angle was typed with a preset: 0.006 degrees when sharp
    // triangles are allowed, 10 when they are not. Member and field are both written so that the
    // next exchange reads the same value.
    m_ReorgMinAngle = m_ThinTriangles ? 0.006f : 10.0f;
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(m_ReorgMinAngle));
    SetItemText(IDC_MIN_ANGLE, text);
    EnableItem(IDC_MIN_ANGLE, m_ThinTriangles == 0);
    DiscardInMode0();
}

void DlgSmoothingMeshTab1::OnAddVertices()
{
    m_AddVertices = GetCheck(IDC_ADD_VERTICES);
    for (int id : {int(IDC_NEW_MINI_LABEL), int(IDC_NEW_MINI), int(IDC_NEW_MAXI_LABEL), int(IDC_NEW_MAXI)})
        ShowItem(id, m_AddVertices != 0);
    EnableForIntensity();
    DiscardInMode0();
}

void DlgSmoothingMeshTab1::OnReorganise()
{
    m_Reorganise = GetCheck(IDC_REORGANISE);
    for (int id : {int(IDC_THIN), int(IDC_MIN_ANGLE_LABEL), int(IDC_MIN_ANGLE)})
        ShowItem(id, m_Reorganise != 0);
    // The wording at intensity 0 depends on this box, so the label is refreshed although the
    // intensity has not changed.
    ShowIntensity();
    EnableForIntensity();
    DiscardInMode0();
}

void DlgSmoothingMeshTab1::DiscardInMode0()
{
    // In brush mode the previews hold the strokes made so far, and dropping them would lose that
    // work. Handlers can therefore call this without testing the mode.
    if (m_Mode == 0)
        m_Owner->DiscardPreview();
}

void DlgSmoothingMeshTab1::NewVertexLimits(float& mini, float& maxi) const
{
    maxi = m_NewVertexAngleMaxi;
    // With the default maximum of 60 the minimum becomes 61, a range no angle can satisfy.
    mini = m_AddVertices ? m_NewVertexAngleMini : maxi + 1.0f;
}

// Applies the page values to one mesh, changing it in place, so callers must pass a preview or
// another copy. At intensity 0 a swept table leads to no work, while a whole mesh is still
// reorganized if that box is ticked.
void DlgSmoothingMeshTab1::SmoothMesh(GPolyhedron& mesh, Thermometer* progress,
                                      const TableSimpleOf<GTriangle1>* swept) const
{
    float mini, maxi;
    NewVertexLimits(mini, maxi);
    // The core takes the sine of the angle, not degrees: 0.006 degrees gives about 0.000105 and 10
    // degrees about 0.174.
    const double paralTol = std::sin(double(m_ReorgMinAngle) * kDegree);
    if (swept) {
        if (m_Intensity != 0)
            SmoothingBrush::Smooth(mesh, *swept, 1.0f, unsigned(m_Intensity), m_SmoothingType + 1, m_MaxiDeviation,
                                   m_Reorganise ? 3 : -1, paralTol, progress, mini, maxi);
    } else if (m_Intensity != 0) {
        GPolyhedron::Smoothing(mesh, 1.0f, unsigned(m_Intensity), m_SmoothingType + 1, m_MaxiDeviation,
                               m_Reorganise ? 3 : -1, paralTol, progress, mini, maxi);
    } else if (m_Reorganise && mesh.m_Triangles.GetCount() > 0) {
        GPolyhedron::Reorganise(TableIteratorOf<GTriangle1>(&mesh.m_Triangles, 0),
                                TableIteratorOf<GTriangle1>(&mesh.m_Triangles, mesh.m_Triangles.GetCount() - 1), 1, 2,
                                paralTol, nullptr, progress);
    }
}

void DlgSmoothingMeshTab1::OnButtonDown(CommandKey* key)
{
    if (m_Mode != 1 || (key->m_Key & (MK_RBUTTON | MK_MBUTTON)))
        return;
    // Start of the first segment. Without it the first move would sweep from the end of the
    // previous stroke.
    m_LastPoint = m_Owner->m_Doc.Get3DCoorFromMouse(GPointDouble(key->m_X, key->m_Y, 0), 1, 0, 0);
}

void DlgSmoothingMeshTab1::OnMouseMove(CommandKey* key)
{
    if (!UpdateData(true))
        return;
    if (m_Mode != 1 || !LeftOnly(key->m_Key))
        return;
    DlgSmoothingMesh& d = *m_Owner;
    DCompTree& doc = d.m_Doc;
    OpenGLScene* view = doc.m_CurScene;
    if (!view)
        return;
    // The brush is sized in pixels but the pick needs a scene distance. Converting the pointer and
    // a point half a diameter to its right, 12 pixels for diameter 24, gives the radius at the
    // current zoom.
    const GPointDouble p = doc.Get3DCoorFromMouse(GPointDouble(key->m_X, key->m_Y, 0), 1, 0, 0);
    const GPointDouble q =
        doc.Get3DCoorFromMouse(GPointDouble(key->m_X + m_PencilSize / 2, key->m_Y, 0), 1, 0, 0);
    const float radius = float(std::sqrt(GPointDouble::DistSquare(p, q)));
    GMultiLine stroke;
    stroke.InsertLast(m_LastPoint, -1.0f);
    stroke.InsertLast(p, -1.0f);
    const GVector3 look = view->GetViewDirection();
    const double dir[3] = {-look.x, -look.y, -look.z};
    TableSimpleOf<GPolyhedron> meshes;
    for (unsigned long i = 0; i < d.m_Previews.m_Count; ++i)
        if (GPolyhedron* m = d.m_Previews.GetAt(i)->m_Entity)
            meshes.RecordNewElm_I(m);
    // The pick hands back the triangles it swept (their mark bit cleared):
    // the stroke never walks the meshes' tables.
    TableSimpleOf<GTriangle1> picked;
    char error[256] = {};
    const long found =
        GPolyhedron::GetTriInPolygonRT(meshes, nullptr, stroke, radius, dir, &picked, nullptr, 159, error);
    // Results 2 and 3 are picking failures, and FailPicking ends the command, so nothing of the
    // dialog is used after it.
    if (found == 2 || found == 3) {
        d.FailPicking(error);
        return;
    }
    if (found == 0) {
        doc.Invalidate(0);
        // The start point advances just on result 0. With another non-failing result the next
        // segment still begins at the old point, so the path between the two moves stays covered.
        m_LastPoint = p;
    }
    for (unsigned long i = 0; i < d.m_Previews.m_Count; ++i) {
        DPolyhedron* preview = d.m_Previews.GetAt(i);
        GPolyhedron* mesh = preview->m_Entity;
        if (!mesh)
            continue;
        // This mesh's swept triangles (the core takes their corners in any
        // order).
        TableSimpleOf<GTriangle1> swept;
        // One segment can cross several meshes, while the smoothing works on one at a time, so the
        // picked triangles are sorted by the mesh that owns them.
        for (unsigned long t = 0; t < picked.m_Count; ++t)
            if (picked.GetAt(t)->m_Poly == mesh)
                swept.RecordNewElm_I(picked.GetAt(t));
        try {
            if (m_Intensity != 0 && swept.m_Count > 0)
                SmoothMesh(*mesh, nullptr, &swept);
        } catch (...) {
            CmdFailure::ShowCurrent();
        }
        // Runs after a failed smoothing too. A triangle left with its mark bit clear would still
        // count as painted.
        for (unsigned long t = 0; t < swept.m_Count; ++t)
            swept.GetAt(t)->SetLowBit(0, 1);
        // The cached drawing still shows the shape before this stroke, so it is dropped before the
        // repaint.
        preview->DeleteDisplayList();
        doc.RePaint(4);
    }
}

void DlgSmoothingMeshTab1::OnButtonUp(CommandKey*)
{
    DlgSmoothingMesh& d = *m_Owner;
    if (m_Mode != 1 || d.m_Previews.m_Count == 0)
        return;
    // The moves have already changed the previews, so the release has nothing left to compute and
    // just makes them available to Valid and Undo.
    d.m_Modified = 1;
    d.ShowCommitButtons(true, true);
}
