#include "core/runtime/Matrix3x3.h"

#include <cmath>
#include <utility>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/PerpendicularFrame.h"
#include "core/runtime/Util1.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = 0.017453292519943295;   // pi / 180
constexpr double kGrad = 0.015707963267948967;     // pi / 200
// Extracted angles are trusted only for columns orthogonal to this bound.
constexpr double kAngleTolerance = 1e-13;

GVector3 ToVector(const GPointDouble& p) { return GVector3(p.x, p.y, p.z); }

bool UnitFactor(short unit, double& factor)
{
    switch (unit) {
    case 0: factor = 1.0; return true;
    case 1: factor = kDegree; return true;
    case 2: factor = kGrad; return true;
    default: return false;
    }
}

// The second solution of an angle triple: the same matrix reached with the
// tilt angle mirrored about pi/2 and the two others turned by half a turn.
void OtherSolution(double& tilt, double& a, double& b)
{
    tilt = kPi - tilt;
    if (tilt > kPi)
        tilt -= 2.0 * kPi;
    a = a > 0.0 ? a - kPi : a + kPi;
    b = b > 0.0 ? b - kPi : b + kPi;
}

// Keeps the triple with the smaller sum of absolute values; a tie goes to
// the second solution.
void KeepSmaller(double& tilt, double& a, double& b)
{
    double t2 = tilt, a2 = a, b2 = b;
    OtherSolution(t2, a2, b2);
    if (std::fabs(tilt) + std::fabs(a) + std::fabs(b) < std::fabs(t2) + std::fabs(a2) + std::fabs(b2))
        return;
    tilt = t2;
    a = a2;
    b = b2;
}

}  // namespace

Matrix3x3::Matrix3x3() { InitIdentity(); }

Matrix3x3::Matrix3x3(const double& a00, const double& a01, const double& a02,
                     const double& a10, const double& a11, const double& a12,
                     const double& a20, const double& a21, const double& a22)
    : m00(a00), m01(a01), m02(a02), m10(a10), m11(a11), m12(a12), m20(a20), m21(a21), m22(a22)
{
}

void Matrix3x3::InitIdentity()
{
    m00 = 1.0; m01 = 0.0; m02 = 0.0;
    m10 = 0.0; m11 = 1.0; m12 = 0.0;
    m20 = 0.0; m21 = 0.0; m22 = 1.0;
}

void Matrix3x3::InitNull()
{
    m00 = m01 = m02 = 0.0;
    m10 = m11 = m12 = 0.0;
    m20 = m21 = m22 = 0.0;
}

bool Matrix3x3::IsIdentity() const
{
    return m00 == 1.0 && m01 == 0.0 && m02 == 0.0 && m10 == 0.0 && m11 == 1.0 && m12 == 0.0 &&
           m20 == 0.0 && m21 == 0.0 && m22 == 1.0;
}

Matrix3x3 Matrix3x3::operator*(const Matrix3x3& b) const
{
    return Matrix3x3(m00 * b.m00 + m01 * b.m10 + m02 * b.m20,
                     m00 * b.m01 + m01 * b.m11 + m02 * b.m21,
                     m00 * b.m02 + m01 * b.m12 + m02 * b.m22,
                     m10 * b.m00 + m11 * b.m10 + m12 * b.m20,
                     m10 * b.m01 + m11 * b.m11 + m12 * b.m21,
                     m10 * b.m02 + m11 * b.m12 + m12 * b.m22,
                     m20 * b.m00 + m21 * b.m10 + m22 * b.m20,
                     m20 * b.m01 + m21 * b.m11 + m22 * b.m21,
                     m20 * b.m02 + m21 * b.m12 + m22 * b.m22);
}

GPointDouble Matrix3x3::operator*(const GPointDouble& p) const
{
    GPointDouble out;
    ProductMatrixPoint(*this, p, out);
    return out;
}

GVector3 Matrix3x3::operator*(const GVector3& v) const
{
    GVector3 out;
    ProductMatrixVector(*this, v, out);
    return out;
}

void Matrix3x3::ProductMatrixPoint(const Matrix3x3& m, const GPointDouble& in, GPointDouble& out)
{
    const double x = in.x, y = in.y, z = in.z;
    out.x = m.m00 * x + m.m01 * y + m.m02 * z;
    out.y = m.m10 * x + m.m11 * y + m.m12 * z;
    out.z = m.m20 * x + m.m21 * y + m.m22 * z;
}

void Matrix3x3::ProductMatrixPoint(const Matrix3x3& m, const GVertex1& in, GPointDouble& out)
{
    const double x = in.x, y = in.y, z = in.z;
    out.x = m.m00 * x + m.m01 * y + m.m02 * z;
    out.y = m.m10 * x + m.m11 * y + m.m12 * z;
    out.z = m.m20 * x + m.m21 * y + m.m22 * z;
}

void Matrix3x3::ProductMatrixVector(const Matrix3x3& m, const GVector3& in, GVector3& out)
{
    const double x = in.x, y = in.y, z = in.z;
    out.x = m.m00 * x + m.m01 * y + m.m02 * z;
    out.y = m.m10 * x + m.m11 * y + m.m12 * z;
    out.z = m.m20 * x + m.m21 * y + m.m22 * z;
}

void Matrix3x3::ProductMatrixPoint2D(const GPointDouble& in, GPointDouble& out) const
{
    const double x = in.x, y = in.y, z = in.z;
    out.x = m00 * x + m01 * y + m02 * z;
    out.y = m10 * x + m11 * y + m12 * z;
}

void Matrix3x3::ProductMatrixPoint2D(const GPointSimple& in, GPointSimple& out) const
{
    const double x = in.x, y = in.y, z = in.z;
    out.x = static_cast<float>(m00 * x + m01 * y + m02 * z);
    out.y = static_cast<float>(m10 * x + m11 * y + m12 * z);
}

void Matrix3x3::ProductMatrixPoint2D(const GPointSimple& in, GPointDouble& out) const
{
    const double x = in.x, y = in.y, z = in.z;
    out.x = m00 * x + m01 * y + m02 * z;
    out.y = m10 * x + m11 * y + m12 * z;
}

void Matrix3x3::InitLine(const GVector3& v, unsigned char i)
{
    switch (i) {
    case 1: m00 = v.x; m01 = v.y; m02 = v.z; break;
    case 2: m10 = v.x; m11 = v.y; m12 = v.z; break;
    case 3: m20 = v.x; m21 = v.y; m22 = v.z; break;
    default: break;
    }
}

void Matrix3x3::setColomn(const GVector3& v, unsigned char i)
{
    switch (i) {
    case 1: m00 = v.x; m10 = v.y; m20 = v.z; break;
    case 2: m01 = v.x; m11 = v.y; m21 = v.z; break;
    case 3: m02 = v.x; m12 = v.y; m22 = v.z; break;
    default: break;
    }
}

GVector3 Matrix3x3::getColomn(unsigned char i) const
{
    switch (i) {
    case 1: return GVector3(m00, m10, m20);
    case 2: return GVector3(m01, m11, m21);
    case 3: return GVector3(m02, m12, m22);
    default: return GVector3(0.0, 0.0, 0.0);
    }
}

double Matrix3x3::Determinant() const
{
    return (m11 * m22 - m21 * m12) * m00 - (m22 * m01 - m21 * m02) * m10 +
           (m12 * m01 - m11 * m02) * m20;
}

Matrix3x3 Matrix3x3::Transpose() const
{
    return Matrix3x3(m00, m10, m20, m01, m11, m21, m02, m12, m22);
}

long Matrix3x3::InitInverse(Matrix3x3 m)
{
    InitIdentity();
    if (m.Determinant() == 0.0) {
        InitNull();
        return 0;
    }
    double a[3][3] = {{m.m00, m.m01, m.m02}, {m.m10, m.m11, m.m12}, {m.m20, m.m21, m.m22}};
    double b[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};

    auto swapRows = [&](int r, int s) {
        for (int j = 0; j < 3; ++j) {
            std::swap(a[r][j], a[s][j]);
            std::swap(b[r][j], b[s][j]);
        }
    };
    // Clears a[up][col] against a[up + 1][col], dividing by the larger of
    // the two coefficients so that the factor never exceeds 1.
    auto clear = [&](int up, int col) {
        const int low = up + 1;
        if (a[up][col] == 0.0)
            return;
        if (a[low][col] == 0.0) {
            swapRows(up, low);
            return;
        }
        if (std::fabs(a[up][col]) > std::fabs(a[low][col]))
            swapRows(up, low);
        const double f = a[up][col] / a[low][col];
        for (int j = 0; j < 3; ++j) {
            a[up][j] -= f * a[low][j];
            b[up][j] -= f * b[low][j];
        }
        a[up][col] = 0.0;
    };
    clear(0, 2);
    clear(1, 2);
    clear(0, 1);

    // a is lower triangular now: forward substitution, applied to b as
    // the same row operations.
    for (int r = 0; r < 3; ++r) {
        for (int k = 0; k < r; ++k) {
            const double f = a[r][k];
            for (int j = 0; j < 3; ++j)
                b[r][j] -= f * b[k][j];
        }
        const double d = a[r][r];
        for (int j = 0; j < 3; ++j)
            b[r][j] /= d;
        // Row r of a is now the unit row, which later rows subtract.
        for (int k = 0; k < r; ++k)
            a[r][k] = 0.0;
        a[r][r] = 1.0;
    }
    *this = Matrix3x3(b[0][0], b[0][1], b[0][2], b[1][0], b[1][1], b[1][2], b[2][0], b[2][1], b[2][2]);
    return 1;
}

long Matrix3x3::Solve3Equations(Matrix3x3 a, const GVector3& b, GVector3& x)
{
    const double det = a.Determinant();
    if (std::fabs(det) < Util1::NullThresholdGet())
        return 1;
    Matrix3x3 c = a;
    c.setColomn(b, 1);
    const double dx = c.Determinant();
    c = a;
    c.setColomn(b, 2);
    const double dy = c.Determinant();
    c = a;
    c.setColomn(b, 3);
    const double dz = c.Determinant();
    x = GVector3(dx / det, dy / det, dz / det);
    return 0;
}

void Matrix3x3::InitRotOx(double t)
{
    const double c = std::cos(t), s = std::sin(t);
    *this = Matrix3x3(1.0, 0.0, 0.0, 0.0, c, -s, 0.0, s, c);
}

void Matrix3x3::InitRotOy(double t)
{
    const double c = std::cos(t), s = std::sin(t);
    *this = Matrix3x3(c, 0.0, s, 0.0, 1.0, 0.0, -s, 0.0, c);
}

void Matrix3x3::InitRotOz(double t)
{
    const double c = std::cos(t), s = std::sin(t);
    *this = Matrix3x3(c, -s, 0.0, s, c, 0.0, 0.0, 0.0, 1.0);
}

long Matrix3x3::InitRotOz(const GVector3& w)
{
    InitIdentity();
    const double r = std::sqrt(w.x * w.x + w.y * w.y);
    if (r < Util1::NullThresholdGet())
        return 1;
    const double c = w.x / r, s = w.y / r;
    *this = Matrix3x3(c, s, 0.0, -s, c, 0.0, 0.0, 0.0, 1.0);
    return 0;
}

long Matrix3x3::InitRotOz(const GPointDouble& w) { return InitRotOz(ToVector(w)); }

long Matrix3x3::InitRotOz(const GVector3& u, const GVector3& w)
{
    Matrix3x3 zu, zw;
    if (zu.InitRotOz(u) != 0 || zw.InitRotOz(w) != 0) {
        InitIdentity();
        return 1;
    }
    // Rotations about one axis commute, so this is also Z(w)·Z(u)^-1.
    *this = zu.Transpose() * zw;
    return 0;
}

long Matrix3x3::InitRotOz(const GPointDouble& u, const GPointDouble& w)
{
    return InitRotOz(ToVector(u), ToVector(w));
}

long Matrix3x3::InitLandmarkZ(GVector3 d)
{
    InitIdentity();
    const double len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (len < Util1::NullThresholdGet())
        return 1;
    const GVector3 z(d.x / len, d.y / len, d.z / len);
    // Near the vertical, (0, 0, 1) x Z would be too short to normalise
    // reliably: take the X axis from (0, 1, 0) x Z there.
    GVector3 x;
    if (std::fabs(z.x) < 0.015625 && std::fabs(z.y) < 0.015625)
        x = GVector3(z.z, 0.0, -z.x);
    else
        x = GVector3(-z.y, z.x, 0.0);
    const double lx = std::sqrt(x.x * x.x + x.y * x.y + x.z * x.z);
    x = GVector3(x.x / lx, x.y / lx, x.z / lx);
    const GVector3 y(z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x);
    *this = Matrix3x3(x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z);
    return 0;
}

long Matrix3x3::InitRot(const GVector3& u, const GVector3& w)
{
    InitIdentity();
    GVector3 n;
    if (n.VectProdParal(u, w, 0.0f) != 0) {
        const double null = Util1::NullThresholdGet();
        if (u.x * u.x + u.y * u.y + u.z * u.z < null || w.x * w.x + w.y * w.y + w.z * w.z < null)
            return 1;
        if (u.x * w.x + u.y * w.y + u.z * w.z >= 0.0)
            return 0;
        // Opposite directions: a half-turn about any axis a perpendicular to
        // u (R = 2 a a^T - I) turns w onto u and stays a proper rotation;
        // -identity would mirror whatever it is applied to.
        const double d[3] = {u.x, u.y, u.z};
        double a[3];
        PerpendicularFrame(d, a, nullptr, 0.0);
        *this = Matrix3x3(2.0 * a[0] * a[0] - 1.0, 2.0 * a[0] * a[1], 2.0 * a[0] * a[2],
                          2.0 * a[1] * a[0], 2.0 * a[1] * a[1] - 1.0, 2.0 * a[1] * a[2],
                          2.0 * a[2] * a[0], 2.0 * a[2] * a[1], 2.0 * a[2] * a[2] - 1.0);
        return 0;
    }
    Matrix3x3 w3;
    if (w3.InitLandmarkZ(n) != 0)
        return 1;
    Matrix3x3 q;
    if (q.InitRotOz(w3 * u, w3 * w) != 0)
        return 1;
    *this = w3.Transpose() * q * w3;
    return 0;
}

long Matrix3x3::InitRot(const GPointDouble& u, const GPointDouble& w)
{
    return InitRot(ToVector(u), ToVector(w));
}

long Matrix3x3::InitRot(const GVector3& u1, const GVector3& u2, const GVector3& w1, const GVector3& w2)
{
    InitIdentity();
    Matrix3x3 r1, w3;
    if (r1.InitRot(u1, w1) != 0 || w3.InitLandmarkZ(u1) != 0)
        return 1;
    // In the frame of u1 both half-planes reduce to XY directions; when u2
    // or w2 lies on its line the turn about u1 is left undetermined (q
    // stays the identity).
    Matrix3x3 q;
    q.InitRotOz(w3 * u2, w3 * (r1 * w2));
    *this = w3.Transpose() * q * w3 * r1;
    return 0;
}

long Matrix3x3::InitRot(const GPointDouble& u1, const GPointDouble& u2, const GPointDouble& w1,
                        const GPointDouble& w2)
{
    return InitRot(ToVector(u1), ToVector(u2), ToVector(w1), ToVector(w2));
}

long Matrix3x3::InitRot(const GVector3& axis, double angle, long degrees)
{
    InitIdentity();
    if ((axis.x == 0.0 && axis.y == 0.0 && axis.z == 0.0) || angle == 0.0)
        return 1;
    if (degrees != 0)
        angle = angle / 180.0 * kPi;
    Matrix3x3 w3, rz;
    w3.InitLandmarkZ(axis);
    rz.InitRotOz(angle);
    *this = w3.Transpose() * rz * w3;
    return 0;
}

long Matrix3x3::InitRot(double ax, double ay, double az, short unit, short order)
{
    InitIdentity();
    double f;
    if (!UnitFactor(unit, f) || order < 0 || order > 2)
        return 1;
    Matrix3x3 rx, ry, rz;
    rx.InitRotOx(ax * f);
    ry.InitRotOy(ay * f);
    rz.InitRotOz(az * f);
    switch (order) {
    case 0: *this = (rx * ry * rz).Transpose(); break;
    case 1: *this = (ry * rx * rz).Transpose(); break;
    default: *this = (rz * rx * ry).Transpose(); break;
    }
    return 0;
}

long Matrix3x3::GetEuler(double& ax, double& ay, double& az, double* scales) const
{
    return AngleGet(0, ax, ay, az, scales);
}

long Matrix3x3::AngleGet(short order, double& ax, double& ay, double& az, double* scales) const
{
    ax = ay = az = 0.0;
    const double sx = std::sqrt(m00 * m00 + m10 * m10 + m20 * m20);
    const double sy = std::sqrt(m01 * m01 + m11 * m11 + m21 * m21);
    const double sz = std::sqrt(m02 * m02 + m12 * m12 + m22 * m22);
    if (scales) {
        scales[0] = sx;
        scales[1] = sy;
        scales[2] = sz;
    }
    if (order < 0 || order > 2)
        return 2;
    // A null (or non-finite) column has no direction: its angles would come
    // out NaN under a success status.
    if (!(sx > 0.0 && sy > 0.0 && sz > 0.0 && std::isfinite(sx + sy + sz)))
        return 1;
    const double n00 = m00 / sx, n10 = m10 / sx, n20 = m20 / sx;
    const double n01 = m01 / sy, n11 = m11 / sy, n21 = m21 / sy;
    const double n02 = m02 / sz, n12 = m12 / sz, n22 = m22 / sz;

    double b, tiltSin;
    switch (order) {
    case 0: b = n00 * n00 + n10 * n10; tiltSin = n20; break;
    case 1: b = n01 * n01 + n11 * n11; tiltSin = -n21; break;
    default: b = n10 * n10 + n11 * n11; tiltSin = n12; break;
    }
    if (!(std::fabs(b + tiltSin * tiltSin - 1.0) <= kAngleTolerance))
        return 1;
    const double tilt = std::atan2(tiltSin, std::sqrt(b));

    if (b < kAngleTolerance) {
        // Gimbal lock: only the sum or difference of the two other angles is
        // defined; one of them is set to 0.
        double unit;
        switch (order) {
        case 0: unit = n01 * n01 + n11 * n11; break;
        case 1: unit = n00 * n00 + n02 * n02; break;
        default: unit = n00 * n00 + n01 * n01; break;
        }
        if (!(std::fabs(unit - 1.0) <= kAngleTolerance))
            return 1;
        switch (order) {
        case 0:
            ax = std::atan2(n01, n11);
            if (n20 >= 0.0) {
                ay = kPi / 2.0;
            } else {
                ay = -kPi / 2.0;
                ax = -ax;
            }
            break;
        case 1:
            ay = std::atan2(-n02, n00);
            ax = n21 > 0.0 ? -kPi / 2.0 : kPi / 2.0;
            break;
        default:
            az = std::atan2(n01, n00);
            ax = n12 > 0.0 ? kPi / 2.0 : -kPi / 2.0;
            break;
        }
        return 0;
    }

    const double k = std::sqrt(b);
    switch (order) {
    case 0:
        ay = tilt;
        ax = std::atan2(-n21 / k, n22 / k);
        az = std::atan2(-n10 / k, n00 / k);
        KeepSmaller(ay, ax, az);
        break;
    case 1:
        ax = tilt;
        ay = std::atan2(n20 / k, n22 / k);
        az = std::atan2(n01 / k, n11 / k);
        KeepSmaller(ax, ay, az);
        break;
    default:
        ax = tilt;
        ay = std::atan2(-n02 / k, n22 / k);
        az = std::atan2(-n10 / k, n11 / k);
        KeepSmaller(ax, ay, az);
        break;
    }
    return 0;
}

long Matrix3x3::AnglePhotogrammetric(short orders[2], short units[2], double angles[2][3])
{
    Matrix3x3 m, turn;
    const long status = m.InitRot(angles[0][0], angles[0][1], angles[0][2], units[0], orders[0]);
    if (orders[0] == 2) {
        turn.InitRotOx(-kPi / 2.0);
        m = turn * m;
    }
    if (status != 0)
        return 1;
    if (orders[1] == 2) {
        turn.InitRotOx(kPi / 2.0);
        m = turn * m;
    }
    m.AngleGet(orders[1], angles[1][0], angles[1][1], angles[1][2], nullptr);
    double f;
    if (!UnitFactor(units[1], f))
        return 1;
    for (int i = 0; i < 3; ++i)
        angles[1][i] /= f;
    return 0;
}
