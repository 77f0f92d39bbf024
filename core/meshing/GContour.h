#pragma once
// GContour: a ring of the surface map grown by the 3D mesher: a triangle
// ring (GContTri, three nodes) or a border ring (GContHole, a loop of the
// surface's free edges). The static operations join a triangle to the map,
// glue rings along shared edges, close spikes and merge rings; they read
// and change each point's ring node and border count only through a
// GContPointAccess. Counts stay exact: a point's border count is the number
// of border nodes at it, 0 with a ring node meaning surrounded.
#include "core/runtime/VtnCoreApi.h"

class GContNode;
class GContPointAccess;
class GContTri;
class GVoroCell;
class GVoroPoint;
class GVoroTriSet;

class VTNCORE_API GContour {
public:
    GContour() : m_Index(4000000000ul) {}
    virtual ~GContour() {}
    virtual long GetSize() const = 0;
    virtual GContNode* GetNext(GContNode* n) const;
    virtual GContNode* GetPrev(GContNode* n) const;
    virtual GContNode* GetFirst() const = 0;
    virtual bool IsTriangle() const = 0;

    // Turning around the point of n (previous node of the ring, then its
    // twin): the next node at that point belonging to a border ring, resp.
    // a triangle ring; null when the turn comes back to n.
    static GContNode* NextBorderNode(GContNode* n);
    static GContNode* NextTriangleNode(GContNode* n);

    // Makes the triangle ring of points p0 p1 p2 (in this order) and joins
    // it to the map, looking from corner 'start' for a point already on a
    // border. Null (nothing changed) when it cannot be joined.
    static GContTri* AddTriangle(GVoroPoint* p0, GVoroPoint* p1, GVoroPoint* p2, long start,
                                 GContPointAccess& access, GVoroTriSet& set);
    // The same for face f of a cell, from corner 'start' of the face.
    static GContTri* AddTriangle(GVoroCell* cell, long f, long start, GContPointAccess& access, GVoroTriSet& set);
    // Glues triangle node t (at A) onto border node b (at A, whose next
    // point is t's next point): 1 done, 0 undone.
    static long AttachTriangle(GContNode* t, GContNode* b, GContPointAccess& access, GVoroTriSet& set);
    // Closes the spike X -> tip -> X at border node n (at the tip): 0 no
    // spike, 1 closed, 2 closed and X became surrounded.
    static long CloseSpike(GContNode* n, GContPointAccess& access, GVoroTriSet& set);
    // Splices the border rings of p and q at those nodes; the smaller ring
    // (p's on a tie) is absorbed and deleted. Returns the ring that remains.
    static GContour* MergeRings(GContNode* p, GContNode* q, GVoroTriSet& set);
    // Takes triangle ring t out of the map, its area becoming border: the
    // border edges of t vanish with it, its other edges become border edges
    // facing the triangles across them; rings are cut or merged where the
    // border now passes. Border counts stay exact. Result by the number k of
    // t's edges that were border edges: k = 0 gives 3, 1 gives 1, 2 gives 0
    // (-1 when the point that loses its border occurrence is 'watched'),
    // 3 gives -3. t is deleted.
    static long RemoveTriangle(GContTri* t, GContPointAccess& access, GVoroTriSet& set, GVoroPoint* watched);

    unsigned long m_Index;  // position in the triangle set's index
};
