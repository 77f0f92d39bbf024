/*
 * Registers the selected objects on one another, or moves them by the transform kept from an
 * earlier fit. Classify splits the selection into the components to move (m_Frame.m_SelComps) and
 * their geometry (m_Entities); for a new fit both tables must match index by index. OnPreview gets
 * one matrix per entity, or the kept one for all, applies it to copies and writes the report. OnOK
 * previews first if nothing is shown, stores the second element's matrix for later replays and
 * makes the result final. The mode handlers drop the preview, because matrices and report are
 * valid only for the settings they came from.
 */
#include "app/commands/alignment/DlgBestFit.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/shell/ModelessCommandRegistration.h"
#include "core/cloud/GCloud.h"
#include "core/measure/GSurf.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "platform/system/VtnIniFile.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSurf.h"
#include "scene/components/VtnDT_Surface.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/UndoScope.h"
#include "scene/document/VtnCursor.h"

namespace {

const char16_t* const kSection = u"DlgBestFit";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;

enum : int {
    IdsElement = 4310,
    IdsNotMoved = 4311,
    IdsNoMovement = 4312,
    IdsScale = 4313,
    IdsWillSave = 4314,
    IdsErrors = 4315,
    IdsException = 4316,
    IdsInvalid = 4317
};

const CmdTextEntry kTexts[] = {
    {IdsElement, "Transformation of element n\xC2\xB0%d :\r\n========================="},
    {IdsNotMoved, "> Object n\xC2\xB0%d has NOT moved.\r\n   You should verify\r\n - the overlapping area\r\n - the "
                  "departure position\r\n - if compensation is correctly set."},
    {IdsNoMovement, "> No movement"},
    {IdsScale, "> Scale: %g"},
    {IdsWillSave, "> If you click OK, the matrix of\r\n   this movement will be saved."},
    {IdsErrors, "> Best fit mean error: %g\r\n> Best fit standard deviation: %g"},
    {IdsException, "An exception occured, impossible to compute best fit !"},
    {IdsInvalid, "Invalid component list for best fit computation"},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

// The text itself is the printf format, so the arguments must match its conversions in type and
// order. Output beyond 599 bytes is cut.
template <class... A> std::string Format(int id, A... args)
{
    char text[600];
    std::snprintf(text, sizeof text, Text(id).c_str(), args...);
    return text;
}

// Compares exactly, with no tolerance: a shift of 1e-12 counts as a movement. A pure rotation
// whose diagonal is all ones is the identity, so the other terms are not tested.
bool Unmoved(const Matrix3x4& m)
{
    return m.R.m00 == 1.0 && m.R.m11 == 1.0 && m.R.m22 == 1.0 && m.t.x == 0.0 && m.t.y == 0.0 && m.t.z == 0.0;
}

}  // namespace

std::unique_ptr<DlgBestFit> DlgBestFit::Start(DCompTree& doc)
{
    auto dialog = std::make_unique<DlgBestFit>(doc);
    dialog->OpenModeless();
    return dialog;
}

DlgBestFit::DlgBestFit(DCompTree& doc)
    : CmdModelessDialog(IDD, "Best fit registration", &doc),
      m_Frame(doc, *this, kSection, TransformFrame::MatrixFile | TransformFrame::CoordSys),
      m_Doc(doc)
{
    LoadSettings();
    AddGroupBox(IDC_REPLAY_GROUP, "Replay best fit");
    AddRadio(IDC_NEW, "Compute new best fit ", VtnStyleGroup, IDC_REPLAY_GROUP);
    AddRadio(IDC_REPLAY, "Replay previous best fit on selection", 0, IDC_REPLAY_GROUP);
    AddRadio(IDC_REPLAY_REVERSE, "Replay reverse best fit on selection", 0, IDC_REPLAY_GROUP);
    AddGroupBox(IDC_TYPE_GROUP, "Best fit type ?");
    AddRadio(IDC_TOGETHER, "All together", VtnStyleGroup, IDC_TYPE_GROUP);
    AddRadio(IDC_ON_FIRST, "On first object of selection", 0, IDC_TYPE_GROUP);
    AddRadio(IDC_COMPENSATE, "Compensate ball radius on first surface or mesh", 0, IDC_TYPE_GROUP);
    AddEdit(IDC_RADIUS, 0, IDC_TYPE_GROUP);
    AddCheckBox(IDC_OTHER_SIDE, "Other side compensation", VtnStyleSameRow, IDC_TYPE_GROUP);
    AddCheckBox(IDC_SCALING, "Enable scaling", 0, IDC_TYPE_GROUP);
    AddGroupBox(IDC_ATTRACTION_GROUP, "Surface attraction");
    AddRadio(IDC_NO_ATTRACTION, "No attraction between surface sides with different normal orientations",
             VtnStyleGroup, IDC_ATTRACTION_GROUP);
    AddRadio(IDC_ATTRACTION, "Make attraction between all sides.", 0, IDC_ATTRACTION_GROUP);
    m_Frame.AddMatrixControls();
    m_Frame.AddCoordSysControls();
    m_Frame.AddOkButtons();
    AddEdit(IDC_REPORT, VtnStyleMultiLine | VtnStyleReadOnly | VtnStyleGrow | VtnStyleHidden).Size(380, 150);

    m_Frame.Bind({});
    OnClicked(IDC_NEW, [this] { OnComputeNew(); });
    OnClicked(IDC_REPLAY, [this] { OnReplay(); });
    // Both replay buttons share one handler; the direction is told apart by m_Replay, read from
    // the radios.
    OnClicked(IDC_REPLAY_REVERSE, [this] { OnReplay(); });
    OnClicked(IDC_TOGETHER, [this] { OnAllTogether(); });
    OnClicked(IDC_ON_FIRST, [this] { OnOnFirstObject(); });
    OnClicked(IDC_COMPENSATE, [this] { OnCompensate(); });
    OnClicked(IDC_OTHER_SIDE, [this] { OnOtherSide(); });
    OnChanged(IDC_RADIUS, [this] { OnProbeRadiusChange(); });
    m_Frame.BindPreview([this] { return OnPreview(); });
}

DlgBestFit::~DlgBestFit()
{
    EndInDestructor();
    DeleteMatrices();
    m_CompoundMeshes.DeleteAll();
    // The table is only emptied: its entities belong to the components or to m_CompoundMeshes,
    // which has just deleted its own.
    m_Entities.Empty();
}

void DlgBestFit::OnStop()
{
    CancelPreview();
    DeleteBallMarkers();
    m_Doc.Invalidate(0);
}

// Stored values are checked before use: a radio index outside 0 to 2 becomes 0, and a radius that
// is not finite or reaches 1e30 becomes 0.
void DlgBestFit::LoadSettings()
{
    CIniFile ini{VtnString(kSection)};
    const long replay = ini.Load(VtnString(u"m_Replay"), 0L, kFlags);
    m_Replay = replay >= 0 && replay <= 2 ? static_cast<int>(replay) : 0;
    const long together = ini.Load(VtnString(u"m_Together"), 0L, kFlags);
    m_Together = together >= 0 && together <= 2 ? static_cast<int>(together) : 0;
    const double radius = ini.Load(VtnString(u"m_ProbeRadius"), 0.0f, kFlags);
    m_ProbeRadius = std::isfinite(radius) && std::fabs(radius) < 1e30 ? static_cast<float>(radius) : 0.0f;
    m_OtherSide = ini.Load(VtnString(u"m_OtherSide"), 0L, kFlags) != 0;
    m_SurfOrient = ini.Load(VtnString(u"m_SurfOrient"), 1L, kFlags) != 0;
    m_Frame.LoadMatrixSettings();
    m_LastSaveMatrix = m_Frame.m_SaveMatrix;
}

// A value of -1 means that no radio is checked, as in a replay. It is not written, so the last
// real choice survives.
void DlgBestFit::SaveSettings()
{
    CIniFile ini{VtnString(kSection)};
    if (m_Replay != -1)
        ini.Save(VtnString(u"m_Replay"), m_Replay, kFlags);
    if (m_Together != -1)
        ini.Save(VtnString(u"m_Together"), m_Together, kFlags);
    // A zero radius is not written either, so an earlier non-zero one stays in the settings.
    if (m_ProbeRadius != 0.0f)
        ini.Save(VtnString(u"m_ProbeRadius"), m_ProbeRadius, kFlags);
    ini.Save(VtnString(u"m_OtherSide"), m_OtherSide, kFlags);
    // With fewer than two surfaces Classify has set m_SurfOrient itself, and that value must not
    // replace the user's own choice.
    if (m_NbSurfaces >= 2)
        ini.Save(VtnString(u"m_SurfOrient"), m_SurfOrient, kFlags);
}

// Returns the matrix last stored by OnOK after a new fit. Replays apply it, or its inverse, to the
// whole selection.
Matrix3x4 DlgBestFit::KeptTransform()
{
    CIniFile ini{VtnString(kSection)};
    return ini.Load(VtnString(u""), static_cast<Matrix3x4*>(nullptr), kFlags);
}

// Needs the window to exist, since it disables the controls that do not fit the selection. It also
// corrects m_Replay, m_Together and m_SurfOrient when the loaded settings ask for something this
// selection cannot give.
void DlgBestFit::Classify()
{
    TableSimpleOf<DComp> selection(m_Doc.m_SelComp);
    m_Frame.m_SelComps.Empty();
    m_Entities.Empty();
    m_NbSurfaces = 0;
    bool other = false;
    for (unsigned long i = 0; i < selection.m_Count; ++i) {
        DComp* comp = selection.GetAt(i);
        // Groups and components lying in the trash group take no part in the fit or in a replay.
        if (dynamic_cast<DGroup*>(comp) || comp->m_Parent == m_Doc.m_GroupTrash)
            continue;
        GComp* entity = nullptr;
        bool surface = false;
        if (auto* mesh = dynamic_cast<DPolyhedron*>(comp)) {
            entity = mesh->m_Entity;
            surface = true;
        } else if (auto* cloud = dynamic_cast<DCloud*>(comp)) {
            entity = cloud->m_Entity;
        } else if (auto* line = dynamic_cast<DMultiLine*>(comp)) {
            entity = line->m_Entity;
        } else if (auto* surf = dynamic_cast<DSurf*>(comp)) {
            entity = surf->m_Entity;
            surface = true;
        } else if (auto* cad = dynamic_cast<VtnDT_Surface*>(comp)) {
            if (cad->m_Object) {
                TableSimpleOf<GPolyhedron> meshes;
                TableSimpleOf<GMultiLine> free, shared, u, v;
                cad->DisplayListGet(meshes, free, shared, u, v, nullptr);
                if (meshes.m_Count == 1) {
                    entity = meshes.GetAt(0);
                } else if (meshes.m_Count > 1) {
                    // The fit takes one entity per component, so several display meshes are merged
                    // into one. The merge works on copies, which are deleted afterwards; the
                    // compound is owned by m_CompoundMeshes until the destructor.
                    auto* compound = new GPolyhedron();
                    TableSimpleOf<GPolyhedron> copies;
                    for (unsigned long k = 0; k < meshes.m_Count; ++k)
                        copies.RecordNewElm_I(new GPolyhedron(*meshes.GetAt(k)));
                    compound->AddCompound(copies, 0, nullptr);
                    copies.DeleteAll();
                    m_CompoundMeshes.RecordNewElm_I(compound);
                    entity = compound;
                }
            }
            surface = true;
        } else {
            // Points, systems, labels: moved by a replay only.
            m_Frame.m_SelComps.RecordNewElm_I(comp);
            other = true;
            continue;
        }
        // A component without geometry goes into neither table, which keeps index i the same
        // component in both.
        if (!entity)
            continue;
        m_Frame.m_SelComps.RecordNewElm_I(comp);
        m_Entities.RecordNewElm_I(entity);
        if (surface)
            ++m_NbSurfaces;
    }
    // One component that cannot be fitted is enough to rule out a new fit: m_SelComps would then
    // be longer than m_Entities and the matrices would no longer line up.
    if (other) {
        if (m_Replay == ReplayNone)
            m_Replay = ReplayPrevious;
        EnableItem(IDC_NEW, false);
    }
    if (m_NbSurfaces < 2) {
        EnableItem(IDC_NO_ATTRACTION, false);
        m_SurfOrient = 1;
    }
    bool firstIsSurface = false;
    // A fit needs at least two entities. With fewer, only a replay remains, and no fit type stays
    // checked.
    if (m_Entities.m_Count < 2) {
        if (m_Replay == ReplayNone)
            m_Replay = ReplayPrevious;
        EnableItem(IDC_NEW, false);
        m_Together = -1;
        EnableItem(IDC_ON_FIRST, false);
        EnableItem(IDC_TOGETHER, false);
    } else if (auto* mesh = dynamic_cast<GPolyhedron*>(m_Entities.GetAt(0))) {
        // m_FirstMesh is a copy used for the ball markers and to tell whether compensation can be
        // offered. A GSurf first yields a merged mesh, which is freed once copied.
        m_FirstMesh = *mesh;
        firstIsSurface = true;
    } else if (auto* surf = dynamic_cast<GSurf*>(m_Entities.GetAt(0))) {
        if (GPolyhedron* merged = surf->GetPolyCompound(4, 0.0f, nullptr, nullptr, 0.0f)) {
            m_FirstMesh = *merged;
            delete merged;
        }
        firstIsSurface = true;
    }
    // The ball offset follows the normals of the first object, so without a surface there the
    // choice falls back to "All together".
    if (!firstIsSurface) {
        if (m_Together == Compensate)
            m_Together = AllTogether;
        EnableItem(IDC_COMPENSATE, false);
    }
    // Shows the corrected values. Without this, the UpdateData(true) at the start of the next
    // handler would read the old radios back over them.
    UpdateData(false);
}

// The window is created before Classify, which works on its controls. The handler for the starting
// mode then shows the matching fields and the first report.
void DlgBestFit::OpenModeless()
{
    Create();
    ShowWindow(true);
    Classify();
    if (m_Replay == ReplayNone)
        OnCompensate();
    else
        OnReplay();
    m_Frame.UpdateSaveMatrixText();
    m_Frame.OnUpdateCoordSysCheck();
}

bool DlgBestFit::OnInitDialog()
{
    CmdModelessDialog::OnInitDialog();
    m_Frame.m_DeleteText = GetItemText(TransformFrame::IDC_DELETE_COORDSYS);
    return true;
}

void DlgBestFit::DoDataExchange(VtnDataExchange& dx)
{
    m_Frame.Exchange(dx);
    dx.Radio(IDC_NEW, m_Replay);
    dx.Radio(IDC_TOGETHER, m_Together);
    dx.Text(IDC_RADIUS, m_ProbeRadius);
    dx.Check(IDC_OTHER_SIDE, m_OtherSide);
    dx.Check(IDC_SCALING, m_Scaling);
    // The radio index is the stored value: 0 keeps sides with different normals apart, 1 lets all
    // sides attract.
    dx.Radio(IDC_NO_ATTRACTION, m_SurfOrient);
}

void DlgBestFit::FitHeight(int mode)
{
    // The dialog layer lays the window out again: the report shows or goes.
    if (IsWindow())
        ShowItem(IDC_REPORT, mode == 1);
}

void DlgBestFit::ShowReport()
{
    if (IsWindow())
        SetItemText(IDC_REPORT, TransformFrame::ForEdit(m_ResultText));
}

void DlgBestFit::DeleteMatrices() { m_Matrices.DeleteAll(); }

// The dialog owns the markers, so each is taken out of the document before it is deleted.
void DlgBestFit::DeleteBallMarkers()
{
    for (unsigned long i = m_BallMarkers.m_Count; i-- > 0;) {
        m_Doc.CompRemove(m_BallMarkers.GetAt(i), 0);
        delete m_BallMarkers.GetAt(i);
    }
    m_BallMarkers.Empty();
}

// Discards copies, matrices and report together. In a replay the transform is already known, so
// its angles are shown at once, even before a preview.
void DlgBestFit::CancelPreview()
{
    m_Frame.CancelPreview();
    DeleteMatrices();
    m_ResultText.clear();
    if (m_Replay == ReplayPrevious || m_Replay == ReplayReverse) {
        Matrix3x4 m = KeptTransform();
        if (m_Replay == ReplayReverse) {
            Matrix3x4 inverse;
            inverse.InitInverse(m);
            m = inverse;
        }
        m_ResultText = TransformFrame::ReportHeader() + "\r\n" + TransformFrame::AngleText(m);
        FitHeight(1);
    } else {
        FitHeight(0);
    }
    ShowReport();
}

// Rebuilds the sample balls from nothing, so it also serves to remove them: outside compensation
// mode, or with a zero radius, none are added.
void DlgBestFit::ShowBallMarkers()
{
    CmdFailure::Guard([&] {
        if (m_Frame.m_PreviewApplied)
            CancelPreview();
        DeleteBallMarkers();
        if (m_ProbeRadius != 0.0f && m_Together == Compensate) {
            const double r = (m_OtherSide ? -1.0 : 1.0) * m_ProbeRadius;
            const unsigned long count = m_FirstMesh.m_Triangles.GetCount();
            // Spreads roughly ten balls over the mesh and keeps small meshes from being crowded.
            // 1000 triangles give a step of 100 and 10 balls; 35 triangles give a step of 10 and 4
            // balls.
            const unsigned long step = std::max(count / 10, 10ul);
            for (unsigned long t = 0; t < count; t += step) {
                GTriangle1* triangle = m_FirstMesh.m_Triangles.GetAt(t);
                const GVector3 n = triangle->GetNormal(1);
                GPointDouble c(0, 0, 0);
                for (int k = 0; k < 3; ++k) {
                    c.x += triangle->m_Vertex[k]->x / 3.0;
                    c.y += triangle->m_Vertex[k]->y / 3.0;
                    c.z += triangle->m_Vertex[k]->z / 3.0;
                }
                // The ball's centre sits one signed radius from the triangle's centroid along the
                // normal; the other side simply negates r.
                auto* marker = new DPoint(GPointDouble(c.x + n.x * r, c.y + n.y * r, c.z + n.z * r));
                m_Doc.m_GroupTemp->Insert(marker, 0);
                marker->SetColors(1.0f, 0.1f, 0.1f);
                // The marker size is the ball's diameter, made positive because a negative radius
                // is accepted.
                marker->m_PointSize = std::fabs(2.0f * m_ProbeRadius);
                marker->m_PointStyle = 2;
                m_BallMarkers.RecordNewElm_I(marker);
            }
        }
        m_Doc.Invalidate(0);
    });
}

// --- Mode controls ---

void DlgBestFit::OnComputeNew()
{
    UpdateData(true);
    // A replay leaves no fit type checked, and a new fit needs one.
    if (m_Together == -1)
        m_Together = AllTogether;
    m_Frame.m_SaveMatrix = m_LastSaveMatrix;
    EnableItem(IDC_ON_FIRST, true);
    EnableItem(IDC_TOGETHER, true);
    EnableItem(TransformFrame::IDC_SAVE_MATRIX, true);
    // Compensation comes back only if Classify found a surface as the first object and filled
    // m_FirstMesh.
    if (m_FirstMesh.m_Triangles.GetCount() > 0)
        EnableItem(IDC_COMPENSATE, true);
    UpdateData(false);
    CancelPreview();
    m_Frame.UpdateSaveMatrixText();
    m_Doc.RePaint(3);
}

void DlgBestFit::OnReplay()
{
    UpdateData(true);
    m_LastSaveMatrix = m_Frame.m_SaveMatrix;
    // A replay has no fit type and writes no matrix file, so these choices are cleared and greyed.
    m_Together = -1;
    m_Frame.m_SaveMatrix = 0;
    for (int id : {int(IDC_ON_FIRST), int(IDC_TOGETHER), int(IDC_COMPENSATE), int(TransformFrame::IDC_SAVE_MATRIX)})
        EnableItem(id, false);
    UpdateData(false);
    // With m_Together at -1 no case of the switch applies, so the field visibility stays as it is
    // and the markers are removed. The -1 has to be written to the radios first, since
    // OnCompensate reads them again.
    OnCompensate();
    CancelPreview();
    m_Frame.UpdateSaveMatrixText();
    m_Doc.RePaint(3);
}

// Brings fields, preview and markers in line with the current fit type; it is used when the dialog
// opens and by OnReplay as well as by its own button. Scaling is offered only when the fit has a
// fixed first object.
void DlgBestFit::OnCompensate()
{
    UpdateData(true);
    switch (m_Together) {
    case Compensate:
        ShowItem(IDC_RADIUS, true);
        ShowItem(IDC_OTHER_SIDE, true);
        ShowItem(IDC_SCALING, true);
        break;
    case OnFirst:
        ShowItem(IDC_RADIUS, false);
        ShowItem(IDC_OTHER_SIDE, false);
        DeleteBallMarkers();
        ShowItem(IDC_SCALING, true);
        break;
    case AllTogether:
        ShowItem(IDC_RADIUS, false);
        ShowItem(IDC_OTHER_SIDE, false);
        DeleteBallMarkers();
        ShowItem(IDC_SCALING, false);
        break;
    default:
        break;
    }
    CancelPreview();
    ShowBallMarkers();
}

void DlgBestFit::OnOnFirstObject()
{
    UpdateData(true);
    ShowItem(IDC_RADIUS, false);
    ShowItem(IDC_OTHER_SIDE, false);
    ShowItem(IDC_SCALING, true);
    DeleteBallMarkers();
    CancelPreview();
    m_Doc.RePaint(3);
}

void DlgBestFit::OnAllTogether()
{
    OnOnFirstObject();
    // OnOnFirstObject has just shown the scaling box; this type does not use it.
    ShowItem(IDC_SCALING, false);
}

void DlgBestFit::OnOtherSide()
{
    UpdateData(true);
    CancelPreview();
    ShowBallMarkers();
    m_Doc.RePaint(3);
}

void DlgBestFit::OnProbeRadiusChange()
{
    // The edit can report a change before the window is up, when there is no text to read.
    if (!IsWindow())
        return;
    // Text that is not a number reads as 0, so emptying the field removes the markers.
    const double v = std::strtod(GetItemText(IDC_RADIUS).c_str(), nullptr);
    const float radius = std::isfinite(v) && std::fabs(v) < 1e30 ? static_cast<float>(v) : 0.0f;
    // The dialog writing the radius it holds is no change.
    if (radius == m_ProbeRadius)
        return;
    m_ProbeRadius = radius;
    if (m_Frame.m_PreviewApplied)
        CancelPreview();
    ShowBallMarkers();
}

// --- Preview ---

bool DlgBestFit::OnPreview()
{
    VtnCursor wait(VTN_WAIT_CURSOR);
    // Unreadable input returns true, because false would end the command.
    if (!UpdateData(true))
        return true;
    // Also empties m_Matrices and the report, so both start afresh for this run.
    CancelPreview();
    const unsigned long n = m_Entities.m_Count;
    // Holds two figures per entity: the standard deviation at i and the mean error at n + i. With
    // three entities, element 2 uses slots 1 and 4.
    std::vector<float> deviations(2 * n + 2, 0.0f);
    Matrix3x4 replay;
    if (m_Replay == ReplayPrevious || m_Replay == ReplayReverse) {
        replay = KeptTransform();
        if (m_Replay == ReplayReverse) {
            Matrix3x4 inverse;
            inverse.InitInverse(replay);
            replay = inverse;
        }
        m_ResultText = TransformFrame::ReportHeader() + "\r\n" + TransformFrame::AngleText(replay);
    } else {
        // 1 fits all together, 2 fits on the first with scaling and 0 without it. The scaling tick
        // is ignored for "All together".
        const long type = m_Together == AllTogether ? 1 : (m_Scaling ? 2 : 0);
        // The sign carries the side of the ball; the other fit types pass zero.
        const float probe = m_Together == Compensate ? (m_OtherSide ? -1.0f : 1.0f) * m_ProbeRadius : 0.0f;
        long result = 2;
        {
            // The inner block ends the progress display before a message box can appear.
            CmdThermometer progress;
            result = Matrix3x4::BestFitCompute(m_Entities, m_Matrices, 0.0f, probe, type, nullptr, nullptr, 0, 2,
                                               &progress, m_SurfOrient, deviations.data());
        }
        // The count is checked too, since the loops below read one matrix per source. Result 1
        // selects the exception message, the other failures the invalid list message.
        if (result != 0 || m_Matrices.m_Count != n) {
            // Nothing of a failed computation is kept: OK then has nothing
            // to apply, store or write.
            DeleteMatrices();
            VtnUi::MessageBox(Text(result == 1 ? IdsException : IdsInvalid), MB_ICONERROR);
            return true;
        }
    }
    return CmdFailure::Guard([&] {
        const bool compute = m_Replay == ReplayNone;
        TableSimpleOf<DComp>& sources = m_Frame.m_SelComps;
        std::vector<Matrix3x4> transforms;
        m_Frame.m_Kept.Empty();
        for (unsigned long i = 0; i < sources.m_Count; ++i) {
            const Matrix3x4 m = compute ? *m_Matrices.GetAt(i) : replay;
            // Unmoved sources go to m_Kept and add no entry to transforms, so the callback's
            // counter stays in step with the copies made. If A stays and B and C move, transforms
            // holds B's and C's matrices and the first copy takes B's.
            if (Unmoved(m))
                m_Frame.m_Kept.RecordNewElm_I(sources.GetAt(i));
            else
                transforms.push_back(m);
        }
        size_t next = 0;
        m_Frame.PreviewInPlace([&](DComp& copy) { copy *= transforms[next++]; });
        for (unsigned long i = 0; i < sources.m_Count; ++i) {
            DComp* source = sources.GetAt(i);
            const Matrix3x4 m = compute ? *m_Matrices.GetAt(i) : replay;
            const int number = static_cast<int>(i + 1);
            // Only elements after the first are reported as not moved, as the first is the one
            // expected to stay put.
            if (Unmoved(m) && i > 0) {
                if (!m_ResultText.empty())
                    m_ResultText += "\r\n";
                m_ResultText += Format(IdsElement, number) + "\r\n" + Format(IdsNotMoved, number);
                continue;
            }
            GPointDouble lo(0, 0, 0), hi(0, 0, 0);
            if (!Unmoved(m))
                source->GetBoundingBox(lo, hi, 2, nullptr);
            const std::string moved = "\r\n" + TransformFrame::MovedLine(number, TransformFrame::MovedLessThan(lo, hi, m));
            if (compute) {
                if (!m_ResultText.empty())
                    m_ResultText += "\r\n\r\n";
                m_ResultText += Format(IdsElement, number);
                std::string line = Text(IdsNoMovement);
                if (i > 0) {
                    double scales[3] = {1, 1, 1};
                    line = TransformFrame::AngleText(m, scales);
                    // A scale is reported when the three factors sum to something other than 3
                    // within 0.00001. Factors of 1.01 differ by 0.03, so the angles are written
                    // first and the line becomes the mean, 1.01.
                    if (std::fabs(3.0 - scales[0] - scales[1] - scales[2]) > 0.00001) {
                        m_ResultText += "\r\n" + line;
                        line = Format(IdsScale, (scales[0] + scales[1] + scales[2]) / 3.0);
                    }
                }
                m_ResultText += "\r\n" + line;
                // The note goes under the second element, whose matrix is the one OnOK keeps.
                if (i == 1 && m_Frame.m_SaveMatrix)
                    m_ResultText += "\r\n" + Text(IdsWillSave);
                m_ResultText +=
                    "\r\n" + Format(IdsErrors, static_cast<double>(deviations[n + i]), static_cast<double>(deviations[i]));
                if (i > 0)
                    m_ResultText += moved;
            } else {
                m_ResultText += moved;
            }
        }
        FitHeight(1);
        ShowReport();
    });
}

// Writes the matrices from index 1 on; the first element's is left out. Sections are named MATRIX,
// MATRIX2, MATRIX3, with keys from Mat[1][1] to Mat[3][4], the fourth column being the
// translation. Throws if the file cannot be opened or saved.
void DlgBestFit::WriteMatrices(const std::string& path, const TableSimpleOf<Matrix3x4>& matrices)
{
    {
        // Empties the file first, so sections of an earlier, longer result do not remain. The
        // block closes the stream before VtnIniFile uses the same path.
        std::ofstream empty(path, std::ios::trunc);
        if (!empty)
            throw E_ImpossibleToOpenFile(VtnString::FromUtf8(path.c_str()));
    }
    VtnIniFile file(path);
    for (unsigned long k = 1; k < matrices.m_Count; ++k) {
        const Matrix3x4& m = *matrices.GetAt(k);
        const std::string section = k == 1 ? "MATRIX" : "MATRIX" + std::to_string(k);
        const double rows[3][4] = {{m.R.m00, m.R.m01, m.R.m02, m.t.x},
                                   {m.R.m10, m.R.m11, m.R.m12, m.t.y},
                                   {m.R.m20, m.R.m21, m.R.m22, m.t.z}};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) {
                char key[32], value[64];
                std::snprintf(key, sizeof key, "Mat[%d][%d]", r + 1, c + 1);
                std::snprintf(value, sizeof value, "%.16f", rows[r][c]);
                file.Set(section, key, value);
            }
    }
    if (!file.Save())
        throw E_ImpossibleToOpenFile(VtnString::FromUtf8(path.c_str()));
}

void DlgBestFit::OnOK()
{
    if (!UpdateData(true))
        return;
    SaveSettings();
    // OK without a preview computes now. A false return ends the command with nothing applied.
    if (m_Frame.m_ResultComps.m_Count == 0 && !OnPreview()) {
        Stop();
        return;
    }
    // A replay clears the save tick itself, so its state is not stored as the user's choice.
    if (m_Replay == ReplayNone) {
        const bool withFile = m_Frame.m_SaveMatrix && !m_Frame.m_MatrixFile.empty();
        m_Frame.SaveMatrixSettings(withFile);
    }
    // m_Matrices is empty after a replay or a failed fit, so the kept transform is replaced only
    // by a new one. With three elements a later replay uses the second's matrix, while the file
    // receives the second and the third.
    if (m_Matrices.m_Count >= 2) {
        Matrix3x4 kept = *m_Matrices.GetAt(1);
        CIniFile ini{VtnString(kSection)};
        ini.Save(VtnString(u""), kept, kFlags);
        if (m_Frame.m_UpdateCoordSys)
            TransformFrame::UpdateMeasCoordSys(m_Frame.m_CoordSysNum, kept);
        if (m_Frame.m_SaveMatrix && !m_Frame.m_MatrixFile.empty()) {
            // A file that cannot be written is reported, but the movement is still applied below.
            try {
                WriteMatrices(m_Frame.m_MatrixFile, m_Matrices);
            } catch (const E_Exception& e) {
                VtnUi::MessageBox(VtnString(e.m_WideMessage).ToUtf8(), MB_ICONERROR);
            } catch (...) {
                const E_PrematureEOF e(VtnString::FromUtf8(m_Frame.m_MatrixFile.c_str()));
                VtnUi::MessageBox(VtnString(e.m_WideMessage).ToUtf8(), MB_ICONERROR);
            }
        }
    }
    // There is nothing to apply if the fit failed or no element moved, so the command ends with a
    // beep.
    if (m_Frame.m_ResultComps.m_Count == 0) {
        VtnUi::MessageBeep(MB_ICONINFORMATION);
        Stop();
        return;
    }
    m_Frame.ApplyTransformResults();
    m_Doc.RePaint(3);
    Stop();
}

namespace {

enum : int { ID_BEST_FIT = 32912 };

// Registration happens in the constructor of this constant, during static initialisation, so no
// other code here has to call it.
const ModelessCommandRegistration s_BestFit(ID_BEST_FIT, &DlgBestFit::Start,
                                            ModelessCommandRegistration::WithSelectedComponent);

}  // namespace
