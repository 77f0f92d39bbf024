/*
 * Checks distance queries between a ray and polylines, and ray and nearest-point queries against a
 * triangle mesh. The polyline cases are small enough to work out by hand, and they pin the return
 * code, the squared distance and the output point separately, since these differ between a miss, a
 * degenerate line and an empty one. The hit list is tested as a merge into results that are
 * already there. The mesh queries are compared with GPointDouble::ProjectOnPoly, and the triangle
 * flags are read before and after to show that the queries leave them alone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "SearchTestMeshes.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/UndercutRay.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GPointDoubleCol.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"

namespace {

std::unique_ptr<GMultiLine> Line(std::initializer_list<std::array<double, 3>> pts)
{
    auto line = std::make_unique<GMultiLine>();
    for (const auto& p : pts)
        line->InsertLast(GVertex(p[0], p[1], p[2]), -1.0f);
    return line;
}

}  // namespace

TEST(UndercutRayClosest, NearestSegmentInFrontOfTheOrigin)
{
    auto seg = Line({{0, 0, 1}, {2, 0, 1}});
    double sq = 0.0;
    GPointDouble q;
    // The ray is the vertical line x = 1, y = 1 going up from z = 0. The segment passes it at (1,
    // 0, 1), one unit away in y, and the return value is the index of that segment.
    EXPECT_EQ(UndercutRayClosest(seg.get(), GPointDouble(1, 1, 0), GVector3(0, 0, 1), &sq, &q), 0);
    EXPECT_DOUBLE_EQ(sq, 1.0);
    EXPECT_DOUBLE_EQ(q.x, 1.0);
    EXPECT_DOUBLE_EQ(q.y, 0.0);
    EXPECT_DOUBLE_EQ(q.z, 1.0);
    // Behind the origin.
    EXPECT_EQ(UndercutRayClosest(seg.get(), GPointDouble(1, 1, 0), GVector3(0, 0, -1), &sq, &q), -1);
    // A miss is reported as -1 in the distance too, not just in the return value.
    EXPECT_DOUBLE_EQ(sq, -1.0);
    // Cut at the plane through o, then parallel to v: measured at its end.
    auto vertical = Line({{0, 0, -1}, {0, 0, 1}});
    EXPECT_EQ(UndercutRayClosest(vertical.get(), GPointDouble(1, 0, 0), GVector3(0, 0, 1), &sq, &q), 0);
    EXPECT_DOUBLE_EQ(sq, 1.0);
    EXPECT_DOUBLE_EQ(q.z, 1.0);
    // One vertex, and none.
    auto one = Line({{3, 3, 3}});
    GPointDouble untouched(7, 7, 7);
    EXPECT_EQ(UndercutRayClosest(one.get(), GPointDouble(1, 0, 0), GVector3(0, 0, 1), &sq, &untouched), -1);
    EXPECT_DOUBLE_EQ(sq, -1.0);
    // With a single vertex there is no segment to measure, yet the output point is still
    // overwritten.
    EXPECT_DOUBLE_EQ(untouched.x, 0.0);
    GMultiLine empty;
    untouched = GPointDouble(7, 7, 7);
    EXPECT_EQ(UndercutRayClosest(&empty, GPointDouble(1, 0, 0), GVector3(0, 0, 1), &sq, &untouched), -1);
    // An empty line leaves the distance at the start value 1e200 and the point as it was, so the
    // return code is the one result that marks both kinds of miss.
    EXPECT_DOUBLE_EQ(sq, 1e200);
    EXPECT_DOUBLE_EQ(untouched.x, 7.0);
    // Two segments at the same distance: the later one.
    auto twice = Line({{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}});
    // Both segments pass the z axis at distance 1, at (0, 1, 1) and (1, 0, 1). The output point
    // may be null.
    EXPECT_EQ(UndercutRayClosest(twice.get(), GPointDouble(0, 0, 0), GVector3(0, 0, 1), &sq, nullptr), 1);
}

TEST(UndercutRayHits, SortsOldAndNewHitsByDistance)
{
    auto a = Line({{2, -5, 1}, {2, 5, 1}});  // squared distance 4
    auto b = Line({{1, -5, 1}, {1, 5, 1}});  // 1
    auto c = Line({{3, -5, 1}, {3, 5, 1}});  // 9
    TableSimpleOf<GMultiLine> lines;
    for (GMultiLine* l : {a.get(), b.get(), c.get()})
        lines.RecordNewElm_I(l);
    std::vector<GPointDoubleCol> hits(1, GPointDoubleCol(0, 0, 0));
    // The colour slot of a hit carries its squared distance as a float, and the list is sorted by
    // it. The existing 2.5 must end up between the new 1 and 4.
    hits[0].color.SetValue(2.5f);
    EXPECT_EQ(UndercutRayHits(lines, GPointDouble(0, 0, 0), GVector3(0, 0, 1), hits), 0);
    ASSERT_EQ(hits.size(), 4u);
    const float expected[] = {1.0f, 2.5f, 4.0f, 9.0f};
    for (unsigned long i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(hits[i].color.GetValueF(), expected[i]);
    TableSimpleOf<GMultiLine> none;
    EXPECT_EQ(UndercutRayHits(none, GPointDouble(0, 0, 0), GVector3(0, 0, 1), hits), 0);
    // A query without lines returns 0 as well and keeps the earlier hits.
    EXPECT_EQ(hits.size(), 4u);
}

TEST(UndercutQueries, AgreeWithTheProjectionAndWriteNothingIntoTheTriangles)
{
    topotest::Mesh m;
    searchtest::Sphere(m, 24, 32, 1.0);
    m.poly->OptimStruct(1, 0, nullptr);
    std::vector<uint32_t> flags(m.t.size());
    const GVector3 down(0.0, 0.1, -1.0);
    for (const GPointDouble& p : {GPointDouble(0.2, 0.1, 3.0), GPointDouble(0.0, 0.0, 0.5), GPointDouble(3, 3, 3)}) {
        GPointDouble ours, theirs;
        GTriangle1* t = nullptr;
        const long hit = UndercutRayHit(*m.poly, p, down, ours);
        ASSERT_EQ(hit, p.ProjectOnPoly(*m.poly, &down, theirs, t, nullptr, 1, nullptr));
        // On a miss the output points are not compared. The bound on the squared distance amounts
        // to 1e-10 in length.
        if (hit == 0) {
            EXPECT_LT(GPointDouble::DistSquare(ours, theirs), 1e-20);
        }
        GTriangle1* mine = nullptr;
        ASSERT_EQ(UndercutNearest(*m.poly, p, ours, mine), 0);
        // Without a direction ProjectOnPoly serves as the reference for the nearest point.
        ASSERT_EQ(p.ProjectOnPoly(*m.poly, nullptr, theirs, t, nullptr, 0, nullptr), 0);
        EXPECT_LT(GPointDouble::DistSquare(ours, theirs), 1e-20);
        // The comparison queries above stamped; ours must not have.
        for (size_t i = 0; i < m.t.size(); ++i)
            flags[i] = m.t[i]->LoadFlags();
        // The results are ignored here; the two calls are repeated so that the flags can be
        // compared with the snapshot.
        UndercutRayHit(*m.poly, p, down, ours);
        UndercutNearest(*m.poly, p, ours, mine);
        for (size_t i = 0; i < m.t.size(); ++i)
            EXPECT_EQ(m.t[i]->LoadFlags(), flags[i]);
    }
}
