// The pick loop with injected events on a document in memory.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "app/shell/PickLoop.h"
#include "app/shell/SceneView.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GVertex.h"
#include "scene/components/ComponentTestMeshes.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/FakeMainApp.h"

namespace {

// Replaces the window system under PickLoop. NextEvent hands out the queued events, and PassOn and
// Repost only record what the loop would have sent on.
class QueuedPickLoop : public PickLoop {
public:
    std::deque<PickEvent> m_Events;
    std::vector<int> m_Reposted;
    int m_PassedOn = 0;
    long m_EndWith = 0;

protected:
    bool NextEvent(PickEvent& e) override
    {
        if (m_EndWith) {
            // A dialog's "End" or closing while the pick waits: the loop
            // reads the key it posts before anything else.
            EndLoop(m_EndWith);
            // Cleared at once so that only one pick is ended by it.
            m_EndWith = 0;
            e = PickEvent();  // an event of another window
            return true;
        }
        // False tells the loop that no more events will come, and the pick then ends with 5. A
        // test with too few events therefore fails on its code and does not hang.
        if (m_Events.empty())
            return false;
        e = m_Events.front();
        m_Events.pop_front();
        return true;
    }
    void PassOn(const PickEvent&) override { ++m_PassedOn; }
    void Repost(int command) override { m_Reposted.push_back(command); }
};

// Two views on one document, each 200 by 100 pixels, and a queued loop. Most picks go to m_View;
// m_Other is there for clicks in a different view.
class Picking : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (SceneView* v : {&m_View, &m_Other}) {
            v->m_Camera.SetViewport(200, 100);
            v->Attach(&m_Doc);
            // Sets up the projection by hand, as no window paints here. The tests convert between
            // window and world points through it.
            v->m_Camera.Project(*v);
        }
        m_View.Activate();
    }
    PickEvent Ev(PickEvent::Type type, OpenGLScene* view, int x = 0, int y = 0, int key = 0, int command = 0)
    {
        PickEvent e;
        e.type = type;
        e.view = view;
        e.x = x;
        e.y = y;
        e.key = key;
        e.command = command;
        return e;
    }
    // Runs one pick and returns its code; the point found is dropped. The view is a reference
    // because the pick may write the clicked view into it. The given events replace any left from
    // an earlier pick.
    long Pick(std::deque<PickEvent> events, OpenGLScene*& view, GMultiLine* line = nullptr, long drag = 0,
              long rectangle = 0, TableSimpleOf<GPointDouble>* previous = nullptr)
    {
        m_Loop.m_Events = std::move(events);
        GPointDouble p;
        return m_Loop.GetPointFromClick(m_Doc, view, p, previous, 0, drag, line, rectangle, nullptr);
    }

    FakeAppScope m_Scope;
    // Declared before the views, so that they are destroyed while the document they are attached
    // to still exists.
    DCompTree m_Doc;
    SceneView m_View, m_Other;
    QueuedPickLoop m_Loop;
};

}  // namespace

TEST_F(Picking, ResultCodes)
{
    struct Case {
        const char* what;
        std::deque<PickEvent> events;
        long code;
    };
    OpenGLScene* v = &m_View;
    // Keys are 27 Escape, 13 Enter, 8 Backspace and 46 Delete. A null view means the event belongs
    // to another window, such as a dialog: Enter there still ends the pick, but Backspace is left
    // to that window, and it takes the following Escape to give 1.
    const Case cases[] = {
        {"click", {Ev(PickEvent::LeftDown, v, 50, 50)}, 0},
        {"Escape", {Ev(PickEvent::KeyDown, v, 0, 0, 27)}, 1},
        {"Enter", {Ev(PickEvent::KeyDown, nullptr, 0, 0, 13)}, 2},
        {"right double-click", {Ev(PickEvent::RightDoubleClick, v)}, 3},
        {"Backspace in a view", {Ev(PickEvent::KeyDown, v, 0, 0, 8)}, 4},
        {"Delete in a view", {Ev(PickEvent::KeyDown, v, 0, 0, 46)}, 4},
        {"Backspace in a dialog goes on", {Ev(PickEvent::KeyDown, nullptr, 0, 0, 8), Ev(PickEvent::KeyDown, v, 0, 0, 27)}, 1},
        {"quit", {Ev(PickEvent::Quit, nullptr)}, 5},
        {"window destroyed", {Ev(PickEvent::WindowGone, nullptr)}, 5},
        {"no events", {}, 5},
    };
    for (const Case& c : cases) {
        // Set anew for each case, since a pick may change it.
        OpenGLScene* view = &m_View;
        EXPECT_EQ(Pick(c.events, view), c.code) << c.what;
    }
    OpenGLScene* view = &m_View;
    GMultiLine line;
    // The empty queue alone would give 5, so 8 shows that the missing first point is noticed
    // before any event is read.
    EXPECT_EQ(Pick({}, view, &line, 0, 1), 8);  // a rectangle from no first point
}

// 2 and 1 as Enter and Escape do; 5 as the loss of the window does (the
// command that waited has ended).
TEST_F(Picking, EndLoopEndsTheRunningPickOnly)
{
    for (long status : {2L, 1L, 5L}) {
        OpenGLScene* view = &m_View;
        // EndLoop has to be called while the pick is waiting, so the status is handed to NextEvent
        // and not posted here.
        m_Loop.m_EndWith = status;
        EXPECT_EQ(Pick({}, view), status);
    }
    // Between picks nothing is posted: the next pick waits for its own events.
    m_Loop.EndLoop(2);
    OpenGLScene* view = &m_View;
    // The result 0 comes from the click. An EndLoop kept from before the pick would have given 2.
    EXPECT_EQ(Pick({Ev(PickEvent::LeftDown, view, 50, 50)}, view), 0);
}

TEST_F(Picking, AnySceneReturnsTheClickedView)
{
    EXPECT_EQ(Pick({Ev(PickEvent::LeftDown, &m_Other, 10, 10)}, DCompTree::AnyScene), 0);
    EXPECT_EQ(DCompTree::AnyScene, &m_Other);
    // AnyScene is static and now points at a view that dies with the fixture.
    DCompTree::AnyScene = nullptr;
    // A fixed view ignores clicks in another one.
    OpenGLScene* view = &m_View;
    // The click in m_Other would have given 0; the code 1 comes from the Escape after it.
    EXPECT_EQ(Pick({Ev(PickEvent::LeftDown, &m_Other, 10, 10), Ev(PickEvent::KeyDown, &m_View, 0, 0, 27)}, view), 1);
}

TEST_F(Picking, RightwardDragGivesSixAndTheFourCorners)
{
    OpenGLScene* view = &m_View;
    GMultiLine line;
    // The horizontal direction picks the code: from x 20 to 80 gives 6, and from 80 to 20 gives 7
    // further down.
    const long code = Pick({Ev(PickEvent::LeftDown, view, 20, 30), Ev(PickEvent::MouseMove, view, 40, 60),
                            Ev(PickEvent::LeftUp, view, 80, 70)},
                           view, &line, 1, 1);
    EXPECT_EQ(code, 6);
    // Closed: the first corner again at the end.
    ASSERT_EQ(line.GetNumber(), 5u);
    EXPECT_TRUE(line.IsClosed());
    // press, (press x, release y), release, (release x, press y) in window terms
    const GPointDouble w0 = m_View.WorldToWindow(*line.GetVertex(0), 1, 0, 0);
    const GPointDouble w1 = m_View.WorldToWindow(*line.GetVertex(1), 1, 0, 0);
    const GPointDouble w2 = m_View.WorldToWindow(*line.GetVertex(2), 1, 0, 0);
    const GPointDouble w3 = m_View.WorldToWindow(*line.GetVertex(3), 1, 0, 0);
    EXPECT_NEAR(w0.x, 20, 1e-6);
    EXPECT_NEAR(w0.y, 30, 1e-6);
    EXPECT_NEAR(w1.x, 20, 1e-6);
    EXPECT_NEAR(w1.y, 70, 1e-6);
    EXPECT_NEAR(w2.x, 80, 1e-6);
    EXPECT_NEAR(w2.y, 70, 1e-6);
    EXPECT_NEAR(w3.x, 80, 1e-6);
    EXPECT_NEAR(w3.y, 30, 1e-6);

    GMultiLine left;
    EXPECT_EQ(Pick({Ev(PickEvent::LeftDown, view, 80, 30), Ev(PickEvent::MouseMove, view, 60, 30),
                    Ev(PickEvent::LeftUp, view, 20, 30)},
                   view, &left, 1, 1),
              7);
    // A press and release on the same spot is no drag and gives 0, like a plain click.
    GMultiLine still;
    EXPECT_EQ(Pick({Ev(PickEvent::LeftDown, view, 50, 50), Ev(PickEvent::LeftUp, view, 50, 50)}, view, &still, 1, 1),
              0);
}

TEST_F(Picking, ZoomAllKeepsThePickAnotherCommandEndsItAndRunsAfter)
{
    OpenGLScene* view = &m_View;
    // Any value other than 1 would do: it shows that 32898 was carried out during the pick.
    m_View.m_Zoom = 3;
    // The command is handled inside the loop, which then goes on to the queued click and returns
    // 0. It must not be reposted, or it would run twice.
    EXPECT_EQ(Pick({Ev(PickEvent::Command, nullptr, 0, 0, 0, 32898), Ev(PickEvent::LeftDown, view, 50, 50)}, view),
              0);
    EXPECT_DOUBLE_EQ(m_View.m_Zoom, 1);
    EXPECT_TRUE(m_Loop.m_Reposted.empty());
    // Here the code is 1 although a click is queued behind the command: the pick ends first, and
    // the command is reposted to run once the pick is over.
    EXPECT_EQ(Pick({Ev(PickEvent::Command, nullptr, 0, 0, 0, 32812), Ev(PickEvent::LeftDown, view, 50, 50)}, view),
              1);
    EXPECT_EQ(m_Loop.m_Reposted, std::vector<int>{32812});
}

TEST_F(Picking, PolygonOfThreePointsIsAClosedTriangle)
{
    OpenGLScene* v = &m_View;
    m_Loop.m_Events = {Ev(PickEvent::LeftDown, v, 10, 10), Ev(PickEvent::MouseMove, v, 50, 10),
                       Ev(PickEvent::LeftDown, v, 90, 10), Ev(PickEvent::LeftDown, v, 50, 80)};
    GMultiLine polygon;
    // The limit of 3 ends the input by itself. A wait for a fourth point would find the queue
    // empty and not return 0.
    EXPECT_EQ(m_Loop.GetPolygon(m_Doc, polygon, 0, 3, 0xFF, 0, nullptr), 0);
    EXPECT_EQ(polygon.GetNumber(), 4u);  // three corners and the first again
    EXPECT_TRUE(polygon.IsClosed());
    EXPECT_TRUE(m_View.m_RotationEnabled);  // given back after the input
}

namespace {

// GetEntFromClick on a document holding a unit square mesh in z = 0 and a
// polyline (1.5, 0.2) -> (2.5, 0.2) -> (2.5, 0.8), seen from above.
class EntFromClick : public Picking {
protected:
    void SetUp() override
    {
        Picking::SetUp();
        // GetEntFromClick takes no loop as an argument and gets its clicks through this static
        // service. The old one is kept and put back in TearDown, because m_Loop goes away with the
        // fixture.
        m_Saved = DCompTree::s_PickService;
        DCompTree::s_PickService = &m_Loop;
        // The index list makes two triangles, split along the diagonal from (0, 0) to (1, 1).
        m_Doc.CompInsert(new DPolyhedron(MeshFromArrays({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {0, 1, 2, 0, 2, 3})),
                         0, m_Doc.m_Root, 0);
        auto* line = new GMultiLine();
        for (const GPointDouble& p : {GPointDouble(1.5, 0.2, 0), GPointDouble(2.5, 0.2, 0), GPointDouble(2.5, 0.8, 0)})
            line->InsertLast(p, -1.0f);
        m_Doc.CompInsert(new DMultiLine(line), 0, m_Doc.m_Root, 0);
        double up[3] = {0, 0, 1};
        m_View.SetView(0x21, up);
        m_View.SetView(0x104, nullptr);
    }
    void TearDown() override { DCompTree::s_PickService = m_Saved; }

    // Turns a world point in z = 0 into a click. Rounding to whole pixels moves it by up to half a
    // pixel on each axis, which is why picked points are compared within Pixel().
    PickEvent ClickAt(double x, double y)
    {
        const GPointDouble w = m_View.WorldToWindow(GPointDouble(x, y, 0), 1, 0, 0);
        return Ev(PickEvent::LeftDown, &m_View, int(std::lround(w.x)), int(std::lround(w.y)));
    }
    // Runs one entity pick. In flags, 1 allows the plane, 2 any entity and 4 a vertex snap; m_Kind
    // then reports 1, 2 or 3 for what was found.
    int Ent(long flags, std::deque<PickEvent> events, long makePoint = 0, GCompSel** selection = nullptr)
    {
        m_Loop.m_Events = std::move(events);
        // A value the call does not produce in these tests, so a kind that was never written shows
        // up.
        m_Kind = -1;
        return m_View.GetEntFromClick(nullptr, flags, 0, makePoint, 0, nullptr, m_Result, &m_Kind, selection, 0,
                                      nullptr);
    }
    // One and a half pixels in world units, the tolerance for a point that went through whole
    // pixels.
    double Pixel() const { return 1.5 / m_View.m_PixelsPerUnit; }

    VtnPickService* m_Saved = nullptr;
    GPointDouble m_Result;
    long m_Kind = -1;
};

}  // namespace

TEST_F(EntFromClick, PlaneModeGivesThePointOnTheTargetsPlane)
{
    ASSERT_EQ(Ent(1, {ClickAt(0.3, 0.4)}), 0);
    EXPECT_EQ(m_Kind, 1);
    EXPECT_NEAR(m_Result.x, 0.3, Pixel());
    EXPECT_NEAR(m_Result.y, 0.4, Pixel());
    EXPECT_NEAR(m_Result.z, m_View.m_Target.z, 1e-9);
    // Plane and snap: nothing under the click falls back to the plane.
    ASSERT_EQ(Ent(1 | 4, {ClickAt(1.2, 1.0)}), 0);
    EXPECT_EQ(m_Kind, 1);
    EXPECT_NEAR(m_Result.x, 1.2, Pixel());
}

TEST_F(EntFromClick, AnyEntityGivesTheHitAndACopyOfThePick)
{
    GCompSel* selection = nullptr;
    // With y greater than x the point lies in the second triangle, inside the face and away from
    // its edges.
    ASSERT_EQ(Ent(2, {ClickAt(0.3, 0.6)}, 0, &selection), 0);
    EXPECT_EQ(m_Kind, 2);
    EXPECT_NEAR(m_Result.x, 0.3, Pixel());
    EXPECT_NEAR(m_Result.y, 0.6, Pixel());
    EXPECT_NEAR(m_Result.z, 0, 1e-9);
    ASSERT_NE(selection, nullptr);
    EXPECT_NE(selection->m_SelTriangle, nullptr);
    // The selection is a copy that belongs to the caller.
    delete selection;
}

TEST_F(EntFromClick, VertexSnapTakesTheNearestCornerOrSegmentEnd)
{
    // The corner (1, 0) is 0.25 away and the other corners more than 0.8. The result is compared
    // as exact because it is the stored vertex and not the clicked point.
    ASSERT_EQ(Ent(4, {ClickAt(0.85, 0.2)}), 0);
    EXPECT_EQ(m_Kind, 3);
    EXPECT_DOUBLE_EQ(m_Result.x, 1);
    EXPECT_DOUBLE_EQ(m_Result.y, 0);

    // On the segment from x 1.5 to 2.5 the click is 0.3 from one end and 0.7 from the other, so it
    // snaps to 1.5.
    ASSERT_EQ(Ent(4, {ClickAt(1.8, 0.2)}), 0);
    EXPECT_EQ(m_Kind, 3);
    EXPECT_DOUBLE_EQ(m_Result.x, 1.5);
    EXPECT_DOUBLE_EQ(m_Result.y, 0.2);
}

TEST_F(EntFromClick, RefusedClicksAskAgainAndEndingCodesPassThrough)
{
    // Nothing under the first click: the user clicks again.
    ASSERT_EQ(Ent(4, {ClickAt(1.2, 1.0), ClickAt(0.1, 0.9)}), 0);
    EXPECT_EQ(m_Kind, 3);
    EXPECT_DOUBLE_EQ(m_Result.x, 0);
    EXPECT_DOUBLE_EQ(m_Result.y, 1);
    EXPECT_EQ(Ent(4, {ClickAt(1.2, 1.0), Ev(PickEvent::KeyDown, &m_View, 0, 0, 27)}), 1);
    // An ended pick sets the kind to 0, so the caller does not read an old one.
    EXPECT_EQ(m_Kind, 0);
    EXPECT_EQ(Ent(2, {Ev(PickEvent::KeyDown, nullptr, 0, 0, 13)}), 2);
    EXPECT_EQ(Ent(2, {Ev(PickEvent::Command, nullptr, 0, 0, 0, 32812)}), 1);
    EXPECT_EQ(Ent(2, {}), 5);
}

TEST_F(EntFromClick, MarkerPointFlashesOrStaysInTheTemporaryGroup)
{
    // The count is taken first so that the test does not depend on what the group already holds.
    const unsigned long before = m_Doc.m_GroupTemp->m_Children.m_Count;
    // With 1 the marker is gone again when the call returns; with 2 it stays in the group.
    ASSERT_EQ(Ent(1, {ClickAt(0.5, 0.5)}, 1), 0);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, before);
    ASSERT_EQ(Ent(1, {ClickAt(0.5, 0.5)}, 2), 0);
    ASSERT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, before + 1);
    // The old count is the index of the newly added child.
    EXPECT_NE(dynamic_cast<DPoint*>(m_Doc.m_GroupTemp->m_Children.GetAt(before)), nullptr);
}
