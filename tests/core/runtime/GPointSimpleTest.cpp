/*
 * Checks the float point where its precision matters: distances computed in double or in float,
 * comparisons with a relative tolerance, and the free functions that allocate, initialise and
 * release points in the class pool.
 */
#include <gtest/gtest.h>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GPointSimple.h"

TEST(GPointSimple, DistancesInDoubleAndFloat)
{
    const GPointSimple a(0, 0, 0), b(3, 4, 12);
    EXPECT_EQ(a.SquareDistPoints(b), 169);
    EXPECT_EQ(a.DistanceEntre2Points(b), 13);
    EXPECT_EQ(a.SquareDistPointsF(b), 169.0f);
    // 4097^2 = 16785409 is no float: only the double form keeps it.
    const GPointSimple far(4097, 0, 0);
    // Above 2^24 = 16777216 floats are 2 apart, so the odd 16785409 falls between two of them and
    // rounds to 16785408.
    EXPECT_EQ(a.SquareDistPoints(far), 16785409.0);
    EXPECT_EQ(a.SquareDistPointsF(far), 16785408.0f);
    const GVector3 v = b - GPointDouble(1, 1, 1);
    EXPECT_EQ(v.z, 11);
    float x, y, z;
    b.getCoordonnees(x, y, z);
    EXPECT_TRUE(x == 3 && y == 4 && z == 12);
}

TEST(GPointSimple, ComparisonsUseTheFloatRelativeTolerance)
{
    const GPointSimple a(100, 200, 300);
    EXPECT_TRUE(a == GPointSimple(100.0001f, 200, 300));  // 1e-4 / 200 = 5e-7
    EXPECT_FALSE(a == GPointSimple(100.01f, 200, 300));
    // Here all three coordinates count as equal, so neither point is less. In the next two checks
    // x is still equal, and y differs by 0.01 / 400 = 2.5e-5, enough to decide; z = 0 is never
    // consulted.
    EXPECT_FALSE(a < GPointSimple(100.0001f, 200, 300));
    EXPECT_TRUE(a < GPointSimple(100.0001f, 200.01f, 0));
    EXPECT_FALSE(GPointSimple(100.0001f, 200.01f, 0) < a);
    EXPECT_TRUE(GPointSimple(-1, 9, 9) < a);
}

TEST(GPointSimple, ExportsByName)
{
    // Allocation and initialisation are separate steps: this returns raw pool storage, and an Init
    // call must fill it before its coordinates are read. Init3 hands back the same address.
    void* raw = GPointSimpleAlloc(sizeof(GPointSimple));
    EXPECT_TRUE(GPointSimple::GetBlockPool().Contains(raw));
    GPointSimple* p = GPointSimpleInit3(static_cast<GPointSimple*>(raw), 1, 2, 3);
    EXPECT_EQ(p, raw);
    EXPECT_EQ(p->z, 3);
    const GPointDouble d(0.5, 1.5, 2.5);
    GPointSimpleInit2(p, &d);
    EXPECT_EQ(p->y, 1.5f);
    // Read just before the release, so the difference of one belongs to this block alone.
    const unsigned long used = GPointSimple::GetBlockPool().GetUsedCount();
    GPointSimpleFreeS(p);
    EXPECT_EQ(GPointSimple::GetBlockPool().GetUsedCount(), used - 1);
    GPointSimpleFree(GPointSimpleAlloc(sizeof(GPointSimple)));
    GPointSimpleFreeD(GPointSimpleAlloc(sizeof(GPointSimple)));
}
