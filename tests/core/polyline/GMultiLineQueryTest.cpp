/*
 * Checks nearest-point searches on one polyline and over a table, and sorting a table by a chosen
 * key. The searches return their result through pointers and signal a miss with -1 or null
 * together with a distance of 1e200. The lines are created on the heap and deleted by the tests
 * themselves, also after sorting has rearranged the table.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"

namespace {

GMultiLine* Line(std::initializer_list<GPointDouble> pts)
{
    auto* l = new GMultiLine;
    for (const GPointDouble& p : pts)
        l->InsertLast(GVertex(p), -1.0f);
    return l;
}

}  // namespace

TEST(GMultiLineQuery, NearestPointFallsBackToTheNearestVertex)
{
    GMultiLine* l = Line({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}});
    double d = 0.0;
    GPointDouble q;
    EXPECT_EQ(l->GetClosestProjPoint(GPointDouble(1, -1, 0), nullptr, 0.0, &d, &q), 0);
    EXPECT_DOUBLE_EQ(d, 1.0);
    EXPECT_EQ(q.x, 1.0);
    // Beyond the outer corner no foot falls inside a segment.
    EXPECT_EQ(l->GetClosestProjPoint(GPointDouble(3, -1, 0), nullptr, 0.0, &d, &q), 1);
    // The distance is squared: from (3, -1) to the corner (2, 0) it is 1 + 1 = 2.
    EXPECT_DOUBLE_EQ(d, 2.0);
    EXPECT_EQ(q.x, 2.0);
    EXPECT_EQ(q.y, 0.0);

    GMultiLine empty;
    EXPECT_EQ(empty.GetClosestProjPoint(GPointDouble(), nullptr, 0.0, &d, &q), -1);
    EXPECT_EQ(d, 1e200);
    delete l;
}

TEST(GMultiLineQuery, AlongARayWithALimitTheFirstCandidateAlongTheDirectionWins)
{
    // Two vertical polylines, both within 0.5 of the ray x = 0 along +z: the
    // lower one (first along the direction) wins although the other is nearer.
    TableSimpleOf<GMultiLine> lines;
    lines.RecordNewElm_I(Line({{0.1, -1, 5}, {0.1, 1, 5}}));
    lines.RecordNewElm_I(Line({{0.4, -1, -5}, {0.4, 1, -5}}));
    const GVector3 up(0, 0, 1);
    double d = 0.0;
    GPointDouble q;
    // Neither a hit (0) nor a miss (-1) leaves -5 here, so the checks show that the call wrote the
    // segment.
    long segment = -5;
    GMultiLine* hit = GMultiLine::GetClosestProjPoint(lines, GPointDouble(0, 0, 0), &up, 0.5, &d, &q, &segment);
    EXPECT_EQ(hit, lines.GetAt(1));
    EXPECT_EQ(segment, 0);
    // Points behind the origin count too: z = -5 comes before z = 5 along +z, so the ray acts as a
    // full line.
    EXPECT_DOUBLE_EQ(q.z, -5.0);
    // Without a limit the nearer one wins.
    hit = GMultiLine::GetClosestProjPoint(lines, GPointDouble(0, 0, 0), &up, 0.0, &d, &q, &segment);
    EXPECT_EQ(hit, lines.GetAt(0));
    // A limit of 0 means no limit, and the squared distance 0.1 * 0.1 = 0.01 decides.
    EXPECT_NEAR(d, 0.01, 1e-12);
    // Out of reach.
    EXPECT_EQ(GMultiLine::GetClosestProjPoint(lines, GPointDouble(3, 0, 0), &up, 0.5, &d, &q, &segment), nullptr);
    EXPECT_EQ(segment, -1);
    EXPECT_EQ(d, 1e200);
    for (unsigned long i = 0; i < lines.m_Count; ++i)
        delete lines.GetAt(i);
}

TEST(GMultiLineQuery, SortByNumberPutsTheLargestKeyFirst)
{
    GMultiLine* a = Line({{0, 0, 0}, {3, 0, 0}});
    GMultiLine* b = Line({{0, 0, 0}, {10, 0, 0}});
    GMultiLine* c = Line({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {5, 0, 0}});
    TableSimpleOf<GMultiLine> lines;
    for (GMultiLine* l : {a, b, c})
        lines.RecordNewElm_I(l);
    GMultiLine::SortByNumber(&lines, 2);  // lengths 3, 10, 5
    EXPECT_EQ(lines.GetAt(0), b);
    EXPECT_EQ(lines.GetAt(1), c);
    EXPECT_EQ(lines.GetAt(2), a);
    // This sort starts from the order b, c, a left by the first one. The tie between b and a
    // therefore ends as b before a; from the original order it would be a before b.
    GMultiLine::SortByNumber(&lines, 0);  // vertex counts 2, 4, 2: ties keep their order
    EXPECT_EQ(lines.GetAt(0), c);
    EXPECT_EQ(lines.GetAt(1), b);
    EXPECT_EQ(lines.GetAt(2), a);
    GMultiLine::SortByNumber(nullptr, 0);
    for (GMultiLine* l : {a, b, c})
        delete l;
}
