/*
 * Checks how polylines and loose points are chained into longer lines. The polyline tests feed
 * hand-made pieces to Chain and ChainSegment, while the cloud tests shuffle points of a known
 * shape and expect GCloud::Chain to recover their order. Result takes over the returned table and
 * frees it when the test ends. A chain may come out in either direction, so the tests that compare
 * order first turn it round where needed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"
#include "tests/core/polyline/PolylineTestLines.h"

namespace {

using polytest::Lines;
using polytest::P3;
GMultiLine* Line(std::initializer_list<P3> points) { return polytest::NewLine(points); }

// Owns the table that a chaining call returned, which may be null. The flag 1 in the destructor
// goes with a heap table.
struct Result {
    TableSimpleOf<GMultiLine>* t;
    explicit Result(TableSimpleOf<GMultiLine>* table) : t(table) {}
    ~Result()
    {
        if (t)
            GMultiLine::DestroyTable(t, 1);
    }
    // A null table counts as 0, so an ASSERT_EQ on Count stops the test before operator[] can
    // dereference null.
    unsigned long Count() const { return t ? t->m_Count : 0; }
    GMultiLine& operator[](unsigned long i) const { return *(*t)[i]; }
};

std::vector<P3> Points(const GMultiLine& l)
{
    std::vector<P3> out;
    for (unsigned long i = 0; i < l.GetNumber(); ++i)
        out.push_back({l.GetVertex(i)->x, l.GetVertex(i)->y, l.GetVertex(i)->z});
    return out;
}

std::vector<double> Xs(const GMultiLine& l)
{
    std::vector<double> out;
    for (unsigned long i = 0; i < l.GetNumber(); ++i)
        out.push_back(l.GetVertex(i)->x);
    return out;
}

const P3 A{0, 0, 0}, B{1, 0, 0}, C{1, 1, 0}, D{2, 1, 0};

}  // namespace

// The middle piece is stored as C, B, so it has to be turned round to give A, B, C, D.
TEST(GMultiLineChain, JoinsSegmentsSharingEndsWhateverTheirDirection)
{
    Lines in;
    in.Add(Line({A, B}));
    in.Add(Line({C, B}));
    in.Add(Line({C, D}));
    in.Add(Line({{5, 5, 5}}));  // one vertex: ignored
    Result r(GMultiLine::Chain(in.table, 0.0f));
    ASSERT_EQ(r.Count(), 1u);
    std::vector<P3> got = Points(r[0]);
    if (got.front() == D)
        std::reverse(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<P3>{A, B, C, D}));
    // The inputs stay as they were.
    EXPECT_EQ(Points(*in.table[1]), (std::vector<P3>{C, B}));
}

// A-B and B-A cover the same segment and leave one open line of two vertices. The closed triangle
// comes first in the result, with four vertices because its start is repeated at the end.
TEST(GMultiLineChain, CopiesClosedLinesAndDropsARetracedSegment)
{
    Lines in;
    in.Add(Line({A, B}));
    in.Add(Line({B, A}));
    in.Add(Line({{10, 0, 0}, {11, 0, 0}, {11, 1, 0}, {10, 0, 0}}));
    ASSERT_TRUE(in.table[2]->IsClosed());
    Result r(GMultiLine::Chain(in.table, 0.0f));
    ASSERT_EQ(r.Count(), 2u);
    EXPECT_TRUE(r[0].IsClosed());
    EXPECT_EQ(r[0].GetNumber(), 4u);
    EXPECT_EQ(Points(r[1]), (std::vector<P3>{A, B}));
}

// The gaps at the four corners are 0.05, 0.04, 0.02 and 0.03. At tolerance 0 no ends meet and four
// lines remain; at 0.1 all of them merge into four corners plus the repeated first vertex, hence
// 5.
TEST(GMultiLineChain, ToleranceMergesNearEndsAndALoopOfPiecesCloses)
{
    Lines in;
    in.Add(Line({{0, 0, 0}, {1, 0, 0}}));
    in.Add(Line({{1.05, 0, 0}, {1, 1, 0}}));
    in.Add(Line({{0, 1, 0}, {1, 1.04, 0}}));
    in.Add(Line({{0, 1.02, 0}, {0.03, 0, 0}}));
    Result tight(GMultiLine::Chain(in.table, 0.0f));
    EXPECT_EQ(tight.Count(), 4u);
    Result loose(GMultiLine::Chain(in.table, 0.1f));
    ASSERT_EQ(loose.Count(), 1u);
    EXPECT_TRUE(loose[0].IsClosed());
    EXPECT_EQ(loose[0].GetNumber(), 5u);
}

// Each corner gap is 0.1 in x and 0.1 in y, so sqrt(0.02), about 0.141. That lies below 0.5 and
// above 0.1, the two spacings tried. The closed line has the eight given vertices plus the
// repeated start.
TEST(GMultiLineChainSegment, SquareOfSegmentsWithGapsClosesIntoOneLine)
{
    Lines in;
    in.Add(Line({{0.1, 0, 0}, {0.9, 0, 0}}));
    in.Add(Line({{1, 0.9, 0}, {1, 0.1, 0}}));
    in.Add(Line({{0.1, 1, 0}, {0.9, 1, 0}}));
    in.Add(Line({{0, 0.9, 0}, {0, 0.1, 0}}));
    Result r(GMultiLine::ChainSegment(in.table, 1, 0.5f, 0.0f));
    ASSERT_EQ(r.Count(), 1u);
    EXPECT_TRUE(r[0].IsClosed());
    EXPECT_EQ(r[0].GetNumber(), 9u);
    EXPECT_NEAR(r[0].GetPerimeter(), 4 * 0.8 + 4 * std::sqrt(0.02), 1e-9);

    // A gap below the spacing leaves the four pieces apart.
    Result apart(GMultiLine::ChainSegment(in.table, 1, 0.1f, 0.0f));
    EXPECT_EQ(apart.Count(), 4u);
}

namespace {

GCloud CloudOf(const std::vector<P3>& pts)
{
    GCloud c(0);
    for (const auto& p : pts)
        c.AddPointInMemory(GPointDouble(p[0], p[1], p[2]));
    return c;
}

// Works on its own copy, and the fixed seed makes a run repeatable with the same standard library.
std::vector<P3> Shuffled(std::vector<P3> pts, unsigned seed)
{
    std::mt19937 rng(seed);
    std::shuffle(pts.begin(), pts.end(), rng);
    return pts;
}

}  // namespace

// The points lie one apart at x = 0 to 29 and must come back sorted, though the last argument, the
// spacing, is 0 here.
TEST(GCloudChain, ShuffledPointsOnALineGiveOneOrderedLineInEveryMode)
{
    std::vector<P3> pts;
    for (int i = 0; i < 30; ++i)
        pts.push_back({double(i), 0.25, 0});
    GCloud cloud = CloudOf(Shuffled(pts, 7));
    std::vector<double> expected(30);
    std::iota(expected.begin(), expected.end(), 0.0);
    for (short mode : {0, 1, 2}) {
        Result r(cloud.Chain(0, 0.0f, false, mode, 0.0f));
        ASSERT_EQ(r.Count(), 1u) << "mode " << mode;
        std::vector<double> xs = Xs(r[0]);
        if (xs.front() > xs.back())
            std::reverse(xs.begin(), xs.end());
        ASSERT_EQ(xs.size(), expected.size());
        for (std::size_t i = 0; i < xs.size(); ++i)
            EXPECT_NEAR(xs[i], expected[i], 1e-5) << "mode " << mode;
        EXPECT_NEAR(r[0].GetVertex(0)->y, 0.25, 1e-6);
    }
}

// The groups cover x = 0 to 9 and 19 to 28. The spacing 1.5 bridges the unit steps but not the gap
// of 10, so each line is 9 long.
TEST(GCloudChain, GapSplitsTwoGroupsIntoTwoLines)
{
    std::vector<P3> pts;
    for (int i = 0; i < 10; ++i) {
        pts.push_back({double(i), 0, 0});
        pts.push_back({double(i) + 19, 0, 0});
    }
    GCloud cloud = CloudOf(Shuffled(pts, 3));
    for (short mode : {0, 1, 2}) {
        Result r(cloud.Chain(0, 0.0f, true, mode, 1.5f));
        ASSERT_EQ(r.Count(), 2u) << "mode " << mode;
        EXPECT_EQ(r[0].GetNumber() + r[1].GetNumber(), 20u);
        EXPECT_NEAR(r[0].GetPerimeter(), 9.0, 1e-4);
        EXPECT_NEAR(r[1].GetPerimeter(), 9.0, 1e-4);
    }
}

// Neighbours on both rings are slightly less than 1 apart and second neighbours at least 1.8, so a
// spacing of 1.5 links direct neighbours only. Close mode 2 closes the ring of 20, giving 21
// vertices, and leaves the ring of 8 open; mode 1 closes that one too.
TEST(GCloudChain, CloseModeTwoClosesOnlyLongRings)
{
    auto ring = [](int n) {
        std::vector<P3> pts;
        const double r = n / (2 * M_PI);  // unit spacing
        for (int i = 0; i < n; ++i)
            pts.push_back({r * std::cos(2 * M_PI * i / n), r * std::sin(2 * M_PI * i / n), 0});
        return pts;
    };
    GCloud big = CloudOf(Shuffled(ring(20), 11));
    Result r20(big.Chain(2, 0.0f, false, 0, 1.5f));
    ASSERT_EQ(r20.Count(), 1u);
    EXPECT_TRUE(r20[0].IsClosed());
    EXPECT_EQ(r20[0].GetNumber(), 21u);

    GCloud small = CloudOf(Shuffled(ring(8), 11));
    Result r8(small.Chain(2, 0.0f, false, 0, 1.5f));
    ASSERT_EQ(r8.Count(), 1u);
    EXPECT_FALSE(r8[0].IsClosed());
    Result r8c(small.Chain(1, 0.0f, false, 0, 1.5f));
    EXPECT_TRUE(r8c[0].IsClosed());
}

// The result is a null pointer and not an empty table, so callers have to test for it.
TEST(GCloudChain, FewerThanTwoPointsGiveNull)
{
    GCloud none(0);
    EXPECT_EQ(none.Chain(0, 0.0f, true, 0, 0.0f), nullptr);
    GCloud one = CloudOf({{1, 2, 3}});
    EXPECT_EQ(one.Chain(0, 0.0f, true, 2, 0.0f), nullptr);
}
