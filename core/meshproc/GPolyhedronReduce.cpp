// Reduction of a mesh to a number of vertices: passes of single-vertex
// removals, flattest first, each followed by a swap reorganisation.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <span>
#include <vector>

#include "core/mesh/GPCritere.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/meshedit/VertexTriangles.h"
#include "core/meshproc/GPolyhedronDecimationData.h"
#include "core/meshproc/RemovalWindow.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/VtnParallelSlices.h"

namespace {

// The priority of a vertex: the absolute curvature. A degenerate fan (angle
// sum 0) gives an infinite or undefined value, which would break the
// ordering of the set: such keys count as +infinity.
double PriorityKey(double curvature)
{
    const double c = std::fabs(curvature);
    return std::isfinite(c) ? c : std::numeric_limits<double>::infinity();
}

double PriorityKey(const GVertex1* v)
{
    return PriorityKey(GPCritere::Of(v)->m_Curvature);
}

// A vertex in the priority queue by its rank in the vertex table at the
// start of the pass, with its key; ordered by ascending key, then rank, so
// every vertex has one place. Regular meshes have many equal keys: a tie
// broken by address would make the result depend on what the process
// allocated and freed before. The key is kept beside the rank: a vertex's
// criteria change only while it is out of the queue (its ring is taken out
// before a removal), so the kept key stays its current one.
struct Queued {
    double key;
    uint32_t rank;
    bool operator<(const Queued& o) const
    {
        if (key != o.key)
            return key < o.key;
        return rank < o.rank;
    }
};

// The priority queue: a four-way heap of ranks. Each rank's slot in the
// heap is kept in an array of the queue's own, so that a vertex leaves by
// its slot and a sift touches neither vertices nor records (a removal moves
// some hundred entries, each of which would otherwise cost a visit to a
// vertex and its record far apart in memory). The order is total, so the
// vertices come out in the same order as from any ordered set with that
// order, whatever the heap's layout: a key changed in place comes out
// where a removal and a new entry would have put it.
//
// The heap lies three entries into a cache line, so that the four children
// of a slot share one line and a sift reads one line a level.
//
// Beside the heap, a list of held-back vertices: those a window took out
// and could not take yet (Hold). They are the smallest of the queue when
// held, in order, so they go back in a sorted run that PopMin merges with
// the heap, rather than each through the heap (a window holds back several
// for each one it takes). Remove and Push work on held vertices too.
class VertexHeap {
public:
    // byRank: the vertices of the pass, their records' m_QueueOrder being
    // their positions in it.
    explicit VertexHeap(const std::vector<GVertex1*>& byRank)
        : m_ByRank(byRank), m_Slot(byRank.size(), Outside), m_Room(byRank.size() + LineEntries)
    {
        // Slot 1 (the root's first child) starts a line.
        const auto at = reinterpret_cast<std::uintptr_t>(m_Room.data() + 1);
        const std::size_t skip = (LineBytes - at % LineBytes) % LineBytes / sizeof(Queued);
        m_Heap = m_Room.data() + skip;
    }
    bool Empty()
    {
        SkipStale();
        return m_Count == 0 && m_HeldAt == m_Held.size();
    }
    // Vertices in any order, then Order once.
    void Append(GVertex1* v)
    {
        const uint32_t rank = GPCritere::Of(v)->m_QueueOrder;
        m_Slot[rank] = static_cast<int32_t>(m_Count);
        m_Heap[m_Count++] = Queued{PriorityKey(v), rank};
    }
    // Append of the vertices by rank whose queued flag is set, their
    // entries given (with their ranks).
    void AppendRun(const std::vector<Queued>& byRank, const std::vector<uint8_t>& queued)
    {
        for (std::size_t i = 0; i < byRank.size(); ++i)
            if (queued[i]) {
                m_Slot[i] = static_cast<int32_t>(m_Count);
                m_Heap[m_Count++] = byRank[i];
            }
    }
    void Order()
    {
        for (size_t i = m_Count / Ways + 1; i-- > 0;)
            Down(i);
    }
    void Push(GVertex1* v)
    {
        if (m_Slot[GPCritere::Of(v)->m_QueueOrder] != Outside)
            return;
        Append(v);
        Up(m_Count - 1);
    }
    // Remove and Push of a vertex known by its rank, with its key.
    void RemoveRank(uint32_t rank)
    {
        const int32_t slot = m_Slot[rank];
        if (slot == Held)
            m_Slot[rank] = Outside;  // its entry in the held list is skipped
        else if (slot >= 0)
            RemoveAt(static_cast<size_t>(slot));
    }
    void PushRank(uint32_t rank, double key)
    {
        if (m_Slot[rank] != Outside)
            return;
        m_Slot[rank] = static_cast<int32_t>(m_Count);
        m_Heap[m_Count++] = Queued{key, rank};
        Up(m_Count - 1);
    }
    // RemoveRank then PushRank: a vertex in the heap keeps its slot and
    // moves from there.
    void Rekey(uint32_t rank, double key)
    {
        const int32_t slot = m_Slot[rank];
        if (slot < 0) {
            RemoveRank(rank);
            PushRank(rank, key);
            return;
        }
        const size_t i = static_cast<size_t>(slot);
        const Queued q{key, rank};
        if (i > 0 && q < m_Heap[(i - 1) / Ways]) {
            m_Heap[i] = q;
            Up(i);
        } else {
            m_Heap[i] = q;
            Down(i);
        }
    }
    // A vertex taken out of the queue, with its entry.
    struct Popped {
        GVertex1* vertex;
        Queued entry;
    };
    // Not when Empty.
    Popped PopMinEntry()
    {
        SkipStale();
        Queued q;
        if (m_HeldAt < m_Held.size() && (m_Count == 0 || m_Held[m_HeldAt] < m_Heap[0])) {
            q = m_Held[m_HeldAt++];
            m_Slot[q.rank] = Outside;
        } else {
            q = m_Heap[0];
            RemoveAt(0);
        }
        GVertex1* v = m_ByRank[q.rank];
        // The next pop's vertex is one of the two fronts: its place in the
        // rank table is on its way by then (a window's take comes between).
        if (m_Count > 0)
            __builtin_prefetch(&m_ByRank[m_Heap[0].rank]);
        if (m_HeldAt < m_Held.size())
            __builtin_prefetch(&m_ByRank[m_Held[m_HeldAt].rank]);
        return Popped{v, q};
    }
    GVertex1* PopMin() { return PopMinEntry().vertex; }
    void Remove(GVertex1* v) { RemoveRank(GPCritere::Of(v)->m_QueueOrder); }
    // Holds back a vertex PopMinEntry gave, with its key then.
    void Hold(const Popped& p)
    {
        m_Slot[p.entry.rank] = Held;
        m_NewlyHeld.push_back(p.entry);
    }
    // Puts back a vertex PopMinEntry gave, neither taken nor held, with its
    // key then. It goes into the heap even when it came from the held run:
    // PopMin merges the two by the one total order, so the vertices come
    // out in the same order as if it had never left.
    void PutBack(const Popped& p) { PushRank(p.entry.rank, p.entry.key); }
    // After a window: the vertices held back in it go before those it did
    // not reach (which follow every vertex it took out). Entries of held
    // vertices since removed are dropped.
    void EndWindow()
    {
        for (size_t i = m_HeldAt; i < m_Held.size(); ++i)
            m_NewlyHeld.push_back(m_Held[i]);
        m_Held.clear();
        for (const Queued& q : m_NewlyHeld)
            if (m_Slot[q.rank] == Held)
                m_Held.push_back(q);
        m_NewlyHeld.clear();
        m_HeldAt = 0;
    }

private:
    static constexpr size_t Ways = 4;
    static constexpr std::size_t LineBytes = 64;
    static constexpr std::size_t LineEntries = LineBytes / sizeof(Queued);
    static_assert(Ways * sizeof(Queued) == LineBytes);
    static constexpr int32_t Outside = -1;
    static constexpr int32_t Held = -2;
    void SkipStale()
    {
        while (m_HeldAt < m_Held.size() && m_Slot[m_Held[m_HeldAt].rank] != Held)
            ++m_HeldAt;
    }
    void Place(size_t i, const Queued& q)
    {
        m_Heap[i] = q;
        m_Slot[q.rank] = static_cast<int32_t>(i);
    }
    void RemoveAt(size_t i)
    {
        m_Slot[m_Heap[i].rank] = Outside;
        const Queued last = m_Heap[--m_Count];
        if (i == m_Count)
            return;
        Place(i, last);
        if (i > 0 && last < m_Heap[(i - 1) / Ways])
            Up(i);
        else
            Down(i);
    }
    void Up(size_t i)
    {
        const Queued q = m_Heap[i];
        while (i > 0) {
            const size_t parent = (i - 1) / Ways;
            if (!(q < m_Heap[parent]))
                break;
            Place(i, m_Heap[parent]);
            i = parent;
        }
        Place(i, q);
    }
    void Down(size_t i)
    {
        const size_t n = m_Count;
        if (i >= n)
            return;
        const Queued q = m_Heap[i];
        for (;;) {
            const size_t first = i * Ways + 1;
            if (first >= n)
                break;
            // The next level's lines, whichever child goes on: their
            // places are known before the children are compared.
            const size_t next = first * Ways + 1;
            for (size_t k = 0; k < Ways && next + k * Ways < n; ++k)
                __builtin_prefetch(m_Heap + next + k * Ways);
            size_t best = first;
            const size_t end = std::min(first + Ways, n);
            for (size_t c = first + 1; c < end; ++c)
                if (m_Heap[c] < m_Heap[best])
                    best = c;
            if (!(m_Heap[best] < q))
                break;
            Place(i, m_Heap[best]);
            i = best;
        }
        Place(i, q);
    }
    const std::vector<GVertex1*>& m_ByRank;
    std::vector<int32_t> m_Slot;  // by rank: heap slot, Outside or Held
    std::vector<Queued> m_Room;   // the heap's room, a line more than a slot a rank
    Queued* m_Heap = nullptr;     // in m_Room, slot 1 at a line's start
    size_t m_Count = 0;
    std::vector<Queued> m_Held;  // ascending; from m_HeldAt on not yet taken out again
    size_t m_HeldAt = 0;
    std::vector<Queued> m_NewlyHeld;
};

// One removal on the calling thread: v (out of the queue already) and its
// neighbours out of the queue, the removal, the neighbours back with their
// new keys. Whether v went; a vertex that stays is refused for the pass.
bool RemoveOne(GVertex1* v, GPolyhedron& mesh, GTriangle1Search* search, VertexHeap& queue,
               TableSimpleOf<GVertex1>& around, TableSimpleOf<GVertex1>& removed)
{
    const GPCritere& r = *GPCritere::Of(v);
    around.Init(r.m_Neighbours.m_Slots + r.m_Neighbours.m_Start, r.m_Neighbours.m_Count);
    for (unsigned long i = 0; i < around.m_Count; ++i)
        queue.Remove(around.GetAt(i));
    int removedCount = 0;
    int movedCount = 0;
    const long result =
        GPCritere::ProcessPoint(v, removed, mesh, search, 0, removedCount, movedCount, -4, -1.0, 0, 0.0);
    removed.m_Count = 0;
    removed.m_Start = 0;
    if (result <= 0)
        GPCritere::Of(v)->m_State = GPCritere::Marked;
    for (unsigned long i = 0; i < around.m_Count; ++i) {
        GVertex1* u = around.GetAt(i);
        if (GPCritere::Of(u)->m_State == GPCritere::Free)
            queue.Push(u);
    }
    return result > 0;
}

// Candidates a window takes out of the queue ahead of their turn: one for
// each depth of the loads its test of a candidate makes. (Two or three takes
// a depth were tried: the calling thread spent longer in the takes.)
constexpr std::size_t Ahead = RemovalWindow::PrefetchDepths;

// Passes removing fewer vertices make one removal at a time: below this a
// window holds too few removals for the workers to pay for themselves.
constexpr long LeastForWindows = 256;

// Removals a window holds: an eighth of the pass within bounds. A removal
// in a window is chosen by the keys at the window's start, so a window much
// larger than a neighbourhood's share of the pass would take vertices
// whose keys a removal nearby was about to raise.
long WindowSize(long count)
{
    return std::clamp(count / 8, 32L, 1024L);
}

// The decimation records of a reduction's passes. At a pass's end its
// records leave the vertices (the reorganisation between two passes hangs
// records of its own on them) for this stock, and the next pass gives them
// back, emptied, to the vertices it makes records for. Otherwise every pass
// would free a record and its two lists per vertex and allocate them again
// (on several workers, through the pools' shared stock and fresh pages).
class RecordStock {
public:
    RecordStock() = default;
    RecordStock(const RecordStock&) = delete;
    RecordStock& operator=(const RecordStock&) = delete;
    ~RecordStock() { Free(); }

    // Room to take back the records of a mesh of n vertices (Take cannot
    // fail then).
    void Reserve(std::size_t n) { m_Records.reserve(n); }
    // The records for InitDecimationRecords to give out by vertex position.
    std::span<GPCritere*> Lend() { return m_Records; }
    // Takes every vertex's record off it (as FinFonction clears the work
    // links), freeing first those the last pass did not use. A pass never
    // adds vertices, so the room reserved at its start holds them all; any
    // beyond it would be freed.
    void Take(GPolyhedron& mesh)
    {
        Free();
        const std::size_t n = mesh.m_Vertices.GetCount();
        const std::size_t kept = std::min(n, m_Records.capacity());
        m_Records.resize(kept);
        VtnParallelSlices(n, [&](std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i) {
                GVertex1* v = mesh.m_Vertices.GetAt(i);
                if (i < kept)
                    m_Records[i] = GPCritere::Of(v);
                else
                    delete GPCritere::Of(v);
                v->m_WorkPtr = nullptr;
            }
        }, 4096);
    }

private:
    void Free()
    {
        VtnParallelSlices(m_Records.size(), [&](std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i)
                delete m_Records[i];
        }, 4096);
        m_Records.clear();
    }

    std::vector<GPCritere*> m_Records;
};

// GPolyhedron::Decimate; with a stock, the records it makes are taken from
// it where it has them and go back to it at the end.
void DecimatePass(GPolyhedron& mesh, long count, ThermProgress* progress, RecordStock* stock)
{
    auto* search = static_cast<GTriangle1Search*>(mesh.OptimStruct(2, 0, nullptr));
    mesh.m_Search = nullptr;
    bool ownsRecords = false;
    // The records are released and the search structure handed back on
    // every exit: a caller that catches the failure still gets a mesh
    // without dangling work links.
    struct Restore {
        GPolyhedron& mesh;
        GTriangle1Search* search;
        bool& owns;
        RecordStock* stock;
        ~Restore()
        {
            if (owns && stock)
                stock->Take(mesh);
            else if (owns)
                GPCritere::FinFonction(mesh);
            mesh.m_Search = search;
        }
    } restore{mesh, search, ownsRecords, stock};

    const std::size_t n = mesh.m_Vertices.GetCount();
    if (n == 0)
        return;
    // A vertex's rank is its table position. When the records are made
    // here, each vertex's rank and queue entry are written beside its key,
    // on the workers; otherwise (or when vertices without triangles left
    // the table after) one by one here.
    std::vector<GVertex1*> byRank;
    std::vector<Queued> entries;
    std::vector<uint8_t> queued;
    bool laidOut = false;
    if (!GPCritere::Of(mesh.m_Vertices.GetAt(0))) {
        if (stock)
            stock->Reserve(n);
        ownsRecords = true;
        VertexTriangles lists;
        lists.InitDecimationRecords(mesh, stock ? stock->Lend() : std::span<GPCritere*>{});
        // Records made here hold what this pass's order reads: the
        // curvature alone.
        byRank.resize(n);
        entries.resize(n);
        queued.resize(n);
        laidOut = DataInitKeyOnlyVisiting(mesh, [&](std::size_t i, GVertex1& v) {
            GPCritere* r = GPCritere::Of(&v);
            r->m_QueueOrder = static_cast<uint32_t>(i);
            byRank[i] = &v;
            queued[i] = r->m_State != GPCritere::Fixed;
            entries[i] = Queued{PriorityKey(r->m_Curvature), static_cast<uint32_t>(i)};
        });
        mesh.m_NewTriangles = nullptr;
    }
    if (!laidOut) {
        byRank.clear();
        byRank.reserve(mesh.m_Vertices.GetCount());
        for (auto it = mesh.m_Vertices.First(); it != mesh.m_Vertices.End(); ++it) {
            GPCritere::Of(*it)->m_QueueOrder = static_cast<uint32_t>(byRank.size());
            byRank.push_back(*it);
        }
    }
    VertexHeap queue(byRank);
    if (laidOut) {
        queue.AppendRun(entries, queued);
    } else {
        for (GVertex1* v : byRank)
            if (GPCritere::Of(v)->m_State != GPCritere::Fixed)
                queue.Append(v);
    }
    queue.Order();

    TableSimpleOf<GVertex1> removed;
    TableSimpleOf<GVertex1> around;
    long done = 0;
    // The records of a pass of its own hold the curvature key alone, which
    // is what a window's removal keeps up to date; nothing else follows the
    // triangles.
    const bool windows = ownsRecords && count >= LeastForWindows && !search && !mesh.m_NewTriangles &&
                         !mesh.m_ReleasedLinks && !mesh.m_ReleasedPositions;
    if (!windows) {
        while (!queue.Empty() && done < count) {
            GVertex1* v = queue.PopMin();
            if (RemoveOne(v, mesh, search, queue, around, removed)) {
                ++done;
                delete v;
                if (progress)
                    progress->Progress(progress->m_Ratio, 3);
            }
        }
        return;
    }

    // Each window takes the queue's first candidates whose footprints are
    // apart, removes them on the workers, and enters them into the tables
    // in the queue's order. A candidate whose footprint meets one taken
    // before it waits for the next window, its key then brought up to date
    // when a removal changed it.
    RemovalWindow window(mesh);
    const long size = WindowSize(count);
    std::size_t waiting = 0;
    std::vector<GVertex1*> gone;
    VertexHeap::Popped lookahead[Ahead];
    while (!queue.Empty() && done < count) {
        const std::size_t want = static_cast<std::size_t>(std::min(size, count - done));
        window.Open();
        waiting = 0;
        // The candidates come out of the queue a few ahead of their turn,
        // which the window's choices do not change, so that what their
        // tests read is on its way into the cache when their turn comes:
        // each take asks for one more depth of the loads of each candidate
        // waiting, the next one's deepest. Those the window does not reach
        // go back.
        std::size_t first = 0, ahead = 0;
        for (;;) {
            while (ahead < Ahead && !queue.Empty()) {
                VertexHeap::Popped& p = lookahead[(first + ahead++) % Ahead];
                p = queue.PopMinEntry();
                RemovalWindow::PrefetchTake(p.vertex, 0);
            }
            if (ahead == 0 || window.Count() >= want || waiting >= 8 * want)
                break;
            const VertexHeap::Popped p = lookahead[first];
            first = (first + 1) % Ahead;
            --ahead;
            for (std::size_t d = 0; d < ahead; ++d)
                RemovalWindow::PrefetchTake(lookahead[(first + d) % Ahead].vertex,
                                            static_cast<unsigned>(Ahead - 1 - d));
            if (!window.Take(p.vertex)) {
                queue.Hold(p);
                ++waiting;
            }
        }
        for (std::size_t k = 0; k < ahead; ++k)
            queue.PutBack(lookahead[(first + k) % Ahead]);
        window.Run();
        gone.clear();
        for (std::size_t i = 0; i < window.Count(); ++i)
            if (window.OutcomeAt(i) == RemovalWindow::Removed) {
                if (i + 2 < window.Count())
                    window.PrefetchCommit(i + 2);
                if (i + 1 < window.Count())
                    window.PrefetchCommit(i + 1, 1);
                window.Commit(i);
                gone.push_back(window.VertexAt(i));
            }
        // Holes only the general filler takes, once the tables hold every
        // other removal of the window.
        std::exception_ptr failure;
        for (std::size_t i = 0; i < window.Count() && !failure; ++i) {
            GVertex1* v = window.VertexAt(i);
            if (window.OutcomeAt(i) == RemovalWindow::Ordinary) {
                try {
                    if (RemoveOne(v, mesh, search, queue, around, removed))
                        gone.push_back(v);
                } catch (...) {
                    failure = std::current_exception();
                }
            } else if (window.OutcomeAt(i) == RemovalWindow::Refused) {
                GPCritere::Of(v)->m_State = GPCritere::Marked;
            }
        }
        // (The removals' rings as their workers left them: their records
        // are in the workers' caches.)
        for (std::size_t i = 0; i < window.Count(); ++i) {
            if (window.OutcomeAt(i) != RemovalWindow::Removed)
                continue;
            for (unsigned k = 0; k < window.RingCount(i); ++k) {
                const RemovalWindow::Neighbour& u = window.RingAfter(i, k);
                if (u.free)
                    queue.Rekey(u.rank, PriorityKey(u.curvature));
                else
                    queue.RemoveRank(u.rank);
            }
        }
        queue.EndWindow();
        for (GVertex1* v : gone)
            delete v;
        done += static_cast<long>(gone.size());
        if (failure)
            std::rethrow_exception(failure);
        window.RethrowFailure();
        if (progress)
            for (std::size_t i = 0; i < gone.size(); ++i)
                progress->Progress(progress->m_Ratio, 3);
    }
}

}  // namespace

void GPolyhedron::Decimate(long count, void* progressArg)
{
    DecimatePass(*this, count, static_cast<ThermProgress*>(progressArg), nullptr);
}

long GPolyhedron::Reduce(long target, char* error, double tolerance, Thermometer* thermo)
{
    try {
        const long n0 = static_cast<long>(m_Vertices.GetCount());
        if (target >= n0 || target < 3)
            return 0;
        ThermProgress progress(thermo, VtnString("Reducing the polyhedron..."), 100);
        const double ratio = static_cast<double>(target) / static_cast<double>(n0);
        long passes = static_cast<long>(std::ceil(std::log(ratio) / std::log(0.7)));
        if (passes < 1)
            passes = 1;
        OptimStruct(0, 0, nullptr);
        RecordStock stock;
        for (long p = 0; p < passes; ++p) {
            const long n = static_cast<long>(m_Vertices.GetCount());
            long k = n - target;
            if (static_cast<double>(k) > 0.3 * static_cast<double>(n))
                k = static_cast<long>(0.3 * static_cast<double>(n));
            long steps = (passes - p) * (k > 0 ? k : 0);
            if (steps > n)
                steps = n;
            if (p + 1 == passes)
                steps *= 2;
            progress.RecalculateRatio(static_cast<unsigned int>(steps));
            DecimatePass(*this, k, &progress, &stock);
            const double reorgSteps = std::floor(std::sqrt(5.0 * static_cast<double>(m_Triangles.GetCount())) *
                                                 static_cast<double>(passes - p));
            progress.RecalculateRatio(static_cast<unsigned int>(static_cast<int64_t>(reorgSteps)));
            if (m_Triangles.GetCount() > 0)
                ReorganiseCoreInBlocks(m_Triangles.First(), m_Triangles.Last(), 5, 2, tolerance, nullptr, true,
                                       &progress);
        }
        return n0 - static_cast<long>(m_Vertices.GetCount());
    } catch (...) {
        E_Exception::CatchToBuffer(error);
        return -1;
    }
}
