/*
 * Checks the rotation builders, angle extraction, inversion, solving and products of Matrix3x3,
 * mostly by property: a result has to be a proper rotation and has to send a chosen vector to its
 * target. Angles are often compared through the matrices they rebuild, since several triples can
 * describe one rotation. Return codes differ by method: the rotation builders, angle extraction
 * and Solve3Equations give 0 for success, while InitInverse gives 1. Several failure checks start
 * from a matrix filled with 2 or 0, so that an identity written on failure shows.
 */
#include "core/runtime/Matrix3x3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/GVector3.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

double MaxDiff(const Matrix3x3& a, const Matrix3x3& b)
{
    const double d[9] = {a.m00 - b.m00, a.m01 - b.m01, a.m02 - b.m02, a.m10 - b.m10, a.m11 - b.m11,
                         a.m12 - b.m12, a.m20 - b.m20, a.m21 - b.m21, a.m22 - b.m22};
    double m = 0.0;
    for (double v : d)
        m = std::fmax(m, std::fabs(v));
    return m;
}

GVector3 Unit(const GVector3& v) { return v / std::sqrt(v * v); }

// A proper rotation: orthonormal columns and determinant +1.
void ExpectRotation(const Matrix3x3& m)
{
    // A mirror passes this first check too; the determinant, +1 against -1, tells it apart.
    EXPECT_LT(MaxDiff(m.Transpose() * m, Matrix3x3()), 1e-12);
    EXPECT_NEAR(m.Determinant(), 1.0, 1e-12);
}

GVector3 RandomVector(std::mt19937& rng)
{
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    return GVector3(d(rng), d(rng), d(rng));
}

// The index of the tilt angle (the one of range [-pi/2, pi/2]) per order.
int TiltIndex(short order) { return order == 0 ? 1 : 0; }

}  // namespace

TEST(Matrix3x3, ElementaryRotationsAreRightHanded)
{
    Matrix3x3 m;
    m.InitRotOz(kPi / 2.0);
    GVector3 v = m * GVector3(1.0, 0.0, 0.0);
    EXPECT_NEAR(v.y, 1.0, 1e-15);
    m.InitRotOx(kPi / 2.0);
    v = m * GVector3(0.0, 1.0, 0.0);
    EXPECT_NEAR(v.z, 1.0, 1e-15);
    m.InitRotOy(kPi / 2.0);
    v = m * GVector3(0.0, 0.0, 1.0);
    EXPECT_NEAR(v.x, 1.0, 1e-15);
}

TEST(Matrix3x3, AnglesRebuildTheSameMatrixInEveryUnitAndOrder)
{
    // Radians per unit for the unit codes 0, 1 and 2: radians, degrees and 400 to the full turn.
    const double factors[3] = {1.0, kPi / 180.0, kPi / 200.0};
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> any(-0.999 * kPi, 0.999 * kPi);
    std::uniform_real_distribution<double> tiltRange(-0.499 * kPi, 0.499 * kPi);
    for (short unit = 0; unit < 3; ++unit) {
        for (short order = 0; order < 3; ++order) {
            for (int trial = 0; trial < 200; ++trial) {
                double rad[3] = {any(rng), any(rng), any(rng)};
                rad[TiltIndex(order)] = tiltRange(rng);
                // Every fourth triple sits in the gimbal lock.
                if (trial % 4 == 0)
                    rad[TiltIndex(order)] = (trial % 8 == 0 ? 0.5 : -0.5) * kPi;
                double in[3];
                for (int k = 0; k < 3; ++k)
                    in[k] = rad[k] / factors[unit];

                Matrix3x3 m;
                ASSERT_EQ(m.InitRot(in[0], in[1], in[2], unit, order), 0);
                ExpectRotation(m);
                double a[3];
                ASSERT_EQ(m.AngleGet(order, a[0], a[1], a[2], nullptr), 0);
                Matrix3x3 back;
                back.InitRot(a[0], a[1], a[2], 0, order);
                // AngleGet returns radians, hence unit 0 in the rebuild. The matrices are
                // compared, not the angles: a rotation has two triples away from the gimbal lock
                // and endlessly many in it.
                ASSERT_LT(MaxDiff(m, back), 1e-12) << "unit " << unit << " order " << order;
            }
        }
    }
}

TEST(Matrix3x3, AngleGetPrefersTheSolutionWithTheSmallerAbsoluteSum)
{
    // Triples (angle, tilt, angle). (0.1, 0.2, 0.3) is the smaller solution;
    // (2.9, 0.2, 3.0) has the second solution (2.9 - pi, pi - 0.2, 3.0 - pi)
    // of smaller sum; with tilt -0.3 that solution's tilt folds to -pi - 0.3.
    struct Case { double in[3]; bool firstWins; };
    // The absolute sums decide: 0.6 against about 8.8 in the first case, 6.1 against 3.3 in the
    // second, 5.6 against 3.8 in the third.
    const Case cases[] = {{{0.1, 0.2, 0.3}, true}, {{2.9, 0.2, 3.0}, false}, {{2.5, -0.3, 2.8}, false}};
    for (short order = 0; order < 3; ++order) {
        for (const Case& c : cases) {
            double in[3] = {c.in[0], c.in[1], c.in[2]};
            // The tilt angle is the one kept within [-pi/2, pi/2].
            std::swap(in[1], in[TiltIndex(order)]);
            Matrix3x3 m;
            m.InitRot(in[0], in[1], in[2], 0, order);
            double a[3];
            ASSERT_EQ(m.AngleGet(order, a[0], a[1], a[2], nullptr), 0);
            double expect[3] = {in[0], in[1], in[2]};
            if (!c.firstWins) {
                // For the tilt -0.3, pi + 0.3 = 3.4416 is beyond pi, so a full turn is taken off,
                // giving -2.8416. The other two angles move by half a turn, 2.5 to -0.6416.
                for (int k = 0; k < 3; ++k) {
                    if (k == TiltIndex(order))
                        expect[k] = kPi - in[k] > kPi ? -kPi - in[k] : kPi - in[k];
                    else
                        expect[k] = in[k] > 0.0 ? in[k] - kPi : in[k] + kPi;
                }
            }
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(a[k], expect[k], 1e-12) << "order " << order << " angle " << k;
        }
    }
}

TEST(Matrix3x3, GimbalLockFoldsTheThirdAngleIntoTheFirst)
{
    Matrix3x3 m;
    m.InitRot(30.0, 90.0, 20.0, 1, 0);
    double ax, ay, az;
    ASSERT_EQ(m.GetEuler(ax, ay, az, nullptr), 0);
    // At a tilt of 90 degrees the first and third angles turn about the same line, so only their
    // combination is fixed and the third is set to 0.
    EXPECT_EQ(az, 0.0);
    EXPECT_NEAR(ay, kPi / 2.0, 1e-15);
    Matrix3x3 back;
    back.InitRot(ax, ay, az, 0, 0);
    EXPECT_LT(MaxDiff(m, back), 1e-12);
}

TEST(Matrix3x3, GetEulerReportsColumnScales)
{
    Matrix3x3 r;
    r.InitRot(0.3, -0.2, 0.1, 0, 0);
    // Multiplying by a diagonal matrix on the right stretches the columns. The angles below still
    // match, so the extraction must not depend on the column lengths.
    Matrix3x3 m = r * Matrix3x3(2.0, 0.0, 0.0, 0.0, 3.0, 0.0, 0.0, 0.0, 0.5);
    double ax, ay, az, scales[3];
    ASSERT_EQ(m.GetEuler(ax, ay, az, scales), 0);
    EXPECT_NEAR(scales[0], 2.0, 1e-14);
    EXPECT_NEAR(scales[1], 3.0, 1e-14);
    EXPECT_NEAR(scales[2], 0.5, 1e-14);
    EXPECT_NEAR(ax, 0.3, 1e-13);
    EXPECT_NEAR(ay, -0.2, 1e-13);
    EXPECT_NEAR(az, 0.1, 1e-13);
}

TEST(Matrix3x3, AngleExtractionRefusesUnknownOrdersAndDegenerateColumns)
{
    double ax = 9, ay = 9, az = 9, scales[3] = {};
    Matrix3x3 r;
    r.InitRot(0.3, -0.2, 0.1, 0, 0);
    // Code 2 is an unknown order, 1 a column that cannot be used. The angles are zeroed here, yet
    // the scales are still filled in.
    EXPECT_EQ(r.AngleGet(5, ax, ay, az, scales), 2);
    EXPECT_EQ(ax, 0.0);
    EXPECT_NEAR(scales[0], 1.0, 1e-15);

    // A null column has no direction, whichever column each order reads.
    for (unsigned char column = 1; column <= 3; ++column) {
        Matrix3x3 nullColumn = r;
        nullColumn.setColomn(GVector3(0.0, 0.0, 0.0), column);
        for (short order = 0; order < 3; ++order)
            EXPECT_EQ(nullColumn.AngleGet(order, ax, ay, az, nullptr), 1) << order;
    }
    // In the gimbal lock the remaining columns must still be unit vectors.
    Matrix3x3 skewed;
    skewed.InitRot(0.3, kPi / 2.0, 0.0, 0, 0);
    // This breaks the unit length of the second column while the tilt stays at pi / 2.
    skewed.m21 += 0.3;
    EXPECT_EQ(skewed.GetEuler(ax, ay, az, nullptr), 1);
}

TEST(Matrix3x3, UnknownUnitOrOrderGivesIdentityAndOne)
{
    Matrix3x3 m(2, 2, 2, 2, 2, 2, 2, 2, 2);
    EXPECT_EQ(m.InitRot(0.1, 0.2, 0.3, 3, 0), 1);
    EXPECT_TRUE(m.IsIdentity());
    m.InitNull();
    EXPECT_EQ(m.InitRot(0.1, 0.2, 0.3, 0, 3), 1);
    EXPECT_TRUE(m.IsIdentity());
}

TEST(Matrix3x3, AnglePhotogrammetricConvertsBetweenOrdersAndUnits)
{
    // In each pair the first entry describes the input angles in angles[0] and the second the
    // result written to angles[1].
    short orders[2] = {0, 2};
    short units[2] = {1, 0};
    double angles[2][3] = {{10.0, -20.0, 30.0}, {0.0, 0.0, 0.0}};
    ASSERT_EQ(Matrix3x3::AnglePhotogrammetric(orders, units, angles), 0);
    Matrix3x3 src, dst, turn;
    src.InitRot(10.0, -20.0, 30.0, 1, 0);
    dst.InitRot(angles[1][0], angles[1][1], angles[1][2], 0, 2);
    turn.InitRotOx(kPi / 2.0);
    // Going from order 0 to order 2 also adds a quarter turn about x on the left, so the two
    // matrices are not equal by themselves.
    EXPECT_LT(MaxDiff(turn * src, dst), 1e-12);

    // And back: the order-2 quarter turns cancel out.
    short back[2] = {2, 0};
    short backUnits[2] = {0, 1};
    double round[2][3] = {{angles[1][0], angles[1][1], angles[1][2]}, {0, 0, 0}};
    ASSERT_EQ(Matrix3x3::AnglePhotogrammetric(back, backUnits, round), 0);
    EXPECT_NEAR(round[1][0], 10.0, 1e-10);
    EXPECT_NEAR(round[1][1], -20.0, 1e-10);
    EXPECT_NEAR(round[1][2], 30.0, 1e-10);

    short badUnit[2] = {1, 9};
    EXPECT_EQ(Matrix3x3::AnglePhotogrammetric(back, badUnit, round), 1);
    // Both orders are valid here; the call is refused for the input unit 4. The call before it
    // fails on the output unit 9.
    short badOrder[2] = {0, 0};
    short badIn[2] = {4, 0};
    EXPECT_EQ(Matrix3x3::AnglePhotogrammetric(badOrder, badIn, round), 1);
}

TEST(Matrix3x3, InitRotTurnsOneDirectionOntoAnother)
{
    std::mt19937 rng(3);
    for (int i = 0; i < 100; ++i) {
        const GVector3 u = RandomVector(rng), w = RandomVector(rng);
        Matrix3x3 m;
        // The first argument is the target and the second the direction that is turned onto it.
        // Lengths do not count, so the image and the target are normalised before comparing.
        ASSERT_EQ(m.InitRot(u, w), 0);
        ExpectRotation(m);
        const GVector3 image = Unit(m * w), target = Unit(u);
        EXPECT_LT(std::sqrt((image - target) * (image - target)), 1e-12);
        // The axis u x w is kept.
        const GVector3 axis(u, w);
        const GVector3 turned = m * axis;
        EXPECT_LT(std::sqrt((turned - axis) * (turned - axis)), 1e-12);
    }
}

TEST(Matrix3x3, InitRotOfOppositeDirectionsIsAHalfTurnNotAMirror)
{
    const GVector3 dirs[] = {{1, 0, 0}, {0, 0, -3}, {0.2, -0.7, 0.1}, {1e-3, 1e-3, 1}};
    for (const GVector3& u : dirs) {
        Matrix3x3 m;
        // The cross product of opposite vectors is null and gives no axis, so one across u has to
        // be chosen. Minus the identity would also send -u to u, but its determinant is -1.
        ASSERT_EQ(m.InitRot(u, u * -2.0), 0);
        ExpectRotation(m);
        const GVector3 image = Unit(m * (u * -1.0));
        EXPECT_LT(std::sqrt((image - Unit(u)) * (image - Unit(u))), 1e-12);
    }
}

TEST(Matrix3x3, InitRotOfParallelOrNullVectors)
{
    Matrix3x3 m(2, 2, 2, 2, 2, 2, 2, 2, 2);
    EXPECT_EQ(m.InitRot(GVector3(1, 2, 3), GVector3(2, 4, 6)), 0);
    EXPECT_TRUE(m.IsIdentity());
    m.InitNull();
    EXPECT_EQ(m.InitRot(GVector3(0, 0, 0), GVector3(1, 0, 0)), 1);
    EXPECT_TRUE(m.IsIdentity());
    EXPECT_EQ(m.InitRot(GPointDouble(1, 0, 0), GPointDouble(0, 0, 0)), 1);
}

TEST(Matrix3x3, FourVectorInitRotMapsTheLineAndTheHalfPlane)
{
    std::mt19937 rng(11);
    for (int i = 0; i < 100; ++i) {
        const GVector3 u1 = RandomVector(rng), u2 = RandomVector(rng);
        const GVector3 w1 = RandomVector(rng), w2 = RandomVector(rng);
        Matrix3x3 m;
        // w1 is turned onto the direction of u1. The remaining turn about that line brings w2 into
        // the half-plane of u2 and not onto u2 itself, since the angle between w1 and w2 generally
        // differs from that between u1 and u2.
        ASSERT_EQ(m.InitRot(u1, u2, w1, w2), 0);
        ExpectRotation(m);
        const GVector3 d = Unit(u1);
        const GVector3 i1 = Unit(m * w1);
        EXPECT_LT(std::sqrt((i1 - d) * (i1 - d)), 1e-12);
        // The parts of u2 and of the image of w2 across the line of u1 point
        // the same way.
        const GVector3 i2 = m * w2;
        // Taking away the part along d leaves the part across the line. It can be short, which
        // magnifies rounding and calls for the wider 1e-10.
        const GVector3 p = Unit(u2 - d * (u2 * d)), q = Unit(i2 - d * (i2 * d));
        EXPECT_LT(std::sqrt((p - q) * (p - q)), 1e-10);
    }
    // w1 opposite to u1 still gives a rotation.
    Matrix3x3 m;
    ASSERT_EQ(m.InitRot(GVector3(1, 0, 0), GVector3(0, 1, 0), GVector3(-1, 0, 0), GVector3(0, 0, 1)), 0);
    ExpectRotation(m);
    const GVector3 q = m * GVector3(0, 0, 1);
    EXPECT_NEAR(q.y, 1.0, 1e-12);
    EXPECT_EQ(m.InitRot(GVector3(0, 0, 0), GVector3(0, 1, 0), GVector3(1, 0, 0), GVector3(0, 0, 1)), 1);
    EXPECT_TRUE(m.IsIdentity());
}

TEST(Matrix3x3, AxisAngleRotation)
{
    Matrix3x3 m;
    ASSERT_EQ(m.InitRot(GVector3(0, 0, 5), 90.0, 1), 0);
    GVector3 v = m * GVector3(1, 0, 0);
    EXPECT_NEAR(v.x, 0.0, 1e-15);
    EXPECT_NEAR(v.y, 1.0, 1e-15);

    const GVector3 axis(1, 2, -2);
    ASSERT_EQ(m.InitRot(axis, 0.7, 0), 0);
    ExpectRotation(m);
    v = m * axis;
    EXPECT_LT(std::sqrt((v - axis) * (v - axis)), 1e-12);
    const GVector3 perp(2, -1, 0);
    v = m * perp;
    // v and perp have equal length, so the dot product over perp's square is the cosine. acos does
    // not give the sense of the turn, which the next check does.
    EXPECT_NEAR(std::acos((v * perp) / (perp * perp)), 0.7, 1e-12);
    // Right-handed about the axis.
    EXPECT_GT(GVector3(perp, v) * axis, 0.0);

    m.InitNull();
    // A zero angle returns 1, as a null axis does, so the code alone does not tell them apart.
    EXPECT_EQ(m.InitRot(axis, 0.0, 0), 1);
    EXPECT_TRUE(m.IsIdentity());
    EXPECT_EQ(m.InitRot(GVector3(0, 0, 0), 1.0, 0), 1);
}

TEST(Matrix3x3, InitRotOzTurnsHorizontalDirections)
{
    Matrix3x3 m;
    // This is the turn about z that brings the horizontal part of the vector onto +x; the height 7
    // plays no part.
    ASSERT_EQ(m.InitRotOz(GVector3(1, 1, 7)), 0);
    GVector3 v = m * GVector3(1, 1, 0);
    EXPECT_NEAR(v.x, std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(v.y, 0.0, 1e-15);

    // With two vectors the second is turned until its horizontal part points along that of the
    // first: (3, 0, 1) becomes (0, 3, 1), keeping length and height.
    ASSERT_EQ(m.InitRotOz(GVector3(0, 2, 0), GVector3(3, 0, 1)), 0);
    v = m * GVector3(3, 0, 1);
    EXPECT_NEAR(v.x, 0.0, 1e-15);
    EXPECT_NEAR(v.y, 3.0, 1e-15);
    EXPECT_NEAR(v.z, 1.0, 1e-15);

    EXPECT_EQ(m.InitRotOz(GVector3(0, 0, 1)), 1);
    EXPECT_TRUE(m.IsIdentity());
    EXPECT_EQ(m.InitRotOz(GPointDouble(1, 0, 0), GPointDouble(0, 0, 1)), 1);
    EXPECT_TRUE(m.IsIdentity());
}

TEST(Matrix3x3, InitLandmarkZBuildsARightHandedFrame)
{
    struct Case { GVector3 d; GVector3 x; };
    // Near the vertical X comes from (0, 1, 0) x Z, elsewhere from (0, 0, 1) x Z.
    const Case cases[] = {{{0.001, 0, 1}, Unit(GVector3(1, 0, -0.001))},
                          {{0.1, 0, 1}, GVector3(0, 1, 0)},
                          {{0, 0, -2}, GVector3(-1, 0, 0)}};
    // The switch between the two rules lies somewhere from a slope of 0.001 to 0.1. In the first
    // case (0, 1, 0) x (0.001, 0, 1) = (1, 0, -0.001).
    for (const Case& c : cases) {
        Matrix3x3 m;
        ASSERT_EQ(m.InitLandmarkZ(c.d), 0);
        ExpectRotation(m);
        // The frame's axes are the rows of m, so the first column of the transpose is X, and m
        // times d leaves just the length of d on z.
        const GVector3 x = m.Transpose().getColomn(1);
        EXPECT_LT(std::sqrt((x - c.x) * (x - c.x)), 1e-12);
        const GVector3 z = m * c.d;
        EXPECT_NEAR(z.z, std::sqrt(c.d * c.d), 1e-15);
        EXPECT_NEAR(z.x, 0.0, 1e-15);
    }
    Matrix3x3 m(2, 2, 2, 2, 2, 2, 2, 2, 2);
    EXPECT_EQ(m.InitLandmarkZ(GVector3(0, 0, 0)), 1);
    EXPECT_TRUE(m.IsIdentity());
}

TEST(Matrix3x3, InverseTimesMatrixIsIdentity)
{
    // Cases that take every branch of the elimination: zeros in the third
    // and second columns, permutations, and random fill.
    std::vector<Matrix3x3> cases = {
        {0, 1, 0, 0, 0, 1, 1, 0, 0}, {0, 0, 1, 0, 1, 0, 1, 0, 0}, {1, 2, 0, 3, 4, 0, 5, 6, 7},
        {1, 2, 3, 0, 4, 5, 0, 0, 6}, {0, 2, 3, 4, 0, 5, 6, 7, 0}, {1e-8, 1, 1, 1, 1e-8, 1, 1, 1, 1e-8},
    };
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> d(-10.0, 10.0);
    for (int i = 0; i < 50; ++i)
        cases.emplace_back(d(rng), d(rng), d(rng), d(rng), d(rng), d(rng), d(rng), d(rng), d(rng));
    for (const Matrix3x3& c : cases) {
        Matrix3x3 inv;
        ASSERT_EQ(inv.InitInverse(c), 1);
        EXPECT_LT(MaxDiff(inv * c, Matrix3x3()), 1e-11);
        EXPECT_LT(MaxDiff(c * inv, Matrix3x3()), 1e-11);
    }
}

TEST(Matrix3x3, OnlyAnExactlyZeroDeterminantIsSingular)
{
    Matrix3x3 inv;
    const Matrix3x3 tiny(1e-100, 0, 0, 0, 1e-100, 0, 0, 0, 1e-100);   // det 1e-300
    ASSERT_EQ(inv.InitInverse(tiny), 1);
    EXPECT_DOUBLE_EQ(inv.m00, 1e100);
    EXPECT_DOUBLE_EQ(inv.m22, 1e100);

    // The second row is twice the first, and small integers make the determinant exactly 0; the
    // result is then the null matrix, not the identity.
    const Matrix3x3 singular(1, 2, 3, 2, 4, 6, 0, 1, 1);
    EXPECT_EQ(inv.InitInverse(singular), 0);
    EXPECT_EQ(MaxDiff(inv, Matrix3x3(0, 0, 0, 0, 0, 0, 0, 0, 0)), 0.0);

    // Solve3Equations refuses what InitInverse accepts.
    GVector3 x(7, 7, 7);
    EXPECT_EQ(Matrix3x3::Solve3Equations(tiny, GVector3(1, 1, 1), x), 1);
    EXPECT_EQ(x.x, 7.0);
}

TEST(Matrix3x3, Solve3EquationsByCramer)
{
    const Matrix3x3 a(2, 1, -1, -3, -1, 2, -2, 1, 2);
    GVector3 x;
    ASSERT_EQ(Matrix3x3::Solve3Equations(a, GVector3(8, -11, -3), x), 0);
    EXPECT_NEAR(x.x, 2.0, 1e-14);
    EXPECT_NEAR(x.y, 3.0, 1e-14);
    EXPECT_NEAR(x.z, -1.0, 1e-14);
}

TEST(Matrix3x3, ProductsAllowTheSameObjectAndThe2DFormKeepsZ)
{
    const Matrix3x3 m(0, -1, 0, 1, 0, 0, 1, 1, 1);
    GPointDouble p(1, 2, 3);
    // The point is both input and output: y needs the old x, 1, after x has become -2. The full
    // product gives z = 1 + 2 + 3 = 6, while the 2D form below leaves z at 3.
    Matrix3x3::ProductMatrixPoint(m, p, p);
    EXPECT_EQ(p.x, -2.0);
    EXPECT_EQ(p.y, 1.0);
    EXPECT_EQ(p.z, 6.0);

    GVector3 v(1, 2, 3);
    Matrix3x3::ProductMatrixVector(m, v, v);
    EXPECT_EQ(v.z, 6.0);

    GPointDouble q(1, 2, 3);
    m.ProductMatrixPoint2D(q, q);
    EXPECT_EQ(q.x, -2.0);
    EXPECT_EQ(q.y, 1.0);
    EXPECT_EQ(q.z, 3.0);

    GPointSimple s(1.0f, 2.0f, 3.0f);
    m.ProductMatrixPoint2D(s, s);
    EXPECT_EQ(s.x, -2.0f);
    EXPECT_EQ(s.z, 3.0f);
}

TEST(Matrix3x3, RowsAndColumnsAreAddressedFromOne)
{
    Matrix3x3 m;
    m.InitLine(GVector3(1, 2, 3), 2);
    EXPECT_EQ(m.m10, 1.0);
    EXPECT_EQ(m.m12, 3.0);
    // Column 3 is m02, m12 and m22, so this replaces the 3 that the row had put into m12.
    m.setColomn(GVector3(4, 5, 6), 3);
    EXPECT_EQ(m.m02, 4.0);
    EXPECT_EQ(m.m22, 6.0);
    EXPECT_EQ(m.getColomn(3).y, 5.0);
    EXPECT_EQ(m.getColomn(2).x, 0.0);
    const Matrix3x3 before = m;
    // Indices 0 and 4 lie outside 1 to 3 and change nothing in the matrix.
    m.InitLine(GVector3(9, 9, 9), 0);
    m.setColomn(GVector3(9, 9, 9), 4);
    EXPECT_EQ(MaxDiff(m, before), 0.0);
}
