// Edge collapse: one end vertex v merges into the other end w (which may
// move), the triangles holding both disappear and their neighbours are
// joined; the acceptance tests, a shape-improving swap, and the removal of
// one vertex by collapsing it into a neighbour.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/meshedit/CollapsePairs.h"
#include "core/meshedit/ReduceEdgeData.h"
#include "core/meshedit/ReduceTriData.h"
#include "core/meshedit/ReduceVertexData.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VectorAngle.h"
#include "core/mesh/TriangleCorner.h"

namespace {

bool Holds(const GTriangle1* t, const GVertex1* v)
{
    return CornerOf(t, v) >= 0;
}

// Ratio of the longest squared side to the smallest squared height, so size does not matter and
// lower is better. An equilateral triangle with side 1 gives 1 / 0.75 = 1.33, a right triangle
// with legs 1 gives 2 / 0.5 = 4.
double ShapeOf(const GPointDouble& a, const GPointDouble& b, const GPointDouble& c)
{
    const double longest = std::max({GPointDouble::DistSquare(a, b), GPointDouble::DistSquare(b, c),
                                     GPointDouble::DistSquare(c, a)});
    const double nearest = std::min({Util1::SquareDistPtLine3D(a, b, c), Util1::SquareDistPtLine3D(b, c, a),
                                     Util1::SquareDistPtLine3D(c, a, b)});
    // A triangle without height gets a huge but finite ratio, so the sums of two ratios compared
    // in SwapToImproveShape stay finite.
    return nearest > 0.0 ? longest / nearest : 1e300;
}

// Not normalised: the length is twice the area, and the direction follows the order a, b, c.
// Callers use just the sign of its dot product with another normal.
GVector3 NormalOf(const GPointDouble& a, const GPointDouble& b, const GPointDouble& c)
{
    return (b - a) ^ (c - b);
}

// Squared distance from p to the triangle abc (closest point by regions).
double SquareDistToTriangle(const GPointDouble& p, const GPointDouble& a, const GPointDouble& b,
                            const GPointDouble& c)
{
    // The dot products d1 to d6 are taken from the three corners in turn. They decide which
    // corner, side or inner region p projects to, and each region returns as soon as it is
    // recognised, so the order of the tests matters.
    const GVector3 ab = b - a, ac = c - a, ap = p - a;
    const double d1 = ab * ap, d2 = ac * ap;
    if (d1 <= 0.0 && d2 <= 0.0)
        return GPointDouble::DistSquare(p, a);
    const GVector3 bp = p - b;
    const double d3 = ab * bp, d4 = ac * bp;
    if (d3 >= 0.0 && d4 <= d3)
        return GPointDouble::DistSquare(p, b);
    const double vc = d1 * d4 - d3 * d2;
    // p projects onto side ab. Since d1 - d3 is the squared length of ab, the quotient is the
    // position along the side, 0 at a and 1 at b.
    if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0)
        return GPointDouble::DistSquare(p, a + ab * (d1 / (d1 - d3)));
    const GVector3 cp = p - c;
    const double d5 = ab * cp, d6 = ac * cp;
    if (d6 >= 0.0 && d5 <= d6)
        return GPointDouble::DistSquare(p, c);
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0)
        return GPointDouble::DistSquare(p, a + ac * (d2 / (d2 - d6)));
    const double va = d3 * d6 - d5 * d4;
    if (va <= 0.0 && (d4 - d3) >= 0.0 && (d5 - d6) >= 0.0)
        return GPointDouble::DistSquare(p, b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))));
    // The foot lies inside, and va, vb and vc are its unscaled weights. For a = (0,0,0), b =
    // (4,0,0), c = (0,4,0) and p = (1,1,3) they are 128, 64 and 64, so the foot is a + ab/4 + ac/4
    // = (1,1,0) and the result is 9.
    const double denom = 1.0 / (va + vb + vc);
    return GPointDouble::DistSquare(p, a + ab * (vb * denom) + ac * (vc * denom));
}

// The corners of f once v and w have merged at P.
void MovedCorners(const GTriangle1* f, const GVertex1* v, const GVertex1* w, const GPointDouble& P,
                  const GPointDouble* out[3])
{
    // The mesh is not touched: the corners are handed out as pointers, and P must outlive them. A
    // triangle that holds both v and w comes out with P twice, so callers leave those out.
    for (int k = 0; k < 3; ++k)
        out[k] = (f->m_Vertex[k] == v || f->m_Vertex[k] == w) ? &P : f->m_Vertex[k];
}

void InvalidateEdges(const GTriangle1* t)
{
    // Triangles without reduction data are passed over, and so are empty edge slots.
    if (ReduceTriData* r = ReduceTriData::Of(t))
        for (ReduceEdgeData* e : r->m_Edges)
            if (e)
                e->m_Invalid = 1;
}

template <class T>
T* Slot(const TableSimple& table, unsigned long i)
{
    // The used part of a table begins at m_Start, not at slot 0. There is no range check, so i
    // must be below m_Count.
    return static_cast<T*>(table.m_Slots[table.m_Start + i]);
}

}  // namespace

double GPolyhedron::TriangleShape(GTriangle1* t)
{
    return ShapeOf(*t->m_Vertex[0], *t->m_Vertex[1], *t->m_Vertex[2]);
}

// Places the merged vertex off the chord v-w, following the bend of the surface. Each end gives a
// point a third of the way along the edge, pushed into that end's tangent plane, and their mean is
// then carried half as far again from the chord's midpoint.
void GPolyhedron::CollapsePosition(GPointDouble& out, GVertex1* v, GVertex1* w, TableSimpleOf<GTriangle1>& triangles)
{
    GVector3 nv, nw;
    for (unsigned long i = 0; i < triangles.m_Count; ++i) {
        GTriangle1* t = triangles.GetAt(i);
        const GVector3 n = t->GetNormal(0);
        // A triangle on the edge holds both ends and adds its normal to both sums, hence two
        // separate tests instead of an else.
        if (Holds(t, v))
            nv += n;
        if (Holds(t, w))
            nw += n;
    }
    nv.SetNormed();
    nw.SetNormed();
    const GPointDouble& V = *v;
    const GPointDouble& W = *w;
    // Signed height of the other end over this end's tangent plane. On a flat surface both are 0,
    // so q and r are the third points of the edge and the result is its midpoint.
    const double sv = (W - V) * nv, sw = (V - W) * nw;
    const GPointDouble q = (V * 2.0 + W + nv * -sv) * (1.0 / 3.0);
    const GPointDouble r = (W * 2.0 + V + nw * -sw) * (1.0 / 3.0);
    const GPointDouble m = (q + r) * 0.5;
    const GPointDouble c = (V + W) * 0.5;
    // With V = (-1,0,0), W = (1,0,0), nv = (-0.6,0,0.8) and nw = (0.6,0,0.8), both heights are
    // -1.2, m lies 0.32 above the chord and the result 0.48 above it.
    out = m + (m - c) * 0.5;
}

// Gathers the triangles around both ends by walking the mesh links, for callers without reduction
// data. It adds to the table without emptying it, so the caller clears it between candidates.
void GPolyhedron::CollectEdgeFan(GVertex1* v, GVertex1* w, GTriangle1* t, TableSimpleOf<GTriangle1>& table)
{
    table.RecordNewElm_I(t);
    t->TriangleAroundVertex(v, table, true, 0);
    const long e = t->GetEdge(v, w);
    GTriangle1* n = e >= 0 ? t->m_Neighbour[e] : nullptr;
    // The walk around w starts across the edge v-w when a triangle lies there; on a free edge both
    // walks start from t.
    if (n) {
        if (!table.IsPresent(n))
            table.RecordNewElm_I(n);
        n->TriangleAroundVertex(w, table, true, 0);
    } else {
        t->TriangleAroundVertex(w, table, true, 0);
    }
}

// Same result as CollectEdgeFan, but read from the triangle lists of the reduction, so both
// vertices must have their reduction data. The table is emptied first.
void GPolyhedron::CollectEdgeTriangles(GVertex1* v, GVertex1* w, TableSimpleOf<GTriangle1>& table)
{
    table.Empty();
    const ReduceVertexData* rv = ReduceVertexData::Of(v);
    const ReduceVertexData* rw = ReduceVertexData::Of(w);
    for (unsigned long i = 0; i < rv->m_Triangles.m_Count; ++i)
        table.RecordNewElm_I(Slot<GTriangle1>(rv->m_Triangles, i));
    for (unsigned long i = 0; i < rw->m_Triangles.m_Count; ++i) {
        GTriangle1* f = Slot<GTriangle1>(rw->m_Triangles, i);
        // The triangles on the edge stand in both lists and were already taken from v's.
        if (!Holds(f, v))
            table.RecordNewElm_I(f);
    }
}

// Finds for the points attached to the listed triangles a place on the surface as it would be
// after the collapse, and returns the largest squared distance, or -1 as soon as one point has no
// triangle within tol2, itself a squared length. With checkOnly 0 it also files the points in
// m_Pending, which CollapseEdge later takes over.
double GPolyhedron::CollapseDeviation(GVertex1* v, GVertex1* w, TableSimpleOf<GTriangle1>& triangles,
                                      const GPointDouble& P, float tol2, long checkOnly)
{
    const double tol = tol2;
    // The surface around the merged vertex after the collapse: the listed
    // triangles that keep existing.
    std::vector<GTriangle1*> kept;
    for (unsigned long i = 0; i < triangles.m_Count; ++i) {
        GTriangle1* f = triangles.GetAt(i);
        // The lists of all the triangles are emptied before any point is filed, because a point of
        // one triangle may go to another one further down the table. This also drops what an
        // earlier refused attempt left behind.
        if (!checkOnly) {
            ReduceTriData::Of(f)->m_Pending.Empty();
        }
        if (!(Holds(f, v) && Holds(f, w)))
            kept.push_back(f);
    }
    auto distance = [&](const GTriangle1* f, const GPointDouble& p) {
        const GPointDouble* c[3];
        MovedCorners(f, v, w, P, c);
        return SquareDistToTriangle(p, *c[0], *c[1], *c[2]);
    };
    double largest = -1.0;
    for (unsigned long i = 0; i < triangles.m_Count; ++i) {
        GTriangle1* f = triangles.GetAt(i);
        const ReduceTriData* rf = ReduceTriData::Of(f);
        if (rf->m_Points.m_Count == 0)
            continue;
        // The triangle that will carry f's points: f itself, or for a
        // vanishing triangle a surviving neighbour.
        GTriangle1* host = nullptr;
        if (!(Holds(f, v) && Holds(f, w))) {
            host = f;
        } else {
            // A neighbour outside the table is no use as host: its pending list was not emptied
            // here, and CollapseEdge will not take it over.
            for (GTriangle1* n : f->m_Neighbour)
                if (n && !(Holds(n, v) && Holds(n, w)) && triangles.IsPresent(n)) {
                    host = n;
                    break;
                }
            if (!host && !kept.empty())
                host = kept.front();
        }
        if (!host)
            return -1.0;
        for (unsigned long j = 0; j < rf->m_Points.m_Count; ++j) {
            GPointDouble* p = Slot<GPointDouble>(rf->m_Points, j);
            GTriangle1* holder = host;
            double best = distance(host, *p);
            // Beyond the tolerance from the host: the nearest triangle of
            // the new fan takes the point, when that one is within it.
            if (!(best < tol))
                for (GTriangle1* k : kept) {
                    const double d = distance(k, *p);
                    if (d < best) {
                        best = d;
                        holder = k;
                    }
                }
            if (!(best < tol))
                return -1.0;
            largest = std::max(largest, best);
            // The lists hold pointers, so the point itself is not copied; it changes triangle when
            // the collapse is carried out.
            if (!checkOnly)
                ReduceTriData::Of(holder)->m_Pending.RecordNewElm_I(p);
        }
    }
    return largest;
}

// Returns 0 when v may merge with w at P and 1 when not; the mesh stays as it is. Flag 2 says that
// w moves too, 4 allows border vertices, 8 drops the test for turned triangles and 0x10 adds the
// test for small angles. With tol2 given, v, w and the listed triangles need their reduction data.
long GPolyhedron::CheckCollapse(GVertex1* v, GVertex1* w, const GPointDouble& P, GTriangle1* t,
                                TableSimpleOf<GTriangle1>& triangles, unsigned long flags, float* tol2,
                                float* sharpDeviation, float* sharpAngle)
{
    // The reduction to a deviation hands its tolerance and keeps its
    // records on the work links; other callers have neither.
    const bool records = tol2 != nullptr;
    if (!(flags & 4)) {
        if (records) {
            // The border state of w counts just when w moves; a w that stays in place leaves the
            // border where it was.
            if (ReduceVertexData::Of(v)->m_Border || ((flags & 2) && ReduceVertexData::Of(w)->m_Border))
                return 1;
        } else {
            if (t->IsOnFreeBorder(static_cast<unsigned>(CornerOf(t, v))) != 0)
                return 1;
            if ((flags & 2) && Holds(t, w) && t->IsOnFreeBorder(static_cast<unsigned>(CornerOf(t, w))) != 0)
                return 1;
        }
    }
    // The smallest angle allowed by flag 0x10 is 0.1 radian, about 5.7 degrees. Its cosine is
    // compared directly, so a larger cosine means a smaller angle.
    const double cosLimit = std::cos(0.1);
    // sharpAngle is in degrees. Without it the limit is a full turn, which acos cannot exceed, so
    // no edge counts as sharp.
    const double sharpLimit = sharpAngle ? *sharpAngle * M_PI / 180.0 : 2.0 * M_PI;
    bool sharp = false;
    for (unsigned long i = 0; i < triangles.m_Count; ++i) {
        GTriangle1* f = triangles.GetAt(i);
        const bool hv = Holds(f, v), hw = Holds(f, w);
        if (records && sharpDeviation && !sharp) {
            const long c = CornerOf(f, hv ? v : w);
            const GTriangle1* n = c >= 0 ? f->m_Neighbour[c] : nullptr;
            if (n && ReduceTriData::Of(n) &&
                std::acos(VectorCosAngle(ReduceTriData::Of(f)->m_Normal, ReduceTriData::Of(n)->m_Normal)) >
                    sharpLimit) {
                sharp = true;
                // The marks stay on both vertices even if a later test refuses the collapse.
                ReduceVertexData::Of(v)->m_Sharp = 1;
                ReduceVertexData::Of(w)->m_Sharp = 1;
            }
        }
        // Triangles on the edge vanish, so neither their shape nor their direction after the merge
        // matters.
        if (hv && hw)
            continue;
        const long c = CornerOf(f, hv ? v : w);
        // D and F follow the merged corner in the triangle's own order, so P, D, F keeps its
        // orientation.
        const GPointDouble& D = *f->m_Vertex[(c + 1) % 3];
        const GPointDouble& F = *f->m_Vertex[(c + 2) % 3];
        if (flags & 0x10) {
            const GPointDouble* q[3] = {&P, &D, &F};
            for (int k = 0; k < 3; ++k) {
                GVector3 a = *q[(k + 1) % 3] - *q[k], b = *q[(k + 2) % 3] - *q[k];
                const double na = a.SquareNorm(), nb = b.SquareNorm();
                // A side of no length is refused before the division by it.
                if (na <= 0.0 || nb <= 0.0 || (a * b) / std::sqrt(na * nb) > cosLimit)
                    return 1;
            }
        }
        if (!(flags & 8)) {
            // The sign shows whether the triangle turns over. With D = (1,0,0) and F = (0,1,0), P
            // = (0,0,0) gives (0,0,1), while P = (1,1,0), beyond the side DF, gives (0,0,-1) and
            // is refused. A product of exactly 0 passes.
            const GVector3 moved = (D - P) ^ (F - P);
            if (records) {
                const ReduceTriData* rf = ReduceTriData::Of(f);
                // The initial normal is tested as well as the current one, so a series of small
                // turns cannot add up to a triangle facing backwards.
                if (moved * rf->m_InitialNormal < 0.0 || moved * rf->m_Normal < 0.0)
                    return 1;
            } else {
                GVector3 packed;
                f->NormalCompressedGet(packed, 0);
                if (moved * f->GetNormal(0) < 0.0 || moved * packed < 0.0)
                    return 1;
            }
        }
    }
    // Topology: a vertex other than the apexes of the edge's triangles must
    // not end joined twice to the merged vertex.
    std::vector<GVertex1*> counted;
    // The counting runs in m_WorkInt of the surrounding vertices and relies on it being 0
    // beforehand.
    long refused = 0;
    for (unsigned long i = 0; i < triangles.m_Count && !refused; ++i) {
        GTriangle1* f = triangles.GetAt(i);
        const bool hv = Holds(f, v), hw = Holds(f, w);
        if (hv == hw)
            continue;
        const long c = CornerOf(f, hv ? v : w);
        GVertex1* next = f->m_Vertex[(c + 1) % 3];
        GVertex1* prev = f->m_Vertex[(c + 2) % 3];
        // An inner edge is counted as 2 by the triangle it leaves from, a free edge as 1. A vertex
        // joined to both v and w by inner edges reaches 4 and refuses the collapse; one joined to
        // both by free edges reaches 2 and passes, since PrepareCollapse can close those two edges
        // together.
        next->m_WorkInt += 1 + (f->m_Neighbour[c] ? 1 : 0);
        counted.push_back(next);
        if (!f->m_Neighbour[(c + 2) % 3]) {
            prev->m_WorkInt += 1;
            counted.push_back(prev);
        }
        if (next->m_WorkInt > 2 || prev->m_WorkInt > 2)
            refused = 1;
    }
    // Put back to 0 after a refusal too, or the next check would start from wrong counts.
    for (GVertex1* x : counted)
        x->m_WorkInt = 0;
    if (refused)
        return 1;
    if (records) {
        // sharpDeviation is a plain length and is squared here, while tol2 comes squared already:
        // 0.1 becomes 0.01.
        const float tolerance = sharp && sharpDeviation ? *sharpDeviation * *sharpDeviation : *tol2;
        // Last because it costs most and because it files the points for CollapseEdge. A caller
        // that commits must do so before another check touches these triangles.
        if (CollapseDeviation(v, w, triangles, P, tolerance, 0) < 0.0)
            return 1;
    }
    return 0;
}

// Works out which triangles vanish and which edges must be joined, without changing the mesh, so a
// refusal leaves nothing to undo. deleted is filled but not emptied here.
long GPolyhedron::PrepareCollapse(GVertex1* v, GVertex1* w, GTriangle1*, TableSimpleOf<GTriangle1>& triangles,
                                  CollapsePairs& pairs, TableSimpleOf<GTriangle1>& deleted)
{
    pairs.clear();
    for (unsigned long i = 0; i < triangles.m_Count; ++i) {
        GTriangle1* d = triangles.GetAt(i);
        if (!Holds(d, v) || !Holds(d, w))
            continue;
        deleted.RecordNewElm_I(d);
        const long cv = CornerOf(d, v), cw = CornerOf(d, w);
        // The corner numbers 0, 1 and 2 add up to 3, so with v at 0 and w at 2 the third corner is
        // 1.
        const long x = 3 - cv - cw;
        const long ev = d->GetEdge(d->m_Vertex[cv], d->m_Vertex[x]);
        const long ew = d->GetEdge(d->m_Vertex[cw], d->m_Vertex[x]);
        GTriangle1* nv = d->m_Neighbour[ev];
        GTriangle1* nw = d->m_Neighbour[ew];
        // The two neighbours already share an edge, and joining them here would make them share a
        // second one.
        if (nv && nw && nv->GetNeighbourIndex(nw) >= 0)
            return 1;
        // The back indices are taken now, while the neighbours still point to d. A missing
        // neighbour gives a null side, and the other side then becomes a free edge.
        pairs.push_back({nv, nv ? nv->GetNeighbourIndex(d) : -1, nw, nw ? nw->GetNeighbourIndex(d) : -1});
    }
    // Free border edges v-x and w-x become one edge after the merge.
    std::map<GVertex1*, std::pair<GTriangle1*, long>> atV;
    // The first round stores the free edges at v under their far end, the second looks up those at
    // w, so the first must be complete before the second starts.
    for (int side = 0; side < 2; ++side)
        for (unsigned long i = 0; i < triangles.m_Count; ++i) {
            GTriangle1* f = triangles.GetAt(i);
            const bool hv = Holds(f, v), hw = Holds(f, w);
            if (hv == hw || (side == 0) != hv)
                continue;
            const long c = CornerOf(f, hv ? v : w);
            for (long e : {c, (c + 2) % 3}) {
                if (f->m_Neighbour[e])
                    continue;
                // Edge e runs from corner e to corner e + 1: for the edge leaving c the far end is
                // the next corner, for the edge arriving at c it is corner e itself.
                GVertex1* x = f->m_Vertex[e == c ? (c + 1) % 3 : e];
                if (side == 0) {
                    atV[x] = {f, e};
                } else if (auto it = atV.find(x); it != atV.end()) {
                    if (it->second.first->GetNeighbourIndex(f) >= 0)
                        return 1;
                    pairs.push_back({it->second.first, it->second.second, f, e});
                }
            }
        }
    return 0;
}

// Carries out a collapse that CheckCollapse accepted. It returns 1 with nothing changed if the
// links forbid it, otherwise 0, with the surviving triangles left in the table. v loses its
// triangle but is not deleted here. commit keeps the reduction data up to date and needs it on the
// surviving triangles.
long GPolyhedron::CollapseEdge(GVertex1* v, GVertex1* w, const GPointDouble& P, GTriangle1* t,
                               TableSimpleOf<GTriangle1>& triangles, long commit)
{
    CollapsePairs pairs;
    TableSimpleOf<GTriangle1> deleted;
    if (PrepareCollapse(v, w, t, triangles, pairs, deleted))
        return 1;
    GPolyhedron* mesh = t->m_Poly;
    auto* search = mesh ? static_cast<GTriangle1Search*>(mesh->OptimStruct(2, 1, nullptr)) : nullptr;
    // Taken out of the search structure while the corners are still in their old places, and put
    // back once they have moved.
    if (search)
        for (unsigned long i = 0; i < triangles.m_Count; ++i)
            search->Remove(triangles.GetAt(i));
    for (unsigned long i = 0; i < deleted.m_Count; ++i) {
        GTriangle1* d = deleted.GetAt(i);
        if (commit) {
            InvalidateEdges(d);
            for (GVertex1* x : d->m_Vertex)
                if (ReduceVertexData* rx = ReduceVertexData::Of(x))
                    rx->m_Triangles.RemoveElm(static_cast<void*>(d), 0);
        }
        for (GVertex1* x : d->m_Vertex) {
            if (x->m_Triangle != d)
                continue;
            // The corner needs another triangle before d goes: a surviving neighbour of d that
            // holds it, or none if there is no such neighbour.
            x->m_Triangle = nullptr;
            for (GTriangle1* n : d->m_Neighbour)
                if (n && !deleted.IsPresent(n) && Holds(n, x))
                    x->m_Triangle = n;
        }
    }
    for (const CollapsePair& p : pairs) {
        if (p.a)
            p.a->m_Neighbour[p.edgeA] = p.b;
        if (p.b)
            p.b->m_Neighbour[p.edgeB] = p.a;
        // The joined edges get new collapse costs from the caller.
        if (commit)
            for (const CollapsePair::Side& side : {CollapsePair::Side{p.a, p.edgeA}, CollapsePair::Side{p.b, p.edgeB}})
                if (side.t && side.edge >= 0 && ReduceTriData::Of(side.t) &&
                    ReduceTriData::Of(side.t)->m_Edges[side.edge])
                    ReduceTriData::Of(side.t)->m_Edges[side.edge]->m_Invalid = 1;
    }
    w->x = P.x;
    w->y = P.y;
    w->z = P.z;
    ReduceVertexData* rw = commit ? ReduceVertexData::Of(w) : nullptr;
    // Started again from zero, because the loop below adds the new normals of the triangles that
    // remain around w.
    if (rw)
        rw->m_NormalSum = GVector3(0.0, 0.0, 0.0);
    // The vanished triangles leave the table before the corners are rewritten, but the objects
    // live on until the end, where the list is still needed.
    for (unsigned long i = 0; i < deleted.m_Count; ++i)
        triangles.RemoveElm(deleted.GetAt(i), 1);
    for (unsigned long i = 0; i < triangles.m_Count; ++i) {
        GTriangle1* f = triangles.GetAt(i);
        const long c = CornerOf(f, v);
        const bool received = c >= 0 && !Holds(f, w);
        if (received) {
            f->m_Vertex[c] = w;
            w->m_Triangle = f;
        }
        if (!commit)
            continue;
        // The points filed by the deviation test move in; the normal follows
        // the new corners.
        ReduceTriData* rf = ReduceTriData::Of(f);
        // The pending list already includes the points of the vanished triangles. The old list
        // goes into its place and is emptied, ready for the next check.
        TableSimple::Swap(rf->m_Points, rf->m_Pending);
        rf->m_Pending.Empty();
        rf->m_Normal = f->GetNormal(0);
        if (rw) {
            rw->m_NormalSum += rf->m_Normal;
            if (received)
                rw->m_Triangles.insert(f);
        }
    }
    if (search)
        for (unsigned long i = 0; i < triangles.m_Count; ++i)
            search->Insert(triangles.GetAt(i));
    v->m_Triangle = nullptr;
    for (unsigned long i = 0; i < deleted.m_Count; ++i) {
        GTriangle1* d = deleted.GetAt(i);
        // The links to surviving triangles are cut first, so d no longer refers to them when it is
        // unregistered and deleted.
        for (GTriangle1*& n : d->m_Neighbour)
            if (n && !deleted.IsPresent(n))
                n = nullptr;
        if (mesh)
            mesh->UnregisterTriangle(d);
        delete d;
    }
    return 0;
}

// Swaps the diagonal of two neighbours if that lowers the sum of their shape ratios. Returns 0
// after a swap and 1 if the pair stays as it was. tol2, a squared length, brings the attached
// points into the decision.
long GPolyhedron::SwapToImproveShape(GTriangle1* t1, GTriangle1* t2, float* tol2, bool recurse)
{
    const long a = t1->GetNeighbourIndex(t2), b = t2->GetNeighbourIndex(t1);
    if (a < 0 || b < 0)
        return 1;
    // An end of the shared edge has a single further triangle, or none at all, around it. After
    // the swap one new triangle would lie against that triangle on two sides, or hang there alone.
    if (t1->m_Neighbour[(a + 1) % 3] == t2->m_Neighbour[(b + 2) % 3] ||
        t1->m_Neighbour[(a + 2) % 3] == t2->m_Neighbour[(b + 1) % 3])
        return 1;
    // A and B are the ends of the shared edge, p1 and p2 the corners facing it. The new triangles
    // are A, p2, p1 and B, p1, p2.
    const GPointDouble& A = *t1->m_Vertex[a];
    const GPointDouble& B = *t2->m_Vertex[b];
    const GPointDouble& p1 = *t1->m_Vertex[(a + 2) % 3];
    const GPointDouble& p2 = *t2->m_Vertex[(b + 2) % 3];
    const double oldShape = TriangleShape(t1) + TriangleShape(t2);
    const double newShape = ShapeOf(A, p2, p1) + ShapeOf(B, p1, p2);
    // For A = (0,0), B = (4,0), p1 = (2,1) and p2 = (2,-1) the old sum is 16 + 16 = 32 and the new
    // one about 3.1, so the swap goes on. An equal sum is refused, which keeps a pair from
    // swapping back and forth.
    if (!(newShape < oldShape))
        return 1;
    const GVector3 o1 = t1->GetNormal(0), o2 = t2->GetNormal(0);
    const GVector3 n1 = NormalOf(A, p2, p1), n2 = NormalOf(B, p1, p2);
    // Neither new triangle may face against either old one, as would happen when the four corners
    // form a dented outline.
    if (o1 * n1 < 0.0 || o1 * n2 < 0.0 || o2 * n1 < 0.0 || o2 * n2 < 0.0)
        return 1;
    // Under a deviation bound every attached point must find a new triangle
    // within it: those of t1 try the first new triangle first, those of t2
    // the second.
    std::vector<void*> onFirst, onSecond;
    ReduceTriData* r1 = tol2 ? ReduceTriData::Of(t1) : nullptr;
    ReduceTriData* r2 = tol2 ? ReduceTriData::Of(t2) : nullptr;
    if (r1 && r2) {
        const double tol = *tol2;
        auto file = [&](const TableSimple& points, bool firstFirst) {
            for (unsigned long i = 0; i < points.m_Count; ++i) {
                GPointDouble* p = Slot<GPointDouble>(points, i);
                const bool in1 = SquareDistToTriangle(*p, A, p2, p1) < tol;
                const bool in2 = SquareDistToTriangle(*p, B, p1, p2) < tol;
                if (in1 && (firstFirst || !in2))
                    onFirst.push_back(p);
                else if (in2)
                    onSecond.push_back(p);
                else
                    return false;
            }
            return true;
        };
        // The points are sorted into local lists first, so a refusal here leaves both triangles'
        // own lists unchanged.
        if (!file(r1->m_Points, true) || !file(r2->m_Points, false))
            return 1;
    }
    const GVertex1* apexA = t1->m_Vertex[a];
    if (SwapDiagonal(t1, t2, 1) != 0)
        return 1;
    if (r1 && r2) {
        // Either object may hold the new triangle through A after the swap, so the lists are
        // assigned by looking for that vertex.
        ReduceTriData* first = Holds(t1, apexA) ? r1 : r2;  // the new triangle through A
        ReduceTriData* second = first == r1 ? r2 : r1;
        first->m_Points.Init(onFirst.data(), onFirst.size());
        second->m_Points.Init(onSecond.data(), onSecond.size());
        r1->m_Normal = t1->GetNormal(0);
        r2->m_Normal = t2->GetNormal(0);
    }
    // The swap changed the surroundings, so the outer edges are tried in turn. The neighbour is
    // read afresh at each step, because a deeper swap may have replaced it.
    if (recurse)
        for (GTriangle1* x : {t1, t2})
            for (long k = 0; k < 3; ++k)
                if (GTriangle1* n = x->m_Neighbour[k])
                    SwapToImproveShape(x, n, tol2, true);
    return 0;
}

// Tries to merge v into one neighbour after another until one is accepted; with a target, just
// that one. Returns 0 on success. Beyond the flags passed to CheckCollapse, 1 asks for shape swaps
// afterwards and 2 lets the merged vertex move.
long GPolyhedron::RemoveVertex(GVertex1& v, GVertex1* target, GTriangle1& t, unsigned long flags, long)
{
    struct Candidate {
        GTriangle1* t;
        GVertex1* w;
    };
    std::vector<Candidate> candidates;
    if (target) {
        candidates.push_back({&t, target});
    } else {
        TableSimpleOf<GTriangle1> fan;
        fan.RecordNewElm_I(&t);
        t.TriangleAroundVertex(&v, fan, true, 0);
        for (unsigned long i = 0; i < fan.m_Count; ++i) {
            GTriangle1* f = fan.GetAt(i);
            const long c = CornerOf(f, &v);
            if (!(flags & 4) && (!f->m_Neighbour[c] || !f->m_Neighbour[(c + 2) % 3]))
                return 1;
        }
        for (unsigned long i = 0; i < fan.m_Count; ++i) {
            GTriangle1* f = fan.GetAt(i);
            const long c = CornerOf(f, &v);
            // Each triangle offers the corner after v. Inserting at the front means the last
            // triangle found is tried first.
            candidates.insert(candidates.begin(), {f, f->m_Vertex[(c + 1) % 3]});
            // In an open fan one neighbour is not the next corner of any triangle, so it is added
            // from the triangle whose edge towards v is free.
            if (!f->m_Neighbour[(c + 2) % 3])
                candidates.insert(candidates.begin(), {f, f->m_Vertex[(c + 2) % 3]});
        }
    }
    TableSimpleOf<GTriangle1> table;
    bool done = false;
    const int attempts = (flags & 8) ? 2 : 1;
    for (int attempt = 0; attempt < attempts && !done; ++attempt) {
        // Flag 8 is held back in the first round, so turned triangles are accepted just when no
        // candidate passes without them: flags 10 are tried as 2, then as 10.
        const unsigned long tryFlags = (attempts == 2 && attempt == 0) ? (flags & ~8ul) : flags;
        for (const Candidate& c : candidates) {
            table.Clear();
            CollectEdgeFan(&v, c.w, c.t, table);
            GPointDouble P(c.w->x, c.w->y, c.w->z);
            if (tryFlags & 2)
                CollapsePosition(P, &v, c.w, table);
            // CollapseEdge can still refuse on the links. Both calls leave the mesh unchanged when
            // they refuse, so the next candidate starts from the same state.
            if (CheckCollapse(&v, c.w, P, c.t, table, tryFlags, nullptr, nullptr, nullptr) == 0 &&
                CollapseEdge(&v, c.w, P, c.t, table, 0) == 0) {
                done = true;
                break;
            }
        }
    }
    if (!done)
        return 1;
    // After the collapse the table holds the surviving triangles, and a swap reuses the two
    // objects, so the entries stay valid through these loops.
    if (flags & 1)
        for (unsigned long i = 0; i < table.m_Count; ++i)
            for (long k = 0; k < 3; ++k)
                if (GTriangle1* n = table.GetAt(i)->m_Neighbour[k])
                    SwapToImproveShape(table.GetAt(i), n, nullptr, false);
    for (unsigned long i = 0; i < table.m_Count; ++i)
        CorrectFacetOrientation(*table.GetAt(i), 0, 1);
    return 0;
}
