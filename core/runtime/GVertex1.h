#pragma once
// GVertex1: the vertex of a triangle mesh. Adds to GVertex one incident
// triangle (any triangle of the mesh that uses the vertex, or null) and two
// signed 16-bit texture coordinates.
#include <cstddef>
#include <cstdint>

#include "core/runtime/BlockPool.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/VtnCoreApi.h"

class GPointDouble;
class GPointDoubleCol;
class GPointSimple;
class GTriangle1;
class GVector3;
class Matrix3x3;

class VTNCORE_API GVertex1 : public GVertex {
    VTN_BLOCKPOOL_CLASS(GVertex1)

public:
    GVertex1() : m_Triangle(nullptr), u(0), v(0) {}
    GVertex1(double px, double py, double pz) : GVertex(px, py, pz), m_Triangle(nullptr), u(0), v(0) {}
    GVertex1(const GPointDouble& p) : GVertex(p), m_Triangle(nullptr), u(0), v(0) {}
    GVertex1(const GPointSimple& p) : GVertex(p), m_Triangle(nullptr), u(0), v(0) {}
    GVertex1(const GPointDoubleCol& p) : GVertex(p), m_Triangle(nullptr), u(0), v(0) {}
    // As GVertex's copy, plus the texture coordinates; no triangle.
    GVertex1(const GVertex1& o) : GVertex(o), m_Triangle(nullptr), u(o.u), v(o.v) {}
    // Copies the point, u, v and the attribute word only: the colour, table
    // position, work fields and triangle of this vertex stay.
    GVertex1& operator=(const GVertex1& o)
    {
        x = o.x;
        y = o.y;
        z = o.z;
        u = o.u;
        v = o.v;
        m_Attrib = o.m_Attrib;
        return *this;
    }

    // A vertex at m times this point (as built from a point).
    GVertex1 operator*(const Matrix3x3& m) const;

    static double SquareDist(const GVertex1& a, const GVertex1& b) { return GPointDouble::DistSquare(a, b); }
    static double Distance(const GVertex1& a, const GVertex1& b) { return GPointDouble::Distance(a, b); }

    GTriangle1* m_Triangle;
    int16_t u;
    int16_t v;
};

// A mesh holds millions of these: a field added must not cost a size step.
static_assert(sizeof(GVertex1) == 64, "a mesh vertex record is 64 bytes");

// vec = b - a.
VTNCORE_API void InitVector(GVector3& vec, const GVertex1& a, const GVertex1& b);
