#pragma once
// ConstraintEdges: makes the segments of constraint polylines chains of
// mesh edges flagged on both sides (flag bits 1-3 of the triangles). A
// segment already an edge is only flagged; a segment through vertices is
// cut at them; otherwise the triangles it crosses are removed and the two
// polygons on either side of it are triangulated again. Crossings with
// other constraints and with free borders create vertices there
// (crossing option 1: only where the two lines meet within 1 % of the
// segment, 2: always). The state of one InsertConstraintContours call.
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GSolidAngle.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/VtnCoreApi.h"

class GMultiLine;
class GPolyhedron;
class GTriangle1;
class GTriangle1Search;
class GVertex1;
template <class T>
class TableSimpleOf;

class VTNCORE_API ConstraintEdges {
public:
    ConstraintEdges(GPolyhedron& mesh, const GVector3* direction, GTriangle1Search* search, short crossing,
                    short collinear, double accuracy);
    ~ConstraintEdges();
    ConstraintEdges(const ConstraintEdges&) = delete;
    ConstraintEdges& operator=(const ConstraintEdges&) = delete;

    // The points of the polylines in table order, each polyline without the
    // repeated last point of a closed one (borrowed, not copied).
    static std::vector<GPointDouble*> PolylinePoints(TableSimpleOf<GMultiLine>* lines);

    // 0 every segment made a constraint, 1 some failed.
    long Run(TableSimpleOf<GMultiLine>& lines, short regionMode);

    // The mesh vertex at p, or null.
    GVertex1* FindContourVertex(const GPointDouble& p);
    // The segment frame for the segment P -> Q seen from vertex c: 0 made,
    // 1 P and Q coincide, 2 no frame within the attempts.
    long ConstraintLocalFrame(long& attempt, const GPointDouble& P, const GPointDouble& Q, GVertex1* c);
    // Walks the segment from c through the triangles it crosses and builds
    // the two chains on either side of it. Codes: 0 chains closed at the
    // target; 5 a vertex was made on a crossed constraint edge; 6 a vertex
    // was made on a free border; 8, 9 the walk met a vertex on the segment;
    // 1, 3, 4, 7, 10, 11 failures (11: stopped by an outside triangle).
    long ForceSegment(const GPointDouble& P, const GPointDouble& Q, GVertex1* c, GVertex1*& reached);
    // Flags the edge c -> target on both sides: 0 flagged, 2 no triangle
    // has this edge. 1: the triangle on the edge was a sliver (its third
    // vertex in line with the edge, and the triangle across nearly so) and
    // target, not a polyline point, went into c instead of being joined.
    long MarkConstraintEdge(GVertex1* c, GVertex1* target);
    // The normal of the last frame made.
    const GVector3& FrameNormal() const { return m_N; }

private:
    struct Chain {
        std::vector<GVertex1*> vertices;   // from the current vertex, in walk order
        std::vector<GTriangle1*> outer;    // outer triangle across (vertices[i], vertices[i + 1] or the end)
    };

    double Side(const GPointDouble& v, const GPointDouble& P) const;
    double Along(const GPointDouble& v, const GPointDouble& P) const;
    void GiveBack(GTriangle1* t);
    void Rebuild(GVertex1* c, GVertex1* reached);
    GVertex1* SplitEdge(GTriangle1* t, long edge, const GPointDouble& at, bool constraint);
    void ReleaseAll();
    // Widens the cone by t's normal and those of the triangles across the
    // feature region of t (-1 inside, 0-2 an edge, 3-5 a vertex); whether
    // any widened it.
    bool AddNormals(GTriangle1* t, long region);
    GTriangle1* NearestTriangle(const GPointDouble& p, long& region);
    // Diagonal swaps over the rings around c, away from the current
    // polyline's side table.
    void SwapAround(GVertex1* c);
    bool CollapseNearFlat(GTriangle1* t, long edge, GVertex1* c, GVertex1* target);
    // Triangles right of the current polyline (seen along the normal), for
    // region mode 1; the set says which stack entries are still valid.
    void AddRightSide(GTriangle1* t);
    void FloodRightSide();
    void ClearRightSide();

    GPolyhedron& m_Mesh;
    GVector3 m_Direction;
    bool m_HasDirection;
    GTriangle1Search* m_Search;
    short m_Crossing;
    short m_Collinear;
    double m_Accuracy;
    // Segment frame.
    GVector3 m_N, m_D, m_S;
    double m_L = 0, m_S0 = 0;
    std::vector<GTriangle1*> m_Crossed;
    // Normals of the surface under the segment (a frame's N is its mean).
    GSolidAngle m_Cone{-0.996f};
    Chain m_Pos, m_Neg;
    std::vector<GVertex1*> m_Touched;
    bool m_Reverse = false;
    TableSimpleOf<GMultiLine>* m_Lines = nullptr;
    std::unordered_set<GTriangle1*> m_RightSide;
    std::vector<GTriangle1*> m_RightStack;
    // The constraint edges of the current polyline, each from the vertex
    // the walk left to the one it reached (their vertices carry constraint
    // edges, so no collapse removes them).
    std::vector<std::pair<GVertex1*, GVertex1*>> m_LineEdges;
};
