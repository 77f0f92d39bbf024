/*
 * Compares numbers, points and vectors within a tolerance, and holds the process-wide tolerances
 * behind the Util1 accessors. A tolerance argument of 0 is resolved from these globals at the time
 * of the call, so a setter affects later comparisons only. Relative tests divide a difference by a
 * magnitude, with null thresholds or zero tests keeping that divisor away from 0; absolute tests
 * on points work on squared distances. The XY-plane variants settle their limits here and leave
 * the geometry to PlaneCmp.
 */
#include "core/runtime/Cmp.h"

#include <cfloat>
#include <cmath>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/PlaneCmp.h"
#include "core/runtime/Util1.h"

namespace {

// The process-wide tolerances. They are constant-initialised, so they hold
// their defaults before any code of the library runs; they are set before
// work starts and only read while algorithms run.
float g_AbsoluteAccuracy = 1e-5f;
// Kept in step with g_AbsoluteAccuracy by AbsoluteAccuracySet, so the two must not be written
// separately.
float g_AbsoluteAccuracySquare = 1e-5f * 1e-5f;
float g_RelativeAccuracy = 1e-12f;
float g_RelativeAccuracyFloat = 1e-5f;
double g_NullThreshold = 1e-100;
float g_NullThresholdFloat = 1e-30f;

double LargestAbs(double x, double y, double z)
{
    return std::fmax(std::fabs(x), std::fmax(std::fabs(y), std::fabs(z)));
}

// Not symmetric: only a supplies the scale. With a = (1000, 0, 0), b = (1000, 0, 1e-10) and the
// default 1e-12, the z quotients differ by 1e-13, so the points are equal. A NaN quotient, as from
// an infinite coordinate of a, fails its test and gives 0.
long EqualScaled(double ax, double ay, double az, double bx, double by, double bz, float rel)
{
    if (rel == 0.0f)
        rel = g_RelativeAccuracy;
    const double m = LargestAbs(ax, ay, az);
    // Nothing to scale by, so a zero a equals only an exactly zero b, whatever rel is.
    if (m == 0.0)
        return LargestAbs(bx, by, bz) == 0.0 ? 1 : 0;
    // Still 0 only when the relative default itself was set to 0; the absolute accuracy then
    // bounds the scaled differences.
    if (rel == 0.0f)
        rel = g_AbsoluteAccuracy;
    // The same finite point (the meshers compare a point with its own copy
    // most of the time): the quotients below would all be 0.
    if (ax == bx && ay == by && az == bz && m <= DBL_MAX)
        return rel > 0.0f ? 1 : 0;
    return (std::fabs(ax / m - bx / m) < rel && std::fabs(ay / m - by / m) < rel &&
            std::fabs(az / m - bz / m) < rel)
               ? 1
               : 0;
}

}  // namespace

void Util1::AbsoluteAccuracySet(float a)
{
    // Zero and negative values are ignored and the former accuracy stays.
    if (a <= 0.0f)
        return;
    g_AbsoluteAccuracy = a;
    g_AbsoluteAccuracySquare = a * a;
}

float Util1::AbsoluteAccuracyGet() { return g_AbsoluteAccuracy; }
float Util1::AbsoluteAccuracyGetSquare() { return g_AbsoluteAccuracySquare; }
void Util1::RelativeAccuracySet(float r) { g_RelativeAccuracy = r; }
float Util1::RelativeAccuracyGet() { return g_RelativeAccuracy; }
void Util1::RelativeAccuracyFloatSet(float r) { g_RelativeAccuracyFloat = r; }
float Util1::RelativeAccuracyFloatGet() { return g_RelativeAccuracyFloat; }
void Util1::NullThresholdSet(double t) { g_NullThreshold = t; }
double Util1::NullThresholdGet() { return g_NullThreshold; }
void Util1::NullThresholdFloatSet(float t) { g_NullThresholdFloat = t; }
float Util1::NullThresholdFloatGet() { return g_NullThresholdFloat; }

// The divisor is about twice either value when they are close: 1 and 1.00001 give 1e-5 / 2, or
// 5e-6, which is equal under the default 1e-5. Values of opposite sign give a quotient of at least
// 1.
long Cmp::EqualR(float a, float b, float rel)
{
    const float d = std::fabs(a - b);
    // Has to come before the sum test: two zeros have a null sum as well, yet are equal.
    if (d < g_NullThresholdFloat)
        return 1;
    const float s = std::fabs(a + b);
    if (s < g_NullThresholdFloat)
        return 0;
    if (rel == 0.0f)
        rel = g_RelativeAccuracyFloat;
    return d / s < rel ? 1 : 0;
}

long Cmp::EqualR(double a, double b, float rel)
{
    const double d = std::fabs(a - b);
    if (d < g_NullThreshold)
        return 1;
    const double s = std::fabs(a + b);
    if (s < g_NullThreshold)
        return 0;
    if (rel == 0.0f)
        rel = g_RelativeAccuracy;
    return d / s < rel ? 1 : 0;
}

long Cmp::EqualR(const GPointDouble& a, const GPointDouble& b, float rel)
{
    return EqualScaled(a.x, a.y, a.z, b.x, b.y, b.z, rel);
}

long Cmp::EqualR(const GVector3& a, const GVector3& b, float rel)
{
    return EqualScaled(a.x, a.y, a.z, b.x, b.y, b.z, rel);
}

long Cmp::EqualA(const GPointDouble& a, const GPointDouble& b, float tol)
{
    // Squared in double, to match the squared distance without taking a root.
    const double limit = tol == 0.0f ? double(g_AbsoluteAccuracySquare) : double(tol) * double(tol);
    return GPointDouble::DistSquare(a, b) < limit ? 1 : 0;
}

long Cmp::EqualA2D(const GPointDouble& a, const GPointDouble& b, float tol)
{
    const double limit = tol == 0.0f ? double(g_AbsoluteAccuracySquare) : double(tol) * double(tol);
    return PlaneCmp::Equal(a, b, limit) ? 1 : 0;
}

long Cmp::EqualA(double a, double b, float tol)
{
    if (tol == 0.0f)
        tol = g_AbsoluteAccuracy;
    // Strict: a difference of exactly tol is not equal.
    return std::fabs(a - b) < tol ? 1 : 0;
}

long Cmp::Aligned3D(const GPointDouble& a, const GPointDouble& b, const GPointDouble& c, float tol)
{
    const GVector3 ab = b - a;
    const GVector3 ac = c - a;
    const double ab2 = ab.SquareNorm();
    const double ac2 = ac.SquareNorm();
    // These are squared lengths, so the default 1e-100 means a length below 1e-50. The test also
    // keeps the division below from a zero divisor.
    if (ab2 < g_NullThreshold || ac2 < g_NullThreshold)
        return 1;
    if (tol == 0.0f)
        tol = g_RelativeAccuracy;
    // The vector built from ab and ac is their cross product, whose squared length over ab2 * ac2
    // is the squared sine. The default 1e-12 therefore allows an angle of about 1e-6 radians, and
    // b and c may lie on opposite sides of a.
    return GVector3(ab, ac).SquareNorm() / (ab2 * ac2) < tol ? 1 : 0;
}

long Cmp::Aligned2D(const GPointDouble& a, const GPointDouble& b, const GPointDouble& c, float tol)
{
    return PlaneCmp::Aligned(a, b, c, g_NullThreshold, tol == 0.0f ? g_RelativeAccuracy : tol) ? 1 : 0;
}
