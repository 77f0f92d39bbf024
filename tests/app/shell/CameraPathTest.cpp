// Camera keys and paths, and framing components, on a window-free view.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/shell/SceneView.h"
#include "app/shell/ViewKey.h"
#include "scene/components/DPoint.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/FakeMainApp.h"

namespace {

// A view that keeps its timers' state.
class TimedView : public SceneView {
public:
    // Only records the request. No real timer runs, so frames advance just when a test calls
    // OnTimer itself.
    void StartTimer(Timer t) override { m_Running[t] = true; }
    void StopTimer(Timer t) override { m_Running[t] = false; }
    // Indexed directly by the Timer value, so every timer the view starts or stops must be
    // numbered below 4.
    bool m_Running[4] = {false, false, false, false};
};

// Init runs first so that fields not passed in, such as the up vector, have their defaults. A zoom
// or radius of 0 means that the path keeps the value it had reached, and so does a zero direction.
ViewKey Key(GVector3 dir, double zoom, double radius, GPointDouble target, int ms)
{
    ViewKey k;
    k.Init();
    k.m_ViewDir = dir;
    k.m_Zoom = zoom;
    k.m_Radius = radius;
    k.m_Target = target;
    k.m_Time = ms;
    return k;
}

double Norm(const GVector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Gives each test an active view on a document with two points, whose bounding box runs from (0,
// 0, 0) to (4, 2, 4).
class CameraPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_View.m_Camera.SetViewport(300, 200);
        m_View.Attach(&m_Doc);
        m_View.Activate();
        m_Doc.CompInsert(m_A = new DPoint(GPointDouble(0, 0, 0)), 0, m_Doc.m_Root, 0);
        m_Doc.CompInsert(m_B = new DPoint(GPointDouble(4, 2, 4)), 0, m_Doc.m_Root, 0);
        // Comes after both inserts so that the view is set up with the points already in the
        // document.
        m_View.SetView(0x104, nullptr);
    }
    void TearDown() override { m_View.Detach(); }
    // Copies the frames right after the path is built, before any timer tick can use them up.
    void Play(TableSimpleOf<ViewKey>& keys, std::vector<ViewKey>& frames)
    {
        m_View.AnimateViews(&keys);
        frames = m_View.Frames();
    }

    // Members are destroyed in reverse order: the view goes first, then the document, and the
    // application scope outlives both.
    FakeAppScope m_Scope;
    DCompTree m_Doc;
    TimedView m_View;
    DPoint *m_A = nullptr, *m_B = nullptr;
};

}  // namespace

TEST(ViewKey, InitAndFitComponents)
{
    ViewKey k;
    // Values other than the defaults, so that the checks after Init show a real reset.
    k.m_Zoom = 3;
    k.m_Time = 5;
    k.Init();
    EXPECT_EQ(k.m_Zoom, 0);
    EXPECT_EQ(k.m_Time, 1000);

    FakeAppScope scope;
    DPoint a(GPointDouble(0, 0, 0)), b(GPointDouble(4, 2, 4));
    TableSimpleOf<DComp> comps;
    comps.insert(&a);
    comps.insert(&b);
    k.FitComponents(comps);
    EXPECT_DOUBLE_EQ(k.m_Target.x, 2);
    EXPECT_DOUBLE_EQ(k.m_Target.y, 1);
    EXPECT_DOUBLE_EQ(k.m_Target.z, 2);
    // The box measures 4 by 2 by 4, so its diagonal is sqrt(16 + 4 + 16) = 6. Half of that is 3,
    // and dividing by 1.1 gives a radius of about 2.73.
    EXPECT_DOUBLE_EQ(k.m_Radius, 3 / 1.1);
    EXPECT_DOUBLE_EQ(k.m_Zoom, 1);

    // One point or nothing: no extent, radius 1000.
    TableSimpleOf<DComp> one, none;
    one.insert(&a);
    k.FitComponents(one);
    EXPECT_DOUBLE_EQ(k.m_Radius, 1000);
    k.FitComponents(none);
    EXPECT_DOUBLE_EQ(k.m_Radius, 1000);
}

TEST_F(CameraPath, FramesEvery33MsFromTheViewThroughEachKey)
{
    // Read before the animation starts, since a key with zoom and radius 0 must end at these
    // values.
    const double zoom0 = m_View.m_Zoom, radius0 = m_View.m_Radius;
    ViewKey first = Key(GVector3(0, 0, 1), 0, 0, GPointDouble(1, 1, 1), 330);  // zoom and radius stay
    ViewKey quick = Key(GVector3(1, 0, 0), 2, 0, GPointDouble(2, 2, 2), 20);   // below 33 ms: no frame
    ViewKey last = Key(GVector3(0, 1, 0), 4, 7, GPointDouble(3, 3, 3), 100);
    TableSimpleOf<ViewKey> keys;
    keys.insert(&first);
    keys.insert(&quick);
    keys.insert(&last);
    std::vector<ViewKey> frames;
    Play(keys, frames);
    // Each key gets its time divided by 33, rounded down: 330 gives 10 frames, 20 gives none and
    // 100 gives 3.
    ASSERT_EQ(frames.size(), 10u + 0u + 3u);
    EXPECT_TRUE(m_View.m_Running[SceneView::TIMER_ANIMATION]);

    // The first key ends at its own values, with the view's zoom and radius.
    const ViewKey& f10 = frames[9];
    EXPECT_NEAR(f10.m_ViewDir.z, 1, 1e-12);
    EXPECT_DOUBLE_EQ(f10.m_Zoom, zoom0);
    EXPECT_DOUBLE_EQ(f10.m_Radius, radius0);
    EXPECT_DOUBLE_EQ(f10.m_Target.x, 1);
    // The quick key is the start of the last one: its target, zoom and (kept)
    // radius are where the last key's frames come from.
    const ViewKey& f11 = frames[10];
    // This is the first of three frames, so it lies one third of the way from the quick key:
    // target x is 2.333 and zoom 2.667.
    EXPECT_NEAR(f11.m_Target.x, 2 + (3 - 2) / 3.0, 1e-12);
    EXPECT_NEAR(f11.m_Zoom, 2 + (4 - 2) / 3.0, 1e-12);
    EXPECT_NEAR(f11.m_Radius, radius0 + (7 - radius0) / 3.0, 1e-9);
    const ViewKey& end = frames.back();
    EXPECT_NEAR(end.m_ViewDir.y, 1, 1e-12);
    EXPECT_DOUBLE_EQ(end.m_Zoom, 4);
    EXPECT_DOUBLE_EQ(end.m_Radius, 7);
    for (const ViewKey& f : frames) {
        // A straight blend between perpendicular directions gets shorter, to about 0.707 halfway,
        // so the frames need unit vectors restored at each step.
        EXPECT_NEAR(Norm(f.m_ViewDir), 1, 1e-12);
        EXPECT_NEAR(Norm(f.m_Up), 1, 1e-12);
    }
}

TEST_F(CameraPath, OppositeDirectionOrZeroDirectionNeverGivesAZeroVector)
{
    const GVector3 now = m_View.GetViewDirection();
    // At 66 ms the turn takes two frames, and the first is exactly halfway. There a direction and
    // its opposite add up to zero, which cannot be normalised.
    ViewKey away = Key(GVector3(-now.x, -now.y, -now.z), 0, 0, m_View.m_Target, 66);
    ViewKey keep = Key(GVector3(0, 0, 0), 0, 0, m_View.m_Target, 66);
    TableSimpleOf<ViewKey> keys;
    keys.insert(&away);
    keys.insert(&keep);
    std::vector<ViewKey> frames;
    Play(keys, frames);
    ASSERT_EQ(frames.size(), 4u);
    for (const ViewKey& f : frames)
        EXPECT_NEAR(Norm(f.m_ViewDir), 1, 1e-12);
    // The zero key leaves the direction the path had reached.
    EXPECT_NEAR(frames[3].m_ViewDir.x, -now.x, 1e-12);
}

TEST_F(CameraPath, TimerPlaysTheFramesAndStopsAfterTheLast)
{
    ViewKey k = Key(GVector3(0, 0, 1), 2.5, 0, GPointDouble(1, 2, 3), 99);
    TableSimpleOf<ViewKey> keys;
    keys.insert(&k);
    m_View.AnimateViews(&keys);
    // 99 ms makes three frames: two ticks leave the animation running and the third plays the last
    // frame and ends it.
    ASSERT_EQ(m_View.Frames().size(), 3u);
    for (int i = 0; i < 2; ++i) {
        m_View.OnTimer(SceneView::TIMER_ANIMATION);
        EXPECT_TRUE(m_View.m_Animating);
    }
    m_View.OnTimer(SceneView::TIMER_ANIMATION);
    EXPECT_FALSE(m_View.m_Animating);
    EXPECT_FALSE(m_View.m_Running[SceneView::TIMER_ANIMATION]);
    EXPECT_TRUE(m_View.Frames().empty());
    // After the last frame the view itself holds the key's values, so stopping does not jump back
    // to the old camera.
    EXPECT_DOUBLE_EQ(m_View.m_Zoom, 2.5);
    EXPECT_DOUBLE_EQ(m_View.m_Target.z, 3);
    EXPECT_NEAR(m_View.m_ViewDir.z, 1, 1e-12);
    // The camera is the frame's: no model rotation left.
    double m[16];
    m_View.GetModelViewMatrix(m);
    EXPECT_DOUBLE_EQ(m[0], 1);
    EXPECT_DOUBLE_EQ(m[5], 1);
}

TEST_F(CameraPath, StopAnimationANewPathOrADragStopsIt)
{
    ViewKey k = Key(GVector3(0, 0, 1), 2, 0, GPointDouble(1, 2, 3), 330);
    TableSimpleOf<ViewKey> keys;
    keys.insert(&k);
    m_View.AnimateViews(&keys);
    m_View.StopAnimation();
    EXPECT_FALSE(m_View.m_Animating);
    EXPECT_TRUE(m_View.Frames().empty());

    m_View.AnimateViews(&keys);
    m_View.OnTimer(SceneView::TIMER_ANIMATION);
    m_View.AnimateViews(&keys);  // starts again from where the view is
    // The count is 10 again, so the new path replaces the frames left over from the first one
    // instead of being added to them.
    EXPECT_EQ(m_View.Frames().size(), 10u);

    m_View.OnRightDown(SceneView::MK_RBUTTON, 100, 100);
    // Checked only after the pointer has moved, 10 pixels to the right with the button held.
    m_View.OnMouseMove(SceneView::MK_RBUTTON, 110, 100);
    EXPECT_FALSE(m_View.m_Animating);
    EXPECT_FALSE(m_View.m_Running[SceneView::TIMER_ANIMATION]);

    TableSimpleOf<ViewKey> none;
    // An empty path leaves no frames to play, so no animation may start.
    m_View.AnimateViews(&none);
    EXPECT_FALSE(m_View.m_Animating);
}

TEST_F(CameraPath, ZoomOnComponentsFramesThemUntilTheNextSetView)
{
    DPoint* far = new DPoint(GPointDouble(100, 0, 0));
    m_Doc.CompInsert(far, 0, m_Doc.m_Root, 0);
    m_View.SetView(0x104, nullptr);
    // Set away from zero so that the check below shows that framing clears it.
    m_View.m_PivotOffset = GVector3(1, 1, 1);
    TableSimpleOf<DComp> comps;
    comps.insert(m_A);
    comps.insert(m_B);
    m_View.ZoomOnComponents(comps);
    EXPECT_DOUBLE_EQ(m_View.m_Center.x, 2);
    EXPECT_DOUBLE_EQ(m_View.m_Radius, 3 / 1.1);
    EXPECT_DOUBLE_EQ(m_View.m_Zoom, 1);
    EXPECT_DOUBLE_EQ(m_View.m_Target.x, 2);
    EXPECT_DOUBLE_EQ(m_View.m_PivotOffset.x, 0);
    // The next camera command takes the document's sphere and keeps the
    // framing by scaling the zoom.
    m_View.SetView(0, nullptr);
    // With the far point the box is about 100 by 2 by 4, and half its diagonal is about 50, far
    // above the 2.73 of the framed pair.
    EXPECT_GT(m_View.m_Radius, 40);
    // Radius over zoom sets how much of the scene is visible. If the radius grows, the zoom must
    // grow by the same ratio: a radius of 45 would need a zoom of 16.5.
    EXPECT_NEAR(m_View.m_Radius / m_View.m_Zoom, 3 / 1.1, 1e-9);
}
