// Curved midpoints, edge marking and edge splitting of the deviation-bounded
// refinement.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/meshops/DevEdgeSplit.h"
#include "core/meshops/RemeshDevTriData.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnParallelSlices.h"

namespace {

double SquareDistToLine(const GPointDouble& q, const GPointDouble& p0, const GVector3& c, double l2)
{
    const GVector3 d = q - p0;
    const double s = (d * c) / l2;
    return (d - c * s).SquareNorm();
}

float TangentFactor(double t)
{
    const double t2 = t * t;
    return static_cast<float>(3.2733 * t2 * t2 - 2.5 * t2 * t + 1.533 * t2 - 0.077 * t);
}

GVector3 PackedNormal(const GVertex1& v) { return v.NormalCompressedGet(); }

// The state edge k of t gets when the marking decides it from t's side, or
// 0xFF when it is left undecided (a neighbour without a record, or no
// selected end).
uint8_t EdgeDecision(const GTriangle1* t, long k, short borderMode, double min2, double dev2, bool useData)
{
    const GTriangle1* n = t->m_Neighbour[k];
    const GVertex1* a = t->m_Vertex[k];
    const GVertex1* b = t->m_Vertex[(k + 1) % 3];
    if (!n && borderMode == 0)
        return RemeshDevTriData::Never;
    // Both sides of an interior edge are split together: an edge whose
    // neighbour takes no part is left alone.
    if (n && (!RemeshDevTriData::Of(n) || n->GetEdge(b, a) < 0))
        return 0xFF;
    if (!a->GetAttribSelect() && !b->GetAttribSelect())
        return 0xFF;
    if ((*b - *a).SquareNorm() < min2)
        return RemeshDevTriData::Fine;
    const GVector3 na = PackedNormal(*a), nb = PackedNormal(*b);
    const double d = GPolyhedron::DevCurvedMidpoint(*a, *b, &na, &nb, nullptr);
    if (d < 0.0)
        return useData && a->color.GetValueF() + b->color.GetValueF() > 6.0f ? RemeshDevTriData::ToSplit
                                                                           : RemeshDevTriData::Never;
    return d >= dev2 ? RemeshDevTriData::ToSplit : RemeshDevTriData::Fine;
}


// The walk of DevMarkEdges in table order sets each undecided edge, both
// sides, to the answer of the first side that has one, while a running count
// of planned triangles stays below the limit. When every link between two
// triangles with records is mutual, both sides of each such edge start in
// one state, and the count cannot reach the limit even if every edge is
// taken, that outcome is each side's own edge taking the answer of the
// first of its two sides: it is worked out and written on the workers, each
// triangle writing only its own record. Returns false, having changed
// nothing, when those conditions do not hold (the walk then runs in turn);
// otherwise planned is the count the walk would end with.
bool MarkInParallel(GPolyhedron& mesh, const std::vector<uint8_t>& decision, long& planned, long maxTriangles)
{
    const std::size_t nt = mesh.m_Triangles.GetCount();
    const uint8_t Skip = 0xFF, Keep = 0xFE;
    std::vector<uint8_t> outcome(3 * nt, Keep);
    std::atomic<bool> irregular{false};
    std::atomic<long> added{0};
    VtnParallelSlices(nt, [&](std::size_t from, std::size_t to) {
        long own = 0;
        bool odd = false;
        for (std::size_t i = from; i < to && !odd; ++i) {
            GTriangle1* t = mesh.m_Triangles.GetAt(i);
            const RemeshDevTriData* r = RemeshDevTriData::Of(t);
            if (!r)
                continue;
            for (long k = 0; k < 3; ++k) {
                const uint32_t state = r->GetEdgeState(k);
                const GTriangle1* n = t->m_Neighbour[k];
                const RemeshDevTriData* nr = n ? RemeshDevTriData::Of(n) : nullptr;
                long nk = -1;
                if (nr) {
                    nk = n->GetEdge(t->m_Vertex[(k + 1) % 3], t->m_Vertex[k]);
                    if (nk < 0 || n->m_Neighbour[nk] != t || nr->GetEdgeState(nk) != state ||
                        n->m_Index >= nt || mesh.m_Triangles.GetAt(n->m_Index) != n) {
                        odd = true;
                        break;
                    }
                }
                if (state != RemeshDevTriData::Undecided)
                    continue;
                uint8_t s = decision[3 * i + k];
                if (nr) {
                    const uint8_t other = decision[3 * n->m_Index + nk];
                    const bool first = i < n->m_Index;
                    s = first ? (s != Skip ? s : other) : (other != Skip ? other : s);
                    if (s == RemeshDevTriData::ToSplit && first)
                        own += 2;
                } else if (s == RemeshDevTriData::ToSplit) {
                    own += n ? 2 : 1;
                }
                if (s != Skip)
                    outcome[3 * i + k] = s;
            }
        }
        if (odd)
            irregular.store(true, std::memory_order_relaxed);
        added.fetch_add(own, std::memory_order_relaxed);
    }, 2048);
    if (irregular.load() || planned + added.load() >= maxTriangles)
        return false;
    VtnParallelSlices(nt, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            for (long k = 0; k < 3; ++k)
                if (outcome[3 * i + k] != Keep)
                    RemeshDevTriData::Of(mesh.m_Triangles.GetAt(i))->SetEdgeState(k, outcome[3 * i + k]);
    }, 2048);
    planned += added.load();
    return true;
}

}  // namespace

double GPolyhedron::DevCurvedMidpoint(const GPointDouble& p0, const GPointDouble& p1, const GVector3* n0,
                                      const GVector3* n1, GPointDouble* out)
{
    const GPointDouble mid = (p0 + p1) * 0.5;
    if ((*n0) * (*n1) < 0.3) {
        if (out)
            *out = mid;
        return -1.0;
    }
    const GVector3 c = p1 - p0;
    const double l = c.Norm();
    if (l < Util1::AbsoluteAccuracyGetSquare()) {
        if (out)
            *out = mid;
        return 0.0;
    }
    const double g = -(c * (*n0));
    const double p = c * (*n1);
    const float k0 = TangentFactor(std::fabs(g) / l);
    const float k1 = TangentFactor(std::fabs(p) / l);
    const float a0 = (2.0f - k0) / 3.0f, b0 = (k0 + 1.0f) / 3.0f;
    const float a1 = (2.0f - k1) / 3.0f, b1 = (k1 + 1.0f) / 3.0f;
    const GPointDouble c1 = p0 * a0 + (p1 + (*n0) * g) * b0;
    const GPointDouble c2 = p1 * a1 + (p0 + (*n1) * p) * b1;
    const GPointDouble m = (p0 + c1 * 3.0 + c2 * 3.0 + p1) * 0.125;
    if (out)
        *out = m;
    const double l2 = l * l;
    double worst = SquareDistToLine(m, p0, c, l2);
    const float step = 0.045454547f;
    const int base = std::fabs(p) > std::fabs(g) ? 1 : 12;
    for (int k = 0; k < 10; ++k) {
        const double t = (base + k) * static_cast<double>(step);
        const double u = 1.0 - t;
        const GPointDouble b = p0 * (t * t * t) + c1 * (3.0 * t * t * u) + c2 * (3.0 * t * u * u) + p1 * (u * u * u);
        worst = std::max(worst, SquareDistToLine(b, p0, c, l2));
    }
    return worst;
}

long GPolyhedron::DevMarkEdges(GPolyhedron& mesh, short borderMode, float maxDev, float minSize, long maxTriangles,
                               bool useData, Thermometer* thermo)
{
    const unsigned long nt = mesh.m_Triangles.GetCount();
    ThermProgress progress(thermo, VtnString(), static_cast<unsigned int>(mesh.m_Vertices.GetCount() + 2 * nt));
    long planned = static_cast<long>(nt);
    const double min2 = 4.0 * static_cast<double>(minSize) * minSize;
    const double dev2 = static_cast<double>(maxDev) * maxDev;
    // What each side of each undecided edge would decide reads only
    // positions, normals, selections, values and which triangles have
    // records, none of which the marking changes: it is worked out on the
    // workers first. The walk in table order then takes the first side's
    // answer, sets both sides and keeps the running count as before.
    // The second side of an edge whose two sides link each other, both
    // with records and undecided, is left out: its answer is read only when
    // the first side has none, and then it has none either (neither end
    // selected).
    enum : uint8_t { Skip = 0xFF };
    std::vector<uint8_t> decision(3 * static_cast<std::size_t>(nt), Skip);
    VtnParallelSlices(nt, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            GTriangle1* t = mesh.m_Triangles.GetAt(i);
            const RemeshDevTriData* r = RemeshDevTriData::Of(t);
            if (!r)
                continue;
            for (long k = 0; k < 3; ++k) {
                if (r->GetEdgeState(k) != RemeshDevTriData::Undecided)
                    continue;
                const GTriangle1* n = t->m_Neighbour[k];
                if (const RemeshDevTriData* nr = n ? RemeshDevTriData::Of(n) : nullptr;
                    nr && n->m_Index < i && mesh.m_Triangles.GetAt(n->m_Index) == n) {
                    const long nk = n->GetEdge(t->m_Vertex[(k + 1) % 3], t->m_Vertex[k]);
                    if (nk >= 0 && n->m_Neighbour[nk] == t && nr->GetEdgeState(nk) == RemeshDevTriData::Undecided)
                        continue;
                }
                decision[3 * i + k] = EdgeDecision(t, k, borderMode, min2, dev2, useData);
            }
        }
    }, 2048);
    if (!MarkInParallel(mesh, decision, planned, maxTriangles)) {
        for (unsigned long i = 0; i < nt && planned < maxTriangles; ++i) {
            progress.Progress(1.0, 2);
            GTriangle1* t = mesh.m_Triangles.GetAt(i);
            RemeshDevTriData* r = RemeshDevTriData::Of(t);
            if (!r)
                continue;
            for (long k = 0; k < 3 && planned < maxTriangles; ++k) {
                if (r->GetEdgeState(k) != RemeshDevTriData::Undecided)
                    continue;
                const uint8_t s = decision[3 * static_cast<std::size_t>(i) + k];
                if (s == Skip)
                    continue;
                GTriangle1* n = t->m_Neighbour[k];
                r->SetEdgeState(k, s);
                if (RemeshDevTriData* nr = n ? RemeshDevTriData::Of(n) : nullptr) {
                    const long nk = n->GetEdge(t->m_Vertex[(k + 1) % 3], t->m_Vertex[k]);
                    if (nk >= 0)
                        nr->SetEdgeState(nk, s);
                }
                if (s == RemeshDevTriData::ToSplit)
                    planned += n ? 2 : 1;
            }
        }
    } else {
        progress.Progress(static_cast<double>(nt), 2);
    }
    // Each triangle clears its own states 2 and counts the interior edges
    // it holds for the neighbour of lower position.
    std::atomic<long> marked{0};
    VtnParallelSlices(nt, [&](std::size_t from, std::size_t to) {
        long own = 0;
        for (std::size_t i = from; i < to; ++i) {
            GTriangle1* t = mesh.m_Triangles.GetAt(i);
            RemeshDevTriData* r = RemeshDevTriData::Of(t);
            if (!r)
                continue;
            for (long k = 0; k < 3; ++k) {
                const uint32_t s = r->GetEdgeState(k);
                if (s == RemeshDevTriData::Fine)
                    r->SetEdgeState(k, RemeshDevTriData::Undecided);
                else if (s == RemeshDevTriData::ToSplit) {
                    const GTriangle1* n = t->m_Neighbour[k];
                    if (!n || n->m_Index < t->m_Index)
                        ++own;
                }
            }
        }
        marked.fetch_add(own, std::memory_order_relaxed);
    }, 2048);
    progress.Progress(static_cast<double>(nt), 2);
    return marked.load();
}

namespace {

typedef std::pair<GVertex1*, GVertex1*> EdgeKey;

EdgeKey Key(GVertex1* a, GVertex1* b) { return a < b ? EdgeKey(a, b) : EdgeKey(b, a); }

// What the first side of a split interior edge left for the second: the new
// vertex and the pieces holding the halves (from, mid) and (mid, to) seen
// from that first side.
struct HalfEdges {
    GVertex1* mid;
    GTriangle1* pieceAtFrom;
    GTriangle1* pieceAtTo;
};

// The pieces of one split triangle (at most four).
struct SmallTriangles {
    GTriangle1* items[4];
    std::size_t count = 0;
    void push_back(GTriangle1* t) { items[count++] = t; }
    std::size_t size() const { return count; }
    GTriangle1* operator[](std::size_t k) const { return items[k]; }
    GTriangle1* const* begin() const { return items; }
    GTriangle1* const* end() const { return items + count; }
};

void LinkBoth(GTriangle1* t, GTriangle1* n)
{
    if (!t || !n)
        return;
    for (long k = 0; k < 3; ++k) {
        const long e = n->GetEdge(t->m_Vertex[(k + 1) % 3], t->m_Vertex[k]);
        if (e >= 0) {
            t->m_Neighbour[k] = n;
            n->m_Neighbour[e] = t;
            return;
        }
    }
}

}  // namespace

namespace {

// A split leaves slivers where a triangle had a long edge and a short
// height: a corner wider than 120 degrees beside a marked edge. The edge
// facing such a corner is flipped when the Delaunay test across it asks for
// it, making a fan around the wide corner. Records of the triangles the
// flips remove are freed; the triangles they make are marked to be worked
// on again, with their vertices selected.
void FlipWideCorners(GPolyhedron& mesh)
{
    const float wide = 2.0943952f;  // 120 degrees
    // The edge to test for each triangle, -1 for none: the flips below
    // change neither the records' angles nor their edge states, so the
    // choice is made on the workers first and the walk visits only the
    // triangles that have one.
    const std::size_t nt = mesh.m_Triangles.GetCount();
    std::vector<int8_t> facing(nt, -1);
    VtnParallelSlices(nt, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const RemeshDevTriData* r = RemeshDevTriData::Of(mesh.m_Triangles.GetAt(i));
            if (!r)
                continue;
            for (long k = 0; k < 3; ++k) {
                if (!(r->m_Angle[k] > wide))
                    continue;
                const long opposite = (k + 1) % 3;
                if (r->GetEdgeState(k) != 0 || r->GetEdgeState(opposite) != 0)
                    facing[i] = static_cast<int8_t>(opposite);
                break;
            }
        }
    }, 2048);
    struct Candidate {
        GTriangle1* t;
        RemeshDevTriData* r;
        long edge;
    };
    std::vector<Candidate> candidates;
    auto take = [&](std::size_t j) {
        if (facing[j] >= 0) {
            GTriangle1* t = mesh.m_Triangles.GetAt(j);
            candidates.push_back({t, RemeshDevTriData::Of(t), facing[j]});
        }
    };
    // Few triangles have an edge to test: the table is read eight entries
    // at a time, passing over words where every entry is -1.
    std::size_t i = 0;
    for (; i + 8 <= nt; i += 8) {
        uint64_t word;
        std::memcpy(&word, facing.data() + i, sizeof word);
        if (word != ~uint64_t(0))
            for (std::size_t j = i; j < i + 8; ++j)
                take(j);
    }
    for (; i < nt; ++i)
        take(i);
    // Each flip's new triangles are tracked in a table of its own, emptied
    // before the next flip, so that registering and unregistering never
    // scan all the triangles made so far. A kept triangle then carries a
    // marker on its work link until the end: its place among the made
    // triangles, shifted left with the low bit set, which no record's
    // address has. When a later flip removes it, the marker shows among the
    // released links, beside the records of the removed old triangles.
    struct Made {
        GTriangle1* triangle;
        bool removed;
    };
    auto isMarker = [](const void* link) { return (reinterpret_cast<std::uintptr_t>(link) & 1u) != 0; };
    auto markerPlace = [](const void* link) { return reinterpret_cast<std::uintptr_t>(link) >> 1; };
    std::vector<Made> made;
    TableSimpleOf<GTriangle1> step(16);
    TableSimpleOf<RemeshDevTriData> released;
    TableSimple* const savedNew = mesh.m_NewTriangles;
    TableSimple* const savedReleased = mesh.m_ReleasedLinks;
    mesh.m_NewTriangles = &step;
    mesh.m_ReleasedLinks = &released;
    // Records stay allocated until the end, so a released record names a
    // removed triangle without doubt; it is marked gone by a bit of its
    // flags above the edge states, which no one reads before it is freed.
    constexpr uint32_t Gone = 1u << 31;
    unsigned long seen = 0;
    auto takeReleased = [&]() {
        for (; seen < released.m_Count; ++seen) {
            void* link = released.GetAt(seen);
            if (isMarker(link))
                made[markerPlace(link)].removed = true;
            else
                static_cast<RemeshDevTriData*>(link)->m_Flags |= Gone;
        }
    };
    auto finish = [&]() {
        mesh.m_NewTriangles = savedNew;
        mesh.m_ReleasedLinks = savedReleased;
        takeReleased();
        for (Made& m : made)
            if (!m.removed)
                m.triangle->m_Link = nullptr;
        for (unsigned long k = 0; k < released.m_Count; ++k)
            if (!isMarker(released.GetAt(k)))
                delete released.GetAt(k);
    };
    try {
        for (const Candidate& c : candidates) {
            takeReleased();
            if (c.r->m_Flags & Gone)
                continue;
            Matrix3x3 frame;
            frame.InitLandmarkZ(GVector3(c.r->m_Normal[0], c.r->m_Normal[1], c.r->m_Normal[2]));
            step.Empty();
            mesh.FlipEdgeVoro3D(c.t, c.edge, &frame, 3, 0.3f, nullptr, nullptr, nullptr);
            for (unsigned long k = 0; k < step.m_Count; ++k) {
                GTriangle1* t = step.GetAt(k);
                t->m_Link = reinterpret_cast<void*>((static_cast<std::uintptr_t>(made.size()) << 1) | 1u);
                made.push_back({t, false});
            }
        }
    } catch (...) {
        for (unsigned long k = 0; k < step.m_Count; ++k)
            step.GetAt(k)->m_Link = nullptr;
        finish();
        throw;
    }
    finish();
    for (const Made& m : made) {
        if (m.removed)
            continue;
        GTriangle1* t = m.triangle;
        t->SetLowBit(0, 1);
        for (GVertex1* v : t->m_Vertex)
            v->SetAttribSelect(1);
    }
}

}  // namespace

namespace {

// What the split walk needs of each split edge, worked out on the workers
// before it: for edge k of the triangle at position i (slot 3 i + k), the
// slot of the same edge seen from the neighbour (None on a free edge) and,
// on the side the walk meets first (the lower position, or a free edge),
// its curved midpoint. Positions, normals, records and links do not change
// before the walk reaches a triangle, except links to triangles already
// split. Only the slots of split edges are written, and only they are read:
// the arrays start unset. False, with nothing to use, when a split edge's
// neighbour is not a mutual link at a position of the table whose edge is
// split too (the walk then matches the halves by their ends).
struct SplitPlan {
    static constexpr uint32_t None = 0xFFFFFFFFu;
    // A slot's curved midpoint is read by the first side of its edge before
    // that side leaves its halves in the same slot for the second side, so
    // the two share the room.
    union Work {
        std::array<double, 3> midpoint;
        // The halves the first side of an edge leaves for the second.
        HalfEdges left;
    };
    std::unique_ptr<uint32_t[]> partner;
    std::unique_ptr<Work[]> work;
};

bool PlanSplits(GPolyhedron& mesh, SplitPlan& plan)
{
    const std::size_t nt = mesh.m_Triangles.GetCount();
    if (3 * nt >= SplitPlan::None)
        return false;
    plan.partner.reset(new uint32_t[3 * nt]);
    plan.work.reset(new SplitPlan::Work[3 * nt]);
    std::atomic<bool> irregular{false};
    VtnParallelSlices(nt, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to && !irregular.load(std::memory_order_relaxed); ++i) {
            GTriangle1* t = mesh.m_Triangles.GetAt(i);
            const RemeshDevTriData* r = RemeshDevTriData::Of(t);
            if (!r)
                continue;
            for (long k = 0; k < 3; ++k) {
                if (!r->IsSplitEdge(k))
                    continue;
                GVertex1* a = t->m_Vertex[k];
                GVertex1* b = t->m_Vertex[(k + 1) % 3];
                const GTriangle1* n = t->m_Neighbour[k];
                plan.partner[3 * i + k] = SplitPlan::None;
                if (n) {
                    const RemeshDevTriData* nr = RemeshDevTriData::Of(n);
                    const long nk = nr ? n->GetEdge(b, a) : -1;
                    if (nk < 0 || n == t || n->m_Neighbour[nk] != t || n->m_Index >= nt ||
                        mesh.m_Triangles.GetAt(n->m_Index) != n || !nr->IsSplitEdge(nk)) {
                        irregular.store(true, std::memory_order_relaxed);
                        break;
                    }
                    plan.partner[3 * i + k] = static_cast<uint32_t>(3 * n->m_Index + nk);
                    if (n->m_Index < i)
                        continue;
                }
                const GVector3 na = a->NormalCompressedGet(), nb = b->NormalCompressedGet();
                GPointDouble m;
                GPolyhedron::DevCurvedMidpoint(*a, *b, &na, &nb, &m);
                plan.work[3 * i + k].midpoint = {m.x, m.y, m.z};
            }
        }
    }, 2048);
    return !irregular.load();
}

}  // namespace

void GPolyhedron::DevSplitEdges(GPolyhedron& mesh, short borderMode, float maxDev, Thermometer* thermo)
{
    (void)maxDev;
    (void)borderMode;
    const unsigned long nt = mesh.m_Triangles.GetCount();
    ThermProgress progress(thermo, VtnString(), static_cast<unsigned int>(mesh.m_Vertices.GetCount() + 2 * nt));
    if (DevEdgeSplit::SplitAll(mesh)) {
        progress.Progress(static_cast<double>(nt), 2);
        FlipWideCorners(mesh);
        return;
    }
    // The walk in turn, for meshes whose links around the split triangles
    // are not plain. The halves a first side leaves for the second: by the
    // edge's slot when the plan holds, else by the edge's ends.
    SplitPlan plan;
    const bool planned = PlanSplits(mesh, plan);
    std::map<EdgeKey, HalfEdges> pending;
    long waiting = 0;
    std::vector<GTriangle1*> created;
    // Every piece of a split, its record attached in the walk and its
    // normal and angles worked out after it: a piece's corners are final
    // once made, and nothing in the walk reads them.
    std::vector<GTriangle1*> madePieces;
    // The triangles the walk visits, read once by an iterator before it
    // registers any piece: a look-up by position walks the table's pages.
    std::vector<GTriangle1*> walk(nt);
    {
        TableIteratorOf<GTriangle1> it = mesh.m_Triangles.First();
        for (unsigned long i = 0; i < nt; ++i, ++it)
            walk[i] = *it;
    }
    for (unsigned long i = 0; i < nt; ++i) {
        progress.Progress(1.0, 2);
        GTriangle1* t = walk[i];
        RemeshDevTriData* r = RemeshDevTriData::Of(t);
        if (!r)
            continue;
        bool split[3];
        // Canonical turn: one split on edge 0, two on edges 0 and 1.
        long rot = 0;
        const long count = r->SplitShape(split, rot);
        if (count == 0)
            continue;
        GVertex1* V[3];
        GTriangle1* N[3];
        unsigned short F[3];
        bool S[3];
        for (long k = 0; k < 3; ++k) {
            V[k] = t->m_Vertex[(k + rot) % 3];
            N[k] = t->m_Neighbour[(k + rot) % 3];
            F[k] = t->GetEdgeFlag(static_cast<short>((k + rot) % 3));
            S[k] = split[(k + rot) % 3];
        }
        // Split vertices, shared with the neighbour's split when it came first.
        GVertex1* M[3] = {nullptr, nullptr, nullptr};
        HalfEdges* known[3] = {nullptr, nullptr, nullptr};
        for (long k = 0; k < 3; ++k) {
            if (!S[k])
                continue;
            const std::size_t slot = 3 * static_cast<std::size_t>(i) + (k + rot) % 3;
            if (planned) {
                const uint32_t other = plan.partner[slot];
                if (other != SplitPlan::None && other < slot) {
                    known[k] = &plan.work[other].left;
                    M[k] = plan.work[other].left.mid;
                    continue;
                }
            } else {
                auto it = pending.find(Key(V[k], V[(k + 1) % 3]));
                if (it != pending.end()) {
                    known[k] = &it->second;
                    M[k] = it->second.mid;
                    continue;
                }
            }
            GPointDouble m;
            if (planned) {
                const std::array<double, 3>& p = plan.work[slot].midpoint;
                m = GPointDouble(p[0], p[1], p[2]);
            } else {
                const GVector3 na = V[k]->NormalCompressedGet(), nb = V[(k + 1) % 3]->NormalCompressedGet();
                DevCurvedMidpoint(*V[k], *V[(k + 1) % 3], &na, &nb, &m);
            }
            GVertex1* v = new GVertex1(m);
            mesh.RegisterVertex(v);
            M[k] = v;
        }
        // The pieces' corners.
        GVertex1 *A = V[0], *B = V[1], *C = V[2];
        GVertex1* const one[2][3] = {{A, M[0], C}, {M[0], B, C}};
        GVertex1* const two[3][3] = {{M[0], B, M[1]}, {A, M[0], C}, {M[0], M[1], C}};
        GVertex1* const three[4][3] = {{A, M[0], M[2]}, {M[0], B, M[1]}, {M[2], M[1], C}, {M[0], M[1], M[2]}};
        GVertex1* const(*pieces)[3] = count == 1 ? one : (count == 2 ? two : three);
        const int pieceCount = count + 1;
        // Detach t from its neighbours on unsplit edges before reusing it.
        SmallTriangles made;
        for (int p = 0; p < pieceCount; ++p) {
            GTriangle1* piece;
            if (p == 0) {
                piece = t;
                for (long k = 0; k < 3; ++k) {
                    t->m_Vertex[k] = pieces[0][k];
                    t->m_Neighbour[k] = nullptr;
                    t->SetEdgeFlag(static_cast<short>(k), 0);
                }
            } else {
                piece = new GTriangle1(&mesh, pieces[p][0], pieces[p][1], pieces[p][2]);
                piece->m_TextureNumber = t->m_TextureNumber;
                mesh.RegisterTriangle(piece);
                created.push_back(piece);
            }
            piece->SetLowBit(0, 1);
            made.push_back(piece);
        }
        for (long k = 0; k < 3; ++k)
            if (N[k])
                for (long e = 0; e < 3; ++e)
                    if (N[k]->m_Neighbour[e] == t)
                        N[k]->m_Neighbour[e] = nullptr;
        // Inner edges.
        for (size_t p = 0; p < made.size(); ++p)
            for (size_t q = p + 1; q < made.size(); ++q)
                LinkBoth(made[p], made[q]);
        // Outer edges: whole ones back to their neighbour, halves to the
        // neighbour's pieces or left for the neighbour's own split.
        auto pieceWith = [&](GVertex1* a, GVertex1* b, long& edge) -> GTriangle1* {
            for (GTriangle1* m : made) {
                edge = m->GetEdge(a, b);
                if (edge >= 0)
                    return m;
            }
            return nullptr;
        };
        for (long k = 0; k < 3; ++k) {
            GVertex1* a = V[k];
            GVertex1* b = V[(k + 1) % 3];
            long e1 = -1, e2 = -1;
            if (!S[k]) {
                GTriangle1* m = pieceWith(a, b, e1);
                m->SetEdgeFlag(static_cast<short>(e1), F[k]);
                if (N[k])
                    LinkBoth(m, N[k]);
                continue;
            }
            GTriangle1* h1 = pieceWith(a, M[k], e1);
            GTriangle1* h2 = pieceWith(M[k], b, e2);
            h1->SetEdgeFlag(static_cast<short>(e1), F[k]);
            h2->SetEdgeFlag(static_cast<short>(e2), F[k]);
            if (known[k]) {
                // The neighbour ran (b, a): its piece at b holds (b, mid).
                LinkBoth(h1, known[k]->pieceAtTo);
                LinkBoth(h2, known[k]->pieceAtFrom);
                if (!planned)
                    pending.erase(Key(a, b));
                --waiting;
            } else if (N[k]) {
                HalfEdges h{M[k], h1, h2};
                if (planned)
                    plan.work[3 * static_cast<std::size_t>(i) + (k + rot) % 3].left = h;
                else
                    pending[Key(a, b)] = h;
                ++waiting;
            }
        }
        for (GTriangle1* m : made) {
            RemeshDevTriData::Attach(m);
            madePieces.push_back(m);
            for (long k = 0; k < 3; ++k) {
                m->m_Vertex[k]->m_Triangle = m;
                m->m_Vertex[k]->SetAttribSelect(1);
            }
        }
        // The halves of split edges carry state 1 for the shape check below.
        for (long k = 0; k < 3; ++k) {
            if (!S[k])
                continue;
            long e = -1;
            if (GTriangle1* h = pieceWith(V[k], M[k], e))
                RemeshDevTriData::Of(h)->SetEdgeState(e, RemeshDevTriData::ToSplit);
            if (GTriangle1* h = pieceWith(M[k], V[(k + 1) % 3], e))
                RemeshDevTriData::Of(h)->SetEdgeState(e, RemeshDevTriData::ToSplit);
        }
    }
    VtnParallelSlices(madePieces.size(), [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k)
            RemeshDevTriData::ComputeGeometry(madePieces[k]);
    }, 2048);
    if (planned ? waiting != 0 : !pending.empty())
        throw E_Topology();
    for (GTriangle1* c : created)
        c->SetLowBit(0, 1);
    FlipWideCorners(mesh);
}
