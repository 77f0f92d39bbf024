/*
 * Lets the user choose border lines, a fictive line or both, set the zone width as a percentage or
 * a distance, and run the engine on that choice. OnShowWindow prepares the engine and sets the
 * slider's scale, so it has to run before a width means anything. The edits, the slider and the
 * radio buttons then feed one value, m_WidthValue, which ComputeBorderFictive hands to the engine.
 * Changing a width drops the frame's results and lowers m_Computed, the flag by which OnNextStep
 * decides whether to compute again. While the page itself writes to its controls, m_Writing
 * silences the edit handlers.
 */
#include "app/commands/sections/DlgBorderFictiveLines.h"

#include <algorithm>
#include <cmath>

#include "app/commands/sections/DlgFeatureBorderFictiveLines.h"
#include "app/commands/sections/DlgSmoothingFeatureBorderFictiveLines.h"
#include "core/polyline/GMultiLine.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/CmdThermometer.h"
#include "scene/components/DMultiLine.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"

namespace {

const char16_t* const kSection = u"DlgBorderFictiveLines";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;

const CmdTextEntry kTexts[] = {
    {DlgBorderFictiveLines::IdsPreparation, "Calculation Preparation..."},
    {DlgBorderFictiveLines::IdsTipVariable, "The radius of the delineated zone is variable."},
    {DlgBorderFictiveLines::IdsTipConstant, "The radius of the delineated zone is constant."},
    {DlgBorderFictiveLines::IdsTipBorder, "The border lines delineate a zone characterized by a small radius."},
    {DlgBorderFictiveLines::IdsTipFictive,
     "The fictive line is the rebuilt edge of the zone delineated by the border lines."},
    {DlgBorderFictiveLines::IdsTitle, "Border And Fictive Lines Extraction."},
    {DlgBorderFictiveLines::IdsShowError, "Error to show the border/fictve lines dialog box."},
    {DlgBorderFictiveLines::IdsBorderError, "Error during border lines computation."},
    {DlgBorderFictiveLines::IdsFictiveError, "Error during fictive line computation."},
    {DlgBorderFictiveLines::IdsComputeError, "Error during border/fictive lines computation."},
    {DlgBorderFictiveLines::IdsNextError, "Error when validating calculation."},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

// Runs one handler's work and turns any exception into a message box, so none leaves the handler.
// Nothing is rolled back: members set before the throw keep their new values. A return inside the
// work leaves only the lambda.
template <class F>
void Guard(int messageId, F&& work)
{
    try {
        work();
    } catch (...) {
        VtnUi::MessageBox(Text(messageId), MB_OK);
    }
}

}  // namespace

DlgBorderFictiveLines::DlgBorderFictiveLines(DlgFeatureBorderFictiveLines* frame)
    : VtnDialog(IDD, "Border and Fictive Lines Extraction"), DlgFeatureBorderFictiveTab(frame),
      m_Engine(std::make_unique<VtnBorderFictive>())
{
    // Half the line's number, but at least 3: 40 gives 20, while 4 would give 2 and is raised to
    // 3. Without a feature line m_StepCount stays -1 until OnShowWindow finds one.
    if (frame && frame->m_FeatureLine && frame->m_FeatureLine->m_Entity)
        m_StepCount = std::max<int>(3, static_cast<int>(frame->m_FeatureLine->m_Entity->GetNumber() / 2));
    CIniFile ini(kSection);
    // The stored value becomes a radio index, so anything outside 0 (variable) and 1 (constant) is
    // pulled back into that range.
    m_TypeOfWidth = std::clamp<int>(static_cast<int>(ini.Load(VtnString(u"m_TypeOfWidth"), 0L, kFlags)), 0, 1);
    m_SliderPos = static_cast<int>(m_WidthValue);

    TemplateSize(248, 217);
    AddGroupBox(IDC_GROUP, "Border and Fictive Lines Extraction");
    AddCheckBox(IDC_BORDER, "Border Lines", 0, IDC_GROUP);
    AddCheckBox(IDC_FICTIVE, "Fictive Line", VtnStyleSameRow, IDC_GROUP);
    AddGroupBox(IDC_WIDTH_GROUP, "Width", 0, IDC_GROUP);
    AddRadio(IDC_VARIABLE, "Variable", VtnStyleGroup, IDC_WIDTH_GROUP);
    AddEdit(IDC_WIDTH_VAR, VtnStyleSameRow, IDC_WIDTH_GROUP);
    AddLabel(IDC_PERCENT, "%", VtnStyleSameRow, IDC_WIDTH_GROUP);
    AddRadio(IDC_CONSTANT, "Constant", 0, IDC_WIDTH_GROUP);
    AddEdit(IDC_WIDTH_CONS, VtnStyleSameRow, IDC_WIDTH_GROUP);
    AddLabel(IDC_SMALL, "Small", 0, IDC_WIDTH_GROUP);
    AddSlider(IDC_SLIDER, VtnStyleSameRow | VtnStyleGrow, IDC_WIDTH_GROUP);
    AddLabel(IDC_LARGE, "Large", VtnStyleSameRow, IDC_WIDTH_GROUP);
    AddButton(IDC_COMPUTE, "Compute Lines", 0, IDC_GROUP);
    AddButton(IDC_NEXT, "Next Step >>", VtnStyleSameRow | VtnStyleDefault, IDC_GROUP);

    OnClicked(IDC_BORDER, [this] { OnBorderLines(); });
    OnClicked(IDC_FICTIVE, [this] { OnFictiveLine(); });
    OnClicked(IDC_VARIABLE, [this] { OnVariable(); });
    OnClicked(IDC_CONSTANT, [this] { OnConstant(); });
    // Without the m_Writing test, a Refresh would come back here as if the user had typed, and
    // would clear the results.
    OnChanged(IDC_WIDTH_VAR, [this] {
        if (!m_Writing)
            OnChangeWidthVar();
    });
    OnChanged(IDC_WIDTH_CONS, [this] {
        if (!m_Writing)
            OnChangeWidthCons();
    });
    OnScroll(IDC_SLIDER, [this] { OnSliderReleased(); });
    OnClicked(IDC_COMPUTE, [this] { OnComputeLines(); });
    OnClicked(IDC_NEXT, [this] { OnNextStep(); });
}

bool DlgBorderFictiveLines::OnInitDialog()
{
    // Change notices raised while the base class fills the controls are ignored, since no user has
    // typed anything yet.
    m_Writing = true;
    VtnDialog::OnInitDialog();
    m_Writing = false;
    return true;
}

void DlgBorderFictiveLines::DoDataExchange(VtnDataExchange& dx)
{
    dx.Text(IDC_WIDTH_VAR, m_WidthVar);
    dx.Text(IDC_WIDTH_CONS, m_WidthCons);
    dx.Slider(IDC_SLIDER, m_SliderPos);
    // The index follows the order of the two radio buttons: 0 is IDC_VARIABLE, 1 is IDC_CONSTANT.
    // Tests of m_TypeOfWidth elsewhere rely on that order.
    dx.Radio(IDC_VARIABLE, m_TypeOfWidth);
}

void DlgBorderFictiveLines::Refresh()
{
    // Writing the edits reports them changed: their handlers wait.
    const bool was = m_Writing;
    m_Writing = true;
    UpdateData(false);
    // Puts back the earlier value rather than false, so a Refresh made while the flag is already
    // up does not lower it for the outer caller.
    m_Writing = was;
}

void DlgBorderFictiveLines::EnableWidthControls(bool enable)
{
    for (int id : {IDC_WIDTH_GROUP, IDC_SMALL, IDC_LARGE, IDC_SLIDER, IDC_VARIABLE, IDC_CONSTANT})
        EnableItem(id, enable);
    // Just one of the two edits is open at a time, picked by m_TypeOfWidth, so that member must be
    // up to date before this is called.
    const bool constant = m_TypeOfWidth == 1;
    EnableItem(IDC_WIDTH_VAR, enable && !constant);
    EnableItem(IDC_PERCENT, enable && !constant);
    EnableItem(IDC_WIDTH_CONS, enable && constant);
    EnableItem(IDC_COMPUTE, enable);
}

void DlgBorderFictiveLines::ShowEngineMessages()
{
    m_EngineMessages = m_Engine->MessageText();
    if (!m_EngineMessages.empty())
        VtnUi::MessageBox(m_EngineMessages, MB_OK);
}

void DlgBorderFictiveLines::OnShowWindow(bool shown)
{
    DlgFeatureBorderFictiveLines& tool = *m_Frame;
    if (!shown) {
        // Clears the pointer only if it still names this page; another page shown before this one
        // is hidden may already have put itself there.
        if (tool.m_ActivePage == this)
            tool.m_ActivePage = nullptr;
        return;
    }
    Guard(IdsShowError, [&] {
        tool.m_ActivePage = this;
        tool.EnableItem(DlgFeatureBorderFictiveLines::IDC_RESET, true);
        const bool wanted = m_BorderWanted || m_FictiveWanted;
        EnableWidthControls(wanted);
        if (!wanted)
            SetCheck(IDC_BORDER, 0);
        SetCheck(IDC_BORDER, m_BorderWanted ? 1 : 0);
        SetCheck(IDC_FICTIVE, m_FictiveWanted ? 1 : 0);
        // Lines that already exist count as computed, so Next Step does not build them again, and
        // the widths they were made with are not overwritten by the defaults below.
        const bool hasLines = tool.m_Side1.m_Count > 0 || tool.m_Fictive.m_Count > 0;
        if (hasLines)
            m_Computed = true;
        DMultiLine* line = tool.m_SmoothedFeatureLine ? tool.m_SmoothedFeatureLine : tool.m_FeatureLine;
        if (tool.m_FeatureLine && tool.m_FeatureLine->m_Entity) {
            m_StepCount = std::max<int>(3, static_cast<int>(tool.m_FeatureLine->m_Entity->GetNumber() / 2));
            // A step count of 0 marks an engine still to be prepared, so showing the page again
            // does not repeat the work once steps exist. The smoothed line is preferred as input,
            // although the requested count comes from the unsmoothed one.
            if (m_Engine->StepCount() == 0 && line && line->m_Entity) {
                CmdThermometer progress;
                float mean = 0.0f;
                int32_t count = m_StepCount;
                // Both count and mean are passed by address and read back. The slider's top is
                // twice the mean in hundredths: a mean of 0.5 gives m_SliderMax = 100, a distance
                // of 1.00.
                m_Engine->Prepare(0, tool.m_Mesh, line->m_Entity, &count, &mean, 0, &progress);
                m_StepCount = count;
                ShowEngineMessages();
                // No usable step: no width to scale by, and no constant width.
                m_SliderMax = static_cast<int>(mean * 2.0f * 100.0f);
            }
        }
        if (m_SliderMax <= 0) {
            if (m_TypeOfWidth == 1)
                m_TypeOfWidth = 0;
            EnableItem(IDC_CONSTANT, false);
        }
        if (m_TypeOfWidth == 0) {
            SetRange(IDC_SLIDER, 0, 100);
            if (!hasLines) {
                m_WidthValue = 50.0;
                m_WidthVar = 50.0;
                // The default distance is a quarter of the slider's range, turned from hundredths
                // into units: m_SliderMax = 100 gives 100 / 400 = 0.25, which is position 25. It
                // is set in variable mode too, so that switching to constant finds a value.
                m_WidthCons = m_SliderMax / 400.0;
            }
        } else {
            SetRange(IDC_SLIDER, 0, m_SliderMax);
            if (!hasLines) {
                m_WidthValue = m_SliderMax / 4.0;
                m_WidthVar = 50.0;
                m_WidthCons = m_SliderMax / 400.0;
            }
        }
        m_SliderPos = static_cast<int>(m_WidthValue);
        Refresh();
        if (!wanted)
            EnableItem(IDC_COMPUTE, false);
    });
}

void DlgBorderFictiveLines::OnBorderLines()
{
    Guard(IdsBorderError, [&] {
        m_Computed = false;
        DlgFeatureBorderFictiveLines& tool = *m_Frame;
        if (GetCheck(IDC_BORDER)) {
            m_BorderWanted = true;
            EnableWidthControls(true);
            Refresh();
            return;
        }
        m_BorderWanted = false;
        // The width also serves the fictive line, so its controls close only when neither box is
        // checked.
        if (!m_FictiveWanted)
            EnableWidthControls(false);
        if (tool.m_Side1.m_Count > 0)
            tool.ClearBorderFictive();
        DlgFeatureBorderFictiveLines::DeleteAll(tool.m_SmoothedSide1);
        DlgFeatureBorderFictiveLines::DeleteAll(tool.m_SmoothedSide2);
        DlgFeatureBorderFictiveLines::DeleteAll(tool.m_SmoothedFictive);
        tool.m_Doc.Invalidate(0);
    });
}

void DlgBorderFictiveLines::OnFictiveLine()
{
    Guard(IdsFictiveError, [&] {
        m_Computed = false;
        DlgFeatureBorderFictiveLines& tool = *m_Frame;
        m_FictiveWanted = GetCheck(IDC_FICTIVE) != 0;
        if (m_FictiveWanted)
            EnableWidthControls(true);
        else if (!m_BorderWanted)
            EnableWidthControls(false);
        // The fictive line changes what is computed: the results go, checked
        // or not.
        if (tool.m_Side1.m_Count > 0 || tool.m_Fictive.m_Count > 0)
            tool.ClearBorderFictive();
        DlgFeatureBorderFictiveLines::DeleteAll(tool.m_SmoothedSide1);
        DlgFeatureBorderFictiveLines::DeleteAll(tool.m_SmoothedSide2);
        DlgFeatureBorderFictiveLines::DeleteAll(tool.m_SmoothedFictive);
        Refresh();
        tool.m_Doc.Invalidate(0);
    });
}

void DlgBorderFictiveLines::OnVariable()
{
    m_Computed = false;
    m_TypeOfWidth = 0;
    // The range goes first because Refresh then writes the position, which must be read against
    // the new scale. In this mode position and percentage are the same number.
    SetRange(IDC_SLIDER, 0, 100);
    m_WidthValue = m_WidthVar;
    m_SliderPos = static_cast<int>(m_WidthVar);
    Refresh();
    EnableItem(IDC_WIDTH_VAR, true);
    EnableItem(IDC_PERCENT, true);
    EnableItem(IDC_WIDTH_CONS, false);
    EnableItem(IDC_COMPUTE, true);
    m_Frame->ClearBorderFictive();
}

void DlgBorderFictiveLines::OnConstant()
{
    m_Computed = false;
    m_TypeOfWidth = 1;
    SetRange(IDC_SLIDER, 0, m_SliderMax);
    // In constant mode the slider and m_WidthValue count hundredths of the distance in the edit:
    // 0.25 becomes 25.
    m_WidthValue = 100.0 * m_WidthCons;
    m_SliderPos = static_cast<int>(m_WidthValue);
    Refresh();
    EnableItem(IDC_WIDTH_VAR, false);
    EnableItem(IDC_PERCENT, false);
    EnableItem(IDC_WIDTH_CONS, true);
    EnableItem(IDC_COMPUTE, true);
    m_Frame->ClearBorderFictive();
}

void DlgBorderFictiveLines::OnChangeWidthVar()
{
    if (!UpdateData(true))
        return;
    // The slider takes whole steps only. Typing 37.6 puts it at 37, while m_WidthValue keeps 37.6
    // for the computation.
    m_SliderPos = static_cast<int>(m_WidthVar);
    SetPos(IDC_SLIDER, m_SliderPos);
    m_WidthValue = m_WidthVar;
    m_Computed = false;
    EnableItem(IDC_COMPUTE, true);
    // A change reported while the page is hidden leaves the frame's results alone.
    if (IsWindowVisible())
        m_Frame->ClearBorderFictive();
}

void DlgBorderFictiveLines::OnChangeWidthCons()
{
    if (!UpdateData(true))
        return;
    // A width typed beyond the slider is limited to it for the computation;
    // the edit keeps what was typed.
    m_SliderPos = static_cast<int>(std::min<double>(m_SliderMax, 100.0 * m_WidthCons));
    SetPos(IDC_SLIDER, m_SliderPos);
    // Taken from the whole slider position, not from the typed text: 0.257 gives 25.7, is cut to
    // 25 and is computed as 0.25.
    m_WidthValue = m_SliderPos;
    m_Computed = false;
    EnableItem(IDC_COMPUTE, true);
    if (IsWindowVisible())
        m_Frame->ClearBorderFictive();
}

void DlgBorderFictiveLines::OnSliderReleased()
{
    const int p = GetPos(IDC_SLIDER);
    m_SliderPos = p;
    // The position goes back into the edit of the current mode only; the other edit keeps its
    // value for a later switch.
    if (m_TypeOfWidth == 1)
        m_WidthCons = p / 100.0;
    else
        m_WidthVar = p;
    m_WidthValue = p;
    m_Frame->ClearBorderFictive();
    m_Computed = false;
    EnableItem(IDC_COMPUTE, true);
    Refresh();
}

void DlgBorderFictiveLines::OnComputeLines()
{
    Guard(IdsComputeError, [&] {
        m_Computed = true;
        RunBorderFictive();
        // The button stays off until a changed width or option enables it again.
        EnableItem(IDC_COMPUTE, false);
    });
}

void DlgBorderFictiveLines::OnNextStep()
{
    Guard(IdsNextError, [&] {
        // Computes only when the present choice has no results yet. If that throws, the tab is not
        // changed.
        if (!m_Computed)
            RunBorderFictive();
        m_Frame->m_Tabs.SelectTab(2);
    });
}

void DlgBorderFictiveLines::SaveSettings()
{
    CIniFile ini(kSection);
    ini.Save(VtnString(u"m_WidthVar"), m_WidthVar, kFlags);
    ini.Save(VtnString(u"m_WidthCons"), m_WidthCons, kFlags);
    ini.Save(VtnString(u"m_TypeOfWidth"), m_TypeOfWidth, kFlags);
}

// Drops the choices and the engine's state but keeps the width mode and values. The next
// OnShowWindow prepares the engine again if it then reports no steps.
void DlgBorderFictiveLines::ResetForNewLine()
{
    m_BorderWanted = false;
    m_FictiveWanted = false;
    m_Computed = false;
    m_Engine->Reset();
}

short DlgBorderFictiveLines::ComputeBorderFictive(GPolyhedron*, GMultiLine*, TableSimpleOf<DMultiLine>& side1,
                                                  TableSimpleOf<DMultiLine>& side2, TableSimpleOf<DMultiLine>& fictive)
{
    // Stays 0 when neither kind of line is wanted, or when Compute throws. The mesh and line
    // arguments are not used, because the engine works on what Prepare was given.
    short status = 0;
    Guard(IdsComputeError, [&] {
        if (!m_BorderWanted && !m_FictiveWanted)
            return;
        CmdThermometer progress;
        // The unit depends on the mode passed beside it: a percentage for 0, hundredths of the
        // distance for 1, so 0.25 arrives as 25.
        const float width = static_cast<float>(m_WidthValue);
        status = static_cast<short>(m_Engine->Compute(m_TypeOfWidth, width, m_BorderWanted ? 1 : 0,
                                                      m_FictiveWanted ? 1 : 0, &side1, &side2,
                                                      m_FictiveWanted ? &fictive : nullptr, 0, &progress));
        ShowEngineMessages();
        // The engine always builds border lines.
        if (!m_BorderWanted) {
            // Side lines nobody asked for are deleted here, so the caller gets only the fictive
            // line.
            DlgFeatureBorderFictiveLines::DeleteAll(side1);
            DlgFeatureBorderFictiveLines::DeleteAll(side2);
        }
    });
    return status;
}
