/*
 * Pins how GVertex and GVertex1 store their state: a unit normal, its type and the flag bits share
 * the 32-bit m_Attrib word, and copying, assigning, transforming and deleting keep or reset
 * different parts. The packing tests read the raw word through small bit helpers, so the layout
 * itself is fixed and not just the round trip. Later tests fill the same word from signed bytes,
 * from an older word format and from sums over triangles. The pool test compares use counts before
 * and after, and the last test checks that an index table and m_Index stay in step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/runtime/GPointDoubleCol.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/TableIndex.h"

namespace {

// Bits 8 and 9 name the dominant axis of the packed normal: 1 is x, 2 is y, 3 is z. A vertex
// without a normal holds 0 here.
uint32_t Axis(const GVertex& v) { return (v.m_Attrib >> 8) & 3u; }
// Bits 10 to 20 hold the first of the two other components, in x, y, z order, as an 11-bit two's
// complement number; bits 21 to 31 hold the second. The mask leaves the raw bits, so -868 reads as
// 2048 - 868 = 1180.
uint32_t Field1(const GVertex& v) { return (v.m_Attrib >> 10) & 0x7FFu; }
uint32_t Field2(const GVertex& v) { return (v.m_Attrib >> 21) & 0x7FFu; }
// The dominant component is not stored. Its size follows from unit length and this bit gives its
// sign.
uint32_t PositiveBit(const GVertex& v) { return (v.m_Attrib >> 7) & 1u; }

void ExpectVector(const GVector3& v, double x, double y, double z, double tol)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

}  // namespace

TEST(GVertex, ConstructionAndCopy)
{
    ColorValue red;
    red.SetRGB(255, 0, 0);
    const GVertex fresh;
    EXPECT_EQ(fresh.NormalCompressedType(), -1);
    EXPECT_EQ(fresh.GetAttribSelect(), 1u);
    EXPECT_EQ(fresh.m_Index, GVertex::NoIndex);
    EXPECT_EQ(fresh.m_Index, 4000000000u);

    GVertex v(GPointDoubleCol(1, 2, 3, red));
    EXPECT_EQ(v.color.GetColorRef(), red.GetColorRef());
    EXPECT_EQ(GVertex(GPointSimple(1, 2, 3)).z, 3);
    // What a copy resets is given a non-default value first, so the checks on copy can tell a
    // reset from a value that was never set.
    v.m_Index = 5;
    v.m_WorkInt = 1;
    v.m_WorkPtr = &v;
    v.SetAttribBit3(1);
    v.NormalCompressedSet(GVector3(0, 1, 0), 1);
    const GVertex copy(v);
    EXPECT_EQ(copy.m_Index, GVertex::NoIndex);
    EXPECT_EQ(copy.m_WorkInt, 0);
    EXPECT_EQ(copy.m_WorkPtr, nullptr);
    EXPECT_EQ(copy.m_Attrib, v.m_Attrib);
    EXPECT_EQ(copy.color.GetColorRef(), red.GetColorRef());
    EXPECT_EQ(GPointDoubleCol(copy).color.GetColorRef(), red.GetColorRef());
}

TEST(GVertex, AttributeBitsStoreTheLowestBit)
{
    GVertex v;
    v.SetAttribSelect(2);  // lowest bit 0
    v.SetAttribBit1(3);
    v.SetAttribBit2(1);
    v.SetAttribBit3(0);
    EXPECT_EQ(v.GetAttribSelect(), 0u);
    EXPECT_EQ(v.GetAttribBit1(), 1u);
    EXPECT_EQ(v.GetAttribBit2(), 1u);
    EXPECT_EQ(v.GetAttribBit3(), 0u);
    EXPECT_EQ(v.m_Attrib, 0x6u);
}

TEST(GVertex, PackingOfKnownNormals)
{
    struct Case {
        GVector3 n;
        uint32_t axis, positive;
        int32_t f1, f2;
    } cases[] = {
        {{0, 0, 1}, 3, 1, 0, 0},
        {{0, 0, -1}, 3, 0, 0, 0},
        {{0.6, 0.8, 0}, 2, 1, 868, 0},  // round(0.6 x 1023 / k)
        {{-0.8, 0, 0.6}, 1, 0, 0, 868},
        {{0.6, 0, -0.8}, 3, 0, 868, 0},
        {{0, -0.6, -0.8}, 3, 0, 0, -868},
        {{1, 1, 1}, 3, 1, 1447, 1447},   // ties go to the later axis
    };
    for (const Case& c : cases) {
        GVertex v;
        // The vector form stores the components as given, without normalising: (1, 1, 1) yields 1
        // x 1023 / k = 1447 with k about 0.7071, the largest size a component that is not dominant
        // can have in a unit vector. Unit input therefore stays within 1023 either way.
        v.NormalCompressedSet(c.n, 0);
        EXPECT_EQ(Axis(v), c.axis) << c.n.x << c.n.y << c.n.z;
        EXPECT_EQ(PositiveBit(v), c.positive);
        EXPECT_EQ(Field1(v), uint32_t(c.f1) & 0x7FFu);
        EXPECT_EQ(Field2(v), uint32_t(c.f2) & 0x7FFu);
        EXPECT_EQ(v.NormalCompressedType(), 0);
    }
    GVertex up;
    up.NormalCompressedSet(GVector3(0, 0, 1), 1);
    ExpectVector(up.NormalCompressedGet(), 0, 0, 1, 0);
    GVertex tilted;
    tilted.NormalCompressedSet(GVector3(0.6, 0.8, 0), 1);
    ExpectVector(tilted.NormalCompressedGet(), 0.6, 0.8, 0, 1e-3);
}

TEST(GVertex, PackUnpackStaysWithinTheQuantisationBound)
{
    // Each stored component is off by at most half a step, k / 2046; the
    // dominant one follows through the square root. Together they stay
    // under 1e-3.
    std::mt19937 random(3);
    std::normal_distribution<double> gauss;
    for (int i = 0; i < 2000; ++i) {
        GVector3 n(gauss(random), gauss(random), gauss(random));
        n.SetNormed();
        GVertex v;
        v.NormalCompressedSet(n, i & 1);
        const GVector3 back = v.NormalCompressedGet();
        // The worst case is near equal components: two stored errors of 3.5e-4 can move the
        // dominant one by up to 6.9e-4, about 8.5e-4 in all.
        EXPECT_LT((back - n).Norm(), 1e-3) << n.x << " " << n.y << " " << n.z;
        EXPECT_NEAR(back.Norm(), 1.0, 1e-12);
        EXPECT_EQ(v.NormalCompressedType(), long(i & 1));
    }
}

TEST(GVertex, NormalOperationsKeepTheFlagBits)
{
    GVertex v;
    v.m_Attrib = 0x7Fu;  // select, bits 1-3, type, bits 5 and 6
    // 0x7F loses bit 4, the type, and bit 7 stays 0 for the negative z, which gives 0x6F. The type
    // 3 passed below is cut to its lowest bit, which sets bit 4 again.
    v.NormalCompressedSet(GVector3(0, 0, -1), 0);
    EXPECT_EQ(v.m_Attrib & 0xFFu, 0x6Fu);
    v.NormalCompressedSet(GVector3(0, 0, -1), 3);
    EXPECT_EQ(v.m_Attrib & 0xFFu, 0x7Fu);

    v.NormalCompressedInvert();
    ExpectVector(v.NormalCompressedGet(), 0, 0, 1, 0);
    EXPECT_EQ(v.m_Attrib & 0x7Fu, 0x7Fu);

    v.NormalCompressedSet(GVector3(0.6, 0, -0.8), 1);
    v.NormalCompressedInvert();
    ExpectVector(v.NormalCompressedGet(), -0.6, 0, 0.8, 1e-3);
    EXPECT_EQ(Axis(v), 3u);

    // Reset leaves the whole low byte alone: bit 7 is still 1 from the inverted normal, whose z is
    // positive. The type reads -1 although bit 4 is set, so the low byte does not decide whether a
    // normal is present.
    v.NormalCompressedReset();
    EXPECT_EQ(v.NormalCompressedType(), -1);
    EXPECT_EQ(v.m_Attrib & 0xFFu, 0xFFu);
    GVector3 out(5, 5, 5);
    EXPECT_EQ(v.NormalCompressedGet(out), -1);
    ExpectVector(out, 0, 0, 0, 0);
    signed char c[3] = {9, 9, 9};
    EXPECT_EQ(v.NormalCompressedGet(c), -1);
    EXPECT_TRUE(c[0] == 0 && c[1] == 0 && c[2] == 0);
}

TEST(GVertex, NormalBytes)
{
    GVertex v;
    const signed char in[3] = {0, -60, 80};  // normalised on the way in
    v.NormalCompressedSet(in, 1);
    signed char a, b, c;
    EXPECT_EQ(v.NormalCompressedGet(a, b, c), 1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, -76);   // -0.6 x 127 = -76.2
    EXPECT_EQ(c, 102);   // 0.8 x 127 = 101.6
    GVector3 n;
    EXPECT_EQ(v.NormalCompressedGet(n, 0), 1);
    ExpectVector(n, 0, -0.6, 0.8, 1e-3);
}

TEST(GVertex, OlderAttributeWords)
{
    // No normal: the flags come through unchanged.
    EXPECT_EQ(GVertex::NormalCompressedFromChar(0x000000F5u), 0xF5u);

    // Bytes (0, 0, -127) with the type bit set: axis z, negative, type kept.
    GVertex v;
    // An older word has the flags in its low byte and x, y, z as signed bytes above it, z at the
    // top: 0x81 is -127, and 0x13 holds bits 0, 1 and the type bit 4.
    v.m_Attrib = GVertex::NormalCompressedFromChar(0x81000013u);
    EXPECT_EQ(v.NormalCompressedType(), 1);
    EXPECT_EQ(v.m_Attrib & 0x0Fu, 0x3u);
    ExpectVector(v.NormalCompressedGet(), 0, 0, -1, 0);
    // Bytes (76, 101, 0): (0.6, 0.8, 0) after normalising.
    v.m_Attrib = GVertex::NormalCompressedFromChar(0x00654C00u);
    ExpectVector(v.NormalCompressedGet(), 0.6, 0.8, 0, 3e-3);
    EXPECT_EQ(v.NormalCompressedType(), 0);
}

TEST(GVertex, CorruptWordsNeverGiveNaN)
{
    GVertex v;
    v.m_Attrib = 0xFFFFFFFFu;  // both fields -1, as are the largest legal
    EXPECT_TRUE(std::isfinite(v.NormalCompressedGet().x));
    // A field of -1024 is one step past the legal -1023. With k about 0.7071 the two squares sum
    // to about 1.002, so one minus that sum is negative and a plain square root would yield NaN.
    v.m_Attrib = (1u << 8) | (0x400u << 10) | (0x400u << 21);  // both -1024
    const GVector3 n = v.NormalCompressedGet();
    EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
}

TEST(GVertex, NormalFromTriangleSums)
{
    // A vertex used by no triangle gets the fixed word, its own bit 7 and
    // flags kept.
    GVertex lonely;
    lonely.SetAttribBit2(1);
    lonely.NormalCompressedSet(GVertex::NormalSum());
    EXPECT_EQ(lonely.m_Attrib, 0x49E93910u | 0x5u);
    EXPECT_EQ(lonely.NormalCompressedType(), 1);
    GVertex up;
    up.NormalCompressedSet(GVector3(0, 0, 1), 0);
    // The earlier normal pointed to +z and set bit 7, which the fixed word does not overwrite:
    // 0x81 is that bit plus the default select bit.
    up.NormalCompressedSet(GVertex::NormalSum());
    EXPECT_EQ(up.m_Attrib, 0x49E93910u | 0x81u);

    // Every triangle counts the same.
    GVertex::NormalSum sum;
    const signed char t1[3] = {127, 0, 0}, t2[3] = {0, 127, 0};
    // The sums become (127, 127, 0). Their length does not matter, since the set from a sum
    // normalises, unlike the set from a vector.
    sum.Add(t1);
    sum.Add(t2);
    GVertex v;
    v.NormalCompressedSet(sum);
    ExpectVector(v.NormalCompressedGet(), M_SQRT1_2, M_SQRT1_2, 0, 1e-3);
    EXPECT_EQ(v.NormalCompressedType(), 1);
}

TEST(GVertex, NormalSumsOfManyTrianglesDoNotOverflow)
{
    // 300 triangles x 127 = 38100, beyond a 16-bit counter.
    GVertex::NormalSum sum;
    const signed char t[3] = {127, 60, -3};
    for (int i = 0; i < 300; ++i)
        sum.Add(t);
    GVertex v;
    v.NormalCompressedSet(sum);
    GVector3 expected(127, 60, -3);
    expected.SetNormed();
    EXPECT_LT((v.NormalCompressedGet() - expected).Norm(), 1e-3);
}

TEST(GVertex, DeleteReturnsEachVertexToItsOwnPool)
{
    BlockPool& plain = GVertex::GetBlockPool();
    BlockPool& mesh = GVertex1::GetBlockPool();
    EXPECT_EQ(mesh.GetPerBlock(), 10000u);
    const unsigned long plainUsed = plain.GetUsedCount(), meshUsed = mesh.GetUsedCount();

    GVertex* a = new GVertex(1, 2, 3);
    GVertex1* m = new GVertex1(4, 5, 6);
    EXPECT_EQ(plain.GetUsedCount(), plainUsed + 1);
    EXPECT_EQ(mesh.GetUsedCount(), meshUsed + 1);
    EXPECT_TRUE(mesh.Contains(m));
    delete m;
    // A mesh vertex deleted through a GVertex pointer goes back to its pool.
    void* b = mesh.Alloc();
    // Calling the operator directly frees raw memory without running a destructor. It is given no
    // type, so the pool has to be found from the address.
    GVertex::operator delete(b);
    delete a;
    EXPECT_EQ(plain.GetUsedCount(), plainUsed);
    EXPECT_EQ(mesh.GetUsedCount(), meshUsed);

    // A larger vertex record of other code, with a pool of its own.
    struct BigVertex : GVertex {
        double extra[4];
    };
    // Static, because nothing here takes the registration back and the pool must outlive the test.
    // Registering it twice returns 1 both times.
    static BlockPool bigPool(sizeof(BigVertex), 128);
    EXPECT_EQ(GVertex::RegisterVertexPool(bigPool), 1);
    EXPECT_EQ(GVertex::RegisterVertexPool(bigPool), 1);
    void* big = bigPool.Alloc();
    EXPECT_EQ(bigPool.GetUsedCount(), 1u);
    GVertex::operator delete(big);
    EXPECT_EQ(bigPool.GetUsedCount(), 0u);
}

TEST(GVertex1, ConstructionAssignmentAndDistances)
{
    GVertex1 a(0, 0, 0);
    EXPECT_EQ(a.m_Triangle, nullptr);
    EXPECT_EQ(a.u, 0);
    ColorValue blue;
    blue.SetRGB(0, 0, 255);
    GVertex1 b(GPointDoubleCol(3, 4, 12, blue));
    b.u = 100;
    b.v = -200;
    b.m_Index = 9;
    b.NormalCompressedSet(GVector3(1, 0, 0), 1);
    EXPECT_EQ(GVertex1::SquareDist(a, b), 169);
    EXPECT_EQ(GVertex1::Distance(a, b), 13);
    GVector3 ab;
    InitVector(ab, a, b);
    EXPECT_TRUE(ab.x == 3 && ab.y == 4 && ab.z == 12);

    const GVertex1 copy(b);
    EXPECT_EQ(copy.u, 100);
    EXPECT_EQ(copy.v, -200);
    EXPECT_EQ(copy.m_Index, GVertex::NoIndex);
    EXPECT_EQ(copy.color.GetColorRef(), blue.GetColorRef());

    // Assignment copies the point, u, v and the attribute word only.
    ColorValue green;
    green.SetRGB(0, 255, 0);
    GVertex1 target(GPointDoubleCol(0, 0, 0, green));
    target.m_Index = 2;
    target.m_WorkInt = 7;
    target.m_Triangle = reinterpret_cast<GTriangle1*>(&a);
    target = b;
    EXPECT_EQ(target.z, 12);
    EXPECT_EQ(target.v, -200);
    EXPECT_EQ(target.m_Attrib, b.m_Attrib);
    EXPECT_EQ(target.color.GetColorRef(), green.GetColorRef());
    EXPECT_EQ(target.m_Index, 2u);
    EXPECT_EQ(target.m_WorkInt, 7);
    EXPECT_EQ(target.m_Triangle, reinterpret_cast<GTriangle1*>(&a));
}

TEST(GVertex1, TimesMatrixGivesAFreshVertexAtTheImage)
{
    Matrix3x3 quarter;
    quarter.InitRotOz(M_PI / 2);
    GVertex1 v(1, 0, 5);
    v.u = 3;
    v.SetAttribSelect(0);
    // The position goes through the matrix, while u falls back to 0 and the select bit to its
    // default 1.
    const GVertex1 turned = v * quarter;
    EXPECT_NEAR(turned.x, 0, 1e-15);
    EXPECT_NEAR(turned.y, 1, 1e-15);
    EXPECT_EQ(turned.z, 5);
    EXPECT_EQ(turned.u, 0);
    EXPECT_EQ(turned.GetAttribSelect(), 1u);
}

TEST(GVertex1, IndexTablesKeepTheirPositionInTheVertex)
{
    GVertex1 a, b, c;
    TableIndexOf<GVertex1> table;
    EXPECT_EQ(table.RecordNewElm(&a), 1u);
    EXPECT_EQ(table.RecordNewElm(&b), 1u);
    EXPECT_EQ(table.RecordNewElm(&c), 1u);
    EXPECT_EQ(table.RecordNewElm(&b), 0u);
    EXPECT_EQ(b.m_Index, 1u);
    // Removal fills the gap with the last element instead of shifting: c moves from position 2 to
    // 0 and its m_Index follows, while b keeps 1. The table's order is therefore not kept.
    EXPECT_EQ(table.RemoveElm(&a, 0), 1u);
    EXPECT_EQ(table[0], &c);
    EXPECT_EQ(c.m_Index, 0u);
    EXPECT_FALSE(table.IsPresent(&a));
}
