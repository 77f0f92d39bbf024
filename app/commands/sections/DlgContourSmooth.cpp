/*
 * Smooths copies of the selected polylines and shows the results as temporary components until OK
 * inserts them. Start gathers the usable sources before the window exists, because OnInitDialog
 * takes the point count from the first one, and OnType then produces the first preview. The
 * controls end in Recompute, which works from the untouched sources, so repeated changes do not
 * pile up smoothing. m_Writing marks the times when the dialog fills its own controls, and
 * m_ShownLoops remembers the intensity the previews were made with.
 */
#include "app/commands/sections/DlgContourSmooth.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/polyline/GMultiLine.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "platform/ui/VtnUiNumberText.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/components/DMultiLine.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DAspect.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/Preference.h"
#include "scene/document/UndoScope.h"

namespace {

const char16_t* const kSection = u"DlgContourSmooth";
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;
const CmdTextEntry kTexts[] = {
    {DlgContourSmooth::IdsIntensity, "Smoothing intensity: "},
    {DlgContourSmooth::IdsSmoothed, "Smoothed contour"},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

}  // namespace

// Answers true as soon as one selected polyline has at least two vertices, the same test Start
// uses to gather its sources, so the menu is enabled just when Start has something to work on.
bool DlgContourSmooth::Usable(const DCompTree& doc)
{
    for (unsigned long i = 0; i < doc.m_SelMultiLine.m_Count; ++i) {
        const DMultiLine* c = doc.m_SelMultiLine.GetAt(i);
        if (c->m_Entity && c->m_Entity->GetNumber() > 1)
            return true;
    }
    return false;
}

std::unique_ptr<DlgContourSmooth> DlgContourSmooth::Start(DCompTree& doc)
{
    auto dialog = std::make_unique<DlgContourSmooth>(doc);
    for (unsigned long i = 0; i < doc.m_SelMultiLine.m_Count; ++i) {
        DMultiLine* c = doc.m_SelMultiLine.GetAt(i);
        if (c->m_Entity && c->m_Entity->GetNumber() > 1)
            dialog->m_Sources.RecordNewElm_I(c);
    }
    // With no usable source the dialog is destroyed again before a window was made.
    if (dialog->m_Sources.m_Count == 0)
        return nullptr;
    dialog->Create();
    dialog->ShowWindow(true);
    dialog->OnType();
    return dialog;
}

void DlgContourSmooth::Command(DCompTree& doc)
{
    if (auto dialog = Start(doc)) {
        dialog->DeleteOnClose();
        dialog.release();
    }
}

DlgContourSmooth::DlgContourSmooth(DCompTree& doc) : CmdModelessDialog(IDD, "Smooth Contour", &doc), m_Doc(doc)
{
    CIniFile ini{VtnString(kSection)};
    const long type = ini.Load(VtnString(u"m_FilterType"), long(m_FilterType), kFlags);
    m_FilterType = type >= 0 && type <= 2 ? int(type) : 0;
    const long loops = ini.Load(VtnString(u"m_LoopNumber"), long(m_LoopNumber), kFlags);
    // An out-of-range intensity is moved to the nearest limit, so 35 becomes 20, whereas a bad
    // type goes back to 0 and a bad deviation leaves the default.
    m_LoopNumber = int(std::clamp(loops, 1L, 20L));
    const double deviation = ini.Load(VtnString(u"m_Deviation"), m_Deviation, kFlags);
    if (std::isfinite(deviation) && deviation >= 0.0 && deviation < 1e30)
        m_Deviation = float(deviation);
    AddGroupBox(IDC_TYPE_GROUP, "Smoothing type");
    AddRadio(IDC_TYPE1, "Type 1", VtnStyleGroup, IDC_TYPE_GROUP);
    AddRadio(IDC_TYPE2, "Type 2", VtnStyleSameRow, IDC_TYPE_GROUP);
    AddRadio(IDC_BSPLINE, "Bspline", VtnStyleSameRow, IDC_TYPE_GROUP);
    AddSlider(IDC_POINT_SLIDER, VtnStyleGrow, IDC_TYPE_GROUP);
    AddEdit(IDC_POINT_COUNT, VtnStyleReadOnly, IDC_TYPE_GROUP);
    AddLabel(IDC_POINTS_LABEL, "Points", VtnStyleSameRow, IDC_TYPE_GROUP);
    AddGroupBox(IDC_DEVIATION_GROUP, "Deviation control");
    AddCheckBox(IDC_DEVIATION_ON, "Enable deviation control", 0, IDC_DEVIATION_GROUP);
    AddLabel(IDC_DEVIATION_LABEL, "Maxi smoothing deviation :", 0, IDC_DEVIATION_GROUP);
    AddEdit(IDC_DEVIATION, VtnStyleSameRow, IDC_DEVIATION_GROUP);
    AddLabel(IDC_INTENSITY, "Smoothing intensity: 20", VtnStyleGrow);
    AddSlider(IDC_LOOPS, VtnStyleGrow);
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
    for (int id : {int(IDC_TYPE1), int(IDC_TYPE2), int(IDC_BSPLINE)})
        OnClicked(id, [this] { OnType(); });
    OnClicked(IDC_DEVIATION_ON, [this] { OnDeviation(); });
    OnChanged(IDC_DEVIATION, [this] {
        double v = 0.0;
        if (!m_Writing && IsWindow() && VtnUiNumberText::ParseReal(GetItemText(IDC_DEVIATION), v) && std::isfinite(v))
            Recompute();
    });
    // Dragging just updates what the dialog shows; the smoothing itself waits for the release, so
    // it does not run at each slider position.
    OnScroll(IDC_LOOPS, [this] { OnLoopsDrag(); });
    OnScrollEnd(IDC_LOOPS, [this] { Recompute(); });
    OnScroll(IDC_POINT_SLIDER, [this] { OnPointsDrag(); });
    OnScrollEnd(IDC_POINT_SLIDER, [this] { OnPointsRelease(); });
}

DlgContourSmooth::~DlgContourSmooth() { EndInDestructor(); }

void DlgContourSmooth::DoDataExchange(VtnDataExchange& dx)
{
    dx.Radio(IDC_TYPE1, m_FilterType);
    dx.Slider(IDC_LOOPS, m_LoopNumber);
    dx.MinMax(m_LoopNumber, 1, 20);
    dx.Check(IDC_DEVIATION_ON, m_DeviationControl);
    dx.Text(IDC_DEVIATION, m_Deviation);
    dx.MinMax(m_Deviation, 0.0f, 1e30f);
    dx.Text(IDC_POINT_COUNT, m_PointCount);
    dx.Slider(IDC_POINT_SLIDER, m_PointSlider);
}

void DlgContourSmooth::WriteControls()
{
    // UpdateData(false) changes the deviation edit, whose handler would otherwise start Recompute
    // from inside the write.
    m_Writing = true;
    UpdateData(false);
    m_Writing = false;
}

bool DlgContourSmooth::OnInitDialog()
{
    m_Writing = true;
    VtnDialog::OnInitDialog();
    m_Writing = false;
    SetRange(IDC_LOOPS, 1, 20);
    SetRange(IDC_POINT_SLIDER, -2000, 2000);
    // The point count starts from the first source, clamped to kMinPoints and kMaxPoints.
    // m_BaseCount keeps the same number as the reference for the slider.
    if (m_Sources.m_Count > 0)
        m_PointCount = m_BaseCount =
            int(std::clamp<unsigned long>(m_Sources.GetAt(0)->m_Entity->GetNumber(), kMinPoints, kMaxPoints));
    m_ShownLoops = m_LoopNumber;
    SetItemText(IDC_INTENSITY, Text(IdsIntensity) + std::to_string(m_LoopNumber));
    WriteControls();
    return true;
}

// Shows the controls that belong to the chosen type. For the B-spline the deviation controls are
// hidden and Recompute is called here; for the other types OnDeviation decides on the deviation
// edit and recomputes, so either path recomputes once.
void DlgContourSmooth::OnType()
{
    UpdateData(true);
    const bool bspline = m_FilterType == 2;
    for (int id : {int(IDC_POINT_SLIDER), int(IDC_POINT_COUNT), int(IDC_POINTS_LABEL)})
        ShowItem(id, bspline);
    ShowItem(IDC_DEVIATION_GROUP, !bspline);
    ShowItem(IDC_DEVIATION_ON, !bspline);
    if (bspline) {
        ShowItem(IDC_DEVIATION_LABEL, false);
        ShowItem(IDC_DEVIATION, false);
        Recompute();
    } else {
        OnDeviation();
    }
}

void DlgContourSmooth::OnDeviation()
{
    UpdateData(true);
    ShowItem(IDC_DEVIATION_LABEL, m_DeviationControl != 0);
    ShowItem(IDC_DEVIATION, m_DeviationControl != 0);
    Recompute();
}

void DlgContourSmooth::OnLoopsDrag()
{
    UpdateData(true);
    // Previews made with another intensity no longer match the number shown, so they are removed
    // during the drag. A slider event with an unchanged value leaves them alone.
    if (!m_Previews.empty() && m_LoopNumber != m_ShownLoops) {
        DeletePreviews();
        m_Doc.Invalidate(0);
    }
    SetItemText(IDC_INTENSITY, Text(IdsIntensity) + std::to_string(m_LoopNumber));
    WriteControls();
}

void DlgContourSmooth::OnPointsDrag()
{
    m_PointSlider = GetPos(IDC_POINT_SLIDER);
    if (m_PointSlider == 0)
        return;
    const double p = m_PointSlider;
    // The factor grows with the square of the slider position, giving fine control near the
    // middle. Position 1000 gives 2 and the end at 2000 gives 5. From a base of 100, position 1000
    // therefore asks for 200 points and -1000 for 50, within the two limits.
    const double factor = p * p / 1000000.0 + 1.0;
    if (p > 0)
        m_PointCount = int(std::min<double>(m_BaseCount * factor, kMaxPoints));
    else
        m_PointCount = int(std::max<double>(m_BaseCount / factor, kMinPoints));
    WriteControls();
}

// The slider is relative: after the release it returns to the middle and the count reached becomes
// the new base. If 100 points were doubled to 200, the next drag starts from 200. Recompute runs
// first, while the slider and the count still agree.
void DlgContourSmooth::OnPointsRelease()
{
    Recompute();
    m_PointSlider = 0;
    m_BaseCount = m_PointCount;
    WriteControls();
}

void DlgContourSmooth::DeletePreviews()
{
    for (DMultiLine* c : m_Previews) {
        m_Doc.CompRemove(c, 0);
        delete c;
    }
    m_Previews.clear();
}

// Replaces the previews with fresh ones. It does nothing while the dialog writes its controls or
// when a field is refused, so in those cases the old previews stay.
void DlgContourSmooth::Recompute()
{
    if (m_Writing || !IsWindow() || !UpdateData(true))
        return;
    EnableWindow(false);
    DeletePreviews();
    const unsigned long colour = DAspect::ColorReverse(PrefGlobal.m_ColorMultiLine);
    for (unsigned long i = 0; i < m_Sources.m_Count; ++i) {
        CmdFailure::Guard([&] {
            // The smoothing changes the line in place, hence the copy. The unique_ptr frees it on
            // failure and hands it to the component on success.
            auto copy = std::make_unique<GMultiLine>(*m_Sources.GetAt(i)->m_Entity);
            char error[256] = {};
            // For the B-spline the first argument carries the wanted point count, for the other
            // types a fixed 1. The type is passed from 1 to 3 while the radios count from 0, and a
            // deviation of 0 is passed when the control is off.
            const float strength = m_FilterType == 2 ? float(m_PointCount) : 1.0f;
            if (copy->Smoothing(strength, m_LoopNumber, m_FilterType + 1, m_DeviationControl ? m_Deviation : 0.0f,
                                error) != 0) {
                VtnUi::MessageBox(error, MB_OK | MB_ICONERROR);
                return;
            }
            auto* comp = new DMultiLine(copy.release());
            comp->SetColors(colour);
            comp->SetName(VtnString::FromUtf8(Text(IdsSmoothed).c_str()).m_Wide);
            m_Previews.push_back(comp);
        });
    }
    m_ShownLoops = m_LoopNumber;
    EnableWindow(true);
    // Components go into the temporary group after the loop, once the window is enabled again;
    // those that already have a parent are skipped.
    for (DMultiLine* c : m_Previews)
        if (!c->m_Parent)
            m_Doc.m_GroupTemp->Insert(c, 0);
    m_Doc.Invalidate(0);
}

void DlgContourSmooth::OnOK()
{
    if (!UpdateData(true))
        return;
    CIniFile ini{VtnString(kSection)};
    ini.Save(VtnString(u"m_FilterType"), m_FilterType, kFlags);
    ini.Save(VtnString(u"m_Deviation"), m_Deviation, kFlags);
    ini.Save(VtnString(u"m_LoopNumber"), m_LoopNumber, kFlags);
    {
        UndoScope step(m_Doc);
        std::vector<DMultiLine*> results;
        // m_Previews is emptied first, so DeletePreviews in OnStop does not delete the inserted
        // components.
        results.swap(m_Previews);
        // A result can be matched to its source by index only if none failed. With three sources
        // and a failure on the second, results[1] would come from the third. When the counts
        // agree, each result takes over its source's aspect and the source is hidden; otherwise
        // the results get the standard polyline colour and the sources stay visible.
        const bool everySource = results.size() == m_Sources.m_Count;
        for (std::size_t i = 0; i < results.size(); ++i) {
            DMultiLine* c = results[i];
            m_Doc.CompRemove(c, 0);
            if (everySource) {
                DMultiLine* source = m_Sources.GetAt(i);
                static_cast<DAspect&>(*c) = static_cast<const DAspect&>(*source);
                source->SetInvisible(true, nullptr);
            } else {
                c->SetColors(PrefGlobal.m_ColorMultiLine);
            }
            c->MakeGenericName(*m_Doc.m_Root, nullptr, nullptr, 0);
            m_Doc.CompInsertUndo(c, 0, 0, 0);
        }
    }
    m_Doc.RePaint(3);
    Stop();
}

// After OnOK the list is already empty, so this deletes previews only when they were not accepted.
void DlgContourSmooth::OnStop()
{
    DeletePreviews();
    m_Doc.Invalidate(0);
}

namespace {

enum : int { ID_SMOOTH_CONTOUR = 32931 };

void OnSmoothContour(WndChild& child) { DlgContourSmooth::Command(*child.GetTree()); }

void OnUpdateSmoothContour(WndChild& child, VtnCmdUI& ui) { ui.Enable(DlgContourSmooth::Usable(*child.GetTree())); }

const CommandRegistration s_SmoothContour(ID_SMOOTH_CONTOUR, &OnSmoothContour, &OnUpdateSmoothContour);

}  // namespace
