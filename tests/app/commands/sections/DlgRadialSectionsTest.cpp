// The radial sections command on documents built in memory: the fan of
// half-planes through a tube, the quadrangle grid, the degenerate axis, the
// axis picked through the point dialog and the settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "app/commands/sections/DlgRadialSections.h"
#include "core/mesh/TopologyTestMeshes.h"
#include "core/meshedit/MeshEditTestMeshes.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/app/commands/sections/SectionTestMeshes.h"
#include "tests/scene/document/DialogFixture.h"
#include "tests/scene/document/FakeView.h"
#include "tests/scene/document/ScriptedPickService.h"

namespace sections_test {
namespace {

using D = ::DlgRadialSections;

class DlgRadialSections : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
    }
    void TearDown() override
    {
        DCompTree::s_PickService = nullptr;
        m_Doc.m_Scenes.Clear();
        m_Doc.m_CurScene = nullptr;
        DialogFixture::TearDown();
    }
    DPolyhedron* Add(topotest::Mesh& m, const char16_t* name)
    {
        auto* comp = new DPolyhedron(m.poly);
        m.poly = nullptr;
        comp->SetName(name);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupMesh, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    }
    void SaveAxis(GPointDouble a, GPointDouble b)
    {
        CIniFile ini{VtnString(u"RadialSections")};
        ini.Save(VtnString(u"m_FirstPoint.zz"), a.z, 5);
        ini.Save(VtnString(u"m_SecondPoint.zz"), b.z, 5);
    }
    DCompTree m_Doc;
};

}  // namespace

// 8 half-planes about the tube's axis: 8 straight lines, each lying in its
// half-plane, 45 degrees apart; OK moves the set into the contours, one
// undo record, and stores the axis.
TEST_F(DlgRadialSections, EightHalfPlanesThroughATubeGiveLinesFortyFiveDegreesApart)
{
    topotest::Mesh m;
    Tube(m, 40, 6);
    Add(m, u"Tube");
    SaveAxis(GPointDouble(0, 0, 0), GPointDouble(0, 0, 10));
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    ASSERT_TRUE(dlg);
    VtnDialogDriver d(*dlg);
    EXPECT_TRUE(d.Visible(IDOK));
    EXPECT_FALSE(d.Visible(D::IDC_MINI_PARAL));
    ASSERT_NE(dlg->AxisMarker(), nullptr);
    EXPECT_EQ(dlg->AxisMarker()->m_Entity->GetNumber(), 33u);
    EXPECT_EQ(d.Text(D::IDC_NB_SECTIONS), "8");
    d.Click(D::IDC_PREVIEW);
    auto* set = dynamic_cast<DSetMultiLine*>(dlg->Preview());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_Parent, m_Doc.m_GroupTemp);
    EXPECT_EQ(set->GetName().ToUtf8(), "Radial sections 1");
    EXPECT_GE(set->m_LineWidth, 4.0f);
    ASSERT_EQ(set->m_Lines->m_Count, 8u);
    std::vector<double> angles;
    for (unsigned long i = 0; i < 8; ++i) {
        const GMultiLine* line = set->m_Lines->GetAt(i);
        ASSERT_GE(line->GetNumber(), 2u);
        const GVertex* v0 = line->GetVertex(0);
        const double angle = std::atan2(v0->y, v0->x);
        for (unsigned long k = 0; k < line->GetNumber(); ++k) {
            const GVertex* v = line->GetVertex(k);
            EXPECT_NEAR(std::atan2(v->y, v->x), angle, 1e-6);
            EXPECT_GT(std::hypot(v->x, v->y), 4.9);
        }
        angles.push_back(angle < 0 ? angle + 2 * M_PI : angle);
    }
    std::sort(angles.begin(), angles.end());
    for (int i = 1; i < 8; ++i)
        EXPECT_NEAR(angles[i] - angles[i - 1], M_PI / 4, 1e-6);
    EXPECT_NE(dlg->Report().find("Element n\xC2\xB0" "1 -> 8 polyline(s) extracted."), std::string::npos);
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    d.Click(IDOK);
    EXPECT_FALSE(dlg->IsWindow());
    ASSERT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 1u);
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.GetAt(0), set);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u) << "the axis marker is gone";
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo + 1);
    CIniFile ini{VtnString(u"RadialSections")};
    EXPECT_EQ(ini.Load(VtnString(u"m_SecondPoint.zz"), 0.0, 5), 10.0);
    EXPECT_EQ(ini.Load(VtnString(u"m_OrigineZ"), 0L, 5), 8L);
}

// Eight lines of 5 points: the pairs (7, 0), (6, 7) ... (0, 1) give 4
// quadrangles each, 32 closed quadrangles of four corners.
TEST_F(DlgRadialSections, EightGridLinesOfFivePointsGiveThirtyTwoQuadrangles)
{
    auto* radial = new TableSimpleOf<GMultiLine>();
    for (int j = 0; j < 8; ++j) {
        auto* line = new GMultiLine();
        for (int k = 0; k < 5; ++k)
            line->InsertLast(GPointDouble(k * std::cos(j * M_PI / 4), k * std::sin(j * M_PI / 4), 0), -1.0f);
        radial->RecordNewElm_I(line);
    }
    TableSimpleOf<GMultiLine>* quads = D::Quadrangles(radial);
    ASSERT_EQ(quads->m_Count, 32u);
    for (unsigned long i = 0; i < quads->m_Count; ++i) {
        const GMultiLine* q = quads->GetAt(i);
        EXPECT_TRUE(q->IsClosed());
        EXPECT_EQ(q->GetNumber(), 5u) << "four corners and the closing copy";
    }
    // The first pair is (line 7, line 0): its first quadrangle starts at the
    // common pole and turns through line 0's second point.
    const GMultiLine* first = quads->GetAt(0);
    EXPECT_NEAR(first->GetVertex(2)->x, 1.0, 1e-12);
    EXPECT_NEAR(first->GetVertex(2)->y, 0.0, 1e-12);
    GMultiLine::DestroyTable(quads, 1);
}

// With parallels through a hemisphere the grid comes out as closed
// quadrangles named "Quadrangular contours"; the spacing edits show then.
TEST_F(DlgRadialSections, ParallelsTurnTheFanIntoQuadrangles)
{
    topotest::Mesh m;
    meshedit_test::Icosphere(m, 4, 10.0);
    meshedit_test::PunchCap(m, GVector3(0, 0, -1), 1.4);
    Add(m, u"Dome");
    SaveAxis(GPointDouble(0, 0, 20), GPointDouble(0, 0, 0));
    {
        CIniFile ini{VtnString(u"RadialSections")};
        ini.Save(VtnString(u"m_FirstPoint.xx"), 0.3, 5);
    }
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    ASSERT_TRUE(dlg);
    VtnDialogDriver d(*dlg);
    d.Click(D::IDC_COMP_PARAL);
    EXPECT_TRUE(d.Visible(D::IDC_MINI_PARAL));
    EXPECT_TRUE(d.Visible(D::IDC_MAXI_LABEL));
    d.SetText(D::IDC_NB_SECTIONS, "12");
    d.SetText(D::IDC_MINI_PARAL, "0.5");
    d.SetText(D::IDC_MAXI_PARAL, "2");
    d.Click(D::IDC_PREVIEW);
    auto* set = dynamic_cast<DSetMultiLine*>(dlg->Preview());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetName().ToUtf8(), "Quadrangular contours 1");
    ASSERT_GT(set->m_Lines->m_Count, 12u);
    EXPECT_EQ(set->m_Lines->m_Count % 12, 0u) << "every ring gives one quadrangle per pair of spokes";
    for (unsigned long i = 0; i < set->m_Lines->m_Count; ++i)
        EXPECT_TRUE(set->m_Lines->GetAt(i)->IsClosed());
    d.Click(IDCANCEL);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 0u);
}

// Both stored points at the origin: only "Define axis" and Cancel show, and
// a beep; OK then stores nothing of the axis.
TEST_F(DlgRadialSections, EqualAxisPointsHideEveryComputingControlAndBeep)
{
    topotest::Mesh m;
    Tube(m, 20, 3);
    Add(m, u"Tube");
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    ASSERT_TRUE(dlg);
    VtnDialogDriver d(*dlg);
    EXPECT_EQ(m_Backend->Beeps().size(), 1u);
    for (int id : {int(D::IDC_NB_LABEL), int(D::IDC_NB_SECTIONS), int(D::IDC_COMP_PARAL), int(D::IDC_MINI_LABEL),
                   int(D::IDC_MINI_PARAL), int(D::IDC_MAXI_LABEL), int(D::IDC_MAXI_PARAL), int(IDOK),
                   int(D::IDC_PREVIEW)})
        EXPECT_FALSE(d.Visible(id)) << id;
    EXPECT_TRUE(d.Visible(D::IDC_DEFINE_AXIS));
    EXPECT_TRUE(d.Visible(IDCANCEL));
    EXPECT_EQ(dlg->AxisMarker()->m_Entity->GetNumber(), 1u);
    EXPECT_EQ(dlg->AxisMarker()->m_ArrowCount, 0);
    dlg->OnOK();  // Enter in the dialog
    EXPECT_FALSE(dlg->IsWindow());
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 0u);
    CIniFile ini{VtnString(u"RadialSections")};
    EXPECT_EQ(ini.Load(VtnString(u"m_SecondPoint.zz"), -1.0, 5), -1.0) << "equal points are not stored";
    EXPECT_EQ(ini.Load(VtnString(u"m_OrigineZ"), 0L, 5), 8L);
}

// The cut divides the turn by the count: 0 is refused at OK, and a stored
// count out of range comes back within 1 to 32766.
TEST_F(DlgRadialSections, ZeroSectionsIsRefusedAndAStoredCountIsClamped)
{
    topotest::Mesh m;
    Tube(m, 20, 3);
    Add(m, u"Tube");
    SaveAxis(GPointDouble(0, 0, 0), GPointDouble(0, 0, 10));
    {
        CIniFile ini{VtnString(u"RadialSections")};
        ini.Save(VtnString(u"m_OrigineZ"), 0, 5);
    }
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    ASSERT_TRUE(dlg);
    VtnDialogDriver d(*dlg);
    EXPECT_EQ(d.Text(D::IDC_NB_SECTIONS), "1");
    d.SetText(D::IDC_NB_SECTIONS, "0");
    Script().AnswerMessageBox(IDOK, "");
    d.Click(IDOK);
    EXPECT_TRUE(dlg->IsWindow()) << "0 sections is refused";
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 0u);
    d.Click(IDCANCEL);
}

// "Define axis" picks two points through the point dialog; a failed second
// pick keeps the previous second point, the marker is rebuilt anyway.
TEST_F(DlgRadialSections, DefineAxisPicksTwoPointsAndAFailedSecondKeepsThePrevious)
{
    topotest::Mesh m;
    Tube(m, 20, 3);
    Add(m, u"Tube");
    FakeView view;
    view.m_Tree = &m_Doc;
    // Seen along X, free points land in the plane x = 0 through the centre.
    view.m_ViewDir = GVector3(1, 0, 0);
    view.m_Center = GPointDouble(0, 0, 0);
    view.m_Radius = 100;
    {
        CIniFile ini{VtnString(u"DlgPoint")};
        ini.Save(VtnString(u"m_VrtxEnd"), 0, 5);
        ini.Save(VtnString(u"m_Intersection"), 0, 5);
    }
    m_Doc.m_Scenes.RecordNewElm_I(&view);
    m_Doc.m_CurScene = &view;
    ScriptedLoop loop;
    loop.m_View = &view;
    DCompTree::s_PickService = &loop;
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    ASSERT_TRUE(dlg);
    loop.m_Steps = {{0, GPointDouble(0, 40, 1)}, {0, GPointDouble(0, 40, 9)}};
    VtnDialogDriver(*dlg).Click(D::IDC_DEFINE_AXIS);
    EXPECT_NEAR(dlg->m_FirstPoint.z, 1.0, 1e-9);
    EXPECT_NEAR(dlg->m_SecondPoint.z, 9.0, 1e-9);
    EXPECT_TRUE(dlg->AxisDefined());
    EXPECT_TRUE(VtnDialogDriver(*dlg).Visible(IDOK));
    EXPECT_EQ(dlg->AxisMarker()->m_Entity->GetNumber(), 33u);
    EXPECT_TRUE(VtnDialogDriver(*dlg).Enabled(D::IDC_DEFINE_AXIS));
    loop.m_Steps = {{0, GPointDouble(0, 40, 3)}, {1, GPointDouble()}};
    VtnDialogDriver(*dlg).Click(D::IDC_DEFINE_AXIS);
    EXPECT_NEAR(dlg->m_FirstPoint.z, 3.0, 1e-9);
    EXPECT_NEAR(dlg->m_SecondPoint.z, 9.0, 1e-9);
    EXPECT_EQ(dlg->AxisMarker()->m_Entity->GetVertex(1)->z, 9.0);
    VtnDialogDriver(*dlg).Click(IDCANCEL);
}

}  // namespace sections_test
