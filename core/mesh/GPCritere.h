#pragma once
// GPCritere: the decimation record of one mesh vertex, hung on the vertex's
// work pointer while a decimation or a vertex removal runs. It lists the
// vertices joined to the vertex by an edge and the triangles that use it,
// and holds the geometric criteria computed from them: angle sum, curvature,
// dihedral measure, distance to the plane of the neighbours and spread of the
// neighbours' plane normals. The static members work on whole meshes whose
// every vertex carries a record.
#include <cstdint>

#include "core/runtime/GVector4.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class GPolyhedron;
class GTriangle1;
class GVertex1;

class VTNCORE_API GPCritere {
public:
    enum State : uint8_t {
        Free = 0,
        Fixed = 1,   // a border vertex: never removed, criteria stay fixed
        Marked = 2,  // refused by a decimation pass, or a flat-zone vertex
    };

    TableSimple m_Neighbours;  // GVertex1*: vertices joined by an edge
    TableSimple m_Triangles;   // GTriangle1*: triangles using the vertex
    double m_AngleSum = 0.0;        // corner angles at the vertex, radians
    double m_NormalAngleSum = 0.0;  // angles between each fan triangle and the next
    // (2 pi - angle sum) / (angle sum / 2): the angle-deficit curvature.
    double m_Curvature = 0.0;
    // normal angle sum / (4 x angle sum): the mean-curvature term.
    double m_MeanCurvature = 0.0;
    // (l - m) / (l + m): m the vertex's distance to the neighbours' plane,
    // l the largest distance of a neighbour to it.
    double m_Planarity = 0.0;
    GVector4 m_Plane;                // neighbours' plane: unit normal (a, b, c), d
    double m_MeanNormalAngle = 0.0;  // mean angle to the non-fixed neighbours' planes
    double m_ZoneValue = 0.0;
    // The displacement along the plane normal accumulated by the flat-zone
    // correction; a vertex whose value is 0 is never moved by it.
    double m_Correction = 0.0;
    double m_PlaneDistance = 0.0;  // m above
    uint8_t m_State = Free;

    // The record of v, or null.
    static GPCritere* Of(const GVertex1* v);
    // Creates the records of t's three corners when missing and enters t
    // and each corner's two other corners into them (once each). With
    // option 1 a corner at a free edge of t becomes fixed.
    static void InitTriangleRecords(GTriangle1* t, long option);
    // Deletes every vertex's record and clears the work pointers.
    static void FinFonction(GPolyhedron& mesh);

    // Criteria of one vertex, whose record must exist.
    // Angle sum, normal angle sum, curvature and mean-curvature term over
    // the triangles of the record.
    static void CalculCourburePoint(GVertex1& v);
    // The neighbours' plane, the vertex's distance to it and the planarity.
    static void CalculPlanPoint(GVertex1& v);
    // The mean angle between the vertex's plane normal and those of its
    // neighbours that are not fixed (angles above pi/2 folded back).
    static void CalculAnglePoint(GVertex1& v);
    // The three above, in that order.
    static void CalculCriterePoint(GVertex1& v);
    // The criteria of v, then those of its neighbours that are not fixed.
    static void CalculCritereVoisins(GVertex1* v);
    // Least-squares plane through the neighbours, in table order: unit
    // normal (a, b, c) and d = normal . centroid.
    void PlanVoisins(GVector4& plane) const;

    // Marks the free vertices whose mean normal angle is below 0.18 and
    // whose mean-curvature term is above 0.02 (zone value = that angle);
    // largest receives the largest such angle, 0 when none is marked.
    static void MarkFlatVertices(GPolyhedron* mesh, double& largest);
    // Pulls v towards its neighbours' plane by weight (0 counts as 1); with
    // a positive limit the correction value accumulated along the plane
    // normal is kept within 0 and the limit. Nothing happens while the
    // correction value is 0 or equals the limit; otherwise the move is
    // counted and the criteria around v are refreshed.
    static void UpdateZoneVertex(GVertex1* v, long& count, double limit, float weight);
    // Moves the flat-zone vertices towards their neighbours' planes; count
    // is reset and the number of vertices moved returned. E_InconsistentValue
    // when a weight falls outside (0, 1).
    static long CorrectionZones(GPolyhedron* mesh, long& count, double limit);
};
