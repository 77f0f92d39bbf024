#include "app/commands/alignment/DlgBestShape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/commands/alignment/DlgBestCircleTab.h"
#include "app/commands/alignment/DlgBestCylinderTab.h"
#include "app/commands/alignment/DlgBestLineTab.h"
#include "app/commands/alignment/DlgBestPlaneTab.h"
#include "app/commands/alignment/DlgBestShapeTab.h"
#include "app/commands/alignment/DlgBestSphereTab.h"
#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/Util1.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdAliveToken.h"
#include "scene/annotation/CmdText.h"
#include "scene/annotation/DlgGenericLabel.h"
#include "scene/colorscale/ColorGradient.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/components/DSurf.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/Preference.h"
#include "scene/document/UndoScope.h"

namespace {

const CmdTextEntry kTexts[] = {
    {DlgBestShape::IdsNeedPoints, "Error ! You need at least 3 non duplicated points\n to calculate a plane !"},
    {DlgBestShape::IdsEliminating, "Eliminating %d points: the %.1f%% worse"},
    {DlgBestShape::IdsFitError, "An error occured while computing with these parameters!"},
    {DlgBestShape::IdsCalculation,
     "Calculation with %d points; Distance of the worse point used for computation: %.3g; Standard deviation "
     "distance: %.3g"},
    {266, "Best plane"},
    {297, "Best plane points"},
    {298, "Best plane eliminated points"},
    {309, "Best circle"},
    {310, "Best sphere"},
    {379, "Best cylinder"},
    {429, "Best cylinder points"},
    {430, "Cylinder eliminated points"},
    {431, "Best circle points"},
    {432, "Circle eliminated points"},
    {433, "Best sphere points"},
    {434, "Sphere eliminated points"},
    {DlgBestShape::IdsPlane, "Plane"},
    {DlgBestShape::IdsCylinder, "Cylinder"},
    {DlgBestShape::IdsCircle, "Circle"},
    {DlgBestShape::IdsSphere, "Sphere"},
    {DlgBestShape::IdsLine, "Line"},
};

// The range of a cloud's values (0, 0 without values).
void Range(DCloud* comp, float& lo, float& hi)
{
    lo = hi = 0.0f;
    if (comp && comp->m_Entity)
        comp->m_Entity->GetGradientRange(lo, hi);
}

bool HasValues(DCloud* comp)
{
    if (!comp || !comp->m_Entity)
        return false;
    const short type = comp->m_Entity->GetType();
    return type == 1 || type == 3;
}

void NewScale(DCloud* comp, ColorGradient* scale, uint8_t legend)
{
    VtnDeleteColorScale(comp->m_ColorScale);
    scale->m_LegendMode = legend;
    comp->m_ColorScale = scale;
    comp->DeleteDisplayList();
    comp->SetShadingType(REPR_INSPECTION);
}

}  // namespace

std::string DlgBestShape::Text(int id) { return CmdText::Load(id, kTexts); }

VtnString DlgBestShape::Name(int id) { return VtnString::FromUtf8(Text(id).c_str()); }

std::unique_ptr<DlgBestShape> DlgBestShape::Start(DCompTree& doc)
{
    auto dialog = std::make_unique<DlgBestShape>(doc);
    if (!dialog->Gather()) {
        VtnUi::MessageBox(Text(IdsNeedPoints), MB_OK | MB_ICONERROR);
        return nullptr;
    }
    dialog->Create();
    dialog->ShowWindow(true);
    return dialog;
}

DlgBestShape::DlgBestShape(DCompTree& doc) : DlgShapeHost(IDD, "Best shape", doc, u"DlgBestShape")
{
    m_WorstCloud = NewPreviewCloud();
    m_BestCloud = NewPreviewCloud();
    for (DCloud* c : {m_WorstCloud, m_BestCloud})
        c->m_PointSize = 5.0f;

    m_PlanePage = std::make_unique<DlgBestPlaneTab>(this);
    m_CylinderPage = std::make_unique<DlgBestCylinderTab>(this);
    m_CirclePage = std::make_unique<DlgBestCircleTab>(this);
    m_SpherePage = std::make_unique<DlgBestSphereTab>(this);
    m_LinePage = std::make_unique<DlgBestLineTab>(this);

    AddTab(IDC_TAB);
    AddLabel(IDC_INTENSITY_TEXT, "", VtnStyleGrow);
    AddSlider(IDC_INTENSITY, VtnStyleGrow);
    AddLabel(IDC_STATUS, "\n", VtnStyleGrow).Extent(184, 16);
    AddCheckBox(IDC_ONE_PER_ENTITY, "One best shape per selected entity", VtnStyleHidden);
    AddGroupBox(IDC_GROUP_PROBE, "CMM touch probe compensation");
    AddCheckBox(IDC_COMPENSATE, "Compensate ball radius", 0, IDC_GROUP_PROBE);
    AddEdit(IDC_PROBE_RADIUS, VtnStyleHidden | VtnStyleSameRow, IDC_GROUP_PROBE).Extent(40);
    AddButton(IDC_NEXT_SOLUTION, "Next solution", VtnStyleSameRow, IDC_GROUP_PROBE);
    AddGroupBox(IDC_GROUP_HIGHLIGHT, "Highlight points");
    AddRadio(IDC_HIGHLIGHT_BEST, "BEST points", VtnStyleGroup, IDC_GROUP_HIGHLIGHT);
    AddRadio(IDC_HIGHLIGHT_WORST, "WORST points.", VtnStyleSameRow, IDC_GROUP_HIGHLIGHT);
    AddGroupBox(IDC_GROUP_CREATE, "Create clouds", VtnStyleSameRow);
    AddCheckBox(IDC_CREATE_BEST, "BEST points", 0, IDC_GROUP_CREATE);
    AddCheckBox(IDC_CREATE_WORST, "WORST points", VtnStyleSameRow, IDC_GROUP_CREATE);
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
    AddButton(IDC_MAKE_LABEL, "Make Label", VtnStyleSameRow);

    OnScroll(IDC_INTENSITY, [this] { OnSliderDraw(); });
    OnScrollEnd(IDC_INTENSITY, [this] { OnSliderReleased(); });
    OnClicked(IDC_HIGHLIGHT_BEST, [this] { OnHighlightBest(); });
    OnClicked(IDC_HIGHLIGHT_WORST, [this] { OnHighlightWorst(); });
    OnClicked(IDC_COMPENSATE, [this] { OnCompensate(); });
    OnChanged(IDC_PROBE_RADIUS, [this] { OnChangeProbeRadius(); });
    OnClicked(IDC_NEXT_SOLUTION, [this] { OnNextSolution(); });
    OnClicked(IDC_ONE_PER_ENTITY, [this] { OnOneShapePerEntity(); });
    OnClicked(IDC_MAKE_LABEL, [this] { OnMakeLabel(); });
}

DlgBestShape::~DlgBestShape()
{
    EndInDestructor();
    m_CylinderPage.reset();
    m_PlanePage.reset();
    m_CirclePage.reset();
    m_SpherePage.reset();
    m_LinePage.reset();
    RemoveAndDelete(m_WorstCloud);
    RemoveAndDelete(m_BestCloud);
    m_WorstCloud = m_BestCloud = nullptr;
}

void DlgBestShape::OnStop()
{
    if (m_CurrentPage)
        m_CurrentPage->OnPageHidden();
    m_CurrentPage = nullptr;
    for (GCloud* c : m_EntityClouds)
        delete c;
    m_EntityClouds.clear();
    delete m_Cloud;
    m_Cloud = nullptr;
    for (DComp* r : m_Results)
        RemoveAndDelete(r);
    m_Results.clear();
    RemoveAndDelete(m_WorstCloud);
    RemoveAndDelete(m_BestCloud);
    m_WorstCloud = m_BestCloud = nullptr;
    m_Doc.RePaint(2);
}

void DlgBestShape::OnDestroy()
{
    for (VtnDialog* page : {static_cast<VtnDialog*>(m_PlanePage.get()), static_cast<VtnDialog*>(m_CylinderPage.get()),
                            static_cast<VtnDialog*>(m_CirclePage.get()), static_cast<VtnDialog*>(m_SpherePage.get()),
                            static_cast<VtnDialog*>(m_LinePage.get())})
        if (page)
            page->DestroyWindow();
}

bool DlgBestShape::Gather()
{
    delete m_Cloud;
    m_Cloud = new GCloud(0);
    const int count = m_Doc.GetCloudFromSel(*m_Cloud, 0xFFFFFFFFul, 0.0f, 0, nullptr, &m_PointSize);
    if (count <= 0 || m_Cloud->GetNumber() == 0)
        return false;
    if (!(m_PointSize >= 1.0f))
        m_PointSize = 1.0f;
    return true;
}

DlgBestShapeTab* DlgBestShape::Page(int index) const
{
    switch (index) {
    case PagePlane: return m_PlanePage.get();
    case PageCylinder: return m_CylinderPage.get();
    case PageCircle: return m_CirclePage.get();
    case PageSphere: return m_SpherePage.get();
    case PageLine: return m_LinePage.get();
    default: return nullptr;
    }
}

bool DlgBestShape::OnInitDialog()
{
    SetRange(IDC_INTENSITY, 0, 100);
    VtnDialog::OnInitDialog();
    InitCompensation();

    for (unsigned long i = 0; i < m_Doc.m_SelCloud.m_Count; ++i)
        if (GCloud* c = m_Doc.GetCloudsFromCloud(m_Doc.m_SelCloud.GetAt(i), 0.0f, 1, nullptr, &m_PointSize))
            m_EntityClouds.push_back(c);
    for (unsigned long i = 0; i < m_Doc.m_SelPoly.m_Count; ++i)
        if (GCloud* c = m_Doc.GetCloudsFromPoly(m_Doc.m_SelPoly.GetAt(i), 0.0f, 0, nullptr, &m_PointSize))
            m_EntityClouds.push_back(c);
    for (unsigned long i = 0; i < m_Doc.m_SelMultiLine.m_Count; ++i)
        if (GCloud* c = m_Doc.GetCloudsFromMultiLine(m_Doc.m_SelMultiLine.GetAt(i), 0.0f, 0, nullptr, &m_PointSize))
            m_EntityClouds.push_back(c);
    for (unsigned long i = 0; i < m_Doc.m_SelSurf.m_Count; ++i)
        if (GCloud* c = m_Doc.GetCloudsFromSurf(m_Doc.m_SelSurf.GetAt(i), 0.0f, 0, nullptr, &m_PointSize))
            m_EntityClouds.push_back(c);
    for (unsigned long i = 0; i < m_Doc.m_SelSetMultiLine.m_Count; ++i)
        if (GCloud* c =
                m_Doc.GetCloudsFromSetMultiLine(m_Doc.m_SelSetMultiLine.GetAt(i), 0.0f, 0, nullptr, &m_PointSize))
            m_EntityClouds.push_back(c);

    const unsigned long points = m_Doc.m_SelPoint.m_Count;
    if (points > 0) {
        unsigned sum = 0;
        for (unsigned long i = 0; i < points; ++i) {
            const float size = m_Doc.m_SelPoint.GetAt(i)->m_PointSize;
            sum = static_cast<unsigned>(sum + (size > 0.0f && size < 1e6f ? size : 0.0f));
        }
        m_PointSize = static_cast<float>(sum / points);
    } else {
        m_PointSize = static_cast<float>(PrefGlobal.m_SizeSetOfPoints);
    }
    if (!(m_PointSize >= 1.0f))
        m_PointSize = 1.0f;
    ShowItem(IDC_ONE_PER_ENTITY, m_EntityClouds.size() >= 2);

    AttachTabs();
    m_Tabs.AddPage(*m_PlanePage, Text(IdsPlane), 0);
    m_Tabs.AddPage(*m_CylinderPage, Text(IdsCylinder), 1);
    m_Tabs.AddPage(*m_CirclePage, Text(IdsCircle), 2);
    m_Tabs.AddPage(*m_SpherePage, Text(IdsSphere), 3);
    m_Tabs.AddPage(*m_LinePage, Text(IdsLine), 8);
    if (m_Cloud && m_Cloud->GetNumber() < 3) {
        m_Tabs.SelectTab(PageLine);
        for (int i = PagePlane; i <= PageSphere; ++i)
            m_Tabs.EnableTab(i, false);
    } else {
        OnPageSelected(PagePlane);
    }
    OnSliderDraw();
    return true;
}

void DlgBestShape::ShowPage(int index, bool shown)
{
    if (DlgBestShapeTab* page = Page(index)) {
        if (shown)
            page->OnPageShown();
        else
            page->OnPageHidden();
    }
}

void DlgBestShape::UpdateCurrentPage() { m_CurrentPage->UpdateResult(); }

void DlgBestShape::NextSolutionOfCurrentPage() { m_CurrentPage->NextSolution(); }

void DlgBestShape::DoDataExchange(VtnDataExchange& dx)
{
    dx.Slider(IDC_INTENSITY, m_Intensity);
    dx.Text(IDC_INTENSITY_TEXT, m_IntensityText);
    dx.Radio(IDC_HIGHLIGHT_BEST, m_Highlight);
    ExchangeProbe(dx);
    dx.Check(IDC_CREATE_BEST, m_CreateBest);
    dx.Check(IDC_CREATE_WORST, m_CreateWorst);
    if (dx.IsSaving())
        m_Intensity = std::clamp(m_Intensity, 0, 100);
}

unsigned DlgBestShape::EliminateFor(unsigned long n) const
{
    // Below 3 points nothing can be left out (the line page may fit 2).
    if (n < 3)
        return 0;
    const int intensity = std::clamp(m_Intensity, 0, 100);
    const unsigned long count = n * static_cast<unsigned long>(intensity) / 100ul;
    return static_cast<unsigned>(std::min(count, n - 3));
}

void DlgBestShape::OnSliderDraw()
{
    if (!UpdateData(true))
        return;
    const unsigned long n = m_Cloud ? m_Cloud->GetNumber() : 0;
    m_Eliminate = EliminateFor(n);
    char text[160];
    const unsigned long percent = n ? static_cast<unsigned long>(m_Eliminate) * 100ul / n : 0;
    std::snprintf(text, sizeof text, Text(IdsEliminating).c_str(), static_cast<int>(m_Eliminate),
                  static_cast<double>(percent));
    m_IntensityText = text;
    UpdateData(false);
}

void DlgBestShape::OnSliderReleased()
{
    OnSliderDraw();
    if (m_CurrentPage)
        m_CurrentPage->Compute();
}

void DlgBestShape::OnHighlightBest()
{
    UpdateData(true);
    if (m_BestCloud)
        m_BestCloud->SetVisible(false, nullptr);
    if (m_WorstCloud)
        m_WorstCloud->SetInvisible(false, nullptr);
    m_Doc.Invalidate(0);
}

void DlgBestShape::OnHighlightWorst()
{
    UpdateData(true);
    if (m_WorstCloud)
        m_WorstCloud->SetVisible(false, nullptr);
    if (m_BestCloud)
        m_BestCloud->SetInvisible(false, nullptr);
    m_Doc.Invalidate(0);
}

void DlgBestShape::OnOneShapePerEntity()
{
    m_OnePerEntity = m_OnePerEntity ? 0 : 1;
    if (m_CurrentPage) {
        if (m_OnePerEntity)
            m_CurrentPage->UseSeveralShapes();
        else
            m_CurrentPage->UseOneShape();
    }
    UpdateData(true);
    if (m_CurrentPage)
        m_CurrentPage->Compute();
}

void DlgBestShape::ClearResults() { ClearShown(m_BestCloud, m_WorstCloud); }

void DlgBestShape::ColourPreviews() { ColourDeviationClouds(m_BestCloud, m_WorstCloud); }

void DlgBestShape::ColourDeviationClouds(DCloud* kept, DCloud* eliminated)
{
    if (!HasValues(kept))
        return;
    float lo, hi;
    Range(kept, lo, hi);
    const float d = std::max(std::fabs(lo), std::fabs(hi));
    auto* scale = new ColorGradient();
    scale->InitGradient2(-d, d);
    NewScale(kept, scale, 1);
    if (eliminated && eliminated->m_Entity && eliminated->m_Entity->GetNumber() > 0 && HasValues(eliminated)) {
        Range(eliminated, lo, hi);
        const float e = std::max(std::fabs(lo), std::fabs(hi));
        auto* outer = new ColorGradient();
        outer->InitGradient4(-e, e);
        if (outer->GetPegCount() > 2) {
            const ColorArrow p1 = outer->GetPeg(1), p2 = outer->GetPeg(2);
            outer->SetPeg(1, p1.m_ColBefore, p1.m_ColAfter, outer->GetPosFromVal(d));
            outer->SetPeg(2, p2.m_ColBefore, p2.m_ColAfter, outer->GetPosFromVal(-d));
        }
        NewScale(eliminated, outer, 1);
    }
}

void DlgBestShape::ShowResults()
{
    UpdateData(false);
    for (DComp* r : m_Results) {
        if (m_Doc.m_Root)
            r->MakeGenericName(*m_Doc.m_Root, nullptr, nullptr, 0);
        if (m_Doc.m_GroupTemp && !r->m_Parent)
            m_Doc.m_GroupTemp->Insert(r, 0);
    }
    if (!m_Results.empty())
        m_Doc.Invalidate(0);
    if (m_Highlight == 0)
        OnHighlightBest();
    else
        OnHighlightWorst();
    ColourPreviews();
    if (m_Compensate && IsWindowVisible() && m_CurrentPage && m_ProbeRadius != 0.0f)
        m_CurrentPage->UpdateResult();
}

void DlgBestShape::OnOK()
{
    if (!UpdateData(true))
        return;
    Commit();
}

void DlgBestShape::Commit()
{
    UndoScope step(m_Doc);
    for (DComp* r : m_Results)
        m_Doc.CompInsertUndo(r, 0, 1, 0);
    m_Results.clear();
    if (m_ProbeRadius != 0.0f && m_Compensate)
        SaveProbeRadius();
    if (!m_BestCloud->m_Entity || m_BestCloud->m_Entity->GetNumber() == 0)
        m_CreateBest = 0;
    if (!m_WorstCloud->m_Entity || m_WorstCloud->m_Entity->GetNumber() == 0)
        m_CreateWorst = 0;
    if (m_CreateBest && m_CreateWorst && HasValues(m_BestCloud) && HasValues(m_WorstCloud)) {
        float lo1, hi1, lo2, hi2;
        Range(m_BestCloud, lo1, hi1);
        Range(m_WorstCloud, lo2, hi2);
        for (DCloud* c : {m_BestCloud, m_WorstCloud}) {
            auto* scale = new ColorGradient();
            scale->InitGradient2(std::min(lo1, lo2), std::max(hi1, hi2));
            NewScale(c, scale, 0);
        }
    }
    DCloud** clouds[2] = {&m_BestCloud, &m_WorstCloud};
    const int create[2] = {m_CreateBest, m_CreateWorst};
    for (int k = 0; k < 2; ++k) {
        if (!create[k])
            continue;
        CommitCloud(*clouds[k], m_PointSize);
        *clouds[k] = nullptr;
    }
    step.Close();
    Stop();
}

void DlgBestShape::OnMakeLabel()
{
    DlgBestShapeTab* page = m_CurrentPage;
    if (!page)
        return;
    const int kind = page->ShapeKind();
    const CmdAliveToken alive = AliveToken();
    for (size_t i = 0; i < m_Results.size(); ++i) {
        const GPointDouble anchor = i < page->m_Anchors.size() ? page->m_Anchors[i] : GPointDouble();
        DlgGenericLabel label(anchor, static_cast<LabelType>(kind), &m_Doc, nullptr);
        page->AddLabelInfo(&label, static_cast<unsigned>(i));
        DComp* shape = m_Results[i];
        const float rgb[3] = {shape->m_Red, shape->m_Green, shape->m_Blue};
        shape->SetColors(0xFFul);
        m_Doc.Invalidate(0);
        const int result = label.DoModal();
        if (!alive)
            return;
        shape->SetColors(rgb[0], rgb[1], rgb[2]);
        m_Doc.Invalidate(0);
        if (result != IDOK)
            return;
    }
    Commit();
}

double DlgBestShape::SnapToAccuracy(double x)
{
    const double a = Util1::AbsoluteAccuracyGet();
    return a > 0.0 ? std::floor(x / a) * a : x;
}

namespace {

enum : int { ID_BEST_SHAPE = 32975 };

void OnBestShape(WndChild& child)
{
    auto dialog = DlgBestShape::Start(*child.GetTree());
    if (!dialog)
        return;
    dialog->DeleteOnClose();
    dialog.release();
}

void OnUpdateBestShape(WndChild& child, VtnCmdUI& ui) { ui.Enable(child.GetTree()->m_Sel.m_Count > 0); }

const CommandRegistration s_BestShape(ID_BEST_SHAPE, &OnBestShape, &OnUpdateBestShape);

}  // namespace
