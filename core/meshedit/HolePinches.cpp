#include "core/meshedit/HolePinches.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/TriangleCorner.h"
#include "core/meshedit/HolePointerSet.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnParallelSlices.h"

namespace {

using Pair = std::pair<const GVertex1*, const GTriangle1*>;
using PairIt = std::vector<Pair>::const_iterator;

// The end of the group of pairs of s's vertex.
PairIt GroupEnd(PairIt s, PairIt end)
{
    auto e = s;
    while (e != end && e->first == s->first)
        ++e;
    return e;
}

// The triangles of the fans that the starts s to sEnd (one vertex's) lie
// in, sorted, into reached.
void FansOf(PairIt s, PairIt sEnd, TableSimpleOf<GTriangle1>& fan, std::vector<const GTriangle1*>& reached)
{
    reached.clear();
    for (auto u = s; u != sEnd; ++u) {
        fan.Empty();
        fan.RecordNewElm_I(const_cast<GTriangle1*>(u->second));
        u->second->TriangleAroundVertex(u->first, fan, false, 0);
        for (unsigned long i = 0; i < fan.m_Count; ++i)
            reached.push_back(fan.GetAt(i));
    }
    std::sort(reached.begin(), reached.end());
}

}  // namespace

HolePinches::HolePinches(const std::vector<std::pair<const GVertex1*, const GTriangle1*>>& around)
{
    std::vector<Pair> all(around);
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    std::vector<Pair> starts;
    for (const Pair& p : all)
        for (long k = 0; k < 3; ++k)
            if (p.second->m_Vertex[k] == p.first && !p.second->m_Neighbour[k]) {
                starts.push_back(p);
                break;
            }
    Settle(starts, all);
}

HolePinches::HolePinches(const GPolyhedron& mesh, const std::vector<unsigned long>& withFreeEdge, unsigned long from)
{
    const unsigned long count = mesh.m_Triangles.GetCount();
    // (vertex, triangle whose free edge starts there), by vertex.
    std::vector<std::pair<const GVertex1*, const GTriangle1*>> starts;
    auto free = [&](const GTriangle1* t) {
        for (long k = 0; k < 3; ++k)
            if (!t->m_Neighbour[k])
                starts.emplace_back(t->m_Vertex[k], t);
    };
    for (const unsigned long i : withFreeEdge)
        if (i < count)
            free(mesh.m_Triangles.GetAt(i));
    for (unsigned long i = from; i < count; ++i)
        free(mesh.m_Triangles.GetAt(i));
    if (starts.empty())
        return;
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    // A fan closed around a border vertex shows where the vertex's own
    // triangle lies outside the fans of its starts. Only then is the whole
    // table read for every such fan: on a mesh whose border vertices are all
    // manifold, as almost all are, the fans of the starts are the whole
    // story, and the read would cost more than the filling of a large hole.
    TableSimpleOf<GTriangle1> fan(16);
    std::vector<const GTriangle1*> reached;
    bool closedFans = false;
    for (PairIt s = starts.begin(); s != starts.end() && !closedFans;) {
        const PairIt sEnd = GroupEnd(s, starts.end());
        const GTriangle1* own = s->first->m_Triangle;
        if (own) {
            FansOf(s, sEnd, fan, reached);
            closedFans = !std::binary_search(reached.begin(), reached.end(), own);
        }
        s = sEnd;
    }
    if (!closedFans) {
        for (PairIt s = starts.begin(); s != starts.end();) {
            const PairIt sEnd = GroupEnd(s, starts.end());
            if (sEnd - s > 1)
                for (auto u = s; u != sEnd; ++u)
                    m_Starts.push_back(Entry{u->first, u->second, true});
            s = sEnd;
        }
        return;
    }
    HolePointerSet<GVertex1> border(starts.size());
    for (const auto& s : starts)
        border.Insert(s.first);
    // Every triangle at a border vertex, found in one read of the table: a
    // fan closed around a border vertex has no free edge, so the starts do
    // not lead to it, yet an edge of it is an edge of the mesh.
    std::vector<std::pair<const GVertex1*, const GTriangle1*>> around;
    std::mutex joined;
    std::atomic<bool> failed{false};
    VtnParallelSlices(count, [&](std::size_t a, std::size_t b) {
        try {
            std::vector<std::pair<const GVertex1*, const GTriangle1*>> own;
            for (std::size_t i = a; i < b; ++i) {
                const GTriangle1* t = mesh.m_Triangles.GetAt(i);
                for (const GVertex1* v : t->m_Vertex)
                    if (border.Holds(v))
                        own.emplace_back(v, t);
            }
            std::lock_guard<std::mutex> lock(joined);
            around.insert(around.end(), own.begin(), own.end());
        } catch (...) {
            failed = true;
        }
    });
    if (failed)
        throw E_NotEnoughMemory();
    std::sort(around.begin(), around.end());
    around.erase(std::unique(around.begin(), around.end()), around.end());
    Settle(starts, around);
}

void HolePinches::Settle(const std::vector<std::pair<const GVertex1*, const GTriangle1*>>& starts,
                         const std::vector<std::pair<const GVertex1*, const GTriangle1*>>& around)
{
    TableSimpleOf<GTriangle1> fan(16);
    std::vector<const GTriangle1*> reached;
    // A vertex is a pinch when the border passes it more than once, or when
    // the fans of its starts do not hold all its triangles (the others lie
    // in fans closed around it).
    PairIt s = starts.begin();
    PairIt t = around.begin();
    while (s != starts.end()) {
        const GVertex1* v = s->first;
        const PairIt sEnd = GroupEnd(s, starts.end());
        while (t != around.end() && t->first < v)
            ++t;
        auto tEnd = t;
        while (tEnd != around.end() && tEnd->first == v)
            ++tEnd;
        bool pinch = sEnd - s > 1;
        if (!pinch) {
            // One fan: its walk reaches every triangle of a manifold vertex.
            FansOf(s, sEnd, fan, reached);
            for (auto u = t; u != tEnd && !pinch; ++u)
                pinch = !std::binary_search(reached.begin(), reached.end(), u->second);
        }
        if (pinch) {
            // The starts are walked again at each question (the fill adds
            // triangles to their fans); the closed fans do not change.
            for (auto u = s; u != sEnd; ++u)
                m_Starts.push_back(Entry{v, u->second, true});
            for (auto u = t; u != tEnd; ++u)
                if (std::find_if(s, sEnd, [&](const auto& e) { return e.second == u->second; }) == sEnd)
                    m_Starts.push_back(Entry{v, u->second, false});
        }
        s = sEnd;
        t = tEnd;
    }
}

bool HolePinches::JoinsAtPinch(const GVertex1* a, const GVertex1* b, const GTriangle1* except) const
{
    auto it = std::lower_bound(m_Starts.begin(), m_Starts.end(), a,
                               [](const Entry& e, const GVertex1* v) { return e.vertex < v; });
    // Most corners asked about are no pinch: no table made for them.
    if (it == m_Starts.end() || it->vertex != a)
        return false;
    TableSimpleOf<GTriangle1> fan(16);
    for (; it != m_Starts.end() && it->vertex == a; ++it) {
        const GTriangle1* t = it->triangle;
        if (t != except && CornerOf(t, b) >= 0)
            return true;
        if (!it->walk)
            continue;
        fan.Empty();
        t->TriangleAroundVertex(a, fan, false, 0);
        for (unsigned long i = 0; i < fan.m_Count; ++i)
            if (fan.GetAt(i) != except && CornerOf(fan.GetAt(i), b) >= 0)
                return true;
    }
    return false;
}

void HolePinches::MarkClosedFans() const
{
    TableSimpleOf<GTriangle1> fan(16);
    for (auto s = m_Starts.begin(); s != m_Starts.end();) {
        GVertex1* v = const_cast<GVertex1*>(s->vertex);
        auto sEnd = s;
        while (sEnd != m_Starts.end() && sEnd->vertex == v)
            ++sEnd;
        bool open = false, ownInClosed = false;
        GTriangle1* closed = nullptr;
        for (auto u = s; u != sEnd; ++u) {
            fan.Empty();
            fan.RecordNewElm_I(const_cast<GTriangle1*>(u->triangle));
            u->triangle->TriangleAroundVertex(v, fan, false, 0);
            bool free = false, own = false;
            for (unsigned long i = 0; i < fan.m_Count; ++i) {
                const GTriangle1* t = fan.GetAt(i);
                own = own || t == v->m_Triangle;
                for (long k = 0; k < 3; ++k)
                    if (!t->m_Neighbour[k] && (t->m_Vertex[k] == v || t->m_Vertex[(k + 1) % 3] == v))
                        free = true;
            }
            if (free) {
                open = true;
            } else {
                closed = const_cast<GTriangle1*>(u->triangle);
                ownInClosed = ownInClosed || own;
            }
        }
        if (open && closed && !ownInClosed)
            v->m_Triangle = closed;
        s = sEnd;
    }
}
