#include "core/meshproc/RemovalWindow.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "core/mesh/GPCritere.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnThreadFunc.h"

namespace {

template <class T>
T* SlotAt(const TableSimple& table, unsigned long i)
{
    return static_cast<T*>(table.m_Slots[table.m_Start + i]);
}

// What a removal changes before it knows whether its hole closes, kept so
// that a refill that fails puts everything back as it was: the fan's links,
// the outer triangles' links to the fan, the records of the vertex's
// neighbours (their entries in order), their triangle links and attribute
// words. Per thread: a worker makes one removal at a time.
struct Undo {
    GTriangle1* links[SmallHoleFill::MaxCorners][3];
    uint8_t back[SmallHoleFill::MaxCorners][3];  // bit j: the outer triangle's link j led to the fan
    GTriangle1* vertexTriangle;
    GTriangle1* ringTriangle[RemovalWindow::MaxRing];
    uint32_t ringAttrib[RemovalWindow::MaxRing];
    std::vector<void*> entries;  // each ring record's neighbours, then its triangles
    std::vector<unsigned long> counts;
    TableSimpleOf<GVertex1> ring;
};

Undo& ThreadUndo()
{
    // On the heap, not in the thread's block: the core library's static
    // thread storage is small and fixed, and a library loaded later that
    // links the core must still find room for it.
    thread_local std::unique_ptr<Undo> undo;
    if (!undo)
        undo = std::make_unique<Undo>();
    return *undo;
}

void SaveTable(Undo& u, const TableSimple& table)
{
    u.counts.push_back(table.m_Count);
    u.entries.insert(u.entries.end(), table.m_Slots + table.m_Start, table.m_Slots + table.m_Start + table.m_Count);
}

}  // namespace

RemovalWindow::RemovalWindow(GPolyhedron& mesh) : m_Mesh(mesh) {}

RemovalWindow::~RemovalWindow()
{
    for (std::size_t i = 0, n = std::max(m_Committed, m_Count); i < n; ++i)
        FreeFan(m_Removals[i]);
    if (m_Stamped)
        for (auto it = m_Mesh.m_Vertices.First(); it != m_Mesh.m_Vertices.End(); ++it)
            (*it)->m_WorkInt = 0;
}

void RemovalWindow::Reserve(std::size_t n)
{
    if (n > m_Removals.size()) {
        m_Removals.reserve(n);
        m_Removals.resize(n);
    }
}

void RemovalWindow::Open()
{
    ++m_Window;
    m_Committed = std::max(m_Committed, m_Count);
    m_Count = 0;
}

void RemovalWindow::FreeFan(Removal& x)
{
    if (!x.committed)
        return;
    x.committed = false;
    GTriangle1* const* fan = x.Fan();
    for (unsigned k = 0; k < x.fanCount; ++k)
        delete fan[k];
}

bool RemovalWindow::Take(GVertex1* v)
{
    const GPCritere& r = *GPCritere::Of(v);
    const unsigned long n = r.m_Triangles.m_Count;
    m_Stamped = true;
    // The closed ring (v and the corners of its fan) gets the window's
    // stamp 2 m_Window + 1, the corners of the triangles across the far
    // edges at least 2 m_Window. Two removals may share corners of the
    // latter kind, which both only read (positions and states).
    const int32_t outer = 2 * m_Window;
    const int32_t ring = outer + 1;
    auto visit = [&](auto&& inRing, auto&& across) {
        if (!inRing(v))
            return false;
        for (unsigned long i = 0; i < n; ++i) {
            const GTriangle1* t = SlotAt<GTriangle1>(r.m_Triangles, i);
            for (int k = 0; k < 3; ++k) {
                if (!inRing(t->m_Vertex[k]))
                    return false;
                const GTriangle1* o = t->m_Neighbour[k];
                if (o && t->m_Vertex[k] != v && t->m_Vertex[(k + 1) % 3] != v)
                    for (GVertex1* c : o->m_Vertex)
                        if (!across(c))
                            return false;
            }
        }
        return true;
    };
    if (!visit([&](const GVertex1* x) { return x->m_WorkInt < outer; },
               [&](const GVertex1* x) { return x->m_WorkInt != ring; }))
        return false;
    visit(
        [&](GVertex1* x) {
            x->m_WorkInt = ring;
            return true;
        },
        [&](GVertex1* x) {
            if (x->m_WorkInt < outer)
                x->m_WorkInt = outer;
            return true;
        });
    if (m_Count == m_Removals.size())
        m_Removals.emplace_back();
    m_Removals[m_Count++].vertex = v;
    return true;
}

void RemovalWindow::PrefetchTake(const GVertex1* v, unsigned depth)
{
    if (depth == 0) {
        __builtin_prefetch(v);
        return;
    }
    const GPCritere* r = GPCritere::Of(v);
    if (!r)
        return;
    if (depth == 1) {
        __builtin_prefetch(&r->m_Triangles);
        return;
    }
    const unsigned long n = std::min<unsigned long>(r->m_Triangles.m_Count, SmallHoleFill::MaxCorners);
    if (depth == 2) {
        __builtin_prefetch(r->m_Triangles.m_Slots + r->m_Triangles.m_Start);
        return;
    }
    for (unsigned long i = 0; i < n; ++i) {
        const GTriangle1* t = SlotAt<GTriangle1>(r->m_Triangles, i);
        if (depth == 3) {
            __builtin_prefetch(&t->m_Vertex);
            __builtin_prefetch(&t->m_Neighbour[2]);
            continue;
        }
        // Take reads, beyond the fan, only the triangle across the edge
        // facing v (its link on the edge that starts after v) and that
        // triangle's corners: the other links lead back into the fan. The
        // corner is found by selects (where v sits is as good as random);
        // a triangle without v, which Take refuses at once, has its link
        // 1 asked for, a wasted request.
        const int far = t->m_Vertex[1] == v ? 2 : t->m_Vertex[2] == v ? 0 : 1;
        const GTriangle1* o = t->m_Neighbour[far];
        if (depth == 4) {
            for (const GVertex1* c : t->m_Vertex)
                __builtin_prefetch(&c->m_WorkInt);
            if (o)
                __builtin_prefetch(&o->m_Vertex);
        } else if (o) {
            for (const GVertex1* c : o->m_Vertex)
                __builtin_prefetch(&c->m_WorkInt);
        }
    }
}

void RemovalWindow::Run(const std::function<void(std::size_t)>& after)
{
    // A few removals at a time from a shared counter: their costs differ,
    // and busy workers take fewer.
    // The slots past this window's removals only free the fans of the
    // last windows' ones.
    constexpr std::size_t Chunk = 4;
    const std::size_t n = std::max(m_Count, m_Committed);
    m_Committed = 0;
    if (n == 0)
        return;
    std::atomic<std::size_t> next{0};
    auto lane = [&](std::size_t, std::size_t) {
        for (;;) {
            const std::size_t begin = next.fetch_add(Chunk, std::memory_order_relaxed);
            if (begin >= n)
                return;
            for (std::size_t i = begin, end = std::min(begin + Chunk, n); i < end; ++i) {
                FreeFan(m_Removals[i]);
                if (i < m_Count) {
                    Remove(m_Removals[i]);
                    if (after)
                        after(i);
                }
            }
        }
    };
    const std::size_t lanes =
        std::min<std::size_t>(static_cast<std::size_t>(VtnThreadFunc::GetNbParallel()) + 1, (n + Chunk - 1) / Chunk);
    VtnParallelSlices(lanes, lane, 1);
}

std::size_t RemovalWindow::RemoveHere(GVertex1* v)
{
    if (m_Count == m_Removals.size())
        m_Removals.emplace_back();
    Removal& x = m_Removals[m_Count];
    // The slot may still hold a fan an earlier window committed.
    FreeFan(x);
    x.vertex = v;
    Remove(x);
    return m_Count++;
}

void RemovalWindow::Remove(Removal& x) const
{
    x.outcome = Refused;
    x.detached = false;
    x.fanCount = 0;
    x.ringCount = 0;
    x.madeCount = 0;
    x.failure = nullptr;
    GVertex1* v = x.vertex;
    GPCritere* record = GPCritere::Of(v);
    Undo& undo = ThreadUndo();
    // The new triangles, counted as they are made: a fill that raises
    // leaves those made so far to Commit.
    SmallHoleFill::Unregistered filled;
    try {
        const unsigned long fanCount = record->m_Triangles.m_Count;
        const unsigned long ringCount = record->m_Neighbours.m_Count;
        if (fanCount > SmallHoleFill::MaxCorners || ringCount > MaxRing) {
            x.outcome = Ordinary;
            return;
        }
        x.isLong = fanCount > Inline || ringCount > Inline;
        if (x.isLong && !x.longer)
            x.longer = std::make_unique<Long>();
        GTriangle1** fan = x.Fan();
        GVertex1** ring = x.Ring();
        // A vertex next to a border vertex is never removed.
        for (unsigned long i = 0; i < ringCount; ++i) {
            GVertex1* u = SlotAt<GVertex1>(record->m_Neighbours, i);
            if (GPCritere::Of(u)->m_State == GPCritere::Fixed)
                return;
            ring[i] = u;
        }
        x.ringCount = static_cast<unsigned>(ringCount);
        GTriangle1* start = GPCritere::FindStartTriangle(v);
        if (!start)
            return;
        for (unsigned long i = 0; i < fanCount; ++i)
            fan[i] = SlotAt<GTriangle1>(record->m_Triangles, i);
        x.fanCount = static_cast<unsigned>(fanCount);
        SmallHoleFill direct;
        if (!direct.Prepare(v, fan, x.fanCount, start)) {
            x.outcome = Ordinary;
            return;
        }

        undo.vertexTriangle = v->m_Triangle;
        undo.entries.clear();
        undo.counts.clear();
        undo.ring.Empty();
        for (unsigned k = 0; k < x.ringCount; ++k) {
            GVertex1* u = ring[k];
            undo.ringTriangle[k] = u->m_Triangle;
            undo.ringAttrib[k] = u->m_Attrib;
            const GPCritere& ru = *GPCritere::Of(u);
            SaveTable(undo, ru.m_Neighbours);
            SaveTable(undo, ru.m_Triangles);
            undo.ring.RecordNewElm_I(u);
        }
        // The fan goes as GPolyhedron::DeleteVertex takes it out, the
        // tables left for Commit: out of its corners' records, the other
        // entries kept in order, then cut from the triangles around it.
        for (unsigned i = 0; i < x.fanCount; ++i) {
            GTriangle1* t = fan[i];
            for (GVertex1* c : t->m_Vertex)
                if (GPCritere* rc = GPCritere::Of(c))
                    rc->m_Triangles.RemoveElm(static_cast<void*>(t), 1);
        }
        for (unsigned k = 0; k < x.ringCount; ++k)
            GPCritere::Of(ring[k])->m_Neighbours.RemoveElm(static_cast<void*>(v), 1);
        x.detached = true;
        for (unsigned i = 0; i < x.fanCount; ++i) {
            GTriangle1* t = fan[i];
            for (int k = 0; k < 3; ++k) {
                GTriangle1* o = t->m_Neighbour[k];
                undo.links[i][k] = o;
                undo.back[i][k] = 0;
                if (o && std::find(fan, fan + x.fanCount, o) == fan + x.fanCount)
                    for (int j = 0; j < 3; ++j)
                        if (o->m_Neighbour[j] == t) {
                            o->m_Neighbour[j] = nullptr;
                            undo.back[i][k] |= static_cast<uint8_t>(1u << j);
                        }
            }
        }
        // Cut off from everything, the fan's triangles are freed by Commit
        // without touching a neighbour.
        for (unsigned i = 0; i < x.fanCount; ++i)
            for (GTriangle1*& o : fan[i]->m_Neighbour)
                o = nullptr;
        for (unsigned k = 0; k < x.ringCount; ++k)
            ring[k]->SetAttribBit2(1);

        filled.triangle = x.Made();
        direct.Fill(m_Mesh, nullptr, &filled);
        x.madeCount = filled.count;
        GTriangle1** made = x.Made();
        bool closed = true;
        for (unsigned i = 0; i < x.madeCount && closed; ++i) {
            const GTriangle1* t = made[i];
            closed = t->m_Neighbour[0] && t->m_Neighbour[1] && t->m_Neighbour[2];
        }
        if (!closed || !GPCritere::RingIsClosed(undo.ring)) {
            // Put back as it was (the new triangles unlink themselves).
            for (unsigned i = x.madeCount; i-- > 0;)
                delete made[i];
            x.madeCount = 0;
            filled.count = 0;
            for (unsigned i = 0; i < x.fanCount; ++i) {
                GTriangle1* t = fan[i];
                for (int k = 0; k < 3; ++k) {
                    GTriangle1* o = undo.links[i][k];
                    t->m_Neighbour[k] = o;
                    for (int j = 0; j < 3; ++j)
                        if (undo.back[i][k] & (1u << j))
                            o->m_Neighbour[j] = t;
                }
            }
            record->m_Triangles.Init(reinterpret_cast<void* const*>(fan), x.fanCount);
            v->m_Triangle = undo.vertexTriangle;
            std::size_t at = 0;
            for (unsigned k = 0; k < x.ringCount; ++k) {
                GVertex1* u = ring[k];
                GPCritere& ru = *GPCritere::Of(u);
                ru.m_Neighbours.Init(undo.entries.data() + at, undo.counts[2 * k]);
                at += undo.counts[2 * k];
                ru.m_Triangles.Init(undo.entries.data() + at, undo.counts[2 * k + 1]);
                at += undo.counts[2 * k + 1];
                u->m_Triangle = undo.ringTriangle[k];
                u->m_Attrib = undo.ringAttrib[k];
            }
            x.detached = false;
            return;
        }
        delete record;
        v->m_WorkPtr = nullptr;
        record = nullptr;
        x.outcome = Removed;
        GPCritere::RebuildRingRecords(m_Mesh, undo.ring);
        for (unsigned k = 0; k < x.ringCount; ++k) {
            const GPCritere& ru = *GPCritere::Of(ring[k]);
            x.After()[k] = Neighbour{ru.m_QueueOrder, ru.m_State == GPCritere::Free, ru.m_Curvature};
        }
    } catch (...) {
        x.failure = std::current_exception();
        x.madeCount = filled.count;
        if (x.detached) {
            // As far as the ordinary removal would have got: the vertex
            // gone with its record, the triangles made so far in the mesh.
            x.outcome = Removed;
            if (record) {
                delete record;
                v->m_WorkPtr = nullptr;
            }
        }
    }
}

void RemovalWindow::Commit(std::size_t i)
{
    Removal& x = m_Removals[i];
    if (!x.detached)
        return;
    x.detached = false;
    x.committed = true;
    for (unsigned k = 0; k < x.fanCount; ++k)
        m_Mesh.UnregisterTriangle(x.Fan()[k]);
    m_Mesh.m_Vertices.RemoveElm(x.vertex, 0);
    for (unsigned k = 0; k < x.madeCount; ++k)
        m_Mesh.RegisterTriangle(x.Made()[k]);
}

void RemovalWindow::PrefetchCommit(std::size_t i, unsigned depth) const
{
    const Removal& x = m_Removals[i];
    if (!x.detached)
        return;
    if (depth > 0) {
        auto slot = [](const TableIndex& table, unsigned long pos) {
            if (pos < table.GetCount())
                __builtin_prefetch(table.GetSlotAddress(pos));
        };
        slot(m_Mesh.m_Vertices, x.vertex->m_Index);
        for (unsigned k = 0; k < x.fanCount; ++k)
            slot(m_Mesh.m_Triangles, x.Fan()[k]->m_Index);
        return;
    }
    __builtin_prefetch(x.vertex);
    for (unsigned k = 0; k < x.fanCount; ++k)
        __builtin_prefetch(x.Fan()[k]);
    for (unsigned k = 0; k < x.madeCount; ++k)
        __builtin_prefetch(x.Made()[k]);
}

void RemovalWindow::RethrowFailure() const
{
    for (std::size_t i = 0; i < m_Count; ++i)
        if (m_Removals[i].failure)
            std::rethrow_exception(m_Removals[i].failure);
}
