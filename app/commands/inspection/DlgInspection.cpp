/*
 * Edits a colour scale in a modeless window: limits, colours, colouring method, legend display and
 * magnification. SetGradient names the target scale, keeps a backup of it and makes the working
 * copy that the handlers change; Propagate then copies the working scale to the target and redraws
 * the document, so edits show at once and Cancel puts the backup back. Pegs run from the maximum
 * (peg 0) down to the minimum (the last one), and a scale here has two pegs, or four when it has a
 * middle band. Two members guard against feedback: m_Writing while the code fills the controls,
 * m_Loading while a scale is being taken over. Histogram news from the target comes through a
 * small link object and is handled later, on a timer.
 */
#include "app/commands/inspection/DlgInspection.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/commands/inspection/ColorGradientCtrl.h"
#include "app/commands/inspection/InspectionColorsFile.h"
#include "app/shell/WndChild.h"
#include "core/runtime/VtnSteadyClock.h"
#include "core/runtime/VtnString.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnFileDialog.h"
#include "platform/ui/VtnUiCursor.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdText.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"

namespace {

const char16_t* const kSection = u"DlgInspection";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;

const CmdTextEntry kTexts[] = {
    {139, "ERROR ! an exception has interrupted the treatment."},
    {168, "Error opening the file: %s"},
    {225, "Incomplete read, some object could not be read because the\n version of the file is too recent or "
          "because some\n object types are unknown. The software version should be\n upgraded."},
    {226, "Impossible to read some (or all) data.\n The file may be written by a newer version\n or premature End "
          "Of File\n or corrupted file."},
    {320, "Impossible to save data."},
    {321, "Impossible to access the file %s.\nThe data have been saved with the temporary name:\n\n%s\n\nYou must "
          "rename this file with the correct extension to access the data."},
    {348, "Save inspection colors and values"},
    {349, "Import inspection colors and values"},
    {350, "3DVortana Inspection (*.vti)|*.vti|Other file (*.*)|*.*||"},
    {351, "Default"},
    {352, "User Modified"},
    {354, "Out Max"},
    {355, "Out Min"},
    {366, "&SELVAL\nMove the arrow\nDrag the arrow\nDrag the arrow\nClick and Drag the arrows"},
    {534, "Magnify %.1fx:"},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

// Replaces the first "%s" only, and returns the format unchanged when it has none.
std::string Format1(const std::string& format, const std::string& a)
{
    std::string out;
    const size_t at = format.find("%s");
    return at == std::string::npos ? format : format.substr(0, at) + a + format.substr(at + 2);
}

// The first pass uses up the first "%s", so the second pass fills the next one: text 321 receives
// the wanted path, then the temporary name.
std::string Format2(const std::string& format, const std::string& a, const std::string& b)
{
    const std::string first = Format1(format, a);
    return Format1(first, b);
}

// Red goes in the lowest byte: Rgb(0, 255, 108) gives 0x6CFF00.
constexpr COLORREF Rgb(int r, int g, int b)
{
    return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}

bool Readable(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

// Entry i belongs to m_Buttons[i]: OnInitDialog attaches the buttons by this index and Button()
// finds them by it.
const int kButtonIds[8] = {DlgInspection::IDC_COL_UNDEFINED,  DlgInspection::IDC_COL_MAX,
                           DlgInspection::IDC_COL_MIDDLE,     DlgInspection::IDC_COL_MIDDLE_MAX,
                           DlgInspection::IDC_COL_MIDDLE_MIN, DlgInspection::IDC_COL_MIN,
                           DlgInspection::IDC_COL_OUT_MIN,    DlgInspection::IDC_COL_OUT_MAX};

// Scale codes of the items of the method list.
const int kMethodCodes[5] = {0, 5, 6, 7, 8};

}  // namespace

// Without a usable height from the scale control, 260 stands in, so the caller gets a positive
// number.
long DlgInspection::LinkWindow::GetClientHeight() const
{
    const int h = m_Dialog.m_GradientCtrl.ClientHeight();
    return h > 0 ? h : 260;
}

bool DlgInspection::LinkWindow::IsWindow() const { return m_Dialog.IsWindow() && !m_Dialog.Stopped(); }

// Requests that come while one is pending are dropped, so a burst of notifications leads to one
// reading. OnTimer clears the flag, and OnStop does so when the command ends.
void DlgInspection::LinkWindow::PostMessage(uint32_t message, uintptr_t, intptr_t)
{
    // Queued: the statistics are read from the dialog's own timer.
    if (message != WM_GRADIENT_DISTRIBUTION || !IsWindow() || m_Dialog.m_DistributionPending)
        return;
    m_Dialog.m_DistributionPending = true;
    m_Dialog.SetTimer(TimerDistribution, 1);
}

DlgInspection::DlgInspection(WndChild* frame, DCompTree& doc)
    : CmdModelessDialog(IDD, "Inspection Colors", frame, &doc), m_Doc(doc), m_Link(*this)
{
    m_GradientCtrl.m_ToolTipFormat = Text(366);
    TemplateSize(194, 280);
    AddGroupBox(9001, "");
    AddPicture(IDC_GRADIENT, 0, 9001).Extent(82, 178);
    AddGroupBox(9002, "", VtnStyleSameRow);
    AddButton(IDC_COL_OUT_MAX, "Out max", 0, 9002).Extent(50, 12);
    AddButton(IDC_COL_MAX, "Max", 0, 9002).Extent(50, 12);
    AddEdit(IDC_MAX, VtnStyleSameRow, 9002).Extent(40);
    AddButton(IDC_SET_MAX, "Set", VtnStyleSameRow, 9002);
    AddLabel(IDC_HIGH_SHARE, "Static", 0, 9002).Extent(60);
    AddButton(IDC_COL_MIDDLE_MAX, "Middle max", 0, 9002).Extent(50, 12);
    AddEdit(IDC_MIDDLE_MAX, VtnStyleSameRow, 9002).Extent(40);
    AddButton(IDC_COL_MIDDLE, "Middle", 0, 9002).Extent(50, 12);
    AddLabel(IDC_MIDDLE_SHARE, "Static", VtnStyleSameRow, 9002).Extent(50);
    AddCheckBox(IDC_MIDDLE_RANGE, "Middle range", 0, 9002);
    AddButton(IDC_COL_MIDDLE_MIN, "Middle min", 0, 9002).Extent(50, 12);
    AddEdit(IDC_MIDDLE_MIN, VtnStyleSameRow, 9002).Extent(40);
    AddLabel(IDC_LOW_SHARE, "Static", 0, 9002).Extent(60);
    AddButton(IDC_COL_MIN, "Min", 0, 9002).Extent(50, 12);
    AddEdit(IDC_MIN, VtnStyleSameRow, 9002).Extent(40);
    AddButton(IDC_SET_MIN, "Set", VtnStyleSameRow, 9002);
    AddButton(IDC_COL_OUT_MIN, "Out min", 0, 9002).Extent(50, 12);
    AddButton(IDC_COL_UNDEFINED, "Undefined", 0, 9002).Extent(50, 12);
    AddLabel(IDC_MAGNIFY_LABEL, "Magnify 1x:", VtnStyleRightAlign).Extent(60);
    AddSlider(IDC_MAGNIFY, VtnStyleSameRow | VtnStyleGrow);
    AddComboBox(IDC_FILES, VtnStyleDropDownList | VtnStyleGrow);
    AddButton(IDC_SAVE, "Save");
    AddButton(IDC_RESTORE, "Restore", VtnStyleSameRow);
    AddLabel(9003, "Coloring method");
    AddComboBox(IDC_METHOD, VtnStyleDropDownList | VtnStyleSameRow);
    AddGroupBox(IDC_DISPLAY_GROUP, "Display is scene");
    // The order of these three radios is the value of m_Display: 0, 1 and 2, the same numbers the
    // click handlers pass to OnDisplay.
    AddRadio(IDC_NO_DISPLAY, "No display", VtnStyleGroup, IDC_DISPLAY_GROUP);
    AddRadio(IDC_FOREGROUND, "ForeGround", VtnStyleSameRow, IDC_DISPLAY_GROUP);
    AddRadio(IDC_BACKGROUND, "BackGround", VtnStyleSameRow, IDC_DISPLAY_GROUP);
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);

    OnChanged(IDC_MAX, [this] { OnMaxChange(); });
    OnChanged(IDC_MIDDLE_MAX, [this] { OnMiddleMaxChange(); });
    OnChanged(IDC_MIDDLE_MIN, [this] { OnMiddleMinChange(); });
    OnChanged(IDC_MIN, [this] { OnMinChange(); });
    OnKillFocus(IDC_MAX, [this] { OnMaxKillFocus(); });
    OnKillFocus(IDC_MIDDLE_MAX, [this] { OnMiddleMaxKillFocus(); });
    OnKillFocus(IDC_MIDDLE_MIN, [this] { OnMiddleMinKillFocus(); });
    OnKillFocus(IDC_MIN, [this] { OnMinKillFocus(); });
    OnClicked(IDC_MIDDLE_RANGE, [this] { OnMiddleRange(); });
    OnClicked(IDC_SET_MAX, [this] { OnSetMax(); });
    OnClicked(IDC_SET_MIN, [this] { OnSetMin(); });
    OnClicked(IDC_NO_DISPLAY, [this] { OnDisplay(0); });
    OnClicked(IDC_FOREGROUND, [this] { OnDisplay(1); });
    OnClicked(IDC_BACKGROUND, [this] { OnDisplay(2); });
    OnClicked(IDC_SAVE, [this] { OnSave(); });
    OnClicked(IDC_RESTORE, [this] { OnRestore(); });
    OnSelChange(IDC_METHOD, [this] { OnColoringMethod(); });
    OnSelChange(IDC_FILES, [this] { OnFileSelect(); });
    OnScroll(IDC_MAGNIFY, [this] { OnMagnify(); });
    OnScrollEnd(IDC_MAGNIFY, [this] { OnMagnify(); });
}

DlgInspection::~DlgInspection()
{
    // Runs while the object is still a DlgInspection. Virtual calls made from a base class
    // destructor would no longer reach overrides such as OnStop.
    EndInDestructor();
}

ColorButtonA& DlgInspection::Button(int id)
{
    for (int i = 0; i < 8; ++i)
        if (kButtonIds[i] == id)
            return m_Buttons[i];
    return m_Buttons[0];
}

// Must come before the window is created, because OnInitDialog fills the controls from the working
// scale and this method refreshes none of them. A null target is ignored and leaves the present
// state as it is.
void DlgInspection::SetGradient(ColorGradient* target)
{
    if (!target)
        return;
    m_Gradient = target;
    // Taken before the link is set, so that the backup is the scale as the caller handed it over.
    m_GradientBackup = *target;
    target->m_NotifyWnd = &m_Link;
    Working() = *target;
    // The working copy must not report to the dialog that is editing it; only the target is
    // linked.
    Working().m_NotifyWnd = nullptr;
}

void DlgInspection::ShowModeless()
{
    Create();
    ShowWindow(true);
}

// Clears the pointer only if it still names this dialog, so a link set by someone else meanwhile
// is left alone.
void DlgInspection::ClearLink()
{
    if (m_Gradient && m_Gradient->m_NotifyWnd == &m_Link)
        m_Gradient->m_NotifyWnd = nullptr;
}

void DlgInspection::OnStop()
{
    // Whichever way the command ends, the scale no longer names the dialog.
    ClearLink();
    if (IsWindow())
        KillTimer(TimerDistribution);
    m_DistributionPending = false;
}

void DlgInspection::OnTimer(int timerId)
{
    if (timerId != TimerDistribution)
        return;
    // The timer serves as a one-shot. The flag is cleared before the statistics are read, so a
    // later notification can queue again.
    KillTimer(TimerDistribution);
    m_DistributionPending = false;
    if (m_Gradient)
        UpdateStatistics(m_Gradient);
}

std::string DlgInspection::WorkingName() const { return m_GradientCtrl.m_Gradient.m_FileText.ToUtf8(); }

// Pegs store a position on the scale, not a value, so the result changes with the scale's range
// even when the peg stays put.
float DlgInspection::PegValue(long peg) const
{
    const ColorGradient& s = m_GradientCtrl.m_Gradient;
    return s.GetValFromPos(s.GetPeg(peg).m_Pos);
}

// m_Writing is a counter, so nested writes work. While it is above zero, OnLimitChange and
// OnLimitKillFocus ignore the events that filling the edits can cause.
void DlgInspection::WriteControls()
{
    ++m_Writing;
    UpdateData(false);
    --m_Writing;
}

void DlgInspection::RepaintScale()
{
    if (m_Ctrl)
        m_Ctrl->Refresh(false);
}

// After a change by hand the scale no longer matches the file it is named after, so its name
// becomes "User Modified". While a scale is loading the name has to survive, hence the test of
// m_Loading.
void DlgInspection::NameRule()
{
    if (m_Loading)
        return;
    Working().m_FileText = VtnString::FromUtf8(Text(352).c_str());
    UpdateFileList();
}

void DlgInspection::Propagate()
{
    if (!m_Gradient)
        return;
    *m_Gradient = Working();
    m_Doc.Invalidate(0);
}

// Gives the limit pegs the screen points of the colour buttons they belong to. It has to run again
// whenever the buttons move or the number of pegs changes.
void DlgInspection::AnchorPegs()
{
    ColorGradient& s = Working();
    const int n = s.GetPegCount();
    if (n != 2 && n != 4)
        return;
    struct Anchor {
        int peg, button;
        bool bottom;
    };
    // The two outer limits exist in both layouts; the last index is 1 with two pegs and 3 with
    // four.
    std::vector<Anchor> anchors = {{0, IDC_COL_MAX, false}, {n - 1, IDC_COL_MIN, true}};
    if (n == 4) {
        anchors.push_back({1, IDC_COL_MIDDLE_MAX, true});
        anchors.push_back({2, IDC_COL_MIDDLE_MIN, false});
    }
    for (const Anchor& a : anchors) {
        ColorArrow* peg = s.m_Pegs.GetAt(static_cast<unsigned long>(a.peg));
        if (!peg)
            continue;
        ColorArrow::ScreenPoint point{0, 0};
        const bool has = m_Ctrl && m_Ctrl->AnchorOf(*this, a.button, a.bottom, point);
        // Without a control or an anchor the peg is marked as having no point, and the (0, 0)
        // stored with it is not a real position.
        peg->m_HasPoint = has ? 1 : 0;
        peg->m_Point = point;
    }
}

// Runs when the window is created and again from LoadGradientFile. The creation work is done the
// first time only, told by m_Ctrl being null; the rest refills the controls from the working
// scale.
bool DlgInspection::OnInitDialog()
{
    // Set for the whole refill, so that SetColor cannot come back as a user's choice through
    // OnColorChanged and the name is kept.
    m_Loading = 1;
    if (!m_Ctrl) {
        // The base writes the members into the edits: not typing.
        ++m_Writing;
        VtnDialog::OnInitDialog();
        --m_Writing;
        for (int i = 0; i < 8; ++i)
            m_Buttons[i].SubclassDlgItem(kButtonIds[i], *this, [this](int message, unsigned long colour, int id) {
                if (message == ColorButtonA::WMU_COLOR_SET)
                    OnColorChanged(colour, id);
            });
        ResetContent(IDC_METHOD);
        for (const char* item : {"Linear", "HSL Blue Red", "HSL Red Blue", "HSL Shortest", "HSL Longest"})
            AddString(IDC_METHOD, item);
        SetRange(IDC_MAGNIFY, 0, 60);
        m_Ctrl = ColorGradientCtrl::ReplaceControl(*this, IDC_GRADIENT, m_GradientCtrl,
                                                   [this](int index) { OnPegMoved(index); });
    }
    ColorGradient& s = Working();
    // The limit edits and the share texts can only describe two or four pegs, so a scale with
    // another count is replaced by a plain one from 0 to 1.
    if (s.GetPegCount() != 2 && s.GetPegCount() != 4)
        s.InitGradient2(0, 1);
    const int n = s.GetPegCount();
    Button(IDC_COL_OUT_MAX).SetColor(s.GetPeg(0).m_ColBefore);
    Button(IDC_COL_MAX).SetColor(s.GetPeg(0).m_ColAfter);
    Button(IDC_COL_UNDEFINED).SetColor(s.m_ColNoValue);
    if (n == 2) {
        // A scale with two pegs has no middle colours. These defaults wait on the buttons until
        // OnMiddleRange reads them to build the middle pegs.
        Button(IDC_COL_MIDDLE_MAX).SetColor(Rgb(0, 255, 108));
        Button(IDC_COL_MIDDLE).SetColor(Rgb(54, 183, 51));
        Button(IDC_COL_MIDDLE_MIN).SetColor(Rgb(96, 255, 0));
        Button(IDC_COL_MIN).SetColor(s.GetPeg(1).m_ColBefore);
        Button(IDC_COL_OUT_MIN).SetColor(s.GetPeg(1).m_ColAfter);
    } else {
        Button(IDC_COL_MIDDLE_MAX).SetColor(s.GetPeg(1).m_ColBefore);
        Button(IDC_COL_MIDDLE).SetColor(s.GetPeg(1).m_ColAfter);
        Button(IDC_COL_MIDDLE_MIN).SetColor(s.GetPeg(2).m_ColAfter);
        Button(IDC_COL_MIN).SetColor(s.GetPeg(3).m_ColBefore);
        Button(IDC_COL_OUT_MIN).SetColor(s.GetPeg(3).m_ColAfter);
    }
    // Shown and typed values start equal, so writing the edits is not taken for a new limit.
    m_Max = m_TypedMax = PegValue(0);
    m_Min = PegValue(n - 1);
    if (n == 4) {
        m_MiddleMax = m_TypedMiddleMax = PegValue(1);
        m_MiddleMin = m_TypedMiddleMin = PegValue(2);
    }
    m_MiddleRange = n == 4 ? 1 : 0;
    AnchorPegs();
    m_TypedMin = m_Min;
    const int code = s.m_Mode;
    // Turns the scale's mode into a list index: mode 6 is found at index 2. Another mode from 0 to
    // 9 is changed to linear, in the scale too; a mode outside that range leaves both the scale
    // and the list index alone.
    const int* found = std::find(std::begin(kMethodCodes), std::end(kMethodCodes), code);
    if (found != std::end(kMethodCodes)) {
        m_ColoringMethod = static_cast<int>(found - std::begin(kMethodCodes));
    } else if (code >= 0 && code <= 9) {
        m_ColoringMethod = 0;
        s.m_Mode = 0;
    }
    if (s.m_FileText.ToUtf8().empty())
        s.m_FileText = VtnString::FromUtf8(Text(351).c_str());
    // A legend mode above 2 has no radio, which -1 expresses.
    m_Display = s.m_LegendMode <= 2 ? s.m_LegendMode : -1;
    UpdateFileList();
    // OnMiddleRange reads the controls back into the members, so they must hold the new values
    // first. As the check box then agrees with the peg count, that call adds or removes no peg.
    WriteControls();
    OnMiddleRange();
    // The slider's position: the steps of 2^0.25 up to the magnification.
    m_MagnifyPos = 0;
    if (s.m_ExtraValue > 1.0f) {
        float step = 1.0f;
        // Example: for a magnification of 2 the step grows 1, 1.19, 1.41, 1.68, 2, and the slider
        // lands on 4. The tolerance of 1 % absorbs rounding in the repeated product, and 60 is the
        // slider's end.
        while (m_MagnifyPos < 60 && s.m_ExtraValue - step > step * 0.01f) {
            step *= m_MagnifyStep;
            ++m_MagnifyPos;
        }
    }
    // An empty label makes OnMagnify do its work even though the position has not changed. The
    // write that follows puts the position into the slider, where OnMagnify reads it.
    m_MagnifyLabel.clear();
    WriteControls();
    OnMagnify();
    m_Loading = 0;
    return true;
}

// The share texts and the magnify label are exchanged too, so code that changes them on screen
// must also set the members, or the next WriteControls brings the old text back.
void DlgInspection::DoDataExchange(VtnDataExchange& dx)
{
    dx.Check(IDC_MIDDLE_RANGE, m_MiddleRange);
    dx.Text(IDC_MAX, m_Max);
    dx.Text(IDC_MIDDLE_MAX, m_MiddleMax);
    dx.Text(IDC_MIDDLE_MIN, m_MiddleMin);
    dx.Text(IDC_MIN, m_Min);
    dx.ComboIndex(IDC_METHOD, m_ColoringMethod);
    dx.ComboIndex(IDC_FILES, m_FileIndex);
    dx.Radio(IDC_NO_DISPLAY, m_Display);
    dx.Text(IDC_MIDDLE_SHARE, m_MiddleShare);
    dx.Text(IDC_HIGH_SHARE, m_HighShare);
    dx.Text(IDC_LOW_SHARE, m_LowShare);
    dx.Text(IDC_MAGNIFY_LABEL, m_MagnifyLabel);
    dx.Slider(IDC_MAGNIFY, m_MagnifyPos);
}

// Each peg has one colour before it, on the side of the maximum, and one after it. Returns 1 when
// the colour was taken, 0 while loading or for an unknown id.
int DlgInspection::OnColorChanged(unsigned long colour, int id)
{
    if (m_Loading)
        return 0;
    ColorGradient& s = Working();
    const int n = s.GetPegCount();
    const COLORREF c = static_cast<COLORREF>(colour);
    switch (id) {
    case IDC_COL_OUT_MAX:
        // The colour beyond the maximum is held in three places, the near side of peg 0 and both
        // sides of the top peg, and they must agree.
        s.SetPegColBefore(0, c);
        s.SetPegColBefore(ColorGradient::PegTop, c);
        s.SetPegColAfter(ColorGradient::PegTop, c);
        break;
    case IDC_COL_MAX: s.SetPegColAfter(0, c); break;
    case IDC_COL_MIDDLE_MAX:
        if (n == 4)
            s.SetPegColBefore(1, c);
        break;
    case IDC_COL_MIDDLE:
        // The middle band lies between pegs 1 and 2, so both sides facing it get the colour. With
        // two pegs the scale has no place for it, and the button's colour counts only once the
        // band is added.
        if (n == 4) {
            s.SetPegColAfter(1, c);
            s.SetPegColBefore(2, c);
        }
        break;
    case IDC_COL_MIDDLE_MIN:
        if (n == 4)
            s.SetPegColAfter(2, c);
        break;
    case IDC_COL_MIN: s.SetPegColBefore(n - 1, c); break;
    case IDC_COL_OUT_MIN:
        s.SetPegColAfter(n - 1, c);
        s.SetPegColBefore(ColorGradient::PegBottom, c);
        s.SetPegColAfter(ColorGradient::PegBottom, c);
        break;
    case IDC_COL_UNDEFINED: s.m_ColNoValue = c; break;
    default: return 0;
    }
    NameRule();
    RepaintScale();
    Propagate();
    return 1;
}

// Returns -1 for a middle edit while the scale has two pegs, and the limit handlers then do
// nothing.
long DlgInspection::PegOfEdit(int id) const
{
    const int n = m_GradientCtrl.m_Gradient.GetPegCount();
    if (n != 2 && n != 4)
        return -1;
    switch (id) {
    case IDC_MAX: return 0;
    case IDC_MIDDLE_MAX: return n == 4 ? 1 : -1;
    case IDC_MIDDLE_MIN: return n == 4 ? 2 : -1;
    case IDC_MIN: return n - 1;
    default: return -1;
    }
}

// A limit may move between its two neighbours, or up to the end of the scale for the outer ones.
// With pegs at 10, 2, -2 and -10, the middle maximum may lie from -2 to 10. The middle cases need
// four pegs, which PegOfEdit has checked for the callers.
void DlgInspection::Bounds(int id, float& lower, float& upper) const
{
    const ColorGradient& s = m_GradientCtrl.m_Gradient;
    const int n = s.GetPegCount();
    switch (id) {
    case IDC_MAX:
        lower = PegValue(1);
        upper = s.m_Max;
        break;
    case IDC_MIDDLE_MAX:
        lower = PegValue(2);
        upper = PegValue(0);
        break;
    case IDC_MIDDLE_MIN:
        lower = PegValue(3);
        upper = PegValue(1);
        break;
    default:
        lower = s.m_Min;
        upper = PegValue(n == 4 ? 2 : 0);
        break;
    }
}

float& DlgInspection::Member(int id)
{
    switch (id) {
    case IDC_MAX: return m_Max;
    case IDC_MIDDLE_MAX: return m_MiddleMax;
    case IDC_MIDDLE_MIN: return m_MiddleMin;
    default: return m_Min;
    }
}

// The typed value is kept apart from the shown one. After the edit is left it may lie beyond the
// scale's end, which OnSetMax and OnSetMin use to widen the scale.
float& DlgInspection::Typed(int id)
{
    switch (id) {
    case IDC_MAX: return m_TypedMax;
    case IDC_MIDDLE_MAX: return m_TypedMiddleMax;
    case IDC_MIDDLE_MIN: return m_TypedMiddleMin;
    default: return m_TypedMin;
    }
}

// Follows the typing key by key. The peg gets the value clamped to its bounds while the edit keeps
// its text, so a number can be finished although its first digits are out of range.
void DlgInspection::OnLimitChange(int id)
{
    // The dialog's own corrections of an edit are not typing: the typed
    // value stays what the user typed.
    if (m_Writing)
        return;
    const long peg = PegOfEdit(id);
    if (peg < 0)
        return;
    const std::string text = GetItemText(id);
    char* end = nullptr;
    float value = std::strtof(text.c_str(), &end);
    // Text that is not a number, an empty edit, infinity and NaN count as 0, which is then clamped
    // like any other value.
    if (end == text.c_str() || !std::isfinite(value))
        value = 0;
    float lower, upper;
    Bounds(id, lower, upper);
    value = std::min(upper, std::max(lower, value));
    // Ends here when the clamped value is the one already in force, for example on further digits
    // typed beyond the bound.
    if (value == Typed(id))
        return;
    Typed(id) = value;
    m_GradientCtrl.SetSelIndex(static_cast<int>(peg));
    m_GradientCtrl.MoveSelPeg(Working().GetPosFromVal(value));
    RepaintScale();
    NameRule();
    UpdateStatistics(&Working());
    Propagate();
}

// Final check when an edit loses the focus. Unlike OnLimitChange it corrects the text in the edit,
// because the user has finished typing.
void DlgInspection::OnLimitKillFocus(int id)
{
    if (m_Writing)
        return;
    const long peg = PegOfEdit(id);
    if (peg < 0)
        return;
    // Must be read before UpdateData, which overwrites the member with the content of the edit.
    const float before = Member(id);
    if (!UpdateData(true))
        return;
    float& m = Member(id);
    float lower, upper;
    Bounds(id, lower, upper);
    const int64_t now = VtnSteadyClock::NowMs();
    if (id == IDC_MAX) {
        if (m < lower) {
            m = lower;
            WriteControls();
        }
        // The typed value is stored after the lower check but before the upper one. With a scale
        // ending at 1 and 5 typed, the edit goes back to 1 while m_TypedMax keeps 5 for a click on
        // Set.
        m_TypedMax = m;
        m_MaxLeaveTime = now;
        if (m > upper) {
            m = upper;
            WriteControls();
        }
    } else if (id == IDC_MIN) {
        if (m > upper) {
            m = upper;
            WriteControls();
        }
        // Mirror of the maximum: the value is remembered before it is raised to the scale's lower
        // end, so that Set can still extend the scale downwards.
        m_TypedMin = m;
        m_MinLeaveTime = now;
        if (m < lower) {
            m = lower;
            WriteControls();
        }
    } else if (m < lower || m > upper) {
        m = std::min(upper, std::max(lower, m));
        WriteControls();
    }
    if (m != before) {
        m_GradientCtrl.SetSelIndex(static_cast<int>(peg));
        m_GradientCtrl.MoveSelPeg(Working().GetPosFromVal(m));
        RepaintScale();
    }
}

void DlgInspection::OnMaxChange() { OnLimitChange(IDC_MAX); }
void DlgInspection::OnMiddleMaxChange() { OnLimitChange(IDC_MIDDLE_MAX); }
void DlgInspection::OnMiddleMinChange() { OnLimitChange(IDC_MIDDLE_MIN); }
void DlgInspection::OnMinChange() { OnLimitChange(IDC_MIN); }
void DlgInspection::OnMaxKillFocus() { OnLimitKillFocus(IDC_MAX); }
void DlgInspection::OnMiddleMaxKillFocus() { OnLimitKillFocus(IDC_MIDDLE_MAX); }
void DlgInspection::OnMiddleMinKillFocus() { OnLimitKillFocus(IDC_MIDDLE_MIN); }
void DlgInspection::OnMinKillFocus() { OnLimitKillFocus(IDC_MIN); }

// Peg positions are relative to the scale's range, so after a change of m_Max or m_Min the pegs
// are placed again to keep their values. The direction lets a peg move without passing its
// neighbour. With positions linear in the value, range 0 to 10 and middle pegs at 6 and 4, the
// positions are 0.4 and 0.6; a new maximum of 20 makes them 0.7 and 0.8, so the lower peg has to
// go first.
void DlgInspection::ReplacePegs(bool lastToFirst)
{
    const int n = Working().GetPegCount();
    if (n != 2 && n != 4)
        return;
    std::vector<float> values = n == 2 ? std::vector<float>{m_Max, m_Min}
                                       : std::vector<float>{m_Max, m_MiddleMax, m_MiddleMin, m_Min};
    for (int k = 0; k < n; ++k) {
        const int i = lastToFirst ? n - 1 - k : k;
        m_GradientCtrl.SetSelIndex(i);
        m_GradientCtrl.MoveSelPeg(Working().GetPosFromVal(values[static_cast<size_t>(i)]));
    }
}

void DlgInspection::OnSetMax()
{
    ColorGradient& s = Working();
    // A maximum equal to the minimum would leave a range of no width, so the request is refused
    // with a beep.
    if (std::fabs(m_Max - s.m_Min) < 0.0001f) {
        VtnUi::MessageBeep(MB_ICONASTERISK);
        return;
    }
    // A click on Set takes the focus from the edit, so a recent leave time means that the typed
    // number is wanted. Later, m_Max itself becomes the end of the scale, for instance after its
    // arrow was dragged inwards.
    if (VtnSteadyClock::NowMs() - m_MaxLeaveTime < 500) {
        if (m_TypedMax == s.m_Max || m_TypedMax == s.m_Min)
            return;
        const bool grew = m_TypedMax > s.m_Max;
        s.m_Max = m_TypedMax;
        m_Max = m_TypedMax;
        WriteControls();
        // Raising the maximum shifts the positions towards the bottom, so the last peg goes first;
        // lowering it shifts them towards the top and needs the opposite order.
        ReplacePegs(grew);
    } else {
        if (m_Max == s.m_Max)
            return;
        s.m_Max = m_Max;
        ReplacePegs(false);
    }
    RepaintScale();
    NameRule();
    UpdateStatistics(&s);
    Propagate();
}

void DlgInspection::OnSetMin()
{
    ColorGradient& s = Working();
    if (std::fabs(m_Min - s.m_Max) < 0.0001f) {
        VtnUi::MessageBeep(MB_ICONASTERISK);
        return;
    }
    if (VtnSteadyClock::NowMs() - m_MinLeaveTime < 500) {
        if (m_TypedMin == s.m_Min || m_TypedMin == s.m_Max)
            return;
        const bool decreased = m_TypedMin < s.m_Min;
        s.m_Min = m_TypedMin;
        m_Min = m_TypedMin;
        WriteControls();
        // The order is opposite to that of OnSetMax: lowering the minimum moves the positions
        // towards the top, so the first peg leads.
        ReplacePegs(!decreased);
    } else {
        if (m_Min == s.m_Min)
            return;
        s.m_Min = m_Min;
        // The minimum taken here is one raised within the scale, so the positions move down and
        // the last peg goes first.
        ReplacePegs(true);
    }
    RepaintScale();
    NameRule();
    UpdateStatistics(&s);
    Propagate();
}

// With a middle band the shares above and below it have their own labels and the middle button
// carries the band's share. Without one, a single label shows the share between the two limits.
void DlgInspection::ShowMiddleControls()
{
    const bool on = m_MiddleRange != 0;
    for (int id : {int(IDC_COL_MIDDLE_MAX), int(IDC_COL_MIDDLE), int(IDC_COL_MIDDLE_MIN), int(IDC_MIDDLE_MAX),
                   int(IDC_MIDDLE_MIN), int(IDC_HIGH_SHARE), int(IDC_LOW_SHARE)})
        ShowItem(id, on);
    ShowItem(IDC_MIDDLE_SHARE, !on);
}

// Adds or removes the two middle pegs when the check box and the peg count disagree. When they
// agree it only refreshes visibility, anchors and statistics, which is how the loading code uses
// it.
void DlgInspection::OnMiddleRange()
{
    if (!m_Writing && !UpdateData(true))
        return;
    ColorGradient& s = Working();
    if (m_MiddleRange && s.GetPegCount() == 2) {
        const float M = PegValue(0), N = PegValue(1);
        const float P = s.GetPeg(0).m_Pos, Q = s.GetPeg(1).m_Pos;
        float a, b;
        // Limits on both sides of zero and of similar size get a band centred on zero, a fifth of
        // the smaller one each way: 1 and -0.8 give 0.16 and -0.16. Testing the product first also
        // rules out a division by zero.
        if (M * N < 0 && 0.4f < -N / M && -N / M < 2.5f) {
            const float e = std::min(M, -N) / 5;
            a = s.GetPosFromVal(e);
            b = s.GetPosFromVal(-e);
        } else {
            // Otherwise the band is placed by position, a little past the centre: with pegs at 0
            // and 1 it runs from 0.45 to about 0.572.
            a = P + (Q - P) * 0.45f;
            b = a + (Q - a) * 2 * 0.05f / 0.45f;
        }
        s.AddPeg(Button(IDC_COL_MIDDLE_MAX).GetColor(), Button(IDC_COL_MIDDLE).GetColor(), a, nullptr, 0);
        s.AddPeg(Button(IDC_COL_MIDDLE).GetColor(), Button(IDC_COL_MIDDLE_MIN).GetColor(), b, nullptr, 0);
        RepaintScale();
        m_MiddleMax = m_TypedMiddleMax = PegValue(1);
        m_MiddleMin = m_TypedMiddleMin = PegValue(2);
        // Index 3 is "HSL Shortest": adding the band also switches the colouring method, and
        // removing it selects index 4, "HSL Longest".
        ApplyMethod(3);
        WriteControls();
    } else if (!m_MiddleRange && s.GetPegCount() == 4) {
        // The higher index goes first; removing peg 1 first would shift the others, and index 2
        // would then be the minimum.
        s.RemovePeg(2);
        s.RemovePeg(1);
        RepaintScale();
        // The selected peg may be one of those just removed.
        m_GradientCtrl.SetSelIndex(-1);
        ApplyMethod(4);
        WriteControls();
    }
    ShowMiddleControls();
    // Showing or hiding the middle band's controls moves the buttons the
    // limit pegs point at.
    AnchorPegs();
    RepaintScale();
    UpdateStatistics(&s);
}

// The index is the row in the method list, while the scale stores the code from kMethodCodes; the
// range test protects that lookup.
void DlgInspection::ApplyMethod(int index)
{
    if (index < 0 || index > 4)
        return;
    m_ColoringMethod = index;
    Working().m_Mode = kMethodCodes[index];
    RepaintScale();
    NameRule();
    Propagate();
}

void DlgInspection::OnColoringMethod()
{
    if (!UpdateData(true))
        return;
    ApplyMethod(m_ColoringMethod);
}

// The name is left alone: showing the legend elsewhere does not make the scale "User Modified".
void DlgInspection::OnDisplay(int mode)
{
    m_Display = mode;
    Working().m_LegendMode = static_cast<uint8_t>(mode);
    Propagate();
}

// Called by the scale control when an arrow is moved. The new value goes into the member first, as
// WriteControls fills the edits from the members.
int DlgInspection::OnPegMoved(int index)
{
    const int n = Working().GetPegCount();
    if ((n != 2 && n != 4) || index < 0 || index >= n)
        return 0;
    if (n == 2)
        (index == 0 ? m_Max : m_Min) = PegValue(index);
    else
        (index == 0 ? m_Max : index == 1 ? m_MiddleMax : index == 2 ? m_MiddleMin : m_Min) = PegValue(index);
    NameRule();
    UpdateStatistics(&Working());
    Propagate();
    WriteControls();
    return 0;
}

void DlgInspection::OnMagnify()
{
    ColorGradient& s = Working();
    // A magnification of zero means that the scale does not use one, so the slider and its label
    // are hidden and the value stays zero.
    if (s.m_ExtraValue == 0.0f) {
        ShowItem(IDC_MAGNIFY, false);
        ShowItem(IDC_MAGNIFY_LABEL, false);
        return;
    }
    const int previous = m_MagnifyPos;
    m_MagnifyPos = GetPos(IDC_MAGNIFY);
    // Scroll events that do not change the position are skipped, unless the label is still empty,
    // as OnInitDialog leaves it.
    if (m_MagnifyPos == previous && !m_MagnifyLabel.empty())
        return;
    // Each slider step multiplies the factor by m_MagnifyStep: with steps of 2^0.25, position 8
    // gives 4 and the label "Magnify 4.0x:".
    const float factor = std::pow(m_MagnifyStep, static_cast<float>(m_MagnifyPos));
    char label[64];
    std::snprintf(label, sizeof label, Text(534).c_str(), static_cast<double>(factor));
    m_MagnifyLabel = label;
    s.m_ExtraValue = factor;
    Propagate();
    WriteControls();
}

// Shows what share of the points falls between the limits. Given the target, it first copies the
// target's histogram and counts into the working scale; given the working scale, it uses the
// counts already there, as after a moved limit. Another pointer is ignored.
void DlgInspection::UpdateStatistics(const ColorGradient* scale)
{
    ColorGradient& w = Working();
    if (scale == m_Gradient && m_Gradient) {
        const ColorGradient& t = *m_Gradient;
        w.DistributionReset();
        if (t.m_NbBins > 0 && t.m_Histo) {
            float* histo = w.DistributionAlloc(t.m_NbBins);
            std::copy(t.m_Histo, t.m_Histo + t.m_NbBins, histo);
            if (t.m_HistoFilt) {
                float* filt = w.DistrFiltAlloc();
                if (filt)
                    std::copy(t.m_HistoFilt, t.m_HistoFilt + t.m_NbBins, filt);
            }
        }
        w.m_NbBelow = t.m_NbBelow;
        w.m_NbAbove = t.m_NbAbove;
        w.m_NbNoValue = t.m_NbNoValue;
        w.m_NbTotal = t.m_NbTotal;
        w.m_HighestBin = t.m_HighestBin;
    } else if (scale != &w) {
        return;
    }
    // Writes a text only when it differs, which spares needless updates while an arrow is dragged.
    auto setText = [this](int id, const std::string& text) {
        if (GetItemText(id) != text)
            SetItemText(id, text);
    };
    const int n = w.GetPegCount();
    // Without a histogram there are no shares, so the labels are emptied and the two outer buttons
    // get their names back.
    if (w.m_NbBins == 0 || !w.m_Histo) {
        for (int id : {int(IDC_MIDDLE_SHARE), int(IDC_HIGH_SHARE), int(IDC_LOW_SHARE)})
            setText(id, "");
        m_MiddleShare.clear();
        m_HighShare.clear();
        m_LowShare.clear();
        setText(IDC_COL_OUT_MIN, Text(355));
        setText(IDC_COL_OUT_MAX, Text(354));
        setText(IDC_COL_MIDDLE, "");
        return;
    }
    const float T = static_cast<float>(w.m_NbTotal);
    auto share = [T](float part) {
        char buffer[64];
        // An empty total gives "0" instead of a division by zero.
        if (T == 0) {
            std::snprintf(buffer, sizeof buffer, "0 ");
        } else {
            std::snprintf(buffer, sizeof buffer, "%.3g", static_cast<double>(part * 100 / T));
        }
        VtnString text = VtnString::FromUtf8(buffer);
        ColorGradient::SuppresZero(text);
        return text.ToUtf8() + "% ";
    };
    std::vector<std::string> bands;
    // The bins run from the maximum down, and the count above the scale opens the first band.
    // Example: 5 above, 90 in the bins and a total of 100, with pegs at 0 and 1, give 5, 90 and 5
    // percent. n pegs make n + 1 bands.
    float acc = static_cast<float>(w.m_NbAbove);
    int j = 0;
    for (int k = 0; k < n; ++k) {
        const float before = k == 0 ? 0.0f : acc;
        const float limit = w.GetPeg(k).m_Pos * static_cast<float>(w.m_NbBins);
        while (j < w.m_NbBins && static_cast<float>(j) < limit)
            acc += w.m_Histo[j++];
        bands.push_back(share(acc - before));
    }
    // Adding floats can leave a tiny remainder; below a millionth of the total it is dropped, so
    // that the last band reads 0 and not some minute percentage.
    if (T != 0 && std::fabs(T - acc) / T < 1e-6f)
        acc = T;
    bands.push_back(share(T - acc));
    if (n == 2) {
        setText(IDC_COL_OUT_MAX, bands[0]);
        setText(IDC_MIDDLE_SHARE, m_MiddleShare = bands[1]);
        setText(IDC_COL_OUT_MIN, bands[2]);
    } else if (n == 4) {
        setText(IDC_COL_OUT_MAX, bands[0]);
        setText(IDC_HIGH_SHARE, m_HighShare = bands[1]);
        setText(IDC_COL_MIDDLE, bands[2]);
        setText(IDC_LOW_SHARE, m_LowShare = bands[3]);
        setText(IDC_COL_OUT_MIN, bands[4]);
    }
}

// The target already holds the edits, so OK only ends the command. If the controls cannot be read
// the dialog stays open.
void DlgInspection::OnOK()
{
    if (!UpdateData(true))
        return;
    ClearLink();
    Stop();
}

void DlgInspection::OnCancel()
{
    if (m_Gradient) {
        *m_Gradient = m_GradientBackup;
        ClearLink();
        m_Doc.Invalidate(0);
    }
    CmdModelessDialog::OnCancel();
}

// ---- The file and the recent files ----

void DlgInspection::OnSave()
{
    VtnFileDialog dialog(false, "vti", {}, 0x806, Text(350));
    dialog.SetTitle(Text(348));
    // The dialog is modeless and may be gone by the time the file dialog returns. The token is
    // therefore tested before a member is used.
    const auto alive = AliveToken();
    if (dialog.DoModal() != IDOK || !alive || dialog.Request().paths.empty())
        return;
    SaveGradientFile(dialog.Request().paths.front());
}

// Only a complete save returns true and makes the path the name of the scale, in the list and in
// the target.
bool DlgInspection::SaveGradientFile(const std::string& path)
{
    VtnUiCursor::BeginWait();
    std::string temp;
    const InspectionColorsFile::Result result = InspectionColorsFile::Save(Working(), path, &temp);
    VtnUiCursor::EndWait();
    switch (result) {
    case InspectionColorsFile::Ok:
        Working().m_FileText = VtnString::FromUtf8(path.c_str());
        UpdateFileList();
        if (m_Gradient)
            *m_Gradient = Working();
        WriteControls();
        return true;
    case InspectionColorsFile::OpenFailed:
        VtnUi::MessageBox(Format1(Text(168), InspectionColorsFile::Folder(path) + "/3DVortanaInspastionTmp"),
                          MB_ICONERROR);
        return false;
    // The data do exist here, under the temporary name, so the message gives both names and the
    // general failure text is left out.
    case InspectionColorsFile::MoveFailed:
        VtnUi::MessageBox(Format2(Text(321), path, temp), MB_ICONERROR);
        return false;
    case InspectionColorsFile::Interrupted: VtnUi::MessageBox(Text(139), MB_ICONERROR); break;
    default: break;
    }
    VtnUi::MessageBox(Text(320), MB_ICONERROR);
    return false;
}

void DlgInspection::OnRestore()
{
    VtnFileDialog dialog(true, "vti", {}, 0x806, Text(350));
    dialog.SetTitle(Text(349));
    const auto alive = AliveToken();
    if (dialog.DoModal() != IDOK || !alive || dialog.Request().paths.empty())
        return;
    LoadGradientFile(dialog.Request().paths.front());
}

void DlgInspection::OnFileSelect()
{
    if (!UpdateData(true) || m_FileIndex < 0)
        return;
    const std::string text = GetRowText(IDC_FILES, m_FileIndex);
    // These two rows are labels and not paths, so choosing them loads nothing.
    if (text != Text(351) && text != Text(352))
        LoadGradientFile(text);
}

// Reads into a separate scale, so a failed read leaves the colours and limits being edited
// untouched. Returns 0 on success and 1 on failure.
int DlgInspection::LoadGradientFile(const std::string& path)
{
    ColorGradient read;
    VtnUiCursor::BeginWait();
    const InspectionColorsFile::Result result = InspectionColorsFile::Read(path, read);
    VtnUiCursor::EndWait();
    switch (result) {
    case InspectionColorsFile::Ok: {
        Working() = read;
        Working().m_NotifyWnd = nullptr;
        m_Loading = 1;
        // The controls exist by now, so this call only refills them from the new scale; it clears
        // m_Loading at its end.
        OnInitDialog();
        OnMiddleRange();
        if (m_Gradient) {
            UpdateStatistics(&Working());
            *m_Gradient = Working();
            m_Doc.Invalidate(0);
        }
        WriteControls();
        RepaintScale();
        return 0;
    }
    // A file that cannot be opened, or that is not a scale, returns at once and keeps its row. The
    // failures below go on to remove the path from the list.
    case InspectionColorsFile::OpenFailed: VtnUi::MessageBox(Format1(Text(168), path), MB_ICONERROR); return 1;
    case InspectionColorsFile::NotAScale: VtnUi::MessageBox(Text(226), MB_ICONERROR); return 1;
    case InspectionColorsFile::Interrupted: VtnUi::MessageBox(Text(139), MB_ICONERROR); break;
    case InspectionColorsFile::NewerVersion: VtnUi::MessageBox(Text(225), MB_ICONWARNING); break;
    default: VtnUi::MessageBox(Text(226), MB_ICONWARNING); break;
    }
    // The file the scale came from no longer reads: the scale is the user's.
    if (WorkingName() == path) {
        Working().m_FileText = VtnString::FromUtf8(Text(352).c_str());
        if (m_Gradient)
            *m_Gradient = Working();
    }
    bool removed = false;
    // Runs backwards so that deleting a row does not shift the rows still to be checked.
    for (int i = GetCount(IDC_FILES) - 1; i >= 0; --i)
        if (GetRowText(IDC_FILES, i) == path) {
            DeleteString(IDC_FILES, i);
            removed = true;
        }
    if (removed) {
        // Resets the time so that the one-second shortcut in UpdateFileList does not skip the
        // refresh.
        m_FileListTime = 0;
        UpdateFileList();
    }
    return 1;
}

// Keeps the current scale's name in row 0 and recently used files below it, and stores the files
// in the settings when the list changes.
void DlgInspection::UpdateFileList()
{
    if (!IsWindow())
        return;
    const std::string def = Text(351), user = Text(352);
    std::string name = WorkingName();
    const int64_t now = VtnSteadyClock::NowMs();
    // NameRule calls this on each change of a limit, and a full pass opens every listed file.
    // Within a second of the last pass, with the right name already on top, nothing is done.
    if (m_FileListDone && now != 0 && now - m_FileListTime < 1000 && GetCount(IDC_FILES) > 0 &&
        GetRowText(IDC_FILES, 0) == name)
        return;
    bool changed = false;
    if (!name.empty()) {
        // A name whose file can no longer be opened is replaced by "User Modified", in the scale
        // as well.
        if (name != def && name != user && !Readable(name)) {
            name = user;
            Working().m_FileText = VtnString::FromUtf8(user.c_str());
        }
        const std::string first = GetCount(IDC_FILES) > 0 ? GetRowText(IDC_FILES, 0) : std::string();
        if (first != name) {
            InsertString(IDC_FILES, 0, name);
            changed = name != def && name != user;
        }
    }
    CIniFile ini{VtnString(kSection)};
    // The stored paths are read once, on the first pass, and added below the current name. After
    // that the list box itself holds the state.
    if (!m_FileListDone) {
        const long count = ini.Load(VtnString(u"NbFile"), 0L, kFlags);
        for (long i = 0; i < count && i < 1000; ++i) {
            char key[32];
            std::snprintf(key, sizeof key, "File%ld", i);
            const std::string path = ini.Load(VtnString::FromUtf8(key), u"", kFlags).ToUtf8();
            if (!path.empty())
                AddString(IDC_FILES, path);
        }
    }
    // Drops the two labels below row 0, repeats of the current name, files that cannot be opened
    // and rows past index 10, so at most 11 remain. The index advances only when a row stays,
    // because a deletion moves the next row into its place.
    for (int i = 0; i < GetCount(IDC_FILES);) {
        const std::string item = GetRowText(IDC_FILES, i);
        bool remove;
        if (item == def || item == user)
            remove = i > 0;
        else
            remove = (i > 0 && item == name) || i > 10 || !Readable(item);
        if (remove) {
            DeleteString(IDC_FILES, i);
            changed = true;
        } else {
            ++i;
        }
    }
    if (GetCount(IDC_FILES) > 0)
        SetCurSel(IDC_FILES, 0);
    m_FileIndex = 0;
    if (changed) {
        // A label in row 0 is not stored. Rows "User Modified", a and b are saved as NbFile 2,
        // File0 a and File1 b; higher keys from a longer list do no harm, since loading stops at
        // NbFile.
        const bool pseudo = name == def || name == user;
        const int count = GetCount(IDC_FILES);
        ini.Save(VtnString(u"NbFile"), pseudo ? count - 1 : count, kFlags);
        int k = 0;
        for (int i = pseudo ? 1 : 0; i < count; ++i, ++k) {
            char key[32];
            std::snprintf(key, sizeof key, "File%d", k);
            ini.Save(VtnString::FromUtf8(key), VtnString::FromUtf8(GetRowText(IDC_FILES, i).c_str()).m_Wide,
                     kFlags);
        }
    }
    m_FileListDone = true;
    m_FileListTime = now;
}
