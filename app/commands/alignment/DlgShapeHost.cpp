/*
 * Keeps the state that shape dialogs share around their tab pages: the shown page, the probe
 * radius with its check box, the status text and the preview components. Control events arrive
 * here, update the members and then reach the page through the virtual hooks, which are called
 * only while HasCurrentPage says there is one. Pages call back for coordinate conversion, for
 * clicked points and for handling of their results. AttachTabs and InitCompensation belong to the
 * set-up, before tab or check box events are handled.
 */
#include "app/commands/alignment/DlgShapeHost.h"

#include <cmath>

#include "core/cloud/GCloud.h"
#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiNumberText.h"
#include "scene/annotation/CmdAliveToken.h"
#include "scene/annotation/DlgPoint.h"
#include "scene/colorscale/ColorGradient.h"
#include "scene/components/DCloud.h"
#include "scene/components/DCoorSys.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"

namespace {
constexpr unsigned long kFlags = CIniFile::SaveProfile | CIniFile::LoadProfile;
// The mask colour of the tab pictures (green).
constexpr uint32_t kPictureMask = 0x00FF00;
}  // namespace

DlgShapeHost::DlgShapeHost(int templateId, std::string caption, DCompTree& doc, const char16_t* section)
    : CmdModelessDialog(templateId, std::move(caption), &doc), m_Doc(doc), m_Section(section)
{
    CIniFile ini{VtnString(m_Section.c_str())};
    const float radius = ini.Load(VtnString(u"m_ProbeRadius"), 0.0f, kFlags);
    // A stored radius that is not finite, or is 1e30 or larger in size, is replaced by 0.
    m_ProbeRadius = std::isfinite(radius) && std::fabs(radius) < 1e30f ? radius : 0.0f;
}

void DlgShapeHost::AttachTabs()
{
    m_Tabs.Attach(*this, IDC_TAB, [this](int index) { OnPageSelected(index); });
    m_Tabs.SetImageList(VtnResources::LoadBitmap(IDB_TAB_PICTURES), kTabPictureSize, kPictureMask);
}

void DlgShapeHost::OnPageSelected(int index)
{
    if (index == m_ShownPage)
        return;
    // The old page is hidden while m_ShownPage still names it, and the new one is shown after the
    // index has changed. An index of -1 stands for no page, so neither call is made for it.
    if (m_ShownPage >= 0)
        ShowPage(m_ShownPage, false);
    m_ShownPage = index;
    if (index >= 0)
        ShowPage(index, true);
}

void DlgShapeHost::InitCompensation()
{
    ShowItem(IDC_PROBE_RADIUS, m_Compensate != 0);
    // Remembers the starting state, so that the first OnCompensate recomputes only after a real
    // change.
    m_CompensateShown = m_Compensate;
}

void DlgShapeHost::ExchangeProbe(VtnDataExchange& dx)
{
    dx.Text(IDC_STATUS, m_StatusText);
    dx.Text(IDC_PROBE_RADIUS, m_ProbeRadius);
    dx.Check(IDC_COMPENSATE, m_Compensate);
    if (dx.IsSaving() && !std::isfinite(m_ProbeRadius))
        dx.Fail("The probe radius must be a finite number.");
}

void DlgShapeHost::SaveProbeRadius()
{
    CIniFile ini{VtnString(m_Section.c_str())};
    ini.Save(VtnString(u"m_ProbeRadius"), m_ProbeRadius, kFlags);
}

void DlgShapeHost::OnCompensate()
{
    if (!UpdateData(true))
        return;
    ShowItem(IDC_PROBE_RADIUS, m_Compensate != 0);
    // Compared with the last state handled here, because UpdateData has already overwritten
    // m_Compensate. If the exchange fails, the old state stays recorded and the change is still
    // noticed next time.
    const bool changed = m_Compensate != m_CompensateShown;
    m_CompensateShown = m_Compensate;
    if (IsWindowVisible() && HasCurrentPage() && changed && m_ProbeRadius != 0.0f)
        UpdateCurrentPage();
}

void DlgShapeHost::OnChangeProbeRadius()
{
    double value = 0.0;
    if (!VtnUiNumberText::ParseReal(GetItemText(IDC_PROBE_RADIUS), value) || !std::isfinite(value))
        value = 0.0;
    // The comparison is made in float: a typed 0.1 equals the stored 0.1f, whereas the double 0.1
    // would differ and start a needless computation. Text that is no finite number counts as 0.
    const float radius = static_cast<float>(value);
    if (radius == m_ProbeRadius)
        return;
    m_ProbeRadius = radius;
    if (HasCurrentPage())
        UpdateCurrentPage();
}

void DlgShapeHost::OnNextSolution()
{
    if (HasCurrentPage())
        NextSolutionOfCurrentPage();
}

void DlgShapeHost::DropCompensation()
{
    if (IsWindow() && GetCheck(IDC_COMPENSATE)) {
        // Unchecked before the handler runs, since OnCompensate reads the state back from the
        // control.
        SetCheck(IDC_COMPENSATE, 0);
        OnCompensate();
    }
}

void DlgShapeHost::ShowNextSolution(bool show)
{
    if (IsWindow())
        ShowItem(IDC_NEXT_SOLUTION, show);
}

void DlgShapeHost::SetStatus(const std::string& text)
{
    // Stored even without a window; ExchangeProbe would otherwise write the old text back at the
    // next exchange.
    m_StatusText = text;
    if (IsWindow())
        SetItemText(IDC_STATUS, text);
}

GPointDouble DlgShapeHost::ToWorld(const GPointDouble& p) const
{
    return m_Doc.m_ActiveCoorSys ? m_Doc.m_ActiveCoorSys->m_LocalToWorld * p : p;
}

GVector3 DlgShapeHost::ToWorld(const GVector3& v) const
{
    // Only the R part applies to a direction. With a system shifted by 10 along X and not turned,
    // the point (1,0,0) becomes (11,0,0) but the direction (1,0,0) stays as it is.
    return m_Doc.m_ActiveCoorSys ? m_Doc.m_ActiveCoorSys->m_LocalToWorld.R * v : v;
}

GPointDouble DlgShapeHost::ToLocal(const GPointDouble& p) const
{
    return m_Doc.m_ActiveCoorSys ? m_Doc.m_ActiveCoorSys->m_WorldToLocal * p : p;
}

GVector3 DlgShapeHost::ToLocal(const GVector3& v) const
{
    return m_Doc.m_ActiveCoorSys ? m_Doc.m_ActiveCoorSys->m_WorldToLocal.R * v : v;
}

bool DlgShapeHost::PickPoints(VtnDialog& page, GPointDouble* points, int count)
{
    // Both life flags are taken before GetPoint, because the command or the page can end while it
    // waits for a click.
    const CmdAliveToken host = AliveToken();
    const auto pageAlive = page.AliveFlag();
    EnableWindow(false);
    auto* input = new DlgPoint(&m_Doc);
    input->AttachDialog(&page);
    int status = input->GetPoint(points[0], nullptr, nullptr, 1, 0);
    if (count > 1 && status == DlgPoint::PointGiven && host) {
        TableSimpleOf<GPointDouble> previous;
        previous.RecordNewElm_I(&points[0]);
        status = input->GetPoint(points[1], nullptr, &previous, 1, 0);
    }
    // A status of Deleted means the input object is already gone, and deleting it again would be a
    // double delete. This comes before the life check so that the input is released on that path
    // too.
    if (status != DlgPoint::Deleted)
        delete input;
    // From here on a dead host or page must not be touched, so not even EnableWindow is called.
    if (!host || !*pageAlive)
        return false;
    EnableWindow(true);
    return status == DlgPoint::PointGiven;
}

void DlgShapeHost::RemoveAndDelete(DComp* comp)
{
    if (!comp)
        return;
    // Detached first, so that the document does not keep a pointer to a deleted component. A
    // component without a parent is just deleted, and null is accepted.
    if (comp->m_Parent)
        m_Doc.CompRemove(comp, 0);
    delete comp;
}

void DlgShapeHost::Redraw(DComp* result)
{
    result->DeleteDisplayList();
    m_Doc.Invalidate(0);
}

void DlgShapeHost::ClearShown(DCloud* kept, DCloud* eliminated)
{
    bool removed = !m_Results.empty();
    for (DComp* r : m_Results)
        RemoveAndDelete(r);
    // The pointers are dangling after the loop. The two preview clouds, by contrast, are only
    // emptied and can be filled again; either may be null.
    m_Results.clear();
    for (DCloud* c : {kept, eliminated})
        if (c && c->m_Entity && c->m_Entity->GetNumber() > 0) {
            c->m_Entity->Empty();
            c->DeleteDisplayList();
            removed = true;
        }
    if (removed)
        m_Doc.Invalidate(0);
}

void DlgShapeHost::CommitCloud(DCloud* cloud, float pointSize)
{
    m_Doc.CompInsertUndo(cloud, 0, 3, 0);
    if (cloud->m_ColorScale)
        cloud->m_ColorScale->m_LegendMode = 0;
    cloud->SetRandomColor();
    cloud->SetShadingType(REPR_INSPECTION);
    cloud->m_PointSize = pointSize;
    // The committed cloud is left hidden.
    cloud->SetVisible(false, nullptr);
}

DCloud* DlgShapeHost::NewPreviewCloud()
{
    auto* c = new DCloud();
    // Without a temporary group the cloud has no parent and is held by the caller alone;
    // RemoveAndDelete copes with both cases.
    if (m_Doc.m_GroupTemp)
        m_Doc.m_GroupTemp->Insert(c, 0);
    return c;
}
