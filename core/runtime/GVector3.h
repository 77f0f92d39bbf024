#pragma once
// A vector of three doubles. Same layout as GPointDouble, and the two convert
// into each other by copying the coordinates. `*` between vectors is the dot
// product and `^` the cross product.
#include <cmath>
#include <cstddef>

#include "core/runtime/BlockPool.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnCoreApi.h"

class GPointDouble;
class GPointSimple;
class Matrix3x3;

class VTNCORE_API GVector3 {
    VTN_BLOCKPOOL_CLASS(GVector3)

public:
    GVector3() : x(0.0), y(0.0), z(0.0) {}
    GVector3(double vx, double vy, double vz) : x(vx), y(vy), z(vz) {}
    // p2 - p1.
    GVector3(const GPointDouble& p1, const GPointDouble& p2);
    GVector3(const GPointSimple& p1, const GPointSimple& p2);
    // The cross product a x b.
    GVector3(const GVector3& a, const GVector3& b)
        : x(a.y * b.z - a.z * b.y), y(a.z * b.x - a.x * b.z), z(a.x * b.y - a.y * b.x)
    {
    }
    // (p2 - p1) x (p3 - p1), made unit when normed is non-zero.
    GVector3(const GPointDouble& p1, const GPointDouble& p2, const GPointDouble& p3, int normed);
    GVector3(const GVector3&) = default;
    GVector3& operator=(const GVector3&) = default;

    operator GPointDouble() const;

    void Init(double vx, double vy, double vz)
    {
        x = vx;
        y = vy;
        z = vz;
    }
    // p2 - p1 (vertices are points, so this serves them too).
    void Init(const GPointDouble& p1, const GPointDouble& p2);

    // this = a x b.
    GVector3& Cross3D(const GVector3& a, const GVector3& b)
    {
        *this = GVector3(a, b);
        return *this;
    }
    GVector3 operator^(const GVector3& b) const { return GVector3(*this, b); }
    double operator*(const GVector3& b) const { return x * b.x + y * b.y + z * b.z; }

    GVector3 operator*(double f) const { return GVector3(x * f, y * f, z * f); }
    GVector3 operator/(double f) const { return GVector3(x / f, y / f, z / f); }
    GVector3& operator*=(double f)
    {
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }
    GVector3& operator/=(double f)
    {
        x /= f;
        y /= f;
        z /= f;
        return *this;
    }
    // v := M·v.
    GVector3& operator*=(const Matrix3x3& m);
    GVector3& operator+=(const GVector3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    GVector3& operator-=(const GVector3& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    GVector3 operator+(const GVector3& v) const { return GVector3(x + v.x, y + v.y, z + v.z); }
    GPointDouble operator+(const GPointDouble& p) const;
    GVector3 operator-(const GVector3& v) const { return GVector3(x - v.x, y - v.y, z - v.z); }
    GVector3 operator-() const { return GVector3(-x, -y, -z); }

    GVector3& Opposite()
    {
        x = -x;
        y = -y;
        z = -z;
        return *this;
    }
    GVector3& Opposite(const GVector3& v)
    {
        x = -v.x;
        y = -v.y;
        z = -v.z;
        return *this;
    }

    // this = (p2 - p1) x (p3 - p1), made unit when normed is non-zero.
    GVector3& SetNormal(const GPointDouble& p1, const GPointDouble& p2, const GPointDouble& p3, int normed);
    static GVector3 GetNormal(const GPointDouble& p1, const GPointDouble& p2, const GPointDouble& p3, int normed);

    // Adds v when it points the same way as the accumulated vector (dot >= 0),
    // subtracts it otherwise, so that normals of unknown orientation sum up
    // consistently.
    void AddOriented(const GVector3& v)
    {
        if (*this * v >= 0.0)
            *this += v;
        else
            *this -= v;
    }

    double SquareNorm() const { return x * x + y * y + z * z; }
    double Norm() const;
    // Inline: the swap searches call it millions of times. Gives what
    // fmax of the three absolute values gives, a not-a-number included.
    double MaxAbsCoord() const
    {
        auto fmax = [](double a, double b) { return a > b || b != b ? a : b; };
        return fmax(std::fabs(x), fmax(std::fabs(y), std::fabs(z)));
    }

    // Equal relative to the size of the two vectors (see GPointDouble).
    bool operator==(const GVector3& other) const;

    // 1 (perpendicular) when a or b is null, or when |a.b| / (max|a| max|b|)
    // is below tol (0: the relative tolerance for doubles). dot receives a.b,
    // 0 for a null vector.
    static long ProdScalPerp(double& dot, const GVector3& a, const GVector3& b, float tol = 0.0f);
    // 1 at once, this unchanged, when a or b is null; otherwise this = a x b
    // and 1 (parallel) when max|a x b| / (max|a| max|b|) is below tol (0: the
    // relative tolerance for doubles), else 0.
    long VectProdParal(const GVector3& a, const GVector3& b, float tol = 0.0f)
    {
        const double null = Util1::NullThresholdGet();
        const double ma = a.MaxAbsCoord();
        const double mb = b.MaxAbsCoord();
        if (ma < null || mb < null)
            return 1;
        if (tol == 0.0f)
            tol = Util1::RelativeAccuracyGet();
        Cross3D(a, b);
        return MaxAbsCoord() / (ma * mb) < tol ? 1 : 0;
    }

    // Divides by the length; a vector shorter than the null threshold becomes
    // the zero vector.
    GVector3& SetNormed();
    static void SetNormed(float v[3]);
    // The same on x and y only; z is left as it is.
    GVector3& SetNormed2D();
    static void SetNormed2D(float v[2]);

    // Unit vector in an n-bit code (5 <= n <= 32; 0 otherwise): two angle
    // fields and the signs of z, y and, for n < 32, x. Decoding never applies
    // the sign of x. Not the encoding of vertex normals.
    unsigned long NormalCompress(int n) const;
    void NormalUncompress(unsigned long code, int n);

    double x;
    double y;
    double z;
};

#include "core/runtime/GPointDouble.h"
