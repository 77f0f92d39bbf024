#pragma once
// VtnTriangleSurf: the smooth cubic Bezier triangle that stands for a flat
// mesh triangle. It interpolates the three corners P0, P1, P2 and is tangent
// to their normals (a point-normal triangle), with two changes to the
// textbook patch: a tangent control point is pushed further out when its
// edge leaves the tangent plane steeply, and the centre control point uses
// 1.88 in place of 2.
//
// Everything is stored as an offset from P2. With barycentric coordinates
// (u, v, w) of (P0, P1, P2) the corners are b300 = P0, b030 = P1, b003 = P2.
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/VtnCoreApi.h"

class GTriangle1;

class VTNCORE_API VtnTriangleSurf {
public:
    // The normals are taken as unit vectors.
    VtnTriangleSurf(const GPointDouble& p0, const GPointDouble& p1, const GPointDouble& p2, const GVector3& n0,
                    const GVector3& n1, const GVector3& n2);
    // The patch of a mesh triangle from its vertex normals. A computed
    // normal (type 1) that leans from the face normal by more than cosLimit
    // allows is replaced by the face normal; a corner without a normal
    // leaves the patch in state 1.
    VtnTriangleSurf(GTriangle1& t, float cosLimit);

    // Computes the control points; state 1 when a normal is (0, 0, 0), 2
    // when the computation fails, else 0.
    void InitPatch(const GPointDouble& p0, const GPointDouble& p1, const GPointDouble& p2, const GVector3& n0,
                   const GVector3& n1, const GVector3& n2);

    // The patch point at (u, v, w); 1 with out untouched when the patch is
    // unusable, else 0.
    int EvalPoint(double u, double v, double w, GPointDouble* out) const;
    // flat = p projected orthogonally onto the plane of the triangle; when
    // u, v and w are all given, the barycentric coordinates of flat. 1 when
    // the patch is unusable or the projection fails, else 0.
    int ProjPointOnPatch(const GPointDouble& p, GPointDouble& flat, double* u, double* v, double* w) const;
    // The point of the patch nearest to p along the patch normal, found
    // iteratively, with the patch normal there when asked. 0 when it lies on
    // the patch, 1 on the patch's extension beyond the triangle, 2 when the
    // iteration did not converge, 3 when the patch is unusable or the
    // iteration failed.
    short ProjPtTriSurf(const GPointDouble& p, GPointDouble& out, GVector3* normal) const;

    short GetState() const { return m_State; }

    GPointDouble m_Base;  // P2
    GPointSimple m_B210, m_B120, m_B201, m_B102, m_B021, m_B012, m_B111;
    GPointSimple m_FlatNormal;  // unit((P2 - P0) x (P2 - P1))
    GPointSimple m_E12;         // P2 - P1
    GPointSimple m_E02;         // P2 - P0
    short m_State;              // 0 valid, 1 a corner without normal, 2 construction failed

private:
    void Zero();
    void Eval(double u, double v, double w, GPointDouble& out) const;
};
