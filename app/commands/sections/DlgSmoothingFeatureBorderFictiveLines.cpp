/*
 * Runs the smoothing page for the feature, border and fictive lines that the frame dialog,
 * m_Frame, holds. The control handlers write the page's choice, method, intensity and step fields,
 * then call RunSmoothing, RunChaining or RunExtension. SmoothLines, ChainBorderFictive and
 * ExtendLines do the geometry from those fields. Smoothing works on copies, so unticking a box can
 * drop the result and show the source line again. Chaining is undone from the frame's m_Pre
 * tables. Extension compares the steps already applied with the steps wanted, so the applied
 * counts may change only after the run.
 */
#include "app/commands/sections/DlgSmoothingFeatureBorderFictiveLines.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/commands/sections/DlgFeatureBorderFictiveLines.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "core/polyline/UJoinLine.h"
#include "core/runtime/Util1.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdText.h"
#include "scene/components/DMultiLine.h"
#include "scene/document/DCompTree.h"

namespace {

using Self = DlgSmoothingFeatureBorderFictiveLines;
using Lines = TableSimpleOf<DMultiLine>;

// Fallback texts handed to CmdText::Load with the message id. An id passed to Guard needs its
// entry here.
const CmdTextEntry kTexts[] = {
    {Self::IdsShowError, "Error during the smoothing dialog box display."},
    {Self::IdsChoiceError, "Error during lines smoothing."},
    {Self::IdsSmoothError, "Error during the smoothing calculation."},
    {Self::IdsOptionsError, "Error during the smoothing option dialog box display."},
    {Self::IdsResmoothError, "Error when updating smoothing calculation."},
    {Self::IdsMethodError, "Error when changing the smoothing method."},
    {Self::IdsIntensityError, "Error when changing the smoothing intensity."},
};

// Runs a handler's work so that no exception leaves it. A non-zero id shows that message; 0
// swallows the error silently, as chaining and extension do. Work done before the throw is not
// rolled back, so the order of steps inside a handler decides what state a failure leaves.
template <class F>
void Guard(int messageId, F&& work)
{
    try {
        work();
    } catch (...) {
        if (messageId)
            VtnUi::MessageBox(CmdText::Load(messageId, kTexts), MB_OK);
    }
}

// The controls that appear and vanish together as the options panel. A control added to the panel
// must be listed here too, or ShowOptionsGroup and OnShowWindow will not switch it.
const int kOptionsGroup[] = {Self::IDC_OPTIONS_GROUP, Self::IDC_METHOD_LABEL, Self::IDC_TYPE1,
                             Self::IDC_TYPE2,         Self::IDC_BSPLINE,      Self::IDC_INTENSITY_LABEL,
                             Self::IDC_INTENSITY,     Self::IDC_INTENSITY_SLIDER, Self::IDC_OPTIONS_OK};

// Scales v to length 1. A zero-length vector gives a default GVector3 instead of a division by
// zero, so callers with coincident points must check the distance themselves, as ExtendBorderLine
// does with h.
GVector3 Unit(const GVector3& v)
{
    const double n = std::sqrt(v * v);
    return n > 0.0 ? v / n : GVector3();
}

// Drapes line onto the mesh: the status, and the first piece (the caller's)
// or null.
long Drape(GPolyhedron& mesh, const GMultiLine& line, std::unique_ptr<GMultiLine>& first)
{
    TableSimpleOf<GMultiLine>* pieces = nullptr;
    char error[256] = {0};
    const long status = line.ProjectOnPoly(mesh, nullptr, pieces, error, 0, 0);
    if (pieces) {
        // The first piece leaves the table before DeleteAll, because the table's remaining pieces
        // are deleted there and this one now belongs to the caller. Further pieces are dropped: a
        // line that drapes into three pieces keeps only the first.
        if (pieces->m_Count > 0) {
            first.reset(pieces->GetAt(0));
            pieces->RemoveElm(0ul, 1);
        }
        pieces->DeleteAll();
        delete pieces;
    }
    return status;
}

// Smooths line in place and returns its status, which the callers take as success when it is 0.
// Note the order of the arguments: intensity first, then method, and the method counts from 1.
short Smooth(GMultiLine& line, int intensity, int method)
{
    char error[256] = {0};
    return line.Smoothing(1.0f, intensity, method, 0.0f, error);
}

// The codes at which the edge line and the line G-U meet outside the edge
// or behind G.
bool MeetsOutside(unsigned code)
{
    // Compared by value with what Util1::IntLine3D returns. The table is scanned from start to
    // end, so its order does not matter.
    static const unsigned outside[] = {135, 139, 147, 163, 195, 263, 323, 519, 579, 1031, 1091, 2055, 2115};
    return code == 0 || std::find(std::begin(outside), std::end(outside), code) != std::end(outside);
}

}  // namespace

// Builds the controls, then binds their handlers. The options panel and the two step sliders start
// hidden and are shown later by ShowOptionsGroup and ShowExtensionControls.
DlgSmoothingFeatureBorderFictiveLines::DlgSmoothingFeatureBorderFictiveLines(DlgFeatureBorderFictiveLines* frame)
    : VtnDialog(IDD, "Smoothing"), DlgFeatureBorderFictiveTab(frame)
{
    TemplateSize(253, 218);
    AddGroupBox(IDC_GROUP, "Smoothing Lines");
    AddCheckBox(IDC_FEATURE, "Feature Line", 0, IDC_GROUP);
    AddButton(IDC_FEATURE_OPTIONS, "Options", VtnStyleSameRow, IDC_GROUP);
    AddCheckBox(IDC_BORDER, "Border Lines", 0, IDC_GROUP);
    AddButton(IDC_BORDER_OPTIONS, "Options", VtnStyleSameRow, IDC_GROUP);
    AddCheckBox(IDC_FICTIVE, "Fictive Line", 0, IDC_GROUP);
    AddButton(IDC_FICTIVE_OPTIONS, "Options", VtnStyleSameRow, IDC_GROUP);
    AddGroupBox(IDC_OPTIONS_GROUP, "Smoothing Options", VtnStyleSameRow | VtnStyleHidden);
    AddLabel(IDC_METHOD_LABEL, "Method", VtnStyleHidden, IDC_OPTIONS_GROUP);
    // The three radios form one group in this order, which makes the index exchanged in
    // DoDataExchange 0, 1 or 2. The stored methods are that index plus 1, so reordering the radios
    // would change what a stored method means.
    AddRadio(IDC_TYPE1, "Type 1", VtnStyleGroup | VtnStyleHidden, IDC_OPTIONS_GROUP);
    AddRadio(IDC_TYPE2, "Type 2", VtnStyleSameRow | VtnStyleHidden, IDC_OPTIONS_GROUP);
    AddRadio(IDC_BSPLINE, "BSpline", VtnStyleSameRow | VtnStyleHidden, IDC_OPTIONS_GROUP);
    AddLabel(IDC_INTENSITY_LABEL, "Intensity", VtnStyleHidden, IDC_OPTIONS_GROUP);
    AddEdit(IDC_INTENSITY, VtnStyleSameRow | VtnStyleHidden, IDC_OPTIONS_GROUP);
    AddSlider(IDC_INTENSITY_SLIDER, VtnStyleHidden, IDC_OPTIONS_GROUP);
    AddButton(IDC_OPTIONS_OK, "Ok", VtnStyleHidden, IDC_OPTIONS_GROUP);
    AddCheckBox(IDC_CHAIN, "Chain Group Of Border And Fictive Lines");
    AddGroupBox(IDC_EXTENSION_GROUP, "Lines Extension");
    AddCheckBox(IDC_FROM_DEPARTURE, "From The Departure Line", 0, IDC_EXTENSION_GROUP);
    AddSlider(IDC_DEPARTURE_STEPS, VtnStyleSameRow | VtnStyleHidden, IDC_EXTENSION_GROUP);
    AddCheckBox(IDC_FROM_END, "From The End Line", 0, IDC_EXTENSION_GROUP);
    AddSlider(IDC_END_STEPS, VtnStyleSameRow | VtnStyleHidden, IDC_EXTENSION_GROUP);

    OnClicked(IDC_FEATURE, [this] { OnFeatureLine(); });
    OnClicked(IDC_BORDER, [this] { OnBorderLines(); });
    OnClicked(IDC_FICTIVE, [this] { OnFictiveLine(); });
    OnClicked(IDC_FEATURE_OPTIONS, [this] { OnFeatureOptions(); });
    OnClicked(IDC_BORDER_OPTIONS, [this] { OnBorderOptions(); });
    OnClicked(IDC_FICTIVE_OPTIONS, [this] { OnFictiveOptions(); });
    OnClicked(IDC_OPTIONS_OK, [this] { OnOptionsOk(); });
    for (int id : {int(IDC_TYPE1), int(IDC_TYPE2), int(IDC_BSPLINE)})
        OnClicked(id, [this] { OnMethod(); });
    // The edit also reports a change when the page itself writes it. Without the m_Writing test,
    // each Refresh would start another smoothing.
    OnChanged(IDC_INTENSITY, [this] {
        if (!m_Writing)
            OnChangeIntensity();
    });
    OnScroll(IDC_INTENSITY_SLIDER, [this] { OnIntensityReleased(); });
    OnClicked(IDC_CHAIN, [this] { OnChain(); });
    OnClicked(IDC_FROM_DEPARTURE, [this] { OnFromDeparture(); });
    OnClicked(IDC_FROM_END, [this] { OnFromEnd(); });
    OnScroll(IDC_DEPARTURE_STEPS, [this] { OnDepartureReleased(); });
    OnScroll(IDC_END_STEPS, [this] { OnEndReleased(); });
}

bool DlgSmoothingFeatureBorderFictiveLines::OnInitDialog()
{
    // The base class may write the fields into the controls while it initialises, so the intensity
    // handler is held off until it returns.
    m_Writing = true;
    VtnDialog::OnInitDialog();
    m_Writing = false;
    // The same 1 to 50 bounds are applied to the typed intensity in OnChangeIntensity; change both
    // together.
    SetRange(IDC_INTENSITY_SLIDER, 1, 50);
    SetRange(IDC_DEPARTURE_STEPS, 0, 10);
    SetRange(IDC_END_STEPS, 0, 10);
    return true;
}

// Moves the fields to or from the controls, depending on the direction UpdateData was given. The
// radio holds a 0-based choice, while m_FeatureMethod, m_BorderMethod and m_FictiveMethod count
// from 1.
void DlgSmoothingFeatureBorderFictiveLines::DoDataExchange(VtnDataExchange& dx)
{
    dx.Text(IDC_INTENSITY, m_IntensityValue);
    dx.Radio(IDC_TYPE1, m_MethodChoice);
    dx.Slider(IDC_INTENSITY_SLIDER, m_IntensitySlider);
    dx.Check(IDC_CHAIN, m_Chained);
    dx.Check(IDC_FEATURE, m_FeatureChoice);
    dx.Check(IDC_BORDER, m_BorderChoice);
    dx.Check(IDC_FICTIVE, m_FictiveChoice);
    dx.Check(IDC_FROM_DEPARTURE, m_FromDeparture);
    dx.Check(IDC_FROM_END, m_FromEnd);
    dx.Slider(IDC_DEPARTURE_STEPS, m_DepartureSteps);
    dx.Slider(IDC_END_STEPS, m_EndSteps);
}

// Writes the fields into the controls. The former m_Writing is put back rather than cleared, so a
// call made while another write is under way does not let the handlers in too early.
void DlgSmoothingFeatureBorderFictiveLines::Refresh()
{
    // Writing the edits reports them changed: their handlers wait.
    const bool was = m_Writing;
    m_Writing = true;
    UpdateData(false);
    m_Writing = was;
}

// Returns the whole page to its defaults: method 3 (the BSpline radio) for the feature lines and
// intensity 15. Only fields change here; the controls follow at the next Refresh, and lines
// already smoothed are not touched.
void DlgSmoothingFeatureBorderFictiveLines::ResetState()
{
    m_FeatureMethod = 3;
    m_FeatureIntensity = 15;
    m_FeatureOptionsOpen = false;
    m_FeatureChoice = 0;
    m_MethodChoice = 0;
    m_IntensityValue = 0;
    m_IntensitySlider = 15;
    ResetBorderFictiveState();
}

// Resets what depends on the border and fictive lines: their smoothing, the chaining and the
// extension. The stop records, applied steps and carried counts all describe points on those
// particular lines, so they must be cleared together when the lines are replaced. Left-over counts
// would make ShortenLines remove points that were never added.
void DlgSmoothingFeatureBorderFictiveLines::ResetBorderFictiveState()
{
    m_BorderMethod = m_FictiveMethod = 2;
    m_BorderIntensity = m_FictiveIntensity = 15;
    m_BorderOptionsOpen = m_FictiveOptionsOpen = false;
    m_KeptBorderMethod = m_KeptFictiveMethod = 2;
    m_KeptBorderIntensity = m_KeptFictiveIntensity = 15;
    m_KeptBorderChoice = m_KeptFictiveChoice = 0;
    m_BorderChoice = m_FictiveChoice = 0;
    m_Chained = 0;
    m_StopStart1 = m_StopStart2 = m_StopEnd1 = m_StopEnd2 = StopRecord();
    m_FromDeparture = m_FromEnd = 0;
    m_DepartureApplied = m_EndApplied = 0;
    m_DepartureSteps = m_EndSteps = 0;
    std::fill(std::begin(m_CarriedStart), std::end(m_CarriedStart), 0);
    std::fill(std::begin(m_CarriedEnd), std::end(m_CarriedEnd), 0);
}

// Shows the extension boxes only if a border or fictive line has a free end. Each slider also
// needs its own box ticked.
void DlgSmoothingFeatureBorderFictiveLines::ShowExtensionControls()
{
    const DlgFeatureBorderFictiveLines& tool = *m_Frame;
    const bool any = tool.m_Side1.m_Count > 0 || tool.m_Fictive.m_Count > 0;
    // A closed contour whose border and fictive tables hold at most one line each has no end to
    // extend. With two or more pieces in either table the gaps leave ends, so the boxes stay.
    const bool closedSingle = tool.m_Closed && tool.m_Side1.m_Count <= 1 && tool.m_Fictive.m_Count <= 1;
    const bool show = any && !closedSingle;
    for (int id : {int(IDC_FROM_DEPARTURE), int(IDC_FROM_END)}) {
        ShowItem(id, show);
        EnableItem(id, show);
    }
    ShowItem(IDC_DEPARTURE_STEPS, show && m_FromDeparture);
    ShowItem(IDC_END_STEPS, show && m_FromEnd);
}

void DlgSmoothingFeatureBorderFictiveLines::OnShowWindow(bool shown)
{
    DlgFeatureBorderFictiveLines& tool = *m_Frame;
    if (!shown) {
        // Cleared only if this page is still the active one. When another page has already made
        // itself active, hiding this one must not undo that.
        if (tool.m_ActivePage == this)
            tool.m_ActivePage = nullptr;
        return;
    }
    Guard(IdsShowError, [&] {
        tool.m_ActivePage = this;
        tool.EnableItem(DlgFeatureBorderFictiveLines::IDC_RESET, true);
        const bool features = tool.HasFeatureLines();
        const bool borders = tool.m_Side1.m_Count > 0, fictive = tool.m_Fictive.m_Count > 0;
        EnableItem(IDC_FEATURE, features);
        EnableItem(IDC_BORDER, borders);
        EnableItem(IDC_FICTIVE, fictive);
        // An Options button needs both a ticked choice and a line of that kind, since a choice can
        // outlast the lines it was made for.
        EnableItem(IDC_FEATURE_OPTIONS, m_FeatureChoice && features);
        EnableItem(IDC_BORDER_OPTIONS, m_BorderChoice && borders);
        EnableItem(IDC_FICTIVE_OPTIONS, m_FictiveChoice && fictive);
        // Chaining is not offered in this result mode, so a chaining flag left from another mode
        // is dropped before the box is hidden.
        if (tool.m_MultiLineResult == 1) {
            m_Chained = 0;
            ShowItem(IDC_CHAIN, false);
        } else {
            // There is something to chain only from two pieces on. After chaining, the count may
            // have fallen to one, so m_Chained keeps the box available to undo it.
            const bool pieces = tool.m_Side1.m_Count >= 2 || tool.m_Fictive.m_Count >= 2 || m_Chained;
            ShowItem(IDC_CHAIN, pieces);
            EnableItem(IDC_CHAIN, pieces);
        }
        // The options panel starts closed at each showing; the Options buttons open it again.
        for (int id : kOptionsGroup)
            ShowItem(id, false);
        ShowExtensionControls();
        Refresh();
    });
}

// Runs the smoothing for one kind (0 feature, 1 border, 2 fictive) by masking the other two
// choices during the run. A kind whose own box is unticked stays at 0. The three choices are then
// put back, so the fields again match the check boxes.
void DlgSmoothingFeatureBorderFictiveLines::SmoothOnly(int kind)
{
    const int f = m_FeatureChoice, b = m_BorderChoice, x = m_FictiveChoice;
    m_FeatureChoice = kind == 0 ? f : 0;
    m_BorderChoice = kind == 1 ? b : 0;
    m_FictiveChoice = kind == 2 ? x : 0;
    RunSmoothing();
    m_FeatureChoice = f;
    m_BorderChoice = b;
    m_FictiveChoice = x;
}

// Ticking smooths the feature lines at once. Unticking closes the options, deletes the smoothed
// lines and shows the source lines again.
void DlgSmoothingFeatureBorderFictiveLines::OnFeatureLine()
{
    Guard(IdsChoiceError, [&] {
        DlgFeatureBorderFictiveLines& tool = *m_Frame;
        if (GetCheck(IDC_FEATURE)) {
            m_FeatureChoice = 1;
            EnableItem(IDC_FEATURE_OPTIONS, true);
            SmoothOnly(0);
            return;
        }
        m_FeatureChoice = 0;
        m_FeatureOptionsOpen = false;
        EnableItem(IDC_FEATURE_OPTIONS, false);
        ShowOptionsGroup();
        if (tool.m_MultiLineResult == 1) {
            for (unsigned long i = 0; i < tool.m_SmoothedFeatureLines.m_Count; ++i) {
                tool.m_SmoothedFeatureLines.GetAt(i)->DeleteDisplayList();
                tool.ShowAgain(tool.m_FeatureLines.GetAt(i));
            }
            DlgFeatureBorderFictiveLines::DeleteAll(tool.m_SmoothedFeatureLines);
        } else {
            if (tool.m_SmoothedFeatureLine) {
                // The component leaves the display and the document before it is deleted, so the
                // document does not keep a pointer to freed memory. The pointer is then nulled,
                // which makes a second untick harmless.
                tool.m_SmoothedFeatureLine->DeleteDisplayList();
                tool.m_Doc.CompRemove(tool.m_SmoothedFeatureLine, 0);
                delete tool.m_SmoothedFeatureLine;
                tool.m_SmoothedFeatureLine = nullptr;
            }
            tool.ShowAgain(tool.m_FeatureLine);
        }
        tool.m_Doc.Invalidate(0);
    });
}

// Works as OnFeatureLine does, for the two border sides. They are kept as two tables in which the
// same index means the same border piece.
void DlgSmoothingFeatureBorderFictiveLines::OnBorderLines()
{
    Guard(IdsChoiceError, [&] {
        DlgFeatureBorderFictiveLines& tool = *m_Frame;
        if (GetCheck(IDC_BORDER)) {
            m_BorderChoice = 1;
            EnableItem(IDC_BORDER_OPTIONS, true);
            SmoothOnly(1);
            return;
        }
        m_BorderChoice = 0;
        m_BorderOptionsOpen = false;
        EnableItem(IDC_BORDER_OPTIONS, false);
        ShowOptionsGroup();
        // The display lists go and the sources come back while the smoothed tables are still
        // filled; DeleteAll has to wait until after this loop. An entry of the second side may be
        // null.
        for (unsigned long i = 0; i < tool.m_Side1.m_Count && i < tool.m_SmoothedSide1.m_Count; ++i) {
            tool.m_SmoothedSide1.GetAt(i)->DeleteDisplayList();
            if (DMultiLine* s2 = tool.m_SmoothedSide2.GetAt(i))
                s2->DeleteDisplayList();
            tool.ShowAgain(tool.m_Side1.GetAt(i));
            tool.ShowAgain(tool.m_Side2.GetAt(i));
        }
        DlgFeatureBorderFictiveLines::DeleteAll(tool.m_SmoothedSide1);
        DlgFeatureBorderFictiveLines::DeleteAll(tool.m_SmoothedSide2);
        tool.m_Doc.Invalidate(0);
    });
}

// The same two paths for the fictive lines, which have a single table.
void DlgSmoothingFeatureBorderFictiveLines::OnFictiveLine()
{
    Guard(IdsChoiceError, [&] {
        DlgFeatureBorderFictiveLines& tool = *m_Frame;
        if (GetCheck(IDC_FICTIVE)) {
            m_FictiveChoice = 1;
            EnableItem(IDC_FICTIVE_OPTIONS, true);
            SmoothOnly(2);
            return;
        }
        m_FictiveChoice = 0;
        m_FictiveOptionsOpen = false;
        EnableItem(IDC_FICTIVE_OPTIONS, false);
        ShowOptionsGroup();
        for (unsigned long i = 0; i < tool.m_Fictive.m_Count && i < tool.m_SmoothedFictive.m_Count; ++i) {
            tool.m_SmoothedFictive.GetAt(i)->DeleteDisplayList();
            tool.ShowAgain(tool.m_Fictive.GetAt(i));
        }
        DlgFeatureBorderFictiveLines::DeleteAll(tool.m_SmoothedFictive);
        tool.m_Doc.Invalidate(0);
    });
}

// Opens the options panel for one kind and loads its stored method and intensity. Exactly one of
// the three open flags is set, and it is this flag that tells OnMethod, OnChangeIntensity and
// Resmooth which kind the shared controls belong to.
void DlgSmoothingFeatureBorderFictiveLines::OpenOptions(int kind)
{
    Guard(IdsOptionsError, [&] {
        const int method[3] = {m_FeatureMethod, m_BorderMethod, m_FictiveMethod};
        const int intensity[3] = {m_FeatureIntensity, m_BorderIntensity, m_FictiveIntensity};
        m_IntensityValue = intensity[kind];
        // Stored method 3 selects radio index 2. OnMethod adds the 1 back.
        m_MethodChoice = method[kind] - 1;
        m_IntensitySlider = intensity[kind];
        m_FeatureOptionsOpen = kind == 0;
        m_BorderOptionsOpen = kind == 1;
        m_FictiveOptionsOpen = kind == 2;
        ShowOptionsGroup();
        Refresh();
        const int boxes[3] = {IDC_FEATURE, IDC_BORDER, IDC_FICTIVE};
        const int buttons[3] = {IDC_FEATURE_OPTIONS, IDC_BORDER_OPTIONS, IDC_FICTIVE_OPTIONS};
        // While the panel is open, the other kinds and the chaining are locked, so the shared
        // controls cannot change owner half-way. OnOptionsOk unlocks them.
        for (int k = 0; k < 3; ++k)
            if (k != kind) {
                EnableItem(boxes[k], false);
                EnableItem(buttons[k], false);
            }
        const DlgFeatureBorderFictiveLines& tool = *m_Frame;
        if (m_Chained || tool.m_Side1.m_Count > 0 || tool.m_Fictive.m_Count > 0)
            EnableItem(IDC_CHAIN, false);
    });
}

void DlgSmoothingFeatureBorderFictiveLines::OnFeatureOptions() { OpenOptions(0); }
void DlgSmoothingFeatureBorderFictiveLines::OnBorderOptions() { OpenOptions(1); }
void DlgSmoothingFeatureBorderFictiveLines::OnFictiveOptions() { OpenOptions(2); }

// The panel is visible while any kind has its options open. Call this after each change of the
// open flags.
void DlgSmoothingFeatureBorderFictiveLines::ShowOptionsGroup()
{
    const bool open = m_FeatureOptionsOpen || m_BorderOptionsOpen || m_FictiveOptionsOpen;
    for (int id : kOptionsGroup)
        ShowItem(id, open);
}

// Closes the panel and unlocks what OpenOptions disabled. There is nothing to apply here: method
// and intensity changes were stored and smoothed as they were made.
void DlgSmoothingFeatureBorderFictiveLines::OnOptionsOk()
{
    Guard(IdsOptionsError, [&] {
        m_FeatureOptionsOpen = m_BorderOptionsOpen = m_FictiveOptionsOpen = false;
        ShowOptionsGroup();
        const DlgFeatureBorderFictiveLines& tool = *m_Frame;
        const bool features = tool.HasFeatureLines();
        const bool borders = tool.m_Side1.m_Count > 0, fictive = tool.m_Fictive.m_Count > 0;
        EnableItem(IDC_FEATURE, features);
        EnableItem(IDC_BORDER, borders);
        EnableItem(IDC_FICTIVE, fictive);
        EnableItem(IDC_FEATURE_OPTIONS, m_FeatureChoice && features);
        EnableItem(IDC_BORDER_OPTIONS, m_BorderChoice && borders);
        EnableItem(IDC_FICTIVE_OPTIONS, m_FictiveChoice && fictive);
        EnableItem(IDC_CHAIN, m_Chained || borders || fictive);
    });
}

// Stores the chosen radio in the kind whose options are open and smooths that kind again at once.
// With no panel open, nothing is stored or smoothed.
void DlgSmoothingFeatureBorderFictiveLines::OnMethod()
{
    Guard(IdsMethodError, [&] {
        UpdateData(true);
        if (m_FeatureOptionsOpen)
            m_FeatureMethod = m_MethodChoice + 1;
        else if (m_BorderOptionsOpen)
            m_BorderMethod = m_MethodChoice + 1;
        else if (m_FictiveOptionsOpen)
            m_FictiveMethod = m_MethodChoice + 1;
        Resmooth();
    });
}

void DlgSmoothingFeatureBorderFictiveLines::OnChangeIntensity()
{
    Guard(IdsIntensityError, [&] {
        // When the controls cannot be read into the fields, the stored intensities and the current
        // smoothing stay as they are.
        if (!UpdateData(true))
            return;
        // Brings the typed number into the slider's range before it is stored: 80 becomes 50, and
        // 0 becomes 1.
        m_IntensityValue = std::clamp(m_IntensityValue, 1, 50);
        if (m_FeatureOptionsOpen)
            m_FeatureIntensity = m_IntensityValue;
        else if (m_BorderOptionsOpen)
            m_BorderIntensity = m_IntensityValue;
        else if (m_FictiveOptionsOpen)
            m_FictiveIntensity = m_IntensityValue;
        m_IntensitySlider = m_IntensityValue;
        SetPos(IDC_INTENSITY_SLIDER, m_IntensitySlider);
        // A change reported while the page is hidden is stored but not computed.
        if (IsWindowVisible())
            Resmooth();
    });
}

// The slider's counterpart of OnChangeIntensity: its position goes to the open kind, the smoothing
// runs, and the number is then written to the edit. Refresh sets m_Writing for that write, so the
// edit's handler does not smooth a second time.
void DlgSmoothingFeatureBorderFictiveLines::OnIntensityReleased()
{
    Guard(IdsIntensityError, [&] {
        m_IntensitySlider = GetPos(IDC_INTENSITY_SLIDER);
        if (m_FeatureOptionsOpen)
            m_FeatureIntensity = m_IntensitySlider;
        else if (m_BorderOptionsOpen)
            m_BorderIntensity = m_IntensitySlider;
        else if (m_FictiveOptionsOpen)
            m_FictiveIntensity = m_IntensitySlider;
        Resmooth();
        m_IntensityValue = m_IntensitySlider;
        Refresh();
    });
}

// Smooths again the kind whose options are open. It has its own Guard, so a failure in the
// calculation shows the resmoothing message and does not reach the guard of the calling handler.
void DlgSmoothingFeatureBorderFictiveLines::Resmooth()
{
    Guard(IdsResmoothError, [&] {
        if (m_FeatureOptionsOpen)
            SmoothOnly(0);
        else if (m_BorderOptionsOpen)
            SmoothOnly(1);
        else if (m_FictiveOptionsOpen)
            SmoothOnly(2);
    });
}

// Toggles the chaining of border and fictive pieces. The m_Chained field, not the check box,
// decides the direction: 0 saves the smoothing settings and chains; otherwise the settings and the
// lines from before are restored.
void DlgSmoothingFeatureBorderFictiveLines::OnChain()
{
    Guard(0, [&] {
        DlgFeatureBorderFictiveLines& tool = *m_Frame;
        if (!m_Chained) {
            m_Chained = 1;
            // The settings are kept before they are overwritten, since undoing the chaining
            // restores them from these fields. Meanwhile method 2 and intensity 15 apply, the same
            // values ChainBorderFictive smooths with.
            m_KeptBorderChoice = m_BorderChoice;
            m_BorderChoice = 0;
            m_KeptBorderMethod = m_BorderMethod;
            m_KeptBorderIntensity = m_BorderIntensity;
            m_BorderMethod = 2;
            m_BorderIntensity = 15;
            m_KeptFictiveChoice = m_FictiveChoice;
            m_FictiveChoice = 0;
            m_KeptFictiveMethod = m_FictiveMethod;
            m_KeptFictiveIntensity = m_FictiveIntensity;
            m_FictiveMethod = 2;
            m_FictiveIntensity = 15;
            EnableItem(IDC_BORDER_OPTIONS, false);
            EnableItem(IDC_FICTIVE_OPTIONS, false);
            RunChaining();
            ShowExtensionControls();
            Refresh();
            return;
        }
        // The choices must be back before RunSmoothing below, because they decide which kinds are
        // smoothed again.
        m_Chained = 0;
        m_BorderChoice = m_KeptBorderChoice;
        m_BorderMethod = m_KeptBorderMethod;
        m_BorderIntensity = m_KeptBorderIntensity;
        m_FictiveChoice = m_KeptFictiveChoice;
        m_FictiveMethod = m_KeptFictiveMethod;
        m_FictiveIntensity = m_KeptFictiveIntensity;
        Refresh();
        // The lines from before the chaining come back.
        auto takeBack = [&](Lines& pre, Lines& to) {
            // An empty table means nothing was saved for this kind, so the current lines stay.
            if (pre.m_Count == 0)
                return;
            DlgFeatureBorderFictiveLines::DeleteAll(to);
            for (unsigned long i = 0; i < pre.m_Count; ++i) {
                DMultiLine* old = pre.GetAt(i);
                // The line itself moves to a new component. The old one's pointer is nulled so
                // that deleting the saved table afterwards cannot take the line with it.
                to.RecordNewElm_I(new DMultiLine(old->m_Entity));
                old->m_Entity = nullptr;
            }
            DlgFeatureBorderFictiveLines::DeleteAll(pre);
        };
        if (tool.m_PreSide1.m_Count > 0) {
            takeBack(tool.m_PreSide1, tool.m_Side1);
            takeBack(tool.m_PreSide2, tool.m_Side2);
        }
        takeBack(tool.m_PreFictive, tool.m_Fictive);
        // These were computed from the chained lines and no longer match the restored pieces. They
        // are rebuilt only if a border or fictive choice is on.
        DlgFeatureBorderFictiveLines::DeleteAll(tool.m_SmoothedSide1);
        DlgFeatureBorderFictiveLines::DeleteAll(tool.m_SmoothedSide2);
        DlgFeatureBorderFictiveLines::DeleteAll(tool.m_SmoothedFictive);
        if (m_BorderChoice || m_FictiveChoice)
            RunSmoothing();
        // The restored components are new, so they need their colour, name and display again. A
        // line whose kind is smoothed is hidden once more, since the smoothed version stands for
        // it. The second side may lack a line.
        for (unsigned long i = 0; i < tool.m_Side1.m_Count; ++i) {
            for (DMultiLine* l : {tool.m_Side1.GetAt(i), tool.m_Side2.GetAt(i)}) {
                if (!l)
                    continue;
                l->SetColors(DlgFeatureBorderFictiveLines::kBorderColour);
                tool.Show(l);
                if (m_BorderChoice)
                    tool.Hide(l);
            }
            tool.m_Side1.GetAt(i)->SetName(
                VtnString::FromUtf8(tool.Name(DlgFeatureBorderFictiveLines::IdsSide1, tool.m_LineCounter).c_str()).m_Wide);
            if (DMultiLine* l = tool.m_Side2.GetAt(i))
                l->SetName(
                    VtnString::FromUtf8(tool.Name(DlgFeatureBorderFictiveLines::IdsSide2, tool.m_LineCounter).c_str())
                        .m_Wide);
        }
        for (unsigned long i = 0; i < tool.m_Fictive.m_Count; ++i) {
            DMultiLine* l = tool.m_Fictive.GetAt(i);
            l->SetColors(DlgFeatureBorderFictiveLines::kFictiveColour);
            l->SetName(
                VtnString::FromUtf8(tool.Name(DlgFeatureBorderFictiveLines::IdsFictive, tool.m_LineCounter).c_str()).m_Wide);
            tool.Show(l);
            if (m_FictiveChoice)
                tool.Hide(l);
        }
        ShowExtensionControls();
        Refresh();
        tool.m_Doc.Invalidate(0);
    });
}

// Turns the extension at the start on or off. The slider returns to 0 in both cases.
void DlgSmoothingFeatureBorderFictiveLines::OnFromDeparture()
{
    Guard(0, [&] {
        m_FromDeparture = GetCheck(IDC_FROM_DEPARTURE) ? 1 : 0;
        ShowItem(IDC_DEPARTURE_STEPS, m_FromDeparture != 0);
        // Order matters: the wanted steps become 0 while m_DepartureApplied still holds the old
        // number, and only that difference makes ExtendLines shorten. With 4 applied, it sees 0 <
        // 4 and takes the points back; clearing the applied count first would leave them on the
        // lines.
        m_DepartureSteps = 0;
        if (!m_FromDeparture)
            RunExtension();  // back to no step at the start
        m_DepartureApplied = 0;
        Refresh();
    });
}

// Mirrors OnFromDeparture for the other end, with the same order: wanted steps to 0, run, then the
// applied count.
void DlgSmoothingFeatureBorderFictiveLines::OnFromEnd()
{
    Guard(0, [&] {
        m_FromEnd = GetCheck(IDC_FROM_END) ? 1 : 0;
        ShowItem(IDC_END_STEPS, m_FromEnd != 0);
        m_EndSteps = 0;
        if (!m_FromEnd)
            RunExtension();
        m_EndApplied = 0;
        Refresh();
    });
}

// Extends or shortens the start to the slider's position. The applied count follows after the run,
// because ExtendLines works from the difference: going from 2 to 5 adds steps 3, 4 and 5.
void DlgSmoothingFeatureBorderFictiveLines::OnDepartureReleased()
{
    m_DepartureSteps = GetPos(IDC_DEPARTURE_STEPS);
    RunExtension();
    m_DepartureApplied = m_DepartureSteps;
}

// The same for the end, with its own pair of wanted and applied steps.
void DlgSmoothingFeatureBorderFictiveLines::OnEndReleased()
{
    m_EndSteps = GetPos(IDC_END_STEPS);
    RunExtension();
    m_EndApplied = m_EndSteps;
}

// Fills the output tables with smoothed copies of the frame's lines, for the kinds whose choice is
// set. The mesh is taken from the frame, not from the first argument. Feature and border copies
// are draped back onto the mesh, because smoothing moves them off it; fictive lines are not
// draped. Returns the sum of the last smoothing and draping statuses, 0 when both are.
short DlgSmoothingFeatureBorderFictiveLines::SmoothLines(GPolyhedron*, DMultiLine* feature, Lines* features,
                                                         Lines* side1, Lines* side2, Lines* fictive)
{
    DlgFeatureBorderFictiveLines& tool = *m_Frame;
    short smoothStatus = 0;
    long drapeStatus = 0;
    Guard(IdsSmoothError, [&] {
        GPolyhedron* mesh = tool.m_Mesh;
        if (!mesh)
            return;
        if (m_FeatureChoice) {
            if (tool.m_MultiLineResult == 1 && features) {
                DlgFeatureBorderFictiveLines::DeleteAll(*features);
                for (unsigned long i = 0; i < tool.m_FeatureLines.m_Count; ++i) {
                    // A copy is smoothed so that the source line stays available for another
                    // method or intensity and for unticking.
                    GMultiLine copy(*tool.m_FeatureLines.GetAt(i)->m_Entity);
                    smoothStatus = Smooth(copy, m_FeatureIntensity, m_FeatureMethod);
                    // One line that cannot be smoothed is left out and the others still go on,
                    // unlike the border loop, which stops.
                    if (smoothStatus)
                        continue;
                    std::unique_ptr<GMultiLine> piece;
                    drapeStatus = Drape(*mesh, copy, piece);
                    if (piece)
                        features->RecordNewElm_I(new DMultiLine(piece.release()));
                }
            } else if (feature) {
                GMultiLine copy;
                if (tool.m_FeatureLine && tool.m_FeatureLine->m_Entity)
                    copy = *tool.m_FeatureLine->m_Entity;
                smoothStatus = Smooth(copy, m_FeatureIntensity, m_FeatureMethod);
                if (!smoothStatus) {
                    std::unique_ptr<GMultiLine> piece;
                    drapeStatus = Drape(*mesh, copy, piece);
                    if (piece) {
                        // The component owns its line, so the former one is deleted before the new
                        // one is put in. This happens only once a draped piece exists; on failure
                        // the component keeps what it had.
                        delete feature->m_Entity;
                        feature->m_Entity = piece.release();
                    }
                }
            }
        }
        if (m_BorderChoice && side1 && side2) {
            // Both sides of a piece are smoothed and draped before either is recorded. A failure
            // on one side drops the pair and ends the loop, so the two output tables keep the same
            // count and the same index still means the same piece.
            for (unsigned long i = 0; i < tool.m_Side1.m_Count && i < tool.m_Side2.m_Count; ++i) {
                GMultiLine a(*tool.m_Side1.GetAt(i)->m_Entity), b(*tool.m_Side2.GetAt(i)->m_Entity);
                smoothStatus = static_cast<short>(Smooth(a, m_BorderIntensity, m_BorderMethod) +
                                                  Smooth(b, m_BorderIntensity, m_BorderMethod));
                if (smoothStatus)
                    break;
                std::unique_ptr<GMultiLine> pa, pb;
                drapeStatus = Drape(*mesh, a, pa) + Drape(*mesh, b, pb);
                if (drapeStatus || !pa || !pb)
                    break;
                side1->RecordNewElm_I(new DMultiLine(pa.release()));
                side2->RecordNewElm_I(new DMultiLine(pb.release()));
            }
        }
        if (m_FictiveChoice && fictive) {
            for (unsigned long i = 0; i < tool.m_Fictive.m_Count; ++i) {
                auto* copy = new GMultiLine(*tool.m_Fictive.GetAt(i)->m_Entity);
                smoothStatus = Smooth(*copy, m_FictiveIntensity, m_FictiveMethod);
                // The table's component takes over the copy; a line that failed to smooth is
                // recorded as well, before the loop ends.
                fictive->RecordNewElm_I(new DMultiLine(copy));
                if (smoothStatus + drapeStatus)
                    break;
            }
        }
    });
    return static_cast<short>(smoothStatus + drapeStatus);
}

// Joins the successive lines of each table into as few lines as possible. The two border sides are
// draped onto the mesh afterwards and the fictive lines are not. Each side is chained on its own,
// so a join that fails on one side only can leave the sides with different counts. An exception
// ends the work quietly and leaves what was already recorded.
short DlgSmoothingFeatureBorderFictiveLines::ChainBorderFictive(GPolyhedron*, Lines& in1, Lines& in2,
                                                                Lines& inFictive, Lines& out1, Lines& out2,
                                                                Lines& outFictive)
{
    long status = 0;
    GPolyhedron* mesh = m_Frame->m_Mesh;
    // Walks through one table with a growing chain. Each next line is attached through a junction;
    // where that fails, the chain is written out and a new one starts. With three lines, if 1 and
    // 2 join but 2 and 3 do not, the result is one line made of 1, the junction and 2, and another
    // made of 3.
    auto chainTable = [&](Lines& in, Lines& out, bool drape) {
        if (in.m_Count == 0)
            return;
        // Each line is smoothed as a copy at fixed settings before joining, so the input tables
        // stay unchanged.
        auto smoothed = [](const DMultiLine* c) {
            auto line = std::make_unique<GMultiLine>(*c->m_Entity);
            Smooth(*line, 15, 2);
            return line;
        };
        // Writes out a finished chain. Draping may break it into several pieces, and here all of
        // them are kept, unlike in Drape. The status is that of the latest chain draped; without a
        // mesh it is 2 and nothing is recorded.
        auto flush = [&](std::unique_ptr<GMultiLine> chain) {
            if (!drape) {
                out.RecordNewElm_I(new DMultiLine(chain.release()));
                return;
            }
            TableSimpleOf<GMultiLine>* pieces = nullptr;
            char error[256] = {0};
            status = mesh ? chain->ProjectOnPoly(*mesh, nullptr, pieces, error, 0, 0) : 2;
            if (pieces) {
                // Copies are recorded because the pieces themselves are deleted with their table
                // just below.
                for (unsigned long k = 0; k < pieces->m_Count; ++k)
                    out.RecordNewElm_I(new DMultiLine(new GMultiLine(*pieces->GetAt(k))));
                pieces->DeleteAll();
                delete pieces;
            }
        };
        // previous is the last single line, used to shape the next junction, while chain is
        // everything joined so far. They begin as separate copies because chain is replaced or
        // given away along the way.
        std::unique_ptr<GMultiLine> previous = smoothed(in.GetAt(0));
        auto chain = std::make_unique<GMultiLine>(*previous);
        for (unsigned long i = 1; i < in.m_Count; ++i) {
            std::unique_ptr<GMultiLine> next = smoothed(in.GetAt(i));
            std::unique_ptr<GMultiLine> junction;
            {
                UJoinLine join(*previous, *next, 1, 0, 0, nullptr, 2.0f);
                junction.reset(join.GetJunctionLine(10L));
            }
            bool joined = false;
            // Only a complete junction of the 10 points asked for is accepted; otherwise the lines
            // stay apart.
            if (junction && junction->GetNumber() == 10) {
                TableSimpleOf<GMultiLine> parts;
                // The table only borrows these three pointers; the unique_ptrs still own the
                // lines. The order is that of travel along the chain.
                parts.RecordNewElm_I(chain.get());
                parts.RecordNewElm_I(junction.get());
                parts.RecordNewElm_I(next.get());
                std::unique_ptr<TableSimpleOf<GMultiLine>> result(GMultiLine::Chain(parts, 0.0f));
                // More than one resulting line means that the parts did not connect. The single
                // line is copied, since the result's own lines are deleted right after.
                if (result && result->m_Count == 1) {
                    chain = std::make_unique<GMultiLine>(*result->GetAt(0));
                    joined = true;
                }
                if (result)
                    result->DeleteAll();
            }
            // The finished chain goes out and the next line starts a new one, so no input line is
            // lost when a junction fails.
            if (!joined) {
                flush(std::move(chain));
                chain = std::make_unique<GMultiLine>(*next);
            }
            previous = std::move(next);
        }
        // The last chain is still pending when the loop ends. For a table of one line this is the
        // only write.
        flush(std::move(chain));
    };
    try {
        if (in1.m_Count > 0) {
            chainTable(in1, out1, true);
            chainTable(in2, out2, true);
        }
        chainTable(inFictive, outFictive, false);
    } catch (...) {
    }
    return static_cast<short>(status);
}

// Brings the ends from the applied steps (A at the start, E at the end) to the wanted ones (S and
// T). If either end has fewer wanted than applied, it shortens, otherwise it lengthens; each
// handler changes only one end before a run. Returns 0 in all cases, also after an exception.
short DlgSmoothingFeatureBorderFictiveLines::ExtendLines(GPolyhedron*, Lines& side1, Lines& side2, Lines& fictive)
{
    try {
        const int A = m_DepartureApplied, S = m_DepartureSteps, E = m_EndApplied, T = m_EndSteps;
        if (S == A && T == E)
            return 0;
        if (S < A || T < E)
            ShortenLines(side1, side2, fictive);
        else
            LengthenLines(side1, side2, fictive);
    } catch (...) {
    }
    return 0;
}

// Adds steps A+1 to A+q after the last point of line, following the mesh, and ends at the mesh
// border. To extend the start, the caller reverses the line first. stop remembers where the border
// was met, with index -1 until then, and appended counts the points this end carries. Returns 1 if
// the way out of a border triangle cannot be found, otherwise 0; points added before that stay.
long DlgSmoothingFeatureBorderFictiveLines::ExtendBorderLine(GMultiLine& line, int A, int q, StopRecord& stop,
                                                             int& appended)
{
    GPolyhedron* mesh = m_Frame->m_Mesh;
    const long n = static_cast<long>(line.GetNumber());
    // P is the end before any step was added: the points this end carries
    // are counted, since a lengthening may have added fewer than its steps.
    if (!mesh || n < appended + 2 || q <= 0)
        return 0;
    // The direction comes from the last two points of the line as it was before any step, so
    // successive extensions keep one straight heading and do not add up draping errors.
    const GPointDouble P = *line.GetElm(n - appended - 1), P1 = *line.GetElm(n - appended - 2);
    const GVector3 d = Unit(P - P1);
    // A step is half the last original segment. If that segment measures 2, h is 1; with A = 2 and
    // q = 3 the candidates lie 3, 4 and 5 beyond P. Coincident points give no direction, so
    // nothing is added.
    const double h = GPointDouble::Distance(P, P1) / 2.0;
    if (!(h > 0.0))
        return 0;
    auto candidate = [&](int k) { return P + d * (k * h); };
    // Counts only the points that were really inserted, since ShortenLines later removes points by
    // this count.
    auto append = [&](const GPointDouble& p) {
        if (line.InsertLast(p, 0.0f))
            ++appended;
    };
    const double acc = Util1::AbsoluteAccuracyGet();
    // The border has not been met from this end yet, so each step must look for it.
    if (stop.index == -1) {
        for (int i = 1; i <= q; ++i) {
            const int k = A + i;
            const GPointDouble C = candidate(k);
            GPointDouble G;
            GTriangle1* t = nullptr;
            const long s = C.ProjectOnPoly(*mesh, nullptr, G, t, nullptr, 0, nullptr);
            bool stopped = false;
            // Only a triangle with a missing neighbour can lie on the mesh border; in other
            // triangles the step is simply taken.
            if (s == 0 && t && (!t->m_Neighbour[0] || !t->m_Neighbour[1] || !t->m_Neighbour[2])) {
                const GVector3 nt = Unit(GVector3(*t->m_Vertex[0], *t->m_Vertex[1], *t->m_Vertex[2], 0));
                GPointDouble U;
                // The heading is laid into the triangle's plane, so the line from G to U can be
                // intersected with the edges.
                Util1::ProjPtPlane(U, G, nt, G + d);
                long exitEdge = -1;
                GPointDouble X;
                // Looks for the first edge through which the heading leaves the triangle. A
                // meeting within the accuracy of an end of either segment counts, whatever its
                // code; other meetings count unless MeetsOutside rejects them.
                for (long e = 0; e < 3 && exitEdge < 0; ++e) {
                    const GPointDouble& a = *t->m_Vertex[e];
                    const GPointDouble& b = *t->m_Vertex[(e + 1) % 3];
                    const unsigned code = Util1::IntLine3D(X, a, b, G, U, 0.0);
                    if (code == 0)
                        continue;
                    const bool nearEnd = GPointDouble::Distance(X, a) <= acc || GPointDouble::Distance(X, b) <= acc ||
                                         GPointDouble::Distance(X, G) <= acc || GPointDouble::Distance(X, U) <= acc;
                    if (nearEnd || !MeetsOutside(code))
                        exitEdge = e;
                }
                if (exitEdge < 0)
                    return 1;
                // With a neighbour behind the exit edge, the line can go on over the mesh. Without
                // one, this is the border.
                if (!t->m_Neighbour[exitEdge]) {
                    const GPointDouble& a = *t->m_Vertex[exitEdge];
                    const GPointDouble& b = *t->m_Vertex[(exitEdge + 1) % 3];
                    // stop.index + 1 is the step at which the border point itself stands. If G is
                    // already on the border, that is step k, so the index is k - 1. Otherwise G
                    // comes at step k and the border point at k + 1, so the index is k.
                    if (GPointDouble::Distance(X, G) <= acc) {
                        stop.index = k - 1;
                        stop.point = G;
                    } else {
                        stop.index = k;
                        const GVertex1* first = t->m_Vertex[exitEdge];
                        const GVertex1* second = t->m_Vertex[(exitEdge + 1) % 3];
                        // Near a vertex the stop snaps to it. The ends are tried in the order of
                        // their vertex indices, so when both are within the accuracy, the choice
                        // does not depend on which way the triangle runs along the edge.
                        const bool aFirst = first->m_Index <= second->m_Index;
                        const GPointDouble& lo = aFirst ? a : b;
                        const GPointDouble& hi = aFirst ? b : a;
                        stop.point = GPointDouble::Distance(lo, X) <= acc   ? lo
                                     : GPointDouble::Distance(hi, X) <= acc ? hi
                                                                            : X;
                    }
                    stopped = true;
                }
            }
            // A candidate that cannot be projected is added where it stands, off the mesh.
            append(s == 0 ? G : C);
            if (stopped) {
                // The border point takes the next step only if one is left. Stopped at step 3 of
                // 5, it becomes the fourth point and the loop ends; at step 3 of 3, it is added by
                // the next lengthening, in the branch below.
                if (i < q)
                    append(stop.point);
                break;
            }
        }
        return 0;
    }
    // The border is already known, so no search is needed, only the steps up to it. With
    // stop.index 3, A = 1 and q = 4, steps 2 and 3 are projected, step 4 is the stored border
    // point and step 5 is not taken. Once A has reached stop.index + 1, nothing is added.
    if (A < stop.index + 1) {
        for (int i = 1; i <= q; ++i) {
            const int k = A + i;
            if (k == stop.index + 1) {
                append(stop.point);
                break;
            }
            const GPointDouble C = candidate(k);
            GPointDouble G;
            GTriangle1* t = nullptr;
            append(C.ProjectOnPoly(*mesh, nullptr, G, t, nullptr, 0, nullptr) == 0 ? G : C);
        }
    }
    return 0;
}

// Adds steps A+1 to S to the end of a fictive line, straight on and not draped, with the same
// half-segment step as the borders. L is the last step allowed; 0 means no limit. With A = 4, S =
// 9 and L = 6, only steps 5 and 6 are added.
void DlgSmoothingFeatureBorderFictiveLines::ExtendFictive(GMultiLine& line, int A, int S, int L, int& appended)
{
    if (L > 0 && A >= L)
        return;
    const long n = static_cast<long>(line.GetNumber());
    if (n < appended + 2)
        return;
    const GPointDouble P = *line.GetElm(n - appended - 1), P1 = *line.GetElm(n - appended - 2);
    const GVector3 d = Unit(P - P1);
    const double h = GPointDouble::Distance(P, P1) / 2.0;
    const int last = L > 0 ? std::min(S, L) : S;
    for (int k = A + 1; k <= last; ++k)
        if (line.InsertLast(P + d * (k * h), 0.0f))
            ++appended;
}

// Adds the missing steps at one end: the start if it has any, otherwise the end. The start belongs
// to the first line of each table and the end to the last. In the carried arrays, slot 0 is the
// first side, 1 the second and 2 the fictive line.
void DlgSmoothingFeatureBorderFictiveLines::LengthenLines(Lines& side1, Lines& side2, Lines& fictive)
{
    const int A = m_DepartureApplied, S = m_DepartureSteps, E = m_EndApplied, T = m_EndSteps;
    // The fictive line may go on until the later of the two border sides has stopped: indices 3
    // and 5 give 6. While one side has not met the border, it has no limit.
    auto limit = [](const StopRecord& a, const StopRecord& b) {
        return (a.index == -1 || b.index == -1) ? 0 : std::max(a.index, b.index) + 1;
    };
    if (A < S) {
        const int q = S - A;
        if (side1.m_Count > 0) {
            for (int s = 0; s < 2; ++s) {
                Lines& table = s == 0 ? side1 : side2;
                if (table.m_Count == 0 || !table.GetAt(0)->m_Entity)
                    continue;
                GMultiLine& l = *table.GetAt(0)->m_Entity;
                // ExtendBorderLine adds only after the last point, so the line is turned round for
                // its start and turned back afterwards.
                l.Reverse();
                ExtendBorderLine(l, A, q, s == 0 ? m_StopStart1 : m_StopStart2, m_CarriedStart[s]);
                l.Reverse();
                table.GetAt(0)->DeleteDisplayList();
            }
        }
        // Comes after the two sides, because the limit uses the stop records they may have just
        // set.
        if (fictive.m_Count > 0 && fictive.GetAt(0)->m_Entity) {
            GMultiLine& l = *fictive.GetAt(0)->m_Entity;
            l.Reverse();
            ExtendFictive(l, A, S, limit(m_StopStart1, m_StopStart2), m_CarriedStart[2]);
            l.Reverse();
            fictive.GetAt(0)->DeleteDisplayList();
        }
        return;
    }
    // The end needs no reversal, but uses its own stop records and carried counts.
    if (E < T) {
        const int q = T - E;
        if (side1.m_Count > 0) {
            for (int s = 0; s < 2; ++s) {
                Lines& table = s == 0 ? side1 : side2;
                if (table.m_Count == 0 || !table.GetAt(table.m_Count - 1)->m_Entity)
                    continue;
                ExtendBorderLine(*table.GetAt(table.m_Count - 1)->m_Entity, E, q, s == 0 ? m_StopEnd1 : m_StopEnd2,
                                 m_CarriedEnd[s]);
                table.GetAt(table.m_Count - 1)->DeleteDisplayList();
            }
        }
        if (fictive.m_Count > 0 && fictive.GetAt(fictive.m_Count - 1)->m_Entity) {
            ExtendFictive(*fictive.GetAt(fictive.m_Count - 1)->m_Entity, E, T, limit(m_StopEnd1, m_StopEnd2),
                          m_CarriedEnd[2]);
            fictive.GetAt(fictive.m_Count - 1)->DeleteDisplayList();
        }
    }
}

// Takes back steps at one end, the start first. The stop records stay as they are, so a later
// lengthening ends at the same border point without a new search.
void DlgSmoothingFeatureBorderFictiveLines::ShortenLines(Lines& side1, Lines& side2, Lines& fictive)
{
    const int A = m_DepartureApplied, S = m_DepartureSteps, E = m_EndApplied, T = m_EndSteps;
    // Each end gives back the points it carries beyond the wanted steps;
    // the line itself is never cut below what it had before lengthening.
    auto shorten = [](DMultiLine* c, bool atStart, int& carried, int wanted) {
        // The slider may stand beyond the border, so the wanted steps are compared with the points
        // really carried. An end with 4 carried points stays as it is when the slider goes from 8
        // to 6, and loses 2 when it goes to 2.
        if (!c || !c->m_Entity || carried <= wanted)
            return;
        GMultiLine& l = *c->m_Entity;
        if (atStart)
            l.Reverse();
        // Points come off the last end only, hence the reversal for the start. Two points are
        // always left, which keeps a line with a direction.
        for (int k = carried - wanted; k > 0 && l.GetNumber() > 2; --k)
            l.RemoveLast();
        if (atStart)
            l.Reverse();
        carried = wanted;
        c->DeleteDisplayList();
    };
    // The carried slots must match those of LengthenLines, or one line would lose points counted
    // for another.
    if (S < A) {
        if (side1.m_Count > 0) {
            shorten(side1.GetAt(0), true, m_CarriedStart[0], S);
            shorten(side2.GetAt(0), true, m_CarriedStart[1], S);
        }
        shorten(fictive.GetAt(0), true, m_CarriedStart[2], S);
        return;
    }
    if (T < E) {
        if (side1.m_Count > 0) {
            shorten(side1.GetAt(side1.m_Count - 1), false, m_CarriedEnd[0], T);
            shorten(side2.GetAt(side2.m_Count - 1), false, m_CarriedEnd[1], T);
        }
        shorten(fictive.GetAt(fictive.m_Count - 1), false, m_CarriedEnd[2], T);
    }
}
