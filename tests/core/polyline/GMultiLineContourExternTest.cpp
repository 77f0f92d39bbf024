/*
 * Checks GMultiLine::ContourExtern, which turns a set of open and closed polylines into the closed
 * outlines that enclose them. A Contours object collects the input, runs the call and releases
 * both tables, while the expected areas come from hand-worked figures or from Clipper's union of
 * the same polygons. Further tests cover failing input, the fitted plane and random sets. The last
 * three work directly on VoxSeg2D, a segment that keeps lists of its neighbours at either end.
 */
#include <gtest/gtest.h>

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "core/polyline/GMultiLine.h"
#include "core/spatial/VoxSeg2D.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

namespace {

using Ring = std::vector<std::pair<double, double>>;

// Owns the input polylines and the result of one call.
struct Contours {
    // Holds raw pointers to lines made with new; the destructor releases them through
    // DestroyTable.
    TableSimpleOf<GMultiLine> input;
    TableSimpleOf<GMultiLine>* output = nullptr;

    // The flag is 0 for the input, whose table is a member, and 1 for the result, whose table was
    // handed over by pointer.
    ~Contours()
    {
        GMultiLine::DestroyTable(&input, 0);
        if (output)
            GMultiLine::DestroyTable(output, 1);
    }
    // Every vertex gets the same height z. Closing repeats the first vertex at the end, so a
    // square counts five vertices.
    void Add(const Ring& ring, bool closed = true, double z = 0.0)
    {
        auto* line = new GMultiLine();
        for (const auto& p : ring)
            line->InsertLast(GPointDouble(p.first, p.second, z), -1.0f);
        if (closed)
            line->Close();
        input.RecordNewElm_I(line);
    }
    // Works in the plane z = 0 seen from above. No error buffer is passed, so a failing call
    // throws, and a null result is turned into an exception too, which lets the tests use the
    // table unchecked. Call it once per object, since a second call would overwrite the pointer
    // the destructor needs.
    TableSimpleOf<GMultiLine>& Run(short keepHeights = 1)
    {
        const GVector3 up(0.0, 0.0, 1.0);
        const GPointDouble origin(0.0, 0.0, 0.0);
        output = GMultiLine::ContourExtern(input, &up, &origin, keepHeights, nullptr, nullptr);
        if (!output)
            throw std::runtime_error("no contour");
        return *output;
    }
};

// Runs counter-clockwise from the lower left corner.
Ring Square(double x, double y, double side)
{
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

// The area is signed: positive for a line that runs counter-clockwise seen from above. Comparing
// it with a positive number therefore checks the orientation as well.
double Area(const GMultiLine& line) { return line.GetArea(GVector3(0.0, 0.0, 1.0)); }

// Compares x and y only, each within 1e-9, since crossing points are computed and need not match
// to the last bit.
bool HasVertex(const GMultiLine& line, double x, double y)
{
    for (unsigned long i = 0; i < line.GetNumber(); ++i) {
        if (std::fabs(line.GetElm(i)->x - x) < 1e-9 && std::fabs(line.GetElm(i)->y - y) < 1e-9)
            return true;
    }
    return false;
}

// Clipper works on integers, so coordinates are rounded to steps of 1e-8, and areas have to be
// divided by the square of this factor.
constexpr double kScale = 1e8;

// The area enclosed by the outer boundaries of the union of simple
// polygons, holes filled: the outlines at the top of Clipper's tree, every
// polygon turned counter-clockwise first.
double ClipperOuterArea(const std::vector<Ring>& rings)
{
    ClipperLib::Paths paths;
    for (const Ring& r : rings) {
        ClipperLib::Path path;
        for (const auto& p : r)
            path.emplace_back(static_cast<ClipperLib::cInt>(std::llround(p.first * kScale)),
                              static_cast<ClipperLib::cInt>(std::llround(p.second * kScale)));
        // Under the non-zero rule windings add up. Where a clockwise polygon overlaps a
        // counter-clockwise one, +1 and -1 would cancel and leave a hole in the union.
        if (!ClipperLib::Orientation(path))
            ClipperLib::ReversePath(path);
        paths.push_back(path);
    }
    ClipperLib::Clipper clipper;
    clipper.AddPaths(paths, ClipperLib::ptSubject, true);
    ClipperLib::PolyTree tree;
    clipper.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
    double area = 0.0;
    // Holes are children of these nodes, and islands inside holes lie deeper still. Staying at the
    // top level counts each outer outline once, with its holes filled.
    for (const ClipperLib::PolyNode* node : tree.Childs)
        area += std::fabs(ClipperLib::Area(node->Contour));
    return area / (kScale * kScale);
}

}  // namespace

TEST(ContourExtern, TwoOverlappingSquaresGiveTheCounterClockwiseOutlineOfTheirUnion)
{
    Contours c;
    c.Add(Square(0, 0, 2));
    c.Add(Square(1, 1, 2));
    TableSimpleOf<GMultiLine>& out = c.Run();
    ASSERT_EQ(out.m_Count, 1u);
    EXPECT_TRUE(out[0]->IsClosed());
    EXPECT_NEAR(Area(*out[0]), ClipperOuterArea({Square(0, 0, 2), Square(1, 1, 2)}), 1e-9);
    // The squares have an area of 4 each and share a unit square: 4 + 4 - 1 = 7.
    EXPECT_NEAR(Area(*out[0]), 7.0, 1e-9);
    // The corners (1, 1) and (2, 2) each lie inside the other square and must vanish. The outline
    // turns instead at the crossing points (2, 1) and (1, 2).
    EXPECT_FALSE(HasVertex(*out[0], 1.0, 1.0));
    EXPECT_FALSE(HasVertex(*out[0], 2.0, 2.0));
    EXPECT_TRUE(HasVertex(*out[0], 2.0, 1.0));
    EXPECT_TRUE(HasVertex(*out[0], 1.0, 2.0));
}

TEST(ContourExtern, ClockwiseInputStillGivesCounterClockwiseOutline)
{
    Contours c;
    Ring r = Square(0, 0, 3);
    std::reverse(r.begin(), r.end());
    c.Add(r);
    TableSimpleOf<GMultiLine>& out = c.Run();
    ASSERT_EQ(out.m_Count, 1u);
    EXPECT_NEAR(Area(*out[0]), 9.0, 1e-9);
}

TEST(ContourExtern, InnerSquareIsDropped)
{
    Contours c;
    c.Add(Square(0, 0, 10));
    c.Add(Square(3, 3, 2));
    TableSimpleOf<GMultiLine>& out = c.Run();
    ASSERT_EQ(out.m_Count, 1u);
    // The inner square is neither returned as a second outline nor cut out as a hole, which would
    // leave 96.
    EXPECT_NEAR(Area(*out[0]), 100.0, 1e-9);
}

TEST(ContourExtern, DisjointSquaresComeLargerFirst)
{
    Contours c;
    c.Add(Square(0, 0, 1));
    c.Add(Square(5, 0, 2));
    TableSimpleOf<GMultiLine>& out = c.Run();
    ASSERT_EQ(out.m_Count, 2u);
    EXPECT_NEAR(Area(*out[0]), 4.0, 1e-9);
    EXPECT_NEAR(Area(*out[1]), 1.0, 1e-9);

    GMultiLine* largest = nullptr;
    const GVector3 up(0.0, 0.0, 1.0);
    // This overload returns a code and hands over only the largest outline, which the caller has
    // to delete. It runs on the same input as the call before, so the input must have survived
    // that one unchanged.
    ASSERT_EQ(GMultiLine::ContourExtern(c.input, &up, nullptr, 1, largest, nullptr, nullptr), 0);
    std::unique_ptr<GMultiLine> owned(largest);
    EXPECT_NEAR(Area(*largest), 4.0, 1e-9);
}

TEST(ContourExtern, CoincidentAndCoveredSegmentsCollapse)
{
    {
        Contours c;
        c.Add(Square(0, 0, 1));
        c.Add(Square(0, 0, 1));
        TableSimpleOf<GMultiLine>& out = c.Run();
        ASSERT_EQ(out.m_Count, 1u);
        EXPECT_NEAR(Area(*out[0]), 1.0, 1e-9);
        // Four corners and the repeated first one: the doubled sides leave no extra vertices.
        EXPECT_EQ(out[0]->GetNumber(), 5u);
    }
    {
        // A stroke along the bottom side that sticks out on the right.
        Contours c;
        c.Add(Square(0, 0, 1));
        c.Add({{0.25, 0.0}, {1.5, 0.0}}, false);
        TableSimpleOf<GMultiLine>& out = c.Run();
        ASSERT_EQ(out.m_Count, 1u);
        // From x = 0.25 to 1 the stroke lies on the bottom side, and its free end from 1 to 1.5
        // encloses nothing, so the area stays that of the square.
        EXPECT_NEAR(Area(*out[0]), 1.0, 1e-9);
    }
}

TEST(ContourExtern, LineAcrossASquareAddsItsCrossingPointsOnly)
{
    Contours c;
    c.Add(Square(0, 0, 4));
    c.Add({{-1.0, 1.0}, {5.0, 3.0}}, false);
    TableSimpleOf<GMultiLine>& out = c.Run();
    ASSERT_EQ(out.m_Count, 1u);
    EXPECT_NEAR(Area(*out[0]), 16.0, 1e-9);
    // Four corners, two crossing points and the repeated first vertex. The line rises by 2 over 6,
    // so it meets x = 0 at 1 + 1/3 and x = 4 at 1 + 5/3.
    EXPECT_EQ(out[0]->GetNumber(), 7u);
    EXPECT_TRUE(HasVertex(*out[0], 0.0, 1.0 + 1.0 / 3.0));
    EXPECT_TRUE(HasVertex(*out[0], 4.0, 1.0 + 5.0 / 3.0));
}

TEST(ContourExtern, HeightsAreKeptOrProjected)
{
    // With 0 the outline is projected onto the plane through the origin, so z becomes 0; with 1 it
    // keeps the input's height of 3.
    for (short keep : {0, 1}) {
        Contours c;
        c.Add(Square(0, 0, 1), true, 3.0);
        TableSimpleOf<GMultiLine>& out = c.Run(keep);
        ASSERT_EQ(out.m_Count, 1u);
        for (unsigned long i = 0; i < out[0]->GetNumber(); ++i)
            EXPECT_NEAR(out[0]->GetElm(i)->z, keep ? 3.0 : 0.0, 1e-9);
    }
}

TEST(ContourExtern, FitsThePlaneWhenNoDirectionIsGiven)
{
    // Two overlapping squares in the plane x + z = 0 (tilted by 45 degrees).
    Contours c;
    // Contours::Add gives all vertices one height, so these lines are built here with z = -x for
    // each vertex.
    for (const Ring& r : {Square(0, 0, 2), Square(1, 1, 2)}) {
        auto* line = new GMultiLine();
        for (const auto& p : r)
            line->InsertLast(GPointDouble(p.first, p.second, -p.first), -1.0f);
        line->Close();
        c.input.RecordNewElm_I(line);
    }
    // Filled beforehand, so that the later comparison with "" shows that a successful call clears
    // the buffer.
    char err[200] = "x";
    TableSimpleOf<GMultiLine>* out = GMultiLine::ContourExtern(c.input, nullptr, nullptr, 0, nullptr, err);
    ASSERT_NE(out, nullptr) << err;
    c.output = out;
    ASSERT_EQ(out->m_Count, 1u);
    EXPECT_STREQ(err, "");
    const GVector3 normal(std::sqrt(0.5), 0.0, std::sqrt(0.5));
    // Tilting by 45 degrees stretches the area of 7 by the square root of 2. The sign is dropped
    // because a fitted normal may point to either side.
    EXPECT_NEAR(std::fabs((*out)[0]->GetArea(normal)), 7.0 * std::sqrt(2.0), 1e-6);
    for (unsigned long i = 0; i < (*out)[0]->GetNumber(); ++i)
        EXPECT_NEAR((*out)[0]->GetElm(i)->x + (*out)[0]->GetElm(i)->z, 0.0, 1e-9);
}

TEST(ContourExtern, NothingLongerThanTheAccuracyIsAnImpossibleOperation)
{
    Contours c;
    c.Add({{0.0, 0.0}, {1e-7, 0.0}}, false);
    const GVector3 up(0.0, 0.0, 1.0);
    // With a buffer the failure comes back as null and a text, without one as an exception, and
    // the overload for a single outline returns 1 and leaves out at null.
    char err[200];
    EXPECT_EQ(GMultiLine::ContourExtern(c.input, &up, nullptr, 1, nullptr, err), nullptr);
    EXPECT_STREQ(err, E_ImpossibleOperation().m_Message);
    EXPECT_THROW(GMultiLine::ContourExtern(c.input, &up, nullptr, 1, nullptr, nullptr), E_ImpossibleOperation);
    GMultiLine* out = nullptr;
    EXPECT_EQ(GMultiLine::ContourExtern(c.input, &up, nullptr, 1, out, nullptr, err), 1);
    EXPECT_EQ(out, nullptr);

    // A table without any line gives null as well, just like lines that are too short.
    TableSimpleOf<GMultiLine> empty;
    EXPECT_EQ(GMultiLine::ContourExtern(empty, &up, nullptr, 1, nullptr, err), nullptr);
}

TEST(ContourExtern, NonFiniteCoordinatesAreRefused)
{
    Contours c;
    c.Add(Square(0, 0, 1));
    // A single NaN among otherwise good vertices is enough to refuse the whole call, even though
    // the square alone would have an outline.
    c.Add({{0.5, 0.5}, {std::nan(""), 2.0}, {3.0, 3.0}});
    const GVector3 up(0.0, 0.0, 1.0);
    char err[200];
    TableSimpleOf<GMultiLine>* out = GMultiLine::ContourExtern(c.input, &up, nullptr, 1, nullptr, err);
    // Freed before the checks, so that an unexpected result does not leak when they fail.
    if (out)
        GMultiLine::DestroyTable(out, 1);
    EXPECT_EQ(out, nullptr);
    EXPECT_STREQ(err, E_InconsistentValue().m_Message);
}

TEST(ContourExtern, OpenStrokesClosingAFigureGiveItsOutline)
{
    // A triangle drawn as three strokes that overshoot each corner.
    Contours c;
    c.Add({{-0.5, 0.0}, {4.5, 0.0}}, false);
    c.Add({{4.2, -0.3}, {1.8, 3.3}}, false);
    c.Add({{2.2, 3.3}, {-0.2, -0.3}}, false);
    TableSimpleOf<GMultiLine>& out = c.Run();
    ASSERT_EQ(out.m_Count, 1u);
    // The strokes meet at (0, 0), (4, 0) and (2, 3), a triangle with an area of 6. The tails
    // beyond the corners add nothing.
    EXPECT_NEAR(Area(*out[0]), 0.5 * 4.0 * 3.0, 1e-9);
}

TEST(ContourExtern, AreaOfRandomPolygonSetsMatchesClipperUnion)
{
    // Random simple polygons, star-shaped around a point, handed to the
    // contour in either orientation.
    std::mt19937 rng(20261214);
    // Centres of at most 8 and radii of at most 4 keep all coordinates between -2 and 12. The
    // generator starts from a fixed seed, so a failing set, named by its number in the message,
    // comes up again on the next run.
    std::uniform_real_distribution<double> centre(2.0, 8.0), radius(0.2, 4.0), angle(0.0, 6.283185307179586);
    std::uniform_real_distribution<double> share(0.0, 1.0);
    std::uniform_int_distribution<int> polygons(1, 5), corners(3, 9), flip(0, 1);
    for (int set = 0; set < 200; ++set) {
        Contours c;
        std::vector<Ring> rings;
        const int count = polygons(rng);
        for (int k = 0; k < count; ++k) {
            const double cx = centre(rng), cy = centre(rng);
            // One corner in each of n equal sectors, early in it, so that no
            // gap reaches a half turn and the polygon stays simple.
            const int n = corners(rng);
            const double start = angle(rng);
            std::vector<double> angles;
            // A corner lies at most 0.4 of a sector past its start, so two neighbours are at most
            // 1.4 sectors apart. In the worst case of three corners that is 1.4 * 120 = 168
            // degrees, still below a half turn.
            for (int i = 0; i < n; ++i)
                angles.push_back(start + 6.283185307179586 * (i + 0.4 * share(rng)) / n);
            Ring r;
            for (double a : angles) {
                const double l = radius(rng);
                r.emplace_back(cx + l * std::cos(a), cy + l * std::sin(a));
            }
            // Stored before the possible reversal, which therefore affects only the contour's
            // input.
            rings.push_back(r);
            if (flip(rng))
                std::reverse(r.begin(), r.end());
            c.Add(r);
        }
        const double expected = ClipperOuterArea(rings);
        TableSimpleOf<GMultiLine>& out = c.Run();
        double area = 0.0;
        for (unsigned long i = 0; i < out.m_Count; ++i) {
            // Each outline has to be positive on its own. Otherwise a clockwise one could lower
            // the sum and hide an error in another.
            EXPECT_GT(Area(*out[i]), 0.0) << "set " << set;
            area += Area(*out[i]);
        }
        EXPECT_NEAR(area, expected, 1e-6 * expected) << "set " << set;
    }
}

// Clipper's area serves as reference for simple polygons only, and these cross themselves. The
// test asks for less: each outline runs counter-clockwise, and every input corner is covered by
// one of them.
TEST(ContourExtern, SelfCrossingPolygonsAreEnclosedByTheirOutline)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> coordinate(0.0, 10.0);
    std::uniform_int_distribution<int> polygons(1, 4), corners(3, 10);
    for (int set = 0; set < 100; ++set) {
        Contours c;
        std::vector<GPointDouble> corner;
        const int count = polygons(rng);
        for (int k = 0; k < count; ++k) {
            Ring r;
            const int n = corners(rng);
            for (int i = 0; i < n; ++i) {
                r.emplace_back(coordinate(rng), coordinate(rng));
                corner.emplace_back(r.back().first, r.back().second, 0.0);
            }
            c.Add(r);
        }
        TableSimpleOf<GMultiLine>& out = c.Run();
        for (unsigned long i = 0; i < out.m_Count; ++i)
            EXPECT_GT(Area(*out[i]), 0.0) << "set " << set;
        for (const GPointDouble& p : corner) {
            bool covered = false;
            // Some corners are bound to lie on an outline itself, so codes up to 2 are accepted
            // and not just strictly inside. The search ends at the first outline that covers the
            // point.
            for (unsigned long i = 0; i < out.m_Count && !covered; ++i)
                covered = out[i]->IsInside(p, GVector3(0.0, 0.0, 1.0), 1) <= 2;
            EXPECT_TRUE(covered) << "set " << set;
        }
    }
}

TEST(VoxSeg2D, SplitHandsTheStartLinksToTheNewPiece)
{
    VoxSeg2D* before = new VoxSeg2D(GPointDouble(-1.0, 0.0, 0.0), GPointDouble(0.0, 0.0, 0.0), nullptr, -1,
                                    nullptr, -1);
    // The 1 names the end of before that touches the start of s; null with -1 stands for no
    // neighbour. In m_Neighbours, index 0 is the start and 1 the end.
    VoxSeg2D* s = new VoxSeg2D(GPointDouble(0.0, 0.0, 0.0), GPointDouble(4.0, 0.0, 2.0), before, 1, nullptr, -1);
    // The new piece takes the first part and s keeps the rest. Lengths ignore the height: 4 is
    // split into 1 and 3 although z climbs by 2. The height at the cut is interpolated, 2 * 1 / 4
    // = 0.5.
    VoxSeg2D* piece = VoxSeg2D::Split(s, s->PointAt(1.0));
    EXPECT_DOUBLE_EQ(piece->m_Length, 1.0);
    EXPECT_DOUBLE_EQ(s->m_Length, 3.0);
    EXPECT_DOUBLE_EQ(s->m_Start.z, 0.5);
    EXPECT_TRUE(piece->m_Neighbours[0].IsPresent(before));
    EXPECT_TRUE(before->m_Neighbours[1].IsPresent(piece));
    EXPECT_FALSE(before->m_Neighbours[1].IsPresent(s));
    EXPECT_TRUE(piece->m_Neighbours[1].IsPresent(s));
    EXPECT_TRUE(s->m_Neighbours[0].IsPresent(piece));
    // Deleting a segment also takes it out of its neighbour's list, so s is not left with a
    // dangling pointer.
    delete piece;
    EXPECT_EQ(s->m_Neighbours[0].m_Count, 0u);
    delete s;
    delete before;
}

TEST(VoxSeg2D, NeighboursSortFromTheSharpestRightTurn)
{
    // Arriving at (0, 0) from the west: south is the sharpest right turn,
    // then east, then north.
    VoxSeg2D in(GPointDouble(-1.0, 0.0, 0.0), GPointDouble(0.0, 0.0, 0.0), nullptr, -1, nullptr, -1);
    VoxSeg2D north(GPointDouble(0.0, 0.0, 0.0), GPointDouble(0.0, 1.0, 0.0), nullptr, -1, nullptr, -1);
    // Drawn towards the shared point, unlike the other two. The order therefore has to go by the
    // direction leading away from that point, not by the segment's own direction.
    VoxSeg2D east(GPointDouble(2.0, 0.0, 0.0), GPointDouble(0.0, 0.0, 0.0), nullptr, -1, nullptr, -1);
    VoxSeg2D south(GPointDouble(0.0, 0.0, 0.0), GPointDouble(0.0, -1.0, 0.0), nullptr, -1, nullptr, -1);
    in.LinkNeighbour(1, &north, -1, 1);
    in.LinkNeighbour(1, &east, -1, 1);
    // North was linked first, yet east comes first: the turn decides, not the order of linking.
    EXPECT_EQ(in.GetNeighbour(1, 0), &east);
    in.LinkNeighbour(1, &south, -1, 1);  // inserted into the sorted end
    EXPECT_EQ(in.GetNeighbour(1, 0), &south);
    EXPECT_EQ(in.GetNeighbour(1, 1), &east);
    EXPECT_EQ(in.GetNeighbour(1, 2), &north);
    EXPECT_EQ(in.GetNeighbour(1, 3), nullptr);
    // Reversing swaps the two ends, so the neighbours found at end 1 are now at end 0, still with
    // the sharpest right turn first.
    in.Reverse();
    EXPECT_EQ(in.GetNeighbour(0, 0), &south);
}

TEST(VoxSeg2D, FindNeighbourTellsTheSideAtACornerOfARing)
{
    // A counter-clockwise square as a ring of linked segments.
    const GPointDouble p[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    std::vector<std::unique_ptr<VoxSeg2D>> ring;
    for (int i = 0; i < 4; ++i)
        ring.emplace_back(new VoxSeg2D(p[i], p[(i + 1) % 4], i ? ring.back().get() : nullptr, 1, nullptr, -1));
    // Each segment was linked to the one before it, but the first had none yet. This link joins
    // the last end to the first start and closes the ring.
    ring.back()->LinkNeighbour(1, ring.front().get(), 0, 1);
    // The ring runs counter-clockwise, so its inside is on the left. At either corner of this side
    // a point inside the ring gives 2 and a point outside gives 3, while a segment without a
    // neighbour at that end gives -1.
    VoxSeg2D& bottom = *ring[0];
    EXPECT_EQ(bottom.FindNeighbour(GPointDouble(0.9, 0.1, 0.0), 1), 2);
    EXPECT_EQ(bottom.FindNeighbour(GPointDouble(1.1, -0.1, 0.0), 1), 3);
    EXPECT_EQ(bottom.FindNeighbour(GPointDouble(0.1, 0.1, 0.0), 0), 2);
    EXPECT_EQ(bottom.FindNeighbour(GPointDouble(-0.1, 0.1, 0.0), 0), 3);
    VoxSeg2D loose(GPointDouble(0, 0, 0), GPointDouble(1, 0, 0), nullptr, -1, nullptr, -1);
    EXPECT_EQ(loose.FindNeighbour(GPointDouble(0.5, 0.5, 0.0), 1), -1);
}
