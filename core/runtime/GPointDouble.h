#pragma once
// A point of three doubles, the value type of all geometry. Same layout as
// GVector3: the difference of two points is a vector, and the two convert into
// each other by copying the coordinates.
#include <cstddef>

#include "core/runtime/BlockPool.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/VtnCoreApi.h"

class GPointSimple;
class GPolyhedron;
class GTriangle1;
class GPointSimpleCol;
class Matrix3x3;
class Matrix3x4;
class TableSimple;

class VTNCORE_API GPointDouble {
    VTN_BLOCKPOOL_CLASS(GPointDouble)

public:
    GPointDouble() : x(0.0), y(0.0), z(0.0) {}
    GPointDouble(double px, double py, double pz) : x(px), y(py), z(pz) {}
    GPointDouble(const GPointSimple& p);
    GPointDouble(const GPointDouble&) = default;
    GPointDouble& operator=(const GPointDouble&) = default;

    operator GVector3() const { return GVector3(x, y, z); }

    void Init(double px, double py, double pz)
    {
        x = px;
        y = py;
        z = pz;
    }
    void Init(const GPointSimpleCol& p);

    GPointDouble& operator+=(const GPointDouble& p)
    {
        x += p.x;
        y += p.y;
        z += p.z;
        return *this;
    }
    GPointDouble& operator+=(const GVector3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    GPointDouble& operator-=(const GPointDouble& p)
    {
        x -= p.x;
        y -= p.y;
        z -= p.z;
        return *this;
    }
    GPointDouble& operator*=(double f)
    {
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }
    GPointDouble& operator/=(double f)
    {
        x /= f;
        y /= f;
        z /= f;
        return *this;
    }
    GPointDouble operator+(const GPointDouble& p) const { return GPointDouble(x + p.x, y + p.y, z + p.z); }
    GPointDouble operator+(const GVector3& v) const { return GPointDouble(x + v.x, y + v.y, z + v.z); }
    // The vector from p to this point.
    GVector3 operator-(const GPointDouble& p) const { return GVector3(x - p.x, y - p.y, z - p.z); }
    GPointDouble operator*(double f) const { return GPointDouble(x * f, y * f, z * f); }
    GPointDouble operator/(double f) const { return GPointDouble(x / f, y / f, z / f); }

    // p := R·p + t.
    GPointDouble& operator*=(const Matrix3x4& m);
    // Turns the point by t radians about the vertical axis through the
    // origin, or through c; z is unchanged.
    void RotOz(double t);
    void RotOz(const GPointDouble& c, double t);
    // this := m·p (p itself when m is null), with z := 0 when flat.
    void InitTransformed(const GPointDouble& p, const Matrix3x3* m, bool flat);
    // Moves the point onto the plane through o with normal n: along d when
    // d is given, orthogonally otherwise. 0 when moved; 1 (point unchanged)
    // when d is parallel to the plane or a direction is null.
    long Projection(const GPointDouble& o, const GVector3& n, const GVector3* d);

    static double Distance(const GPointDouble& a, const GPointDouble& b);
    static double DistSquare(const GPointDouble& a, const GPointDouble& b)
    {
        const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        return dx * dx + dy * dy + dz * dz;
    }
    static double DistSquare(const GPointDouble& a, const GPointSimple& b);
    static double Distance2D(const GPointDouble& a, const GPointDouble& b);
    double MaxAbsCoord() const;

    // min = (2e100, 2e100, 2e100), max = (-2e100, -2e100, -2e100): a box that
    // any point widens.
    static void BoundingBox_Init(GPointDouble& min, GPointDouble& max);
    void BoundingBox_Update(GPointDouble& min, GPointDouble& max) const
    {
        if (x < min.x) min.x = x;
        if (y < min.y) min.y = y;
        if (z < min.z) min.z = z;
        if (x > max.x) max.x = x;
        if (y > max.y) max.y = y;
        if (z > max.z) max.z = z;
    }

    // Returns every element to the GPointDouble pool, last first, and clears
    // the table; deletes the table too when deleteTable is non-zero. Nothing
    // for a null table.
    static void DestroyTable(TableSimple* table, long deleteTable);

    // Equal within the absolute accuracy (Cmp::EqualA).
    long IsEqualA(const GPointDouble& other) const;
    // Equal relative to the size of the two points: each coordinate divided
    // by s = MaxAbsCoord(this) + MaxAbsCoord(other) differs by less than the
    // relative tolerance for doubles; two points with s at or below the null
    // threshold are equal.
    bool operator==(const GPointDouble& other) const;
    // Lexicographic x, y, z, a coordinate counting as equal when Cmp::EqualR
    // says so: 1 when this point is strictly below.
    long IsLessR(const GPointDouble& other) const;
    // 0 when Cmp::EqualA says the points are equal; else the exact
    // lexicographic order.
    long IsLessA(const GPointDouble& other) const;

    double x;
    double y;
    double z;

    // --- Projection onto meshes ---
    // This point projected onto the mesh: to its nearest point (direction
    // null) or along the direction to the first surface met (with
    // forwardOnly only beyond this point, with a limit only before it).
    // 0 projected (result and triangle set), 1 nothing hit, 2 a failure whose
    // text went into error (without error the exception passes on).
    long ProjectOnPoly(GPolyhedron& mesh, const GVector3* direction, GPointDouble& result, GTriangle1*& triangle,
                       char* error, unsigned int forwardOnly, GPointDouble* limit) const;
    // --- end of Projection onto meshes ---
};
