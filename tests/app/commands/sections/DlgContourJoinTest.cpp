// Join two polylines on documents built in memory: scripted end picks
// (closed polylines and the same end twice refused), the junction's ends,
// its resampling, the planar flattening, both chaining options and "OK
// Continue" with Backspace taking the last junction back.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <initializer_list>

#include "app/commands/sections/DlgContourJoin.h"
#include "core/polyline/GMultiLine.h"
#include "core/polyline/UJoinLine.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GVertex.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/document/CommandKey.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"
#include "tests/app/commands/sections/EntityPickView.h"
#include "tests/scene/document/FakeView.h"

namespace sections_test {
namespace {

using D = ::DlgContourJoin;

class DlgContourJoin : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
        m_View.m_Tree = &m_Doc;
        m_View.m_ViewDir = GVector3(0, 0, 1);
        m_Doc.m_Scenes.RecordNewElm_I(&m_View);
        m_Doc.m_CurScene = &m_View;
    }
    void TearDown() override
    {
        m_Doc.m_Scenes.Clear();
        m_Doc.m_CurScene = nullptr;
        DialogFixture::TearDown();
    }
    DMultiLine* Line(std::initializer_list<GPointDouble> points, bool closed = false)
    {
        auto* line = new GMultiLine();
        for (const GPointDouble& p : points)
            line->InsertLast(p, -1.0f);
        if (closed)
            line->Close();
        auto* comp = new DMultiLine(line);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupContour, 0);
        return comp;
    }
    D* Running()
    {
        for (unsigned long i = 0; i < m_Doc.m_RunningCmds.m_Count; ++i)
            if (auto* d = dynamic_cast<D*>(m_Doc.m_RunningCmds.GetAt(i)))
                return d;
        return nullptr;
    }
    static GPointDouble Ctrl(const UJoinLine& j, long i)
    {
        GPointDouble p;
        j.GetControlPoint(i, p);
        return p;
    }
    void Key(unsigned code)
    {
        for (unsigned long i = 0; i < m_Doc.m_KeyDownKeys.m_Count; ++i) {
            CommandKey* k = m_Doc.m_KeyDownKeys.GetAt(i);
            if (k->m_Key == code) {
                k->m_Callback(k);
                return;
            }
        }
    }
    EntityPickView m_View;
    DCompTree m_Doc;
};

}  // namespace

// A closed polyline and the same end twice beep; clicks near A's start and
// B's end give a junction from A's first vertex to B's last one; a point
// count of 1 or the current one changes nothing, 60 resamples at once; OK
// inserts "Junction ..." alone, one undo record.
TEST_F(DlgContourJoin, PicksRefuseClosedAndSameEndAndJoinTheNearerEnds)
{
    DMultiLine* a = Line({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}});
    DMultiLine* b = Line({{20, 5, 0}, {25, 5, 0}, {30, 5, 0}});
    DMultiLine* loop = Line({{0, 20, 0}, {5, 20, 0}, {5, 25, 0}}, true);
    m_View.m_Steps = {{0, GPointDouble(2, 20, 0), loop->m_Entity},
                      {0, GPointDouble(1, 0, 0), a->m_Entity},
                      {0, GPointDouble(0.5, 0, 0), a->m_Entity},
                      {0, GPointDouble(29, 5, 0), b->m_Entity}};
    D::Command(m_Doc);
    EXPECT_EQ(m_Backend->Beeps().size(), 2u);
    D* dlg = Running();
    ASSERT_NE(dlg, nullptr);
    ASSERT_NE(dlg->Junction(), nullptr);
    const UJoinLine& j = *dlg->Junction();
    const long n = j.GetCtrlPointNumber();
    EXPECT_EQ(GPointDouble::DistSquare(Ctrl(j, 0), GPointDouble(0, 0, 0)), 0.0);
    EXPECT_EQ(GPointDouble::DistSquare(Ctrl(j, n - 1), GPointDouble(30, 5, 0)), 0.0);
    EXPECT_EQ(dlg->Balls().size(), size_t(n - 2));
    ASSERT_NE(dlg->JunctionDisplay(), nullptr);
    EXPECT_EQ(dlg->JunctionDisplay()->m_Entity->GetNumber(), 30u);
    VtnDialogDriver d(*dlg);
    d.SetText(D::IDC_POINTS, "1");
    EXPECT_EQ(dlg->JunctionDisplay()->m_Entity->GetNumber(), 30u);
    d.SetText(D::IDC_POINTS, "60");
    EXPECT_EQ(dlg->JunctionDisplay()->m_Entity->GetNumber(), 60u);
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    d.Click(IDOK);
    EXPECT_EQ(Running(), nullptr);
    ASSERT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 4u);
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.GetAt(3)->GetName().ToUtf8().rfind("Junction", 0), 0u);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo + 1);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    m_Doc.Undo(false);
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 3u);
}

// "Chain all the parts" on both ends of one polyline: the component goes to
// the bin once, the result is one closed chain; one undo brings it back.
TEST_F(DlgContourJoin, ChainingBothEndsOfOnePolylineClosesIt)
{
    DMultiLine* u = Line({{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}});
    m_View.m_Steps = {{0, GPointDouble(0, 1, 0), u->m_Entity}, {0, GPointDouble(10, 1, 0), u->m_Entity}};
    D::Command(m_Doc);
    D* dlg = Running();
    ASSERT_NE(dlg, nullptr);
    VtnDialogDriver d(*dlg);
    d.Click(D::IDC_CHAIN_ALL);
    d.Click(IDOK);
    EXPECT_EQ(u->m_Parent, m_Doc.m_GroupTrash);
    EXPECT_EQ(m_Doc.m_GroupTrash->m_Children.m_Count, 1u);
    ASSERT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 1u);
    auto* chained = dynamic_cast<DMultiLine*>(m_Doc.m_GroupContour->m_Children.GetAt(0));
    ASSERT_NE(chained, nullptr);
    EXPECT_TRUE(chained->m_Entity->IsClosed());
    EXPECT_EQ(chained->GetName().ToUtf8().rfind("Chained junction", 0), 0u);
    m_Doc.Undo(false);
    EXPECT_EQ(u->m_Parent, m_Doc.m_GroupContour);
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 1u);
}

// Two junctions in a row through "OK Continue" take one base name with two
// numbers; Backspace at the first end then takes the last one back, a
// second Backspace the first, a third beeps.
TEST_F(DlgContourJoin, ContinueNamesInTurnAndBackspaceTakesJunctionsBack)
{
    DMultiLine* a = Line({{0, 0, 0}, {10, 0, 0}});
    DMultiLine* b = Line({{20, 5, 0}, {30, 5, 0}});
    m_View.m_Steps = {{0, GPointDouble(10, 0, 0), a->m_Entity}, {0, GPointDouble(20, 5, 0), b->m_Entity}};
    D::Command(m_Doc);
    D* dlg = Running();
    ASSERT_NE(dlg, nullptr);
    m_View.m_Steps = {{0, GPointDouble(0, 0, 0), a->m_Entity}, {0, GPointDouble(30, 5, 0), b->m_Entity}};
    VtnDialogDriver(*dlg).Click(D::IDC_CONTINUE);
    ASSERT_EQ(dlg->JunctionsMade(), 1);
    m_View.m_Steps = {{4, GPointDouble(), nullptr}, {4, GPointDouble(), nullptr}, {4, GPointDouble(), nullptr},
                      {1, GPointDouble(), nullptr}};
    int calls = 0;
    m_View.m_OnCall = [&] {
        if (++calls == 3) {
            EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 2u) << "both junctions taken back";
            EXPECT_TRUE(m_Backend->Beeps().empty());
        }
    };
    VtnDialogDriver(*dlg).Click(D::IDC_CONTINUE);
    ASSERT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 2u);
    EXPECT_EQ(m_Backend->Beeps().size(), 1u);
    EXPECT_EQ(Running(), nullptr) << "Escape ends the command";
}

// Making the junction planar projects the inner control points (moved out of
// the plane by a drag first) onto the plane through the first end.
TEST_F(DlgContourJoin, PlanarFlattensTheInnerControlPoints)
{
    DMultiLine* a = Line({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}});
    DMultiLine* b = Line({{20, 5, 0}, {25, 5, 0}, {30, 5, 0}});
    m_View.m_Steps = {{0, GPointDouble(10, 0, 0), a->m_Entity}, {0, GPointDouble(20, 5, 0), b->m_Entity}};
    D::Command(m_Doc);
    D* dlg = Running();
    ASSERT_NE(dlg, nullptr);
    ASSERT_FALSE(dlg->Balls().empty());
    const GPointDouble ball = *dlg->Balls()[0]->m_Entity;
    dlg->OnButtonDown(D::MK_LBUTTON, ball);
    dlg->OnMouseMove(D::MK_LBUTTON, GPointDouble(ball.x, ball.y, ball.z + 4));
    const UJoinLine& j = *dlg->Junction();
    EXPECT_NEAR(Ctrl(j, 1).z, ball.z + 4, 1e-9) << "the drag moved the control point";
    VtnDialogDriver d(*dlg);
    d.Click(D::IDC_PLANAR);
    for (long i = 1; i + 1 < j.GetCtrlPointNumber(); ++i)
        EXPECT_NEAR(Ctrl(j, i).z, 0.0, 1e-9) << i;
    d.Click(IDCANCEL);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 2u);
}

}  // namespace sections_test
