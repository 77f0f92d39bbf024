/*
 * Builds difference and normal vectors from points, compares them within tolerances, scales them
 * to unit length and packs unit vectors into integer codes. The normalising methods turn vectors
 * shorter than the null threshold into zeros instead of dividing by their length. NormalCompress
 * and NormalUncompress share one bit layout and must change together; each relies on one of the
 * two polynomial fits.
 */
#include "core/runtime/GVector3.h"

#include <cmath>
#include <cstdint>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/Util1.h"

VTN_BLOCKPOOL_DEFINE(GVector3, 1024)

GVector3::GVector3(const GPointDouble& p1, const GPointDouble& p2) : x(p2.x - p1.x), y(p2.y - p1.y), z(p2.z - p1.z) {}

// Both sides widen to double before the subtraction, so it is not rounded to float.
GVector3::GVector3(const GPointSimple& p1, const GPointSimple& p2)
    : x(double(p2.x) - double(p1.x)), y(double(p2.y) - double(p1.y)), z(double(p2.z) - double(p1.z))
{
}

GVector3::GVector3(const GPointDouble& p1, const GPointDouble& p2, const GPointDouble& p3, int normed)
{
    SetNormal(p1, p2, p3, normed);
}

GVector3::operator GPointDouble() const { return GPointDouble(x, y, z); }

void GVector3::Init(const GPointDouble& p1, const GPointDouble& p2)
{
    x = p2.x - p1.x;
    y = p2.y - p1.y;
    z = p2.z - p1.z;
}

GPointDouble GVector3::operator+(const GPointDouble& p) const { return GPointDouble(x + p.x, y + p.y, z + p.z); }

// Without normed the length is twice the triangle's area: (0,0,0), (1,0,0), (0,1,0) give (0,0,1).
// Collinear points give a null vector, which SetNormed sets to zeros.
GVector3& GVector3::SetNormal(const GPointDouble& p1, const GPointDouble& p2, const GPointDouble& p3, int normed)
{
    Cross3D(GVector3(p1, p2), GVector3(p1, p3));
    if (normed)
        SetNormed();
    return *this;
}

GVector3 GVector3::GetNormal(const GPointDouble& p1, const GPointDouble& p2, const GPointDouble& p3, int normed)
{
    return GVector3(p1, p2, p3, normed);
}

double GVector3::Norm() const { return std::sqrt(x * x + y * y + z * z); }

bool GVector3::operator==(const GVector3& other) const
{
    return GPointDouble(x, y, z) == GPointDouble(other.x, other.y, other.z);
}

long GVector3::ProdScalPerp(double& dot, const GVector3& a, const GVector3& b, float tol)
{
    const double null = Util1::NullThresholdGet();
    const double ma = a.MaxAbsCoord();
    const double mb = b.MaxAbsCoord();
    if (ma < null || mb < null) {
        dot = 0.0;
        return 1;
    }
    if (tol == 0.0f)
        tol = Util1::RelativeAccuracyGet();
    dot = a * b;
    // Sizes here are largest coordinates, not lengths: a = (2,0,0) and b = (0.003,3,0) give 0.006
    // / (2 * 3) = 0.001, which is compared with tol. The null test above keeps the divisor from
    // being zero.
    return std::fabs(dot) / (ma * mb) < tol ? 1 : 0;
}

GVector3& GVector3::SetNormed()
{
    const double length = Norm();
    if (length < Util1::NullThresholdGet())
        x = y = z = 0.0;
    else
        *this /= length;
    return *this;
}

void GVector3::SetNormed(float v[3])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length < Util1::NullThresholdFloatGet()) {
        v[0] = v[1] = v[2] = 0.0f;
        return;
    }
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
}

GVector3& GVector3::SetNormed2D()
{
    const double length = std::sqrt(x * x + y * y);
    if (length < Util1::NullThresholdGet()) {
        x = y = 0.0;
    } else {
        x /= length;
        y /= length;
    }
    return *this;
}

void GVector3::SetNormed2D(float v[2])
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    if (length < Util1::NullThresholdFloatGet()) {
        v[0] = v[1] = 0.0f;
        return;
    }
    v[0] /= length;
    v[1] /= length;
}

namespace {

// Arc cosine on [0, 1] by the eight-term polynomial fit
// acos(t) = sqrt(1 - t) (a0 + a1 t + ... + a7 t^7), error below 2e-8.
float AcosPoly(float t)
{
    // A t above 1 would put a negative number under the square root below, so callers clamp first.
    const float p = 1.5707963050f +
                    t * (-0.2145988016f +
                         t * (0.0889789874f +
                              t * (-0.0501743046f +
                                   t * (0.0308918810f + t * (-0.0170881256f + t * (0.0066700901f + t * -0.0012624911f))))));
    return std::sqrt(1.0f - t) * p;
}

// Cosine on [0, pi/2] by the even polynomial
// 1 + a2 t^2 + a4 t^4 + a6 t^6 + a8 t^8 + a10 t^10, error below 2e-9.
double CosPoly(double t)
{
    const double u = t * t;
    return 1.0 + u * (-0.4999999963 + u * (0.0416666418 + u * (-0.0013888397 + u * (0.0000247609 + u * -0.0000002605))));
}

double Clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

}  // namespace

// The fields hold the angles of |y| and |x|, so that each stays within
// [0, pi/2] and cannot spill into the next field; the signs live in the
// bits above.
unsigned long GVector3::NormalCompress(int n) const
{
    if (n < 5 || n > 32)
        return 0;
    // For n = 16, s is 6 and d is 7: the angle of |y| takes bits 0 to 5, that of |x| bits 6 to 12,
    // and the signs of z, y and x bits 14, 15 and 16.
    const int s = (n - 3) / 2;
    const int d = n - s - 3;
    const double halfPi = M_PI / 2.0;
    const double maxS = double((uint64_t(1) << s) - 1);
    const double maxD = double((uint64_t(1) << d) - 1);
    const double ay = AcosPoly(static_cast<float>(Clamp01(std::fabs(y))));
    const double ax = AcosPoly(static_cast<float>(Clamp01(std::fabs(x))));
    // Scales [0, pi/2] to the whole field and rounds to nearest: with s = 6, y = 1 gives 0 and y =
    // 0 gives 63.
    uint64_t code = uint64_t(ay / halfPi * maxS + 0.5);
    code |= uint64_t(ax / halfPi * maxD + 0.5) << s;
    if (z < 0.0)
        code |= uint64_t(1) << (n - 2);
    if (y < 0.0)
        code |= uint64_t(1) << (n - 1);
    if (x < 0.0)
        code |= uint64_t(1) << n;
    // A 32-bit code has no room for the x sign.
    return static_cast<unsigned long>(code & 0xFFFFFFFFu);
}

void GVector3::NormalUncompress(unsigned long code, int n)
{
    if (n < 5 || n > 32) {
        x = y = z = 0.0;
        return;
    }
    const int s = (n - 3) / 2;
    const int d = n - s - 3;
    const double halfPi = M_PI / 2.0;
    const uint64_t maskS = (uint64_t(1) << s) - 1;
    const uint64_t maskD = (uint64_t(1) << d) - 1;
    const uint64_t c = code;
    y = CosPoly(double(c & maskS) / double(maskS) * halfPi);
    x = CosPoly(double((c >> s) & maskD) / double(maskD) * halfPi);
    // A cosine on this range cannot be negative, so a tiny negative value from the fit is cut to
    // zero.
    if (y < 0.0)
        y = 0.0;
    if (x < 0.0)
        x = 0.0;
    // z follows from the unit length; rounding of the two angles can push x * x + y * y above 1,
    // hence the cut at zero.
    const double r = 1.0 - x * x - y * y;
    z = r < 0.0 ? 0.0 : std::sqrt(r);
    if ((c >> (n - 1)) & 1u)
        y = -y;
    if ((c >> (n - 2)) & 1u)
        z = -z;
}

GVector3& GVector3::operator*=(const Matrix3x3& m)
{
    // The same vector is both input and output, so the product has to cope with that overlap.
    Matrix3x3::ProductMatrixVector(m, *this, *this);
    return *this;
}
