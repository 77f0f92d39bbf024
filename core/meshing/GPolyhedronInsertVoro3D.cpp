// The insertion cavity of a new surface vertex: from one new edge, the
// triangles beyond it whose far vertex breaks the empty-circle rule in the
// local plane of the insertion, described by their boundary, and the
// wrappers that replace such a cavity by a fan around the new vertex.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/mesh/TriangleRecordList.h"
#include "core/meshing/FlipEdgeInPlane.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Line2D.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnGeom.h"

namespace {

// A point in the frame's XY plane (its own Z kept); the point itself
// without a frame.
GPointDouble InFrame(const Matrix3x3* frame, const GPointDouble& p)
{
    GPointDouble out = p;
    if (frame)
        frame->ProductMatrixPoint2D(p, out);
    return out;
}

double Dot2D(const GPointDouble& u0, const GPointDouble& u1, const GPointDouble& v0, const GPointDouble& v1)
{
    return (u1.x - u0.x) * (v1.x - v0.x) + (u1.y - u0.y) * (v1.y - v0.y);
}

double Square2D(const GPointDouble& a, const GPointDouble& b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

// Whether the circle (centre, r2) reaches beyond the side from s to v of a
// triangle that did not conflict itself; circleEnd is the end of the
// circle's chord that s may be (asked only when the answer depends on it).
bool CircleCrossesSide(const GPointDouble& centre, double r2, const GPointDouble& s, const GPointDouble& v,
                       const GPointDouble& circleEnd)
{
    const double m = Dot2D(s, centre, s, v);
    if (!(m > 0))
        return false;
    // The comparison of points costs more than the test in the plane, so it
    // is asked only when that test says no.
    const double l = Square2D(v, s);
    if (m < l && r2 > Square2D(centre, s) - m * m / l)
        return true;
    return Cmp::EqualR(s, circleEnd) != 0;
}

// The records of from go to the end of to, from is left empty: the lists
// of the recursion are dropped right after, so their records change hands
// instead of being copied.
void AppendMoved(TriangleRecordList& to, TriangleRecordList& from)
{
    if (!to.m_Records.m_Count) {
        TableSimple::Swap(to.m_Records, from.m_Records);
        return;
    }
    for (unsigned long i = 0; i < from.m_Records.m_Count; ++i)
        to.m_Records.RecordNewElm_I(from.m_Records.m_Slots[from.m_Records.m_Start + i]);
    from.m_Records.Clear();
}

// The smallest 3D squared distance from v to the vertices of the fan
// records of list (from index first on).
double NearestFanVertex(const TriangleRecordList& list, unsigned long first, unsigned long end, const GVertex1* v)
{
    double best = 1e300;
    for (unsigned long i = first; i < end; ++i) {
        const TriangleRecord* r = list.m_Records.GetAt(i);
        if (r->m_Fan)
            best = std::min(best, GPointDouble::DistSquare(*r->m_Vertex, *v));
    }
    return best;
}

bool Excluded(const TableSimple* excluded, GVertex1* v)
{
    return excluded && excluded->IsPresent(v) != nullptr;
}

// The vertices of the triangles around c (c excepted, repeats kept) when
// the walk from t around c, as the general fan walk goes, comes back to t
// without meeting a triangle twice in fewer than RingMax / 2 steps; false
// otherwise, and the general walk then gathers them. Only membership is
// asked of the ring, and a flip runs for every new edge: the usual closed
// fan is gathered without the general walk's tables.
constexpr unsigned long RingMax = 64;
bool ClosedRing(const GTriangle1* t, const GVertex1* c, GVertex1** out, unsigned long& count)
{
    const long a = t->EdgeAtVertex(c, -1);
    if (a < 0)
        return false;
    count = 0;
    for (GVertex1* v : t->m_Vertex)
        if (v != c)
            out[count++] = v;
    const GTriangle1* seen[RingMax / 2];
    unsigned long steps = 0;
    const GTriangle1* from = t;
    const GTriangle1* n = t->m_Neighbour[a];
    while (n != t) {
        if (!n || steps + 1 >= RingMax / 2)
            return false;
        for (unsigned long k = 0; k < steps; ++k)
            if (seen[k] == n)
                return false;
        const long exit = n->OtherEdgeAtVertex(c, from);
        if (exit < 0)
            return false;
        seen[steps++] = n;
        for (GVertex1* v : n->m_Vertex)
            if (v != c)
                out[count++] = v;
        from = n;
        n = n->m_Neighbour[exit];
    }
    return true;
}

// A table reading a caller's array for as long as it lives; it never
// frees that array.
struct BorrowedTable {
    TableSimple table;
    BorrowedTable(GVertex1** slots, unsigned long capacity, unsigned long count)
    {
        table.m_Slots = reinterpret_cast<void**>(slots);
        table.m_Capacity = capacity;
        table.m_Count = count;
    }
    ~BorrowedTable() { table.Init(); }
    BorrowedTable(const BorrowedTable&) = delete;
    BorrowedTable& operator=(const BorrowedTable&) = delete;
};

void DetachAndFree(GPolyhedron& mesh, GTriangle1* t, GTriangle1Search* search)
{
    if (search)
        search->Remove(t);
    mesh.UnregisterTriangle(t);
    delete t;
}

}  // namespace

namespace {

// The circle through p, q and r in XY, as the crossing of the perpendicular
// bisectors of pq and qr; its centre's Z is the mean of the two bisectors'
// midpoint Z. The cavity search asks it for every triangle it meets.
inline long CircleThrough(GPointDouble& centre, double* squareRadius, const GPointDouble& p, const GPointDouble& q,
                          const GPointDouble& r)
{
    Line2D pq, qr, bisector1, bisector2;
    pq.Init(p, q);
    qr.Init(q, r);
    bisector1.InitPerp(GPointDouble((p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2), pq);
    bisector2.InitPerp(GPointDouble((q.x + r.x) / 2, (q.y + r.y) / 2, (q.z + r.z) / 2), qr);
    if (!Line2D::Intersect(centre, bisector1, bisector2)) {
        centre = GPointDouble(0, 0, 0);
        if (squareRadius)
            *squareRadius = 1e35;
        return 0;
    }
    if (squareRadius)
        *squareRadius = Square2D(q, centre);
    return 1;
}

}  // namespace

long Util1::CircumCircle2D(GPointDouble& centre, double* squareRadius, const GPointDouble& p, const GPointDouble& q,
                           const GPointDouble& r)
{
    return CircleThrough(centre, squareRadius, p, q, r);
}

namespace {
constexpr unsigned long InitialRecordSlots = 8;

TriangleRecord* MakeRecord(GVertex1* v, int32_t fan, GTriangle1* object, GTriangle1* outer)
{
    TriangleRecord* r = TriangleRecordList::NewRecord();
    r->m_Vertex = v;
    r->m_Fan = fan;
    r->m_Object = object;
    r->m_OuterTriangle = outer;
    return r;
}
}  // namespace

void TriangleRecordList::Append(GVertex1* v, int32_t fan, GTriangle1* object, GTriangle1* outer)
{
    TriangleRecord* r = MakeRecord(v, fan, object, outer);
    if (m_Records.m_Capacity == 0) {
        // Most cavity lists stay within a few records: one slot array of
        // that size replaces the growth from one slot through every
        // doubling.
        TableSimple room(InitialRecordSlots);
        TableSimple::Swap(m_Records, room);
    }
    m_Records.RecordNewElm_I(r);
}

void TriangleRecordList::Prepend(GVertex1* v, int32_t fan, GTriangle1* object, GTriangle1* outer)
{
    // A cavity's records were appended from the array's first slot, so the
    // table would move them to a larger array to make room in front; a
    // short list shifts by one slot in place instead.
    TriangleRecord* r = MakeRecord(v, fan, object, outer);
    TableSimple& t = m_Records;
    if (t.m_Start == 0 && t.m_Count > 0 && t.m_Count < t.m_Capacity) {
        std::memmove(t.m_Slots + 1, t.m_Slots, t.m_Count * sizeof(void*));
        t.m_Slots[0] = r;
        ++t.m_Count;
        return;
    }
    t.RecordNewElm_I(r, 1);
}

long TriangleRecordList::CheckFanEnds(GVertex1* edgeFrom, GVertex1* edgeTo)
{
    const unsigned long n = m_Records.m_Count;
    if (n <= 1)
        return 0;
    auto adjacent = [](const TriangleRecord* r, GVertex1* v) {
        return r->m_Object && r->m_Object->VerticesAroundVertex(r->m_Vertex, nullptr, false, 0, v) == 5;
    };
    if (!m_Records.GetAt(0)->m_Fan) {
        for (unsigned long i = 1; i < n; ++i)
            if (m_Records.GetAt(i)->m_Fan) {
                if (adjacent(m_Records.GetAt(i), edgeFrom))
                    return 1;
                break;
            }
    }
    const TriangleRecord* last = m_Records.GetAt(n - 1);
    if (!last->m_Fan) {
        for (unsigned long i = n - 1; i-- > 0;)
            if (m_Records.GetAt(i)->m_Fan) {
                if (adjacent(m_Records.GetAt(i), edgeTo))
                    return 1;
                break;
            }
    } else {
        for (unsigned long i = n - 1; i-- > 0;)
            if (m_Records.GetAt(i)->m_Fan) {
                if (i + 2 <= n - 1 && adjacent(m_Records.GetAt(i), last->m_Vertex))
                    return 1;
                break;
            }
    }
    return 0;
}

namespace {

// The cavity search of InsertPointVoro3D; excluded(v) says whether vertex
// v may not join the cavity. It only reads the mesh. Without Beyond, the
// circle is not followed past a triangle that does not conflict: where the
// triangles beyond it have empty circles, the circle's part on that side
// lies inside the empty circle of the triangle that did not conflict, so
// the walk could find no vertex there.
template <bool Beyond, class ExcludedTest>
TriangleRecordList CavitySearch(long depth, ExcludedTest& excluded, GVertex1* newVertex, GPointDouble* newPoint,
                                Matrix3x3* frame, GTriangle1* start, GVertex1* a, GVertex1* b, GPointDouble* aFrame,
                                GPointDouble* bFrame, GVertex1* edgeFrom, GVertex1* edgeTo,
                                GPointDouble* edgeFromFrame, GPointDouble* edgeToFrame, GPointDouble* centre,
                                double squareRadius, long wedge, GVector3* axis, float cosLimit, long use3D)
{
    TriangleRecordList result;
    GTriangle1* S = start;
    if (!S)
        return result;
    result.m_Triangle = S;
    if (axis) {
        const GVector3 n = S->GetNormal(cosLimit != 0.0f ? 1 : 0);
        if (static_cast<double>(cosLimit) > *axis * n) {
            if (!wedge)
                return result;
            depth = 0;
        }
    }
    --depth;

    if (!edgeFrom)
        edgeFrom = a;
    if (!edgeTo)
        edgeTo = b;
    GPointDouble np = newPoint ? *newPoint : InFrame(frame, *newVertex);
    GPointDouble af = aFrame ? *aFrame : InFrame(frame, *a);
    GPointDouble bf = bFrame ? *bFrame : InFrame(frame, *b);
    GPointDouble eff = edgeFromFrame ? *edgeFromFrame : (edgeFrom == a ? af : InFrame(frame, *edgeFrom));
    GPointDouble etf = edgeToFrame ? *edgeToFrame : (edgeTo == b ? bf : InFrame(frame, *edgeTo));

    long e = S->GetEdge(edgeTo, edgeFrom);
    if (e < 0)
        e = S->GetEdge(edgeFrom, edgeTo);
    if ((e >= 0 && S->GetEdgeFlag(static_cast<short>(e)) == 1) || S->GetLowBit(5))
        return result;
    GVertex1* V = S->OtherVertex(edgeFrom, edgeTo);
    if (!V)
        return result;
    GPointDouble vf = InFrame(frame, *V);
    if (!wedge && !VtnGeom::testIntersect(np, vf, eff, etf))
        return result;

    GPointDouble c;
    double r2 = squareRadius;
    if (centre)
        c = *centre;
    else
        CircleThrough(c, &r2, np, af, bf);
    double d2 = Square2D(vf, c);
    if (use3D)
        d2 += (vf.z - c.z) * (vf.z - c.z);

    GTriangle1* nA = S->NeighbourFromVertex(edgeFrom);
    GTriangle1* nV = S->NeighbourFromVertex(V);
    // The exclusion is asked last: it may have to gather a ring first.
    const bool conflict =
        (wedge ? VtnGeom::testGauche(etf, np, vf) && VtnGeom::testDroite(eff, np, vf) : r2 > d2) && !excluded(V);

    if (conflict && depth < 0) {
        result.m_Triangle = nA;
        result.Append(V, 1, S, nV);
    } else if (conflict) {
        TriangleRecordList l1 = CavitySearch<Beyond>(depth, excluded, newVertex, &np, frame,
                                                  nA, a, V, &af, &vf, edgeFrom, V,
                                                  &eff, &vf, nullptr, 0, 0, axis,
                                                  cosLimit, use3D);
        TriangleRecordList l2 = CavitySearch<Beyond>(depth, excluded, newVertex, &np, frame,
                                                  nV, V, b, &vf, &bf, V, edgeTo, &vf,
                                                  &etf, nullptr, 0, 0, axis, cosLimit,
                                                  use3D);
        result.m_Triangle = l1.m_Triangle;
        AppendMoved(result, l1);
        result.Append(V, 1, S, l2.m_Triangle);
        AppendMoved(result, l2);
    } else if (Beyond && depth >= 0) {
        // The circle may still reach beyond S through its two other sides.
        result.m_Triangle = nullptr;
        long k = -1;
        if (CircleCrossesSide(c, r2, eff, vf, af)) {
            TriangleRecordList lr = CavitySearch<Beyond>(depth, excluded, newVertex, &np,
                                                      frame, nA, a, b, &af,
                                                      &bf, edgeFrom, V,
                                                      &eff, &vf, &c, r2, wedge, axis,
                                                      cosLimit, use3D);
            if (lr.m_Records.m_Count) {
                AppendMoved(result, lr);
                result.m_Triangle = lr.m_Triangle;
                k = static_cast<long>(result.m_Records.m_Count);
                result.Append(V, 0, S, nV);
            }
        }
        if (CircleCrossesSide(c, r2, etf, vf, bf)) {
            TriangleRecordList lq = CavitySearch<Beyond>(depth, excluded, newVertex, &np,
                                                      frame, nV, a, b, &af,
                                                      &bf, V, edgeTo, &vf,
                                                      &etf, &c, r2, wedge, axis,
                                                      cosLimit, use3D);
            if (lq.m_Records.m_Count) {
                bool keep = true;
                const unsigned long n = result.m_Records.m_Count;
                if (n && lq.m_Records.GetAt(0)->m_Fan && k > 0 && result.m_Records.GetAt(k - 1)->m_Fan &&
                    lq.m_Triangle == result.m_Records.GetAt(k - 1)->m_OuterTriangle) {
                    // Both sides closed on the same triangle: the side whose
                    // fan comes nearer to the new vertex wins.
                    const double near1 = NearestFanVertex(result, 0, static_cast<unsigned long>(k), newVertex);
                    const double near2 = NearestFanVertex(lq, 0, lq.m_Records.m_Count, newVertex);
                    if (near2 > near1) {
                        keep = false;
                    } else {
                        result.DeleteRecords();
                        result.m_Triangle = nullptr;
                        k = -1;
                    }
                }
                if (keep) {
                    if (result.m_Records.m_Count) {
                        AppendMoved(result, lq);
                    } else {
                        k = 0;
                        result.Append(V, 0, S, nV);
                        AppendMoved(result, lq);
                        if (!result.m_Triangle)
                            result.m_Triangle = nA;
                    }
                    result.m_Records.GetAt(static_cast<unsigned long>(k))->m_OuterTriangle = lq.m_Triangle;
                }
            }
        }
    }
    if (result.m_Records.m_Count && result.CheckFanEnds(edgeFrom, edgeTo))
        result.DeleteRecords();
    if (!result.m_Records.m_Count)
        result.m_Triangle = S;
    return result;
}

}  // namespace

TriangleRecordList GPolyhedron::InsertPointVoro3D(long depth, TableSimple* excluded, GVertex1* newVertex,
                                                  GPointDouble* newPoint, Matrix3x3* frame, GTriangle1* start,
                                                  GVertex1* a, GVertex1* b, GPointDouble* aFrame,
                                                  GPointDouble* bFrame, GVertex1* edgeFrom, GVertex1* edgeTo,
                                                  GPointDouble* edgeFromFrame, GPointDouble* edgeToFrame,
                                                  GPointDouble* centre, double squareRadius, long wedge,
                                                  GVector3* axis, float cosLimit, long use3D)
{
    auto inTable = [excluded](GVertex1* v) { return Excluded(excluded, v); };
    return CavitySearch<true>(depth, inTable, newVertex, newPoint, frame, start, a, b, aFrame, bFrame, edgeFrom, edgeTo,
                        edgeFromFrame, edgeToFrame, centre, squareRadius, wedge, axis, cosLimit, use3D);
}

namespace {

template <bool Beyond>
long FlipEdge(GPolyhedron& mesh, GTriangle1* T, long e, Matrix3x3* frame, long depth, float cosLimit,
              GTriangle1** firstOut, GTriangle1** lastOut, GTriangle1Search* search)
{
    GTriangle1* N = T->m_Neighbour[e];
    if (!N)
        return 0;
    GVertex1* A = T->m_Vertex[e];
    GVertex1* B = T->m_Vertex[(e + 1) % 3];
    GVertex1* C = T->m_Vertex[(e + 2) % 3];
    GPointDouble af = InFrame(frame, *A), bf = InFrame(frame, *B), cf = InFrame(frame, *C);
    // Most edges need no flip, and the search then never asks whether a
    // vertex lies on C's ring: the ring is gathered at the first question.
    // The search only reads the mesh, so the ring is the same whenever it
    // is gathered.
    GVertex1* around[RingMax];
    unsigned long aroundCount = 0;
    BorrowedTable borrowed(around, RingMax, 0);
    TableSimpleOf<GVertex1> general;
    TableSimple* ring = nullptr;
    auto onRing = [&](GVertex1* v) {
        if (!ring) {
            if (ClosedRing(T, C, around, aroundCount)) {
                borrowed.table.m_Count = aroundCount;
                ring = &borrowed.table;
            } else {
                T->VerticesAroundVertex(C, &general, false, 0, nullptr);
                ring = &general;
            }
        }
        return Excluded(ring, v);
    };
    GVector3 z(0, 0, 1);
    if (frame)
        z = GVector3(frame->m20, frame->m21, frame->m22);
    TriangleRecordList cavity = CavitySearch<Beyond>(depth, onRing, C, &cf, frame, N, A, B, &af, &bf, A, B, &af, &bf, nullptr,
                                             0, 0, cosLimit != 0.0f ? &z : nullptr, cosLimit, 0);
    if (!cavity.m_Records.m_Count)
        return 0;
    cavity.Prepend(A, 1, nullptr, cavity.m_Triangle);
    cavity.Append(B, 1, N, nullptr);
    GTriangle1* first = nullptr;
    GTriangle1* last = nullptr;
    mesh.FanFillCavity(&cavity.m_Records, C, &first, &last, &z, search);
    GTriangle1* n1 = T->m_Neighbour[(e + 1) % 3];
    GTriangle1* n2 = T->m_Neighbour[(e + 2) % 3];
    T->m_Neighbour[(e + 1) % 3] = nullptr;
    T->m_Neighbour[(e + 2) % 3] = nullptr;
    if (n1)
        n1->ReplaceNeighbour(T, nullptr);
    if (n2)
        n2->ReplaceNeighbour(T, nullptr);
    if (last && n1)
        last->LinkNeighbour(1, n1, true, 1);
    if (first && n2)
        first->LinkNeighbour(2, n2, true, 1);
    if (firstOut)
        *firstOut = first;
    if (lastOut)
        *lastOut = last;
    for (GVertex1* v : T->m_Vertex)
        if (v->m_Triangle == T)
            v->m_Triangle = v == A || v == C ? first : last;
    DetachAndFree(mesh, T, search);
    return 1;
}

}  // namespace

long GPolyhedron::FlipEdgeVoro3D(GTriangle1* T, long e, Matrix3x3* frame, long depth, float cosLimit,
                                 GTriangle1** firstOut, GTriangle1** lastOut, GTriangle1Search* search)
{
    return FlipEdge<true>(*this, T, e, frame, depth, cosLimit, firstOut, lastOut, search);
}

long FlipEdgeInPlane(GPolyhedron& mesh, GTriangle1* T, long e, Matrix3x3* frame, long depth)
{
    return FlipEdge<false>(mesh, T, e, frame, depth, 0.0f, nullptr, nullptr, nullptr);
}

bool GPolyhedron::RetriangulateAcrossEdge(GTriangle1* T, GTriangle1* N, GTriangle1Search* search, long depth,
                                          GVertex1* a, GVertex1* b, GVertex1* C, GTriangle1** firstOut,
                                          GTriangle1** lastOut)
{
    GVector3 normal;
    N->GetLocalNormal(normal, -0.996f);
    Matrix3x3 frame;
    frame.InitLandmarkZ(normal);
    GPointDouble af = InFrame(&frame, *a), bf = InFrame(&frame, *b), cf = InFrame(&frame, *C);
    TriangleRecordList cavity = InsertPointVoro3D(depth, nullptr, C, &cf, &frame, N, a, b, &af, &bf, a, b, &af, &bf,
                                                  nullptr, 0, 0, &normal, 0.0f, 0);
    if (!cavity.m_Records.m_Count)
        return false;
    cavity.Prepend(a, 1, nullptr, cavity.m_Triangle);
    cavity.Append(b, 1, N, nullptr);
    FanFillCavity(&cavity.m_Records, C, firstOut, lastOut, &normal, search);
    for (GVertex1* v : T->m_Vertex)
        if (v->m_Triangle == T)
            v->m_Triangle = *firstOut;
    DetachAndFree(*this, T, search);
    return true;
}
