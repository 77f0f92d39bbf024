#include "core/runtime/Matrix3x4.h"

#include <algorithm>

#include "core/runtime/BlockPool.h"
#include "core/runtime/Cmp.h"

namespace {

// Heap objects take a whole 128-byte element, whatever their size, so that
// both forms of delete give back exactly what new took.
constexpr std::size_t kPoolSize = 128;

unsigned int PoolSize(std::size_t size)
{
    return static_cast<unsigned int>(std::max(size, kPoolSize));
}

// Sandwich W^-1·D·W of a diagonal matrix in the frame of axis (W orthonormal).
Matrix3x3 InFrameOf(const GVector3& axis, double d0, double d1, double d2)
{
    Matrix3x3 w;
    w.InitLandmarkZ(axis);
    const Matrix3x3 d(d0, 0.0, 0.0, 0.0, d1, 0.0, 0.0, 0.0, d2);
    return w.Transpose() * d * w;
}

}  // namespace

void* Matrix3x4::operator new(std::size_t size) { return BlockPoolAlloc(PoolSize(size)); }

void* Matrix3x4::operator new(std::size_t size, const char*, int)
{
    return BlockPoolAlloc(PoolSize(size));
}

void Matrix3x4::operator delete(void* p) { BlockPoolFree(kPoolSize, p); }

void Matrix3x4::operator delete(void* p, const char*, int) { BlockPoolFree(kPoolSize, p); }

void Matrix3x4::operator delete(void* p, std::size_t size) { BlockPoolFree(PoolSize(size), p); }

Matrix3x4::Matrix3x4() : R(), t(0.0, 0.0, 0.0) {}

Matrix3x4::Matrix3x4(const Matrix3x3& r, const GVector3& tr) : R(r), t(tr) {}

Matrix3x4::Matrix3x4(const Matrix3x3& r) : R(r), t(0.0, 0.0, 0.0) {}

Matrix3x4::Matrix3x4(const GVector3& tr) : R(), t(tr) {}

Matrix3x4::Matrix3x4(const GPointDouble& c, const Matrix3x3& r) : R(r)
{
    t = c - r * c;
}

Matrix3x4::Matrix3x4(const GPointDouble& p1, const GPointDouble& p2, double angle, long degrees)
{
    InitRot(p1, p2, angle, degrees);
}

void Matrix3x4::InitIdentity()
{
    R.InitIdentity();
    t = GVector3(0.0, 0.0, 0.0);
}

Matrix3x4 Matrix3x4::operator*(const Matrix3x4& b) const
{
    return Matrix3x4(R * b.R, R * b.t + t);
}

GPointDouble Matrix3x4::operator*(const GPointDouble& p) const
{
    GPointDouble out;
    ProductMatrixPoint(*this, p, out);
    return out;
}

void Matrix3x4::ProductMatrixPoint(const Matrix3x4& m, const GPointDouble& in, GPointDouble& out)
{
    Matrix3x3::ProductMatrixPoint(m.R, in, out);
    out.x += m.t.x;
    out.y += m.t.y;
    out.z += m.t.z;
}

long Matrix3x4::InitInverse(Matrix3x4 m)
{
    if (R.InitInverse(m.R) == 0) {
        t = GVector3(0.0, 0.0, 0.0);
        return 0;
    }
    t = -(R * m.t);
    return 1;
}

long Matrix3x4::InitRot(const GPointDouble& c, const GVector3& axis, double angle, long degrees)
{
    InitIdentity();
    if (R.InitRot(axis, angle, degrees) != 0)
        return 1;
    t = c - R * c;
    return 0;
}

long Matrix3x4::InitRot(const GPointDouble& p1, const GPointDouble& p2, double angle, long degrees)
{
    InitIdentity();
    if (Cmp::EqualR(p1, p2) != 0 || angle == 0.0)
        return 1;
    return InitRot(p1, p2 - p1, angle, degrees);
}

long Matrix3x4::InitRot(const GPointDouble& c, const GPointDouble& p1, const GPointDouble& p2)
{
    InitIdentity();
    if (R.InitRot(p1 - c, p2 - c) != 0) {
        R.InitIdentity();
        return 1;
    }
    t = c - R * c;
    return 0;
}

void Matrix3x4::InitRotX(const GPointDouble& c, double a)
{
    R.InitRotOx(a);
    t = c - R * c;
}

void Matrix3x4::InitRotY(const GPointDouble& c, double a)
{
    R.InitRotOy(a);
    t = c - R * c;
}

void Matrix3x4::InitRotZ(const GPointDouble& c, double a)
{
    R.InitRotOz(a);
    t = c - R * c;
}

void Matrix3x4::InitRotZYX(double a, double b, double g)
{
    Matrix3x3 rz, ry, rx;
    rz.InitRotOz(a);
    ry.InitRotOy(b);
    rx.InitRotOx(g);
    R = rz * ry * rx;
}

void Matrix3x4::InitScale(const GPointDouble& c, double s)
{
    R = Matrix3x3(s, 0.0, 0.0, 0.0, s, 0.0, 0.0, 0.0, s);
    t = GVector3(c.x - s * c.x, c.y - s * c.y, c.z - s * c.z);
}

void Matrix3x4::InitScaleXYZ(const GPointDouble& c, double sx, double sy, double sz)
{
    R = Matrix3x3(sx, 0.0, 0.0, 0.0, sy, 0.0, 0.0, 0.0, sz);
    t = c - R * c;
}

long Matrix3x4::InitScaleAxis(const GPointDouble& c, GVector3 axis, double s)
{
    InitIdentity();
    if ((axis.x == 0.0 && axis.y == 0.0 && axis.z == 0.0) || s == 0.0)
        return 1;
    R = InFrameOf(axis, 1.0, 1.0, s);
    t = c - R * c;
    return 0;
}

long Matrix3x4::InitScalePlane(const GPointDouble& c, GVector3 axis, double s)
{
    InitIdentity();
    if ((axis.x == 0.0 && axis.y == 0.0 && axis.z == 0.0) || s == 0.0)
        return 1;
    R = InFrameOf(axis, s, s, 1.0);
    t = c - R * c;
    return 0;
}

void Matrix3x4::InitMirrorPnt(const GPointDouble& c)
{
    R = Matrix3x3(-1.0, 0.0, 0.0, 0.0, -1.0, 0.0, 0.0, 0.0, -1.0);
    t = GVector3(2.0 * c.x, 2.0 * c.y, 2.0 * c.z);
}

void Matrix3x4::InitMirrorAxis(const GPointDouble& p1, const GPointDouble& p2)
{
    R = InFrameOf(p2 - p1, -1.0, -1.0, 1.0);
    t = p1 - R * p1;
}

void Matrix3x4::InitMirrorPlane(const GPointDouble& c, const GVector3& normal)
{
    R = InFrameOf(normal, 1.0, 1.0, -1.0);
    t = c - R * c;
}

void Matrix3x4::InitMirrorPlane(const GPointDouble& p1, const GPointDouble& p2, const GPointDouble& p3)
{
    InitMirrorPlane(p1, GVector3(p2 - p1, p3 - p1));
}

long Matrix3x4::InitAlign(const GPointDouble& p1, const GPointDouble& p2, const GPointDouble& q1,
                          const GPointDouble& q2)
{
    InitIdentity();
    if (R.InitRot(p2 - p1, q2 - q1) != 0) {
        R.InitIdentity();
        return 1;
    }
    t = p1 - R * q1;
    return 0;
}

long Matrix3x4::InitAlign(const GPointDouble& p1, const GPointDouble& p2, const GPointDouble& p3,
                          const GPointDouble& q1, const GPointDouble& q2, const GPointDouble& q3)
{
    InitIdentity();
    if (R.InitRot(p2 - p1, p3 - p1, q2 - q1, q3 - q1) != 0) {
        R.InitIdentity();
        return 1;
    }
    t = p1 - R * q1;
    return 0;
}
