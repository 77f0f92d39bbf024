#pragma once
// A point of three floats: the storage form of large point sets. Distances
// are computed in double unless the name says F.
#include <cstddef>

#include "core/runtime/BlockPool.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/VtnCoreApi.h"

class Matrix3x3;
class Matrix3x4;

class VTNCORE_API GPointSimple {
    VTN_BLOCKPOOL_CLASS(GPointSimple)

public:
    GPointSimple() : x(0.0f), y(0.0f), z(0.0f) {}
    GPointSimple(float px, float py, float pz) : x(px), y(py), z(pz) {}
    GPointSimple(const GPointDouble& p)
        : x(static_cast<float>(p.x)), y(static_cast<float>(p.y)), z(static_cast<float>(p.z))
    {
    }
    GPointSimple(const GPointSimple&) = default;
    GPointSimple& operator=(const GPointSimple&) = default;
    GPointSimple& operator=(const GPointDouble& p)
    {
        x = static_cast<float>(p.x);
        y = static_cast<float>(p.y);
        z = static_cast<float>(p.z);
        return *this;
    }

    void Init(float px, float py, float pz)
    {
        x = px;
        y = py;
        z = pz;
    }
    void getCoordonnees(float& px, float& py, float& pz) const
    {
        px = x;
        py = y;
        pz = z;
    }

    // Transforms computed in double and stored back as floats.
    GPointSimple& operator*=(const Matrix3x4& m);
    GPointSimple& operator*=(const Matrix3x3& m);
    GPointSimple& operator+=(const GVector3& v)
    {
        x = static_cast<float>(x + v.x);
        y = static_cast<float>(y + v.y);
        z = static_cast<float>(z + v.z);
        return *this;
    }

    // The vector from p to this point.
    GVector3 operator-(const GPointDouble& p) const { return GVector3(x - p.x, y - p.y, z - p.z); }

    double SquareDistPoints(const GPointSimple& p) const;
    double DistanceEntre2Points(const GPointSimple& p) const;
    // Computed and returned in float.
    float SquareDistPointsF(const GPointSimple& p) const
    {
        const float dx = x - p.x, dy = y - p.y, dz = z - p.z;
        return dx * dx + dy * dy + dz * dz;
    }

    // Widens a double box by this point.
    void BoundingBox_Update(GPointDouble& min, GPointDouble& max) const
    {
        GPointDouble(*this).BoundingBox_Update(min, max);
    }

    // The float Cmp::EqualR of each coordinate, default tolerance.
    bool operator==(const GPointSimple& other) const;
    // Lexicographic x, y, z, a coordinate counting as equal when the float
    // Cmp::EqualR says so; true when this point is strictly below.
    bool operator<(const GPointSimple& other) const;

    float x;
    float y;
    float z;
};

// The pooled allocation of GPointSimple for callers that bind by name.
extern "C" {
VTNCORE_API void* GPointSimpleAlloc(std::size_t size);
VTNCORE_API void GPointSimpleFree(void* p);
VTNCORE_API void GPointSimpleFreeD(void* p);
VTNCORE_API void GPointSimpleFreeS(void* p);
// Stores p converted to floats.
VTNCORE_API void GPointSimpleInit2(GPointSimple* point, const GPointDouble* p);
VTNCORE_API GPointSimple* GPointSimpleInit3(GPointSimple* point, float x, float y, float z);
}
