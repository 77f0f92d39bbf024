/*
 * Checks GVector3: products, normalisation, normals, perpendicular and parallel tests, and the
 * packing of a unit normal into a few bits. Expected values are mostly small hand-computed
 * numbers, compared through one helper with a very tight default tolerance. Many cases cover null
 * or nearly null vectors, where a division by the length would be meaningless. The packing tests
 * look at the bit layout directly and also decode the code again to bound the loss.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/GVector3.h"

namespace {

// The tolerance is absolute. From 8 upwards neighbouring doubles are more than 1e-15 apart, so
// there the default demands exact equality; decoded normals need a wider one.
void ExpectVector(const GVector3& v, double x, double y, double z, double tol = 1e-15)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

}  // namespace

TEST(GVector3, ProductsAndPointDifferences)
{
    const GVector3 a(1, 2, 3), b(-2, 0.5, 4);
    EXPECT_DOUBLE_EQ(a * b, -2 + 1 + 12);
    ExpectVector(a ^ b, 2 * 4 - 3 * 0.5, 3 * -2 - 1 * 4, 1 * 0.5 - 2 * -2);
    // Two vectors build their cross product, while two points, as below, build the difference from
    // the first to the second. The argument types alone pick the meaning.
    ExpectVector(GVector3(a, b), 6.5, -10, 4.5);
    ExpectVector(GVector3().Cross3D(b, a), -6.5, 10, -4.5);

    const GPointDouble p(1, 1, 1), q(4, 5, 1);
    ExpectVector(GVector3(p, q), 3, 4, 0);
    ExpectVector(q - p, 3, 4, 0);
    ExpectVector(GVector3(GPointSimple(1, 1, 1), GPointSimple(4, 5, 1)), 3, 4, 0);
    GVector3 v;
    v.Init(q, p);
    ExpectVector(v, -3, -4, 0);
    const GPointDouble r = v + q;
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(r.y, 1);
}

TEST(GVector3, SetNormedZeroesVectorsBelowTheNullThreshold)
{
    // A vector this short has no usable direction, so it becomes zero instead of being divided by
    // its length.
    ExpectVector(GVector3(1e-101, 0, 0).SetNormed(), 0, 0, 0);
    ExpectVector(GVector3(3, 4, 0).SetNormed(), 0.6, 0.8, 0);
    // Only x and y are divided, by their own length 5; z keeps its 7.
    ExpectVector(GVector3(3, 4, 7).SetNormed2D(), 0.6, 0.8, 7);

    float f[3] = {0, 3, -4};
    GVector3::SetNormed(f);
    EXPECT_FLOAT_EQ(f[1], 0.6f);
    EXPECT_FLOAT_EQ(f[2], -0.8f);
    float tiny[3] = {1e-31f, 0, 0};
    GVector3::SetNormed(tiny);
    EXPECT_EQ(tiny[0], 0.0f);
    float flat[2] = {-4, 3};
    GVector3::SetNormed2D(flat);
    EXPECT_FLOAT_EQ(flat[0], -0.8f);
}

TEST(GVector3, NormalOfThreePoints)
{
    const GPointDouble o(0, 0, 0), x(1, 0, 0), y(0, 1, 0);
    ExpectVector(GVector3::GetNormal(o, x, y, 1), 0, 0, 1);
    // The last argument 0 keeps the raw cross product, whose length 6 is twice the triangle's
    // area. With 1 the result has unit length. Swapping two points flips the sign.
    ExpectVector(GVector3(o, GPointDouble(2, 0, 0), GPointDouble(0, 3, 0), 0), 0, 0, 6);
    ExpectVector(GVector3().SetNormal(o, y, x, 1), 0, 0, -1);
    // Coincident points have no normal, normed or not.
    ExpectVector(GVector3::GetNormal(x, x, y, 1), 0, 0, 0);
}

TEST(GVector3, ProdScalPerpCases)
{
    struct Case {
        GVector3 a, b;
        long perpendicular;
        double dot;
    } cases[] = {
        {{1, 0, 0}, {0, 1e-13, 1}, 1, 0},
        {{1, 0, 0}, {1, 1, 0}, 0, 1},
        {{1, 0, 0}, {1e-13, 1, 0}, 1, 1e-13},  // |dot| / (1 x 1) below 1e-12
        {{0, 0, 0}, {1, 1, 0}, 1, 0},
        {{2, 0, 0}, {1e-101, 0, 0}, 1, 0},
        {{1e6, 0, 0}, {1, 1e6, 0}, 0, 1e6},     // 1e6 / 1e12 = 1e-6
    };
    for (const Case& c : cases) {
        // The preset -7 shows that dot is written in each case, including those with a null
        // vector, where it is set to exactly 0 and the pair counts as perpendicular.
        double dot = -7;
        EXPECT_EQ(GVector3::ProdScalPerp(dot, c.a, c.b), c.perpendicular) << c.b.x;
        EXPECT_DOUBLE_EQ(dot, c.dot);
    }
    double dot = 0;
    // The cosine is about 0.01, far above the default 1e-12 but below the 0.1 passed here.
    EXPECT_EQ(GVector3::ProdScalPerp(dot, GVector3(1, 0, 0), GVector3(0.01, 1, 0), 0.1f), 1);
}

TEST(GVector3, VectProdParalCases)
{
    GVector3 v(7, 8, 9);
    // A null or nearly null vector counts as parallel to anything, and the call returns before
    // touching v, so the caller's old (7,8,9) survives.
    EXPECT_EQ(v.VectProdParal(GVector3(0, 0, 0), GVector3(1, 0, 0)), 1);
    ExpectVector(v, 7, 8, 9);
    EXPECT_EQ(v.VectProdParal(GVector3(1, 0, 0), GVector3(1e-102, 0, 0)), 1);
    ExpectVector(v, 7, 8, 9);

    EXPECT_EQ(v.VectProdParal(GVector3(1, 0, 0), GVector3(0, 2, 0)), 0);
    ExpectVector(v, 0, 0, 2);
    // Opposite directions count as parallel too. An offset e in z gives a cross product of about
    // 2.8e against lengths multiplying to 6, so the ratio is about 0.47e: 4.7e-15 passes by
    // default, while 4.7e-10 needs the looser 1e-6.
    EXPECT_EQ(v.VectProdParal(GVector3(2, 2, 2), GVector3(-1, -1, -1 + 1e-14)), 1);
    EXPECT_EQ(v.VectProdParal(GVector3(2, 2, 2), GVector3(-1, -1, -1 + 1e-9)), 0);
    EXPECT_EQ(v.VectProdParal(GVector3(2, 2, 2), GVector3(-1, -1, -1 + 1e-9), 1e-6f), 1);
}

TEST(GVector3, EqualityIsRelativeToTheSize)
{
    EXPECT_TRUE(GVector3(0, 0, 0) == GVector3(0, 0, 0));
    EXPECT_TRUE(GVector3(1e6, 0, 0) == GVector3(1e6 + 1e-7, 0, 0));
    EXPECT_FALSE(GVector3(1, 0, 0) == GVector3(1 + 1e-11, 0, 0));
    EXPECT_EQ(GVector3(-1, 5, 2).MaxAbsCoord(), 5);
}

TEST(GVector3, AddOrientedSumsNormalsOfEitherOrientation)
{
    // The dot product with the running sum decides the sign. The first is -1, so that vector is
    // subtracted, giving (0,-0.1,2); the next is 2, so it is added, giving (0.1,-0.1,3).
    GVector3 sum(0, 0, 1);
    sum.AddOriented(GVector3(0, 0.1, -1));
    sum.AddOriented(GVector3(0.1, 0, 1));
    sum.AddOriented(GVector3(1, 0, 0));  // perpendicular: dot 0 adds
    ExpectVector(sum, 1.1, -0.1, 3);
}

TEST(GVector3, NormalCompress32OfMinusZ)
{
    // A code of n bits has a first field of s = (n - 3) / 2 bits, here 14, and a second of s + 1.
    // Above them come a clear bit, the sign of z and the sign of y, so -z sets bit 30 alone among
    // these.
    const unsigned long code = GVector3(0, 0, -1).NormalCompress(32);
    EXPECT_EQ(code & 0x3FFFu, 0x3FFFu);                 // bits 0-13
    EXPECT_EQ((code >> 14) & 0x7FFFu, 0x7FFFu);         // bits 14-28
    EXPECT_EQ((code >> 29) & 1u, 0u);
    EXPECT_EQ((code >> 30) & 1u, 1u);
    EXPECT_EQ((code >> 31) & 1u, 0u);
    EXPECT_EQ(code >> 32, 0u);
    GVector3 back;
    back.NormalUncompress(code, 32);
    ExpectVector(back, 0, 0, -1, 1e-8);
}

TEST(GVector3, NormalCompressRoundTripKeepsDirection)
{
    // Decoding never restores the sign of x, so the sample keeps x >= 0.
    std::mt19937 random(11);
    std::normal_distribution<double> gauss;
    for (int n : {16, 24, 32}) {
        const int s = (n - 3) / 2;
        // The y field carries the coarser angle step; z comes from the others
        // through a square root, which loses most where z is near 0.
        const double angleStep = M_PI / 2 / double((1u << s) - 1);
        for (int i = 0; i < 500; ++i) {
            GVector3 v(std::fabs(gauss(random)), gauss(random), gauss(random));
            v.SetNormed();
            GVector3 back;
            back.NormalUncompress(v.NormalCompress(n), n);
            EXPECT_NEAR(back.x, v.x, angleStep);
            EXPECT_NEAR(back.y, v.y, angleStep);
            EXPECT_NEAR(back.z, v.z, std::sqrt(4 * angleStep)) << n;
        }
    }
}

TEST(GVector3, NormalCompressSignBits)
{
    // Fields of 6 and 7 bits, then bit 13 clear, the signs of z and y, and the
    // sign of x just beyond the 16-bit code.
    const unsigned long code = GVector3(-0.6, -0.8, 0).NormalCompress(16);
    EXPECT_EQ((code >> 13) & 1u, 0u);
    EXPECT_EQ((code >> 14) & 1u, 0u);
    EXPECT_EQ((code >> 15) & 1u, 1u);
    EXPECT_EQ((code >> 16) & 1u, 1u);
    GVector3 back;
    back.NormalUncompress(code, 16);
    // The code was made from x = -0.6, yet decoding yields +0.6, as the sign bit above the code is
    // not read back. The sign of y does return.
    EXPECT_NEAR(back.x, 0.6, 0.02);
    EXPECT_NEAR(back.y, -0.8, 0.02);
    // Negative components must not spill into the neighbouring field.
    EXPECT_EQ(GVector3(-0.6, -0.8, 0).NormalCompress(16) & 0x1FFFu, GVector3(0.6, 0.8, 0).NormalCompress(16) & 0x1FFFu);
    // With n = 3 both fields hold nothing and only the top bits could be set; +z has no negative
    // component, so the code is 0.
    EXPECT_EQ(GVector3(0, 0, 1).NormalCompress(3), 0u);
}
