/*
 * Feeds loose polylines to GMultiLine::ContoursFromLines and checks the branches left once the
 * lines are cut where they meet and the dead ends are dropped, together with the closed cycles
 * those branches form. A Soup holds the input and both outputs; tests fill it with Add, call Run
 * and compare counts and rounded lengths, so the order of the results doesn't matter. The cycles
 * refer to the same polyline objects as the branch table, which decides who frees what. The mesh
 * test calls the function directly because Run passes neither a mesh nor a table for the negative
 * cycles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"
#include "tests/core/mesh/SearchTestMeshes.h"

namespace {

using Points = std::vector<GPointDouble>;
using FaceTable = TableSimpleOf<TableSimpleOf<GMultiLine>>;

// Owns the input, the output polylines and the face tables of one call.
struct Soup {
    TableSimpleOf<GMultiLine> input;
    TableSimpleOf<GMultiLine> out;
    FaceTable faces;

    // The face tables hold pointers to the lines in out, so only the tables themselves are deleted
    // here. Deleting their lines as well would free each of them twice.
    ~Soup()
    {
        GMultiLine::DestroyTable(&input, 0);
        GMultiLine::DestroyTable(&out, 0);
        for (unsigned long i = 0; i < faces.m_Count; ++i)
            delete faces[i];
    }
    void Add(const Points& points, bool closed = false)
    {
        // The input table takes over the new line, and the destructor frees it.
        auto* line = new GMultiLine();
        for (const GPointDouble& p : points)
            line->InsertLast(p, -1.0f);
        if (closed)
            line->Close();
        input.RecordNewElm_I(line);
    }
    short Run(double tol = 0.0, bool wantFaces = false)
    {
        return GMultiLine::ContoursFromLines(input, out, wantFaces ? &faces : nullptr, nullptr, nullptr, tol,
                                             nullptr);
    }
};

double Length(const GMultiLine& line) { return line.GetPerimeter(); }

// Lengths in whole thousandths, so that rounding errors don't matter: sqrt(2) becomes 1414. A
// multiset ignores the order of the branches but still counts equal lengths.
std::multiset<long> RoundedLengths(const TableSimpleOf<GMultiLine>& lines)
{
    std::multiset<long> out;
    for (unsigned long i = 0; i < lines.m_Count; ++i)
        out.insert(std::lround(Length(*lines[i]) * 1000.0));
    return out;
}

}  // namespace

TEST(ContoursFromLines, CrossingStrokesLeaveOnlyDeadEnds)
{
    Soup soup;
    // The strokes cross at the origin and leave four arms, each with a free end. No arm is part of
    // a loop, so nothing remains.
    soup.Add({{-1, 0, 0}, {1, 0, 0}});
    soup.Add({{0, -1, 0}, {0, 1, 0}});
    EXPECT_EQ(soup.Run(), 0);
    EXPECT_EQ(soup.out.m_Count, 0u);
}

TEST(ContoursFromLines, FourStrokesMeetingAtTheCornersGiveFourBranches)
{
    Soup soup;
    soup.Add({{0, 0, 0}, {2, 0, 0}});
    soup.Add({{2, 0, 0}, {2, 1, 0}, {2, 2, 0}});
    soup.Add({{2, 2, 0}, {0, 2, 0}});
    soup.Add({{0, 0, 0}, {0, 2, 0}});  // against the others' direction
    EXPECT_EQ(soup.Run(0.0, true), 0);
    ASSERT_EQ(soup.out.m_Count, 4u);
    EXPECT_EQ(RoundedLengths(soup.out), (std::multiset<long>{2000, 2000, 2000, 2000}));
    // The middle vertex of the second stroke is kept.
    bool three = false;
    for (unsigned long i = 0; i < soup.out.m_Count; ++i)
        three = three || soup.out[i]->GetNumber() == 3;
    EXPECT_TRUE(three);
    // One cycle each way round the square.
    ASSERT_GE(soup.faces.m_Count, 1u);
    for (unsigned long i = 0; i < soup.faces.m_Count; ++i)
        EXPECT_EQ(soup.faces[i]->m_Count, 4u);
}

TEST(ContoursFromLines, SquareWithADiagonalGivesThreeBranchesAndThreeFaces)
{
    Soup soup;
    soup.Add({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true);
    // The diagonal meets the square at two opposite corners and cuts it into two halves of length
    // 2. With the diagonal itself that makes three branches between the same two nodes.
    soup.Add({{0, 0, 0}, {1, 1, 0}});
    EXPECT_EQ(soup.Run(0.0, true), 0);
    ASSERT_EQ(soup.out.m_Count, 3u);
    EXPECT_EQ(RoundedLengths(soup.out), (std::multiset<long>{1414, 2000, 2000}));
    ASSERT_EQ(soup.faces.m_Count, 3u);
    std::multiset<unsigned long> sizes;
    std::multiset<long> perimeters;
    for (unsigned long i = 0; i < soup.faces.m_Count; ++i) {
        sizes.insert(soup.faces[i]->m_Count);
        double total = 0.0;
        for (unsigned long k = 0; k < soup.faces[i]->m_Count; ++k) {
            // A face must refer to the very objects in out, not to copies.
            EXPECT_TRUE(soup.out.IsPresent((*soup.faces[i])[k]));
            total += Length(*(*soup.faces[i])[k]);
        }
        perimeters.insert(std::lround(total * 1000.0));
    }
    EXPECT_EQ(sizes, (std::multiset<unsigned long>{2, 2, 2}));
    // Any two of the three branches close a cycle: 1.414 + 2 for each triangle, 2 + 2 for the
    // outer square.
    EXPECT_EQ(perimeters, (std::multiset<long>{3414, 3414, 4000}));
}

TEST(ContoursFromLines, LonePolylineGivesNothing)
{
    Soup soup;
    // The triangle is closed but nothing meets it, and the segment lies far away: without a
    // junction even a closed line gives no branch.
    soup.Add({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, true);
    soup.Add({{5, 5, 0}, {6, 5, 0}});
    EXPECT_EQ(soup.Run(0.0, true), 0);
    EXPECT_EQ(soup.out.m_Count, 0u);
    EXPECT_EQ(soup.faces.m_Count, 0u);
}

TEST(ContoursFromLines, StrokesPassingWithinTheToleranceAreJoined)
{
    // A triangle of overshooting strokes, one of them 0.01 above the
    // others: joined with an absolute or a relative tolerance, not with the
    // accuracy alone.
    const auto triangle = [](Soup& soup) {
        soup.Add({{-1, 0, 0}, {5, 0, 0}});
        soup.Add({{5, -1, 0.01}, {-0.5, 4.5, 0.01}});
        soup.Add({{0, 5, 0}, {0, -1, 0}});
    };
    // A positive value is an absolute distance, here 0.05 against a gap of 0.01; a negative one is
    // the relative form.
    for (double tol : {0.05, -0.005}) {
        Soup soup;
        triangle(soup);
        EXPECT_EQ(soup.Run(tol), 0);
        EXPECT_EQ(soup.out.m_Count, 3u) << tol;
    }
    // Without tolerance the raised stroke touches neither of the others. Those two cross only at
    // the origin, which closes no loop.
    Soup strict;
    triangle(strict);
    EXPECT_EQ(strict.Run(0.0), 0);
    EXPECT_EQ(strict.out.m_Count, 0u);
}

TEST(ContoursFromLines, OverlappingStrokesCrossingInTheirMiddleFormATriangle)
{
    // Three long strokes whose middles form a triangle; the overhangs go.
    Soup soup;
    soup.Add({{-1, 0, 0}, {5, 0, 0}});
    // This stroke lies on x + y = 4, so the corners are (0, 0), (4, 0) and (0, 4) and the sides 4,
    // 4 and 5.657.
    soup.Add({{5, -1, 0}, {-0.5, 4.5, 0}});
    soup.Add({{0, 5, 0}, {0, -1, 0}});
    EXPECT_EQ(soup.Run(), 0);
    ASSERT_EQ(soup.out.m_Count, 3u);
    EXPECT_EQ(RoundedLengths(soup.out), (std::multiset<long>{4000, 4000, 5657}));
}

TEST(ContoursFromLines, MeshNormalsSplitTheFacesByTurningSense)
{
    // The square with its diagonal lying on a flat mesh: the two triangles
    // turn one way about the mesh normal and the outer cycle the other way.
    topotest::Mesh mesh;
    searchtest::Waves(mesh, 4, 0.0);
    Soup soup;
    soup.Add({{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}}, true);
    soup.Add({{1, 1, 0}, {3, 3, 0}});
    // Lists some of the cycles already in soup.faces, so it must not free them itself.
    FaceTable negative;
    EXPECT_EQ(GMultiLine::ContoursFromLines(soup.input, soup.out, &soup.faces, &negative, mesh.poly, 0.0, nullptr),
              0);
    ASSERT_EQ(soup.out.m_Count, 3u);
    ASSERT_EQ(soup.faces.m_Count, 3u);
    // Which sense counts as negative is left open: it holds either the outer cycle alone or the
    // two triangles.
    ASSERT_TRUE(negative.m_Count == 1 || negative.m_Count == 2);
    std::set<double> perimeters;
    for (unsigned long i = 0; i < negative.m_Count; ++i) {
        EXPECT_TRUE(soup.faces.IsPresent(negative[i]));
        double total = 0.0;
        for (unsigned long k = 0; k < negative[i]->m_Count; ++k)
            total += Length(*(*negative[i])[k]);
        perimeters.insert(std::round(total * 1000.0));
    }
    // Two triangles have the same perimeter, 6.828, and the outer square has 8. A second value in
    // the set would mean that cycles of opposite sense were mixed.
    EXPECT_EQ(perimeters.size(), 1u);
}
