/*
 * Checks intersecting the planes of several polylines, projecting lines onto planes or onto other
 * lines, and the smoothing modes. IntPlane and the table form of Projection return new objects
 * that the caller frees, or null when the input gives no result. The other Projection and
 * Smoothing change the line in place and return 0 on success, so a second call on the same line
 * starts from the result of the first.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"
#include "tests/core/polyline/PolylineTestLines.h"

namespace {

using polytest::Lines;
using polytest::P3;
GMultiLine* Line(std::initializer_list<P3> points) { return polytest::NewLine(points); }

void ExpectAt(const GMultiLine& l, unsigned long i, P3 p, double tol = 1e-9)
{
    // Leaves only this helper on failure, which is enough to avoid reading a vertex that does not
    // exist.
    ASSERT_LT(i, l.GetNumber());
    EXPECT_NEAR(l.GetVertex(i)->x, p[0], tol) << "vertex " << i;
    EXPECT_NEAR(l.GetVertex(i)->y, p[1], tol) << "vertex " << i;
    EXPECT_NEAR(l.GetVertex(i)->z, p[2], tol) << "vertex " << i;
}

// Both squares repeat their first vertex and so are closed. Their planes z = 0 and x = 1 meet in
// the line x = 1, z = 0, along which they cover y from 0 to 2 and from -1 to 1.
GMultiLine* SquareZ0() { return Line({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}}); }
GMultiLine* SquareX1() { return Line({{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}, {1, -1, -1}}); }

}  // namespace

TEST(GMultiLineIntPlane, TwoSquaresGiveTheUnionOfTheirExtentsOnTheCommonLine)
{
    Lines in;
    in.Add(SquareZ0());
    in.Add(SquareX1());
    std::unique_ptr<GMultiLine> r(GMultiLine::IntPlane(in.table, 0));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->GetNumber(), 2u);
    GVector3 n1, n2;
    GPointDouble o;
    in.table[0]->GetNormal(n1, o);
    in.table[1]->GetNormal(n2, o);
    const GVector3 d = n1 ^ n2;
    // Runs from the smallest to the largest abscissa along n1 x n2.
    const bool up = d.y > 0;
    ExpectAt(*r, 0, {1, up ? -1.0 : 2.0, 0});
    ExpectAt(*r, 1, {1, up ? 2.0 : -1.0, 0});
}

TEST(GMultiLineIntPlane, SquareAndLineMeetInOnePointEvenOutsideTheSquare)
{
    Lines in;
    in.Add(Line({{5, 7, -1}, {5, 7, 3}}));  // two vertices first: exchanged
    in.Add(SquareZ0());
    std::unique_ptr<GMultiLine> r(GMultiLine::IntPlane(in.table, 0));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->GetNumber(), 1u);
    ExpectAt(*r, 0, {5, 7, 0});
    // The exchange happens in the caller's table: the square with its 5 vertices is now at index
    // 0, so indices held from before the call no longer fit.
    EXPECT_EQ(in.table[0]->GetNumber(), 5u);

    Lines parallel;
    parallel.Add(SquareZ0());
    parallel.Add(Line({{0, 0, 1}, {3, 1, 1}}));
    // The line stays at z = 1, parallel to the square's plane, so there is no point to return.
    EXPECT_EQ(GMultiLine::IntPlane(parallel.table, 0), nullptr);
}

TEST(GMultiLineIntPlane, ThreePlanesMeetInAPointAndBadInputGivesNull)
{
    Lines in;
    in.Add(SquareZ0());
    in.Add(SquareX1());
    in.Add(Line({{-1, 3, -1}, {1, 3, -1}, {1, 3, 1}, {-1, 3, 1}, {-1, 3, -1}}));
    std::unique_ptr<GMultiLine> r(GMultiLine::IntPlane(in.table, 0));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->GetNumber(), 1u);
    // The planes z = 0, x = 1 and y = 3 count as unbounded: the point lies outside the second
    // square, which ends at y = 1.
    ExpectAt(*r, 0, {1, 3, 0});

    Lines bent;
    bent.Add(SquareZ0());
    bent.Add(Line({{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1.5, 0, 1}}));  // not planar
    EXPECT_EQ(GMultiLine::IntPlane(bent.table, 0), nullptr);
    // The last argument set to 1 accepts the bent line that 0 rejects.
    std::unique_ptr<GMultiLine> allowed(GMultiLine::IntPlane(bent.table, 1));
    EXPECT_TRUE(allowed);

    Lines one;
    one.Add(SquareZ0());
    EXPECT_EQ(GMultiLine::IntPlane(one.table, 0), nullptr);
}

TEST(GMultiLineProjection, DirectionInThePlaneLeavesTheLineUnchanged)
{
    std::unique_ptr<GMultiLine> l(Line({{0, 0, 1}, {1, 0, 2}, {2, 0, 3}}));
    const GVector3 n(0, 0, 1), along(1, 0, 0);
    // The direction is perpendicular to the normal and never reaches the plane, so the call
    // returns 1 and the line can be used again below.
    EXPECT_EQ(l->Projection(GPointDouble(0, 0, 0), n, &along), 1);
    ExpectAt(*l, 2, {2, 0, 3});

    const GVector3 slanted(0, 1, -1);
    EXPECT_EQ(l->Projection(GPointDouble(0, 0, 0), n, &slanted), 0);
    // Moving along (0, 1, -1) trades height for y: z = 1 becomes y = 1, and the last vertex at z =
    // 3 gets y = 3.
    ExpectAt(*l, 0, {0, 1, 0});
    ExpectAt(*l, 2, {2, 3, 0});
}

TEST(GMultiLineProjection, OrthogonalProjectionDropsPointsThatLandOnEachOther)
{
    std::unique_ptr<GMultiLine> l(Line({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 5}, {2, 0, 0}}));
    l->SetType(1, nullptr, nullptr);
    EXPECT_EQ(l->Projection(GPointDouble(0, 0, 0), GVector3(0, 0, 1), nullptr), 0);
    // The five vertices land on x = 0, 0, 1, 1, 2 and neighbours that coincide are merged. The
    // type set above is reset to 0 as well.
    ASSERT_EQ(l->GetNumber(), 3u);
    ExpectAt(*l, 1, {1, 0, 0});
    EXPECT_EQ(l->GetType(), 0);
}

TEST(GMultiLineProjection, TableProjectsTargetsOntoPlanesOrLines)
{
    Lines in;
    in.Add(SquareZ0());
    in.Add(Line({{3, 3, 3}}));
    in.Add(Line({{0, 0, 1}, {1, 1, 2}}));
    in.Add(Line({{5, 5, 5}, {6, 5, 6}, {6, 7, 5}, {9, 9, 9}}));  // not planar
    TableSimpleOf<GMultiLine>* r = GMultiLine::Projection(in.table, nullptr);
    ASSERT_TRUE(r);
    // The square supplies the plane and the other three are projected in table order. The
    // non-planar line is a target too, not a second plane.
    ASSERT_EQ(r->m_Count, 3u);
    ExpectAt(*(*r)[0], 0, {3, 3, 0});
    ExpectAt(*(*r)[1], 1, {1, 1, 0});
    ExpectAt(*(*r)[2], 3, {9, 9, 0});
    GMultiLine::DestroyTable(r, 1);

    Lines noPlane;
    noPlane.Add(Line({{0, 0, 0}, {10, 0, 0}}));
    noPlane.Add(Line({{3, 4, 5}}));
    r = GMultiLine::Projection(noPlane.table, nullptr);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->m_Count, 1u);
    // With no plane in the table the two-vertex line takes its place, and the foot of (3, 4, 5) on
    // the x axis is (3, 0, 0).
    ExpectAt(*(*r)[0], 0, {3, 0, 0});
    GMultiLine::DestroyTable(r, 1);

    Lines alone;
    alone.Add(SquareZ0());
    EXPECT_EQ(GMultiLine::Projection(alone.table, nullptr), nullptr);
}

TEST(GMultiLineSmoothing, RelaxationMovesTheMiddleVertexWithinTheCap)
{
    std::unique_ptr<GMultiLine> l(Line({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}));
    EXPECT_EQ(l->Smoothing(1.0f, 1, 1, 0.0f, nullptr), 0);
    ExpectAt(*l, 0, {0, 0, 0});
    // The neighbours average to (1, 0, 0), and one pass with factor 1 goes half of the way there,
    // from y = 1 to 0.5.
    ExpectAt(*l, 1, {1, 0.5, 0});
    ExpectAt(*l, 2, {2, 0, 0});

    std::unique_ptr<GMultiLine> capped(Line({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}));
    EXPECT_EQ(capped->Smoothing(1.0f, 1, 1, 0.2f, nullptr), 0);
    // The cap limits the move of 0.5 to 0.2. The tolerance is wider because 0.2f differs from 0.2
    // by about 3e-9, more than the default allows.
    ExpectAt(*capped, 1, {1, 0.8, 0}, 1e-6);

    // Two vertices: nothing to relax.
    std::unique_ptr<GMultiLine> two(Line({{0, 0, 0}, {1, 1, 0}}));
    EXPECT_EQ(two->Smoothing(1.0f, 5, 1, 0.0f, nullptr), 0);
    ExpectAt(*two, 1, {1, 1, 0});
}

TEST(GMultiLineSmoothing, FourthOrderKeepsEndsAndRelaxationKeepsAClosedLineClosed)
{
    std::unique_ptr<GMultiLine> closed(Line({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}, {0, 0, 0}}));
    ASSERT_TRUE(closed->IsClosed());
    EXPECT_EQ(closed->Smoothing(0.5f, 10, 2, 0.0f, nullptr), 0);
    ExpectAt(*closed, 0, {0, 0, 0});
    ExpectAt(*closed, 4, {0, 0, 0});
    EXPECT_NE(closed->GetVertex(2)->x, 4.0);

    std::unique_ptr<GMultiLine> ring(Line({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}, {0, 0, 0}}));
    EXPECT_EQ(ring->Smoothing(0.5f, 3, 1, 0.0f, nullptr), 0);
    EXPECT_TRUE(ring->IsClosed());
    EXPECT_NE(ring->GetVertex(0)->x, 0.0);
    // The start vertex moves in this mode, so its repeated copy at the end must receive exactly
    // the same coordinates or the line would open.
    EXPECT_EQ(ring->GetVertex(0)->x, ring->GetVertex(4)->x);
    EXPECT_EQ(ring->GetVertex(0)->y, ring->GetVertex(4)->y);
}

namespace {

// A sine with an alternating offset of 0.1, which gives the fit a zigzag to even out. x equals the
// index, so the last vertex is at n - 1. The caller owns the line.
GMultiLine* Wave(int n)
{
    auto* l = new GMultiLine();
    for (int i = 0; i < n; ++i)
        l->InsertLast(GVertex(i, std::sin(i * 0.7) + (i % 2 ? 0.1 : -0.1), 0), 0.0f);
    return l;
}

}  // namespace

TEST(GMultiLineSmoothing, RefitSamplesTheRequestedNumberOfPoints)
{
    std::unique_ptr<GMultiLine> l(Wave(20));
    l->SetType(1, nullptr, nullptr);
    // In mode 3 the first argument is the number of points to sample, not a relaxation factor.
    EXPECT_EQ(l->Smoothing(11.0f, 0, 3, 0.0f, nullptr), 0);
    EXPECT_EQ(l->GetNumber(), 11u);
    EXPECT_EQ(l->GetType(), 0);
    // A clamped fit starts and ends near the end vertices.
    ExpectAt(*l, 0, {0, 0, 0}, 0.2);
    EXPECT_NEAR(l->GetVertex(10)->x, 19.0, 0.2);

    std::unique_ptr<GMultiLine> coarse(Wave(20));
    EXPECT_EQ(coarse->Smoothing(11.0f, 20, 3, 0.0f, nullptr), 0);
    EXPECT_EQ(coarse->GetNumber(), 11u);

    // Six vertices: the Bezier curve of degree 5 through them.
    std::unique_ptr<GMultiLine> b(Line({{0, 0, 0}, {1, 2, 0}, {2, 0, 0}, {3, 2, 0}, {4, 0, 0}, {5, 2, 0}}));
    EXPECT_EQ(b->Smoothing(3.0f, 0, 3, 0.0f, nullptr), 0);
    ASSERT_EQ(b->GetNumber(), 3u);
    ExpectAt(*b, 0, {0, 0, 0});
    // Middle: sum of C(5,k)/32 times the control points.
    ExpectAt(*b, 1, {2.5, (5 + 10 + 1) * 2.0 / 32.0, 0});
    ExpectAt(*b, 2, {5, 2, 0});

    // A step of 1/1.5 gives the parameters 0 and 2/3 only.
    std::unique_ptr<GMultiLine> short2(Wave(10));
    EXPECT_EQ(short2->Smoothing(2.5f, 0, 3, 0.0f, nullptr), 0);
    // The next parameter would be 4/3, beyond the end of the curve, so a fractional count also
    // loses the end point.
    EXPECT_EQ(short2->GetNumber(), 2u);

    std::unique_ptr<GMultiLine> seg(Line({{0, 0, 0}, {4, 0, 0}}));
    EXPECT_EQ(seg->Smoothing(5.0f, 0, 3, 0.0f, nullptr), 0);
    ASSERT_EQ(seg->GetNumber(), 5u);
    ExpectAt(*seg, 1, {1, 0, 0});
}
