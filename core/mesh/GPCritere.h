#pragma once
// GPCritere: the decimation record of one mesh vertex, hung on the vertex's
// work pointer while a decimation or a vertex removal runs. It lists the
// vertices joined to the vertex by an edge and the triangles that use it,
// and holds the geometric criteria computed from them: angle sum, curvature,
// dihedral measure, distance to the plane of the neighbours and spread of the
// neighbours' plane normals. The static members work on whole meshes whose
// every vertex carries a record.
#include <cstdint>
#include <vector>

#include "core/runtime/GVector4.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"

class GPolyhedron;
class GTriangle1;
class GTriangle1Search;
class RemovalWindow;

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
    // Only the angle sum and the curvature are kept current: the record
    // belongs to a reduction pass, which orders by the curvature and reads
    // no other criterion (each of the others costs as much again).
    bool m_KeyOnly = false;
    // The vertex's rank in the vertex table when the reduction pass began.
    // The priority queue knows the vertex by it and breaks ties of equal
    // keys by it: the removal order then follows the mesh, not where its
    // vertices happen to lie in memory.
    uint32_t m_QueueOrder = 0;
    // Spike removal reads a vertex's criteria far less often than its fan
    // changes, and most of its decisions need only some of them. A record
    // marked m_Deferred is only marked out of date by CalculCriterePoint;
    // ClassifyPoint and the removal bring up to date what they read
    // (UpdateCriteria). The values are those the marking would have
    // computed: whatever changes a fan or a position marks the records it
    // changes again. The mean normal angle, which no spike decision reads,
    // is not kept.
    bool m_Deferred = false;
    uint8_t m_Stale = 0;  // the Stale bits of the criteria out of date
    // The angle sum before its rounding to m_AngleSum: the mean-curvature
    // term divides by it.
    long double m_AngleSumWide = 0.0L;
    enum Stale : uint8_t {
        StaleAngles = 1,   // angle sum and curvature
        StaleNormals = 2,  // normal angle sum and mean-curvature term
        StalePlane = 4,    // plane, plane distance and planarity
        StaleAll = 7,
    };

    // The record of v, or null. Inline: the reduction's ordering reads it at
    // every comparison.
    static GPCritere* Of(const GVertex1* v) { return static_cast<GPCritere*>(v->m_WorkPtr); }
    // Creates the records of t's three corners when missing and enters t
    // and each corner's two other corners into them (once each). With
    // option 1 a corner at a free edge of t becomes fixed.
    static void InitTriangleRecords(GTriangle1* t, long option);
    // Deletes every vertex's record and clears the work pointers.
    static void FinFonction(GPolyhedron& mesh);

    // Record upkeep. A triangle is entered into v's record with its two
    // other corners as neighbours; fixed 1 makes v fixed when one of t's
    // edges at v is free. E_PointNotInFacet when t has no corner at v.
    static long AddTriangleToRecord(GTriangle1* t, GVertex1* v, long fixed);
    // Enters every triangle of v's fan, reached from t, into v's record
    // (made when missing). E_TriangleTwiceAroundVtx on links that loop.
    static long BuildRecordFromFan(GTriangle1* t, GVertex1* v, long fixed);
    // BuildRecordFromFan for t's three corners.
    static long BuildTriangleRecords(GTriangle1* t, long fixed);
    // Rebuilds v's record from the last listed triangle that still has a
    // corner at v's position (entries passed over are dropped); the state
    // is kept. Nothing when v has no record.
    static void RefreshRecord(GVertex1* v);
    static void RemoveNeighbourVertex(GVertex1* v, GVertex1* other);
    static void RemoveNeighbourTriangle(GVertex1* v, GTriangle1* t);
    // The decision for v: 0 keep, 1 remove and record, 3 remove without
    // recording. Positive types pick sharp vertices (the larger, the more
    // tolerant), -1 to -3 flat ones, -4 every vertex that is not fixed; a
    // positive distance the vertices farther than it from their neighbours'
    // plane, a negative one those nearer than its absolute value.
    static long ClassifyPoint(GVertex1* v, long type, double distance);

    // --- Vertex removal (defined with the mesh processing code) ---
    // GPolyhedron::DecimationDataInit(0.0) for a reduction pass, which reads
    // no criterion but the curvature: the free vertices get only the angle
    // sum and the curvature, and their records are marked m_KeyOnly.
    static void DataInitKeyOnly(GPolyhedron& mesh);
    // GPolyhedron::DecimationDataInit(c) for spike removal: the free
    // vertices' records are marked m_Deferred and get no mean normal angle.
    static void DataInitDeferred(GPolyhedron& mesh, double c);
    // Removes v (not freed) with its fan and refills the hole; v goes to
    // removed and its neighbours to ring (empty on entry). 0, nothing
    // changed, when a neighbour is fixed, no triangle outside the fan can
    // start the refill, or the refill cannot close the hole (the fan is put
    // back in its table positions). search, when given, follows the
    // triangles.
    // The criteria a vertex had when it was removed: its record goes with
    // it, and spike removal still decides by them afterwards.
    struct RemovedCriteria {
        GVertex1* vertex;
        double dihedral;   // m_MeanCurvature
        double planarity;
        double curvature;
    };
    // saved, when given, receives one entry per vertex put into removed.
    static long SuppressionPoint(GVertex1* v, TableSimpleOf<GVertex1>& removed, long type,
                                 TableSimpleOf<GVertex1>& ring, GPolyhedron& mesh, GTriangle1Search* search,
                                 std::vector<RemovedCriteria>* saved = nullptr);
    // Decides by ClassifyPoint and removes (recording in removed only for
    // decision 1), then, for depth > 0 (or < 0: no limit), the ring left
    // behind. A refused removal with moveFlag 1 moves v towards its
    // neighbours' plane instead (UpdateZoneVertex with moveTarget). The
    // number of vertices removed.
    //
    // With deferred, the removals whose holes the direct refill takes leave
    // the mesh's vertex and triangle tables alone: each keeps the fan it
    // took out and the triangles it made, and the tables follow in the
    // order of the removals before the call returns, before a removal that
    // needs the general filler, and before an exception leaves. The result
    // is the same mesh, the same table order included. Only for meshes
    // without a search structure or tracking tables and a search that does
    // nothing yet (or none), and for distance 0.
    static long ProcessPoint(GVertex1* v, TableSimpleOf<GVertex1>& removed, GPolyhedron& mesh,
                             GTriangle1Search* search, long depth, int& removedCount, int& movedCount, long type,
                             double distance, long moveFlag, double moveTarget,
                             std::vector<RemovedCriteria>* saved = nullptr, RemovalWindow* deferred = nullptr);
    // --- Spike removal (defined with the mesh operations) ---
    // Puts back the vertices of list (last first) by local insertion into
    // the mesh, counting a successful insertion in corrected; an inserted
    // vertex that is still a spike is removed again (counted in reRemoved,
    // its move in removed). Every vertex of list is freed and list emptied.
    static void ReinsertPoints(GPolyhedron& mesh, TableSimpleOf<GVertex1>& list, GTriangle1Search* search,
                               int& reRemoved, int& removed, int& corrected, long type, double distance,
                               long moveFlag, double moveTarget);
    // Whether the spike passes take their cascades' shortcuts: the scan
    // removes with the tables deferred (ProcessPoint's deferred) while its
    // search does nothing yet, the windowed pass classifies a removal's
    // ring on the worker that removed it. The same mesh either way. On by
    // default.
    static void SetDeferredCascades(bool on);
    static bool DeferredCascades();
    // How the spike passes run. In windows on the workers, each round
    // classifies its candidates (a pass's first round the whole vertex
    // table, in its order) at once, takes in order those to remove whose
    // footprints are apart, removes them side by side and enters them into
    // the tables in that order; the candidates whose footprints met an
    // earlier one, then the rings the removals leave, make the next round.
    // Removed vertices worth putting back are put back at the pass's end.
    // The mesh is the same on any number of workers, but not the one of the
    // vertex by vertex scan. By default each caller chooses
    // (GPolyhedron::SuppressSpikeVertices' windowed); the other modes run
    // every pass one way, to set the two side by side.
    enum class SpikePassMode : uint8_t { CallersChoice, Windowed, Scan };
    static void SetSpikePassMode(SpikePassMode mode);
    static SpikePassMode GetSpikePassMode();
    // The triangle across the far edge of one of v's triangles that has no
    // fixed corner: after the fan is gone it borders the hole. Null if none.
    static GTriangle1* FindStartTriangle(GVertex1* v);
    // Fills the hole along start's free edge and rebuilds the records and
    // criteria of the ring around it. false, with the records untouched,
    // when the filler could not close the hole.
    static bool RefillHole(GTriangle1* start, GPolyhedron& mesh, TableSimpleOf<GVertex1>& ring,
                           GTriangle1Search* search);
    // RefillHole's two steps after the filler. Whether every triangle the
    // ring's records list is linked on both of its edges at its ring corner
    // (the fan's triangles already taken out of the records).
    static bool RingIsClosed(const TableSimpleOf<GVertex1>& ring);
    // Rebuilds the records and criteria of the ring around a closed hole:
    // E_NotReciprocalLink or E_NeighborDontExist on broken links.
    static void RebuildRingRecords(GPolyhedron& mesh, TableSimpleOf<GVertex1>& ring);

    // Criteria of one vertex, whose record must exist.
    // Angle sum, normal angle sum, curvature and mean-curvature term over
    // the triangles of the record.
    static void CalculCourburePoint(GVertex1& v);
    // The neighbours' plane, the vertex's distance to it and the planarity.
    static void CalculPlanPoint(GVertex1& v);
    // The mean angle between the vertex's plane normal and those of its
    // neighbours that are not fixed (angles above pi/2 folded back).
    static void CalculAnglePoint(GVertex1& v);
    // The three above, in that order; the angle sum and the curvature
    // alone for a record marked m_KeyOnly; for a record marked m_Deferred,
    // only the marking of every criterion as out of date.
    static void CalculCriterePoint(GVertex1& v);
    // Brings the criteria of v named by the Stale bits of which up to date
    // where its record says they are out of date (the normal angle sum
    // needs the angle sum first: both are brought up).
    static void UpdateCriteria(GVertex1& v, uint8_t which);
    // The angle sum and the curvature of CalculCourburePoint (the same
    // values), without the normal angle sum and the mean-curvature term.
    static void CalculCurvatureKey(GVertex1& v);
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

// The decimation record of a vertex under the name the mesh-processing code
// gives it: the record above, whose destructor frees the triangle table and
// then the neighbour table.
using GVertex1Ext = GPCritere;
