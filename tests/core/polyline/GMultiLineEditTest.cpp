/*
 * Exercises editing and measuring of polylines held by value: closing and opening, reversal,
 * change of start, attached vectors, copying, area and point-in-outline codes. Closedness is the
 * state that ties these together, since a closed line repeats its first vertex at the end and the
 * edits have to keep that pair consistent. The measuring tests then rely on it, as open lines get
 * area 0 and inside code 0.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"

namespace {

GMultiLine Line(std::initializer_list<GPointDouble> pts)
{
    GMultiLine l;
    for (const GPointDouble& p : pts)
        l.InsertLast(p, 0.0f);
    return l;
}

void ExpectXs(const GMultiLine& l, std::initializer_list<double> xs)
{
    // ASSERT leaves only this helper, not the calling test, but it does stop the loop from reading
    // past the end of a line that is too short.
    ASSERT_EQ(l.GetNumber(), xs.size());
    unsigned long i = 0;
    for (double x : xs)
        EXPECT_EQ(l.GetElm(i++)->x, x) << i;
}

// Corners of the unit square in z = 0, counterclockwise seen from +z. The signs of areas and the
// orientation codes depend on this order.
const GPointDouble A(0, 0, 0), B(1, 0, 0), C(1, 1, 0), D(0, 1, 0);

}  // namespace

TEST(GMultiLineEdit, ClosingRules)
{
    GMultiLine two = Line({A, B});
    two.Close();
    // Two vertices enclose nothing, so Close adds no third one. The triangle below gets a copy of
    // its first vertex and goes from 3 to 4.
    EXPECT_EQ(two.GetNumber(), 2u);
    GMultiLine tri = Line({A, B, C});
    tri.Close();
    EXPECT_EQ(tri.GetNumber(), 4u);
    EXPECT_TRUE(tri.IsClosed());
    // Appending the first point again within the accuracy closes exactly.
    GMultiLine sq = Line({A, B, C, D, GPointDouble(0.000001, 0, 0)});
    EXPECT_TRUE(sq.IsClosed());
    // The repeated point is snapped onto the first one, hence an exact comparison with 0 and not a
    // tolerance.
    EXPECT_EQ(sq.GetElm(4)->x, 0.0);
    // Appending a point that does not close opens it; prepending does not.
    GMultiLine p = sq;
    p.InsertFirstPoint(GPointDouble(5, 5, 5), 0.0f);
    EXPECT_TRUE(p.IsClosed());
    sq.InsertLast(GPointDouble(5, 5, 5), 0.0f);
    EXPECT_FALSE(sq.IsClosed());
    // Removing the last vertex of a closed square opens it.
    GMultiLine r = Line({A, B, C, D, A});
    r.RemoveLast();
    EXPECT_EQ(r.GetNumber(), 4u);
    EXPECT_FALSE(r.IsClosed());
    // Remaining ends that meet close it, the last moved to the middle.
    GMultiLine m = Line({A, B, C});
    // The accuracy of -1 keeps this vertex at 0.000004 and not snapped to the first. Once (3, 3,
    // 3) is removed it is last again, and halfway to x = 0 is 0.000002.
    m.InsertLast(GPointDouble(0.000004, 0, 0), -1.0f);
    m.InsertLast(GPointDouble(3, 3, 3), -1.0f);
    m.RemoveLast();
    EXPECT_TRUE(m.IsClosed());
    EXPECT_DOUBLE_EQ(m.GetElm(3)->x, 0.000002);
}

TEST(GMultiLineEdit, ReverseChangeStartAndType)
{
    GMultiLine l = Line({A, B, C});
    GVector3 n;
    GPointDouble o;
    // The normal is read before the reversal as well, so Reverse has to make the next call return
    // the opposite one.
    ASSERT_EQ(l.GetNormal(n, o), 0);
    l.Reverse();
    ExpectXs(l, {1, 1, 0});
    GVector3 n2;
    l.GetNormal(n2, o);
    EXPECT_EQ(n2.z, -n.z);
    GMultiLine sq = Line({A, B, C, D, A});
    // The repeated end vertex moves with the start: A B C D A becomes C D A B C, still 5 vertices.
    sq.ChangeStart(2);
    ASSERT_EQ(sq.GetNumber(), 5u);
    EXPECT_EQ(*sq.GetElm(0), C);
    EXPECT_EQ(*sq.GetElm(1), D);
    EXPECT_EQ(*sq.GetElm(2), A);
    EXPECT_EQ(*sq.GetElm(3), B);
    EXPECT_EQ(*sq.GetElm(4), C);
    EXPECT_TRUE(sq.IsClosed());

    GMultiLine v = Line({A, B, C});
    // The range below is 2 to 5, so the vertex with 1e36 is left out of it.
    const float values[] = {5.0f, 2.0f, 1e36f};
    for (int i = 0; i < 3; ++i)
        v.GetElm(i)->color.SetValue(values[i]);
    v.SetType(1, nullptr, nullptr);
    float lo = 0, hi = 0;
    ASSERT_EQ(v.GetGradientRange(lo, hi), 0);
    EXPECT_EQ(lo, 2.0f);
    EXPECT_EQ(hi, 5.0f);
    v.SetType(0, nullptr, nullptr);
    EXPECT_EQ(v.GetGradientRange(lo, hi), 1);
}

TEST(GMultiLineEdit, AttachedVectorsCopiesAndAssignment)
{
    GMultiLine l = Line({A, B});
    // Result 3 rejects an index beyond the last vertex, 0 means a first vector was attached and 1
    // that an existing one was replaced.
    EXPECT_EQ(l.VectorAttach(5, GVector3(1, 0, 0)), 3);
    EXPECT_EQ(l.VectorAttach(1, GVector3(0, 0, 1)), 0);
    EXPECT_EQ(l.VectorAttach(1, GVector3(0, 2, 0)), 1);
    // A type 0 copy leaves attached vectors behind; a typed one keeps them.
    GMultiLine plain(l);
    EXPECT_EQ(GMultiLine::AttachedVector(*plain.GetElm(1)), nullptr);
    l.SetType(2, nullptr, nullptr);
    GMultiLine typed(l);
    ASSERT_NE(GMultiLine::AttachedVector(*typed.GetElm(1)), nullptr);
    EXPECT_EQ(GMultiLine::AttachedVector(*typed.GetElm(1))->y, 2);
    // Same count: overwritten in place; another count: an exact copy.
    GMultiLine same = Line({C, D});
    same = l;
    EXPECT_EQ(*same.GetElm(0), A);
    ASSERT_NE(GMultiLine::AttachedVector(*same.GetElm(1)), nullptr);
    GMultiLine other = Line({C, D, A});
    other = l;
    EXPECT_EQ(other.GetNumber(), 2u);
    EXPECT_EQ(other.GetType(), 2);
    EXPECT_EQ(l.VectorDetach(1), 1);
    EXPECT_EQ(l.VectorDetach(1), 0);

    TableSimple* t = new TableSimple;
    t->RecordNewElm_I(new GMultiLine(l), 0);
    t->RecordNewElm_I(new GMultiLine(l), 0);
    // With 0 the table is emptied but stays usable, as the count is read next. The call with 1
    // comes last because t is not to be used after it.
    GMultiLine::DestroyTable(t, 0);
    EXPECT_EQ(t->m_Count, 0u);
    GMultiLine::DestroyTable(t, 1);
    GMultiLine::DestroyTable(nullptr, 1);
}

TEST(GMultiLineMeasure, SquareAreaPerimeterAndBox)
{
    GMultiLine sq = Line({A, GPointDouble(2, 0, 0), GPointDouble(2, 2, 0), GPointDouble(0, 2, 0), A});
    EXPECT_DOUBLE_EQ(sq.GetArea(GVector3(0, 0, 1)), 4.0);
    // The area is signed by the given normal, so turning the normal round negates it.
    EXPECT_DOUBLE_EQ(sq.GetArea(GVector3(0, 0, -1)), -4.0);
    EXPECT_DOUBLE_EQ(sq.GetPerimeter(), 8.0);
    // Not a length: 16 matches the sum of the squared sides, 4 * 2 * 2, while the perimeter is 8.
    EXPECT_DOUBLE_EQ(sq.GetPerim2D(), 16.0);
    GMultiLine open = Line({A, GPointDouble(2, 0, 0), GPointDouble(2, 2, 0), GPointDouble(0, 2, 0)});
    EXPECT_EQ(open.GetArea(GVector3(0, 0, 1)), 0.0);
    GPointDouble lo, hi;
    EXPECT_EQ(sq.GetBoundingBox(lo, hi), 0);
    EXPECT_EQ(hi.y, 2.0);
    EXPECT_EQ(GMultiLine().GetBoundingBox(lo, hi), 1);
}

TEST(GMultiLineMeasure, InsideCodes)
{
    const GMultiLine sq = Line({A, B, C, D, A});
    const GVector3 z(0, 0, 1);
    // Code 1 is inside, 2 on the outline and 3 outside; an open line gives 0. The point at z = 7
    // still counts as inside because height along the normal is ignored. With orientation 0 the
    // centre of this square gives 3, with 2 it gives 1.
    struct Case {
        GPointDouble p;
        short orientation;
        long expected;
    } cases[] = {
        {GPointDouble(0.5, 0.5, 7), 2, 1}, {GPointDouble(1.5, 0.5, 0), 2, 3}, {GPointDouble(1, 0.5, 0), 2, 2},
        {GPointDouble(0.5, 0.5, 0), 0, 3}, {GPointDouble(1.5, 1.5, 0), 2, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sq.IsInside(c.p, z, c.orientation), c.expected) << c.p.x << " " << c.p.y;
    EXPECT_EQ(Line({A, B, C}).IsInside(GPointDouble(0.5, 0.5, 0), z, 2), 0);
    // An L: the notch is outside, the body inside, also near the reflex corner.
    const GMultiLine L = Line({A, GPointDouble(2, 0, 0), GPointDouble(2, 1, 0), GPointDouble(1, 1, 0),
                               GPointDouble(1, 2, 0), GPointDouble(0, 2, 0), A});
    EXPECT_EQ(L.IsInside(GPointDouble(1.2, 1.2, 0), z, 2), 3);
    EXPECT_EQ(L.IsInside(GPointDouble(0.9, 0.9, 0), z, 2), 1);
    EXPECT_EQ(L.IsInside(GPointDouble(1.5, 0.5, 0), z, 2), 1);
}
