/*
 * Shows the curvature of the selected meshes as coloured copies and keeps those copies on OK.
 * OnPreview has the core compute all six measures for each mesh into m_Tables, and BuildDisplay
 * turns the chosen one into a copy with its colour scale, hiding the source. OnMeasure rebuilds
 * the copies from the same tables, while a change of range or smoothing sets m_Recompute and asks
 * for a new computation. m_Meshes, m_Visible, m_Tables and m_Copies go by the same index.
 * UndoDisplay takes the copies away, and has to run before new ones are built.
 */
#include "app/commands/mesh/DlgShowCurvature.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableCluster.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/colorscale/ColorGradient.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/UndoScope.h"

namespace {

const char* const kSection = "DlgShowCurvature";
const unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;
// Marks a vertex without a curvature value. BuildDisplay tests for values below it, so anything
// this large or larger is left out of the scale.
constexpr float kNoValue = 2e37f;

enum : int {
    IdsAskErase = 799,
    IdsNoAverage = 800,
    IdsSimpleAverage = 801,
    IdsWeightedAverage = 802,
    IdsGaussian = 803,
    IdsOutOfRange = 809,
    IdsScaleNote = 1903
};

// Two runs of ids are reached by arithmetic and have to stay consecutive: 800 to 802 by smoothing
// value and 803 to 808 by curvature type.
const CmdTextEntry kTexts[] = {
    {IdsAskErase, "At least one selected mesh has already curvature or inspection information. Do you want to "
                  "erase it ?\nClick OK to continue and erase the existing value, or CANCEL to exit the command."},
    {IdsNoAverage, "No average is done on the curvature values"},
    {IdsSimpleAverage, "A simple average (using neighbors vertex) is done."},
    {IdsWeightedAverage, "An average (using neighbors vertex) weighted by length between vertex is done"},
    {803, "Gaussian Curv."},
    {804, "Mean Curv."},
    {805, "Min Curv."},
    {806, "Max Curv."},
    {807, "Radius Min Curv."},
    {808, "Radius Max Curv."},
    {IdsOutOfRange, "With these parameters, %d points are outside the range."},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

const int kMeasureIds[DlgShowCurvature::kMeasures] = {
    DlgShowCurvature::IDC_GAUSSIAN,   DlgShowCurvature::IDC_MEAN,       DlgShowCurvature::IDC_MIN_CURV,
    DlgShowCurvature::IDC_MAX_CURV,   DlgShowCurvature::IDC_MIN_RADIUS, DlgShowCurvature::IDC_MAX_RADIUS};

float Finite(double value, float fallback)
{
    // A value out of bounds is replaced, not clamped: 10000 gives the fallback, 9999 is kept. The
    // finiteness test also turns away NaN.
    return std::isfinite(value) && std::fabs(value) <= 9999.0 ? static_cast<float>(value) : fallback;
}

int Clamp(long value, int lo, int hi)
{
    return static_cast<int>(std::clamp<long>(value, lo, hi));
}

std::string Format(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// String 809 with the count; only its first number is replaced, so that a
// translated text cannot read past the one argument.
std::string OutOfRangeText(long count)
{
    // A text without the placeholder is returned unchanged, so the count is then simply not shown.
    std::string text = Text(IdsOutOfRange);
    const size_t at = text.find("%d");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(count));
    return text;
}

bool CarriesValues(const DPolyhedron* comp)
{
    return comp->m_ColorScale || (comp->m_Entity && (comp->m_Entity->m_Type & GPolyhedron::TypeValues));
}

}  // namespace

DlgShowCurvature* DlgShowCurvature::Start(DCompTree& doc)
{
    if (doc.m_SelPoly.m_Count == 0)
        return nullptr;
    for (unsigned long i = 0; i < doc.m_SelPoly.m_Count; ++i)
        if (CarriesValues(doc.m_SelPoly.GetAt(i))) {
            // Asked once however many meshes carry values, since the loop ends after the first
            // one. A refusal leaves before anything is created.
            if (VtnUi::MessageBox(Text(IdsAskErase), MB_OKCANCEL | MB_ICONWARNING) != IDOK)
                return nullptr;
            break;
        }
    auto dialog = std::make_unique<DlgShowCurvature>(doc);
    // Components without a mesh are dropped here, so this can fail although the selection count is
    // not 0.
    if (!dialog->TakeSelection())
        return nullptr;
    dialog->Create();
    dialog->ShowWindow(true);
    dialog->DeleteOnClose();
    return dialog.release();
}

DlgShowCurvature::DlgShowCurvature(DCompTree& doc)
    : CmdModelessDialog(IDD, "Show curvature on mesh", &doc), m_Doc(doc)
{
    LoadSettings();
    DeclareControls();
    for (int id : kMeasureIds)
        OnClicked(id, [this] { OnMeasure(); });
    OnClicked(IDC_PREVIEW, [this] { OnPreview(); });
    OnClicked(IDC_RANGE_MIN, [this] { OnRangeCheck(); });
    OnClicked(IDC_RANGE_MAX, [this] { OnRangeCheck(); });
    // Writing to an edit from the code can raise the same notification as typing; OnLimitEdited
    // tells the two apart by m_Writing.
    OnChanged(IDC_MIN_EDIT, [this] { OnLimitEdited(true); });
    OnChanged(IDC_MAX_EDIT, [this] { OnLimitEdited(false); });
    // While a slider moves, its limit follows. The release centres the slider again and puts the
    // two limits in order, so both notifications are needed.
    OnScroll(IDC_MIN_SLIDER, [this] { OnSliderMoved(true); });
    OnScroll(IDC_MAX_SLIDER, [this] { OnSliderMoved(false); });
    OnScrollEnd(IDC_MIN_SLIDER, [this] { OnSliderReleased(true); });
    OnScrollEnd(IDC_MAX_SLIDER, [this] { OnSliderReleased(false); });
    OnScroll(IDC_SMOOTHING, [this] { OnSmoothing(); });
    for (int id : {IDC_SHOW_SCALE, IDC_FOREGROUND, IDC_BACKGROUND})
        OnClicked(id, [this] { OnScaleControls(); });
}

DlgShowCurvature::~DlgShowCurvature()
{
    EndInDestructor();
}

void DlgShowCurvature::DeclareControls()
{
    AddGroupBox(IDC_GROUP_TYPE, "Curvature type to display");
    AddRadio(IDC_GAUSSIAN, "Gaussian curvature", VtnStyleGroup, IDC_GROUP_TYPE);
    AddRadio(IDC_MEAN, "Mean (average) curvature", 0, IDC_GROUP_TYPE);
    AddRadio(IDC_MIN_CURV, "Min curvature", 0, IDC_GROUP_TYPE);
    AddRadio(IDC_MAX_CURV, "Max curvature", 0, IDC_GROUP_TYPE);
    AddRadio(IDC_MIN_RADIUS, "Min radius", 0, IDC_GROUP_TYPE);
    AddRadio(IDC_MAX_RADIUS, "Max radius", 0, IDC_GROUP_TYPE);
    AddGroupBox(IDC_GROUP_RANGE, "Range");
    AddCheckBox(IDC_RANGE_MIN, "Range Min", 0, IDC_GROUP_RANGE);
    AddEdit(IDC_MIN_EDIT, VtnStyleSameRow, IDC_GROUP_RANGE);
    AddSlider(IDC_MIN_SLIDER, VtnStyleSameRow, IDC_GROUP_RANGE);
    AddCheckBox(IDC_RANGE_MAX, "Range Max", 0, IDC_GROUP_RANGE);
    AddEdit(IDC_MAX_EDIT, VtnStyleSameRow, IDC_GROUP_RANGE);
    AddSlider(IDC_MAX_SLIDER, VtnStyleSameRow, IDC_GROUP_RANGE);
    AddLabel(IDC_OUT_OF_RANGE, OutOfRangeText(99999999), 0, IDC_GROUP_RANGE);
    AddGroupBox(IDC_GROUP_SMOOTHING, "Average");
    AddSlider(IDC_SMOOTHING, 0, IDC_GROUP_SMOOTHING);
    AddLabel(IDC_SMOOTHING_VALUE, "0", VtnStyleSameRow, IDC_GROUP_SMOOTHING);
    AddLabel(IDC_SMOOTHING_TEXT, Text(IdsWeightedAverage), 0, IDC_GROUP_SMOOTHING);
    AddGroupBox(IDC_GROUP_SCALE, "Scale");
    AddCheckBox(IDC_SHOW_SCALE, "Show scale ", 0, IDC_GROUP_SCALE);
    AddRadio(IDC_FOREGROUND, "Foreground", VtnStyleGroup | VtnStyleSameRow, IDC_GROUP_SCALE);
    AddRadio(IDC_BACKGROUND, "Background", VtnStyleSameRow, IDC_GROUP_SCALE);
    AddLabel(IDC_SCALE_NOTE,
             "If you select only one mesh, you will be able to display a scale to show the curvature distribution",
             0, IDC_GROUP_SCALE);
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDC_PREVIEW, "Preview", VtnStyleSameRow);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
}

void DlgShowCurvature::LoadSettings()
{
    CIniFile ini{VtnString(kSection)};
    // The type later indexes the tables of a mesh and the text ids, so a stored value outside 0 to
    // 5 must not get through.
    m_CurvatureType = Clamp(ini.Load(VtnString("m_CurvatureType"), 0l, kFlags), 0, kMeasures - 1);
    m_MaxRange = Finite(ini.Load(VtnString("m_MaxRange"), 10.0f, kFlags), 10.0f);
    m_MinRange = Finite(ini.Load(VtnString("m_MinRange"), -10.0f, kFlags), -10.0f);
    m_SmoothingValue = Clamp(ini.Load(VtnString("m_SmoothingValue"), 0l, kFlags), 0, 2);
    m_IsRangeMin = Clamp(ini.Load(VtnString("m_IsRangeMin"), 0l, kFlags), 0, 1);
    m_IsRangeMax = Clamp(ini.Load(VtnString("m_IsRangeMax"), 0l, kFlags), 0, 1);
    m_ShowScale = Clamp(ini.Load(VtnString("m_ShowScale"), 0l, kFlags), 0, 1);
    m_ScaleGround = Clamp(ini.Load(VtnString("m_ScaleGround"), 0l, kFlags), 0, 1);
}

void DlgShowCurvature::SaveSettings()
{
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString("m_CurvatureType"), m_CurvatureType, kFlags);
    ini.Save(VtnString("m_MaxRange"), m_MaxRange, kFlags);
    ini.Save(VtnString("m_MinRange"), m_MinRange, kFlags);
    ini.Save(VtnString("m_SmoothingValue"), m_SmoothingValue, kFlags);
    ini.Save(VtnString("m_IsRangeMin"), m_IsRangeMin, kFlags);
    ini.Save(VtnString("m_IsRangeMax"), m_IsRangeMax, kFlags);
    ini.Save(VtnString("m_ShowScale"), m_ShowScale, kFlags);
    ini.Save(VtnString("m_ScaleGround"), m_ScaleGround, kFlags);
}

bool DlgShowCurvature::TakeSelection()
{
    m_Meshes.clear();
    m_Visible.clear();
    for (unsigned long i = 0; i < m_Doc.m_SelPoly.m_Count; ++i) {
        DPolyhedron* comp = m_Doc.m_SelPoly.GetAt(i);
        if (!comp || !comp->m_Entity)
            continue;
        // Both vectors grow together, so a skipped component leaves no gap between a mesh and its
        // visibility. The visibility is noted before the command hides anything.
        m_Meshes.push_back(comp);
        m_Visible.push_back(comp->IsVisible(nullptr));
    }
    return !m_Meshes.empty();
}

bool DlgShowCurvature::OnInitDialog()
{
    if (m_Meshes.size() >= 2)
        m_ShowScale = 0;
    VtnDialog::OnInitDialog();
    SetRange(IDC_SMOOTHING, 0, 2);
    // Both sliders are symmetric around 0, their rest position: a position is an offset from a
    // base limit, not the limit itself.
    SetRange(IDC_MIN_SLIDER, -kSliderRange, kSliderRange);
    SetRange(IDC_MAX_SLIDER, -kSliderRange, kSliderRange);
    SetPos(IDC_MIN_SLIDER, 0);
    SetPos(IDC_MAX_SLIDER, 0);
    ShowSmoothingLabels();
    std::fill(std::begin(m_OutOfRange), std::end(m_OutOfRange), 0l);
    EnableItem(IDC_PREVIEW, true);
    SetItemText(IDC_OUT_OF_RANGE, "");
    ApplyRangeChecks();
    const bool one = m_Meshes.size() < 2;
    ShowItem(IDC_SHOW_SCALE, one);
    ShowItem(IDC_SCALE_NOTE, !one);
    if (one) {
        OnScaleControls();
    } else {
        ShowItem(IDC_FOREGROUND, false);
        ShowItem(IDC_BACKGROUND, false);
    }
    return true;
}

void DlgShowCurvature::DoDataExchange(VtnDataExchange& dx)
{
    dx.Radio(IDC_GAUSSIAN, m_CurvatureType);
    dx.Check(IDC_RANGE_MIN, m_IsRangeMin);
    dx.Check(IDC_RANGE_MAX, m_IsRangeMax);
    if (dx.IsSaving()) {
        // The edits are read into locals, so an unusable number leaves the member at its previous
        // value.
        float lo = m_MinRange, hi = m_MaxRange;
        dx.Text(IDC_MIN_EDIT, lo);
        dx.Text(IDC_MAX_EDIT, hi);
        // Typed limits stay finite and within the sliders' reach.
        m_MinRange = Finite(lo, m_MinRange);
        m_MaxRange = Finite(hi, m_MaxRange);
    } else {
        // Written through SetLimitText rather than the exchange, so that filling the edits is not
        // taken for typing.
        SetLimitText(IDC_MIN_EDIT, m_MinRange);
        SetLimitText(IDC_MAX_EDIT, m_MaxRange);
    }
    dx.Slider(IDC_SMOOTHING, m_SmoothingValue);
    dx.Check(IDC_SHOW_SCALE, m_ShowScale);
    dx.Radio(IDC_FOREGROUND, m_ScaleGround);
}

void DlgShowCurvature::SetLimitText(int id, float value)
{
    // The earlier state is put back instead of false, so a call made while the flag is already set
    // does not clear it too soon.
    const bool writing = m_Writing;
    m_Writing = true;
    SetItemText(id, Format("%f", value));
    m_Writing = writing;
}

void DlgShowCurvature::MarkRecompute()
{
    EnableItem(IDC_PREVIEW, true);
    // Besides enabling Preview, this stops OnMeasure from using the old tables and makes OnOK
    // compute again.
    m_Recompute = true;
}

void DlgShowCurvature::ApplyRangeChecks()
{
    const bool tables = !m_Tables.empty();
    ShowItem(IDC_MIN_EDIT, m_IsRangeMin != 0);
    // The sliders appear only when tables exist, that is after a first computation; the edits
    // follow the check boxes alone.
    ShowItem(IDC_MIN_SLIDER, m_IsRangeMin != 0 && tables);
    ShowItem(IDC_MAX_EDIT, m_IsRangeMax != 0);
    ShowItem(IDC_MAX_SLIDER, m_IsRangeMax != 0 && tables);
    // The base is taken only from a slider at rest. During a drag it has to stay fixed, or the
    // offset would be added to a limit that already contains it.
    if (m_IsRangeMin && tables && GetPos(IDC_MIN_SLIDER) == 0)
        m_MinBase = m_MinRange;
    if (m_IsRangeMax && tables && GetPos(IDC_MAX_SLIDER) == 0)
        m_MaxBase = m_MaxRange;
}

void DlgShowCurvature::OnRangeCheck()
{
    if (!UpdateData(true))
        return;
    MarkRecompute();
    ApplyRangeChecks();
}

void DlgShowCurvature::OnLimitEdited(bool lower)
{
    // Stops here for texts the dialog writes itself, which would otherwise correct each other's
    // limits in turn.
    if (m_Writing || !UpdateData(true))
        return;
    // The limit being typed wins and pulls the other along: a minimum of 12 against a maximum of
    // 10 raises the maximum to 12.
    if (lower && m_MaxRange < m_MinRange) {
        m_MaxRange = m_MinRange;
        SetLimitText(IDC_MAX_EDIT, m_MaxRange);
    } else if (!lower && m_MinRange > m_MaxRange) {
        m_MinRange = m_MaxRange;
        SetLimitText(IDC_MIN_EDIT, m_MinRange);
    }
    if (GetPos(lower ? IDC_MIN_SLIDER : IDC_MAX_SLIDER) == 0)
        (lower ? m_MinBase : m_MaxBase) = lower ? m_MinRange : m_MaxRange;
    MarkRecompute();
}

float DlgShowCurvature::SliderLimit(float base, int pos)
{
    // The offset grows with the square of the position, fine near the centre and coarse further
    // out: from base 5, position 100 gives 5.1, 1000 gives 15 and -1000 gives -5. The cast comes
    // before the product, so the square is not computed in int.
    const double step = static_cast<double>(pos) * pos / 100000.0;
    const double value = pos > 0 ? base + step : base - step;
    // The same bound as in Finite, so a limit set by slider is also accepted when it is read back
    // from the edit.
    return static_cast<float>(std::clamp(value, -9999.0, 9999.0));
}

void DlgShowCurvature::OnSliderMoved(bool lower)
{
    const int pos = GetPos(lower ? IDC_MIN_SLIDER : IDC_MAX_SLIDER);
    float& limit = lower ? m_MinRange : m_MaxRange;
    // Computed from the base each time and not from the current limit, so moving back to 0 returns
    // to the starting value. The limits may cross during the drag; the release settles that.
    limit = SliderLimit(lower ? m_MinBase : m_MaxBase, pos);
    SetLimitText(lower ? IDC_MIN_EDIT : IDC_MAX_EDIT, limit);
    MarkRecompute();
}

void DlgShowCurvature::OnSliderReleased(bool lower)
{
    // With the slider back at 0, the limit just reached becomes the base of the next drag, so
    // repeated drags can go further than one.
    SetPos(lower ? IDC_MIN_SLIDER : IDC_MAX_SLIDER, 0);
    (lower ? m_MinBase : m_MaxBase) = lower ? m_MinRange : m_MaxRange;
    if (m_MinRange > m_MaxRange) {
        // The limit let go pushes the other one.
        if (lower) {
            m_MaxRange = m_MinRange;
            SetLimitText(IDC_MAX_EDIT, m_MaxRange);
        } else {
            m_MinRange = m_MaxRange;
            SetLimitText(IDC_MIN_EDIT, m_MinRange);
        }
    }
}

void DlgShowCurvature::ShowSmoothingLabels()
{
    SetItemText(IDC_SMOOTHING_VALUE, Format("%.0f", m_SmoothingValue));
    // Value 1 gives id 801, the simple average. Without the clamp a value of 3 would show the name
    // of a curvature type.
    SetItemText(IDC_SMOOTHING_TEXT, Text(IdsNoAverage + std::clamp(m_SmoothingValue, 0, 2)));
}

void DlgShowCurvature::OnSmoothing()
{
    m_SmoothingValue = std::clamp(GetPos(IDC_SMOOTHING), 0, 2);
    ShowSmoothingLabels();
    MarkRecompute();
}

void DlgShowCurvature::OnScaleControls()
{
    if (!UpdateData(true))
        return;
    ShowItem(IDC_FOREGROUND, m_ShowScale != 0);
    ShowItem(IDC_BACKGROUND, m_ShowScale != 0);
    // Showing the scale or changing its ground alters only the legend, so the tables stay valid
    // and nothing is marked for recomputing.
    if (m_Scale) {
        // 0 hides the legend, 1 is foreground and 2 background, the radio index plus one.
        m_Scale->m_LegendMode = static_cast<uint8_t>(m_ShowScale ? m_ScaleGround + 1 : 0);
        m_Doc.Invalidate(0);
    }
}

void DlgShowCurvature::UndoDisplay()
{
    if (m_DisplayApplied) {
        // Takes back the step in which the sources' aspects were recorded. The loop below then
        // shows the meshes that were visible at the start, because BuildDisplay hid them.
        m_Doc.Undo(false);
        m_Doc.UndoStackClear();
        m_DisplayApplied = false;
        for (size_t i = 0; i < m_Meshes.size(); ++i)
            if (m_Visible[i])
                m_Meshes[i]->SetVisible(false, nullptr);
    }
    for (DPolyhedron* copy : m_Copies) {
        // Each copy leaves the document before it is deleted. The flag and the emptied list make a
        // second call do nothing.
        m_Doc.CompRemove(copy, 0);
        delete copy;
    }
    m_Copies.clear();
    // This pointer only borrows the scale of the last copy built, so it must not outlive the
    // copies.
    m_Scale = nullptr;
}

void DlgShowCurvature::FreeTables()
{
    m_Tables.clear();
}

void DlgShowCurvature::BuildDisplay(size_t i, bool fromPreview)
{
    DPolyhedron* mesh = m_Meshes[i];
    auto copy = std::make_unique<DPolyhedron>(*mesh);
    GPolyhedron& poly = *copy->m_Entity;
    // The tables of mesh i must already be stored, which is why OnPreview adds them before it
    // calls this method.
    const TableCluster& table = *m_Tables[i][static_cast<size_t>(m_CurvatureType)];
    float smallest = kNoValue, largest = -kNoValue;
    // Should the table be shorter than the vertex list, the remaining vertices are marked as
    // having no value instead of being read past its end.
    const unsigned long n = std::min(poly.m_Vertices.GetCount(), table.GetCount());
    for (unsigned long v = 0; v < poly.m_Vertices.GetCount(); ++v) {
        const float value = v < n ? *static_cast<const float*>(table.GetElm(v)) : kNoValue;
        // In a mesh of type TypeValues the colour slot of a vertex holds the measured number.
        poly.m_Vertices.GetAt(v)->color.SetValue(value);
        // Written as a negation so that a NaN, which fails every comparison, is also skipped.
        if (!(value < kNoValue))
            continue;  // no value: out of the scale's ends
        smallest = std::min(smallest, value);
        largest = std::max(largest, value);
    }
    if (smallest > largest) {
        // Nothing has a value: any range will do.
        smallest = 0.0f;
        largest = 1.0f;
    } else if (largest - smallest < 1e-4f) {
        // Every value equal: a range around it, so that the scale's ends
        // stay in order.
        const float half = std::max(std::fabs(smallest) * 0.01f, 1e-3f);
        // If every value is 0.5 the half width is 0.005 and the scale runs from 0.495 to 0.505.
        // For values at 0 the minimum of 0.001 applies.
        smallest -= half;
        largest += half;
    }
    SetItemText(IDC_OUT_OF_RANGE, OutOfRangeText(m_OutOfRange[m_CurvatureType]));
    poly.SetType(GPolyhedron::TypeValues);
    poly.m_GradientMin = smallest;
    poly.m_GradientMax = largest;
    copy->m_Representation = REPR_INSPECTION;
    auto* scale = new ColorGradient();
    // The ends move slightly inwards. The range is at least about 0.0001 wide by now, so some
    // 0.00008 remains and the ends keep their order.
    scale->InitGradient(smallest + 0.00001f, largest - 0.00001f);
    scale->m_LegendMode = static_cast<uint8_t>(m_ShowScale ? m_ScaleGround + 1 : 0);
    if (fromPreview) {
        // The higher index goes first, so that removing it does not shift the other peg.
        scale->RemovePeg(2);
        scale->RemovePeg(1);
        scale->m_Mode = 8;
    } else if (scale->GetPegCount() >= 3) {
        scale->RemovePeg(1);
    }
    // The copy may have come with a scale of its own, which is released before the new one
    // replaces it.
    VtnDeleteColorScale(copy->m_ColorScale);
    copy->m_ColorScale = scale;
    m_Scale = scale;
    // Type 2 gives id 805, "Min Curv.", which is appended to the name of the mesh.
    const std::string name = Text(803 + m_CurvatureType);
    copy->SetName((mesh->GetName() + VtnString::FromUtf8((" " + name).c_str())).m_Wide);
    // The aspect is recorded before the mesh is hidden, so the undo returns to the state before
    // that. The flag follows at once, so UndoDisplay takes the record back even if a later line
    // throws.
    m_Doc.CompAspectUndo(mesh);
    m_DisplayApplied = true;
    mesh->SetInvisible(false, nullptr);
    copy->DeleteDisplayList();
    DPolyhedron* shown = copy.release();
    m_Copies.push_back(shown);
    m_Doc.CompInsert(shown, 0, m_Doc.m_GroupTemp, 0);
}

// False means that the command has been ended, after which the dialog may no longer exist and the
// caller must not touch it. Refused input returns true: nothing was computed, but the dialog lives
// on.
bool DlgShowCurvature::OnPreview()
{
    if (!UpdateData(true))
        return true;
    UndoDisplay();
    long methods[kMeasures], smoothing[kMeasures], useMean[kMeasures];
    float lows[kMeasures], highs[kMeasures];
    long counts[kMeasures];
    float* lowPtr[kMeasures];
    float* highPtr[kMeasures];
    long* countPtr[kMeasures];
    for (int k = 0; k < kMeasures; ++k) {
        // One core call computes all six measures, numbered from 1, so changing the measure later
        // needs no new computation.
        methods[k] = k + 1;
        smoothing[k] = m_SmoothingValue;
        lows[k] = m_MinRange;
        highs[k] = m_MaxRange;
        counts[k] = 0;
        useMean[k] = 1;
        // A null pointer stands for a side without a limit. The pointers lead into the arrays
        // above, which therefore have to live through all the core calls.
        lowPtr[k] = m_IsRangeMin ? &lows[k] : nullptr;
        highPtr[k] = m_IsRangeMax ? &highs[k] : nullptr;
        countPtr[k] = &counts[k];
    }
    FreeTables();
    bool failed = false;
    {
        UndoScope step(m_Doc);
        for (size_t i = 0; i < m_Meshes.size() && !failed; ++i) {
            // A plain return from the lambda looks like success to Guard, so an error code from
            // the core needs its own flag.
            bool coreFailed = false;
            failed = !CmdFailure::Guard([&] {
                GPolyhedron& mesh = *m_Meshes[i]->m_Entity;
                const unsigned long n = mesh.m_Vertices.GetCount();
                std::array<std::unique_ptr<TableCluster>, kMeasures> tables;
                // Borrowed pointers for the core; the tables stay owned by the array above and are
                // freed with it if the call fails.
                TableCluster* raw[kMeasures];
                for (int k = 0; k < kMeasures; ++k) {
                    tables[k] = std::make_unique<TableCluster>(4, 2000, n, true);
                    raw[k] = tables[k].get();
                    // The core receives pointers to these counts, so they start again from 0 for
                    // each mesh.
                    counts[k] = 0;
                }
                CmdThermometer progress;
                char error[256] = "";
                ++m_CoreCalls;
                const long result = mesh.CurvatureGetTable(kMeasures, methods, raw, smoothing, lowPtr, highPtr,
                                                           countPtr, useMean, &progress, error);
                if (result != 0) {
                    VtnUi::MessageBox(error[0] ? error : "The curvature could not be computed.",
                                      MB_OK | MB_ICONERROR);
                    coreFailed = true;
                    return;
                }
                m_Tables.push_back(std::move(tables));
                std::copy(std::begin(counts), std::end(counts), std::begin(m_OutOfRange));
                BuildDisplay(i, true);
            });
            failed = failed || coreFailed;
        }
        // Whatever was recorded before a failure is folded with the rest,
        // so that one undo takes every mesh back.
        step.Close();
    }
    if (failed) {
        // Reached after the undo scope above has closed, so the clean-up does not run inside an
        // open step.
        EndCommand();
        return false;
    }
    m_Doc.RePaint(3);
    EnableItem(IDC_PREVIEW, false);
    m_Recompute = false;
    // Now that tables exist, this shows the sliders of the active limits and sets their bases.
    ApplyRangeChecks();
    return true;
}

void DlgShowCurvature::OnMeasure()
{
    // With a computation pending or tables missing, only the choice is noted, and the next preview
    // shows it. Otherwise the stored tables are enough.
    if (!UpdateData(true) || m_Recompute || m_Tables.size() != m_Meshes.size())
        return;
    UndoDisplay();
    bool failed = false;
    {
        UndoScope step(m_Doc);
        failed = !CmdFailure::Guard([&] {
            for (size_t i = 0; i < m_Meshes.size(); ++i)
                BuildDisplay(i, false);
        });
        step.Close();
    }
    if (failed) {
        EndCommand();
        return;
    }
    m_Doc.RePaint(3);
}

void DlgShowCurvature::OnOK()
{
    if (!UpdateData(true))
        return;
    SaveSettings();
    if (m_Recompute) {
        // Taken before OnPreview, which can end the command and with it this object. After that
        // call only the local token may be read until it has confirmed that the dialog is alive.
        const CmdAliveToken alive = AliveToken();
        if (!OnPreview() || !alive)
            return;
    }
    if (m_DisplayApplied) {
        // The temporary aspect step is taken back first, so that hiding the sources is recorded
        // anew in the final step, together with the inserted copies.
        m_Doc.Undo(false);
        m_Doc.UndoStackClear();
        m_DisplayApplied = false;
    }
    CmdFailure::Guard([&] {
        UndoScope step(m_Doc);
        step.LargeBatch(static_cast<unsigned long>(m_Copies.size()));
        for (size_t i = 0; i < m_Copies.size(); ++i) {
            DPolyhedron* copy = m_Copies[i];
            // Each copy moves from the temporary group to its lasting place as part of the undo
            // step. Copy i belongs to mesh i, which is then hidden, not removed.
            m_Doc.CompRemove(copy, 0);
            m_Doc.CompInsertUndo(copy, 0, 0, 0);
            m_Meshes[i]->SetInvisible(true, nullptr);
        }
        // The copies now belong to the document. Emptying the list keeps a later UndoDisplay from
        // removing and deleting them.
        m_Copies.clear();
        m_Scale = nullptr;
        step.Close();
    });
    m_Doc.RePaint(3);
    EndCommand();
}

void DlgShowCurvature::OnCancel()
{
    m_Doc.RePaint(3);
    CmdModelessDialog::OnCancel();
}

void DlgShowCurvature::Restore()
{
    if (m_Restored)
        return;
    // Set before the work, so that a second call during or after it returns at once. After a
    // successful OK no copies are left in the list and the display flag is off, so the results
    // stay.
    m_Restored = true;
    UndoDisplay();
    FreeTables();
    m_Doc.Invalidate(0);
}

namespace {

enum : int { ID_SHOW_CURVATURE = 33066 };

void OnShowCurvature(WndChild& child)
{
    // The dialog deletes itself when it closes.
    DlgShowCurvature::Start(*child.GetTree());
}

void OnUpdateShowCurvature(WndChild& child, VtnCmdUI& ui)
{
    // Counts components only. If none of them has a mesh, the command is enabled but Start opens
    // nothing.
    ui.Enable(child.GetTree()->m_SelPoly.m_Count > 0);
}

const CommandRegistration s_ShowCurvature(ID_SHOW_CURVATURE, &OnShowCurvature, &OnUpdateShowCurvature);

}  // namespace
