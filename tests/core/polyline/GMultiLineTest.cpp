#include <gtest/gtest.h>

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

TEST(GMultiLine, TheChunkStreamIsNotAvailable)
{
    GMultiLine l;
    ReadWrite stream;
    char error[256] = "";
    EXPECT_EQ(l.BinSave(stream, nullptr, error), 1);
    EXPECT_STREQ(error, "E_ImpossibleOperation ERROR! Impossible Operation!");
    EXPECT_THROW(l.BinRead(stream, nullptr, nullptr), E_ImpossibleOperation);
}
