/*
 * Checks the affine map Matrix3x4 mainly by applying it to points and measuring how far they land
 * from the expected place. Most tests let an Init method overwrite a matrix, check its status
 * where it returns one, and then probe the result with m * p. The status has two conventions:
 * InitInverse answers 1 for success and 0 for a singular matrix, while the alignments, rotations
 * and axis or plane scales answer 0 for success and 1 for degenerate input. A refused alignment
 * leaves identity, a refused inverse leaves zeros.
 */
#include "core/runtime/Matrix3x4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/runtime/BlockPool.h"

namespace {

double Dist(const GPointDouble& a, const GPointDouble& b) { return std::sqrt(GPointDouble::DistSquare(a, b)); }

GPointDouble RandomPoint(std::mt19937& rng)
{
    std::uniform_real_distribution<double> d(-10.0, 10.0);
    return GPointDouble(d(rng), d(rng), d(rng));
}

Matrix3x4 RandomAffine(std::mt19937& rng)
{
    std::uniform_real_distribution<double> d(-2.0, 2.0);
    return Matrix3x4(Matrix3x3(d(rng), d(rng), d(rng), d(rng), d(rng), d(rng), d(rng), d(rng), d(rng)),
                     GVector3(d(rng), d(rng), d(rng)));
}

// Here v * v is the dot product. The vector must not be zero, since its length is the divisor.
GVector3 Unit(const GVector3& v) { return v / std::sqrt(v * v); }

}  // namespace

TEST(Matrix3x4, CompositionAppliesTheRightOperandFirst)
{
    std::mt19937 rng(1);
    for (int i = 0; i < 20; ++i) {
        const Matrix3x4 a = RandomAffine(rng), b = RandomAffine(rng);
        const GPointDouble p = RandomPoint(rng);
        EXPECT_LT(Dist((a * b) * p, a * (b * p)), 1e-12);
    }
    Matrix3x4 shift(GVector3(1, 0, 0)), turn;
    turn.InitRotZ(GPointDouble(0, 0, 0), 3.14159265358979323846 / 2.0);
    // The shift takes the origin to (1, 0, 0) and the quarter turn takes that to (0, 1, 0). In the
    // opposite order the result would be (1, 0, 0).
    const GPointDouble q = (turn * shift) * GPointDouble(0, 0, 0);
    EXPECT_NEAR(q.x, 0.0, 1e-15);
    EXPECT_NEAR(q.y, 1.0, 1e-15);
}

TEST(Matrix3x4, InverseTimesMatrixIsIdentity)
{
    std::mt19937 rng(2);
    for (int i = 0; i < 20; ++i) {
        const Matrix3x4 m = RandomAffine(rng);
        Matrix3x4 inv;
        ASSERT_EQ(inv.InitInverse(m), 1);
        const GPointDouble p = RandomPoint(rng);
        EXPECT_LT(Dist((inv * m) * p, p), 1e-10);
        EXPECT_LT(Dist((m * inv) * p, p), 1e-10);
    }
    Matrix3x4 inv;
    // Drops the z coordinate, so the determinant is 0 and no inverse exists.
    const Matrix3x4 flat(Matrix3x3(1, 0, 0, 0, 1, 0, 0, 0, 0), GVector3(1, 2, 3));
    EXPECT_EQ(inv.InitInverse(flat), 0);
    EXPECT_EQ(inv.R.m00, 0.0);
    EXPECT_EQ(inv.t.z, 0.0);
}

TEST(Matrix3x4, ProductMatrixPointAllowsTheSameObject)
{
    const Matrix3x4 m(Matrix3x3(0, -1, 0, 1, 0, 0, 0, 0, 1), GVector3(1, 1, 1));
    GPointDouble p(1, 2, 3);
    // The turn gives (-2, 1, 3) and the shift (-1, 2, 4). The new y depends on the old x: if x
    // were stored first, y would come out as 0 instead of 2.
    Matrix3x4::ProductMatrixPoint(m, p, p);
    EXPECT_EQ(p.x, -1.0);
    EXPECT_EQ(p.y, 2.0);
    EXPECT_EQ(p.z, 4.0);
}

TEST(Matrix3x4, ThreeTwoOneAlignmentMapsPointLineAndHalfPlane)
{
    std::mt19937 rng(4);
    for (int i = 0; i < 100; ++i) {
        const GPointDouble p1 = RandomPoint(rng), p2 = RandomPoint(rng), p3 = RandomPoint(rng);
        GPointDouble q1 = RandomPoint(rng), q2 = RandomPoint(rng), q3 = RandomPoint(rng);
        // Every tenth source line runs against its target line, the case
        // that must stay a rotation rather than a point symmetry.
        if (i % 10 == 0)
            q2 = q1 + (p2 - p1) * -0.5;
        Matrix3x4 m;
        ASSERT_EQ(m.InitAlign(p1, p2, p3, q1, q2, q3), 0);
        EXPECT_NEAR(m.R.Determinant(), 1.0, 1e-12);
        EXPECT_LT(Dist(m * q1, p1), 1e-11);
        const GVector3 line = Unit(p2 - p1);
        // Compares directions, not points: q1q2 and p1p2 differ in length, and a rotation cannot
        // stretch one to the other.
        EXPECT_LT(std::sqrt((Unit(m * q2 - p1) - line) * (Unit(m * q2 - p1) - line)), 1e-11);
        // The image of q3 lies in the plane p1p2p3, on the side of p3.
        const GVector3 n = Unit(GVector3(p2 - p1, p3 - p1));
        const GVector3 r = m * q3 - p1;
        EXPECT_NEAR(r * n, 0.0, 1e-10);
        // Removing the part along the line leaves the offset perpendicular to it. A positive dot
        // product of two such offsets means both points lie on the same side.
        const GVector3 side3 = (p3 - p1) - line * ((p3 - p1) * line);
        const GVector3 sideQ = r - line * (r * line);
        EXPECT_GT(side3 * sideQ, 0.0);
    }
}

TEST(Matrix3x4, AlignmentOfTwoPairs)
{
    // The target segment is 4 long and the source 2, so q2 lands two units from p1 towards p2, at
    // (1, 1, 3).
    const GPointDouble p1(1, 1, 1), p2(1, 1, 5), q1(0, 0, 0), q2(-2, 0, 0);
    Matrix3x4 m;
    ASSERT_EQ(m.InitAlign(p1, p2, q1, q2), 0);
    EXPECT_LT(Dist(m * q1, p1), 1e-14);
    EXPECT_LT(Dist(m * q2, GPointDouble(1, 1, 3)), 1e-14);
    EXPECT_NEAR(m.R.Determinant(), 1.0, 1e-14);
}

TEST(Matrix3x4, DegenerateAlignmentsGiveIdentityAndOne)
{
    const GPointDouble a(1, 2, 3), b(4, 5, 6), c(7, 8, 10);
    Matrix3x4 m(Matrix3x3(2, 0, 0, 0, 2, 0, 0, 0, 2), GVector3(1, 1, 1));
    // The two source points coincide and give no direction to turn.
    EXPECT_EQ(m.InitAlign(a, b, c, c), 1);
    EXPECT_TRUE(m.R.IsIdentity());
    EXPECT_EQ(m.t.x, 0.0);
    m.InitScale(a, 2.0);
    // Again the first two source points coincide, although the third differs. The scale set just
    // before makes the reset to identity visible.
    EXPECT_EQ(m.InitAlign(a, b, c, c, c, b), 1);
    EXPECT_TRUE(m.R.IsIdentity());
    EXPECT_EQ(m.t.y, 0.0);
}

TEST(Matrix3x4, RotationsAboutLinesAndCentres)
{
    const GPointDouble p1(1, 2, 3), p2(2, 4, 1);
    Matrix3x4 m;
    ASSERT_EQ(m.InitRot(p1, p2, 40.0, 1), 0);
    EXPECT_LT(Dist(m * p1, p1), 1e-13);
    EXPECT_LT(Dist(m * p2, p2), 1e-13);
    const GPointDouble off(0, 0, 0);
    const GVector3 axis = Unit(p2 - p1);
    // The part of the offset perpendicular to the axis, which is what the rotation turns.
    const GVector3 r0 = (off - p1) - axis * ((off - p1) * axis);
    const GVector3 r1 = (m * off - p1) - axis * ((m * off - p1) * axis);
    // Rotation keeps the length, so r0 * r0 serves as the product of both lengths. The angle is
    // passed in degrees and acos answers in radians.
    EXPECT_NEAR(std::acos((r0 * r1) / (r0 * r0)), 40.0 / 180.0 * 3.14159265358979323846, 1e-12);

    Matrix3x4 same(p1, p2, 40.0, 1);
    EXPECT_LT(Dist(same * off, m * off), 1e-15);

    EXPECT_EQ(m.InitRot(p1, p1, 40.0, 1), 1);
    EXPECT_TRUE(m.R.IsIdentity());
    // A zero angle is answered with 1, like a missing axis.
    EXPECT_EQ(m.InitRot(p1, p2, 0.0, 1), 1);

    const GPointDouble c(1, 1, 0), to(1, 3, 0), from(4, 1, 0);
    ASSERT_EQ(m.InitRot(c, to, from), 0);
    // The start point lies 3 from the centre and keeps that distance. The second argument gives
    // the direction alone, so the image is (1, 4, 0) and not (1, 3, 0).
    EXPECT_LT(Dist(m * from, GPointDouble(1, 4, 0)), 1e-14);
    EXPECT_EQ(m.InitRot(c, to, c), 1);
    EXPECT_TRUE(m.R.IsIdentity());
    EXPECT_EQ(m.t.x, 0.0);
}

TEST(Matrix3x4, ScalesAlongAnAxisOrWithinAPlane)
{
    const GPointDouble c(1, 2, 3);
    // Length is the square root of 2, so the results below hold only if the axis is normalised
    // inside.
    const GVector3 axis(1, 1, 0);
    const GVector3 along = Unit(axis), across(0, 0, 1);
    Matrix3x4 m;
    ASSERT_EQ(m.InitScaleAxis(c, axis, 3.0), 0);
    EXPECT_LT(Dist(m * (c + along), c + along * 3.0), 1e-14);
    EXPECT_LT(Dist(m * (c + across), c + across), 1e-14);
    // The complement of the axis scale: directions perpendicular to the axis are tripled and the
    // axis direction stays.
    ASSERT_EQ(m.InitScalePlane(c, axis, 3.0), 0);
    EXPECT_LT(Dist(m * (c + along), c + along), 1e-14);
    EXPECT_LT(Dist(m * (c + across), c + across * 3.0), 1e-14);
    EXPECT_EQ(m.InitScaleAxis(c, GVector3(0, 0, 0), 3.0), 1);
    EXPECT_TRUE(m.R.IsIdentity());
    EXPECT_EQ(m.InitScalePlane(c, axis, 0.0), 1);
    EXPECT_TRUE(m.R.IsIdentity());

    m.InitScale(c, 2.0);
    EXPECT_LT(Dist(m * GPointDouble(2, 2, 3), GPointDouble(3, 2, 3)), 1e-15);
    m.InitScaleXYZ(c, 2.0, 3.0, 4.0);
    // The offset (1, 1, 1) from the centre becomes (2, 3, 4), which gives (3, 5, 7).
    EXPECT_LT(Dist(m * GPointDouble(2, 3, 4), GPointDouble(3, 5, 7)), 1e-15);
}

TEST(Matrix3x4, MirrorsAboutPointAxisAndPlane)
{
    Matrix3x4 m;
    m.InitMirrorPnt(GPointDouble(1, 0, 0));
    EXPECT_LT(Dist(m * GPointDouble(3, 1, 1), GPointDouble(-1, -1, -1)), 1e-15);

    const GPointDouble p1(0, 0, 1), p2(1, 1, 1);
    m.InitMirrorAxis(p1, p2);
    // Mirroring about a line is a half-turn, so the determinant stays +1, unlike the plane mirror
    // below with -1.
    EXPECT_NEAR(m.R.Determinant(), 1.0, 1e-14);
    EXPECT_LT(Dist(m * GPointDouble(2, 2, 1), GPointDouble(2, 2, 1)), 1e-14);
    EXPECT_LT(Dist(m * GPointDouble(0, 0, 3), GPointDouble(0, 0, -1)), 1e-14);

    // The normal has length 5, which must not affect the image: z = 3 lies one above the plane and
    // goes to 1.
    m.InitMirrorPlane(GPointDouble(0, 0, 2), GVector3(0, 0, 5));
    EXPECT_NEAR(m.R.Determinant(), -1.0, 1e-14);
    EXPECT_LT(Dist(m * GPointDouble(1, 1, 3), GPointDouble(1, 1, 1)), 1e-14);

    m.InitMirrorPlane(GPointDouble(1, 0, 0), GPointDouble(1, 1, 0), GPointDouble(1, 0, 1));
    EXPECT_LT(Dist(m * GPointDouble(3, 5, 7), GPointDouble(-1, 5, 7)), 1e-14);
}

TEST(Matrix3x4, HeapObjectsComeFromThe128ByteSizeClass)
{
    Matrix3x4* m = new Matrix3x4(GVector3(1, 2, 3));
    EXPECT_TRUE(BlockPoolForSize(128)->Contains(m));
    EXPECT_EQ(m->t.y, 2.0);
    delete m;
}
