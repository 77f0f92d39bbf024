#include "core/meshedit/VertexTriangles.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/mesh/GPCritere.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshedit/HoleEar.h"
#include "core/meshedit/HolePinches.h"
#include "core/meshedit/VtnContTriExtList.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/VtnParallelSlices.h"

namespace {

// The lists are built on the workers in slices of at least this many
// triangles or vertices.
constexpr std::size_t SliceSize = 16384;

// The fan of triangles around v reached from t through neighbour links, t
// first.
void FanInto(GTriangle1* t, GVertex1* v, TableSimpleOf<GTriangle1>& fan)
{
    fan.RecordNewElm_I(t);
    t->TriangleAroundVertex(v, fan, false, 0);
}

std::vector<GTriangle1*> ToVector(const TableSimpleOf<GTriangle1>& fan)
{
    std::vector<GTriangle1*> out(fan.m_Count);
    for (unsigned long i = 0; i < fan.m_Count; ++i)
        out[i] = fan.GetAt(i);
    return out;
}

std::vector<GTriangle1*> FanOf(GTriangle1* t, GVertex1* v)
{
    TableSimpleOf<GTriangle1> fan;
    FanInto(t, v, fan);
    return ToVector(fan);
}

bool Contains(const std::vector<GTriangle1*>& set, const GTriangle1* t)
{
    return std::find(set.begin(), set.end(), t) != set.end();
}

// How many triangles ahead of a list pass over the triangle table a
// triangle is asked for; its corners are asked for at half the distance.
// The triangles and their corners lie in memory in no order, and each
// pass reads every triangle's corners and their positions in the table.
constexpr std::size_t TableAhead = 16;

void AskAhead(const GPolyhedron& mesh, std::size_t i, std::size_t end)
{
    if (i + TableAhead < end)
        __builtin_prefetch(&mesh.m_Triangles.GetAt(i + TableAhead)->m_Index);
    if (i + TableAhead / 2 < end)
        for (const GVertex1* v : mesh.m_Triangles.GetAt(i + TableAhead / 2)->m_Vertex)
            __builtin_prefetch(&v->m_Index);
}

bool FullyLinked(const GTriangle1* t)
{
    return t->m_Neighbour[0] && t->m_Neighbour[1] && t->m_Neighbour[2];
}

}  // namespace

void VertexTriangles::Build(const GPolyhedron& mesh)
{
    if (Place(mesh))
        VtnParallelSlices(m_Start.size() - 1, [&](std::size_t a, std::size_t b) {
            for (std::size_t v = a; v < b; ++v)
                SortList(v);
        }, SliceSize);
}

void VertexTriangles::SortList(std::size_t v)
{
    // A triangle with a corner twice is listed twice: the order of equal
    // positions does not matter.
    std::sort(m_Triangles.begin() + static_cast<std::ptrdiff_t>(m_Start[v]),
              m_Triangles.begin() + static_cast<std::ptrdiff_t>(m_Start[v + 1]),
              [](const GTriangle1* x, const GTriangle1* y) { return x->m_Index < y->m_Index; });
}

bool VertexTriangles::Place(const GPolyhedron& mesh)
{
    const unsigned long nv = mesh.m_Vertices.GetCount();
    const unsigned long nt = mesh.m_Triangles.GetCount();
    m_TriangleCount = nt;
    m_Start.assign(nv + 1, 0);
    // Counted on the workers (a count does not depend on the order it is
    // made in); the triangles are then placed in any order and each list
    // put back in table order by the positions the triangles know, when
    // every triangle knows its own.
    std::atomic<bool> indexed{true}, ordered{true};
    VtnParallelSlices(nt, [&](std::size_t a, std::size_t b) {
        bool ownIndex = true, ownPosition = true;
        for (std::size_t i = a; i < b; ++i) {
            AskAhead(mesh, i, b);
            const GTriangle1* t = mesh.m_Triangles.GetAt(i);
            ownPosition = ownPosition && t->m_Index == i;
            for (const GVertex1* v : t->m_Vertex) {
                if (v->m_Index < nv)
                    std::atomic_ref<std::size_t>(m_Start[v->m_Index + 1]).fetch_add(1, std::memory_order_relaxed);
                if (v->m_Index >= nv || mesh.m_Vertices.GetAt(v->m_Index) != v)
                    ownIndex = false;
            }
        }
        if (!ownIndex)
            indexed.store(false, std::memory_order_relaxed);
        if (!ownPosition)
            ordered.store(false, std::memory_order_relaxed);
    }, SliceSize);
    m_Indexed = indexed.load();
    for (unsigned long i = 0; i < nv; ++i)
        m_Start[i + 1] += m_Start[i];
    m_Triangles.assign(m_Start[nv], nullptr);
    std::vector<std::size_t> fill(m_Start.begin(), m_Start.end() - 1);
    if (!ordered.load() || nt < SliceSize) {
        for (unsigned long i = 0; i < nt; ++i) {
            GTriangle1* t = mesh.m_Triangles.GetAt(i);
            for (const GVertex1* v : t->m_Vertex)
                if (v->m_Index < nv)
                    m_Triangles[fill[v->m_Index]++] = t;
        }
        return false;
    }
    VtnParallelSlices(nt, [&](std::size_t a, std::size_t b) {
        for (std::size_t i = a; i < b; ++i) {
            AskAhead(mesh, i, b);
            GTriangle1* t = mesh.m_Triangles.GetAt(i);
            for (const GVertex1* v : t->m_Vertex)
                if (v->m_Index < nv)
                    m_Triangles[std::atomic_ref<std::size_t>(fill[v->m_Index]).fetch_add(1, std::memory_order_relaxed)] = t;
        }
    }, SliceSize);
    return true;
}

void VertexTriangles::Clear()
{
    m_Start.clear();
    m_Triangles.clear();
    m_TriangleCount = 0;
    m_Indexed = false;
}

bool VertexTriangles::Matches(const GPolyhedron& mesh) const
{
    return !m_Start.empty() && m_Start.size() == mesh.m_Vertices.GetCount() + 1 &&
           m_TriangleCount == mesh.m_Triangles.GetCount();
}

void VertexTriangles::FillFromFacet(GPolyhedron& mesh, GTriangle1* facet,
                                    const std::function<std::span<GTriangle1* const>(unsigned long)>& current)
{
    VtnContTriExtList loop;
    CollectFacetLoop(mesh, facet, loop);
    if (loop.IsEmpty())
        return;
    // The pinches of the loop's vertices from their lists: the filler asks
    // about those only, and the mesh's table is not read (a read per fill
    // cost more than the whole meshing of a noisy scan around it).
    std::optional<HolePinches> pinches;
    if (loop.GetCount() > 3) {
        std::vector<std::pair<const GVertex1*, const GTriangle1*>> around;
        const VtnContTriExtNode* node = loop.GetHead();
        for (unsigned long i = 0; i < loop.GetCount(); ++i, node = node->m_Next)
            for (const GTriangle1* t : current(node->m_Vertex->m_Index))
                around.emplace_back(node->m_Vertex, t);
        pinches.emplace(around);
    }
    FillContourPiecesWithEdges(mesh, &loop, -1.0, -1.0f, nullptr, 1, 0.0f, nullptr, nullptr,
                               pinches ? &*pinches : nullptr);
    if (pinches)
        pinches->MarkClosedFans();
}

bool VertexTriangles::RepairNonManifold(GPolyhedron& mesh)
{
    const unsigned long nv = mesh.m_Vertices.GetCount();
    // Each vertex's triangles in table order, in one array: almost every
    // vertex is only looked at, and a list of its own per vertex cost more
    // than the look. A repair changes the lists of the vertices it touches;
    // those lists are copied out and kept apart from then on, and these
    // lists are forgotten at the end when anything was repaired.
    Build(mesh);
    // Nearly every vertex is manifold: its first triangle's fan holds all
    // its triangles. That test only reads the mesh, so it runs on the
    // workers for every vertex at once; its answers hold until the first
    // repair changes the mesh, after which each vertex is tested again
    // here in turn.
    std::vector<uint8_t> suspect(nv, 0);
    VtnParallelSlices(
        nv,
        [&](std::size_t a, std::size_t b) {
            TableSimpleOf<GTriangle1> fan;
            for (std::size_t vi = a; vi < b; ++vi) {
                const std::span<GTriangle1* const> list = Around(vi);
                if (list.empty())
                    continue;
                try {
                    fan.Clear();
                    FanInto(list[0], mesh.m_Vertices.GetAt(vi), fan);
                    suspect[vi] = fan.m_Count < list.size() ? 1 : 0;
                } catch (...) {
                    suspect[vi] = 1;
                }
            }
        },
        4096);
    unsigned long first = 0;
    while (first < nv && !suspect[first])
        ++first;
    if (first == nv)
        return false;
    bool repaired = false;
    // The lists are read to the end; a repaired mesh no longer matches them.
    struct Forget {
        VertexTriangles& lists;
        const bool& repaired;
        ~Forget()
        {
            if (repaired)
                lists.Clear();
        }
    } forget{*this, repaired};
    std::unordered_map<unsigned long, std::vector<GTriangle1*>> changed;
    auto changeable = [&](unsigned long i) -> std::vector<GTriangle1*>& {
        auto it = changed.find(i);
        if (it == changed.end()) {
            // Tested again when the loop reaches it (see below).
            suspect[i] = 1;
            const std::span<GTriangle1* const> list = Around(i);
            it = changed.emplace(i, std::vector<GTriangle1*>(list.begin(), list.end())).first;
        }
        return it->second;
    };
    // A vertex's triangles as the repair has left them.
    auto current = [&](unsigned long i) {
        const auto kept = changed.find(i);
        return kept != changed.end() ? std::span<GTriangle1* const>(kept->second) : Around(i);
    };
    TableSimpleOf<GTriangle1> fan;
    for (unsigned long vi = first; vi < nv && vi < mesh.m_Vertices.GetCount(); ++vi) {
        const std::span<GTriangle1* const> around = current(vi);
        // A vertex is manifold or not by its triangles and their links
        // across its edges: a repair changes those only at the vertices of
        // the triangles it deletes or adds, whose lists it changes and
        // which it marks. The others keep the answer of the test above.
        if (around.empty() || !suspect[vi])
            continue;
        GVertex1* v = mesh.m_Vertices.GetAt(vi);
        fan.Clear();
        FanInto(around[0], v, fan);
        if (fan.m_Count >= around.size())
            continue;
        std::vector<GTriangle1*> best = ToVector(fan);
        std::vector<GTriangle1*> last = best;
        for (GTriangle1* t : around) {
            if (Contains(last, t))
                continue;
            last = FanOf(t, v);
            if (last.size() > best.size())
                best = last;
        }
        GVector3 mean;
        bool closed = true;
        for (GTriangle1* t : best) {
            GVector3 n = t->GetNormal(0);
            if (n.SquareNorm() > 0.0)
                n.SetNormed();
            mean = mean + n;
            for (int e = 0; e < 3; ++e)
                if ((t->m_Vertex[e] == v || t->m_Vertex[(e + 1) % 3] == v) && !t->m_Neighbour[e])
                    closed = false;
        }
        std::vector<GTriangle1*> removed, neighbours;
        for (GTriangle1* t : around)
            if (!Contains(best, t) && (closed || t->GetNormal(0) * mean < 0.0))
                removed.push_back(t);
        if (removed.empty())
            continue;
        repaired = true;
        bool allLinked = true;
        for (GTriangle1* t : removed) {
            allLinked = allLinked && FullyLinked(t);
            for (GTriangle1* n : t->m_Neighbour)
                if (n && !Contains(removed, n) && !Contains(neighbours, n)) {
                    neighbours.push_back(n);
                    allLinked = allLinked && FullyLinked(n);
                }
        }
        // (around is not read after this point: the lists below may be
        // its own.)
        for (GTriangle1* t : removed) {
            for (GVertex1* w : t->m_Vertex) {
                if (w->m_Index >= nv)
                    continue;
                auto& list = changeable(w->m_Index);
                list.erase(std::remove(list.begin(), list.end(), t), list.end());
            }
            mesh.DeleteTriangle(t);
        }
        if (!allLinked || neighbours.empty())
            continue;
        for (GTriangle1* n : neighbours) {
            for (int e = 0; e < 3; ++e) {
                if (n->m_Neighbour[e])
                    continue;
                const unsigned long before = mesh.m_Triangles.GetCount();
                if (m_Indexed)
                    FillFromFacet(mesh, n, current);
                else
                    mesh.FillOrSmoothHolesFromFacet(n, nullptr, -1.0, -1.0f, nullptr, 1, 0.0f);
                for (unsigned long k = before; k < mesh.m_Triangles.GetCount(); ++k) {
                    GTriangle1* added = mesh.m_Triangles.GetAt(k);
                    for (GVertex1* w : added->m_Vertex)
                        if (w->m_Index < nv)
                            changeable(w->m_Index).push_back(added);
                }
            }
        }
    }    return repaired;
}

namespace {

// How many vertices ahead of its fill a record's first loads are asked for.
constexpr std::size_t FillAhead = 8;

// r as a new record, its lists emptied but keeping their slot arrays.
void Renew(GPCritere* r)
{
    TableSimple neighbours, triangles;
    TableSimple::Swap(neighbours, r->m_Neighbours);
    TableSimple::Swap(triangles, r->m_Triangles);
    r->~GPCritere();
    new (r) GPCritere;
    TableSimple::Swap(r->m_Neighbours, neighbours);
    TableSimple::Swap(r->m_Triangles, triangles);
    r->m_Neighbours.Empty();
    r->m_Triangles.Empty();
}

}  // namespace

bool VertexTriangles::InitDecimationRecords(GPolyhedron& mesh, std::span<GPCritere*> lent,
                                            const std::function<void(std::size_t, GVertex1&)>& made)
{
    // A vertex's record takes its triangles in table order, whichever vertex
    // goes first: the vertices are shared out among the workers, each with
    // its triangles in that order, when every corner is where its index
    // says.
    const unsigned long nt = mesh.m_Triangles.GetCount(), nv = mesh.m_Vertices.GetCount();
    if (nt < 4096) {
        for (unsigned long i = 0; i < nt; ++i)
            GPCritere::InitTriangleRecords(mesh.m_Triangles.GetAt(i), 1);
        return false;
    }
    // Lists placed here are put in order by the fill, each just before its
    // vertex's record takes it (one pass over the vertices less).
    bool unsorted = false;
    if (!Matches(mesh))
        unsorted = Place(mesh);
    if (!m_Indexed) {
        if (unsorted)
            Clear();
        for (unsigned long i = 0; i < nt; ++i)
            GPCritere::InitTriangleRecords(mesh.m_Triangles.GetAt(i), 1);
        return false;
    }
    std::atomic<bool> failed{false}, missed{false};
    std::exception_ptr madeFailure;
    std::atomic<bool> madeFailed{false};
    VtnParallelSlices(nv, [&](std::size_t a, std::size_t b) {
        bool skipped = false;
        try {
            for (std::size_t v = a; v < b && !failed; ++v) {
                // A fill's loads are chains (the vertex and its lent
                // record, the triangles, their corners and the record's
                // lists) over memory in no order: each link is asked for
                // some vertices ahead, the next one at half the distance.
                if (v + FillAhead < b) {
                    const std::size_t u = v + FillAhead;
                    __builtin_prefetch(mesh.m_Vertices.GetAt(u), 1);
                    if (u < lent.size() && lent[u])
                        __builtin_prefetch(lent[u], 1);
                    for (const GTriangle1* t : Around(u))
                        __builtin_prefetch(&t->m_Vertex);
                }
                if (v + FillAhead / 2 < b) {
                    const std::size_t u = v + FillAhead / 2;
                    if (u < lent.size() && lent[u]) {
                        __builtin_prefetch(lent[u]->m_Triangles.m_Slots, 1);
                        __builtin_prefetch(lent[u]->m_Neighbours.m_Slots, 1);
                    }
                    for (const GTriangle1* t : Around(u))
                        for (const GVertex1* c : t->m_Vertex)
                            __builtin_prefetch(c);
                }
                if (unsorted)
                    SortList(v);
                GVertex1* vertex = mesh.m_Vertices.GetAt(v);
                const std::span<GTriangle1* const> around = Around(v);
                if (v < lent.size() && lent[v] && !around.empty() && !GPCritere::Of(vertex)) {
                    Renew(lent[v]);
                    vertex->m_WorkPtr = lent[v];
                    lent[v] = nullptr;
                }
                for (GTriangle1* t : around)
                    GPCritere::AddTriangleToRecord(t, vertex, 1);
                if (!made)
                    continue;
                if (around.empty()) {
                    skipped = true;
                    continue;
                }
                // The record is complete (only this vertex's own loop
                // writes it), and still in this worker's cache.
                try {
                    made(v, *vertex);
                } catch (...) {
                    if (!madeFailed.exchange(true))
                        madeFailure = std::current_exception();
                    failed = true;
                }
            }
        } catch (...) {
            failed = true;
        }
        if (skipped)
            missed = true;
    }, 2048);
    // (A fill that stopped early left lists out of order.)
    if (failed && unsorted)
        Clear();
    if (madeFailure)
        std::rethrow_exception(madeFailure);
    if (failed)
        throw E_NotEnoughMemory();
    return made && !missed;
}
