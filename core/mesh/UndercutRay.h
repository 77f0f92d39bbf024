#pragma once
// Ray helpers of the undercut removal: how near the silhouette of a mesh
// passes to the line of sight of a hidden point. A ray is the half-line from
// o along v (v need not be a unit vector). Internal to the library.
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/GPointDoubleCol.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/VtnThreadFunc.h"

class GMultiLine;
class GPolyhedron;
class GTriangle1;
template <class T>
class TableSimpleOf;

// The segment of the polyline nearest to the ray, counting only the part of
// each segment in front of o: its first vertex index, or -1 when none
// qualifies. squared (when given): 1e200 for an empty polyline, -1 when no
// segment qualifies, else the squared distance from the ray; nearest (when
// given, x, y, z only): the point of the polyline nearest to the ray.
long UndercutRayClosest(const GMultiLine* polyline, const GPointDouble& o, const GVector3& v, double* squared,
                        GPointDouble* nearest);
// Appends one hit per polyline having such a segment (its nearest point,
// the squared distance as the colour word's value) and sorts the whole
// table by increasing distance, equal distances keeping their order. The hits are kept
// by value: tasks calling this at once share no allocator lock. Returns 0.
long UndercutRayHits(const TableSimpleOf<GMultiLine>& polylines, const GPointDouble& o, const GVector3& v,
                     std::vector<GPointDoubleCol>& hits);

// Queries on a mesh that several tasks read at once: they write no visit
// stamp, packed normal or cache into its triangles. The nearest point of the
// mesh to p, and the first point met from origin forward along d: 0 found,
// 1 none.
long UndercutNearest(GPolyhedron& mesh, const GPointDouble& p, GPointDouble& result, GTriangle1*& triangle);
long UndercutRayHit(GPolyhedron& mesh, const GPointDouble& origin, const GVector3& d, GPointDouble& result);

// The task of the undercut removal for a batch of points: each hidden point
// is moved, at its depth along the direction, beside the silhouette segment
// nearest to its sight line that leaves it visible. Reads only the reference
// mesh (whose search structure must be built) and the segments; writes only
// its own points, each one alone of what it reads, so a point ends where it
// would in a task of its own.
class iS3_Undercut : public VtnThreadFunc {
public:
    iS3_Undercut(GPolyhedron* mesh, std::vector<GPointDouble*> points, TableSimpleOf<GMultiLine>* segments,
                 GVector3 direction, float rayLength, float share, Thermometer* parent);
    void Run() override;

    GPolyhedron* m_Mesh;
    std::vector<GPointDouble*> m_Points;
    TableSimpleOf<GMultiLine>* m_Segments;
    GVector3 m_Direction;
    float m_RayLength;

private:
    void Move(GPointDouble& P) const;
};
