// The insertion cavity of a new surface vertex: from one new edge, the
// triangles beyond it whose far vertex breaks the empty-circle rule in the
// local plane of the insertion, described by their boundary, and the
// wrappers that replace such a cavity by a fan around the new vertex.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/mesh/TriangleRecordList.h"
#include "core/meshing/CavityRecords.h"
#include "core/meshing/FlipEdgeInPlane.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnGeom.h"

namespace {

// A point in the frame's XY plane (its own Z kept); the point itself
// without a frame. Matrix3x3::ProductMatrixPoint2D's sums, inline: the
// cavity search projects every vertex it meets.
inline GPointDouble InFrame(const Matrix3x3* frame, const GPointDouble& p)
{
    GPointDouble out = p;
    if (frame) {
        const double x = p.x, y = p.y, z = p.z;
        out.x = frame->m00 * x + frame->m01 * y + frame->m02 * z;
        out.y = frame->m10 * x + frame->m11 * y + frame->m12 * z;
    }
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

// The library's thresholds of the crossing of two lines (Line2D::Intersect),
// read once by a caller that crosses many.
struct CrossingLimits {
    double nullThreshold;
    double relativeAccuracy;
    static CrossingLimits Now()
    {
        return CrossingLimits{Util1::NullThresholdGet(), static_cast<double>(Util1::RelativeAccuracyGet())};
    }
};

// The circle through p, q and r in XY, as the crossing of the perpendicular
// bisectors of pq and qr; its centre's Z is the mean of the two bisectors'
// midpoint Z. The cavity search asks it for most triangles it meets: the
// steps of Line2D's Init, InitPerp and Intersect are written out here, the
// same operations in the same order, without the terms the crossing does
// not read.
inline long CircleThrough(GPointDouble& centre, double* squareRadius, const GPointDouble& p, const GPointDouble& q,
                          const GPointDouble& r, const CrossingLimits& limits)
{
    // The lines pq and qr: a = y1 - y2, b = x2 - x1. Their bisectors through
    // the midpoints m: (b, -a, m.y a - m.x b).
    const double pqa = p.y - q.y, pqb = q.x - p.x;
    const double qra = q.y - r.y, qrb = r.x - q.x;
    const double m1x = (p.x + q.x) / 2, m1y = (p.y + q.y) / 2, m1z = (p.z + q.z) / 2;
    const double m2x = (q.x + r.x) / 2, m2y = (q.y + r.y) / 2, m2z = (q.z + r.z) / 2;
    const double a1 = pqb, b1 = -pqa, c1 = m1y * pqa - m1x * pqb;
    const double a2 = qrb, b2 = -qra, c2 = m2y * qra - m2x * qrb;
    const double s = std::fabs(a1) + std::fabs(b1) + std::fabs(a2) + std::fabs(b2);
    const double d = a1 * b2 - b1 * a2;
    if (s < limits.nullThreshold || std::fabs(d) / s < limits.relativeAccuracy) {
        centre = GPointDouble(0, 0, 0);
        if (squareRadius)
            *squareRadius = 1e35;
        return 0;
    }
    centre.x = (b1 * c2 - b2 * c1) / d;
    centre.y = (c1 * a2 - c2 * a1) / d;
    centre.z = (m1z + m2z) / 2.0;
    if (squareRadius)
        *squareRadius = Square2D(q, centre);
    return 1;
}

}  // namespace

long Util1::CircumCircle2D(GPointDouble& centre, double* squareRadius, const GPointDouble& p, const GPointDouble& q,
                           const GPointDouble& r)
{
    return CircleThrough(centre, squareRadius, p, q, r, CrossingLimits::Now());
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

namespace {

// Whether a fan over the records at(0) .. at(n - 1) would make an edge that
// exists already at edgeFrom or edgeTo (at the last record's vertex when the
// chain ends with a fan record).
template <class At>
long FanEndsMeet(At at, unsigned long n, GVertex1* edgeFrom, GVertex1* edgeTo)
{
    if (n <= 1)
        return 0;
    auto adjacent = [](const TriangleRecord& r, GVertex1* v) {
        return r.m_Object && r.m_Object->VerticesAroundVertex(r.m_Vertex, nullptr, false, 0, v) == 5;
    };
    if (!at(0).m_Fan) {
        for (unsigned long i = 1; i < n; ++i)
            if (at(i).m_Fan) {
                if (adjacent(at(i), edgeFrom))
                    return 1;
                break;
            }
    }
    const TriangleRecord& last = at(n - 1);
    if (!last.m_Fan) {
        for (unsigned long i = n - 1; i-- > 0;)
            if (at(i).m_Fan) {
                if (adjacent(at(i), edgeTo))
                    return 1;
                break;
            }
    } else {
        for (unsigned long i = n - 1; i-- > 0;)
            if (at(i).m_Fan) {
                if (i + 2 <= n - 1 && adjacent(at(i), last.m_Vertex))
                    return 1;
                break;
            }
    }
    return 0;
}

}  // namespace

long TriangleRecordList::CheckFanEnds(GVertex1* edgeFrom, GVertex1* edgeTo)
{
    return FanEndsMeet([this](unsigned long i) -> const TriangleRecord& { return *m_Records.GetAt(i); },
                       m_Records.m_Count, edgeFrom, edgeTo);
}

namespace {

// What stays the same for every step of one cavity search.
template <class ExcludedTest>
struct SearchRun {
    CavityRecords& out;
    ExcludedTest& excluded;
    GVertex1* newVertex;
    GPointDouble np;  // the new point in the frame
    const Matrix3x3* frame;
    const GVector3* axis;
    float cosLimit;
    long use3D;
    CrossingLimits limits;
};

// The smallest 3D squared distance from v to the vertices of the fan
// records [first, end) of out.
double NearestFanVertex(const CavityRecords& out, unsigned long first, unsigned long end, const GVertex1* v)
{
    double best = 1e300;
    for (unsigned long i = first; i < end; ++i)
        if (out[i].m_Fan)
            best = std::min(best, GPointDouble::DistSquare(*out[i].m_Vertex, *v));
    return best;
}

// The cavity search of InsertPointVoro3D from triangle S across the edge
// edgeFrom edgeTo; excluded(v) says whether vertex v may not join the
// cavity. It only reads the mesh. The step's records are appended to
// run.out (nothing when its list is empty) and the list's triangle is
// returned. Without Beyond, the circle is not followed past a triangle that
// does not conflict: where the triangles beyond it have empty circles, the
// circle's part on that side lies inside the empty circle of the triangle
// that did not conflict, so the walk could find no vertex there.
// Flattened: the plane tests it asks at every step are inlined into it.
template <bool Beyond, class ExcludedTest>
__attribute__((flatten)) GTriangle1* CavityStep(SearchRun<ExcludedTest>& run, long depth, GTriangle1* S,
                                                GVertex1* a, GVertex1* b, const GPointDouble& af,
                                                const GPointDouble& bf, GVertex1* edgeFrom, GVertex1* edgeTo,
                                                const GPointDouble& eff, const GPointDouble& etf,
                                                const GPointDouble* centre, double squareRadius, long wedge)
{
    if (!S)
        return nullptr;
    if (run.axis) {
        GVector3 n;
        if (run.cosLimit != 0.0f) {
            n = S->GetNormal(1);
        } else {
            // GetNormal(0), inline.
            const GVector3 u = *S->m_Vertex[1] - *S->m_Vertex[0];
            const GVector3 w = *S->m_Vertex[2] - *S->m_Vertex[1];
            n = GVector3(u, w);
        }
        if (static_cast<double>(run.cosLimit) > *run.axis * n) {
            if (!wedge)
                return S;
            depth = 0;
        }
    }
    --depth;

    long e = S->GetEdge(edgeTo, edgeFrom);
    if (e < 0)
        e = S->GetEdge(edgeFrom, edgeTo);
    const uint32_t flags = S->LoadFlags();
    if ((e >= 0 && S->EdgeFlagOf(static_cast<int>(e))) || ((flags >> 5) & 1u))
        return S;
    GVertex1* V = S->OtherVertex(edgeFrom, edgeTo);
    if (!V)
        return S;
    const GPointDouble vf = InFrame(run.frame, *V);
    const GPointDouble& np = run.np;
    if (!wedge && !VtnGeom::testIntersect(np, vf, eff, etf))
        return S;

    GPointDouble c;
    double r2 = squareRadius;
    if (centre)
        c = *centre;
    else
        CircleThrough(c, &r2, np, af, bf, run.limits);
    double d2 = Square2D(vf, c);
    if (run.use3D)
        d2 += (vf.z - c.z) * (vf.z - c.z);

    GTriangle1* nA = S->NeighbourFromVertex(edgeFrom);
    GTriangle1* nV = S->NeighbourFromVertex(V);
    // The exclusion is asked last: it may have to gather a ring first.
    const bool conflict =
        (wedge ? VtnGeom::testGauche(etf, np, vf) && VtnGeom::testDroite(eff, np, vf) : r2 > d2) &&
        !run.excluded(V);

    CavityRecords& out = run.out;
    const unsigned long base = out.Size();
    GTriangle1* listTriangle = S;
    if (conflict && depth < 0) {
        listTriangle = nA;
        out.Push(V, 1, S, nV);
    } else if (conflict) {
        listTriangle = CavityStep<Beyond>(run, depth, nA, a, V, af, vf, edgeFrom, V, eff, vf, nullptr, 0, 0);
        const unsigned long at = out.Size();
        out.Push(V, 1, S, nullptr);
        out[at].m_OuterTriangle = CavityStep<Beyond>(run, depth, nV, V, b, vf, bf, V, edgeTo, vf, etf, nullptr, 0, 0);
    } else if (Beyond && depth >= 0) {
        // The circle may still reach beyond S through its two other sides.
        // k: the position (from base) of the record of V after the first
        // side's records, -1 while there is none.
        listTriangle = nullptr;
        long k = -1;
        if (CircleCrossesSide(c, r2, eff, vf, af)) {
            GTriangle1* t = CavityStep<Beyond>(run, depth, nA, a, b, af, bf, edgeFrom, V, eff, vf, &c, r2, wedge);
            if (out.Size() > base) {
                listTriangle = t;
                k = static_cast<long>(out.Size() - base);
                out.Push(V, 0, S, nV);
            }
        }
        if (CircleCrossesSide(c, r2, etf, vf, bf)) {
            const unsigned long sideBase = out.Size();
            GTriangle1* t = CavityStep<Beyond>(run, depth, nV, a, b, af, bf, V, edgeTo, vf, etf, &c, r2, wedge);
            if (out.Size() > sideBase) {
                bool keep = true;
                if (sideBase > base && out[sideBase].m_Fan && k > 0 && out[base + k - 1].m_Fan &&
                    t == out[base + k - 1].m_OuterTriangle) {
                    // Both sides closed on the same triangle: the side whose
                    // fan comes nearer to the new vertex wins.
                    const double near1 =
                        NearestFanVertex(out, base, base + static_cast<unsigned long>(k), run.newVertex);
                    const double near2 = NearestFanVertex(out, sideBase, out.Size(), run.newVertex);
                    if (near2 > near1) {
                        keep = false;
                    } else {
                        out.Erase(base, sideBase);
                        listTriangle = nullptr;
                        k = -1;
                    }
                }
                if (keep) {
                    if (k < 0) {
                        k = 0;
                        out.Insert(base, V, 0, S, nV);
                        if (!listTriangle)
                            listTriangle = nA;
                    }
                    out[base + static_cast<unsigned long>(k)].m_OuterTriangle = t;
                } else {
                    out.Truncate(sideBase);
                }
            }
        }
    }
    if (out.Size() > base &&
        FanEndsMeet([&out, base](unsigned long i) -> const TriangleRecord& { return out[base + i]; },
                    out.Size() - base, edgeFrom, edgeTo))
        out.Truncate(base);
    if (out.Size() == base)
        listTriangle = S;
    return listTriangle;
}

// A search from its caller's form: frame points and the edge default to
// those of a and b.
template <bool Beyond, class ExcludedTest>
GTriangle1* CavitySearch(CavityRecords& out, long depth, ExcludedTest& excluded, GVertex1* newVertex,
                         GPointDouble* newPoint, Matrix3x3* frame, GTriangle1* start, GVertex1* a, GVertex1* b,
                         GPointDouble* aFrame, GPointDouble* bFrame, GVertex1* edgeFrom, GVertex1* edgeTo,
                         GPointDouble* edgeFromFrame, GPointDouble* edgeToFrame, GPointDouble* centre,
                         double squareRadius, long wedge, GVector3* axis, float cosLimit, long use3D)
{
    if (!start)
        return nullptr;
    if (!edgeFrom)
        edgeFrom = a;
    if (!edgeTo)
        edgeTo = b;
    SearchRun<ExcludedTest> run{out,  excluded, newVertex, newPoint ? *newPoint : InFrame(frame, *newVertex),
                                frame, axis,     cosLimit,  use3D,    CrossingLimits::Now()};
    const GPointDouble af = aFrame ? *aFrame : InFrame(frame, *a);
    const GPointDouble bf = bFrame ? *bFrame : InFrame(frame, *b);
    const GPointDouble eff = edgeFromFrame ? *edgeFromFrame : (edgeFrom == a ? af : InFrame(frame, *edgeFrom));
    const GPointDouble etf = edgeToFrame ? *edgeToFrame : (edgeTo == b ? bf : InFrame(frame, *edgeTo));
    return CavityStep<Beyond>(run, depth, start, a, b, af, bf, edgeFrom, edgeTo, eff, etf, centre, squareRadius,
                              wedge);
}

// The list form of a search's records.
TriangleRecordList AsList(const CavityRecords& records, GTriangle1* listTriangle)
{
    TriangleRecordList list;
    list.m_Triangle = listTriangle;
    for (unsigned long i = 0; i < records.Size(); ++i)
        list.Append(records[i].m_Vertex, records[i].m_Fan, records[i].m_Object, records[i].m_OuterTriangle);
    return list;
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
    CavityRecords records;
    GTriangle1* t = CavitySearch<true>(records, depth, inTable, newVertex, newPoint, frame, start, a, b, aFrame,
                                       bFrame, edgeFrom, edgeTo, edgeFromFrame, edgeToFrame, centre, squareRadius,
                                       wedge, axis, cosLimit, use3D);
    return AsList(records, t);
}

GTriangle1* InsertionCavity(CavityRecords& out, long depth, GVertex1* newVertex, GPointDouble* newPoint,
                            Matrix3x3* frame, GTriangle1* start, GVertex1* a, GVertex1* b, GPointDouble* aFrame,
                            GPointDouble* bFrame, long wedge, GVector3* axis, float cosLimit)
{
    auto none = [](GVertex1*) { return false; };
    return CavitySearch<true>(out, depth, none, newVertex, newPoint, frame, start, a, b, aFrame, bFrame, a, b, aFrame,
                              bFrame, nullptr, 0.0, wedge, axis, cosLimit, 0);
}

void FanFillCavityRecords(GPolyhedron& mesh, const CavityRecords& cavity, GTriangle1* listTriangle, GVertex1* a,
                          GVertex1* b, GTriangle1* across, GVertex1* newVertex, GTriangle1** first, GTriangle1** last,
                          const GVector3* direction, GTriangle1Search* search)
{
    // The fill only reads the records: a table of their addresses serves,
    // on the stack for the usual few.
    TriangleRecord front{a, 1, nullptr, listTriangle};
    TriangleRecord back{b, 1, across, nullptr};
    const unsigned long count = cavity.Size() + 2;
    constexpr unsigned long Small = 64;
    TriangleRecord* small[Small];
    std::vector<TriangleRecord*> large;
    TriangleRecord** slots = small;
    if (count > Small) {
        large.resize(count);
        slots = large.data();
    }
    slots[0] = &front;
    for (unsigned long i = 0; i < cavity.Size(); ++i)
        slots[i + 1] = const_cast<TriangleRecord*>(&cavity[i]);
    slots[count - 1] = &back;
    TableSimple table;
    table.m_Slots = reinterpret_cast<void**>(slots);
    table.m_Capacity = count;
    table.m_Count = count;
    struct Release {
        TableSimple& t;
        ~Release() { t.Init(); }
    } release{table};
    mesh.FanFillCavity(&table, newVertex, first, last, direction, search);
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
    CavityRecords cavity;
    GTriangle1* listTriangle =
        CavitySearch<Beyond>(cavity, depth, onRing, C, &cf, frame, N, A, B, &af, &bf, A, B, &af, &bf, nullptr, 0, 0,
                             cosLimit != 0.0f ? &z : nullptr, cosLimit, 0);
    if (!cavity.Size())
        return 0;
    GTriangle1* first = nullptr;
    GTriangle1* last = nullptr;
    FanFillCavityRecords(mesh, cavity, listTriangle, A, B, N, C, &first, &last, &z, search);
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
