/*
 * Ties a check box in the detail area to the visibility of preview lines held by the point dialog.
 * The constructor loads the stored state, applies it to the previews at once and leaves placement
 * and expansion to Finish. Later clicks arrive through OnCommand, which saves the state, applies
 * it and invalidates the document. m_ShowBut is the shared state: ApplySwitch reads it for the
 * previews, ShowExtras for the picture.
 */
#include "scene/annotation/DlgPointBlocSwitch.h"

#include <algorithm>

#include "scene/annotation/DlgPoint.h"
#include "scene/annotation/DlgPointSurface.h"
#include "scene/annotation/DlgPointTxt.h"
#include "scene/components/DMultiLine.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompTree.h"

namespace {

constexpr unsigned long kProfile = 5;
constexpr int kMinLabelWidth = 40, kPictureWidth = 100, kPictureHeight = 10;

}  // namespace

DlgPointBlocSwitch::DlgPointBlocSwitch(DlgPoint* owner, const std::u16string& title, const std::u16string& detail,
                                       Kind kind)
    : DlgPointBloc(owner, title, detail),
      CIniFile(VtnString(kind == LocCir ? u"DlgPointBlocLocCir" : u"DlgPointBlocDistPtPt")),
      m_Kind(kind)
{
    // ReportMeasure makes the distance lines before it hands the report to the panel. Without them
    // m_SwitchId stays 0 and the block behaves like a plain one.
    const bool hasSwitch = kind == LocCir || owner->m_DistLines[0];
    m_ShowBut = static_cast<int>(Load(VtnString(u"m_ShowBut"), kind == LocCir ? 0L : 1L, kProfile));
    DlgPointSurface& s = Surface();
    if (hasSwitch) {
        m_SwitchId = NextId();
        s.Create(m_SwitchId, DlgPointSurface::Check, u"", false);
        s.SetCheck(m_SwitchId, m_ShowBut ? 1 : 0);
        m_LabelId = NextId();
        s.Create(m_LabelId, DlgPointSurface::Edit, CVtnDCompApp::LoadString(kind == LocCir ? 526 : 527).m_Wide, false);
        m_Extras.push_back(m_SwitchId);
        m_Extras.push_back(m_LabelId);
        if (kind == DistPtPt) {
            m_PictureId = NextId();
            s.Create(m_PictureId, DlgPointSurface::Picture, u"", false);
            m_Extras.push_back(m_PictureId);
        }
        // Touches only the previews; the picture is settled by the ShowExtras call inside Finish.
        ApplySwitch();
    }
    Finish(static_cast<int>(Load(VtnString(u"m_Expand"), kind == LocCir ? 1L : 2L, kProfile)));
}

void DlgPointBlocSwitch::GetDetailOrigin(int* xy)
{
    DlgPointBloc::GetDetailOrigin(xy);
    if (!m_SwitchId)
        return;
    DlgPointSurface& s = Surface();
    DlgPointTxt& panel = Panel();
    const int x0 = xy[0], y0 = xy[1];
    s.SetRect(m_SwitchId, {x0, y0, panel.m_CheckWidth, panel.m_CheckHeight});
    // The label as narrow as its text allows on one line.
    const std::u16string label = s.GetText(m_LabelId);
    const int lx = x0 + panel.m_CheckWidth + DlgPointTxt::s_HGap;
    // The lower limit keeps std::clamp's bounds in order, as its behaviour is undefined when low
    // exceeds high. With 25 left, available becomes 40; with 150 left, a text 90 wide gets 90 and
    // one 200 wide gets 150 and a height fitted to that.
    const int available = std::max(kMinLabelWidth, panel.m_ClientWidth - lx);
    const int width = std::clamp(s.TextWidth(label), kMinLabelWidth, available);
    const int height = FittedHeight(label, width);
    s.SetRect(m_LabelId, {lx, y0, width, height});
    int bottom = std::max(y0 + panel.m_CheckHeight, y0 + height);
    if (m_PictureId) {
        s.SetRect(m_PictureId, {lx + width + DlgPointTxt::s_HGap, y0, kPictureWidth, kPictureHeight});
        // Counted even while the picture is hidden, so flipping the switch does not shift the
        // detail text.
        bottom = std::max(bottom, y0 + kPictureHeight);
    }
    xy[1] = bottom + DlgPointTxt::s_VGap;
}

int DlgPointBlocSwitch::OnCommand(int id, int code)
{
    if (m_SwitchId && id == m_SwitchId) {
        m_ShowBut = Surface().GetCheck(m_SwitchId) ? 1 : 0;
        Save(VtnString(u"m_ShowBut"), m_ShowBut, kProfile);
        ApplySwitch();
        // Turning the switch on must not bring out the picture in a collapsed block.
        if (m_PictureId)
            Surface().Show(m_PictureId, m_ShowBut && Surface().IsShown(m_DetailId));
        if (m_Owner->m_Document)
            m_Owner->m_Document->Invalidate(0);
        return 1;
    }
    return DlgPointBloc::OnCommand(id, code);
}

void DlgPointBlocSwitch::ApplySwitch()
{
    DMultiLine* previews[2] = {nullptr, nullptr};
    if (m_Kind == LocCir)
        previews[0] = m_Owner->m_CirclePreview;
    else
        previews[0] = m_Owner->m_DistLines[0], previews[1] = m_Owner->m_DistLines[1];
    // Either entry may be null, for instance when no circle was captured.
    for (DMultiLine* p : previews) {
        if (!p)
            continue;
        if (m_ShowBut)
            p->SetVisible(false, nullptr);
        else
            p->SetInvisible(false, nullptr);
    }
}

void DlgPointBlocSwitch::ShowExtras(bool show)
{
    DlgPointBloc::ShowExtras(show);
    // The base call has just treated the picture like the other extras, so it is corrected
    // afterwards; the order matters.
    if (m_PictureId)
        Surface().Show(m_PictureId, show && m_ShowBut);
}

void DlgPointBlocSwitch::SaveExpand(int mode)
{
    if (mode == 1 || mode == 2)
        Save(VtnString(u"m_Expand"), mode, kProfile);
}
