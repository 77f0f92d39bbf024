#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/ReadWrite.h"

namespace {

using P = GPointDouble;

void ExpectPoints(const GMultiLine& l, std::initializer_list<P> pts)
{
    ASSERT_EQ(l.GetNumber(), pts.size());
    unsigned long i = 0;
    for (const P& p : pts) {
        EXPECT_EQ(l.GetElm(i)->x, p.x) << i;
        EXPECT_EQ(l.GetElm(i)->y, p.y) << i;
        EXPECT_EQ(l.GetElm(i)->z, p.z) << i;
        ++i;
    }
    EXPECT_EQ(l.GetElm(i), nullptr);
}

}  // namespace

TEST(GMultiLine, ANewPolylineIsEmptyAndOpen)
{
    GMultiLine l;
    EXPECT_EQ(l.GetNumber(), 0u);
    EXPECT_EQ(l.GetElm(0), nullptr);
    EXPECT_EQ(l.IsClosed(), 0);
    EXPECT_EQ(l.GetType(), 0);
}

TEST(GMultiLine, SegmentsAttachAtWhicheverEndTheyTouch)
{
    GMultiLine l;
    EXPECT_EQ(l.Insert(P(1, 0, 0), P(2, 0, 0), 0.0f), 3);
    EXPECT_EQ(l.Insert(P(2, 0, 0), P(3, 0, 0), 0.0f), 2);  // a at the last: b appended
    EXPECT_EQ(l.Insert(P(0, 0, 0), P(1, 0, 0), 0.0f), 1);  // b at the first: a prepended
    EXPECT_EQ(l.Insert(P(0, 0, 0), P(-1, 0, 0), 0.0f), 2); // a at the first: b prepended
    EXPECT_EQ(l.Insert(P(4, 0, 0), P(3, 0, 0), 0.0f), 1);  // b at the last: a appended
    EXPECT_EQ(l.Insert(P(7, 7, 7), P(8, 8, 8), 0.0f), 4);  // touches neither end
    ExpectPoints(l, {P(-1, 0, 0), P(0, 0, 0), P(1, 0, 0), P(2, 0, 0), P(3, 0, 0), P(4, 0, 0)});
    // Within the absolute accuracy counts as touching.
    EXPECT_EQ(l.Insert(P(4, 1e-6, 0), P(5, 0, 0), 0.0f), 2);
    EXPECT_EQ(l.GetNumber(), 7u);
    // A segment of no length on an empty polyline takes its start only.
    GMultiLine e;
    EXPECT_EQ(e.Insert(P(1, 1, 1), P(1, 1, 1), 0.0f), 1);
    EXPECT_EQ(e.GetNumber(), 1u);
}

TEST(GMultiLine, SegmentsThatMeetTheOtherEndCloseThePolyline)
{
    GMultiLine l;
    l.Insert(P(0, 0, 0), P(1, 0, 0), 0.0f);
    l.Insert(P(1, 0, 0), P(1, 1, 0), 0.0f);
    EXPECT_EQ(l.IsClosed(), 0);
    EXPECT_EQ(l.Insert(P(1, 1, 0), P(3e-6, 0, 0), 0.0f), 2);
    EXPECT_EQ(l.IsClosed(), 1);
    // The closing vertex takes the first vertex's coordinates exactly.
    ExpectPoints(l, {P(0, 0, 0), P(1, 0, 0), P(1, 1, 0), P(0, 0, 0)});
    // Appending beyond opens it again; prepending keeps the flag.
    GVertex far(5, 5, 5);
    EXPECT_EQ(l.InsertFirst(far, 0.0f), 1);
    EXPECT_EQ(l.IsClosed(), 1);
    EXPECT_EQ(l.InsertLast(far, -1.0f), 1);
    EXPECT_EQ(l.IsClosed(), 0);
}

TEST(GMultiLine, SpacingRefusesPointsNearTheEnd)
{
    GMultiLine l;
    EXPECT_EQ(l.InsertLast(GVertex(0, 0, 0), 0.0f), 1);
    EXPECT_EQ(l.InsertLast(GVertex(0.05, 0, 0), 0.1f), 0);
    EXPECT_EQ(l.InsertFirst(GVertex(0, 0.05, 0), 0.1f), 0);
    EXPECT_EQ(l.GetNumber(), 1u);
    EXPECT_EQ(l.InsertLast(GVertex(0, 0, 0), -1.0f), 1);
    EXPECT_EQ(l.GetNumber(), 2u);
}

TEST(GMultiLine, ManyInsertionsAtBothEndsKeepTheOrder)
{
    GMultiLine l;
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(l.InsertLast(GVertex(i + 1, 0, 0), 0.0f), 1);
        ASSERT_EQ(l.InsertFirst(GVertex(-i, 0, 0), 0.0f), 1);
    }
    ASSERT_EQ(l.GetNumber(), 600u);
    for (unsigned long i = 0; i < 600; ++i)
        ASSERT_EQ(l.GetElm(i)->x, static_cast<double>(i) - 299.0);
    l.Clear();
    EXPECT_EQ(l.GetNumber(), 0u);
    EXPECT_EQ(l.InsertFirst(GVertex(1, 2, 3), 0.0f), 1);
    ExpectPoints(l, {P(1, 2, 3)});
}

TEST(GMultiLine, CopyMoveAndTransform)
{
    GMultiLine l;
    l.Insert(P(0, 0, 0), P(1, 0, 0), 0.0f);
    std::unique_ptr<GComp> copy(l.GetCopy());
    auto* c = dynamic_cast<GMultiLine*>(copy.get());
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->GetNumber(), 2u);
    EXPECT_NE(c->GetElm(0), l.GetElm(0));

    *c += GVector3(0, 0, 2);
    ExpectPoints(*c, {P(0, 0, 2), P(1, 0, 2)});
    ExpectPoints(l, {P(0, 0, 0), P(1, 0, 0)});

    Matrix3x4 m;
    m.InitIdentity();
    m.t = GVector3(1, 2, 3);
    l *= m;
    ExpectPoints(l, {P(1, 2, 3), P(2, 2, 3)});
}

namespace {

GMultiLine Polyline(std::initializer_list<P> pts)
{
    GMultiLine l;
    for (const P& p : pts)
        l.InsertLast(p, 0.0f);
    return l;
}

void ExpectVector(const GVector3& v, double x, double y, double z, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-12) << what;
    EXPECT_NEAR(v.y, y, 1e-12) << what;
    EXPECT_NEAR(v.z, z, 1e-12) << what;
}

}  // namespace

TEST(GMultiLine, GetVertexAnswersNullFromTheCountOn)
{
    GMultiLine l;
    EXPECT_EQ(l.GetVertex(0), nullptr);
    l.Insert(P(1, 0, 0), P(2, 0, 0), 0.0f);
    EXPECT_EQ(l.GetVertex(1)->x, 2.0);
    EXPECT_EQ(l.GetVertex(1), l.GetElm(1));
    EXPECT_EQ(l.GetVertex(2), nullptr);
    EXPECT_EQ(l.GetVertex(~0ul), nullptr);
}

TEST(GMultiLine, GetNormalFollowsTheTurnOfAClosedPolylineAndCachesIt)
{
    GMultiLine clockwise = Polyline({P(0, 0, 0), P(0, 2, 0), P(2, 2, 0), P(2, 0, 0), P(0, 0, 0)});
    ASSERT_EQ(clockwise.IsClosed(), 1);
    GVector3 n;
    P origin;
    EXPECT_EQ(clockwise.GetNormal(n, origin), 0);
    ExpectVector(n, 0, 0, -1, "clockwise");
    // The centroid counts the closing vertex too.
    ExpectVector(origin, 0.8, 0.8, 0, "centroid");
    // The second answer comes from the cache, with the first vertex as origin.
    EXPECT_EQ(clockwise.GetNormal(n, origin), 0);
    ExpectVector(n, 0, 0, -1, "cached");
    ExpectVector(origin, 0, 0, 0, "cached origin");

    GMultiLine counter = Polyline({P(0, 0, 0), P(2, 0, 0), P(2, 2, 0), P(0, 2, 0), P(0, 0, 0)});
    EXPECT_EQ(counter.GetNormal(n, origin), 0);
    ExpectVector(n, 0, 0, 1, "counter-clockwise");

    // An open polyline has no turn to follow.
    GMultiLine open = Polyline({P(0, 0, 0), P(0, 2, 0), P(2, 2, 0), P(2, 0, 0)});
    EXPECT_EQ(open.GetNormal(n, origin), 0);
    ExpectVector(n, 0, 0, 1, "open");

    // A tilted closed triangle: the unit normal of its plane x + y + z = 1.
    GMultiLine tilted = Polyline({P(1, 0, 0), P(0, 1, 0), P(0, 0, 1), P(1, 0, 0)});
    EXPECT_EQ(tilted.GetNormal(n, origin), 0);
    const double k = 1 / std::sqrt(3.0);
    ExpectVector(n, k, k, k, "tilted");
}

TEST(GMultiLine, GetNormalPlanarityIsJudgedOnTheAbsoluteAccuracyItself)
{
    GVector3 n;
    P origin;
    // A vertex 0.1 off leaves squared distances to the fitted plane above
    // the limit 1e-5; one 0.002 off leaves them below it, though far above
    // its square.
    GMultiLine far = Polyline({P(0, 0, 0), P(2, 0, 0), P(2, 2, 0.1), P(0, 2, 0), P(0, 0, 0)});
    EXPECT_EQ(far.GetNormal(n, origin), 1);
    EXPECT_GT(n.z, 0.99);
    ExpectVector(origin, 0.8, 0.8, 0.02, "centroid");
    // Nothing was cached: the next answer is computed again.
    EXPECT_EQ(far.GetNormal(n, origin), 1);

    GMultiLine near = Polyline({P(0, 0, 0), P(2, 0, 0), P(2, 2, 0.002), P(0, 2, 0), P(0, 0, 0)});
    EXPECT_EQ(near.GetNormal(n, origin), 0);
    EXPECT_NEAR(n.Norm(), 1.0, 1e-12);
}

TEST(GMultiLine, GetNormalOfTooFewOrCollinearVerticesIsDegenerate)
{
    GVector3 n;
    P origin;
    GMultiLine empty;
    EXPECT_EQ(empty.GetNormal(n, origin), 2);
    GMultiLine two = Polyline({P(0, 0, 0), P(1, 0, 0)});
    EXPECT_EQ(two.GetNormal(n, origin), 2);
    GMultiLine line = Polyline({P(0, 0, 0), P(1, 1, 1), P(3, 3, 3)});
    EXPECT_EQ(line.GetNormal(n, origin), 2);
}

TEST(GMultiLine, TheCachedNormalLastsWhileInsertionsStayInItsPlane)
{
    GMultiLine l = Polyline({P(0, 0, 0), P(2, 0, 0), P(2, 2, 0)});
    GVector3 n;
    P origin;
    ASSERT_EQ(l.GetNormal(n, origin), 0);
    l.InsertLast(P(1, 3, 0), 0.0f);
    EXPECT_EQ(l.GetNormal(n, origin), 0);
    ExpectVector(origin, 0, 0, 0, "still cached");
    l.InsertLast(P(0, 2, 1), 0.0f);
    EXPECT_EQ(l.GetNormal(n, origin), 1);
}
