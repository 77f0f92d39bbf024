#pragma once
// UJoinBridge: a narrow band of triangles between two free borders of
// meshes. A junction curve joins two picked points on border edges; the
// first border edge is swept along it, turned progressively and stretched so
// that it arrives on the second border edge. The first and last rows of the
// band are the two edges.
#include "core/polyline/UJoinLine.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/VtnCoreApi.h"

class GPolyhedron;
class GTriangle1;

class VTNCORE_API UJoinBridge {
public:
    // The picked points lie on edges firstEdge / secondEdge of the picked
    // border triangles; planar, normal and shape go to the junction curve.
    UJoinBridge(GPointDouble& firstPoint, GPointDouble& secondPoint, GTriangle1& firstTriangle,
                GTriangle1& secondTriangle, long firstEdge, long secondEdge, long planar, GVector3* normal,
                float shape);
    ~UJoinBridge();
    UJoinBridge(const UJoinBridge&) = delete;
    UJoinBridge& operator=(const UJoinBridge&) = delete;

    // The band, turned by extraTwist radians more at its middle (nothing
    // more at its ends); owned by the caller. Null when the curve has no
    // control points or when the borders or edges were not found.
    GPolyhedron* GetJunctionMesh(long unused, float extraTwist);

    // The curve's control points, for editing.
    long GetControlPoint(long i, GPointDouble& p) const { return m_Curve.GetControlPoint(i, p); }
    long SetControlPoint(long i, GPointDouble& p) { return m_Curve.SetControlPoint(i, p); }
    long GetCtrlPointNumber() const { return m_Curve.GetCtrlPointNumber(); }
    float GetSpacing() const { return m_Spacing; }

protected:
    // The angle (radians) the first edge, carried rigidly along the curve's
    // end tangents, still has to turn to lie on the second; the axis in the
    // start frame when asked. 0 without usable edges.
    double GetTwistAngle(GVector3* axis);
    // Exchanges the ends of the second edge with their distances.
    void Reverse();

private:
    UJoinLine m_Curve;
    float m_Spacing;  // mean border edge length; 0: borders or edges not found
    unsigned char m_SameMesh;
    const GPointDouble* m_FirstStart;
    const GPointDouble* m_FirstEnd;
    const GPointDouble* m_SecondStart;
    const GPointDouble* m_SecondEnd;
    double m_FirstToStart, m_FirstToEnd;
    double m_SecondToStart, m_SecondToEnd;
    GVector3* m_FirstDirection;
};
