// The best fit is checked against known transforms and against an
// independent solver (the SVD-based fit of Eigen).
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "core/runtime/Matrix3x4.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Owns the points a table points to.
struct PointSet {
    // Each point is its own heap object, so the addresses recorded in the table stay valid when
    // this vector grows and moves its pointers.
    std::vector<std::unique_ptr<GPointDouble>> points;
    TableSimpleOf<GPointDouble> table;

    // Stores a copy of p and records the copy's address. Both containers are appended together
    // here, so index i names the same point in each.
    void Add(const GPointDouble& p)
    {
        points.push_back(std::make_unique<GPointDouble>(p));
        table.RecordNewElm_I(points.back().get());
    }
    const GPointDouble& operator[](std::size_t i) const { return *points[i]; }
};

double MaxDiff(const Matrix3x3& a, const Matrix3x3& b)
{
    const double d[9] = {a.m00 - b.m00, a.m01 - b.m01, a.m02 - b.m02, a.m10 - b.m10, a.m11 - b.m11,
                         a.m12 - b.m12, a.m20 - b.m20, a.m21 - b.m21, a.m22 - b.m22};
    double m = 0.0;
    for (double v : d)
        m = std::fmax(m, std::fabs(v));
    return m;
}

// Rotation and translation entries are compared on one absolute scale, so a single bound such as
// 1e-9 covers all twelve numbers.
double MaxDiff(const Matrix3x4& a, const Matrix3x4& b)
{
    return std::fmax(MaxDiff(a.R, b.R), std::fmax(std::fabs(a.t.x - b.t.x),
                                                  std::fmax(std::fabs(a.t.y - b.t.y), std::fabs(a.t.z - b.t.z))));
}

// The draws are function arguments, whose evaluation order C++ leaves open. A seed therefore does
// not fix which angle gets which draw, and the tests compare with the matrix returned here rather
// than with stored numbers.
Matrix3x3 RandomRotation(std::mt19937& rng)
{
    std::uniform_real_distribution<double> d(-kPi, kPi);
    Matrix3x3 r;
    r.InitRot(d(rng), d(rng) / 2.0, d(rng), 0, 0);
    return r;
}

// Multiplies all nine entries, so the determinant grows by f cubed: a rotation scaled by 2 has
// determinant 8.
Matrix3x3 Scaled(const Matrix3x3& r, double f)
{
    return Matrix3x3(r.m00 * f, r.m01 * f, r.m02 * f, r.m10 * f, r.m11 * f, r.m12 * f, r.m20 * f, r.m21 * f,
                     r.m22 * f);
}

// source: n random points; target: their images by m, with optional noise.
void MakePairs(std::mt19937& rng, int n, const Matrix3x4& m, double noise, PointSet& target, PointSet& source)
{
    std::uniform_real_distribution<double> d(-50.0, 50.0);
    // The standard requires a positive deviation, so 1.0 stands in when noise is zero. In that
    // case e is not drawn from at all.
    std::normal_distribution<double> e(0.0, noise > 0.0 ? noise : 1.0);
    for (int i = 0; i < n; ++i) {
        const GPointDouble s(d(rng), d(rng), d(rng));
        GPointDouble t = m * s;
        if (noise > 0.0)
            t = GPointDouble(t.x + e(rng), t.y + e(rng), t.z + e(rng));
        // Source and target are filled in the same pass, because the fit pairs the two tables by
        // index.
        source.Add(s);
        target.Add(t);
    }
}

// One column per point, the layout Eigen::umeyama expects. The column order must be the table
// order for the pairs to match.
Eigen::Matrix3Xd ToEigen(const PointSet& set)
{
    Eigen::Matrix3Xd m(3, set.points.size());
    for (std::size_t i = 0; i < set.points.size(); ++i)
        m.col(static_cast<Eigen::Index>(i)) << set[i].x, set[i].y, set[i].z;
    return m;
}

// Copies by (row, column) access, so Eigen's column-major storage cannot transpose the result.
Matrix3x3 ToMatrix(const Eigen::Matrix3d& e)
{
    return Matrix3x3(e(0, 0), e(0, 1), e(0, 2), e(1, 0), e(1, 1), e(1, 2), e(2, 0), e(2, 1), e(2, 2));
}

// False as soon as one of the twelve entries is infinite or NaN.
bool AllFinite(const Matrix3x4& m)
{
    const double v[12] = {m.R.m00, m.R.m01, m.R.m02, m.R.m10, m.R.m11, m.R.m12,
                          m.R.m20, m.R.m21, m.R.m22, m.t.x, m.t.y, m.t.z};
    for (double x : v)
        if (!std::isfinite(x))
            return false;
    return true;
}

}  // namespace

TEST(Matrix3x4BestAlign, RecoversRigidSimilarityAndAffineTransforms)
{
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> d(-100.0, 100.0);
    // The factor stays positive, so the scaled matrix keeps determinant f cubed above zero and
    // contains no reflection.
    std::uniform_real_distribution<double> scale(0.2, 5.0);
    for (int trial = 0; trial < 30; ++trial) {
        const Matrix3x3 rot = RandomRotation(rng);
        const GVector3 shift(d(rng), d(rng), d(rng));
        const Matrix3x4 rigid(rot, shift);
        const Matrix3x4 similar(Scaled(rot, scale(rng)), shift);
        std::uniform_real_distribution<double> c(-2.0, 2.0);
        // Nine independent entries: shear, unequal scales and a negative determinant can all
        // occur, which a rigid or similarity fit could not reproduce.
        const Matrix3x4 affine(Matrix3x3(c(rng), c(rng), c(rng), c(rng), c(rng), c(rng), c(rng), c(rng), c(rng)),
                               shift);
        struct Case { const Matrix3x4* truth; long mode; };
        // Mode 0 is paired with a rigid truth, 1 with a similarity and 2 with a general affine
        // map. Mode 7 gets the similarity as well, so it has to fit like mode 1.
        const Case cases[] = {{&rigid, 0}, {&similar, 1}, {&similar, 7}, {&affine, 2}};
        for (const Case& k : cases) {
            PointSet target, source;
            // Four points at least: three always lie in a plane.
            MakePairs(rng, 4 + trial, *k.truth, 0.0, target, source);
            Matrix3x4 fit;
            // Without noise the truth itself is an exact fit, so the result is compared with it
            // directly. The point count runs from 4 in the first trial to 33 in the last.
            ASSERT_EQ(fit.InitBestAlign(target.table, source.table, k.mode), 0);
            EXPECT_LT(MaxDiff(fit, *k.truth), 1e-9) << "mode " << k.mode << " trial " << trial;
        }
    }
}

TEST(Matrix3x4BestAlign, AgreesWithAnSvdFitOnNoisyData)
{
    std::mt19937 rng(22);
    for (int trial = 0; trial < 10; ++trial) {
        const Matrix3x4 truth(Scaled(RandomRotation(rng), 1.7), GVector3(3, -4, 5));
        PointSet target, source;
        MakePairs(rng, 200, truth, 0.5, target, source);
        const Eigen::Matrix3Xd src = ToEigen(source), dst = ToEigen(target);

        // Rigid: both minimise the same sum of squares.
        Matrix3x4 fit;
        ASSERT_EQ(fit.InitBestAlign(target.table, source.table, 0), 0);
        // The argument order is reversed: umeyama takes the source first, InitBestAlign the
        // target. The false switches off umeyama's scale.
        const Eigen::Matrix4d rigid = Eigen::umeyama(src, dst, false);
        const Matrix3x4 ref(ToMatrix(rigid.topLeftCorner<3, 3>()), GVector3(rigid(0, 3), rigid(1, 3), rigid(2, 3)));
        EXPECT_LT(MaxDiff(fit, ref), 1e-9);

        // With scale the two pick different scale estimates (symmetric here,
        // one-sided there) but the same rotation.
        ASSERT_EQ(fit.InitBestAlign(target.table, source.table, 1), 0);
        const Eigen::Matrix4d sim = Eigen::umeyama(src, dst, true);
        const Eigen::Matrix3d simR = sim.topLeftCorner<3, 3>();
        // The determinant of f times a rotation is f cubed, so its cube root gives back the scale:
        // 1.7 gives 4.913 and returns as 1.7.
        const double f = std::cbrt(fit.R.Determinant());
        // Each side is divided by its own scale, which leaves two pure rotations to compare.
        EXPECT_LT(MaxDiff(Scaled(fit.R, 1.0 / f), ToMatrix(simR / std::cbrt(simR.determinant()))), 1e-9);
    }
}

TEST(Matrix3x4BestAlign, EmptyOrUnequalTablesGiveIdentityAndOne)
{
    PointSet a, b;
    // Starts away from identity, so the checks below can tell a matrix that was reset from one
    // left untouched.
    Matrix3x4 fit(Matrix3x3(2, 0, 0, 0, 2, 0, 0, 0, 2), GVector3(1, 1, 1));
    EXPECT_EQ(fit.InitBestAlign(a.table, b.table, 0), 1);
    EXPECT_TRUE(fit.R.IsIdentity());
    EXPECT_EQ(fit.t.x, 0.0);
    a.Add(GPointDouble(1, 2, 3));
    a.Add(GPointDouble(2, 2, 3));
    b.Add(GPointDouble(1, 2, 3));
    // Dirties the matrix again before the second case, where two targets face one source.
    fit.InitScale(GPointDouble(1, 1, 1), 3.0);
    EXPECT_EQ(fit.InitBestAlign(a.table, b.table, 1), 1);
    EXPECT_TRUE(fit.R.IsIdentity());
    EXPECT_EQ(fit.t.z, 0.0);
}

TEST(Matrix3x4BestAlign, OnePairOrCoincidentPointsGiveThePureTranslation)
{
    for (int n : {1, 4}) {
        PointSet target, source;
        for (int i = 0; i < n; ++i) {
            // For n = 4 the targets are spread along a line while all sources coincide, so no
            // rotation or scale can be derived and only the centroids count.
            target.Add(GPointDouble(i, 2.0 * i, 1.0));
            source.Add(GPointDouble(5, 5, 5));
        }
        for (long mode : {0L, 1L}) {
            Matrix3x4 fit;
            ASSERT_EQ(fit.InitBestAlign(target.table, source.table, mode), 0);
            EXPECT_TRUE(fit.R.IsIdentity());
            // Mean of 0 to n - 1. For n = 4 it is 1.5, the target centroid is (1.5, 3, 1) and the
            // shift from (5, 5, 5) is (-3.5, -2, -4). For n = 1 the shift is (-5, -5, -4).
            const double k = (n - 1) / 2.0;
            EXPECT_DOUBLE_EQ(fit.t.x, k - 5.0);
            EXPECT_DOUBLE_EQ(fit.t.y, 2.0 * k - 5.0);
            EXPECT_DOUBLE_EQ(fit.t.z, -4.0);
        }
    }
}

TEST(Matrix3x4BestAlign, TwoPairsTakeTheSmallestRotationBetweenTheSegments)
{
    struct Case { GPointDouble t1; double angle; };
    // Target segments from (0, 0, 0): a quarter turn, the same direction,
    // and the opposite direction (a half-turn about a perpendicular axis).
    const Case cases[] = {{{0, 2, 0}, kPi / 2.0}, {{2, 0, 0}, 0.0}, {{-2, 0, 0}, kPi}};
    for (const Case& c : cases) {
        PointSet target, source;
        source.Add(GPointDouble(1, 1, 1));
        source.Add(GPointDouble(3, 1, 1));
        target.Add(GPointDouble(0, 0, 0));
        target.Add(c.t1);
        Matrix3x4 fit;
        ASSERT_EQ(fit.InitBestAlign(target.table, source.table, 0), 0);
        // Matters most for the opposite direction, where a reflection would also bring the end
        // points together but has determinant -1.
        EXPECT_NEAR(fit.R.Determinant(), 1.0, 1e-12);
        EXPECT_LT(std::sqrt(GPointDouble::DistSquare(fit * source[0], target[0])), 1e-12);
        EXPECT_LT(std::sqrt(GPointDouble::DistSquare(fit * source[1], target[1])), 1e-12);
        // The trace of a rotation by angle a is 1 + 2 cos a. The quarter turn gives trace 1 and
        // the half-turn -1.
        const double trace = fit.R.m00 + fit.R.m11 + fit.R.m22;
        // Rounding can push the cosine just past 1 or -1, where acos returns NaN, hence the clamp.
        // The tolerance is wider because acos is steep there: an error of 1e-16 in the cosine
        // becomes about 1e-8 in the angle.
        EXPECT_NEAR(std::acos(std::fmax(-1.0, std::fmin(1.0, (trace - 1.0) / 2.0))), c.angle, 1e-7);
    }
}

TEST(Matrix3x4BestAlign, UniformScaleIsFittedInModeOne)
{
    std::mt19937 rng(23);
    const Matrix3x3 rot = RandomRotation(rng);
    PointSet target, source;
    MakePairs(rng, 10, Matrix3x4(Scaled(rot, 2.0), GVector3(1, 2, 3)), 0.0, target, source);
    Matrix3x4 fit;
    ASSERT_EQ(fit.InitBestAlign(target.table, source.table, 1), 0);
    EXPECT_LT(MaxDiff(fit.R, Scaled(rot, 2.0)), 1e-12);
    // Mode 0 keeps the rotation and ignores the scale.
    ASSERT_EQ(fit.InitBestAlign(target.table, source.table, 0), 0);
    EXPECT_LT(MaxDiff(fit.R, rot), 1e-12);
}

TEST(Matrix3x4BestAlign, AffineModeRefusesFlatOrCollinearSources)
{
    std::mt19937 rng(24);
    std::uniform_real_distribution<double> d(-10.0, 10.0);
    // The determinant is 7, so the map is invertible and the refusal has to come from the shape of
    // the source points.
    const Matrix3x4 truth(Matrix3x3(1, 2, 0, 0, 1, 3, 1, 0, 1), GVector3(1, 2, 3));
    // A tilted plane, a line, and a plane whose points are far from the origin.
    for (int shape = 0; shape < 3; ++shape) {
        PointSet target, source;
        for (int i = 0; i < 50; ++i) {
            const double u = d(rng), v = d(rng);
            GPointDouble s;
            switch (shape) {
            case 0: s = GPointDouble(u, v, 0.3 * u - 0.7 * v + 2.0); break;
            case 1: s = GPointDouble(u, 2.0 * u + 1.0, -u); break;
            // The spread is at most 10 around coordinates of 1e4, whose products reach about 1e8.
            // Rounding at that size must not pass for thickness of the plane.
            default: s = GPointDouble(1e4 + u, 1e4 + v, 1e4); break;
            }
            source.Add(s);
            target.Add(truth * s);
        }
        // Starting from the true map shows that a refusal overwrites the matrix with identity
        // instead of leaving the old content.
        Matrix3x4 fit(truth);
        EXPECT_EQ(fit.InitBestAlign(target.table, source.table, 2), 1) << shape;
        EXPECT_TRUE(AllFinite(fit));
        EXPECT_TRUE(fit.R.IsIdentity());
        EXPECT_EQ(fit.t.x, 0.0);
    }
}
