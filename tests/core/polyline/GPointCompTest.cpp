/*
 * Checks a point entity in storage, in motion and under picking. Picking comes in two forms:
 * against a pick record, where the point competes with an earlier candidate and writes itself in
 * when it wins, and against a rectangle, which only gets a yes or no. Both are driven by case
 * tables whose names appear in the failure messages.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GPointComp.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Matrix3x4.h"
#include "tests/core/runtime/EntityMedium.h"

TEST(GPointComp, ChunkIsHeaderBaseVersionAndThreeDoubles)
{
    GPointComp point(GPointDouble(1.5, -2.0, 1e-300));
    const Bytes bytes = SaveEntity(point);
    Bytes expected = ChunkHeader(33, 57);
    // The body starts with two version bytes, the base class's before the point's own.
    expected.push_back(100);
    expected.push_back(1);
    AppendValue(expected, 1.5);
    AppendValue(expected, -2.0);
    // 1e-300 would become 0 in a float, so it shows that full doubles are stored.
    AppendValue(expected, 1e-300);
    EXPECT_EQ(bytes, expected);

    const ReadBack back = ReadEntity(bytes);
    ASSERT_EQ(back.result, 0);
    auto* read = dynamic_cast<GPointComp*>(back.entity.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->x, 1.5);
    EXPECT_EQ(read->y, -2.0);
    EXPECT_EQ(read->z, 1e-300);
}

TEST(GPointComp, FailedReadLeavesThePointAsItWas)
{
    const GPointDouble before(7, 8, 9);
    // BinRead is called directly, so the data starts at the version bytes without a chunk header.
    // x and y are readable, but must not reach the point before z has been read too.
    Bytes cut{100, 1};
    AppendValue(cut, 1.0);
    AppendValue(cut, 2.0);  // z missing
    GPointComp point(before);
    EntityMedium m(cut);
    char error[200] = "";
    EXPECT_EQ(point.BinRead(m.stream, nullptr, error), 1);
    EXPECT_TRUE(point == before);
}

TEST(GPointComp, MovesAndCopies)
{
    GPointComp point(GPointDouble(1, 0, 0));
    point += GVector3(0, 0, 2);
    Matrix3x4 quarterTurn;
    // The point is at (1, 0, 2), which is (-9, 0) from the axis. A quarter turn makes that (0,
    // -9), giving (10, -9, 2). The cosine of M_PI / 2 is not exactly 0, hence the tolerance on x
    // and y.
    quarterTurn.InitRotZ(GPointDouble(10, 0, 0), M_PI / 2);
    point *= quarterTurn;
    EXPECT_NEAR(point.x, 10.0, 1e-14);
    EXPECT_NEAR(point.y, -9.0, 1e-14);
    EXPECT_EQ(point.z, 2.0);

    std::unique_ptr<GComp> copy(point.GetCopy());
    auto* p = dynamic_cast<GPointComp*>(copy.get());
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p, &point);
    EXPECT_TRUE(*p == point);
}

TEST(GPointComp, PickRecordCases)
{
    const GPointDouble at(0, 0, 0);
    const GVector3 down(0, 0, -1);
    struct Case {
        const char* name;
        const GVector3* direction;
        // -1 has all bits set and so asks for every kind; ~KindPoint leaves out points only.
        int32_t kindMask;
        const GPointDouble* earlier;  // projected point already in the record
        bool polylinePicked;
        GPointDouble point;
        long expected;
    };
    const GPointDouble nearer(0.1, 0, 0), behind(0, 0, -5), ahead(0, 0, 5), slightlyBehind(0, 0, -0.5);
    // With a ray, the limit of 1.0 applies to the distance from the ray and depth decides between
    // candidates; an equal depth wins. Without a ray there is no limit, distance from the start
    // decides, and an equal distance loses. Behind a picked polyline a point still wins at depth
    // 0.5 but not at 2.
    const Case cases[] = {
        {"points not asked for", nullptr, ~GCompSel::KindPoint, nullptr, false, {0, 0, 0}, 0},
        {"off the ray by more than the distance", &down, -1, nullptr, false, {1.5, 0, 0}, 0},
        {"near the ray, far along it", &down, -1, nullptr, false, {0.9, 0, -100}, 1},
        {"no ray: any distance", nullptr, -1, nullptr, false, {1e6, 0, 0}, 1},
        {"no ray: earlier candidate nearer", nullptr, -1, &nearer, false, {1, 0, 0}, 0},
        {"no ray: earlier candidate as near", nullptr, -1, &nearer, false, {0, 0.1, 0}, 0},
        {"no ray: nearer than the earlier one", nullptr, -1, &nearer, false, {0, 0, 0.05}, 1},
        {"ray: behind the earlier hit", &down, -1, &ahead, false, {0, 0, 0}, 0},
        {"ray: in front of the earlier hit", &down, -1, &behind, false, {0, 0, 0}, 1},
        {"ray: level with the earlier hit", &down, -1, &ahead, false, {0.2, 0, 5}, 1},
        {"ray: just behind a picked polyline", &down, -1, &at, true, {0, 0, -0.5}, 1},
        {"ray: far behind a picked polyline", &down, -1, &at, true, {0, 0, -2}, 0},
        {"ray: just behind the earlier hit", &down, -1, &at, false, slightlyBehind, 0},
    };
    GPointComp other;
    GMultiLine polyline;
    for (const Case& c : cases) {
        // Each case needs a fresh record, because a successful pick changes it.
        GCompSel sel(at, c.direction, 1.0, 0);
        sel.m_KindMask = c.kindMask;
        if (c.earlier) {
            sel.SetProjPoint(*c.earlier);
            // These marks show the outcome: a refused point must leave them alone, an accepted one
            // must replace both.
            sel.m_SelComp = &other;
            sel.m_SelIndex = 7;
        }
        if (c.polylinePicked)
            sel.m_SelPolyline = &polyline;
        GPointComp point(c.point);
        EXPECT_EQ(point.IsSelected(sel), c.expected) << c.name;
        if (c.expected == 1) {
            // The point is both a GComp and a GPointDouble, and the two base addresses can differ,
            // so each is compared after its own cast.
            EXPECT_EQ(sel.m_SelComp, static_cast<GComp*>(&point)) << c.name;
            EXPECT_EQ(sel.m_SelPoint, static_cast<GPointDouble*>(&point)) << c.name;
            ASSERT_NE(sel.m_ProjPoint, nullptr);
            EXPECT_TRUE(*sel.m_ProjPoint == c.point) << c.name;
            EXPECT_EQ(sel.m_SelPolyline, nullptr);
            EXPECT_EQ(sel.m_SelTriangle, nullptr);
            EXPECT_EQ(sel.m_SelIndex, 0);
        } else if (c.earlier) {
            EXPECT_EQ(sel.m_SelComp, static_cast<GComp*>(&other)) << c.name;
            EXPECT_EQ(sel.m_SelIndex, 7) << c.name;
        }
    }
}

namespace {

// The corners are not checked, which lets the cases below also build shapes that must be refused.
GMultiLine Rectangle(std::initializer_list<GPointDouble> corners)
{
    GMultiLine l;
    for (const GPointDouble& c : corners)
        l.InsertLast(c, 0.0f);
    return l;
}

}  // namespace

TEST(GPointComp, PickingRectangleCases)
{
    const unsigned long all = ~0ul;
    // The cast comes before the complement so that the upper bits are set even where unsigned long
    // is wider than the constant.
    const unsigned long noPoints = ~static_cast<unsigned long>(GCompSel::KindPoint);
    // In the XY plane, seen along z; and upright in the plane x = 0, seen
    // along x, where a test on x and y alone would go wrong.
    GMultiLine flat = Rectangle({{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}});
    // This one is closed by a fifth vertex while flat is open with four; both must be accepted.
    GMultiLine upright = Rectangle({{0, 0, 0}, {0, 3, 0}, {0, 3, 1}, {0, 0, 1}, {0, 0, 0}});
    GMultiLine tooShort = Rectangle({{0, 0, 0}, {4, 0, 0}});
    GMultiLine notPlanar = Rectangle({{0, 0, 0}, {4, 0, 0}, {4, 2, 0.5}, {0, 2, 0}});
    struct Case {
        const char* name;
        GMultiLine* rectangle;
        unsigned long kindMask;
        GPointDouble point;
        long expected;
    };
    // Depth along the plane's normal does not matter and the border counts as inside. The upright
    // rectangle spans y from 0 to 3 and z from 0 to 1, so (1, 1, -0.5) fails on z although its x
    // and y lie inside the flat one.
    const Case cases[] = {
        {"inside, far off the plane", &flat, all, {1, 1, 50}, 1},
        {"on a corner", &flat, all, {4, 2, 0}, 1},
        {"on an edge", &flat, all, {0, 1, -3}, 1},
        {"just beyond an edge", &flat, all, {-0.001, 1, 0}, 0},
        {"beyond the far edge", &flat, all, {1, 2.5, 0}, 0},
        {"points not asked for", &flat, noPoints, {1, 1, 0}, 0},
        {"upright, inside", &upright, all, {7, 1, 0.5}, 1},
        {"upright, above", &upright, all, {7, 1, 1.5}, 0},
        {"upright, under the flat one's inside", &upright, all, {1, 1, -0.5}, 0},
        {"too few points", &tooShort, all, {1, 0, 0}, 0},
        {"not planar", &notPlanar, all, {1, 1, 0}, 0},
    };
    for (const Case& c : cases) {
        GPointComp point(c.point);
        // A point must give the same answer in both modes.
        for (int mode : {0, 1})
            EXPECT_EQ(point.IsSelected(*c.rectangle, mode, c.kindMask), c.expected) << c.name << ", mode " << mode;
    }

    // Through the entity interface a point does not answer a rectangle.
    GPointComp inside(GPointDouble(1, 1, 0));
    // This same point counts as inside flat when asked directly, so the 0 comes from the GComp
    // overload.
    GComp& entity = inside;
    EXPECT_EQ(entity.IsSelected(flat, 0L, all), 0);
}
