/*
 * Deforms the selected meshes through a box of control points that the user drags in the view.
 * Start takes the selection, builds the lattice with its markers, outline and arrows, and then
 * opens a modeless dialog. Mouse hooks select and move markers, copy their positions into the
 * lattice and mirror them for the chosen symmetries; releasing the button computes preview meshes
 * from the untouched sources. Changing the rows, axes, box size or cubic option rebuilds the
 * lattice, which drops moved points and preview. OnOK turns the previews into document components
 * in one undo step, and OnStop removes whatever is still temporary.
 */
#include "app/commands/mesh/DlgStretchGlobal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/commands/mesh/MeshCommandSupport.h"
#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/mesh/GPolyhedron.h"
#include "core/meshproc/StretchGlobal.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/document/CIniFile.h"
#include "scene/document/CommandKey.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/UndoScope.h"

namespace {

const char* const kSection = "DlgStretchGlobal";
const unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;

enum : int { IdsDeltaSurface = 475, IdsDeltaVolume = 476, IdsStretched = 477 };

const CmdTextEntry kTexts[] = {
    {IdsDeltaSurface, "Delta Surface: %.4g\r\nNew surface: %.4g"},
    {IdsDeltaVolume, "Delta volume: %.4g\r\nNew volume: %.4g"},
    {IdsStretched, "Stretched"},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

// The text with its first two "%.4g" replaced by the values.
std::string Format2(const std::string& pattern, double a, double b)
{
    // The pattern is searched as plain text and not used as a format string, so a loaded text with
    // fewer placeholders does no harm: with one, b is left out; with none, the text comes back
    // unchanged. For a = -1.5 and b = 98.5 the surface text reads "Delta Surface: -1.5", then "New
    // surface: 98.5".
    std::string out;
    size_t from = 0;
    int used = 0;
    for (size_t at = pattern.find("%.4g"); at != std::string::npos && used < 2; at = pattern.find("%.4g", from)) {
        char number[64];
        std::snprintf(number, sizeof number, "%.4g", used++ ? b : a);
        out += pattern.substr(from, at - from) + number;
        from = at + 4;
    }
    return out + pattern.substr(from);
}

int RowCount(long value)
{
    // A count outside 2 to 10 falls back to the default and is not pulled to the nearest bound: 12
    // gives 3, not 10.
    return value >= 2 && value <= 10 ? static_cast<int>(value) : 3;
}


}  // namespace

DlgStretchGlobal* DlgStretchGlobal::Start(DCompTree& doc)
{
    auto dialog = std::make_unique<DlgStretchGlobal>(doc);
    // This builds the lattice display before any window exists, which is why RebuildLattice tests
    // IsWindow before it touches a control. On failure the unique_ptr deletes the dialog.
    if (!dialog->TakeSelection())
        return nullptr;
    dialog->Create();
    dialog->ShowWindow(true);
    dialog->DeleteOnClose();
    // From here the dialog owns itself and is deleted when it closes, so the caller must not
    // delete the returned pointer.
    return dialog.release();
}

DlgStretchGlobal::DlgStretchGlobal(DCompTree& doc)
    : CmdModelessDialog(IDD, "Stretch Mesh globally", &doc), m_Doc(doc)
{
    m_Axes[0] = GVector3(1, 0, 0);
    m_Axes[1] = GVector3(0, 1, 0);
    m_Axes[2] = GVector3(0, 0, 1);
    LoadSettings();
    DeclareControls();
    OnClicked(IDC_RESET_POINTS, [this] { RebuildLattice(); });
    OnClicked(IDC_RESET_ROTATION, [this] {
        m_Axes[0] = GVector3(1, 0, 0);
        m_Axes[1] = GVector3(0, 1, 0);
        m_Axes[2] = GVector3(0, 0, 1);
        RebuildLattice();
    });
    for (int id : {IDC_ROWS_U, IDC_ROWS_V, IDC_ROWS_W})
        OnChanged(id, [this, id] { OnRowsChanged(id); });
    for (int id : {IDC_SYM_U, IDC_SYM_V, IDC_SYM_W})
        OnClicked(id, [this] { OnSymmetry(); });
    const int rotations[3] = {IDC_ROT_U, IDC_ROT_V, IDC_ROT_W};
    for (int axis = 0; axis < 3; ++axis) {
        const int id = rotations[axis];
        // The id and axis are captured by value, because the loop variables are gone by the time
        // the slider moves.
        OnScroll(id, [this, id, axis] { RotateBox(GetPos(id), axis); });
        OnScrollEnd(id, [this, axis] { OnRotationReleased(axis); });
    }
    OnClicked(IDC_NO_MOVE_FREE, [this] {
        if (!UpdateData(true))
            return;
        if (!m_Preview.empty()) {
            // This option changes how the meshes follow the lattice and not the lattice itself, so
            // the moved points are kept and the preview is computed again.
            DeformPreview();
            m_Doc.Invalidate(0);
        }
    });
    OnClicked(IDC_CUBIC, [this] {
        if (UpdateData(true))
            RebuildLattice();
    });
    OnScroll(IDC_BOX_SIZE, [this] {
        const int pos = GetPos(IDC_BOX_SIZE);
        // A scroll event at the position already applied must not rebuild, since a rebuild would
        // throw away the points the user has moved.
        if (pos == m_BoxSizeApplied)
            return;
        m_SliderBoxSize = pos;
        RebuildLattice();
    });
}

DlgStretchGlobal::~DlgStretchGlobal()
{
    // Has to be called in this destructor: once it has finished, virtual calls no longer reach
    // this class's overrides such as OnStop.
    EndInDestructor();
}

void DlgStretchGlobal::OnStop()
{
    DeleteMarkers();
    MeshCommandSupport::Discard(m_Doc, m_LatticeDisplay);
    m_LatticeDisplay = nullptr;
    for (DMultiLine*& arrow : m_Arrows) {
        MeshCommandSupport::Discard(m_Doc, arrow);
        arrow = nullptr;
    }
    // After a commit OnOK has emptied m_Preview and m_Sources, so neither this call nor
    // ShowSources touches the committed results or their sources.
    DeletePreview();
    ShowSources();
    m_Doc.Invalidate(0);
}

void DlgStretchGlobal::DeclareControls()
{
    AddGroupBox(IDC_GROUP_ROWS, "Number of rows");
    AddLabel(IDC_LABEL_ROWS_U, "U:", 0, IDC_GROUP_ROWS);
    AddEdit(IDC_ROWS_U, VtnStyleSameRow, IDC_GROUP_ROWS);
    AddLabel(IDC_LABEL_ROWS_V, "V:", VtnStyleSameRow, IDC_GROUP_ROWS);
    AddEdit(IDC_ROWS_V, VtnStyleSameRow, IDC_GROUP_ROWS);
    AddLabel(IDC_LABEL_ROWS_W, "W:", VtnStyleSameRow, IDC_GROUP_ROWS);
    AddEdit(IDC_ROWS_W, VtnStyleSameRow, IDC_GROUP_ROWS);
    AddGroupBox(IDC_GROUP_ROTATION, "Box rotation");
    AddLabel(IDC_LABEL_ROT_U, "U:", 0, IDC_GROUP_ROTATION);
    AddSlider(IDC_ROT_U, VtnStyleSameRow | VtnStyleGrow, IDC_GROUP_ROTATION);
    AddLabel(IDC_LABEL_ROT_V, "V:", 0, IDC_GROUP_ROTATION);
    AddSlider(IDC_ROT_V, VtnStyleSameRow | VtnStyleGrow, IDC_GROUP_ROTATION);
    AddLabel(IDC_LABEL_ROT_W, "W:", 0, IDC_GROUP_ROTATION);
    AddSlider(IDC_ROT_W, VtnStyleSameRow | VtnStyleGrow, IDC_GROUP_ROTATION);
    AddButton(IDC_RESET_ROTATION, "Reset rotation to X Y Z", 0, IDC_GROUP_ROTATION);
    AddGroupBox(IDC_GROUP_SYMMETRY, "Symmetry");
    AddCheckBox(IDC_SYM_U, "U:", 0, IDC_GROUP_SYMMETRY);
    AddCheckBox(IDC_SYM_V, "V:", VtnStyleSameRow, IDC_GROUP_SYMMETRY);
    AddCheckBox(IDC_SYM_W, "W:", VtnStyleSameRow, IDC_GROUP_SYMMETRY);
    AddLabel(IDC_LABEL_BOX, "Box size :");
    AddSlider(IDC_BOX_SIZE, VtnStyleSameRow | VtnStyleGrow);
    AddCheckBox(IDC_NO_MOVE_FREE, "Do not move free edges");
    AddCheckBox(IDC_CUBIC, "Make a cubic box");
    // Stays hidden until DeformPreview has figures to show, and is hidden again when
    // RebuildLattice drops the preview.
    AddEdit(IDC_COMMENT, VtnStyleMultiLine | VtnStyleReadOnly | VtnStyleHidden);
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDC_RESET_POINTS, "Reset points", VtnStyleSameRow);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
}

void DlgStretchGlobal::LoadSettings()
{
    CIniFile ini{VtnString(kSection)};
    m_NbRowU = RowCount(ini.Load(VtnString("m_NbRowU"), 3l, kFlags));
    m_NbRowV = RowCount(ini.Load(VtnString("m_NbRowV"), 3l, kFlags));
    m_NbRowW = RowCount(ini.Load(VtnString("m_NbRowW"), 3l, kFlags));
    m_SymU = ini.Load(VtnString("m_SymU"), 0l, kFlags) ? 1 : 0;
    m_SymV = ini.Load(VtnString("m_SymV"), 0l, kFlags) ? 1 : 0;
    m_SymW = ini.Load(VtnString("m_SymW"), 0l, kFlags) ? 1 : 0;
    m_NoMoveFree = ini.Load(VtnString("m_NoMoveFree"), 0l, kFlags) ? 1 : 0;
    m_Cubic = ini.Load(VtnString("m_Cubic"), 0l, kFlags) ? 1 : 0;
    m_SliderBoxSize = static_cast<int>(std::clamp(ini.Load(VtnString("m_SliderBoxSize"), 1l, kFlags), 0l, 1000l));
    // The first lattice is built with this size, so a slider event at the same position counts as
    // already applied.
    m_BoxSizeApplied = m_SliderBoxSize;
}

void DlgStretchGlobal::SaveSettings()
{
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString("m_NbRowU"), m_NbRowU, kFlags);
    ini.Save(VtnString("m_NbRowV"), m_NbRowV, kFlags);
    ini.Save(VtnString("m_NbRowW"), m_NbRowW, kFlags);
    ini.Save(VtnString("m_SymU"), m_SymU, kFlags);
    ini.Save(VtnString("m_SymV"), m_SymV, kFlags);
    ini.Save(VtnString("m_SymW"), m_SymW, kFlags);
    // The check box is shown under this same condition. When it was hidden, the stored choice is
    // left alone.
    if (m_InitialVolume == 0.0)
        ini.Save(VtnString("m_NoMoveFree"), m_NoMoveFree, kFlags);
    ini.Save(VtnString("m_Cubic"), m_Cubic, kFlags);
    ini.Save(VtnString("m_SliderBoxSize"), m_SliderBoxSize, kFlags);
}

bool DlgStretchGlobal::TakeSelection()
{
    m_Sources.clear();
    for (unsigned long i = 0; i < m_Doc.m_SelPoly.m_Count; ++i)
        if (m_Doc.m_SelPoly.GetAt(i) && m_Doc.m_SelPoly.GetAt(i)->m_Entity)
            m_Sources.push_back(m_Doc.m_SelPoly.GetAt(i));
    if (m_Sources.empty())
        return false;
    // Absolute values on both sides, so that a mesh turned inside out
    // compares with what it was.
    m_InitialVolume = 0.0;
    // A total of 0 marks that at least one mesh has no volume, so a single zero cancels the sum.
    // With volumes 5, 0 and 3 the loop adds 3, meets the 0, resets the total and stops. The rest
    // of the dialog then leaves out the volume figures and offers the free edge option.
    for (size_t i = m_Sources.size(); i-- > 0;) {
        const double v = std::fabs(m_Sources[i]->m_Entity->GetVolume(nullptr));
        if (v == 0.0) {
            m_InitialVolume = 0.0;
            break;
        }
        m_InitialVolume += v;
    }
    m_InitialSurface = 0.0;
    for (DPolyhedron* s : m_Sources)
        m_InitialSurface += s->m_Entity->GetSurface();
    // Needs m_Sources filled, as the lattice is built around those meshes.
    RebuildLattice();
    return true;
}

bool DlgStretchGlobal::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    // The U, V and W controls get the red, green and blue of the arrows that BuildArrows draws, so
    // a slider can be matched to its axis in the view. Red is in the low byte of these values.
    for (int id : {IDC_LABEL_ROWS_U, IDC_LABEL_ROT_U, IDC_SYM_U}) {
        SetItemTextColour(id, 0x0000FF);
        SetItemBold(id, true);
    }
    for (int id : {IDC_LABEL_ROWS_V, IDC_LABEL_ROT_V, IDC_SYM_V}) {
        SetItemTextColour(id, 0x00A000);
        SetItemBold(id, true);
    }
    for (int id : {IDC_LABEL_ROWS_W, IDC_LABEL_ROT_W, IDC_SYM_W}) {
        SetItemTextColour(id, 0xFF0000);
        SetItemBold(id, true);
    }
    for (int id : {IDC_ROT_U, IDC_ROT_V, IDC_ROT_W})
        SetRange(id, -kRotationRange, kRotationRange);
    SetRange(IDC_BOX_SIZE, 0, 1000);
    // Set after the range, so that a stored size of up to 1000 fits on the slider.
    SetPos(IDC_BOX_SIZE, m_SliderBoxSize);
    // A failure in a hook is shown and the hook stays (the base guards it):
    // the view would drop a hook that throws.
    AddHook(m_Doc.m_LButtonDownKeys, 0, [this](CommandKey& key) {
        PickControlPoint(key.m_Key, m_Doc.Get3DCoorFromMouse(GPointDouble(key.m_X, key.m_Y, 0), 1, 0, 0));
    });
    AddHook(m_Doc.m_LButtonUpKeys, 0, [this](CommandKey&) { ButtonUp(); });
    AddHook(m_Doc.m_MouseMoveKeys, 0, [this](CommandKey& key) {
        DragControlPoints(key.m_Key, m_Doc.Get3DCoorFromMouse(GPointDouble(key.m_X, key.m_Y, 0), 1, 0, 0));
    });
    ShowItem(IDC_NO_MOVE_FREE, m_InitialVolume == 0.0);
    SetItemTextColour(IDC_COMMENT, 0x00FFFF);
    ShowItem(IDC_COMMENT, false);
    return true;
}

void DlgStretchGlobal::DoDataExchange(VtnDataExchange& dx)
{
    dx.Text(IDC_ROWS_U, m_NbRowU);
    // The same bounds as in RowCount and OnRowsChanged; a change to the range has to be made in
    // all three.
    dx.MinMax(m_NbRowU, 2, 10);
    dx.Text(IDC_ROWS_V, m_NbRowV);
    dx.MinMax(m_NbRowV, 2, 10);
    dx.Text(IDC_ROWS_W, m_NbRowW);
    dx.MinMax(m_NbRowW, 2, 10);
    dx.Check(IDC_SYM_U, m_SymU);
    dx.Check(IDC_SYM_V, m_SymV);
    dx.Check(IDC_SYM_W, m_SymW);
    dx.Check(IDC_NO_MOVE_FREE, m_NoMoveFree);
    dx.Check(IDC_CUBIC, m_Cubic);
    dx.Slider(IDC_BOX_SIZE, m_SliderBoxSize);
    dx.Slider(IDC_ROT_U, m_SliderRot[0]);
    dx.Slider(IDC_ROT_V, m_SliderRot[1]);
    dx.Slider(IDC_ROT_W, m_SliderRot[2]);
}

size_t DlgStretchGlobal::HookCount() const
{
    // Counts every hook in the document's three tables, including those that other commands have
    // added.
    return size_t(m_Doc.m_LButtonDownKeys.m_Count + m_Doc.m_LButtonUpKeys.m_Count + m_Doc.m_MouseMoveKeys.m_Count);
}

void DlgStretchGlobal::OnRowsChanged(int id)
{
    const std::string text = GetItemText(id);
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // While the user types, the text may be incomplete: the "1" on the way to "10" beeps and
    // leaves the lattice as it is, then "10" rebuilds it.
    if (text.empty() || value < 2 || value > 10) {
        VtnUi::MessageBeep(MB_ICONINFORMATION);
        return;
    }
    (id == IDC_ROWS_U ? m_NbRowU : (id == IDC_ROWS_V ? m_NbRowV : m_NbRowW)) = static_cast<int>(value);
    RebuildLattice();
}

void DlgStretchGlobal::OnSymmetry()
{
    // The old flags are saved first because UpdateData overwrites them. Just a box that goes from
    // off to on moves points; switching a symmetry off leaves them where they are.
    const int before[3] = {m_SymU, m_SymV, m_SymW};
    if (!UpdateData(true))
        return;
    const int after[3] = {m_SymU, m_SymV, m_SymW};
    bool set = false;
    for (int i = 0; i < 3; ++i)
        set = set || (after[i] && !before[i]);
    if (!set)
        return;
    ApplySymmetry(-1);
    BuildLatticeDisplay();
    BuildArrows();
    if (!m_Preview.empty())
        DeformPreview();
    m_Doc.Invalidate(0);
}

void DlgStretchGlobal::OnRotationReleased(int axis)
{
    // The slider goes back to 0 below, so the angles counted from it must restart too. Otherwise
    // the next drag would first undo the turn just made. The turn itself is kept in m_Axes, from
    // which the lattice is rebuilt.
    for (float& a : m_RotationApplied)
        a = 0.0f;
    RebuildLattice();
    const int ids[3] = {IDC_ROT_U, IDC_ROT_V, IDC_ROT_W};
    SetPos(ids[axis], 0);
    m_SliderRot[axis] = 0;
    UpdateData(false);
}

void DlgStretchGlobal::DeleteMarkers()
{
    // m_Selected points to the same markers, so it must be emptied before they are discarded.
    ClearSelection();
    for (DPoint* m : m_Markers)
        MeshCommandSupport::Discard(m_Doc, m);
    m_Markers.clear();
}

void DlgStretchGlobal::ClearSelection()
{
    for (DPoint* m : m_Selected)
        m->m_SelectionState = 0;
    m_Selected.clear();
}

DPoint* DlgStretchGlobal::MarkerAt(long u, long v, long w) const
{
    if (!m_Lattice)
        return nullptr;
    const long i = m_Lattice->GetCtrlPointIndex(u, v, w);
    // The result is null for an index outside the table and also for a point whose marker could
    // not be made.
    return i >= 0 && size_t(i) < m_Markers.size() ? m_Markers[size_t(i)] : nullptr;
}

long DlgStretchGlobal::IndexOf(const DPoint* marker) const
{
    for (size_t i = 0; i < m_Markers.size(); ++i)
        if (m_Markers[i] == marker)
            return long(i);
    // Callers must not pass this -1 on unchecked: ApplySymmetry takes -1 to mean all points.
    return -1;
}

void DlgStretchGlobal::RebuildLattice()
{
    m_Lattice.reset();
    TableSimpleOf<GPolyhedron> meshes;
    for (size_t i = m_Sources.size(); i-- > 0;)
        meshes.RecordNewElm_I(m_Sources[i]->m_Entity);
    unsigned int counts[3] = {unsigned(m_NbRowU), unsigned(m_NbRowV), unsigned(m_NbRowW)};
    GVector3 u = m_Axes[0], v = m_Axes[1];
    GVector3* axes[2] = {&u, &v};
    // The size grows with the square of the slider, which gives fine steps near the tight box:
    // position 0 gives a factor of 1, 100 gives 1.1 and 1000 gives 11.
    const float scale = 1.0f + float(m_SliderBoxSize) * float(m_SliderBoxSize) / 100000.0f;
    m_BoxSizeApplied = m_SliderBoxSize;
    m_Lattice = std::make_unique<StretchGlobal>(meshes, m_Cubic, scale, counts, axes);
    // Only U and V were passed in. Reading all three axes back makes m_Axes match what the lattice
    // uses, W included, for the arrows, the rotation and the symmetry planes.
    for (int a = 0; a < 3; ++a)
        m_Axes[a] = m_Lattice->GetAxis(a);
    const double ex = m_Lattice->GetExtent(0), ey = m_Lattice->GetExtent(1), ez = m_Lattice->GetExtent(2);
    // One fortieth of the box diagonal, so markers keep their proportion to the mesh: extents of
    // 30, 40 and 0 have a diagonal of 50 and give 1.25.
    m_MarkerSize = static_cast<float>(std::sqrt(ex * ex + ey * ey + ez * ez) / 40.0);
    DeleteMarkers();
    const long n = m_Lattice->GetCtrlPointNumber();
    // A marker's position in this table is the index of its control point. A point that cannot be
    // read keeps a null entry so that the later ones do not shift, hence the null tests in the
    // loops over markers.
    m_Markers.assign(size_t(n), nullptr);
    for (long i = 0; i < n; ++i) {
        GPointDouble p;
        if (m_Lattice->GetControlPoint(i, p) != 0)
            continue;
        auto* marker = new DPoint(p);
        // The name carries the control point index; DragControlPoints parses it back, so it must
        // stay a plain number.
        marker->SetName(VtnString::FromUtf8(std::to_string(i).c_str()).m_Wide);
        marker->SetColors(1.0f, 0.1f, 0.1f);
        marker->m_PointSize = m_MarkerSize;
        marker->m_PointStyle = 2;
        m_Doc.CompInsert(marker, 0, m_Doc.m_GroupTemp, 0);
        m_Markers[size_t(i)] = marker;
    }
    BuildLatticeDisplay();
    BuildArrows();
    // The preview belongs to the lattice just replaced, so it goes and the sources are shown again
    // below.
    if (!m_Preview.empty()) {
        DeletePreview();
        if (IsWindow())
            ShowItem(IDC_COMMENT, false);
    }
    ShowSources();
    m_Doc.Invalidate(0);
}

void DlgStretchGlobal::BuildLatticeDisplay()
{
    MeshCommandSupport::Discard(m_Doc, m_LatticeDisplay);
    m_LatticeDisplay = nullptr;
    if (!m_Lattice)
        return;
    long nu = 0, nv = 0, nw = 0;
    m_Lattice->GetCounts(nu, nv, nw);
    auto* rings = new TableSimpleOf<GMultiLine>();
    auto add = [&](GMultiLine* line, long u, long v, long w) {
        GPointDouble p;
        if (m_Lattice->GetControlPoint(u, v, w, p) == 0)
            line->InsertLast(p, 0.0f);
    };
    // Rings at constant U follow the four outer sides of the box and come back to their first
    // point. Points inside the box get a marker but no line.
    for (long u = 0; u < nu; ++u) {
        auto* line = new GMultiLine();
        for (long v = 0; v < nv; ++v) add(line, u, v, 0);
        for (long w = 1; w < nw; ++w) add(line, u, nv - 1, w);
        for (long v = nv - 1; v >= 0; --v) add(line, u, v, nw - 1);
        for (long w = nw - 1; w >= 0; --w) add(line, u, 0, w);
        rings->RecordNewElm_I(line);
    }
    for (long v = 0; v < nv; ++v) {
        auto* line = new GMultiLine();
        for (long u = 0; u < nu; ++u) add(line, u, v, 0);
        for (long w = 1; w < nw; ++w) add(line, nu - 1, v, w);
        for (long u = nu - 1; u >= 0; --u) add(line, u, v, nw - 1);
        for (long w = nw - 1; w >= 0; --w) add(line, 0, v, w);
        rings->RecordNewElm_I(line);
    }
    // Only inner layers are needed here, as the rings above already draw the edges of the first
    // and last W layer. Three layers give one ring at w = 1; two layers give none.
    for (long w = 1; w + 1 < nw; ++w) {
        auto* line = new GMultiLine();
        for (long v = 0; v < nv; ++v) add(line, 0, v, w);
        for (long u = 1; u < nu; ++u) add(line, u, nv - 1, w);
        for (long v = nv - 1; v >= 0; --v) add(line, nu - 1, v, w);
        for (long u = nu - 1; u >= 0; --u) add(line, u, 0, w);
        rings->RecordNewElm_I(line);
    }
    m_LatticeDisplay = new DSetMultiLine(rings);
    m_Doc.CompInsert(m_LatticeDisplay, 0, m_Doc.m_GroupTemp, 0);
}

void DlgStretchGlobal::BuildArrows()
{
    for (DMultiLine*& arrow : m_Arrows) {
        MeshCommandSupport::Discard(m_Doc, arrow);
        arrow = nullptr;
    }
    GPointDouble origin;
    if (!m_Lattice || m_Lattice->GetControlPoint(0, 0, 0, origin) != 0)
        return;
    const double ex = m_Lattice->GetExtent(0), ey = m_Lattice->GetExtent(1), ez = m_Lattice->GetExtent(2);
    // An eighth of the box diagonal. The arrows start at control point 0, 0, 0, which can itself
    // be dragged, so they are rebuilt after each move.
    const double length = std::sqrt(ex * ex + ey * ey + ez * ez) / 8.0;
    const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0.1f, 0.1f, 1}};
    for (int a = 0; a < 3; ++a) {
        auto* line = new GMultiLine();
        line->InsertLast(origin, 0.0f);
        line->InsertLast(origin + m_Axes[a] * length, 0.0f);
        auto* arrow = new DMultiLine(line);
        arrow->SetColors(colours[a][0], colours[a][1], colours[a][2]);
        arrow->m_ArrowCount = 1;
        arrow->m_ArrowPosition = 1.0f;
        m_Doc.CompInsert(arrow, 0, m_Doc.m_GroupTemp, 0);
        m_Arrows[a] = arrow;
    }
}

void DlgStretchGlobal::DeletePreview()
{
    for (DPolyhedron* p : m_Preview)
        MeshCommandSupport::Discard(m_Doc, p);
    m_Preview.clear();
}

void DlgStretchGlobal::ShowSources()
{
    // Both SetVisible here and SetInvisible in DeformPreview get false, so that argument does not
    // say whether the mesh is shown.
    for (size_t i = m_Sources.size(); i-- > 0;)
        m_Sources[i]->SetVisible(false, nullptr);
}

void DlgStretchGlobal::RotateBox(int position, int axis)
{
    if (axis < 0 || axis > 2 || !m_Lattice)
        return;
    const double p = position / 100.0;
    // The angle is the square of position / 100 with the sign put back, for fine control near the
    // middle. Position 50 gives 0.25 and -200 gives -4.
    const float angle = static_cast<float>(position < 0 ? -p * p : p * p);
    // The display has already been turned by the angle applied so far, so it gets just the
    // difference: going from position 100 to 200 means from 1 to 4, a further turn of 3.
    const float delta = angle - m_RotationApplied[axis];
    if (delta == 0.0f)
        return;
    m_RotationApplied[axis] = angle;
    Matrix3x4 turn;
    const GPointDouble centre = m_Lattice->GetCentre();
    turn.InitRot(centre, centre + m_Axes[axis], delta, 1);
    // Only what is displayed and m_Axes are turned while the slider moves. The lattice keeps its
    // old points until OnRotationReleased rebuilds it.
    for (DPoint* m : m_Markers)
        if (m)
            *m *= turn;
    if (m_LatticeDisplay)
        *m_LatticeDisplay *= turn;
    for (DMultiLine* arrow : m_Arrows)
        if (arrow)
            *arrow *= turn;
    // The axis of the turn does not change under it, so it is left out and gathers no rounding
    // error.
    for (int a = 0; a < 3; ++a)
        if (a != axis)
            m_Axes[a] = turn.R * m_Axes[a];
    m_Doc.Invalidate(0);
}

void DlgStretchGlobal::PickControlPoint(unsigned flags, const GPointDouble& point)
{
    if (flags & (MK_RBUTTON | MK_MBUTTON))
        return;
    // Recorded before the hit test, so a press beside the markers also starts a drag: it moves the
    // points that are still selected.
    m_LastMouse = point;
    const GVector3 view = m_Doc.GetViewDirection();
    const GVector3 ray(-view.x, -view.y, -view.z);
    DPoint* hit = nullptr;
    for (DPoint* m : m_Markers) {
        if (!m)
            continue;
        GCompSel pick(point, &ray, m_MarkerSize / 2.0, 0);
        // The loop does not stop at the first hit, so of several markers under the mouse the last
        // in the table is taken.
        if (m->IsSelected(pick, 1, 3, 1))
            hit = m;
    }
    if (hit) {
        if (!(flags & MK_CONTROL))
            ClearSelection();
        // A marker entered twice would be moved twice for each mouse step in DragControlPoints.
        if (std::find(m_Selected.begin(), m_Selected.end(), hit) == m_Selected.end())
            m_Selected.push_back(hit);
        hit->m_SelectionState = 2;
        m_Doc.Invalidate(0);
    } else if (m_Selected.empty()) {
        VtnUi::MessageBeep(MB_ICONINFORMATION);
    }
}

void DlgStretchGlobal::DragControlPoints(unsigned flags, const GPointDouble& point)
{
    if (m_Selected.empty() || !(flags & MK_LBUTTON) || (flags & (MK_RBUTTON | MK_MBUTTON)) || !m_Lattice)
        return;
    GVector3 v(m_LastMouse, point);
    if (v.x == 0.0 && v.y == 0.0 && v.z == 0.0)
        return;
    if (flags & MK_ALT)
        v = v * 0.01;
    // The true mouse position is kept even when Alt has reduced the step to a hundredth, so
    // pressing or releasing Alt during a drag causes no jump.
    m_LastMouse = point;
    for (DPoint* m : m_Selected) {
        *m += v;
        const long index = std::strtol(m->GetName().ToUtf8().c_str(), nullptr, 10);
        GPointDouble p = *m->m_Entity;
        m_Lattice->SetControlPoint(index, p);
    }
    // Mirroring waits until all selected points have moved; in the loop above, a partner that is
    // also selected would be mirrored and then moved again. When two mirror partners are both
    // selected, the one selected first sets the other.
    for (DPoint* m : m_Selected) {
        ApplySymmetry(-2);
        ApplySymmetry(IndexOf(m));
    }
    BuildLatticeDisplay();
    BuildArrows();
    m_Doc.Invalidate(0);
}

void DlgStretchGlobal::ButtonUp()
{
    if (m_Selected.empty())
        return;
    // The meshes are deformed on release and not during the drag, when just the lattice display
    // follows.
    DeformPreview();
    m_Doc.Invalidate(0);
}

void DlgStretchGlobal::ApplySymmetry(long index)
{
    if (!m_Lattice)
        return;
    const long n = m_Lattice->GetCtrlPointNumber();
    // An index of -2 starts a new round, -1 mirrors all points and any other value mirrors one
    // point. To start a round, the entries get the current stamp, which is then raised, so none
    // counts as done: with m_Stamp at 4 they all hold 4 and the round runs with 5.
    if (index == -2) {
        if (m_Stamps.size() != size_t(n))
            m_Stamps.assign(size_t(n), m_Stamp);
        std::fill(m_Stamps.begin(), m_Stamps.end(), m_Stamp);
        ++m_Stamp;
        return;
    }
    if (index == -1) {
        ApplySymmetry(-2);
        // Points are taken in index order and partners already reached are skipped, so in a
        // mirrored group the lowest index decides where the others go.
        for (long j = 0; j < n; ++j)
            ApplySymmetry(j);
        return;
    }
    // The stamp ends the recursion, since the partner of a partner is the point itself.
    if (index < 0 || index >= n || size_t(index) >= m_Stamps.size() || m_Stamps[size_t(index)] == m_Stamp)
        return;
    m_Stamps[size_t(index)] = m_Stamp;
    DPoint* marker = m_Markers[size_t(index)];
    if (!marker)
        return;
    long c[3] = {0, 0, 0};
    m_Lattice->GetCtrlPointUVW(index, c[0], c[1], c[2]);
    long counts[3] = {0, 0, 0};
    m_Lattice->GetCounts(counts[0], counts[1], counts[2]);
    const GPointDouble centre = m_Lattice->GetCentre();
    for (int a = 0; a < 3; ++a) {
        // A point in the middle layer is its own mirror image and must lie on the symmetry plane:
        // with 3 rows, layer 1 gives 3 - 1 - 1 = 1. An even number of rows has no such layer.
        if (!Sym(a) || c[a] != counts[a] - c[a] - 1)
            continue;
        GPointDouble onPlane;
        Util1::ProjPtPlane(onPlane, centre, m_Axes[a], *marker->m_Entity);
        *marker->m_Entity = onPlane;
        m_Lattice->SetControlPoint(index, onPlane);
    }
    for (int a = 0; a < 3; ++a) {
        const long mirror = counts[a] - c[a] - 1;
        if (!Sym(a) || c[a] == mirror)
            continue;
        long m[3] = {c[0], c[1], c[2]};
        m[a] = mirror;
        const long partner = m_Lattice->GetCtrlPointIndex(m[0], m[1], m[2]);
        if (partner < 0 || size_t(partner) >= m_Markers.size() || !m_Markers[size_t(partner)])
            continue;
        GPointDouble onPlane;
        const GPointDouble here = *marker->m_Entity;
        Util1::ProjPtPlane(onPlane, centre, m_Axes[a], here);
        // Reflects the point through its projection on the plane: if the plane is at x = 0 and the
        // point at x = 3, the projection has x = 0 and the image x = -3.
        GPointDouble image(2 * onPlane.x - here.x, 2 * onPlane.y - here.y, 2 * onPlane.z - here.z);
        *m_Markers[size_t(partner)]->m_Entity = image;
        m_Lattice->SetControlPoint(partner, image);
        // The partner passes the position on along the other axes, so with U and V both on, one
        // corner sets all four.
        ApplySymmetry(partner);
    }
}

bool DlgStretchGlobal::DeformPreview()
{
    if (!m_Lattice)
        return false;
    std::vector<DPolyhedron*> made;
    double surface = 0.0, volume = 0.0;
    const bool ok = CmdFailure::Guard([&] {
        for (DPolyhedron* source : m_Sources) {
            // Free edges can be held still only when m_InitialVolume is 0, the case in which the
            // option is shown. Otherwise a stored setting has no effect.
            const long moveBorder = m_InitialVolume != 0.0 ? 1 : 1 - m_NoMoveFree;
            // Each preview starts from the source and not from the former preview, so successive
            // drags do not add up their deformations.
            std::unique_ptr<GPolyhedron> mesh(m_Lattice->DeformPoly(*source->m_Entity, moveBorder));
            if (!mesh)
                throw E_Exception("The mesh could not be stretched.");
            surface += mesh->GetSurface();
            if (m_InitialVolume != 0.0)
                volume += std::fabs(mesh->GetVolume(nullptr));
            auto* comp = new DPolyhedron(mesh.release());
            static_cast<DAspect&>(*comp) = *source;
            made.push_back(comp);
        }
    });
    if (!ok) {
        // The former preview stays.
        for (DPolyhedron* comp : made)
            delete comp;
        return false;
    }
    // The former previews are discarded once all new ones exist, so a failure on one mesh cannot
    // leave a mixed set. Entry i of m_Preview belongs to entry i of m_Sources, which OnOK relies
    // on.
    DeletePreview();
    m_Preview = made;
    for (size_t i = 0; i < m_Preview.size(); ++i) {
        m_Doc.CompInsert(m_Preview[i], 0, m_Doc.m_GroupTemp, 0);
        m_Sources[i]->SetInvisible(false, nullptr);
    }
    std::string comment = Format2(Text(IdsDeltaSurface), surface - m_InitialSurface, surface);
    if (m_InitialVolume != 0.0)
        comment += "\r\n\r\n" + Format2(Text(IdsDeltaVolume), volume - m_InitialVolume, volume);
    if (IsWindow()) {
        SetItemText(IDC_COMMENT, comment);
        ShowItem(IDC_COMMENT, true);
    }
    return true;
}

void DlgStretchGlobal::OnOK()
{
    if (!UpdateData(true))
        return;
    // Settings are stored even when no point was moved and there is nothing to commit.
    SaveSettings();
    if (!m_Preview.empty()) {
        CmdFailure::Guard([&] {
            UndoScope step(m_Doc);
            const std::string word = Text(IdsStretched);
            const VtnString wide = VtnString::FromUtf8(word.c_str());
            for (size_t i = 0; i < m_Sources.size() && i < m_Preview.size(); ++i) {
                m_Sources[i]->SetVisible(false, nullptr);
                m_Sources[i]->SetInvisible(true, nullptr);
                DPolyhedron* result = m_Preview[i];
                // The preview component becomes the result: it leaves the temporary group and is
                // inserted again through the call that records undo.
                m_Doc.CompRemove(result, 0);
                result->SetName(m_Sources[i]->GetName().m_Wide);
                result->MakeGenericName(*m_Doc.m_Root, nullptr, wide.m_Wide, 0);
                m_Doc.CompInsertUndo(result, 0, 0, 0);
            }
            // Emptied so that the clean-up in OnStop neither discards the results now in the
            // document nor shows the replaced sources again.
            m_Preview.clear();
            m_Sources.clear();
            step.Close();
        });
        m_Doc.RePaint(3);
    }
    Stop();
}

namespace {

enum : int { ID_STRETCH_GLOBAL = 33002 };

void OnStretchGlobal(WndChild& child)
{
    // The dialog deletes itself when it closes.
    DlgStretchGlobal::Start(*child.GetTree());
}

void OnUpdateStretchGlobal(WndChild& child, VtnCmdUI& ui)
{
    // The menu test looks at the selection count alone; Start still returns null when none of the
    // selected components holds a mesh.
    ui.Enable(child.GetTree()->m_SelPoly.m_Count > 0);
}

const CommandRegistration s_StretchGlobal(ID_STRETCH_GLOBAL, &OnStretchGlobal, &OnUpdateStretchGlobal);

}  // namespace
