// Read-only walks over the neighbour links of a mesh: fans and rings around
// a vertex, free borders, point location by walking, the cached bounding box
// and piece count.
//
// Every walk that only stops at a free edge or back at its start is bounded
// by the triangle count: on broken links (a cycle that misses the start, a
// link not given back) it reports failure instead of turning forever.
#include <cmath>
#include <cstdint>
#include <mutex>

#include "core/mesh/FanWalk.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/PointerFilter.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnGeom.h"
#include "core/mesh/TriangleCorner.h"

namespace {

// Walk steps allowed to a triangle that belongs to no mesh.
constexpr unsigned long LooseTriangleSteps = 1ul << 20;

unsigned long WalkBound(const GTriangle1* t)
{
    return t->m_Poly != nullptr ? t->m_Poly->m_Triangles.GetCount() + 1 : LooseTriangleSteps;
}

// The fan walk shared by TriangleAroundVertex and VerticesAroundVertex:
// `met` collects the triangles (a repeat stops the walk with 2); visit(N) is
// called after each one is collected and stops the walk with its non-zero
// value, which is returned as is.
template <class Visit>
long WalkFan(const GTriangle1* t, const GVertex1* v, long a, bool throwOnError, long mode,
             TableSimpleOf<GTriangle1>& met, Visit visit)
{
    long result = 0;
    bool second = false;
    bool firstStep = true;
    // The repeat test scans `met` only for a triangle it may hold.
    PointerFilter held;
    for (unsigned long i = 0; i < met.m_Count; ++i)
        held.Add(met.GetAt(i));
    const GTriangle1* from = t;
    GTriangle1* n = t->m_Neighbour[a];
    for (;;) {
        if (n == t)
            break;  // closed fan
        if (n == nullptr) {
            if (second)
                break;
            second = true;
            firstStep = false;
            from = t;
            n = t->m_Neighbour[t->EdgeAtVertex(v, a)];
            continue;
        }
        long exit;
        if (mode == 0) {
            exit = n->OtherEdgeAtVertex(v, from);
            if (exit < 0) {
                if (throwOnError)
                    throw E_PointNotInFacet(v, n);
                result = 1;
                if (firstStep)
                    return 1;
                n = nullptr;
                continue;
            }
        } else {
            const long entry = n->GetNeighbourIndex(from);
            if (entry < 0) {
                if (throwOnError)
                    throw E_NotReciprocalLink();
                return 3;
            }
            exit = (entry + (second ? 2 : 1)) % 3;
        }
        firstStep = false;
        if (held.MayHold(n) && met.IsPresent(n)) {
            if (throwOnError)
                throw E_TriangleTwiceAroundVtx();
            return 2;
        }
        if (met.m_Start + met.m_Count < met.m_Capacity)
            met.m_Slots[met.m_Start + met.m_Count++] = n;
        else
            met.RecordNewElm_I(n);
        held.Add(n);
        if (const long stop = visit(n))
            return stop;
        from = n;
        n = n->m_Neighbour[exit];
    }
    return result;
}

inline double VertexTerm(const GVertex1* v)
{
    return (v->y + v->x) + v->z;
}

inline double Dot(const GVector3& a, const GVector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline GVector3 Cross(const GVector3& a, const GVector3& b)
{
    return GVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

inline GVector3 Sub(const GPointDouble& a, const GPointDouble& b)
{
    return GVector3(a.x - b.x, a.y - b.y, a.z - b.z);
}

// Squared distance from p to the triangle abc within the squared absolute
// accuracy: whether p lies on it, for the walks that reach a free edge.
bool OnTriangle(const GVertex1& a, const GVertex1& b, const GVertex1& c, const GPointDouble& p)
{
    GVertex1 ca(a), cb(b), cc(c);
    GTriangle1 flat(nullptr, &ca, &cb, &cc);
    signed char region = 0;
    GVector3 normal;
    const float limit = Util1::AbsoluteAccuracyGetSquare();
    return flat.SquareDistPtTri(p, region, normal, limit) < limit;
}

bool ContainsXY(const GTriangle1* t, const GVertex1& p)
{
    const GVertex1& a = *t->m_Vertex[0];
    const GVertex1& b = *t->m_Vertex[1];
    const GVertex1& c = *t->m_Vertex[2];
    return VtnGeom::testGauche(p, a, b) && VtnGeom::testGauche(p, b, c) && VtnGeom::testGauche(p, c, a);
}

// Side codes of the point against the edges of a triangle seen along d:
// 0 outside, 1 inside, 2 on the edge line.
struct ProjectedTriangle {
    GPointDouble corner[3];
    int code[3];
};

int EdgeCode(const GVector3& d, const GTriangle1* t, int e, const GPointDouble* projected, const GPointDouble& pp)
{
    const GVector3 edge = Sub(*t->m_Vertex[(e + 1) % 3], *t->m_Vertex[e]);
    const double s = Dot(Cross(d, edge), Sub(pp, projected[e]));
    return s < 0.0 ? 0 : (s == 0.0 ? 2 : 1);
}

bool InsideProjected(const GVector3& d, const GTriangle1* t, const GPointDouble& pp)
{
    GPointDouble q[3];
    for (int k = 0; k < 3; ++k)
        Util1::ProjPtPlane(q[k], d, *t->m_Vertex[k]);
    for (int e = 0; e < 3; ++e)
        if (EdgeCode(d, t, e, q, pp) == 0)
            return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- fans

long GTriangle1::TriangleAroundVertex(const GVertex1* v, TableSimpleOf<GTriangle1>& fan, bool throwOnError,
                                      long mode) const
{
    const long a = EdgeAtVertex(v, -1);
    if (a < 0) {
        if (throwOnError)
            throw E_PointNotInFacet(v, this);
        return 1;
    }
    // The walk stops on coming back to this triangle and never enters it,
    // so a fan holding just this one can take the walk's triangles as met.
    if (fan.m_Count == 0 || (fan.m_Count == 1 && fan.GetAt(0) == this))
        return WalkFan(this, v, a, throwOnError, mode, fan, [](GTriangle1*) { return 0l; });
    // The repeat test must concern this walk only.
    // Room for a usual fan at once: the walks run in the inner loops of the
    // reorganisation and the decimation.
    TableSimpleOf<GTriangle1> walked(16);
    const long result = WalkFan(this, v, a, throwOnError, mode, walked, [](GTriangle1*) { return 0l; });
    for (unsigned long i = 0; i < walked.m_Count; ++i)
        fan.insert(walked.GetAt(i));
    return result;
}

long GTriangle1::VerticesAroundVertex(const GVertex1* v, TableSimpleOf<GVertex1>* ring, bool throwOnError,
                                      long mode, GVertex1* stopAt) const
{
    if (stopAt == nullptr && ring == nullptr)
        return 0;
    const long a = EdgeAtVertex(v, -1);
    if (a < 0) {
        if (throwOnError)
            throw E_PointNotInFacet(v, this);
        return 1;
    }
    if (stopAt != nullptr && CornerOf(this, stopAt) >= 0)
        return 5;
    const bool collecting = ring != nullptr;
    // Room for a usual fan from the start: the walks run for every inserted
    // point, and growing the tables step by step cost more than the walk.
    TableSimpleOf<GVertex1> work(collecting ? 16 : 0);
    if (collecting) {
        work.RecordNewElm_I(const_cast<GVertex1*>(v));
        for (GVertex1* c : m_Vertex)
            work.insert(c);
    }
    // The walk's own table, kept per thread: the hole fillers ask whether
    // an edge exists once per corner they weigh. (The visit below starts no
    // other walk.)
    thread_local TableSimpleOf<GTriangle1> met(16);
    met.Empty();
    const long result = WalkFan(this, v, a, throwOnError, mode, met, [&](GTriangle1* n) -> long {
        if (stopAt != nullptr && CornerOf(n, stopAt) >= 0)
            return 5;
        if (collecting)
            for (GVertex1* c : n->m_Vertex)
                work.insert(c);
        return 0;
    });
    if (result == 5)
        return 5;
    if (collecting) {
        work.TableSimple::RemoveElm(0ul, 1);
        if (ring->m_Count > 0) {
            for (unsigned long i = 0; i < work.m_Count; ++i)
                ring->insert(work.GetAt(i));
        } else {
            TableSimple::Swap(*ring, work);
        }
    }
    return stopAt != nullptr ? 4 : result;
}

long GTriangle1::WalkFanToBorder(long edge, long corner, GTriangle1*& outTriangle, char& outEdge, char& outCorner)
{
    return WalkFanToBorderVisiting(this, edge, corner, WalkBound(this), outTriangle, outEdge, outCorner,
                                   [](const GTriangle1*) {});
}

long GTriangle1::IsOnFreeBorder(unsigned corner)
{
    if (corner > 2)
        return 5;
    const long i = static_cast<long>(corner);
    const long direct = (m_Neighbour[i] == nullptr ? 1 : 0) + (m_Neighbour[(i + 2) % 3] == nullptr ? 2 : 0);
    if (direct != 0)
        return direct;
    const GVertex1* v = m_Vertex[i];
    TableSimpleOf<GTriangle1> fan;
    const long walk = TriangleAroundVertex(v, fan, false, 0);
    for (unsigned long k = 0; k < fan.m_Count; ++k) {
        const GTriangle1* f = fan.GetAt(k);
        const long e1 = f->EdgeAtVertex(v, -1);
        if (e1 < 0)
            continue;
        const long e2 = f->EdgeAtVertex(v, e1);
        if (f->m_Neighbour[e1] == nullptr || f->m_Neighbour[e2] == nullptr)
            return 4;
    }
    return walk != 0 ? 5 : 0;
}

long GTriangle1::FanSeesPoint(long corner, double distance)
{
    if (corner < 0 || corner > 2)
        return -1;
    const GVertex1* start = m_Vertex[corner];
    const double limit = distance * distance;
    GTriangle1* cur = this;
    long edge = corner;
    // A border has at most one free edge per triangle side.
    const unsigned long bound = 3 * WalkBound(this);
    for (unsigned long steps = 0; steps < bound; ++steps) {
        GTriangle1* next = nullptr;
        char nextEdge = 0, farCorner = 0;
        if (cur->WalkFanToBorder(edge, (edge + 1) % 3, next, nextEdge, farCorner) < 0)
            return -1;
        const GVertex1* w = next->m_Vertex[static_cast<int>(farCorner)];
        if (w == start)
            return 0;
        if (next != this) {
            signed char region = 0;
            GVector3 normal;
            const double d = SquareDistPtTri(*w, region, normal, 1e37f);
            if (d < limit && region < 0)
                return 1;
        }
        cur = next;
        edge = nextEdge;
    }
    return -1;
}

// ---------------------------------------------------------------- borders

namespace {

GMultiLine* WalkBorder(GTriangle1* t, unsigned long stamp)
{
    long e = -1;
    for (long k = 0; k < 3 && e < 0; ++k)
        if (t->m_Neighbour[k] == nullptr)
            e = k;
    if (e < 0)
        return nullptr;
    const GVertex1* s = t->m_Vertex[e];
    auto* line = new GMultiLine;
    try {
        line->InsertLast(GVertex(*s), 0.0f);
        t->SetVisitStamp(stamp);
        GTriangle1* cur = t;
        long edge = e;
        const unsigned long bound = 3 * WalkBound(t);
        for (unsigned long steps = 0;; ++steps) {
            if (steps >= bound)
                throw E_Topology();
            const long end = (edge + 1) % 3;
            line->InsertLast(GVertex(*cur->m_Vertex[end]), 0.0f);
            GTriangle1* next = nullptr;
            char nextEdge = 0, farCorner = 0;
            if (cur->WalkFanToBorder(edge, end, next, nextEdge, farCorner) < 0)
                throw E_Topology();
            next->SetVisitStamp(stamp);
            if (next->m_Vertex[static_cast<int>(nextEdge)] == s)
                break;
            cur = next;
            edge = nextEdge;
        }
    } catch (...) {
        delete line;
        throw;
    }
    return line;
}

}  // namespace

GMultiLine* GPolyhedron::ContourPolyhedron(GTriangle1* t)
{
    if (t == nullptr)
        return nullptr;
    return WalkBorder(t, CurrentVisitStamp());
}

TableSimpleOf<GMultiLine>* GPolyhedron::ContourPolyhedron() const
{
    const unsigned long stamp = NewVisitStamp();
    TableSimpleOf<GMultiLine>* loops = nullptr;
    try {
        const unsigned long count = m_Triangles.GetCount();
        for (unsigned long i = 0; i < count; ++i) {
            GTriangle1* t = m_Triangles.GetAt(i);
            if (t->m_Neighbour[0] != nullptr && t->m_Neighbour[1] != nullptr && t->m_Neighbour[2] != nullptr)
                continue;
            if (t->IsVisited(stamp))
                continue;
            GMultiLine* line = WalkBorder(t, stamp);
            if (loops == nullptr)
                loops = new TableSimpleOf<GMultiLine>;
            loops->RecordNewElm_I(line);
        }
    } catch (...) {
        if (loops != nullptr) {
            for (unsigned long i = 0; i < loops->m_Count; ++i)
                delete loops->GetAt(i);
            delete loops;
        }
        throw;
    }
    GMultiLine::SortByNumber(loops, 0);
    return loops;
}

long GPolyhedron::IsClosed() const
{
    const unsigned long count = m_Triangles.GetCount();
    for (unsigned long i = 0; i < count; ++i) {
        const GTriangle1* t = m_Triangles.GetAt(i);
        if (t->m_Neighbour[0] == nullptr || t->m_Neighbour[1] == nullptr || t->m_Neighbour[2] == nullptr)
            return 0;
    }
    return 1;
}

GMultiLine* GPolyhedron::ContourClosest(const GPointDouble& p, const GVector3* dir, double maxDist, double* dist,
                                        GPointDouble* proj, long* segment)
{
    TableSimpleOf<GMultiLine>* loops = ContourPolyhedron();
    if (loops == nullptr) {
        if (segment != nullptr)
            *segment = -2;
        return nullptr;
    }
    GMultiLine* best = GMultiLine::GetClosestProjPoint(*loops, p, dir, maxDist, dist, proj, segment);
    for (unsigned long i = 0; i < loops->m_Count; ++i)
        if (loops->GetAt(i) != best)
            delete loops->GetAt(i);
    delete loops;
    return best;
}

// ---------------------------------------------------------------- point location

GTriangle1* GPolyhedron::SampledNearestTriangle(const GPointDouble& p, bool xyOnly)
{
    const unsigned long n = m_Triangles.GetCount();
    if (n == 0)
        return nullptr;
    unsigned long step = n / 15;
    if (step < 15)
        step = n - 1 < 15 ? n - 1 : 15;
    if (step == 0)
        step = 1;
    GTriangle1* best = nullptr;
    double bestDist = 1e38;
    for (unsigned long i = 0; i < n; i += step) {
        GTriangle1* t = m_Triangles.GetAt(i);
        const GVertex1* c = t->m_Vertex[0];
        const double dx = c->x - p.x, dy = c->y - p.y, dz = xyOnly ? 0.0 : c->z - p.z;
        const double d = dx * dx + dy * dy + dz * dz;
        if (d < bestDist) {
            bestDist = d;
            best = t;
        }
    }
    return best;
}

GTriangle1* GPolyhedron::LocatePoint2D(const GVertex1* p)
{
    if (p == nullptr)
        return nullptr;
    const unsigned long n = m_Triangles.GetCount();
    GTriangle1* t = SampledNearestTriangle(*p, true);
    for (unsigned long steps = 0; t != nullptr && steps < n; ++steps) {
        const GVertex1& a = *t->m_Vertex[0];
        const GVertex1& b = *t->m_Vertex[1];
        const GVertex1& c = *t->m_Vertex[2];
        if (ContainsXY(t, *p))
            return t;
        const GVertex1 g((a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0, (a.z + b.z + c.z) / 3.0);
        long edge = 2;
        if (VtnGeom::testDroite(a, g, *p) && VtnGeom::testGauche(b, g, *p))
            edge = 0;
        else if (VtnGeom::testDroite(b, g, *p) && VtnGeom::testGauche(c, g, *p))
            edge = 1;
        GTriangle1* next = t->m_Neighbour[edge];
        if (next == nullptr) {
            const GVertex1 fa(a.x, a.y, 0.0), fb(b.x, b.y, 0.0), fc(c.x, c.y, 0.0);
            return OnTriangle(fa, fb, fc, GPointDouble(p->x, p->y, 0.0)) ? t : nullptr;
        }
        t = next;
    }
    for (unsigned long i = 0; i < n; ++i) {
        GTriangle1* cand = m_Triangles.GetAt(i);
        if (ContainsXY(cand, *p))
            return cand;
    }
    return nullptr;
}

GTriangle1* GPolyhedron::LocatePointAlongDirection(const GPointDouble* p, const GVector3* d)
{
    if (p == nullptr || d == nullptr)
        return nullptr;
    if (d->x == 0.0 && d->y == 0.0 && d->z > 0.0) {
        const GVertex1 v(*p);
        return LocatePoint2D(&v);
    }
    const GVector3 dir = *d;
    GPointDouble pp;
    Util1::ProjPtPlane(pp, dir, *p);
    const unsigned long n = m_Triangles.GetCount();
    GTriangle1* t = SampledNearestTriangle(*p, false);
    GPointDouble q[3];
    int code[3] = {-1, -1, -1};
    for (unsigned long steps = 0; t != nullptr && steps <= n; ++steps) {
        for (int k = 0; k < 3; ++k)
            Util1::ProjPtPlane(q[k], dir, *t->m_Vertex[k]);
        int outside = 0, last = -1;
        for (int e = 0; e < 3; ++e) {
            // The shared edge keeps the reversed code it had in the triangle
            // left, so that rounding cannot send the walk back across it.
            if (code[e] < 0)
                code[e] = EdgeCode(dir, t, e, q, pp);
            if (code[e] == 0) {
                ++outside;
                last = e;
            }
        }
        if (outside == 0)
            return t;
        int edge = last;
        if (outside > 1) {
            const GPointDouble g((q[0].x + q[1].x + q[2].x) / 3.0, (q[0].y + q[1].y + q[2].y) / 3.0,
                                 (q[0].z + q[1].z + q[2].z) / 3.0);
            const GVector3 w = Cross(dir, Sub(pp, g));
            const double wa = Dot(w, Sub(q[0], g)), wb = Dot(w, Sub(q[1], g)), wc = Dot(w, Sub(q[2], g));
            if (code[0] == 0 && wa <= 0.0 && wb >= 0.0)
                edge = 0;
            else if (code[1] == 0 && wb <= 0.0 && wc >= 0.0)
                edge = 1;
            else
                edge = 2;
        }
        GTriangle1* next = t->m_Neighbour[edge];
        if (next == nullptr) {
            const GVertex1 fa(q[0]), fb(q[1]), fc(q[2]);
            return OnTriangle(fa, fb, fc, pp) ? t : nullptr;
        }
        const int carried = code[edge] == 2 ? 2 : 1 - code[edge];
        const long slot = next->GetNeighbourIndex(t);
        code[0] = code[1] = code[2] = -1;
        if (slot >= 0)
            code[slot] = carried;
        t = next;
    }
    for (unsigned long i = 0; i < n; ++i) {
        GTriangle1* cand = m_Triangles.GetAt(i);
        if (InsideProjected(dir, cand, pp))
            return cand;
    }
    return nullptr;
}

// ---------------------------------------------------------------- box, extent, pieces

namespace {

// A few locks shared by all meshes, picked by address, so the box cache needs
// no member that would change the mesh's copies and swaps.
std::mutex& BoxCacheLock(const void* mesh)
{
    static std::mutex locks[16];
    return locks[(reinterpret_cast<std::uintptr_t>(mesh) >> 6) % 16];
}

}  // namespace

long GPolyhedron::GetBoundingBox(GPointDouble& min, GPointDouble& max, long force) const
{
    const unsigned long nT = m_Triangles.GetCount();
    if (nT == 0)
        return 1;
    const unsigned long nV = m_Vertices.GetCount();
    auto* self = const_cast<GPolyhedron*>(this);
    double signature = 0.0;
    if (nV > 0) {
        signature = VertexTerm(m_Vertices.GetAt(nV - 1));
        signature += static_cast<double>(static_cast<uint32_t>(static_cast<uint32_t>(nT) * static_cast<uint32_t>(nV)));
        signature += VertexTerm(m_Vertices.GetAt(static_cast<unsigned long>(0.25 * static_cast<double>(nV))));
        signature += VertexTerm(m_Vertices.GetAt(static_cast<unsigned long>(0.5 * static_cast<double>(nV))));
        signature += VertexTerm(m_Vertices.GetAt(static_cast<unsigned long>(0.75 * static_cast<double>(nV))));
        signature += VertexTerm(m_Vertices.GetAt(0));
    } else {
        signature = static_cast<double>(static_cast<uint32_t>(0));
    }
    // Worker tasks ask a mesh they share for its box; the cache is read and
    // written under a lock, and the box is built outside it in locals, so no
    // caller ever sees a box half rebuilt.
    std::mutex& lock = BoxCacheLock(this);
    if (force == 0) {
        std::lock_guard<std::mutex> hold(lock);
        if (signature == m_BoxSignature) {
            min = m_BoxMin;
            max = m_BoxMax;
            return 0;
        }
    }
    GPointDouble lo, hi;
    GPointDouble::BoundingBox_Init(lo, hi);
    for (unsigned long i = 0; i < nV; ++i)
        m_Vertices.GetAt(i)->BoundingBox_Update(lo, hi);
    {
        std::lock_guard<std::mutex> hold(lock);
        self->m_BoxMin = lo;
        self->m_BoxMax = hi;
        self->m_BoxSignature = signature;
    }
    min = lo;
    max = hi;
    return 0;
}

double GPolyhedron::GetMaxDimension() const
{
    GPointDouble lo, hi;
    if (GetBoundingBox(lo, hi, 0) == 1)
        return 0.0;
    double best = hi.x - lo.x;
    if (hi.y - lo.y > best)
        best = hi.y - lo.y;
    if (hi.z - lo.z > best)
        best = hi.z - lo.z;
    return best;
}

GPointDouble GPolyhedron::GetHighestPnt(GVector3 dir, GVertex1** vertex)
{
    GVertex1* best = nullptr;
    double bestValue = -1e100;
    const unsigned long n = m_Vertices.GetCount();
    for (unsigned long i = 0; i < n; ++i) {
        GVertex1* v = m_Vertices.GetAt(i);
        const double t = dir.y * v->y + dir.x * v->x + dir.z * v->z;
        if (bestValue < t) {
            bestValue = t;
            best = v;
        }
    }
    if (vertex != nullptr)
        *vertex = best;
    return best != nullptr ? GPointDouble(best->x, best->y, best->z) : GPointDouble();
}

long GPolyhedron::GetNumberOfPieces()
{
    if (m_Triangles.GetCount() == 0) {
        m_PieceCount = 1;
        return 0;
    }
    if (m_PieceCount != 0)
        return m_PieceCount;
    GPolyhedron* copy = nullptr;
    TableSimpleOf<GPolyhedron>* pieces = nullptr;
    try {
        copy = new GPolyhedron(*this);
        pieces = copy->Explode();
        if (pieces->m_Count == 0)
            delete copy;
    } catch (...) {
        delete copy;
        return 1;
    }
    const long count = pieces != nullptr ? static_cast<long>(pieces->m_Count) : 0;
    DestroyTable(pieces, 1);
    m_PieceCount = count;
    return count;
}
