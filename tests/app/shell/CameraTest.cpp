// The camera of the 3D view without a window: zoom factors, the roll zone,
// the spin's rest detector, conversions, the scale bar and the paint-error
// gate.
#include <gtest/gtest.h>

#include <cmath>

#include "app/shell/PaintErrorGate.h"
#include "app/shell/ScaleBar.h"
#include "app/shell/SceneCamera.h"
#include "app/shell/ViewNavigation.h"
#include "scene/document/FakeView.h"

// Checks the view's navigation arithmetic and camera transforms with plain numbers, without
// opening a window. The zoom, roll-zone and scale-bar functions are called directly, while the
// spin detector and the paint-error gate keep state between calls, so their tests depend on call
// order. The camera tests fill a fake view, set the viewport and project before they convert any
// point, because the conversions rely on that setup.
TEST(ViewNavigation, WheelNotchesZoomByOnePointTwoEachUpToFiveForTwo)
{
    EXPECT_DOUBLE_EQ(ViewNavigation::WheelFactor(120), 1.2);
    EXPECT_DOUBLE_EQ(ViewNavigation::WheelFactor(-120), 1 / 1.2);
    // Notches add up rather than multiply: five give 1 + 5 * 0.2 = 2.0, not 1.2 to the fifth
    // power. Negative turns give the reciprocal.
    EXPECT_DOUBLE_EQ(ViewNavigation::WheelFactor(600), 2.0);
    // A hundred notches would come to 21, so the factor stops at 5, and at 1/5 the other way.
    EXPECT_DOUBLE_EQ(ViewNavigation::WheelFactor(120 * 100), 5.0);
    EXPECT_DOUBLE_EQ(ViewNavigation::WheelFactor(-120 * 100), 0.2);
}

TEST(ViewNavigation, ShiftDragShrinksAtMostToOneFifthPerMove)
{
    EXPECT_DOUBLE_EQ(ViewNavigation::ShiftZoomFactor(0, 500), 0.2);  // large upward move
    // The factor is 1 plus the first value minus the second, over 100: 0 and 50 give 0.5, and 30
    // and -20 give 1.5. For 0 and 500 the sum is -4, which the lower limit raises to 0.2.
    EXPECT_DOUBLE_EQ(ViewNavigation::ShiftZoomFactor(0, 50), 0.5);
    EXPECT_DOUBLE_EQ(ViewNavigation::ShiftZoomFactor(30, -20), 1.5);
}

TEST(ViewNavigation, RollZoneBeginsBeyondNineTenthsOfHalfTheSmallerSide)
{
    // 400 x 200 window: centre (200, 100), half the smaller side 100.
    EXPECT_FALSE(ViewNavigation::InRollZone(200 + 89, 100, 400, 200));
    // The limit is 90 pixels from the centre. It comes from the height, as half the width would
    // put it at 180.
    EXPECT_TRUE(ViewNavigation::InRollZone(200 + 91, 100, 400, 200));
    EXPECT_FALSE(ViewNavigation::InRollZone(200, 100 - 89, 400, 200));
    EXPECT_TRUE(ViewNavigation::InRollZone(200, 100 - 91, 400, 200));
}

TEST(ViewNavigation, RestBeforeReleasePreventsTheSpin)
{
    ViewNavigation fast;
    // Only the first move of the drag returns true; the second returns false.
    EXPECT_TRUE(fast.OnTrackballMove(40, 0));
    EXPECT_FALSE(fast.OnTrackballMove(40, 0));
    EXPECT_TRUE(fast.OnRelease(true));

    ViewNavigation rested;
    rested.OnTrackballMove(40, 0);
    rested.OnTrackballMove(40, 0);
    rested.OnRest();  // 33 ms without a move
    EXPECT_FALSE(rested.OnRelease(true));

    ViewNavigation off;
    off.OnTrackballMove(40, 0);
    off.OnTrackballMove(40, 0);
    // The flag passed on release vetoes the spin even after moves without a rest.
    EXPECT_FALSE(off.OnRelease(false));
}

TEST(SceneCamera, WindowToWorldThenBackReturnsThePoint)
{
    FakeView view;
    view.m_Radius = 50;
    view.m_Zoom = 1.7;
    view.m_Center = GPointDouble(3, -2, 8);
    view.m_Target = GPointDouble(5, 1, 7);
    view.m_ViewDir = GVector3(1, -1, 1);
    view.m_Up = GVector3(0, 0, 1);
    SceneCamera camera;
    camera.SetViewport(640, 480);
    // An uneven rotation makes the round trip depend on the full model matrix, not just on the
    // view direction.
    camera.Rotate(23, GVector3(0.3, 1, 0.2));
    camera.Project(view);
    // The smaller viewport side, 480 pixels, spans the visible diameter 2 * 50 / 1.7 = 58.8, about
    // 8.16 pixels per unit.
    EXPECT_NEAR(view.m_PixelsPerUnit, 480 / (2 * 50 / 1.7), 1e-9);

    const GPointDouble window(123.5, 77.25, 0.0);
    for (int yUp = 0; yUp < 2; ++yUp)
        for (int raw = 0; raw < 2; ++raw) {
            GPointDouble w = window;
            // Raw depth lies in OpenGL's 0 to 1 range, so it needs a different sample from the
            // other depth mode.
            w.z = raw ? 0.37 : -12.5;
            const GPointDouble world = camera.WindowToWorld(view, w, 1, yUp, raw);
            const GPointDouble back = camera.WorldToWindow(view, world, 1, yUp, raw);
            EXPECT_NEAR(back.x, w.x, 1e-7) << yUp << raw;
            EXPECT_NEAR(back.y, w.y, 1e-7) << yUp << raw;
            EXPECT_NEAR(back.z, w.z, 1e-7) << yUp << raw;
        }
    const GPointDouble flipped = camera.FlipWindowPoint(camera.FlipWindowPoint(window));
    EXPECT_EQ(flipped.y, window.y);
}

TEST(SceneCamera, TargetIsTheWindowCentreAndViewerSeesAlongTheDirection)
{
    FakeView view;
    view.m_Radius = 10;
    view.m_Zoom = 1;
    view.m_Target = GPointDouble(1, 2, 3);
    view.m_Center = view.m_Target;
    view.m_ViewDir = GVector3(0, 0, 1);
    view.m_Up = GVector3(0, 1, 0);
    SceneCamera camera;
    camera.SetViewport(200, 100);
    camera.Project(view);
    const GPointDouble c = camera.WorldToWindow(view, view.m_Target, 1, 1, 1);
    EXPECT_NEAR(c.x, 100, 1e-9);
    EXPECT_NEAR(c.y, 50, 1e-9);
    // A point nearer to the viewer has a smaller raw depth.
    const GPointDouble nearer = camera.WorldToWindow(view, GPointDouble(1, 2, 5), 1, 1, 1);
    // The view direction points from the target towards the viewer, so z = 5 is nearer than the
    // target's z = 3.
    EXPECT_LT(nearer.z, c.z);
    // Up is up on the screen (OpenGL convention).
    EXPECT_GT(camera.WorldToWindow(view, GPointDouble(1, 3, 3), 1, 1, 1).y, 50);
}

TEST(ScaleBar, LargestRoundLengthThatFits)
{
    EXPECT_DOUBLE_EQ(ScaleBar::Length(7.3), 5);
    EXPECT_NEAR(ScaleBar::Length(0.0123), 0.012, 1e-15);
    EXPECT_DOUBLE_EQ(ScaleBar::Length(1.25), 1.2);
    EXPECT_EQ(ScaleBar::Label(ScaleBar::Length(7.3)), "5");
    EXPECT_EQ(ScaleBar::Label(ScaleBar::Length(0.0123)), "0.012");
    EXPECT_EQ(ScaleBar::Label(ScaleBar::Length(1.25)), "1.2");
    // Exponents are written without padding zeros, so 1e-5 and not 1e-05.
    EXPECT_EQ(ScaleBar::Label(1e-5), "1e-5");
    EXPECT_EQ(ScaleBar::Label(2e+20), "2e+20");
    // Zero has no power of ten to scale by and must come back as zero.
    EXPECT_EQ(ScaleBar::Length(0), 0);
}

TEST(PaintErrorGate, OneMessageIn30Seconds)
{
    PaintErrorGate gate;
    int64_t now = 1000;
    // The clock captures now by reference, so changing the variable moves the gate's time without
    // waiting.
    gate.m_Clock = [&] { return now; };
    // The first message passes although the clock reads less than 30000 ms, so a new gate must not
    // count time 0 as an earlier message.
    int shown = gate.MayShow() ? 1 : 0;
    now += 10000;
    shown += gate.MayShow() ? 1 : 0;
    EXPECT_EQ(shown, 1);

    PaintErrorGate later;
    later.m_Clock = [&] { return now; };
    shown = later.MayShow() ? 1 : 0;
    // 31000 ms after its first message the gate opens again, whereas 10000 ms was too soon above.
    now += 31000;
    shown += later.MayShow() ? 1 : 0;
    EXPECT_EQ(shown, 2);
}
