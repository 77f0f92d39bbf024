// The planar intersection commands (32895, and 33013 on the toolbar) sent to
// a project's window in memory: plane and line, two perpendicular planes,
// parallel planes, and the hand-over to the mesh intersection.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "app/commands/construction/PlanarIntersection.h"
#include "app/shell/WndChild.h"
#include "core/meshedit/MeshEditTestMeshes.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GPointComp.h"
#include "core/runtime/GVertex.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"

namespace {

class PlanarIntersection : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        m_Child = std::make_unique<WndChild>();
        m_Doc = m_Child->GetTree();
    }
    void TearDown() override
    {
        m_Child.reset();
        DialogFixture::TearDown();
    }
    DMultiLine* Line(std::initializer_list<GPointDouble> points)
    {
        auto* line = new GMultiLine();
        for (const GPointDouble& p : points)
            line->InsertLast(p, -1.0f);
        auto* comp = new DMultiLine(line);
        m_Doc->CompInsert(comp, 0, m_Doc->m_GroupContour, 0);
        m_Doc->SelectionInsert(comp);
        return comp;
    }
    // A square in the plane z = h (0..4 in x and y).
    DMultiLine* Square(double h, double x0 = 0)
    {
        return Line({{x0, 0, h}, {x0 + 4, 0, h}, {x0 + 4, 4, h}, {x0, 4, h}});
    }
    bool Enabled(int id)
    {
        VtnCmdUI ui(id, true);
        EXPECT_TRUE(m_Child->OnUpdate(ui)) << id;
        return ui.IsEnabled();
    }
    DComp* Last() { return m_Doc->m_GroupContour->m_Children.GetAt(m_Doc->m_GroupContour->m_Children.m_Count - 1); }
    std::unique_ptr<WndChild> m_Child;
    DCompTree* m_Doc = nullptr;
};

}  // namespace

TEST_F(PlanarIntersection, PlaneAndLineGiveOnePointNamedIntersection)
{
    Square(2.0);
    Line({{1, 1, -5}, {1, 1, 5}});
    EXPECT_TRUE(Enabled(32895));
    const unsigned long undo = m_Doc->m_UndoStack.m_Count;
    EXPECT_EQ(m_Child->OnCommand(32895u), 1);
    auto* point = dynamic_cast<DPoint*>(Last());
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->GetName().ToUtf8(), "Intersection");
    EXPECT_NEAR(point->m_Entity->x, 1.0, 1e-9);
    EXPECT_NEAR(point->m_Entity->y, 1.0, 1e-9);
    EXPECT_NEAR(point->m_Entity->z, 2.0, 1e-9);
    EXPECT_EQ(m_Doc->m_UndoStack.m_Count, undo + 1);
}

// z = 2 (x from 0 to 4) and x = 3 (a square in the plane x = 3 with z from
// 0 to 4 and y from -2 to 6): the common line x = 3, z = 2, covered along y
// by both polylines, from -2 to 6.
TEST_F(PlanarIntersection, PerpendicularPlanesGiveASegmentCoveringBoth)
{
    Square(2.0);
    Line({{3, -2, 0}, {3, 6, 0}, {3, 6, 4}, {3, -2, 4}});
    EXPECT_EQ(m_Child->OnCommand(32895u), 1);
    auto* seg = dynamic_cast<DMultiLine*>(Last());
    ASSERT_NE(seg, nullptr);
    ASSERT_EQ(seg->m_Entity->GetNumber(), 2u);
    const GVertex* a = seg->m_Entity->GetVertex(0);
    const GVertex* b = seg->m_Entity->GetVertex(1);
    EXPECT_NEAR(a->x, 3, 1e-9);
    EXPECT_NEAR(a->z, 2, 1e-9);
    EXPECT_NEAR(b->x, 3, 1e-9);
    EXPECT_NEAR(std::min(a->y, b->y), -2, 1e-9);
    EXPECT_NEAR(std::max(a->y, b->y), 6, 1e-9);
}

TEST_F(PlanarIntersection, ParallelPlanesAreTold)
{
    Square(0.0);
    Square(3.0, 10);
    const unsigned long count = m_Doc->m_GroupContour->m_Children.m_Count;
    Script().AnswerMessageBox(IDOK, "Failure while calculating intersection !");
    EXPECT_EQ(m_Child->OnCommand(32895u), 1);
    EXPECT_EQ(m_Doc->m_GroupContour->m_Children.m_Count, count);
}

// Four polylines: 32895 is off; 33013 only with two meshes selected too, and
// then it runs the mesh intersection (which first asks about tangency).
TEST_F(PlanarIntersection, FourPolylinesAndTwoMeshesSendTheToolbarCommandToTheMeshIntersection)
{
    for (int i = 0; i < 4; ++i)
        Square(i);
    EXPECT_FALSE(Enabled(32895));
    EXPECT_FALSE(Enabled(33013));
    for (double centre : {0.0, 5.0}) {
        topotest::Mesh m;
        meshedit_test::Icosphere(m, 2, 4.0);
        for (unsigned long i = 0; i < m.poly->m_Vertices.GetCount(); ++i)
            m.poly->m_Vertices.GetAt(i)->x += centre;
        auto* comp = new DPolyhedron(m.poly);
        m.poly = nullptr;
        m_Doc->CompInsert(comp, 0, m_Doc->m_GroupMesh, 0);
        m_Doc->SelectionInsert(comp);
    }
    EXPECT_FALSE(Enabled(32895));
    EXPECT_TRUE(Enabled(33013));
    Script().AnswerMessageBox(IDNO, "tangent");
    EXPECT_EQ(m_Child->OnCommand(33013u), 1);
    EXPECT_EQ(Script().Unconsumed(), 0u) << "the mesh intersection ran";
}
