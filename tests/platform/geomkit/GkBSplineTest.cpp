/*
 * Checks the spline kit by computing each result a second way and comparing within a tolerance or
 * bit for bit. Curves are held against a recursive basis sum, surfaces against curves nested in
 * curves, Bezier derivatives against difference quotients, and fits against the spline that was
 * sampled. The curve and lane tests draw on one table of shapes, so a new entry there reaches
 * several tests. Random control points come from generators with fixed seeds, so a failure repeats
 * on the next run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/geomkit/GkBSplineCurve.h"
#include "platform/geomkit/GkBSplineFit.h"
#include "platform/geomkit/GkBSplineSurface.h"
#include "platform/geomkit/GkBezierCurve.h"
#include "platform/geomkit/GkCoordinateLanes.h"
#include "platform/geomkit/GkKnotVector.h"

using namespace geomkit;

namespace {

// The textbook recursion, kept deliberately naive as an independent
// reference: N(i,0) is the indicator of [k(i), k(i+1)) (the last span of
// the parameter range closed at its end), N(i,p) blends N(i,p-1) and N(i+1,p-1); 0/0 counts as 0.
double CoxDeBoor(const std::vector<double>& k, int i, int p, double t, int lastSpan)
{
    // With clamped knots no half-open span contains the end of the range, so without this case
    // every basis function would be 0 at t = 1. The last nonempty span takes it instead: for 5
    // points of degree 3 that is span 4, [0.5, 1].
    if (p == 0) {
        if (t == k[lastSpan + 1])
            return i == lastSpan ? 1.0 : 0.0;
        return (k[i] <= t && t < k[i + 1]) ? 1.0 : 0.0;
    }
    double sum = 0.0;
    const double a = k[i + p] - k[i];
    // Repeated knots make this width 0, as between the leading zeros of a clamped vector. Skipping
    // the term is what counts 0/0 as 0; dividing would bring a NaN into the sum.
    if (a > 0.0)
        sum += (t - k[i]) / a * CoxDeBoor(k, i, p - 1, t, lastSpan);
    const double b = k[i + p + 1] - k[i + 1];
    if (b > 0.0)
        sum += (k[i + p + 1] - t) / b * CoxDeBoor(k, i + 1, p - 1, t, lastSpan);
    return sum;
}

// Returns the points flat, point i starting at i * dim. The generator is advanced by reference, so
// the points a case receives depend on the calls before it, and inserting a case changes the data
// of those after it.
std::vector<double> RandomPoints(std::mt19937& rng, int count, int dim)
{
    std::uniform_real_distribution<double> u(-10.0, 10.0);
    std::vector<double> v(static_cast<std::size_t>(count) * dim);
    for (double& x : v)
        x = u(rng);
    return v;
}

// A NaN in either point makes the distance NaN, and EXPECT_LT then fails, so a broken evaluation
// cannot pass as a small distance.
double Dist3(const double* a, const double* b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// One curve to build. With loop set the curve reuses control points to close on itself; open
// chooses knots clamped at both ends, otherwise the knots are uniform and periodic.
struct Shape {
    int count;
    int degree;
    bool loop;
    bool open;
};

// The table must keep a shape for each degree from 1 to 4, or the lane test has nothing to compare
// at that degree. {2, 1} and {4, 3} are the smallest open curves, with degree + 1 points. {3, 3}
// is possible only as a loop, because the reused points make up the count.
const Shape kShapes[] = {
    {2, 1, false, true},  {5, 1, false, true},  {4, 3, false, true}, {9, 3, false, true},
    {7, 4, false, true},  {6, 2, false, false}, {8, 3, false, false}, {5, 3, true, false},
    {3, 3, true, false},  {6, 2, true, true},   {4, 3, true, true},
};

}  // namespace

TEST(KnotVector, OpenAndPeriodicUniformKnots)
{
    // Five points of degree 3 need 5 + 3 + 1 = 9 knots. Four coincide at each end, which leaves a
    // single inner knot at 1/2.
    const KnotVector<double> open(5, 3, true);
    const std::vector<double> expectOpen = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
    ASSERT_EQ(open.KnotCount(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_DOUBLE_EQ(open.Knot(i), expectOpen[static_cast<std::size_t>(i)]) << i;

    // The 5 + 2 + 1 = 8 knots run in steps of 1/3 from -2/3 to 5/3. The parameter range 0 to 1
    // lies between knots 2 and 5, with knots outside it on both sides.
    const KnotVector<double> periodic(5, 2, false);
    ASSERT_EQ(periodic.KnotCount(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_DOUBLE_EQ(periodic.Knot(i), (i - 2) / 3.0) << i;
}

TEST(KnotVector, RefusesDegreesAndCountsItCannotSpan)
{
    EXPECT_THROW(KnotVector<double>(4, 0, true), std::invalid_argument);
    EXPECT_THROW(KnotVector<double>(100, kMaxDegree + 1, true), std::invalid_argument);
    // Three points cannot carry degree 3; the smallest count is degree + 1.
    EXPECT_THROW(KnotVector<double>(3, 3, true), std::invalid_argument);
}

TEST(KnotVector, FindSpanClampsParametersOutsideTheRange)
{
    // The knots are 0, 0, 0, 0.25, 0.5, 0.75, 1, 1, 1, so the nonempty spans are 2 to 5.
    const KnotVector<double> k(6, 2, true);
    // FindSpan takes the parameter by reference and writes the clamped value back, and callers go
    // on with that value. NaN has to end at 0 like a parameter that is too small, since left as it
    // is it would spoil the basis computed from it.
    for (double t : {-5.0, std::numeric_limits<double>::quiet_NaN()}) {
        double c = t;
        EXPECT_EQ(k.FindSpan(c), 2);
        EXPECT_EQ(c, 0.0);
    }
    // Past the end the answer is span 5, [0.75, 1], and not one of the empty spans between the
    // repeated knots at 1.
    double c = 7.0;
    EXPECT_EQ(k.FindSpan(c), 5);
    EXPECT_EQ(c, 1.0);
}

TEST(BSplineCurve, DeBoorAgreesWithCoxDeBoorBasisSums)
{
    std::mt19937 rng(11);
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(testing::Message() << s.count << " points, degree " << s.degree
                                        << (s.loop ? " loop" : "") << (s.open ? " open" : " periodic"));
        const std::vector<double> ctrl = RandomPoints(rng, s.count, 3);
        const BSplineCurve<double, 3> curve(s.count, ctrl.data(), s.degree, s.loop, s.open);
        const KnotVector<double>& kv = curve.Knots();
        const std::vector<double> knots(kv.Knots(), kv.Knots() + kv.KnotCount());
        // For a loop this is larger than the number of control points. BasisControl maps each
        // basis function back to the point it uses, so a reused point enters the sum more than
        // once.
        const int basisCount = curve.BasisCount();
        for (int step = 0; step <= 40; ++step) {
            // Steps of 1/40 land exactly on 0, 0.5 and 1, so the range ends and a middle knot are
            // tested as well as the inside of spans.
            const double t = step / 40.0;
            double sum[3] = {0, 0, 0};
            double weights = 0.0;
            for (int i = 0; i < basisCount; ++i) {
                const double n = CoxDeBoor(knots, i, s.degree, t, basisCount - 1);
                weights += n;
                const double* p = curve.ControlPoint(curve.BasisControl(i));
                for (int c = 0; c < 3; ++c)
                    sum[c] += n * p[c];
            }
            // Inside the range the basis functions add up to 1. If this fails, the knots or the
            // basis count are wrong, and the position check below says nothing about the
            // evaluation.
            EXPECT_NEAR(weights, 1.0, 1e-12) << t;
            double got[3];
            curve.Position(t, got);
            EXPECT_LT(Dist3(got, sum), 1e-11) << t;
        }
    }
}

TEST(BSplineCurve, OpenCurveInterpolatesItsEndControlPoints)
{
    std::mt19937 rng(5);
    for (int degree = 1; degree <= 5; ++degree) {
        // Three more points than the degree give two inner knots, so the curve has three spans and
        // its ends belong to different ones.
        const int n = degree + 3;
        const std::vector<double> ctrl = RandomPoints(rng, n, 3);
        const BSplineCurve<double, 3> curve(n, ctrl.data(), degree, false, true);
        double a[3], b[3];
        curve.Position(0.0, a);
        curve.Position(1.0, b);
        EXPECT_LT(Dist3(a, &ctrl[0]), 1e-12) << degree;
        EXPECT_LT(Dist3(b, &ctrl[static_cast<std::size_t>(n - 1) * 3]), 1e-12) << degree;
    }
}

// With knots 0, 0, 1/3, 2/3, 1, 1 the curve passes through point i at t = i/3. At 0.5 it is
// halfway between (1, 0, 0) and (1, 2, 0), which is (1, 1, 0).
TEST(BSplineCurve, DegreeOneOpenCurveIsTheControlPolygon)
{
    const double ctrl[] = {0, 0, 0, 1, 0, 0, 1, 2, 0, 4, 2, 2};
    const BSplineCurve<double, 3> curve(4, ctrl, 1, false, true);
    double p[3];
    curve.Position(1.0 / 3.0, p);
    EXPECT_LT(Dist3(p, ctrl + 3), 1e-12);
    curve.Position(0.5, p);
    const double mid[] = {1, 1, 0};
    EXPECT_LT(Dist3(p, mid), 1e-12);
}

TEST(BSplineCurve, LoopsCloseAndPeriodicLoopsCloseSmoothly)
{
    std::mt19937 rng(7);
    for (const Shape& s : kShapes) {
        if (!s.loop)
            continue;
        SCOPED_TRACE(testing::Message() << s.count << " points, degree " << s.degree
                                        << (s.open ? " open" : " periodic"));
        const std::vector<double> ctrl = RandomPoints(rng, s.count, 3);
        const BSplineCurve<double, 3> curve(s.count, ctrl.data(), s.degree, true, s.open);
        double a[3], b[3];
        curve.Position(0.0, a);
        curve.Position(1.0, b);
        EXPECT_LT(Dist3(a, b), 1e-12);
        // A loop with clamped knots closes by returning to its first control point and may have a
        // corner there, so only the position is checked and the tangent comparison is skipped.
        if (s.open) {
            EXPECT_LT(Dist3(a, ctrl.data()), 1e-12);
            continue;
        }
        // One-sided difference quotients agree across the joint.
        const double h = 1e-6;
        double a1[3], b1[3];
        curve.Position(h, a1);
        curve.Position(1.0 - h, b1);
        // The quotient leaving the start is compared with the one arriving at the end. The
        // tolerance grows with the slope, because random points up to 10 in size give steep curves
        // and a one-sided quotient has an error proportional to h.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR((a1[c] - a[c]) / h, (b[c] - b1[c]) / h, 1e-3 * (1 + std::abs(a1[c] - a[c]) / h));
    }
}

TEST(BSplineCurve, MovingAReusedControlPointKeepsTheLoopClosed)
{
    std::mt19937 rng(8);
    const std::vector<double> ctrl = RandomPoints(rng, 5, 3);
    BSplineCurve<double, 3> curve(5, ctrl.data(), 3, true, false);
    // Point 0 serves both ends of the loop. If the setter changed just one of its uses, the
    // positions at 0 and 1 would move apart.
    const double moved[] = {20, -3, 4};
    curve.SetControlPoint(0, moved);
    double a[3], b[3];
    curve.Position(0.0, a);
    curve.Position(1.0, b);
    EXPECT_LT(Dist3(a, b), 1e-12);
    EXPECT_EQ(curve.ControlPoint(0)[0], 20.0);
}

TEST(BSplineCurve, FloatCurveFollowsTheDoubleCurve)
{
    const double ctrlD[] = {0, 0, 1, 2, 3, 1, 4, 0, 6, 2};
    float ctrlF[10];
    // The coordinates are small integers, which float holds exactly, so a difference between the
    // two curves comes from the parameter and the evaluation and not from the input.
    for (int i = 0; i < 10; ++i)
        ctrlF[i] = static_cast<float>(ctrlD[i]);
    const BSplineCurve<double, 2> d(5, ctrlD, 3, false, true);
    const BSplineCurve<float, 2> f(5, ctrlF, 3, false, true);
    for (int step = 0; step <= 10; ++step) {
        double pd[2];
        float pf[2];
        d.Position(step / 10.0, pd);
        f.Position(step / 10.0f, pf);
        EXPECT_NEAR(pf[0], pd[0], 1e-5);
        EXPECT_NEAR(pf[1], pd[1], 1e-5);
    }
}

TEST(BSplineCurve, CoordinateIsThePositionsCoordinateBitForBit)
{
    // Inverse searches evaluate one coordinate alone; they must land on the
    // very floats a full evaluation gives, on every kind of curve and at
    // knots, ends and clamped parameters alike.
    std::mt19937 rng(11);
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(testing::Message() << s.count << " points, degree " << s.degree << (s.loop ? " loop" : "")
                                        << (s.open ? " open" : " periodic"));
        const std::vector<double> ctrlD = RandomPoints(rng, s.count, 2);
        const std::vector<float> ctrl(ctrlD.begin(), ctrlD.end());
        const BSplineCurve<float, 2> curve(s.count, ctrl.data(), s.degree, s.loop, s.open);
        std::vector<float> ts = {-0.5f, 0.0f, 1.0f, 1.5f, std::numeric_limits<float>::quiet_NaN()};
        // For periodic knots this adds values below 0 and above 1, so clamping is also exercised
        // at exact knot values.
        for (int i = 0; i < curve.Knots().KnotCount(); ++i)
            ts.push_back(curve.Knots().Knot(i));
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        for (int i = 0; i < 200; ++i)
            ts.push_back(u(rng));
        for (float t : ts) {
            float p[2];
            curve.Position(t, p);
            // Exact equality is intended: a tolerance would hide a second evaluation path that
            // rounds in another order.
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ(curve.Coordinate(t, c), p[c]) << "t " << t << ", coordinate " << c;
        }
    }
}

TEST(CoordinateLanes, EachLaneIsTheCurvesCoordinateBitForBit)
{
    // Curves of one degree but of other counts and knot kinds share the
    // lanes, each lane at its own parameter: every lane must give the float
    // the curve's own evaluation gives, at knots, ends, clamped parameters
    // and NaN, and in lanes left unused by fewer curves.
    std::mt19937 rng(13);
    for (int degree = 1; degree <= 4; ++degree) {
        std::vector<std::unique_ptr<BSplineCurve<float, 2>>> curves;
        // The lanes accept curves of a single degree only, so the shapes are grouped by degree
        // first.
        for (const Shape& s : kShapes)
            if (s.degree == degree) {
                const std::vector<double> ctrlD = RandomPoints(rng, s.count, 2);
                const std::vector<float> ctrl(ctrlD.begin(), ctrlD.end());
                curves.push_back(std::make_unique<BSplineCurve<float, 2>>(s.count, ctrl.data(), s.degree, s.loop, s.open));
            }
        // Steps of 3 with groups of up to 4 produce partly filled groups. The six cubic shapes
        // give groups of 4 and 3, degrees 1 and 2 give 2, and degree 4 gives 1, so each fill from
        // one to four lanes occurs.
        for (std::size_t first = 0; first < curves.size(); first += 3) {
            const int count = static_cast<int>(std::min<std::size_t>(curves.size() - first, 4));
            const BSplineCurve<float, 2>* lane[4] = {};
            for (int l = 0; l < count; ++l)
                lane[l] = curves[first + static_cast<std::size_t>(l)].get();
            // The last argument picks the coordinate to evaluate, here the second, and has to
            // match the 1 passed to Coordinate below.
            const CoordinateLanes lanes(lane, count, 1);
            ASSERT_EQ(lanes.Degree(), degree);
            std::vector<float> ts[4];
            std::uniform_real_distribution<float> u(-0.1f, 1.1f);
            for (int l = 0; l < count; ++l) {
                ts[l] = {-0.5f, 0.0f, 1.0f, 1.5f, std::numeric_limits<float>::quiet_NaN()};
                for (int i = 0; i < lane[l]->Knots().KnotCount(); ++i)
                    ts[l].push_back(lane[l]->Knots().Knot(i));
            }
            // The first 40 rounds walk the lists of special parameters, shifted by one per lane so
            // that neighbouring lanes hold different ones, such as NaN beside 0. The list of the
            // 9-point cubic has 5 + 13 = 18 entries and is walked twice. Later rounds are random
            // and reach a little outside 0 to 1.
            for (int round = 0; round < 300; ++round) {
                FloatLanes t;
                for (int l = 0; l < 4; ++l) {
                    const std::vector<float>& own = ts[l < count ? l : 0];
                    t[l] = round < 40 ? own[static_cast<std::size_t>(round + l) % own.size()] : u(rng);
                }
                const FloatLanes out = lanes.Evaluate(t);
                for (int l = 0; l < 4; ++l) {
                    // An unused lane must behave as lane 0's curve at the unused lane's own
                    // parameter.
                    const float expect = lane[l < count ? l : 0]->Coordinate(t[l], 1);
                    // Comparing bytes also tells -0 from +0, which == would treat as equal.
                    ASSERT_EQ(std::memcmp(&out[l], &expect, sizeof expect), 0)
                        << "degree " << degree << ", lane " << l << ", t " << t[l] << ": " << out[l] << " against "
                        << expect;
                }
            }
        }
    }
}

TEST(CoordinateLanes, RefusesMixedDegreesAndBadCounts)
{
    // Nine points carry at most degree 8, and the curve named high must itself be valid, since it
    // is built outside any EXPECT_THROW. Raising MaxDegree above 7 therefore needs more points
    // here.
    const float ctrl[18] = {};
    const BSplineCurve<float, 2> cubic(9, ctrl, 3, false, true), quadratic(9, ctrl, 2, false, true),
        high(9, ctrl, CoordinateLanes::MaxDegree + 1, false, true);
    const BSplineCurve<float, 2>* mixed[2] = {&cubic, &quadratic};
    EXPECT_THROW(CoordinateLanes(mixed, 2, 0), std::invalid_argument);
    EXPECT_THROW(CoordinateLanes(mixed, 0, 0), std::invalid_argument);
    // The array holds two pointers, so a count of 5 has to be refused before any entry is read.
    EXPECT_THROW(CoordinateLanes(mixed, 5, 0), std::invalid_argument);
    const BSplineCurve<float, 2>* tooHigh[1] = {&high};
    EXPECT_THROW(CoordinateLanes(tooHigh, 1, 0), std::invalid_argument);
    const BSplineCurve<float, 2>* none[1] = {nullptr};
    EXPECT_THROW(CoordinateLanes(none, 1, 0), std::invalid_argument);
}

TEST(BSplineCurve, RefusesBadArguments)
{
    const double ctrl[12] = {};
    // The extra parentheses keep the comma of the template arguments from splitting the macro's
    // arguments.
    EXPECT_THROW((BSplineCurve<double, 3>(4, nullptr, 3, false, true)), std::invalid_argument);
    // One point reused once would give the two that degree 1 needs, so this is refused because a
    // loop needs more than one point, not because of the degree.
    EXPECT_THROW((BSplineCurve<double, 3>(1, ctrl, 1, true, true)), std::invalid_argument);
    EXPECT_THROW((BSplineCurve<double, 3>(-4, ctrl, 1, false, true)), std::invalid_argument);
    EXPECT_THROW((BSplineCurve<double, 3>(4, ctrl, 0, false, true)), std::invalid_argument);
    EXPECT_THROW((BSplineCurve<double, 3>(3, ctrl, 3, false, true)), std::invalid_argument);
    // A closed open-knot curve reuses one point only: 2 + 1 is not enough for degree 3.
    EXPECT_THROW((BSplineCurve<double, 3>(2, ctrl, 3, true, true)), std::invalid_argument);

    BSplineCurve<double, 3> curve(4, ctrl, 3, false, true);
    // A bad index raises out_of_range, while bad constructor arguments raise invalid_argument.
    // Both the first index past the end and a negative one are tried.
    EXPECT_THROW(curve.ControlPoint(4), std::out_of_range);
    EXPECT_THROW(curve.SetControlPoint(-1, ctrl), std::out_of_range);
}

TEST(BSplineSurface, IsoLinesAreTheCurvesThroughTheCurvePoints)
{
    // S(u, v) along a fixed v is the U curve over the points that the V
    // curves of each grid row reach at v: tensor-product evaluation by
    // basis sums checked against nested de Boor curves.
    struct Case {
        int nU, nV, dU, dV;
        bool loopU, loopV, openU, openV;
    };
    // Together the cases mix degrees, loops and knot kinds between the two directions, and three
    // of the four grids have unequal counts, so swapping U and V anywhere would show.
    const Case cases[] = {
        {4, 5, 3, 2, false, false, true, true},
        {6, 4, 2, 3, true, false, false, true},
        {5, 6, 3, 3, false, true, true, false},
        {4, 4, 1, 2, true, true, true, false},
    };
    std::mt19937 rng(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nU << "x" << c.nV);
        const std::vector<double> grid = RandomPoints(rng, c.nU * c.nV, 3);
        std::vector<const double*> rows;
        // Row i belongs to U index i and holds its nV points one after another, so consecutive
        // rows start nV * 3 values apart.
        for (int i = 0; i < c.nU; ++i)
            rows.push_back(&grid[static_cast<std::size_t>(i) * c.nV * 3]);
        const BSplineSurface<double> surface(c.nU, c.nV, rows.data(), c.dU, c.dV, c.loopU, c.loopV,
                                             c.openU, c.openV);
        for (double v : {0.0, 0.3, 0.77, 1.0}) {
            // Each row is reduced to the single point its V curve reaches at v. These nU points
            // are then the control points of the U curve.
            std::vector<double> across(static_cast<std::size_t>(c.nU) * 3);
            for (int i = 0; i < c.nU; ++i) {
                const BSplineCurve<double, 3> row(c.nV, rows[static_cast<std::size_t>(i)], c.dV,
                                                  c.loopV, c.openV);
                row.Position(v, &across[static_cast<std::size_t>(i) * 3]);
            }
            const BSplineCurve<double, 3> iso(c.nU, across.data(), c.dU, c.loopU, c.openU);
            for (double u : {0.0, 0.1, 0.5, 0.92, 1.0}) {
                double s[3], q[3];
                surface.Position(u, v, s);
                iso.Position(u, q);
                EXPECT_LT(Dist3(s, q), 1e-11) << u << ", " << v;
            }
        }
    }
}

TEST(BSplineSurface, SetControlPointMovesTheSurfaceNearIt)
{
    std::vector<float> grid(3 * 3 * 3, 0.0f);
    // Control point (i, j) is placed at (i, j, 0), a flat grid on which each position can be
    // worked out by hand.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            grid[static_cast<std::size_t>(i * 3 + j) * 3] = static_cast<float>(i);
            grid[static_cast<std::size_t>(i * 3 + j) * 3 + 1] = static_cast<float>(j);
        }
    const float* rows[] = {&grid[0], &grid[9], &grid[18]};
    BSplineSurface<float> surface(3, 3, rows, 2, 2, false, false, true, true);
    float p[3];
    // The quadratic basis at 0.5 weighs 1/4, 1/2, 1/4, so x is 0 * 1/4 + 1 * 1/2 + 2 * 1/4 = 1,
    // and y likewise.
    surface.Position(0.5f, 0.5f, p);
    EXPECT_NEAR(p[0], 1.0f, 1e-6f);
    EXPECT_NEAR(p[1], 1.0f, 1e-6f);
    EXPECT_EQ(p[2], 0.0f);

    const float lifted[] = {1.0f, 1.0f, 8.0f};
    surface.SetControlPoint(1, 1, lifted);
    EXPECT_EQ(surface.ControlPoint(1, 1)[2], 8.0f);
    surface.Position(0.5f, 0.5f, p);
    EXPECT_NEAR(p[2], 8.0f * 0.25f, 1e-6f);  // the middle basis weighs 1/2 in each direction
    surface.Position(0.0f, 0.0f, p);
    EXPECT_EQ(p[2], 0.0f);  // the clamped corner stays on its control point

    EXPECT_THROW(surface.SetControlPoint(3, 0, lifted), std::out_of_range);
    EXPECT_THROW(surface.ControlPoint(0, -1), std::out_of_range);
}

TEST(BSplineSurface, SharedBasisGivesEachSurfaceItsOwnPosition)
{
    // Two surfaces of one shape located once: each reads its own control
    // points through the shared basis, exactly as its own evaluation does.
    std::mt19937 rng(7);
    std::vector<double> a = RandomPoints(rng, 5 * 4, 3), b = RandomPoints(rng, 5 * 4, 3);
    std::vector<float> fa(a.begin(), a.end()), fb(b.begin(), b.end());
    std::vector<const float*> rowsA, rowsB;
    for (int i = 0; i < 5; ++i) {
        // A row is 4 points of 3 floats, hence the stride of 12.
        rowsA.push_back(&fa[static_cast<std::size_t>(i) * 12]);
        rowsB.push_back(&fb[static_cast<std::size_t>(i) * 12]);
    }
    BSplineSurface<float> first(5, 4, rowsA.data(), 3, 3, false, false, true, true);
    BSplineSurface<float> second(5, 4, rowsB.data(), 3, 3, false, false, true, true);
    for (float u : {0.0f, 0.13f, 0.5f, 0.77f, 1.0f})
        for (float v : {0.0f, 0.31f, 0.9f, 1.0f}) {
            // The basis is located through the first surface only and then used for both, which
            // works because they agree in counts, degrees, loops and knots.
            SurfaceBasis<float> basis;
            first.Locate(u, v, basis);
            float shared[3], own[3];
            for (const BSplineSurface<float>* s : {&first, &second}) {
                s->Position(basis, shared);
                s->Position(u, v, own);
                for (int c = 0; c < 3; ++c)
                    EXPECT_EQ(shared[c], own[c]);
            }
            // Both in one pass: the same floats.
            float pair[2][3], ownFirst[3], ownSecond[3];
            first.Positions(basis, second, pair[0], pair[1]);
            first.Position(u, v, ownFirst);
            second.Position(u, v, ownSecond);
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(pair[0][c], ownFirst[c]);
                EXPECT_EQ(pair[1][c], ownSecond[c]);
            }
        }
    // The counts are swapped to 4 by 5. Each row now reads 15 floats, and the last one ends at 36
    // + 15 = 51 of the 60 in fa, so the borrowed rows stay inside the buffer.
    BSplineSurface<float> other(4, 5, rowsA.data(), 3, 3, false, false, true, true);
    SurfaceBasis<float> basis;
    first.Locate(0.5f, 0.5f, basis);
    float out[3], otherOut[3];
    EXPECT_THROW(other.Position(basis, out), std::invalid_argument);
    EXPECT_THROW(first.Positions(basis, other, out, otherOut), std::invalid_argument);
    // A basis located on a loop has spans past the last control row of a
    // surface of the same counts that is none.
    BSplineSurface<float> loop(5, 4, rowsA.data(), 3, 3, true, false, false, true);
    // A parameter near the end is needed: near 0 the loop's basis uses only rows that the other
    // surface has too.
    loop.Locate(0.99f, 0.5f, basis);
    EXPECT_THROW(first.Position(basis, out), std::invalid_argument);
}

TEST(BSplineSurface, RefusesBadArguments)
{
    const double row[9] = {};
    // Only the three-row case reaches the null entry. The two-row cases below must fail on their
    // counts and degrees alone.
    const double* rows[] = {row, row, nullptr};
    EXPECT_THROW(BSplineSurface<double>(3, 3, nullptr, 1, 1, false, false, true, true),
                 std::invalid_argument);
    EXPECT_THROW(BSplineSurface<double>(3, 3, rows, 1, 1, false, false, true, true),
                 std::invalid_argument);
    EXPECT_THROW(BSplineSurface<double>(2, 3, rows, 2, 1, false, false, true, true),
                 std::invalid_argument);
    EXPECT_THROW(BSplineSurface<double>(2, 1, rows, 1, 1, false, false, true, true),
                 std::invalid_argument);
}

TEST(BezierCurve, QuadraticPositionAndDerivative)
{
    // These points give x = 2t and y = 4t(1 - t), with derivative (2, 4 - 8t). That yields (1, 1)
    // at 0.5 and slopes of (2, 4) at 0 and (2, 0) at 0.5.
    const double ctrl[] = {0, 0, 1, 2, 2, 0};
    const BezierCurve<double, 2> curve(2, ctrl);
    double p[2], d[2];
    curve.Position(0.5, p);
    EXPECT_DOUBLE_EQ(p[0], 1.0);
    EXPECT_DOUBLE_EQ(p[1], 1.0);
    curve.Derivative(0.0, d);
    EXPECT_DOUBLE_EQ(d[0], 2.0);
    EXPECT_DOUBLE_EQ(d[1], 4.0);
    curve.Derivative(0.5, d);
    EXPECT_DOUBLE_EQ(d[0], 2.0);
    EXPECT_DOUBLE_EQ(d[1], 0.0);
    curve.Position(1.0, p);
    EXPECT_DOUBLE_EQ(p[0], 2.0);
    EXPECT_DOUBLE_EQ(p[1], 0.0);
}

TEST(BezierCurve, DerivativeMatchesDifferenceQuotients)
{
    std::mt19937 rng(21);
    // The constructor takes the degree and not the point count, so degree 4 reads five points.
    const std::vector<double> ctrl = RandomPoints(rng, 5, 3);
    const BezierCurve<double, 3> curve(4, ctrl.data());
    const double h = 1e-6;
    for (double t : {0.1, 0.4, 0.75}) {
        double a[3], b[3], d[3];
        curve.Position(t - h, a);
        curve.Position(t + h, b);
        curve.Derivative(t, d);
        // The central quotient has an error of order h squared, so rounding in the division by 2h
        // matters more; the tolerance leaves room for both and grows with the derivative.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(d[c], (b[c] - a[c]) / (2 * h), 1e-5 * (1 + std::abs(d[c])));
    }
    EXPECT_THROW((BezierCurve<double, 3>(0, ctrl.data())), std::invalid_argument);
    EXPECT_THROW((BezierCurve<double, 3>(2, nullptr)), std::invalid_argument);
}

TEST(BSplineFit, ReproducesASampledKnownSpline)
{
    std::mt19937 rng(13);
    // {4, 2, 4} has as many samples as controls, the fewest the fit accepts, so it interpolates.
    // {6, 5, 30} has degree + 1 controls and therefore a single span.
    const struct {
        int controls, degree;
        long samples;
    } cases[] = {{8, 3, 50}, {4, 2, 4}, {12, 3, 1000}, {6, 5, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.controls << " controls, degree " << c.degree);
        const std::vector<double> ctrl = RandomPoints(rng, c.controls, 3);
        const BSplineCurve<double, 3> known(c.controls, ctrl.data(), c.degree, false, true);
        std::vector<double> samples(static_cast<std::size_t>(c.samples) * 3);
        // Sample k is taken at k / (samples - 1), evenly spaced with both ends included. The known
        // curve can be recovered only if the fit assigns its samples the same parameters and uses
        // the same knots.
        for (long k = 0; k < c.samples; ++k)
            known.Position(static_cast<double>(k) / static_cast<double>(c.samples - 1),
                           &samples[static_cast<std::size_t>(k) * 3]);
        const BSplineFit<double> fit(3, c.samples, samples.data(), c.degree, c.controls);
        ASSERT_EQ(fit.ControlCount(), c.controls);
        for (int i = 0; i < c.controls; ++i)
            EXPECT_LT(Dist3(fit.ControlData() + i * 3, &ctrl[static_cast<std::size_t>(i) * 3]), 1e-8)
                << i;
        double a[3], b[3];
        // 0.37 is not a sample parameter in any of the cases, so this tests the fit between
        // samples and its own evaluation as well as its control points.
        fit.Position(0.37, a);
        known.Position(0.37, b);
        EXPECT_LT(Dist3(a, b), 1e-8);
    }
}

TEST(BSplineFit, FitsALineExactlyInAnyDimension)
{
    // Samples along a straight line in 1 and 4 dimensions: a spline
    // reproduces linear functions, so the fit lies on the line.
    const long n = 20;
    std::vector<double> samples(static_cast<std::size_t>(n) * 4);
    // Coordinate c is (c + 1) * t - c, so each one has its own slope and offset and mixed-up
    // coordinates would show. For c = 2 at t = 0.25 the value is 0.75 - 2 = -1.25.
    for (long k = 0; k < n; ++k)
        for (int c = 0; c < 4; ++c)
            samples[static_cast<std::size_t>(k) * 4 + c] = (c + 1) * static_cast<double>(k) / (n - 1) - c;
    const BSplineFit<double> fit4(4, n, samples.data(), 3, 6);
    double p[4];
    fit4.Position(0.25, p);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(p[c], (c + 1) * 0.25 - c, 1e-10);

    std::vector<float> line(static_cast<std::size_t>(n));
    for (long k = 0; k < n; ++k)
        line[static_cast<std::size_t>(k)] = 3.0f * static_cast<float>(k) / (n - 1);
    // In one dimension the samples are bare floats running from 0 to 3, so the middle of the fit
    // is 1.5.
    const BSplineFit<float> fit1(1, n, line.data(), 2, 5);
    float q;
    fit1.Position(0.5f, &q);
    EXPECT_NEAR(q, 1.5f, 1e-5f);
}

TEST(BSplineFit, RefusesBadArgumentsAndUnsolvableSamples)
{
    std::vector<double> samples(30, 1.0);
    EXPECT_THROW(BSplineFit<double>(3, 10, nullptr, 3, 5), std::invalid_argument);
    EXPECT_THROW(BSplineFit<double>(0, 10, samples.data(), 3, 5), std::invalid_argument);
    EXPECT_THROW(BSplineFit<double>(3, 10, samples.data(), 0, 5), std::invalid_argument);
    // Three controls are too few for degree 3, and in the next call four samples are too few to
    // determine five controls.
    EXPECT_THROW(BSplineFit<double>(3, 10, samples.data(), 3, 3), std::invalid_argument);
    EXPECT_THROW(BSplineFit<double>(3, 4, samples.data(), 3, 5), std::invalid_argument);
    EXPECT_THROW(BSplineFit<double>(3, -1, samples.data(), 3, 5), std::invalid_argument);
    // The counts, degree and pointer are all valid here, so the NaN, the y of the third sample,
    // must be caught in the fitting itself. That is reported as runtime_error, which separates bad
    // data from bad arguments.
    samples[7] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(BSplineFit<double>(3, 10, samples.data(), 3, 5), std::runtime_error);
}
