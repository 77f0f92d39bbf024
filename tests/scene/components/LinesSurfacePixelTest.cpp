// Polylines, polyline sets and surface sets drawn off screen.
#include <gtest/gtest.h>

#include <cmath>

#include "core/measure/GSurf.h"
#include "scene/components/ComponentTestMeshes.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/components/DSurf.h"
#include "scene/document/Preference.h"
#include "tests/scene/components/OffscreenGlFixture.h"

namespace {

// Draws polylines, a polyline set and a surface set into a 400 by 400 framebuffer and checks
// single pixels of the picture read back. The pixel helpers look at the last picture read, so a
// redraw needs Clear before Display and Read after it. Component colours carry red in the low byte
// and pixels carry it in the high byte, so 0x0000FF set on a component is checked as 0xFF0000.
// Lines are searched for one pixel to either side, because rasterisation may shift them.
class LinesDraw : public OffscreenGlTest {};

// A red horizontal polyline through the window centre, span world units
// long, with one arrow in the middle pointing to +x.
DMultiLine* ArrowLine(double span)
{
    GMultiLine* line = new GMultiLine();
    line->InsertLast(GPointDouble(-span / 2, 0, 0), -1.0f);
    line->InsertLast(GPointDouble(span / 2, 0, 0), -1.0f);
    DMultiLine* comp = new DMultiLine(line);
    comp->SetColors(0x0000FF);
    comp->m_LineWidth = 1.0f;
    comp->m_ArrowCount = 1;
    comp->m_ArrowPosition = 0.5f;
    return comp;
}


}  // namespace

TEST_F(LinesDraw, ArrowHeadsKeepFifteenPixelsAtTwentyDegreesAtAnyZoom)
{
    for (double radius : {10.0, 1000.0}) {
        Clear();
        view.Frame(GPointDouble(0, 0, 0), radius);
        // The span equals the framed radius, so the line covers half the window at both zooms: 10
        // units at 20 pixels each, or 1000 units at 0.2, give 200 pixels. Only a head sized in
        // pixels passes both rounds.
        std::unique_ptr<DMultiLine> line(ArrowLine(radius));
        ASSERT_EQ(line->Display(1, &view), 0);
        Read();
        // The wing tips sit 15 pixels back from the head, 20 degrees off the
        // line: about (-14.1, +-5.1) pixels from the centre.
        const int cx = kWidth / 2, cy = kHeight / 2;
        // One lit pixel in the 3 by 3 block around a rounded tip is enough. The check behind the
        // tips starts 2 pixels off the axis, because the line itself crosses column cx - 18.
        for (int side : {1, -1}) {
            bool lit = false;
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    lit = lit || NearColor(Pixel(cx - 14 + dx, cy + side * 5 + dy), 0xFF0000, 40);
            EXPECT_TRUE(lit) << "radius " << radius << " side " << side;
            // Nothing of the wing beyond 15 pixels.
            for (int dy = 2; dy <= 8; ++dy)
                EXPECT_TRUE(NearColor(Pixel(cx - 18, cy + side * dy), kBackground)) << radius;
        }
    }
}

TEST_F(LinesDraw, SetsDrawEveryPolylineInTheirColour)
{
    TableSimpleOf<GMultiLine>* lines = new TableSimpleOf<GMultiLine>();
    lines->RecordNewElm_I(StraightLine(2, 2.0, 8.0));
    lines->RecordNewElm_I(StraightLine(2, -2.0, 8.0));
    DSetMultiLine set(lines);
    set.SetColors(0x00FF00);
    set.m_LineWidth = 1.0f;
    // At 20 pixels per unit the two lines lie 40 pixels above and below the centre row, which must
    // stay background.
    view.Frame(GPointDouble(4, 0, 0), 10.0);
    set.Display(1, &view);
    Read();
    for (double y : {2.0, -2.0}) {
        int px, py;
        WindowOf(GPointDouble(4, y, 0), px, py);
        bool lit = false;
        for (int dy = -1; dy <= 1; ++dy)
            lit = lit || NearColor(Pixel(px, py + dy), 0x00FF00, 40);
        EXPECT_TRUE(lit) << y;
    }
    EXPECT_TRUE(NearColor(PixelAt(GPointDouble(4, 0, 0)), kBackground));
}

class SurfDraw : public OffscreenGlTest {
protected:
    void SetUp() override
    {
        OffscreenGlTest::SetUp();
        // All four curve colours are the same red, so RedOnRow finds a curve whatever its kind.
        PrefGlobal.m_ColorSurfFree = 0x0000FF;
        PrefGlobal.m_ColorSurfUnFree = 0x0000FF;
        PrefGlobal.m_ColorSurfUIso = 0x0000FF;
        PrefGlobal.m_ColorSurfVIso = 0x0000FF;
    }
    // One flat face behind a long free edge along y = 0.
    static GSurf* Set()
    {
        GSurf* set = new GSurf();
        set->Group(GSurf::Faces).m_Children.RecordNewElm_I(BoxMesh(16, 16, 0.5, -8, -8, -1));
        GMultiLine* edge = StraightLine(2, 0.0, 16.0);
        *edge += GVector3(-8, 0, 0);
        set->Group(GSurf::FreeEdges).m_Children.RecordNewElm_I(edge);
        return set;
    }
    // Counts columns, not pixels: the break leaves a column at its first red pixel, so a line
    // touching two rows is not counted twice.
    long RedOnRow()
    {
        int x0, y;
        WindowOf(GPointDouble(0, 0, 0), x0, y);
        long n = 0;
        for (int x = 0; x < kWidth; ++x)
            for (int dy = -1; dy <= 1; ++dy)
                if (NearColor(Pixel(x, y + dy), 0xFF0000, 60)) {
                    ++n;
                    break;
                }
        return n;
    }
};

TEST_F(SurfDraw, WireShowsOnlyTheCurvesAndFacesCoverTheRest)
{
    DSurf surf(Set());
    surf.SetColors(0x00FF00);
    surf.m_LineWidth = 1.0f;
    surf.m_Representation = REPR_WIRE;
    surf.Display(1, &view);
    Read();
    EXPECT_GT(RedOnRow(), 200);
    // Away from the edge nothing is drawn.
    EXPECT_TRUE(NearColor(PixelAt(GPointDouble(3, 3, 0)), kBackground));

    Clear();
    surf.m_Representation = REPR_SMOOTH;
    surf.Display(1, &view);
    Read();
    EXPECT_FALSE(NearColor(PixelAt(GPointDouble(3, 3, 0)), kBackground));
    EXPECT_LT(RedOnRow(), 20);  // no curves in the smooth representation
}

TEST_F(SurfDraw, BadIntegrityDashesTheCurves)
{
    DSurf surf(Set());
    surf.m_LineWidth = 1.0f;
    surf.m_Representation = REPR_WIRE;
    surf.Display(1, &view);
    Read();
    const long solid = RedOnRow();
    Clear();
    surf.m_Entity->m_Integrity = 1;
    surf.Display(1, &view);
    Read();
    const long dashed = RedOnRow();
    // The 16-unit edge at 20 pixels per unit gives about 320 solid columns, so the dashed count
    // must fall roughly between 120 and 200.
    EXPECT_GT(solid, 300);
    EXPECT_NEAR(static_cast<double>(dashed), solid / 2.0, solid / 8.0);
}
