/*
 * Makes 3D meshes from the selected clouds, lines and points, with settings proposed from the
 * number of points and their extent. The constructor measures the clouds, ProposeStrategy picks a
 * noise mode, and the mode handlers fill in the spacing and triangle size from ComputeSpacings.
 * The handlers read the controls into the members first and write them back last, so a member
 * changed in between must be written out before the next handler runs. OnOK reduces the choice to
 * the meshing parameters in ApplyChoice, and Command then passes the dialog to Mesh, which inserts
 * the results and may start a refinement.
 */
#include "app/commands/mesh/DlgDirect3DMesh.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>

#include "app/commands/mesh/Dlg3DCordal.h"
#include "app/commands/mesh/MeshCommandSupport.h"
#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/GPointDouble.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "platform/ui/VtnUiNumberText.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/UndoScope.h"
#include "scene/document/VtnCursor.h"

namespace {

const char16_t* const kSection = u"DlgDirect3DMesh";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;
// The proposal's thresholds on the number of points.
constexpr unsigned kRegularAbove = 444444;
constexpr unsigned kKeepAllBelow = 25000;
constexpr unsigned kSamplingFrom = 277;

// Text that is no finite number counts as 0, so a half-typed field never stops a change handler.
float ReadNumber(const std::string& text)
{
    double v = 0.0;
    return VtnUiNumberText::ParseReal(text, v) && std::isfinite(v) ? static_cast<float>(v) : 0.0f;
}

std::string Fixed(float value)
{
    // The largest float has 39 digits before the point; with the point, six decimals and a sign it
    // still fits in 64 characters.
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::fixed, 6);
    return r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string("0.000000");
}

}  // namespace

DlgDirect3DMesh::DlgDirect3DMesh(TableSimpleOf<GCloud>& clouds) : VtnDialog(IDD, "3D Mesh Creation")
{
    m_Clouds = clouds;
    CIniFile ini{VtnString(kSection)};
    const double cordal = ini.Load(VtnString(u"m_CordalError"), 0.5f, kFlags);
    // A stored value that is negative, not a number or huge falls back to 0.5. For m_NbMesh, every
    // stored value but 1 means one mesh.
    m_CordalError = std::isfinite(cordal) && cordal >= 0.0 && cordal < 1e30 ? static_cast<float>(cordal) : 0.5f;
    m_NbMesh = ini.Load(VtnString(u"m_NbMesh"), 0L, kFlags) == 1 ? 1 : 0;

    GPointDouble lower, upper;
    GPointDouble::BoundingBox_Init(lower, upper);
    unsigned long total = 0;
    double meanMax = 0.0, area = 0.0;
    // One pass gathers the total of points, the common box, the sum of the largest extents and an
    // estimate of the surface. The common box serves the single mesh, the mean extent the mesh per
    // cloud.
    for (unsigned long i = 0; i < m_Clouds.m_Count; ++i) {
        GCloud* cloud = m_Clouds.GetAt(i);
        total += cloud->GetNumber();
        const GPointDouble lo = cloud->m_Header.GetLowerPoint(), up = cloud->m_Header.GetUpperPoint();
        lo.BoundingBox_Update(lower, upper);
        up.BoundingBox_Update(lower, upper);
        meanMax += cloud->m_Header.GetMaxDimension();
        const double d[3] = {up.x - lo.x, up.y - lo.y, up.z - lo.z};
        // The face left out is across the smallest extent, the first of x,
        // y, z among equals.
        int smallest = 0;
        for (int k = 1; k < 3; ++k)
            if (d[k] < d[smallest])
                smallest = k;
        // A cloud of 10 by 8 by 3 has its smallest extent at index 2, so the indices wrap to 0 and
        // 1 and it adds 10 * 8 = 80.
        area += d[(smallest + 1) % 3] * d[(smallest + 2) % 3];
    }
    // The limit matters only where unsigned long is wider than 32 bits: the count then stops at
    // the maximum instead of wrapping to a small number.
    m_NbPoints = static_cast<unsigned>(std::min<unsigned long>(total, 0xFFFFFFFFul));
    m_Area = static_cast<float>(area);
    // Without clouds the box has no real corners and the mean would divide by 0, so both sizes
    // keep their initial values.
    if (m_Clouds.m_Count > 0) {
        m_MaxDimension = static_cast<float>(std::max({upper.x - lower.x, upper.y - lower.y, upper.z - lower.z}));
        m_MeanMaxDimension = static_cast<float>(meanMax / static_cast<double>(m_Clouds.m_Count));
    }

    AddGroupBox(IDC_GROUP_PROPERTY, "Point cloud property");
    AddLabel(IDC_LABEL_NB_POINTS, "Nb of points", 0, IDC_GROUP_PROPERTY);
    AddEdit(IDC_NB_POINTS, VtnStyleSameRow | VtnStyleReadOnly, IDC_GROUP_PROPERTY);
    AddLabel(IDC_LABEL_SIZE, "Size", 0, IDC_GROUP_PROPERTY);
    AddEdit(IDC_SIZE, VtnStyleSameRow | VtnStyleReadOnly, IDC_GROUP_PROPERTY);
    AddRadio(IDC_ONE_MESH, "Make one mesh with all selected points", VtnStyleGroup, IDC_GROUP_PROPERTY);
    AddRadio(IDC_MESH_PER_CLOUD, "As many meshes as clouds in selection", 0, IDC_GROUP_PROPERTY);
    AddGroupBox(IDC_GROUP_NOISE, "Noise reduction");
    // The position in the group is the value of m_NoiseMode: 0 two steps, 1 regular sampling, 2
    // deviation error, 3 keep all. The hole radios give m_HoleMode 0 to 2 in the same way, and the
    // switches and tests below rely on these numbers.
    AddRadio(IDC_TWO_STEPS, "Meshing in two steps", VtnStyleGroup, IDC_GROUP_NOISE);
    AddRadio(IDC_REGULAR_SAMPLING, "Regular sampling", 0, IDC_GROUP_NOISE);
    AddRadio(IDC_DEVIATION_MODE, "No noise reduction; deviation error", 0, IDC_GROUP_NOISE);
    AddRadio(IDC_KEEP_ALL, "Keep all the points", 0, IDC_GROUP_NOISE);
    AddLabel(IDC_LABEL_AVERAGE, "Average distance between points", 0, IDC_GROUP_NOISE);
    AddEdit(IDC_AVERAGE_DISTANCE, VtnStyleSameRow, IDC_GROUP_NOISE);
    AddLabel(IDC_LABEL_DEVIATION, "3D Deviation Error", 0, IDC_GROUP_NOISE);
    AddEdit(IDC_DEVIATION, VtnStyleSameRow | VtnStyleDisabled, IDC_GROUP_NOISE);
    AddGroupBox(IDC_GROUP_HOLES, "Hole management");
    AddRadio(IDC_HOLE_DETECTION, "Hole detection", VtnStyleGroup, IDC_GROUP_HOLES);
    AddRadio(IDC_EXTERNAL_BORDER, "Try to keep only the external border", 0, IDC_GROUP_HOLES);
    AddRadio(IDC_WATERTIGHT, "Try to create a watertight mesh", 0, IDC_GROUP_HOLES);
    AddLabel(IDC_LABEL_TRIANGLE, "Triangle size:", 0, IDC_GROUP_HOLES);
    AddEdit(IDC_TRIANGLE_SIZE, VtnStyleSameRow, IDC_GROUP_HOLES);
    AddButton(IDOK, "&OK", VtnStyleDefault);
    AddButton(IDCANCEL, "&Cancel", VtnStyleSameRow);

    OnClicked(IDC_TWO_STEPS, [this] { OnTwoSteps(); });
    OnClicked(IDC_REGULAR_SAMPLING, [this] { OnRegularSampling(); });
    OnClicked(IDC_DEVIATION_MODE, [this] { OnDeviationError(); });
    OnClicked(IDC_KEEP_ALL, [this] { OnKeepAllPoints(); });
    OnClicked(IDC_HOLE_DETECTION, [this] { OnHoleDetection(); });
    OnClicked(IDC_EXTERNAL_BORDER, [this] { OnNoHoleDetection(); });
    OnClicked(IDC_WATERTIGHT, [this] { OnNoHoleDetection(); });
    OnClicked(IDC_ONE_MESH, [this] { ProposeStrategy(); });
    OnClicked(IDC_MESH_PER_CLOUD, [this] { ProposeStrategy(); });
    OnChanged(IDC_DEVIATION, [this] { OnChangeDeviationError(); });
    OnChanged(IDC_AVERAGE_DISTANCE, [this] { OnUpdateAverageDistance(); });
}

void DlgDirect3DMesh::DoDataExchange(VtnDataExchange& dx)
{
    // The average distance is written before the triangle size: its change
    // notification rewrites the triangle size, which must end as the value.
    dx.Text(IDC_DEVIATION, m_DeviationError);
    dx.Text(IDC_SIZE, m_Size);
    dx.Text(IDC_AVERAGE_DISTANCE, m_AverageDistance);
    dx.Text(IDC_NB_POINTS, m_NbPoints);
    dx.Text(IDC_TRIANGLE_SIZE, m_TriangleSize);
    dx.Radio(IDC_TWO_STEPS, m_NoiseMode);
    dx.Radio(IDC_ONE_MESH, m_NbMesh);
    dx.Radio(IDC_HOLE_DETECTION, m_HoleMode);
}

bool DlgDirect3DMesh::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    // One cloud leaves no choice, whatever the settings held. The controls are written at once
    // because ProposeStrategy starts by reading them and would bring the old choice back.
    if (m_Clouds.m_Count == 1) {
        m_NbMesh = 0;
        EnableItem(IDC_MESH_PER_CLOUD, false);
        UpdateData(false);
    }
    ProposeStrategy();
    return true;
}

// Treats the surface as a square of side s and divides it into k steps, 0.3 times the root of the
// point count. 10000 points on an area of 100 give s = 10 and k = 30, so a spacing of 0.33 and a
// triangle size of 1, in all three pairs alike.
void DlgDirect3DMesh::ComputeSpacings(unsigned n, float area, float* spacing1, float* size1, float* spacing2,
                                      float* size2, float* spacing3, float* size3)
{
    const float s = std::sqrt(area);
    // Below 12 points k would be 0 and every spacing infinite.
    const int k = std::max(static_cast<int>(0.3f * std::sqrt(static_cast<float>(n))), 1);
    *spacing1 = s / static_cast<float>(k);
    *size1 = 3.0f * *spacing1;
    // The second pair uses at most 100 steps per side and the third at most 200. A million points
    // on an area of 100 give k = 300: the spacings are 0.033, 0.1 and 0.05, the triangle sizes
    // 0.1, 0.3 and 0.15.
    if (k > 100) {
        *spacing2 = s / 100.0f;
        *size2 = std::max(3.0f * *spacing2, *size1);
    } else {
        *spacing2 = *spacing1;
        *size2 = *size1;
    }
    if (k > 200) {
        *spacing3 = s / 200.0f;
        *size3 = std::max(3.0f * *spacing3, *size1);
    } else {
        *spacing3 = *spacing1;
        *size3 = *size1;
    }
}

// Gives the point count and area that one mesh will have: the totals for a single mesh, the
// averages for a mesh per cloud. It also sets m_Size, so the size shown follows the choice at the
// next UpdateData(false).
void DlgDirect3DMesh::Reference(unsigned& n, float& area)
{
    // At least 1, as it is a divisor below.
    const unsigned clouds = static_cast<unsigned>(std::max<unsigned long>(m_Clouds.m_Count, 1));
    if (m_NbMesh == 1) {
        n = m_NbPoints / clouds;
        m_Size = m_MeanMaxDimension;
        area = m_Area / static_cast<float>(clouds);
    } else {
        n = m_NbPoints;
        m_Size = m_MaxDimension;
        area = m_Area;
    }
}

void DlgDirect3DMesh::Spacings(float* s1, float* z1, float* s2, float* z2, float* s3, float* z3)
{
    unsigned n;
    float area;
    Reference(n, area);
    ComputeSpacings(n, area, s1, z1, s2, z2, s3, z3);
}

// Runs at the start and whenever the choice between one mesh and one per cloud changes, as that
// changes the reference count. It replaces the noise mode chosen so far.
void DlgDirect3DMesh::ProposeStrategy()
{
    UpdateData(true);
    unsigned n;
    float area;
    Reference(n, area);
    // Both limits belong to the middle range: 25000 and 444444 points still give two steps. Mode 2
    // is never proposed.
    m_NoiseMode = n > kRegularAbove ? 1 : n < kKeepAllBelow ? 3 : 0;
    if (n > kRegularAbove)
        ShowItem(IDC_KEEP_ALL, false);
    if (n < kSamplingFrom) {
        ShowItem(IDC_TWO_STEPS, false);
        ShowItem(IDC_REGULAR_SAMPLING, false);
        ShowItem(IDC_AVERAGE_DISTANCE, false);
    }
    // Keeps the deviation between a 100000th and a 30th of the size: for a size of 30, between
    // 0.0003 and 1. A size of 0 is left out, as it would force the deviation to 0.
    if (m_Size != 0.0f) {
        if (m_CordalError > m_Size / 30.0f)
            m_CordalError = m_Size / 30.0f;
        if (m_CordalError < m_Size / 100000.0f)
            m_CordalError = m_Size / 100000.0f;
    }
    // The handlers called below read the controls first, so the new mode has to be in the radios
    // before that, or the old one would come back.
    UpdateData(false);
    switch (m_NoiseMode) {
    case 0: OnTwoSteps(); break;
    case 1: OnRegularSampling(); break;
    case 2: OnDeviationError(); break;
    default: OnKeepAllPoints(); break;
    }
}

void DlgDirect3DMesh::OnTwoSteps() { SamplingMode(2); }

void DlgDirect3DMesh::OnRegularSampling() { SamplingMode(3); }

// Shared by the two sampling modes. Level 2 takes the pair limited to 100 steps, level 3 the one
// limited to 200, so on dense clouds regular sampling proposes the finer spacing.
void DlgDirect3DMesh::SamplingMode(int level)
{
    UpdateData(true);
    float s1, z1, s2, z2, s3, z3;
    Spacings(&s1, &z1, &s2, &z2, &s3, &z3);
    EnableItem(IDC_AVERAGE_DISTANCE, true);
    EnableItem(IDC_DEVIATION, false);
    EnableItem(IDC_TRIANGLE_SIZE, true);
    m_AverageDistance = level == 2 ? s2 : s3;
    m_TriangleSize = level == 2 ? z2 : z3;
    UpdateData(false);
}

// Here the deviation alone limits the mesh: sampling and triangle size are locked, and the
// deviation starts from m_CordalError, already fitted to the size by ProposeStrategy.
void DlgDirect3DMesh::OnDeviationError()
{
    UpdateData(true);
    EnableItem(IDC_AVERAGE_DISTANCE, false);
    EnableItem(IDC_DEVIATION, true);
    EnableItem(IDC_TRIANGLE_SIZE, false);
    m_TriangleSize = kNoTriangleLimit;
    m_DeviationError = m_CordalError;
    UpdateData(false);
}

// With nothing sampled away, the triangle size follows from the full density, the first pair,
// without a limit on the steps.
void DlgDirect3DMesh::OnKeepAllPoints()
{
    UpdateData(true);
    float s1, z1, s2, z2, s3, z3;
    Spacings(&s1, &z1, &s2, &z2, &s3, &z3);
    EnableItem(IDC_AVERAGE_DISTANCE, false);
    EnableItem(IDC_DEVIATION, false);
    EnableItem(IDC_TRIANGLE_SIZE, true);
    m_TriangleSize = z1;
    UpdateData(false);
}

void DlgDirect3DMesh::OnHoleDetection()
{
    UpdateData(true);
    // In the deviation mode, the triangle size depends on whether the deviation is 0, which
    // OnChangeDeviationError settles.
    if (m_NoiseMode == 2)
        return;
    float s1, z1, s2, z2, s3, z3;
    Spacings(&s1, &z1, &s2, &z2, &s3, &z3);
    EnableItem(IDC_TRIANGLE_SIZE, true);
    // Three times the average distance, but no less than the size that suits the full density:
    // with z1 = 1, a distance of 0.5 gives 1.5 and a distance of 0.1 gives 1.
    m_TriangleSize = std::max(3.0f * m_AverageDistance, z1);
    UpdateData(false);
}

// Serves both the external border and the watertight choice: neither limits the triangles, so the
// field is locked.
void DlgDirect3DMesh::OnNoHoleDetection()
{
    UpdateData(true);
    EnableItem(IDC_TRIANGLE_SIZE, false);
    m_TriangleSize = kNoTriangleLimit;
    UpdateData(false);
}

// Runs at each change of the field, also when UpdateData writes it. Only the text of the triangle
// size is set, so the distance being typed is not rewritten; the member follows at the next
// UpdateData(true).
void DlgDirect3DMesh::OnUpdateAverageDistance()
{
    if (!IsWindow())
        return;
    const float v = ReadNumber(GetItemText(IDC_AVERAGE_DISTANCE));
    float s1, z1, s2, z2, s3, z3;
    Spacings(&s1, &z1, &s2, &z2, &s3, &z3);
    SetItemText(IDC_TRIANGLE_SIZE, Fixed(std::max(3.0f * v, z1)));
}

void DlgDirect3DMesh::OnChangeDeviationError()
{
    // Writing the controls from here notifies again: the inner call has
    // nothing to add.
    if (!IsWindow() || m_NoiseMode != 2 || m_InDeviationChange)
        return;
    m_InDeviationChange = true;
    const float v = ReadNumber(GetItemText(IDC_DEVIATION));
    float s1, z1, s2, z2, s3, z3;
    Spacings(&s1, &z1, &s2, &z2, &s3, &z3);
    // A deviation of 0, or text that is no number, limits nothing, so the triangle size is opened
    // again and gets a proposal if it had no limit. Any other value locks it.
    if (v == 0.0f) {
        EnableItem(IDC_TRIANGLE_SIZE, true);
        if (m_TriangleSize == kNoTriangleLimit)
            m_TriangleSize = z1;
        m_DeviationError = 0.0f;
    } else {
        EnableItem(IDC_TRIANGLE_SIZE, false);
        if (m_TriangleSize != kNoTriangleLimit)
            m_TriangleSize = kNoTriangleLimit;
        m_DeviationError = v;
    }
    UpdateData(false);
    m_InDeviationChange = false;
}

void DlgDirect3DMesh::OnOK()
{
    if (!UpdateData(true))
        return;
    ApplyChoice();
    EndDialog(IDOK);
}

// Turns the modes into the numbers that Mesh passes on. Sampling clears the deviation, the
// deviation mode clears the sampling, and keeping all points clears both, so at most one of the
// two is not 0.
void DlgDirect3DMesh::ApplyChoice()
{
    switch (m_NoiseMode) {
    case 0:
    case 1:
        m_DeviationError = 0.0f;
        // The sign of a typed distance is ignored: -0.2 samples at 0.2.
        m_SamplingSize = std::fabs(m_AverageDistance);
        break;
    case 2:
        m_SamplingSize = 0.0f;
        break;
    default:
        m_DeviationError = 0.0f;
        m_SamplingSize = 0.0f;
        break;
    }
    // Settles the triangle size for the two modes without hole detection, even if a noise handler
    // has put a number in the field since.
    if (m_HoleMode != 0)
        m_TriangleSize = -1.0f;
    CIniFile ini{VtnString(kSection)};
    // The other noise modes have just set the deviation to 0; saving that would lose the value
    // remembered for the next run.
    if (m_DeviationError != 0.0f)
        ini.Save(VtnString(u"m_CordalError"), m_DeviationError, kFlags);
    // With one cloud m_NbMesh was forced to 0 by OnInitDialog, which is not a choice worth
    // keeping.
    if (m_Clouds.m_Count >= 2)
        ini.Save(VtnString(u"m_NbMesh"), m_NbMesh, kFlags);
}

std::unique_ptr<Dlg3DCordal> DlgDirect3DMesh::Command(DCompTree& doc)
{
    // The tables hold pointers to this cloud, so it has to outlive both the dialog and the call of
    // Mesh.
    GCloud local(0);
    TableSimpleOf<GCloud> input;
    if (doc.GetCloudFromSel(local, 0x4 | 0x8, 0.0f, 0, nullptr, nullptr) > 0 && local.GetNumber() > 0)
        input.RecordNewElm_I(&local);
    for (unsigned long i = 0; i < doc.m_SelCloud.m_Count; ++i) {
        GCloud* cloud = doc.m_SelCloud.GetAt(i)->m_Entity;
        if (cloud && cloud->GetNumber() > 0)
            input.RecordNewElm_I(cloud);
    }
    DlgDirect3DMesh dialog(input);
    // Fewer than three points make no triangle, so the dialog is not even shown.
    if (dialog.m_NbPoints < 3 || dialog.DoModal() != IDOK)
        return nullptr;
    std::unique_ptr<Dlg3DCordal> second;
    Mesh(doc, dialog, local, &second);
    return second;
}

// Expects ApplyChoice to have run on the dialog. Returns the components inserted, an empty table
// when nothing could be meshed; second may be null, and then no refinement starts.
TableSimpleOf<DPolyhedron> DlgDirect3DMesh::Mesh(DCompTree& doc, DlgDirect3DMesh& dialog, GCloud& local,
                                                 std::unique_ptr<Dlg3DCordal>* second)
{
    TableSimpleOf<DPolyhedron> made;
    // The selection is copied at the start, so the loops that hide the sources work on what was
    // selected then, whatever the insertions do to it.
    const TableSimpleOf<DCloud> clouds(doc.m_SelCloud);
    const TableSimpleOf<DComp> others = MeshCommandSupport::LineAndPointSources(doc);
    TableSimpleOf<DComp> selected;
    for (unsigned long i = 0; i < doc.m_Sel.m_Count; ++i)
        if (!dynamic_cast<DGroup*>(doc.m_Sel.GetAt(i)))
            selected.RecordNewElm_I(doc.m_Sel.GetAt(i));

    UndoScope step(doc);
    VtnCursor wait(VTN_WAIT_CURSOR);
    for (unsigned long i = 0; i < clouds.m_Count; ++i) {
        clouds.GetAt(i)->DeleteDisplayList();
        if (clouds.GetAt(i)->m_Entity)
            clouds.GetAt(i)->m_Entity->OptimStructDisable();
    }
    TableSimpleOf<GCloud> entries;
    GCloud* source = nullptr;
    if (dialog.m_NbMesh == 0) {
        // A single cloud without lines or points is meshed directly, with no copy. Everything else
        // is gathered into local, which is emptied first because Command has already put points in
        // it.
        if (clouds.m_Count == 1 && others.m_Count == 0 && clouds.GetAt(0)->m_Entity) {
            source = clouds.GetAt(0)->m_Entity;
        } else {
            local.Empty();
            doc.GetCloudFromSel(local, 0x4 | 0x8 | 0x10, 0.0f, 0, nullptr, nullptr);
            source = &local;
        }
        entries.RecordNewElm_I(source);
    } else {
        // Points that Command gathered in local are one of these entries and get a mesh of their
        // own, so local must keep its content here.
        entries = dialog.m_Clouds;
    }

    CmdThermometer progress(VtnString("Choosing relevant points to mesh..."));
    bool warned = false;
    for (unsigned long i = 0; i < entries.m_Count; ++i) {
        std::unique_ptr<GPolyhedron> mesh;
        try {
            // Each entry gets an equal share of the bar, a quarter for four entries.
            Thermometer sub(1.0f / static_cast<float>(entries.m_Count), 0, &progress);
            mesh.reset(GPolyhedron::Direct3DMesh(*entries.GetAt(i), dialog.m_DeviationError, 0.0f,
                                                 static_cast<double>(dialog.m_SamplingSize), dialog.m_HoleMode,
                                                 static_cast<double>(dialog.m_TriangleSize), &sub, nullptr));
        } catch (...) {
            CmdFailure::ShowCurrent();
            // A sole entry that fails ends the command with the sources still visible; with
            // several, the others are still meshed.
            if (entries.m_Count == 1)
                return made;
            continue;
        }
        // A mesh without triangles is never inserted; the user is told once.
        if (!mesh || mesh->m_Triangles.GetCount() == 0) {
            if (!warned) {
                warned = true;
                VtnUi::MessageBox(MeshCommandSupport::Text(IdsNullPolyhedron), MB_OK | MB_ICONEXCLAMATION);
            }
            if (entries.m_Count == 1)
                return made;
            continue;
        }
        // The component takes the mesh over, so the smart pointer lets go of it.
        auto* comp = new DPolyhedron(mesh.release());
        comp->SetName(VtnString::FromUtf8(MeshCommandSupport::Text(IdsMesh).c_str()).m_Wide);
        comp->MakeGenericName(*doc.m_Root, doc.m_GroupTrash, nullptr, 0);
        comp->CopyVisibilityMaskFrom(&selected);
        doc.CompInsertUndo(comp, 1, 0, 0);
        if (entries.m_Count > 1)
            comp->SetRandomColor();
        made.RecordNewElm_I(comp);
    }
    // Sources are hidden only behind a mesh that took their place.
    if (made.m_Count > 0) {
        for (unsigned long i = 0; i < clouds.m_Count; ++i) {
            // The aspect is recorded before it changes, so that undo can bring the source back to
            // view.
            doc.CompAspectUndo(clouds.GetAt(i));
            clouds.GetAt(i)->SetInvisible(false, nullptr);
        }
        for (unsigned long i = 0; i < others.m_Count; ++i) {
            doc.CompAspectUndo(others.GetAt(i));
            others.GetAt(i)->SetInvisible(false, nullptr);
        }
    }
    // Closed before the refinement starts, so that what the refinement does is not part of this
    // undo step.
    step.Close();
    doc.Invalidate(0);

    // Two-step meshing goes on only from exactly one entry with one mesh. source is set only in
    // the one-mesh branch above, which a single cloud reaches because OnInitDialog forces that
    // choice.
    if (second && dialog.m_NoiseMode == 0 && entries.m_Count == 1 && made.m_Count == 1) {
        if (source == &local) {
            // The refinement outlives the command: it takes the points over.
            auto owned = std::make_unique<GCloud>(0);
            GCloud::Swap(*owned, local);
            *second = Dlg3DCordal::Start(doc, owned.release(), true, made.GetAt(0));
        } else {
            *second = Dlg3DCordal::Start(doc, source, false, made.GetAt(0));
        }
    }
    return made;
}

namespace {

enum : int { ID_3D_MESH_CREATION = 32800 };

void On3DMeshCreation(WndChild& child)
{
    // The refinement dialog stays open after this handler returns. It is told to delete itself on
    // closing, and the pointer then has to let go, or the dialog would be destroyed here.
    if (auto dialog = DlgDirect3DMesh::Command(*child.GetTree())) {
        dialog->DeleteOnClose();
        dialog.release();
    }
    child.InvalidateAll();
}

void OnUpdate3DMeshCreation(WndChild& child, VtnCmdUI& ui)
{
    const DCompTree& doc = *child.GetTree();
    // Needs at least one cloud, polyline, set of polylines or point, and refuses a selection that
    // holds a mesh.
    ui.Enable(doc.m_SelPoly.m_Count == 0 && (doc.m_SelCloud.m_Count > 0 || doc.m_SelMultiLine.m_Count > 0 ||
                                            doc.m_SelSetMultiLine.m_Count > 0 || doc.m_SelPoint.m_Count > 0));
}

// Built with the other static objects at start-up, so the command needs no registration call from
// elsewhere.
const CommandRegistration s_3DMeshCreation(ID_3D_MESH_CREATION, &On3DMeshCreation, &OnUpdate3DMeshCreation);

}  // namespace
