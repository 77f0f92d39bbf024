// The freehand planar section on documents built in memory: scripted clicks
// on a sphere give no section for one point, the plane holding the view
// direction for two, the best plane for three; Backspace, Enter, OK
// Continue and Escape.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/commands/sections/DlgPlanarFreehand.h"
#include "core/meshedit/MeshEditTestMeshes.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"
#include "tests/scene/document/FakeView.h"
#include "tests/scene/document/ScriptedPickService.h"

namespace sections_test {
namespace {

using D = ::DlgPlanarFreehand;

class DlgPlanarFreehand : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
        m_View.m_Tree = &m_Doc;
        m_View.m_ViewDir = GVector3(0, 0, -1);
        m_View.m_Radius = 100;
        m_Doc.m_Scenes.RecordNewElm_I(&m_View);
        m_Doc.m_CurScene = &m_View;
        m_Loop.m_View = &m_View;
        DCompTree::s_PickService = &m_Loop;
        topotest::Mesh m;
        meshedit_test::Icosphere(m, 4, 10.0);
        m_Ball = new DPolyhedron(m.poly);
        m.poly = nullptr;
        m_Ball->SetName(u"Ball");
        m_Doc.CompInsert(m_Ball, 0, m_Doc.m_GroupMesh, 0);
        m_Doc.SelectionInsert(m_Ball);
    }
    void TearDown() override
    {
        DCompTree::s_PickService = nullptr;
        m_Doc.m_Scenes.Clear();
        m_Doc.m_CurScene = nullptr;
        DialogFixture::TearDown();
    }
    // The running panel, null when none.
    D* Running()
    {
        for (unsigned long i = 0; i < m_Doc.m_RunningCmds.m_Count; ++i)
            if (auto* d = dynamic_cast<D*>(m_Doc.m_RunningCmds.GetAt(i)))
                return d;
        return nullptr;
    }
    // What the panel shows at each wait of the loop.
    struct Seen {
        size_t points;
        std::vector<std::vector<GPointDouble>> lines;
    };
    void Record()
    {
        m_Loop.m_OnCall = [this] {
            D* d = Running();
            Seen s{d ? d->Points().size() : 0, {}};
            if (d && d->Preview())
                for (unsigned long i = 0; i < d->Preview()->m_Lines->m_Count; ++i) {
                    std::vector<GPointDouble> pts;
                    const GMultiLine* l = d->Preview()->m_Lines->GetAt(i);
                    for (unsigned long k = 0; k < l->GetNumber(); ++k)
                        pts.push_back(*l->GetVertex(k));
                    s.lines.push_back(pts);
                }
            m_Seen.push_back(s);
        };
    }
    FakeView m_View;
    ScriptedLoop m_Loop;
    DCompTree m_Doc;
    DPolyhedron* m_Ball = nullptr;
    std::vector<Seen> m_Seen;
};

}  // namespace

// Seen from above: one point shows nothing; two give the vertical plane
// through them (y = 0, a great circle); three on a ring of radius 3 give
// the horizontal plane through them (a circle of radius 3); Backspace goes
// back to the vertical plane; Escape leaves nothing.
TEST_F(DlgPlanarFreehand, OneTwoThreePointsAndBackspace)
{
    Record();
    m_Loop.m_Steps = {{0, GPointDouble(-3, 0, 0)}, {0, GPointDouble(3, 0, 0)}, {0, GPointDouble(0, 3, 0)},
                      {4, GPointDouble()},         {1, GPointDouble()}};
    D::Command(m_Doc);
    ASSERT_EQ(m_Seen.size(), 5u);
    EXPECT_EQ(m_Seen[1].points, 1u);
    EXPECT_TRUE(m_Seen[1].lines.empty()) << "one point: no section";
    for (int k : {2, 4}) {
        ASSERT_EQ(m_Seen[k].lines.size(), 1u) << k;
        for (const GPointDouble& p : m_Seen[k].lines[0])
            EXPECT_NEAR(p.y, 0.0, 1e-6) << k;
    }
    EXPECT_EQ(m_Seen[4].points, 2u);
    ASSERT_EQ(m_Seen[3].lines.size(), 1u);
    const double z0 = m_Seen[3].lines[0][0].z;
    EXPECT_GT(std::fabs(z0), 9.0) << "the points lie on the sphere";
    for (const GPointDouble& p : m_Seen[3].lines[0]) {
        EXPECT_NEAR(p.z, z0, 0.2);
        EXPECT_NEAR(std::hypot(p.x, p.y), 3.0, 0.3);
    }
    EXPECT_EQ(Running(), nullptr) << "Escape closes the panel";
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 0u);
}

// Enter stores the section: one polyline becomes a "Section" named after the
// one source, one undo record. A click beside the mesh keeps its point.
TEST_F(DlgPlanarFreehand, EnterStoresTheSectionNamedAfterItsSource)
{
    Record();
    m_Loop.m_Steps = {{0, GPointDouble(-3, 0, 0)}, {0, GPointDouble(30, 0, 0)}, {2, GPointDouble()}};
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    D::Command(m_Doc);
    ASSERT_EQ(m_Seen.size(), 3u);
    ASSERT_EQ(m_Seen[2].points, 2u);
    EXPECT_EQ(Running(), nullptr);
    ASSERT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 1u);
    auto* line = dynamic_cast<DMultiLine*>(m_Doc.m_GroupContour->m_Children.GetAt(0));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetName().ToUtf8(), "Section 1 Ball");
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo + 1);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
}

// OK Continue (clicked while the loop waits) stores the first section and
// starts anew: the next clicks make a second section, stored by OK.
TEST_F(DlgPlanarFreehand, OkContinueStoresAndStartsANewSection)
{
    int calls = 0;
    m_Loop.m_OnCall = [&] {
        ++calls;
        if (calls == 3) {
            VtnDialogDriver(*Running()).Click(D::IDC_OK_CONTINUE);
            EXPECT_TRUE(Running()->Points().empty());
        }
        if (calls == 5)
            VtnDialogDriver(*Running()).Click(IDOK);
    };
    m_Loop.m_Steps = {{0, GPointDouble(-3, 0, 0)}, {0, GPointDouble(3, 0, 0)}, {0, GPointDouble(0, -3, 0)},
                      {0, GPointDouble(0, 3, 0)},  {6, GPointDouble()}};
    D::Command(m_Doc);
    EXPECT_EQ(Running(), nullptr);
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 2u);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
}

TEST_F(DlgPlanarFreehand, NothingToCutEndsAtOnce)
{
    m_Doc.SelectionClear();
    D::Command(m_Doc);
    EXPECT_EQ(Running(), nullptr);
    EXPECT_TRUE(m_Loop.m_Steps.empty());
}

}  // namespace sections_test
