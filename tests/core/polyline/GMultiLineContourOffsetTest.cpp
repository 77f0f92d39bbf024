/*
 * Checks GMultiLine::ContourOffset, which draws a line at a given distance from an open or closed
 * polyline, on the side chosen relative to a given point. Line builds the input and Offset runs
 * the call. The result is then compared with exact points, with areas worked out by hand, or with
 * Clipper's rounded offset of the same polygon. Round corners are made of chords, so most
 * comparisons with arcs allow for the arc tolerance, which is a share of the distance.
 */
#include <gtest/gtest.h>

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Util1.h"

namespace {

using Points = std::vector<std::pair<double, double>>;

std::unique_ptr<GMultiLine> Line(const Points& points, bool closed)
{
    auto line = std::make_unique<GMultiLine>();
    for (const auto& p : points)
        line->InsertLast(GPointDouble(p.first, p.second, 0.0), -1.0f);
    if (closed)
        line->Close();
    return line;
}

// Side 1 is the side nearer to origin and side 0 the other one. A failing call is reported but
// does not stop the test, so the pointer may be null and callers check it first.
std::unique_ptr<GMultiLine> Offset(GMultiLine& line, long side, float distance, float tol = 0.03f,
                                   GPointDouble origin = GPointDouble(5.0, 5.0, 0.0))
{
    const GVector3 up(0.0, 0.0, 1.0);
    GMultiLine* out = nullptr;
    char err[200] = "";
    EXPECT_EQ(line.ContourOffset(out, &up, origin, side, distance, err, tol), 0) << err;
    return std::unique_ptr<GMultiLine>(out);
}

// Projects the point onto the segment and clamps the foot to its ends. For (12, 1) and the segment
// from (0, 0) to (10, 0), t = 1.2 becomes 1 and the result is 2 * 2 + 1 * 1 = 5. A segment of no
// length counts as its first point.
double SquareToSegment(double px, double py, double ax, double ay, double bx, double by)
{
    const double vx = bx - ax, vy = by - ay, l2 = vx * vx + vy * vy;
    double t = l2 > 0.0 ? ((px - ax) * vx + (py - ay) * vy) / l2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double dx = px - ax - t * vx, dy = py - ay - t * vy;
    return dx * dx + dy * dy;
}

// Distance from a point to a closed or open chain of points.
double DistanceTo(double x, double y, const Points& chain, bool closed)
{
    double best = 1e300;
    const size_t n = chain.size();
    // A closed chain has n edges, the last leading back to the first point, and an open one n - 1.
    // Adding 1 to i instead of subtracting it from n keeps the unsigned bound from wrapping around
    // when the chain is empty.
    for (size_t i = 0; i + 1 < n + (closed ? 1 : 0); ++i) {
        const auto& a = chain[i];
        const auto& b = chain[(i + 1) % n];
        best = std::min(best, SquareToSegment(x, y, a.first, a.second, b.first, b.second));
    }
    return std::sqrt(best);
}

// One-sided distance sampled densely along the edges of from.
double Directed(const Points& from, const Points& to)
{
    double worst = 0.0;
    for (size_t i = 0; i < from.size(); ++i) {
        const auto& a = from[i];
        const auto& b = from[(i + 1) % from.size()];
        // Stops at 0.95 of the edge, since its end point is sampled as the start of the next one.
        for (int k = 0; k < 20; ++k) {
            const double t = k / 20.0;
            worst = std::max(worst, DistanceTo(a.first + t * (b.first - a.first), a.second + t * (b.second - a.second),
                                               to, true));
        }
    }
    return worst;
}

// Takes both directions, because one alone would miss a part that only the other outline has.
double Hausdorff(const Points& a, const Points& b) { return std::max(Directed(a, b), Directed(b, a)); }

Points Vertices(const GMultiLine& line)
{
    Points out;
    // A closed polyline repeats its first vertex at the end. It is left out here because the
    // distance functions close the chain themselves.
    const unsigned long n = line.GetNumber() - (line.IsClosed() ? 1 : 0);
    for (unsigned long i = 0; i < n; ++i)
        out.emplace_back(line.GetElm(i)->x, line.GetElm(i)->y);
    return out;
}

constexpr double kScale = 1e6;

// Clipper's round offset of a closed polygon, outward by distance.
Points ClipperRound(const Points& polygon, double distance)
{
    ClipperLib::Path path;
    for (const auto& p : polygon)
        path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(p.first * kScale)),
                          static_cast<ClipperLib::cInt>(std::llround(p.second * kScale)));
    // The arc tolerance is given in scaled units and amounts to 0.001, well below the 0.03 of the
    // tested offsets. The tests add 0.002 to their limits to leave room for it. The miter limit
    // has no effect on round joins.
    ClipperLib::ClipperOffset offset(2.0, 0.001 * kScale);
    offset.AddPath(path, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    ClipperLib::Paths result;
    // A negative distance shrinks the polygon.
    offset.Execute(result, distance * kScale);
    Points out;
    // The result stays empty unless Clipper returns exactly one outline, so the tests check for
    // that before they compare.
    if (result.size() == 1) {
        for (const auto& p : result[0])
            out.emplace_back(p.X / kScale, p.Y / kScale);
    }
    return out;
}

// Runs counter-clockwise around (5, 5), which is also the default origin of Offset, so side 0 is
// outside and side 1 inside.
const Points kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};

}  // namespace

TEST(ContourOffset, NoDistanceGivesAnExactCopy)
{
    auto square = Line(kSquare, true);
    // 1e-7 counts as no distance too. The vertices have to be equal exactly, the repeated closing
    // one included.
    for (float d : {0.0f, 1e-7f}) {
        auto out = Offset(*square, 0, d);
        ASSERT_TRUE(out);
        ASSERT_EQ(out->GetNumber(), square->GetNumber());
        for (unsigned long i = 0; i < out->GetNumber(); ++i)
            EXPECT_TRUE(*out->GetElm(i) == *square->GetElm(i));
    }
}

TEST(ContourOffset, OpenSegmentOffsetsOnBothSides)
{
    auto segment = Line({{0, 0}, {10, 0}}, false);
    auto lower = Offset(*segment, 0, 1.0f);
    auto upper = Offset(*segment, 1, 1.0f);
    ASSERT_TRUE(lower && upper);
    ASSERT_EQ(lower->GetNumber(), 2u);
    ASSERT_EQ(upper->GetNumber(), 2u);
    EXPECT_TRUE(*lower->GetElm(0) == GPointDouble(0, -1, 0));
    EXPECT_TRUE(*lower->GetElm(1) == GPointDouble(10, -1, 0));
    EXPECT_TRUE(*upper->GetElm(0) == GPointDouble(0, 1, 0));
    EXPECT_TRUE(*upper->GetElm(1) == GPointDouble(10, 1, 0));
    // The first vertex carries a vector back to the source line, here from y = -1 up to 0, while
    // the last vertex carries none.
    const GVector3* back = GMultiLine::AttachedVector(*lower->GetElm(0));
    ASSERT_NE(back, nullptr);
    EXPECT_NEAR(back->y, 1.0, 1e-12);
    EXPECT_EQ(GMultiLine::AttachedVector(*lower->GetElm(1)), nullptr);

    // A negative distance swaps the sides.
    auto swapped = Offset(*segment, 1, -1.0f);
    ASSERT_TRUE(swapped);
    // Side 1 with -1 gives the same line as side 0 with +1, the lower one.
    EXPECT_TRUE(*swapped->GetElm(0) == GPointDouble(0, -1, 0));
}

TEST(ContourOffset, SquareOutsideIsRoundedWithinTheArcTolerance)
{
    auto square = Line(kSquare, true);
    auto outer = Offset(*square, 0, 1.0f);
    ASSERT_TRUE(outer);
    EXPECT_TRUE(outer->IsClosed());
    const double area = outer->GetArea(GVector3(0, 0, 1));
    // The square's 100, a strip of 10 * 1 along each of the four sides, and four quarter circles
    // of radius 1 that make up one full circle.
    const double exact = 140.0 + M_PI;
    EXPECT_LE(area, exact + 1e-9);
    // Chords run inside their arcs, so the area can only fall short. The allowance is a ring of
    // 0.03 along the whole circle.
    EXPECT_GE(area, exact - 2.0 * M_PI * 0.03);
    // Every vertex lies on the offset, every chord's middle within 3 % of it.
    const Points v = Vertices(*outer);
    for (size_t i = 0; i < v.size(); ++i) {
        const auto& a = v[i];
        const auto& b = v[(i + 1) % v.size()];
        EXPECT_NEAR(DistanceTo(a.first, a.second, kSquare, true), 1.0, 1e-6);
        // A chord is farthest from its arc at its middle, so testing that point covers the whole
        // chord. On a straight edge it stays at 1.
        const double middle = DistanceTo((a.first + b.first) / 2, (a.second + b.second) / 2, kSquare, true);
        EXPECT_GE(middle, 0.97 - 1e-9);
    }
    const Points reference = ClipperRound(kSquare, 1.0);
    ASSERT_FALSE(reference.empty());
    EXPECT_LT(Hausdorff(v, reference), 0.03 + 0.002);
}

TEST(ContourOffset, SquareInsideHasSharpCorners)
{
    auto square = Line(kSquare, true);
    auto inner = Offset(*square, 1, 1.0f);
    ASSERT_TRUE(inner);
    // Offsetting inwards takes 1 off each side, 8 * 8 = 64. The corners need no arcs, so they are
    // exact and lie 4 from the centre in x and y.
    EXPECT_NEAR(inner->GetArea(GVector3(0, 0, 1)), 64.0, 1e-9);
    const Points v = Vertices(*inner);
    ASSERT_EQ(v.size(), 4u);
    for (const auto& p : v) {
        EXPECT_NEAR(std::fabs(p.first - 5.0), 4.0, 1e-9);
        EXPECT_NEAR(std::fabs(p.second - 5.0), 4.0, 1e-9);
    }
}

TEST(ContourOffset, ConcaveOutlineMatchesClipperRoundOffset)
{
    // A U shape whose notch (2 wide) closes when offset outwards by 1.5, and
    // a clockwise copy of it.
    const Points u = {{0, 0}, {6, 0}, {6, 6}, {4, 6}, {4, 2}, {2, 2}, {2, 6}, {0, 6}};
    // Both directions are compared with the same reference: the point passed as origin picks the
    // side, not the order of the vertices.
    const Points reversed(u.rbegin(), u.rend());
    for (const Points* shape : {&u, &reversed}) {
        auto line = Line(*shape, true);
        auto outer = Offset(*line, 0, 1.5f, 0.03f, GPointDouble(3, 3, 0));
        ASSERT_TRUE(outer);
        const Points v = Vertices(*outer);
        const Points reference = ClipperRound(u, 1.5);
        ASSERT_FALSE(reference.empty());
        EXPECT_LT(Hausdorff(v, reference), 0.03 * 1.5 + 0.002);
        // The sign is dropped since the source runs either way round. Clipper measures integer
        // paths only, so the reference is scaled up again and its area divided by the square of
        // the scale.
        EXPECT_NEAR(std::fabs(outer->GetArea(GVector3(0, 0, 1))),
                    std::fabs(ClipperLib::Area([&] {
                        ClipperLib::Path p;
                        for (const auto& q : reference)
                            p.emplace_back(std::llround(q.first * kScale), std::llround(q.second * kScale));
                        return p;
                    }())) / (kScale * kScale),
                    2.0 * M_PI * 1.5 * 0.03 + 1e-3);
    }
}

TEST(ContourOffset, ConcaveOutlineInsideMatchesClipperInwardOffset)
{
    const Points u = {{0, 0}, {6, 0}, {6, 6}, {4, 6}, {4, 2}, {2, 2}, {2, 6}, {0, 6}};
    auto line = Line(u, true);
    // The point (1, 1) lies in the solid part of the U, while (3, 3) in the test above lies in its
    // notch. Going inwards, only the two corners at the bottom of the notch become round.
    auto inner = Offset(*line, 1, 0.5f, 0.03f, GPointDouble(1, 1, 0));
    ASSERT_TRUE(inner);
    const Points reference = ClipperRound(u, -0.5);
    ASSERT_FALSE(reference.empty());
    EXPECT_LT(Hausdorff(Vertices(*inner), reference), 0.03 * 0.5 + 0.002);
}

TEST(ContourOffset, NarrowClosedPolylineKeepsItsOuterSideOnly)
{
    // Only 0.2 wide, so no point inside is 1 away from the outline. The outer line is returned in
    // spite of side 1, which shows in an area larger than the source's 2.
    auto thin = Line({{0, 0}, {10, 0}, {10, 0.2}, {0, 0.2}}, true);
    // Side 1 asks for the side nearer to the middle, which does not exist.
    auto out = Offset(*thin, 1, 1.0f, 0.03f, GPointDouble(5, 0.1, 0));
    ASSERT_TRUE(out);
    EXPECT_GT(out->GetArea(GVector3(0, 0, 1)), 10.0 * 0.2);
}

TEST(ContourOffset, CoincidentVerticesAreAnImpossibleOperation)
{
    auto dot = std::make_unique<GMultiLine>();
    dot->InsertLast(GPointDouble(1, 1, 0), -1.0f);
    dot->InsertLast(GPointDouble(1, 1, 0), -1.0f);
    const GVector3 up(0.0, 0.0, 1.0);
    GMultiLine* out = nullptr;
    char err[200];
    // With a given direction no plane has to be fitted, so the failure comes from the missing
    // extent of the line itself.
    EXPECT_EQ(dot->ContourOffset(out, &up, GPointDouble(0, 0, 0), 0, 1.0f, err, 0.03f), 1);
    EXPECT_EQ(out, nullptr);
    EXPECT_STREQ(err, E_ImpossibleOperation().m_Message);
    EXPECT_THROW(dot->ContourOffset(out, &up, GPointDouble(0, 0, 0), 0, 1.0f, nullptr, 0.03f),
                 E_ImpossibleOperation);
    // Without a direction the plane cannot be fitted.
    EXPECT_THROW(dot->ContourOffset(out, nullptr, GPointDouble(0, 0, 0), 0, 1.0f, nullptr, 0.03f), E_BestPlane);
}

TEST(ContourOffset, TiltedPlaneOffsetStaysInItsPlane)
{
    // The square in the plane x = 0, offset outwards with the fitted normal.
    auto square = std::make_unique<GMultiLine>();
    for (const auto& p : kSquare)
        square->InsertLast(GPointDouble(0.0, p.first, p.second), -1.0f);
    square->Close();
    GMultiLine* out = nullptr;
    ASSERT_EQ(square->ContourOffset(out, nullptr, GPointDouble(0, 5, 5), 0, 1.0f, nullptr, 0.03f), 0);
    std::unique_ptr<GMultiLine> owned(out);
    for (unsigned long i = 0; i < out->GetNumber(); ++i)
        EXPECT_NEAR(out->GetElm(i)->x, 0.0, 1e-9);
    // The same area as for the flat square outside. The sign is dropped because the fitted normal
    // may point along x or against it.
    EXPECT_NEAR(std::fabs(out->GetArea(GVector3(1, 0, 0))), 140.0 + M_PI, 2.0 * M_PI * 0.03);
}
