/*
 * Checks GPointDouble with inputs whose results can be worked out by hand, together with its
 * conversions to and from GVector3, GPointSimple and the coloured points. Exact comparisons are
 * used where the numbers are representable, and a tolerance only where a rotation or a rounded
 * value enters. Comparison tests place values just inside and just outside a tolerance, so they
 * pin its order of magnitude rather than its exact value. The allocation tests read counters of
 * class-wide pools, so they compare against a count taken beforehand and give back what they take.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GPointDoubleCol.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/GPointSimpleCol.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

TEST(GPointDouble, ArithmeticAndConversions)
{
    // Running values: (2,3,4), (3,3,4), (3,3,0), (6,6,0), then (1.5,1.5,0). Each is exact in
    // binary, which is why plain equality is enough.
    GPointDouble p(1, 2, 3);
    p += GVector3(1, 1, 1);
    p += GPointDouble(1, 0, 0);
    p -= GPointDouble(0, 0, 4);
    p *= 2;
    p /= 4;
    EXPECT_EQ(p.x, 1.5);
    EXPECT_EQ(p.y, 1.5);
    EXPECT_EQ(p.z, 0);
    const GPointDouble q = (p + GPointDouble(0.5, 0.5, 1)) * 3 / 2;
    EXPECT_EQ(q.x, 3);
    EXPECT_EQ(q.z, 1.5);

    const GVector3 v = GPointDouble(4, 5, 6);
    const GPointDouble back = v;
    EXPECT_EQ(back.z, 6);

    // 0.1 has no exact binary form, so narrowing to float changes it. Widening back gives
    // double(0.1f), not 0.1, and the second check would fail against the literal 0.1.
    const GPointSimple f(GPointDouble(0.1, 2, 3));
    EXPECT_EQ(f.x, 0.1f);
    EXPECT_EQ(GPointDouble(f).x, double(0.1f));
    ColorValue c;
    c.SetRGB(10, 20, 30);
    const GPointDoubleCol dc(GPointSimpleCol(1, 2, 3, c));
    EXPECT_EQ(dc.y, 2);
    EXPECT_EQ(dc.color.GetColorRef(), c.GetColorRef());
    GPointDouble init;
    init.Init(GPointSimpleCol(7, 8, 9, c));
    EXPECT_EQ(init.z, 9);
}

TEST(GPointDouble, Distances)
{
    // The differences are 3, 4 and 12: 9 + 16 + 144 = 169, whose root is 13. Distance2D leaves out
    // z, which gives 5.
    const GPointDouble a(1, 2, 3), b(4, 6, 15);
    EXPECT_EQ(GPointDouble::Distance(a, b), 13);
    EXPECT_EQ(GPointDouble::DistSquare(a, b), 169);
    EXPECT_EQ(GPointDouble::DistSquare(a, GPointSimple(4, 6, 15)), 169);
    EXPECT_EQ(GPointDouble::Distance2D(a, b), 5);
    EXPECT_EQ(GPointDouble(-7, 2, 5).MaxAbsCoord(), 7);
}

TEST(GPointDouble, BoundingBox)
{
    GPointDouble min, max;
    // The box starts inverted, with min huge and max hugely negative, so the first point replaces
    // both corners without a special case. Updating before this call would compare against
    // whatever the corners held.
    GPointDouble::BoundingBox_Init(min, max);
    EXPECT_EQ(min.y, 2e100);
    EXPECT_EQ(max.y, -2e100);
    GPointDouble(1, -2, 3).BoundingBox_Update(min, max);
    EXPECT_TRUE(min.x == 1 && min.y == -2 && min.z == 3);
    EXPECT_TRUE(max.x == 1 && max.y == -2 && max.z == 3);
    // This point lowers min.x to 0 and raises max.y to 5. The float point after it widens the same
    // double corners to y = -3, z = -1 and x = 4.
    GPointDouble(0, 5, 3).BoundingBox_Update(min, max);
    GPointSimple(4, -3, -1).BoundingBox_Update(min, max);
    EXPECT_TRUE(min.x == 0 && min.y == -3 && min.z == -1);
    EXPECT_TRUE(max.x == 4 && max.y == 5 && max.z == 3);
}

TEST(GPointDouble, EqualityIsRelativeToTheSize)
{
    // The difference is judged against the summed sizes of both points. Accepted ratios go up to
    // about 1.7e-13 and the refused one is 5e-12, so the tolerance lies between them.
    struct Case {
        GPointDouble a, b;
        bool equal;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, true},
        {{1e6, 0, 0}, {1e6 + 1e-7, 0, 0}, true},   // 1e-7 / 2e6 = 5e-14
        {{1, 0, 0}, {1 + 1e-11, 0, 0}, false},     // 1e-11 / 2 = 5e-12
        {{1e-200, 0, 0}, {0, 0, 0}, true},         // both below the null threshold
        {{1, 2, 3}, {1, 2, 3 + 1e-12}, true},      // 1e-12 / 6
        {{-1, 0, 0}, {1, 0, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.x << " " << c.b.x;
}

TEST(GPointDouble, Orders)
{
    const GPointDouble a(1, 2, 3);
    EXPECT_EQ(a.IsLessR(GPointDouble(1, 2, 4)), 1);
    // Had x been compared exactly, 1 < 1 + 1e-14 would give 1. Because x counts as equal, 2
    // against 1 in y settles it, and z = 9 is not reached.
    EXPECT_EQ(a.IsLessR(GPointDouble(1 + 1e-14, 1, 9)), 0);  // x equal, y decides
    EXPECT_EQ(GPointDouble(1, 1, 9).IsLessR(GPointDouble(1 + 1e-14, 2, 0)), 1);
    EXPECT_EQ(a.IsLessR(a), 0);

    // The A forms use an absolute accuracy: 5e-6 still counts as equal while 5e-5 does not,
    // whatever the size of the coordinates.
    EXPECT_EQ(a.IsEqualA(GPointDouble(1, 2, 3 + 5e-6)), 1);
    EXPECT_EQ(a.IsLessA(GPointDouble(1, 2, 3 + 5e-6)), 0);   // equal within the accuracy
    EXPECT_EQ(a.IsLessA(GPointDouble(1, 2, 3 + 5e-5)), 1);
    // With a tolerance on x, y would decide and 2 < 2.1 would give 1. The 0 shows that once the
    // points differ as a whole, even 1e-9 in x settles the order.
    EXPECT_EQ(a.IsLessA(GPointDouble(1 - 1e-9, 2.1, 3)), 0); // x exactly lower
}

TEST(GPointDouble, DestroyTableReturnsEveryPointToThePool)
{
    BlockPool& pool = GPointDouble::GetBlockPool();
    // The pool serves the whole class and may already hold points from elsewhere, so only the
    // change from this count means anything.
    const unsigned long before = pool.GetUsedCount();
    TableSimple* table = new TableSimple;
    for (int i = 0; i < 5; ++i)
        table->RecordNewElm(new GPointDouble(i, 0, 0));
    EXPECT_EQ(pool.GetUsedCount(), before + 5);
    // Flag 0 frees the points and empties the table but leaves the table object itself usable, so
    // it can be refilled below. After the call with flag 1 the table must not be touched again.
    GPointDouble::DestroyTable(table, 0);
    EXPECT_EQ(pool.GetUsedCount(), before);
    EXPECT_EQ(table->m_Count, 0u);
    table->RecordNewElm(new GPointDouble);
    GPointDouble::DestroyTable(table, 1);
    EXPECT_EQ(pool.GetUsedCount(), before);
    // A null table is accepted, even with flag 1.
    GPointDouble::DestroyTable(nullptr, 1);
}

TEST(GPointDouble, PooledClassesTakeTheirOwnPools)
{
    GPointDouble* p = new GPointDouble(1, 2, 3);
    GVector3* v = new GVector3(1, 2, 3);
    GPointDoubleCol* c = new GPointDoubleCol(1, 2, 3);
    EXPECT_TRUE(GPointDouble::GetBlockPool().Contains(p));
    EXPECT_TRUE(GVector3::GetBlockPool().Contains(v));
    EXPECT_TRUE(GPointDoubleCol::GetBlockPool().Contains(c));
    delete p;
    delete v;
    delete c;
    // The file-and-line form takes plain heap memory, which delete accepts.
    GPointDouble* h = new (__FILE__, __LINE__) GPointDouble;
    // The same delete expression ends both p and h, so it has to cope with an address outside the
    // pool.
    EXPECT_FALSE(GPointDouble::GetBlockPool().Contains(h));
    delete h;
}

TEST(GPointDouble, Transforms)
{
    // A quarter turn about z takes (x, y) to (-y, x). In doubles the cosine of M_PI / 2 is tiny
    // but not zero, hence the tolerance on x and y, while z stays exact.
    Matrix3x3 quarter;
    quarter.InitRotOz(M_PI / 2);
    const Matrix3x4 move(quarter, GVector3(10, 0, 1));

    // The rotation comes before the translation: (1,0,5) turns to (0,1,5), then moves by (10,0,1)
    // to (10,1,6).
    GPointDouble p(1, 0, 5);
    p *= move;
    EXPECT_NEAR(p.x, 10, 1e-15);
    EXPECT_NEAR(p.y, 1, 1e-15);
    EXPECT_EQ(p.z, 6);

    GPointDouble r(3, 1, 7);
    // Relative to the centre (2,1) the point is at (1,0), which turns to (0,1) and lands on (2,2).
    // The centre's z of -50 plays no part.
    r.RotOz(GPointDouble(2, 1, -50), M_PI / 2);
    EXPECT_NEAR(r.x, 2, 1e-15);
    EXPECT_NEAR(r.y, 2, 1e-15);
    EXPECT_EQ(r.z, 7);

    GPointDouble t;
    // With the last argument true the result is flattened to z = 0; the rotation alone would have
    // kept 5.
    t.InitTransformed(GPointDouble(1, 0, 5), &quarter, true);
    EXPECT_NEAR(t.y, 1, 1e-15);
    EXPECT_EQ(t.z, 0);
    // A null matrix leaves the coordinates as they are, and the source may be the destination
    // itself.
    t.InitTransformed(t, nullptr, false);
    EXPECT_NEAR(t.y, 1, 1e-15);

    GPointSimple f(1, 0, 5);
    f *= move;
    f += GVector3(0.5, 0, 0);
    EXPECT_FLOAT_EQ(f.x, 10.5f);
    EXPECT_FLOAT_EQ(f.y, 1);
    f *= quarter;
    EXPECT_FLOAT_EQ(f.x, -1);
    GVector3 v(0, 2, 0);
    v *= quarter;
    EXPECT_NEAR(v.x, -2, 1e-15);
}

TEST(GPointDouble, ProjectionOntoAPlaneAlongADirectionOrOrthogonally)
{
    const GPointDouble o(0, 0, 1);
    const GVector3 n(0, 0, 2);  // not a unit vector
    const GVector3 slanted(1, 0, -1), parallel(1, 0, 0), none(0, 0, 0);
    struct Case {
        const char* name;
        GVector3 normal;
        // A null pointer asks for the orthogonal projection, whereas a pointer to a zero vector is
        // a direction that cannot be used and gives status 1.
        const GVector3* direction;
        long status;
        GPointDouble expected;
    };
    const GPointDouble start(1, 2, 5);
    // Along (1,0,-1), z must fall from 5 to 1, so the factor is 4 and x becomes 1 + 4 = 5.
    // Orthogonally, the offset 4 times the normal's 2 gives 8, divided by the squared length 4
    // gives 2, and 2 times (0,0,2) removes 4 from z. Forgetting that division would show here
    // because the normal is not a unit vector.
    const Case cases[] = {
        {"along a slanted direction", n, &slanted, 0, {5, 2, 1}},
        {"orthogonally", n, nullptr, 0, {1, 2, 1}},
        {"direction parallel to the plane", n, &parallel, 1, start},
        {"null direction", n, &none, 1, start},
        {"null normal, orthogonally", none, nullptr, 1, start},
        {"null normal, along a direction", none, &slanted, 1, start},
    };
    for (const Case& c : cases) {
        GPointDouble p = start;
        // On status 1 the point must keep its old coordinates, which is why the failing cases
        // expect start.
        EXPECT_EQ(p.Projection(o, c.normal, c.direction), c.status) << c.name;
        EXPECT_EQ(p.x, c.expected.x) << c.name;
        EXPECT_EQ(p.y, c.expected.y) << c.name;
        EXPECT_EQ(p.z, c.expected.z) << c.name;
    }
}
