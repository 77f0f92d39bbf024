/*
 * Refines one mesh towards a reference cloud, with settings kept in a profile section. Start picks
 * the cloud and the mesh and builds the modeless dialog; OnOK saves the settings and calls Apply,
 * which computes a new mesh and swaps it for the source in one undo step. The four strategies have
 * a value each but share one edit field: m_Deviation is what the field shows, StrategyValue is
 * where it is kept. The update methods begin by reading the controls, so a value changed in code
 * must be written to the controls before one of them runs.
 */
#include "app/commands/mesh/Dlg3DCordal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/E_Exception.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/components/DCloud.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/VtnCursor.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/document/UndoScope.h"


namespace {

const char* const kSection = "Dlg3DCordal";
constexpr unsigned long kSaveFlags = 5;

float FiniteOr(double v, float def) { return std::isfinite(v) ? static_cast<float>(v) : def; }

}  // namespace

// ---------------------------------------------------------------- values

float& Cordal3DValues::StrategyValue()
{
    // Returned by reference, so callers both read and store the current strategy's value through
    // it.
    switch (m_MeshingStrategy) {
    case 0:
        return m_CordalErrorNoNoise;
    case 1:
        return m_CordalError;
    case 2:
        return m_MaxiSizeRefine;
    default:
        return m_CordalErrorWithRefine;
    }
}

void Cordal3DValues::Load()
{
    CIniFile ini{VtnString(kSection)};
    const unsigned long flags = CIniFile::LoadProfile;
    auto real = [&](const char* key, float def) { return FiniteOr(ini.Load(VtnString(key), def, flags), def); };
    auto integer = [&](const char* key, long def) { return ini.Load(VtnString(key), def, flags); };
    m_Aberrant = integer("m_Aberrant", 1) ? 1 : 0;
    m_DistAberrant = real("m_DistAberrant", 10.0f);
    // The two choices are clamped to the nearest valid number, so a stored strategy of 7 becomes
    // 3. The triangle limit below goes back to its default instead: -5 gives 1000000, not 1.
    m_Extension = static_cast<int>(std::clamp(integer("m_Extension", 0), 0l, 2l));
    m_MeshingStrategy = static_cast<int>(std::clamp(integer("m_MeshingStrategy", 3), 0l, 3l));
    m_SizeTriMax = std::max(0.0f, real("m_SizeTriMax", 0.0f));
    const long maxTri = integer("m_MaxiTriNumber", 1000000);
    m_MaxiTriNumber = maxTri > 0 && maxTri <= 0x7fffffffl ? static_cast<int>(maxTri) : 1000000;
    m_MiniTriSize = std::max(0.0f, real("m_MiniTriSize", 0.2f));
    m_CordalErrorNoNoise = real("m_CordalErrorNoNoise", 0.2f);
    m_CordalError = real("m_CordalError", 0.2f);
    m_MaxiSizeRefine = real("m_MaxiSizeRefine", 0.2f);
    m_CordalErrorWithRefine = real("m_CordalErrorWithRefine", 0.2f);
}

void Cordal3DValues::Save()
{
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString("m_Aberrant"), m_Aberrant, kSaveFlags);
    // Values the current choices do not use are not written, so their stored entries survive. With
    // strategy 1, for instance, the triangle limits stay as they were.
    if (m_Aberrant)
        ini.Save(VtnString("m_DistAberrant"), m_DistAberrant, kSaveFlags);
    ini.Save(VtnString("m_Extension"), m_Extension, kSaveFlags);
    // The order must match the cases of StrategyValue. The strategy is used as index and must lie
    // in 0 to 3, which the clamps in Load and DoDataExchange ensure.
    static const char* const keys[] = {"m_CordalErrorNoNoise", "m_CordalError", "m_MaxiSizeRefine",
                                       "m_CordalErrorWithRefine"};
    const float value = StrategyValue();
    // Zero is stored for strategy 0 only. With strategy 2 and a value of 0 nothing is written, and
    // the next Load takes the earlier entry, or 0.2 if there is none.
    if (m_MeshingStrategy != 0 || value != 0.0f)
        ini.Save(VtnString(keys[m_MeshingStrategy]), value, kSaveFlags);
    if (m_MeshingStrategy == 3) {
        ini.Save(VtnString("m_MaxiTriNumber"), m_MaxiTriNumber, kSaveFlags);
        if (m_MiniTriSize != 0.0f)
            ini.Save(VtnString("m_MiniTriSize"), m_MiniTriSize, kSaveFlags);
    }
    ini.Save(VtnString("m_MeshingStrategy"), m_MeshingStrategy, kSaveFlags);
    if (m_Extension != 0 && m_SizeTriMax != 0.0f)
        ini.Save(VtnString("m_SizeTriMax"), m_SizeTriMax, kSaveFlags);
}

// ---------------------------------------------------------------- command

std::string Dlg3DCordal::Text(int id)
{
    if (VtnResources::HasString(id))
        return VtnResources::LoadString(id);
    switch (id) {
    case IdsError:
        return "ERROR ! an exception has interrupted the treatment.";
    case IdsMaxiSpace:
        return "Maxi space";
    // Apply uses this text as a format with one integer argument, so a resource string for this id
    // must keep a single %d.
    case IdsTooSmall:
        return "Caution: the maxi space is really too small.\nYou will generate a mesh of about %d triangles,\n"
               "which might be very difficult to handle!\n\nDo you want to continue ?";
    case IdsInterpolate:
        return "Interpolate new points";
    case IdsTakePoints:
        return "Take points of the cloud";
    default:
        return {};
    }
}

std::unique_ptr<Dlg3DCordal> Dlg3DCordal::Start(DCompTree& doc, GCloud* cloud, bool ownsCloud, DPolyhedron* mesh)
{
    // Takes a cloud handed over by the caller at once, so that the early returns below free it.
    std::unique_ptr<GCloud> owned(ownsCloud ? cloud : nullptr);
    GCloud* reference = cloud;
    if (!reference) {
        const bool others =
            doc.m_SelMultiLine.m_Count > 0 || doc.m_SelSetMultiLine.m_Count > 0 || doc.m_SelPoint.m_Count > 0;
        // A single selected cloud with no lines or points beside it is used directly and not
        // owned; other selections are gathered into a new cloud that the dialog will own.
        if (doc.m_SelCloud.m_Count == 1 && !others && doc.m_SelCloud.GetAt(0)->m_Entity) {
            reference = doc.m_SelCloud.GetAt(0)->m_Entity;
        } else {
            owned = std::make_unique<GCloud>();
            doc.GetCloudFromSel(*owned, 0x4 | 0x8 | 0x10, 0.0f, 0, nullptr, nullptr);
            reference = owned.get();
        }
    }
    if (reference->GetNumber() == 0)
        return nullptr;
    if (!mesh) {
        if (doc.m_SelPoly.m_Count != 1)
            return nullptr;
        mesh = doc.m_SelPoly.GetAt(0);
    }
    if (!mesh->m_Entity)
        return nullptr;
    // Must be read before the release. The release waits until the dialog is constructed, so the
    // cloud is still freed if that throws.
    const bool owns = owned != nullptr;
    auto dialog = std::make_unique<Dlg3DCordal>(doc, reference, owns, mesh);
    owned.release();
    dialog->Create();
    return dialog;
}

float Dlg3DCordal::ProposedTriangleSize(GCloud& reference, float current)
{
    const unsigned long n = reference.GetNumber();
    if (n == 0)
        return current;
    // Ten times the mean point spacing, taking the cloud as a square sheet: a size of 100 with
    // 10000 points gives 10 * 100 / 100 = 10. A current size of 4 is kept, as 10 / 4 = 2.5 lies
    // between 0.33 and 3; a size of 3 gives 3.33 and is replaced by 10. Zero is tested first to
    // avoid the division.
    const float d = static_cast<float>(10.0 * reference.m_Header.GetMaxDimension() / std::sqrt(double(n)));
    if (current == 0.0f || d / current > 3.0f || d / current < 0.33f)
        return d;
    return current;
}

Dlg3DCordal::Dlg3DCordal(DCompTree& doc, GCloud* reference, bool ownsReference, DPolyhedron* mesh)
    : CmdModelessDialog(IDD, "Deviation error refine", &doc), m_Reference(reference),
      m_OwnsReference(ownsReference), m_Mesh(mesh)
{
    m_Values.Load();
    // This flag is not part of the profile; UpdateStrategyControls sets it from the strategy.
    m_Values.m_LocalReorg = 0;
    m_Values.m_SizeTriMax = ProposedTriangleSize(*reference, m_Values.m_SizeTriMax);
    m_Deviation = m_Values.StrategyValue();
    TemplateSize(146, 270);
    DeclareControls();
    BindHandlers();
}

Dlg3DCordal::~Dlg3DCordal()
{
    // The dialog is ended before the cloud it works with is freed. A cloud that belongs to a
    // selected component is left alone.
    EndInDestructor();
    if (m_OwnsReference)
        delete m_Reference;
}

void Dlg3DCordal::DeclareControls()
{
    AddGroupBox(IDC_GROUP_METHOD, "Mesh generation method");
    AddComboBox(IDC_COMBO, 0, IDC_GROUP_METHOD);
    // Two pairs sharing one place: 0 and 1 for adding cloud points, 2 and 3
    // for the refinement.
    AddRadio(IDC_STRATEGY_0, "Deviation error and NO noise reduction", VtnStyleGroup, IDC_GROUP_METHOD);
    AddRadio(IDC_STRATEGY_1, "Deviation error with best points only", 0, IDC_GROUP_METHOD);
    AddRadio(IDC_STRATEGY_2, "Refine with point evenly spaced", 0, IDC_GROUP_METHOD);
    AddRadio(IDC_STRATEGY_3, "Refine with deviation error", 0, IDC_GROUP_METHOD);
    AddLabel(IDC_DEV_LABEL, "Deviation error", 0, IDC_GROUP_METHOD);
    AddEdit(IDC_DEVIATION, VtnStyleSameRow, IDC_GROUP_METHOD);
    AddCheckBox(IDC_ABERRANT, "Outlier point distance", 0, IDC_GROUP_METHOD);
    AddEdit(IDC_DIST_ABERRANT, VtnStyleSameRow, IDC_GROUP_METHOD);
    AddCheckBox(IDC_LOCAL_REORG, "Local reorganization", 0, IDC_GROUP_METHOD);
    AddLabel(IDC_MAXI_LABEL, "Maxi number of triangles", 0, IDC_GROUP_METHOD);
    AddEdit(IDC_MAXI_TRI, VtnStyleSameRow, IDC_GROUP_METHOD);
    AddLabel(IDC_MINI_LABEL, "Minimum triangle size", 0, IDC_GROUP_METHOD);
    AddEdit(IDC_MINI_SIZE, VtnStyleSameRow, IDC_GROUP_METHOD);
    AddGroupBox(IDC_GROUP_HOLES, "Hole management");
    AddRadio(IDC_BORDER_0, "No free border modification", VtnStyleGroup, IDC_GROUP_HOLES);
    AddRadio(IDC_BORDER_1, "Extend free border", 0, IDC_GROUP_HOLES);
    AddRadio(IDC_BORDER_2, "Refine free borders", 0, IDC_GROUP_HOLES);
    AddLabel(IDC_SIZE_LABEL, "Triangle size:", 0, IDC_GROUP_HOLES);
    AddEdit(IDC_SIZE, VtnStyleSameRow, IDC_GROUP_HOLES);
    AddButton(IDOK, "&OK", VtnStyleDefault);
    AddButton(IDCANCEL, "&Cancel", VtnStyleSameRow);
}

void Dlg3DCordal::BindHandlers()
{
    for (int id : {IDC_BORDER_0, IDC_BORDER_1, IDC_BORDER_2})
        OnClicked(id, [this]() { UpdateTriangleSizeControls(); });
    for (int id : {IDC_STRATEGY_0, IDC_STRATEGY_1, IDC_STRATEGY_2, IDC_STRATEGY_3})
        OnClicked(id, [this]() { UpdateStrategyControls(); });
    OnClicked(IDC_ABERRANT, [this]() { UpdateOutlierControls(); });
    OnChanged(IDC_DEVIATION, [this]() { OnChangeDeviation(); });
    OnSelChange(IDC_COMBO, [this]() { OnSelChangeStrategy(); });
}

bool Dlg3DCordal::OnInitDialog()
{
    ResetContent(IDC_COMBO);
    AddString(IDC_COMBO, Text(IdsInterpolate));
    AddString(IDC_COMBO, Text(IdsTakePoints));
    // Entry 1, taking cloud points, covers strategies 0 and 1; entry 0, interpolating, covers 2
    // and 3.
    m_ComboIndex = m_Values.m_MeshingStrategy <= 1 ? 1 : 0;
    // Kept before UpdateStrategyControls can replace it with "Maxi space", so that it can be put
    // back for the other strategies.
    m_DevLabel = GetItemText(IDC_DEV_LABEL);
    VtnDialog::OnInitDialog();
    UpdateStrategyControls();
    UpdateTriangleSizeControls();
    UpdateOutlierControls();
    return true;
}

void Dlg3DCordal::DoDataExchange(VtnDataExchange& dx)
{
    dx.ComboIndex(IDC_COMBO, m_ComboIndex);
    // All four radios belong to one group although two are shown at a time, so the index is the
    // strategy number itself.
    dx.Radio(IDC_STRATEGY_0, m_Values.m_MeshingStrategy);
    dx.Radio(IDC_BORDER_0, m_Values.m_Extension);
    dx.Text(IDC_DEVIATION, m_Deviation);
    dx.Check(IDC_ABERRANT, m_Values.m_Aberrant);
    dx.Text(IDC_DIST_ABERRANT, m_Values.m_DistAberrant);
    dx.Check(IDC_LOCAL_REORG, m_Values.m_LocalReorg);
    dx.Text(IDC_MAXI_TRI, m_Values.m_MaxiTriNumber);
    dx.Text(IDC_MINI_SIZE, m_Values.m_MiniTriSize);
    dx.Text(IDC_SIZE, m_Values.m_SizeTriMax);
    // Keeps what is read usable by the code that follows: an index of -1 becomes 0, and a triangle
    // limit of 0 becomes 1.
    if (dx.IsSaving()) {
        m_Values.m_MeshingStrategy = std::clamp(m_Values.m_MeshingStrategy, 0, 3);
        m_Values.m_Extension = std::clamp(m_Values.m_Extension, 0, 2);
        if (m_Values.m_MaxiTriNumber <= 0)
            m_Values.m_MaxiTriNumber = 1;
    }
}

void Dlg3DCordal::UpdateStrategyControls()
{
    if (!UpdateData(true))
        return;
    const int s = m_Values.m_MeshingStrategy;
    // Replaces the number just read from the field by the new strategy's own. Typed input is not
    // lost, as OnChangeDeviation has already stored it under the old strategy. With 0.5 typed
    // under strategy 3, switching to 2 shows m_MaxiSizeRefine, and switching back shows 0.5 again.
    m_Deviation = m_Values.StrategyValue();
    m_Values.m_LocalReorg = s >= 2 ? 1 : 0;
    if (s >= 2) {
        SetItemText(IDC_DEV_LABEL, s == 2 ? Text(IdsMaxiSpace) : m_DevLabel);
        ShowItem(IDC_BORDER_2, true);
        for (int id : {IDC_SIZE, IDC_SIZE_LABEL})
            ShowItem(id, false);
        // Only strategy 3 passes these two limits to the remeshing.
        for (int id : {IDC_MAXI_TRI, IDC_MINI_SIZE, IDC_MAXI_LABEL, IDC_MINI_LABEL})
            ShowItem(id, s == 3);
        ShowItem(IDC_STRATEGY_0, false);
        ShowItem(IDC_STRATEGY_1, false);
        ShowItem(IDC_STRATEGY_2, true);
        ShowItem(IDC_STRATEGY_3, true);
    } else {
        SetItemText(IDC_DEV_LABEL, m_DevLabel);
        // Refining the free borders belongs to the refine strategies.
        if (m_Values.m_Extension == 2)
            m_Values.m_Extension = 1;
        for (int id : {IDC_BORDER_2, IDC_STRATEGY_2, IDC_STRATEGY_3, IDC_MAXI_TRI, IDC_MINI_SIZE, IDC_MAXI_LABEL,
                       IDC_MINI_LABEL})
            ShowItem(id, false);
        ShowItem(IDC_STRATEGY_0, true);
        ShowItem(IDC_STRATEGY_1, true);
    }
    // Writes the new deviation, reorganization flag and border choice to the controls. Without
    // this, the next call would read the old ones back over them.
    UpdateData(false);
    UpdateTriangleSizeControls();
}

void Dlg3DCordal::UpdateTriangleSizeControls()
{
    if (!UpdateData(true))
        return;
    // The size matters only when borders are extended while adding cloud points; the refine
    // strategies do not pass it on.
    const bool show = m_Values.m_Extension == 1 && m_Values.m_MeshingStrategy <= 1;
    ShowItem(IDC_SIZE, show);
    ShowItem(IDC_SIZE_LABEL, show);
}

void Dlg3DCordal::UpdateOutlierControls()
{
    if (!UpdateData(true))
        return;
    ShowItem(IDC_DIST_ABERRANT, m_Values.m_Aberrant != 0);
}

void Dlg3DCordal::OnChangeDeviation()
{
    const std::string text = GetItemText(IDC_DEVIATION);
    char* end = nullptr;
    // Stores the value while it is being typed. Text that does not start with a number, such as an
    // empty field or a lone minus sign, leaves the last value in place; "0.5x" gives 0.5.
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() && std::isfinite(v))
        m_Values.StrategyValue() = m_Deviation = static_cast<float>(v);
}

void Dlg3DCordal::OnSelChangeStrategy()
{
    if (!UpdateData(true))
        return;
    // Each entry selects one strategy of its pair: 1 for taking points, 3 for interpolating. The
    // radios must be updated before UpdateStrategyControls, which would otherwise read the old
    // strategy back.
    m_Values.m_MeshingStrategy = m_ComboIndex == 1 ? 1 : 3;
    UpdateData(false);
    UpdateStrategyControls();
}

Dlg3DCordal::ApplyResult Dlg3DCordal::Apply(DCompTree& doc, DPolyhedron* source, GCloud& reference,
                                            const Cordal3DValues& values, Thermometer* progress)
{
    GPolyhedron* mesh = source->m_Entity;
    if (!mesh)
        return Failed;
    Cordal3DValues v = values;
    const float outlier = v.OutlierDistance();
    if (v.m_MeshingStrategy == 2) {
        const double s = v.m_MaxiSizeRefine;
        // Estimates the triangle count from the area and the spacing. An area of 9999 with a
        // spacing of 0.25 gives 9999 * 6.5 / 0.0625 = 1039896, which is above one million and
        // shown as 1039000. A spacing of 0 or less counts as huge and is shown as 2000000000,
        // which still fits the int.
        const double count = s > 0.0 ? mesh->GetSurface() * 6.5 / (s * s) : 1e300;
        if (count > 1e6) {
            const long rounded = count < 2e9 ? static_cast<long>(count) / 1000 * 1000 : 2000000000l;
            char text[600];
            std::snprintf(text, sizeof text, Text(IdsTooSmall).c_str(), static_cast<int>(rounded));
            if (VtnUi::MessageBox(text, MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
                return Declined;
        }
    }
    std::unique_ptr<CmdThermometer> own;
    if (!progress) {
        own = std::make_unique<CmdThermometer>();
        progress = own.get();
    }
    VtnCursor wait(VTN_WAIT_CURSOR);
    std::unique_ptr<GPolyhedron> result;
    try {
        switch (v.m_MeshingStrategy) {
        case 0:
        case 1:
            // Tolerance3DMesh changes the mesh it is given, so it works on a copy and the source
            // stays intact if it throws. The other strategies return a new mesh.
            result = std::make_unique<GPolyhedron>(*mesh);
            GPolyhedron::Tolerance3DMesh(reference, v.StrategyValue(), outlier, v.m_SizeTriMax,
                                         static_cast<short>(v.m_LocalReorg), static_cast<short>(v.m_Extension),
                                         static_cast<short>(v.m_MeshingStrategy), 0, 1, *result, progress, nullptr);
            break;
        case 2:
            result.reset(mesh->RemeshRefine(v.m_MaxiSizeRefine, v.RefineBorderMode(),
                                            static_cast<short>(v.m_LocalReorg), &reference, progress, outlier));
            break;
        default:
            result.reset(mesh->RemeshRefineDev(v.m_CordalErrorWithRefine, v.m_MiniTriSize, v.m_MaxiTriNumber,
                                               v.RefineBorderMode(), static_cast<short>(v.m_LocalReorg), &reference,
                                               progress, outlier));
            break;
        }
    } catch (...) {
        CmdFailure::ShowCurrent();
        return Failed;
    }
    if (!result)
        return Failed;
    UndoScope step(doc);
    auto* comp = new DPolyhedron(result.release());
    // Assigns only the DAspect part, so the new component takes over the source's look but keeps
    // its own refined mesh.
    static_cast<DAspect&>(*comp) = static_cast<const DAspect&>(*source);
    comp->SetName(source->GetName().m_Wide);
    comp->CopyVisibilityMaskFrom(source);
    doc.CompInsertUndo(comp, 0, source->m_Parent, 0, 0);
    // The source goes last, after its name, visibility and parent have been used; both changes lie
    // in the same undo step.
    doc.CompMoveInTrash(source, 1);
    step.Close();
    doc.Invalidate(0);
    return Applied;
}

void Dlg3DCordal::OnOK()
{
    if (!UpdateData(true))
        return;
    // The edit shows the current strategy's value.
    m_Values.StrategyValue() = m_Deviation;
    // Saved before the computation, so the settings are kept even if the user declines or it
    // fails.
    m_Values.Save();
    // Declining the size warning keeps the dialog open, so that the spacing can be changed; the
    // other results close it.
    if (Apply(*m_Document, m_Mesh, *m_Reference, m_Values, nullptr) == Declined)
        return;
    Stop();
}

