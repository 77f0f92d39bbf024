/*
 * Tests three polygon and point set helpers on inputs small enough to work out by hand, plus
 * random ones. ProjLineContour projects a segment onto the plane of a polygon and reports where it
 * enters and leaves, ProjLineEdge gives the pieces of edges facing a segment, and
 * ShortestArrangement reorders one point set to match another. The first two share one location
 * code: 0 is inside, k + 1 is vertex k, and ~k is edge k. The arrangement tests compare the
 * library both with known orders and with PlainArrangement, a straightforward loop that must make
 * the same exchanges.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

namespace {

using P = GPointDouble;
using V = GVector3;

// The triangle (0,0,0), (1,0,0), (0,1,0): edge 0 on y = 0, edge 1 on
// x + y = 1, edge 2 on x = 0.
class UnitTriangle : public ::testing::Test {
protected:
    P m_P[3] = {P(0, 0, 0), P(1, 0, 0), P(0, 1, 0)};
    const GPointDouble* m_Pts[3] = {&m_P[0], &m_P[1], &m_P[2]};

    struct Result {
        long n;
        P out[2];
        // Start values that no valid answer for the triangle can take, as its codes run from -3
        // (edge 2) to 3 (vertex 2). An entry the call leaves unwritten therefore shows up in the
        // checks.
        long codes[2] = {99, 99};
        double params[2] = {-9, -9};
    };
    Result Contour(const P& a, const P& b, const V* dir = nullptr, bool infinite = false)
    {
        Result r;
        r.n = Util1::ProjLineContour(m_Pts, 3, dir, a, b, infinite, r.out, r.codes, r.params, nullptr);
        return r;
    }
};

}  // namespace

TEST_F(UnitTriangle, SegmentCrossingFromEdge0ToEdge1)
{
    // Above the plane: the orthogonal projection drops it onto z = 0.
    const Result r = Contour(P(0.3, -0.5, 2), P(0.9, 0.6, 2));
    ASSERT_EQ(r.n, 2);
    EXPECT_EQ(r.codes[0], ~0L);
    EXPECT_EQ(r.codes[1], ~1L);
    // y = -0.5 + 1.1 t reaches 0 at t = 0.5 / 1.1, and x + y = -0.2 + 1.7 t reaches 1 at t = 1.2 /
    // 1.7. The params are fractions of the segment, not distances.
    EXPECT_NEAR(r.params[0], 0.5 / 1.1, 1e-12);
    EXPECT_NEAR(r.params[1], 1.2 / 1.7, 1e-12);
    EXPECT_NEAR(r.out[0].y, 0.0, 1e-12);
    EXPECT_NEAR(r.out[0].z, 0.0, 1e-12);
    EXPECT_NEAR(r.out[1].x + r.out[1].y, 1.0, 1e-12);
}

TEST_F(UnitTriangle, SegmentStartingInsideLeavesThroughEdge2)
{
    const Result r = Contour(P(0.2, 0.2, 0), P(-1, 0.2, 0));
    ASSERT_EQ(r.n, 2);
    EXPECT_EQ(r.codes[0], 0);
    EXPECT_EQ(r.codes[1], ~2L);
    EXPECT_EQ(r.params[0], 0.0);
    EXPECT_NEAR(r.params[1], 0.2 / 1.2, 1e-12);
    EXPECT_NEAR(r.out[0].x, 0.2, 1e-12);
    EXPECT_NEAR(r.out[1].x, 0.0, 1e-12);
}

TEST_F(UnitTriangle, SegmentThroughAVertexReportsTheVertex)
{
    // Through vertex 1 and edge 2.
    const Result r = Contour(P(1.5, -0.125, 0), P(-0.5, 0.375, 0));
    ASSERT_EQ(r.n, 2);
    // Vertex 1 belongs to edges 0 and 1, yet it must be reported once and as a vertex. The segment
    // passes it at t = 0.25 and reaches x = 0 at t = 0.75; these coordinates are exact in binary,
    // so the hit is exact too.
    EXPECT_EQ(r.codes[0], 2);
    EXPECT_EQ(r.codes[1], ~2L);
    EXPECT_NEAR(r.out[0].x, 1.0, 1e-12);
    EXPECT_NEAR(r.out[0].y, 0.0, 1e-12);
    EXPECT_NEAR(r.out[1].y, 0.25, 1e-12);
}

TEST_F(UnitTriangle, SegmentOutsideOrWithinGivesTheRightCount)
{
    // All vertices on one side of the cutting plane.
    EXPECT_EQ(Contour(P(-1, 2, 0), P(2, 2, 0)).n, 0);
    // The line crosses, but the segment stops before the triangle.
    EXPECT_EQ(Contour(P(-3, 0.5, 0), P(-2, 0.5, 0)).n, 0);
    // Infinite: the crossings of the whole line.
    const Result inf = Contour(P(-3, 0.5, 0), P(-2, 0.5, 0), nullptr, true);
    ASSERT_EQ(inf.n, 2);
    // x = -3 + t along the line, so the sides at x = 0 and x = 0.5 are met at t = 3 and 3.5. With
    // infinite set, the params are not clamped to the range 0 to 1.
    EXPECT_NEAR(inf.params[0], 3.0, 1e-12);
    EXPECT_NEAR(inf.params[1], 3.5, 1e-12);
    // Entirely inside: both ends are the segment's ends, inside.
    const Result in = Contour(P(0.1, 0.1, 0), P(0.3, 0.2, 0));
    ASSERT_EQ(in.n, 2);
    EXPECT_EQ(in.codes[0], 0);
    EXPECT_EQ(in.codes[1], 0);
    EXPECT_EQ(in.params[1], 1.0);
    // Degenerate polygons.
    const P line[3] = {P(0, 0, 0), P(1, 0, 0), P(2, 0, 0)};
    const GPointDouble* linePts[3] = {&line[0], &line[1], &line[2]};
    // Three points on one line span no plane to project onto, and the call below has too few
    // vertices. Both must give 0, with all outputs null.
    EXPECT_EQ(Util1::ProjLineContour(linePts, 3, nullptr, P(0, -1, 0), P(1, 1, 0), false, nullptr, nullptr, nullptr,
                                     nullptr),
              0);
    EXPECT_EQ(Util1::ProjLineContour(m_Pts, 2, nullptr, P(0, -1, 0), P(1, 1, 0), false, nullptr, nullptr, nullptr,
                                     nullptr),
              0);
}

TEST_F(UnitTriangle, DirectionAlongTheSegmentClassifiesOnePoint)
{
    // Parallel to the segments below, so each of them projects to a single point and the count is
    // 1 instead of 2.
    const V down(0, 0, -1);
    struct Case {
        P a;
        long n;
        long code;
    };
    const Case cases[] = {
        {P(0.2, 0.2, 5), 1, 0},
        {P(0.5, 0.0, 5), 1, ~0L},
        {P(0.5, 0.5, 5), 1, ~1L},
        {P(0.0, 1.0, 5), 1, 3},
        {P(0.0, 0.0, 5), 1, 1},
        {P(0.8, 0.8, 5), 0, 99},
    };
    for (const Case& c : cases) {
        const Result r = Contour(c.a, P(c.a.x, c.a.y, 3), &down);
        EXPECT_EQ(r.n, c.n) << c.a.x << " " << c.a.y;
        // Also checked when the count is 0: the point (0.8, 0.8) is outside, and its code must
        // still be the start value 99.
        EXPECT_EQ(r.codes[0], c.code) << c.a.x << " " << c.a.y;
        if (r.n == 1) {
            EXPECT_EQ(r.out[0].z, 0.0);
        }
    }
}

TEST_F(UnitTriangle, ObliqueDirectionProjectsAlongIt)
{
    // Along (1, 0, -1): the segment at z = 1 lands shifted by +1 in x.
    const V dir(1, 0, -1);
    // The ends land at x = -0.5 and x = 1.5 on y = 0.25, so x = -0.5 + 2 t. Edge 2 is met at t =
    // 0.25, and edge 1 at x = 0.75, where t = 0.625.
    const Result r = Contour(P(-1.5, 0.25, 1), P(0.5, 0.25, 1), &dir);
    ASSERT_EQ(r.n, 2);
    EXPECT_EQ(r.codes[0], ~2L);
    EXPECT_EQ(r.codes[1], ~1L);
    EXPECT_NEAR(r.out[0].x, 0.0, 1e-12);
    EXPECT_NEAR(r.out[1].x, 0.75, 1e-12);
    EXPECT_NEAR(r.params[0], 0.25, 1e-12);
    EXPECT_NEAR(r.params[1], 0.625, 1e-12);
}

TEST_F(UnitTriangle, AnEndAHairInsideAnEdgeIsPutOntoIt)
{
    const Result r = Contour(P(0.5, 1e-7, 0), P(0.5, 2, 0));
    ASSERT_EQ(r.n, 2);
    // The start lies 1e-7 above edge 0, near enough to count as on it. The code, the point and the
    // param must all agree on that, hence the exact comparisons of y and the param with 0.
    EXPECT_EQ(r.codes[0], ~0L);
    EXPECT_EQ(r.out[0].y, 0.0);
    EXPECT_EQ(r.params[0], 0.0);
    EXPECT_EQ(r.codes[1], ~1L);
}

TEST_F(UnitTriangle, AClampedEndIsInsideEvenWhenTheCrossingBehindItIsAVertex)
{
    // The line runs through vertex 0, behind a; both ends lie inside.
    const Result r = Contour(P(0.2, 0.2, 0), P(0.4, 0.4, 0));
    ASSERT_EQ(r.n, 2);
    // The line meets vertex 0 at t = -1, which is clamped to the start of the segment. The code
    // has to be worked out again for the clamped point, or it would name a vertex the point is not
    // on.
    EXPECT_EQ(r.codes[0], 0);
    EXPECT_EQ(r.codes[1], 0);
    EXPECT_NEAR(r.out[0].x, 0.2, 1e-12);
    // A segment starting at the vertex itself keeps it.
    const Result v = Contour(P(0, 0, 0), P(0.4, 0.4, 0));
    ASSERT_EQ(v.n, 2);
    EXPECT_EQ(v.codes[0], 1);
}

TEST_F(UnitTriangle, EveryReportedLocationLiesWhereItsCodeSays)
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(-1.0, 2.0);
    int twos = 0;
    for (int i = 0; i < 2000; ++i) {
        const P a(u(gen), u(gen), u(gen)), b(u(gen), u(gen), u(gen));
        // The z part is fixed at -1, so the direction is never parallel to the plane z = 0 and the
        // projection always exists. Odd rounds use it, even ones the orthogonal projection.
        const V d(u(gen) * 0.3, u(gen) * 0.3, -1.0);
        const Result r = Contour(a, b, i % 2 ? &d : nullptr);
        // Squared distances are measured with rounding of order 1e-16.
        for (long e = 0; e < r.n; ++e) {
            const P& p = r.out[e];
            const long c = r.codes[e];
            EXPECT_NEAR(p.z, 0.0, 1e-9);
            if (c > 0) {
                // The limit is on the square, so it allows a distance of 1e-7.
                EXPECT_LT(GPointDouble::DistSquare(p, m_P[c - 1]), 1e-14);
            } else if (c < 0) {
                // Undoes the edge code: ~(~k) is k again. The modulo below lets edge 2 run from
                // vertex 2 back to vertex 0.
                const long k = ~c;
                EXPECT_LT(Util1::SquareDistPtLine3D(p, m_P[k], m_P[(k + 1) % 3]), 1e-14);
            } else {
                EXPECT_GT(p.x, -1e-9);
                EXPECT_GT(p.y, -1e-9);
                EXPECT_LT(p.x + p.y, 1.0 + 1e-9);
            }
            EXPECT_GE(r.params[e], 0.0);
            EXPECT_LE(r.params[e], 1.0);
        }
        if (r.n == 2) {
            ++twos;
            // The two locations come in the order in which the segment runs through them.
            EXPECT_LE(r.params[0], r.params[1]);
        }
    }
    EXPECT_GT(twos, 100);
}

TEST_F(UnitTriangle, VertexPointersGiveTheSameAnswer)
{
    const GVertex v[3] = {GVertex(m_P[0]), GVertex(m_P[1]), GVertex(m_P[2])};
    // An array of GVertex pointers does not convert to an array of GPointDouble pointers, even
    // though a single pointer would, so this form of the call needs a test of its own.
    const GVertex* vp[3] = {&v[0], &v[1], &v[2]};
    P out[2];
    long codes[2];
    double params[2];
    ASSERT_EQ(Util1::ProjLineContour(vp, 3, nullptr, P(0.3, -0.5, 0), P(0.9, 0.6, 0), false, out, codes, params,
                                     nullptr),
              2);
    const Result r = Contour(P(0.3, -0.5, 0), P(0.9, 0.6, 0));
    EXPECT_EQ(codes[0], r.codes[0]);
    EXPECT_EQ(codes[1], r.codes[1]);
    EXPECT_EQ(params[1], r.params[1]);
}

TEST(Util1PolygonProjection, PentagonWithAVertexInTheMiddleOfASide)
{
    // A square whose right side carries vertex 2 at its middle.
    const P q[5] = {P(0, 0, 0), P(2, 0, 0), P(2, 1, 0), P(2, 2, 0), P(0, 2, 0)};
    const GPointDouble* pts[5] = {&q[0], &q[1], &q[2], &q[3], &q[4]};
    P out[2];
    long codes[2];
    // Starts at -1 so that the 0 expected below can only come from the call.
    long onVertex = -1;
    // From inside to beyond the right side, leaving through vertex 2; no
    // other vertex lies on the chord.
    ASSERT_EQ(Util1::ProjLineContour(pts, 5, nullptr, P(1, 1, 0), P(3, 1, 0), false, out, codes, nullptr,
                                     &onVertex),
              2);
    // The way out is vertex 2, reported as 2 + 1, although it lies in the middle of a straight
    // side.
    EXPECT_EQ(codes[1], 3);
    EXPECT_EQ(onVertex, 0);
    // A chord along the line x = 1 crossing the bottom and the top edges
    // with no vertex on it.
    ASSERT_EQ(Util1::ProjLineContour(pts, 5, nullptr, P(1, -1, 0), P(1, 3, 0), false, out, codes, nullptr,
                                     &onVertex),
              2);
    EXPECT_EQ(codes[0], ~0L);
    EXPECT_EQ(codes[1], ~3L);
    EXPECT_EQ(onVertex, 0);
}

TEST(Util1PolygonProjection, ConcavePolygonWithMoreThanTwoCrossingsGivesZero)
{
    // A chevron: the line y = 2 crosses four of its edges.
    const P q[5] = {P(0, 0, 0), P(4, 0, 0), P(4, 4, 0), P(2, 1, 0), P(0, 4, 0)};
    const GPointDouble* pts[5] = {&q[0], &q[1], &q[2], &q[3], &q[4]};
    // The line meets the outline at x = 0, 1.33, 2.67 and 4. The answer has room for two
    // locations, so such a case gives 0 and not a chosen pair.
    EXPECT_EQ(Util1::ProjLineContour(pts, 5, nullptr, P(-1, 2, 0), P(5, 2, 0), false, nullptr, nullptr, nullptr,
                                     nullptr),
              0);
}

// ---------------------------------------------------------------------------

TEST_F(UnitTriangle, EdgePiecesOfASegmentRunningAlongEdge0)
{
    GMultiLine line;
    TableSimpleOf<long> codes;
    TableSimpleOf<double> params;
    double minSq = -1.0;
    // The segment runs from x = -1 to 2 at a distance of 1 below edge 0. The whole edge faces it,
    // from (0 + 1) / 3 to (1 + 1) / 3 of its length, and the piece ends at vertices 0 and 1, coded
    // 1 and 2.
    ASSERT_EQ(Util1::ProjLineEdge(m_Pts, 3, P(-1, -1, 0), P(2, -1, 0), false, &line, &codes, &params, &minSq), 1);
    ASSERT_EQ(line.GetNumber(), 2u);
    EXPECT_EQ(line.GetElm(0)->x, 0.0);
    EXPECT_EQ(line.GetElm(1)->x, 1.0);
    EXPECT_EQ(line.GetElm(1)->y, 0.0);
    ASSERT_EQ(codes.m_Count, 2u);
    EXPECT_EQ(*codes.GetAt(0), 1);
    EXPECT_EQ(*codes.GetAt(1), 2);
    ASSERT_EQ(params.m_Count, 2u);
    EXPECT_NEAR(*params.GetAt(0), 1.0 / 3.0, 1e-15);
    EXPECT_NEAR(*params.GetAt(1), 2.0 / 3.0, 1e-15);
    EXPECT_DOUBLE_EQ(minSq, 1.0);
    // The tables hold pointers to separate values and do not delete them when destroyed, so the
    // test has to do it.
    codes.DeleteAll();
    params.DeleteAll();
}

TEST_F(UnitTriangle, EdgePiecesClipToTheSegmentAndLaterCallsAddToTheParams)
{
    // Shorter than edge 0: the piece is the part of the edge level with it.
    GMultiLine line;
    TableSimpleOf<long> codes;
    TableSimpleOf<double> params;
    ASSERT_EQ(Util1::ProjLineEdge(m_Pts, 3, P(0.25, -1, 0), P(0.75, -1, 0), false, &line, &codes, &params, nullptr),
              1);
    ASSERT_EQ(line.GetNumber(), 2u);
    EXPECT_NEAR(line.GetElm(0)->x, 0.25, 1e-12);
    EXPECT_NEAR(line.GetElm(1)->x, 0.75, 1e-12);
    // Both ends of the piece fall within edge 0, so they carry the edge code and not a vertex
    // code.
    EXPECT_EQ(*codes.GetAt(0), ~0L);
    EXPECT_EQ(*codes.GetAt(1), ~0L);
    EXPECT_EQ(*params.GetAt(0), 0.0);
    EXPECT_EQ(*params.GetAt(1), 1.0);

    // A later call clears the polyline and the codes but adds to the
    // params.
    ASSERT_EQ(Util1::ProjLineEdge(m_Pts, 3, P(-1, -1, 0), P(2, -1, 0), false, &line, &codes, &params, nullptr), 1);
    EXPECT_EQ(line.GetNumber(), 2u);
    EXPECT_EQ(codes.m_Count, 2u);
    // The count goes from 2 to 3 while the polyline again has 2 points. Params match the points
    // one to one only if the table was empty before the call.
    EXPECT_EQ(params.m_Count, 3u);
    codes.DeleteAll();
    params.DeleteAll();

    // A degenerate segment or polygon gives nothing.
    EXPECT_EQ(Util1::ProjLineEdge(m_Pts, 3, P(1, 1, 1), P(1, 1, 1), false, &line, &codes, &params, nullptr), 0);
    EXPECT_EQ(Util1::ProjLineEdge(m_Pts, 2, P(0, 0, 1), P(1, 1, 1), false, &line, &codes, &params, nullptr), 0);
}

TEST_F(UnitTriangle, EdgePiecesWithVertexPointers)
{
    const GVertex v[3] = {GVertex(m_P[0]), GVertex(m_P[1]), GVertex(m_P[2])};
    const GVertex* vp[3] = {&v[0], &v[1], &v[2]};
    double minSq = -1.0;
    EXPECT_EQ(Util1::ProjLineEdge(vp, 3, P(-1, -1, 0), P(2, -1, 0), false, nullptr, nullptr, nullptr, &minSq), 1);
    EXPECT_DOUBLE_EQ(minSq, 1.0);
}

// ---------------------------------------------------------------------------

namespace {

long IndexAt(const TableSimple& t, unsigned long i)
{
    // The order table keeps plain numbers in its pointer slots, so they must never be dereferenced
    // or deleted. The first entry sits at m_Start, which need not be slot 0.
    return static_cast<long>(reinterpret_cast<uintptr_t>(t.m_Slots[t.m_Start + i]));
}

}  // namespace

TEST(Util1ShortestArrangement, ReversedSetIsMatchedBack)
{
    GPointSimple r[5] = {GPointSimple(0, 0, 0), GPointSimple(10, 0, 0), GPointSimple(10, 10, 0),
                         GPointSimple(0, 10, 0), GPointSimple(5, 5, 8)};
    TableSimpleOf<GPointSimple> ref, pts;
    for (int i = 0; i < 5; ++i)
        ref.RecordNewElm_I(&r[i]);
    for (int i = 4; i >= 0; --i)
        pts.RecordNewElm_I(&r[i]);
    TableSimple order;
    Util1::ShortestArrangement(ref, pts, order, 2);
    ASSERT_EQ(order.m_Count, 5u);
    for (unsigned long i = 0; i < 5; ++i) {
        EXPECT_EQ(pts.GetAt(i), ref.GetAt(i));
        // An entry of order is the position the point had before the call: r[0] was recorded last,
        // at 4, and now stands at 0.
        EXPECT_EQ(IndexAt(order, i), 4 - static_cast<long>(i));
    }
}

TEST(Util1ShortestArrangement, PlanarDistancesIgnoreZ)
{
    // The two sets differ only in z: in XY they match as given; in 3D the
    // z offsets make the exchange worthwhile.
    GPointSimple r[2] = {GPointSimple(0, 0, 0), GPointSimple(1, 0, 0)};
    GPointSimple q[2] = {GPointSimple(0, 0, 10), GPointSimple(1, 0, -10)};
    GPointSimple s[2] = {GPointSimple(0.1f, 0, 0), GPointSimple(0.9f, 0, 0)};
    TableSimpleOf<GPointSimple> ref, pts;
    ref.RecordNewElm_I(&r[0]);
    ref.RecordNewElm_I(&r[1]);
    pts.RecordNewElm_I(&q[0]);
    pts.RecordNewElm_I(&q[1]);
    TableSimple order;
    Util1::ShortestArrangement(ref, pts, order, 0);
    EXPECT_EQ(pts.GetAt(0), &q[0]);
    // One pass is enough for a single pair.
    TableSimpleOf<GPointSimple> pts2;
    pts2.RecordNewElm_I(&s[1]);
    pts2.RecordNewElm_I(&s[0]);
    // The points at x = 0.9 and 0.1 face the references 0 and 1. Exchanging them cuts both squared
    // distances from 0.81 to 0.01, and order 0 then reads 1. Flag 1 limits the work to one pass.
    Util1::ShortestArrangement(ref, pts2, order, 1);
    EXPECT_EQ(pts2.GetAt(0), &s[0]);
    EXPECT_EQ(IndexAt(order, 0), 1);
}

// The pair loop as plainly written: every pair in order, exchanged when the
// exchange shortens the pair. The library skips pairs four at a time and
// must exchange exactly the same pairs.
std::vector<long> PlainArrangement(const std::vector<GPointSimple>& ref, std::vector<GPointSimple> pts,
                                   unsigned long flags)
{
    const size_t n = ref.size();
    // Of the flag bits, 1 asks for a single pass, 2 adds z to the distances, and 4 turns on the
    // rule for zero distances.
    const bool in3D = flags & 2, zeroRule = flags & 4;
    // Slightly above 1, so that an exchange must bring a real gain. Near ties would otherwise be
    // swapped back and forth by rounding.
    const float c = 1.00001f;
    auto d2 = [&](const GPointSimple& p, const GPointSimple& q) {
        const float dx = p.x - q.x, dy = p.y - q.y;
        float d = dx * dx + dy * dy;
        if (in3D) {
            const float dz = p.z - q.z;
            d += dz * dz;
        }
        return d;
    };
    std::vector<long> order(n);
    std::vector<float> D(n);
    for (size_t i = 0; i < n; ++i) {
        order[i] = long(i);
        D[i] = d2(ref[i], pts[i]);
    }
    for (size_t pass = 0; pass < ((flags & 1) ? 1 : n); ++pass) {
        bool exchanged = false;
        for (size_t i = 0; i + 1 < n; ++i)
            for (size_t k = i + 1; k < n; ++k) {
                const float M = d2(pts[k], ref[i]), O = d2(pts[i], ref[k]);
                const float S = D[i] + D[k], DD = D[i] * D[k], MO = M * O;
                bool swap;
                // Under the zero rule, an exchange that would create a zero distance is refused
                // first. Failing that, a pair that already has one is exchanged whatever the
                // lengths are, so the order of these two checks matters.
                if (zeroRule && (M == 0.0f || O == 0.0f))
                    swap = false;
                else if (zeroRule && (D[i] == 0.0f || D[k] == 0.0f))
                    swap = true;
                else if (S <= c * (M + O) && DD <= c * MO)
                    swap = false;
                else if (S > c * (M + O) && DD > c * MO)
                    swap = true;
                else
                    swap = S + 2.0f * std::sqrt(DD) > c * (M + O + 2.0f * std::sqrt(MO));
                if (swap) {
                    std::swap(pts[i], pts[k]);
                    std::swap(order[i], order[k]);
                    // M and O were measured for the exchanged places, so they become the new
                    // distances without another computation. Later pairs of the same pass read D
                    // and need it current.
                    D[i] = M;
                    D[k] = O;
                    exchanged = true;
                }
            }
        // A pass without an exchange would repeat itself unchanged, so the loop can stop; n passes
        // are the upper limit.
        if (!exchanged)
            break;
    }
    return order;
}

TEST(Util1ShortestArrangement, SkippingPairsExchangesTheSamePairsAsThePlainLoop)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
    // Leaders from anchors in the middle to boxes on the borders, and sets
    // with repeated points (zero distances), in 2D and 3D, of sizes that
    // leave tails of 0 to 3 pairs after the groups of four.
    for (size_t n : {2u, 5u, 37u, 64u, 203u})
        for (unsigned long flags : {0ul, 1ul, 2ul, 4ul, 6ul}) {
            std::vector<GPointSimple> ref(n), pts(n);
            for (size_t i = 0; i < n; ++i) {
                ref[i] = GPointSimple(coordinate(random) * 0.3f, coordinate(random) * 0.3f, coordinate(random));
                // One turn around a circle of radius 120, while the anchors stay within 30 of the
                // origin in x and y.
                const float t = float(i) / float(n) * 6.2831853f;
                pts[i] = GPointSimple(120 * std::cos(t), 120 * std::sin(t), coordinate(random));
                // Copies the reference of another position: with n = 5, point 3 becomes ref[0].
                // The zero distance then appears only when that pair is examined, which exercises
                // the zero rule. With n = 2 no index qualifies.
                if (i % 7 == 3)
                    pts[i] = ref[(i * 5) % n];  // a zero distance somewhere
            }
            const std::vector<long> expected = PlainArrangement(ref, pts, flags);
            // The tables keep addresses into ref and pts, so neither vector may grow from here on.
            // PlainArrangement worked on its own copy of pts, which leaves these points in their
            // first order.
            TableSimpleOf<GPointSimple> refTable, ptsTable;
            for (size_t i = 0; i < n; ++i) {
                refTable.RecordNewElm_I(&ref[i]);
                ptsTable.RecordNewElm_I(&pts[i]);
            }
            TableSimple order;
            Util1::ShortestArrangement(refTable, ptsTable, order, flags);
            std::vector<long> got(n);
            for (size_t i = 0; i < n; ++i) {
                got[i] = IndexAt(order, i);
                // Compares addresses and not coordinates, so a repeated point cannot stand in for
                // another.
                EXPECT_EQ(ptsTable.GetAt(i), &pts[size_t(expected[i])]);
            }
            EXPECT_EQ(got, expected) << n << " points, flags " << flags;
        }
}

TEST(Util1ShortestArrangement, DoublePointsFarFromTheOriginAreMatchedAroundTheirCentroids)
{
    // Far off, where floats alone could not tell the points apart, and the
    // two sets shifted against each other.
    const double f = 1e9;
    // Near 1e9 neighbouring floats are 64 apart, so all four corners would round to the same
    // value. Measured from their own centroids, both squares have corners at plus or minus 0.5.
    P r[4] = {P(f, f, f), P(f + 1, f, f), P(f + 1, f + 1, f), P(f, f + 1, f)};
    P q[4] = {P(f + 50, f + 1, f), P(f + 51, f + 1, f), P(f + 51, f, f), P(f + 50, f, f)};
    TableSimpleOf<GPointDouble> ref, pts;
    for (P& p : r)
        ref.RecordNewElm_I(&p);
    for (P& p : q)
        pts.RecordNewElm_I(&p);
    TableSimple order;
    Util1::ShortestArrangement(ref, pts, order, 2);
    ASSERT_EQ(pts.m_Count, 4u);
    // Relative to its centroid q[3] is (-0.5, -0.5), just as r[0] is, and the others pair up the
    // same way. The shift of 50 in x drops out.
    EXPECT_EQ(pts.GetAt(0), &q[3]);
    EXPECT_EQ(pts.GetAt(1), &q[2]);
    EXPECT_EQ(pts.GetAt(2), &q[1]);
    EXPECT_EQ(pts.GetAt(3), &q[0]);
    EXPECT_EQ(IndexAt(order, 0), 3);
}
