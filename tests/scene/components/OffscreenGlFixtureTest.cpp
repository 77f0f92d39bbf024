// The off-screen fixture itself: the projection puts world points where the
// window conversions say, and pixel reads see what was drawn.
#include "tests/scene/components/OffscreenGlFixture.h"

namespace {
class OffscreenFixture : public OffscreenGlTest {};

TEST_F(OffscreenFixture, DrawnQuadLandsWhereWorldToWindowSays)
{
    view.Frame(GPointDouble(100.0, 50.0, 0.0), 10.0);
    // World square [98, 102] x [48, 52] at z 0, drawn target-relative.
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_QUADS);
    glVertex3d(-2.0, -2.0, 0.0);
    glVertex3d(2.0, -2.0, 0.0);
    glVertex3d(2.0, 2.0, 0.0);
    glVertex3d(-2.0, 2.0, 0.0);
    glEnd();
    Read();
    EXPECT_TRUE(NearColor(Pixel(200, 200), 0xFF0000));
    EXPECT_TRUE(NearColor(Pixel(5, 5), kBackground));
    // 20 pixels per unit: the square spans 80 pixels.
    EXPECT_DOUBLE_EQ(view.m_PixelsPerUnit, 20.0);
    EXPECT_NEAR(RunWidth(200), 80, 1);
    EXPECT_TRUE(NearColor(PixelAt(GPointDouble(101.5, 51.5, 0.0)), 0xFF0000));
    EXPECT_TRUE(NearColor(PixelAt(GPointDouble(102.5, 50.0, 0.0)), kBackground));
}

TEST_F(OffscreenFixture, WindowAndWorldConversionsAreInverse)
{
    view.Frame(GPointDouble(1.0, 2.0, 3.0), 5.0, GVector3(1.0, -1.0, 1.0), GVector3(0.0, 0.0, 1.0));
    // Raw depth stays in the OpenGL convention (a flip negates depth).
    for (auto [yUp, raw] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{1, 1}}) {
            const GPointDouble w(123.0, 45.0, raw ? 0.3 : 2.0);
            const GPointDouble p = view.WindowToWorld(w, 1, yUp, raw);
            const GPointDouble back = view.WorldToWindow(p, 1, yUp, raw);
            EXPECT_NEAR(back.x, w.x, 1e-6);
            EXPECT_NEAR(back.y, w.y, 1e-6);
            EXPECT_NEAR(back.z, w.z, 1e-6);
    }
    // The view direction points toward the viewer.
    const GVector3 d = view.GetViewDirection();
    const double s = 1.0 / std::sqrt(3.0);
    EXPECT_NEAR(d.x, s, 1e-9);
    EXPECT_NEAR(d.y, -s, 1e-9);
    EXPECT_NEAR(d.z, s, 1e-9);
}

TEST_F(OffscreenFixture, ViewToWorldScalesByPixelsPerUnit)
{
    view.Frame(GPointDouble(0.0, 0.0, 0.0), 10.0);
    const GPointDouble p = view.ViewToWorld(GPointDouble(0.0, 3.0, 0.0), 0);
    EXPECT_NEAR(p.x, 0.0, 1e-9);
    EXPECT_NEAR(p.y, 3.0, 1e-9);
    EXPECT_NEAR(p.z, 0.0, 1e-9);
}
}
