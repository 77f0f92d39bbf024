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
#include "core/meshproc/VertexHeap.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/VtnParallelSlices.h"

namespace {

// The priority of a vertex: the absolute curvature (non-finite as
// +infinity).
double PriorityKey(double curvature)
{
    return VertexHeap::Key(curvature);
}

double PriorityKey(const GVertex1* v)
{
    return PriorityKey(GPCritere::Of(v)->m_Curvature);
}

using Queued = VertexHeap::Entry;

// One removal on the calling thread: v (out of the queue already) and its
// neighbours out of the queue, the removal, the neighbours back with their
// new keys. Whether v went; a vertex that stays is refused for the pass.
bool RemoveOne(GVertex1* v, GPolyhedron& mesh, GTriangle1Search* search, VertexHeap& queue,
               TableSimpleOf<GVertex1>& around, TableSimpleOf<GVertex1>& removed)
{
    const GPCritere& r = *GPCritere::Of(v);
    around.Init(r.m_Neighbours.m_Slots + r.m_Neighbours.m_Start, r.m_Neighbours.m_Count);
    for (unsigned long i = 0; i < around.m_Count; ++i)
        queue.RemoveRank(GPCritere::Of(around.GetAt(i))->m_QueueOrder);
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
            queue.PushRank(GPCritere::Of(u)->m_QueueOrder, PriorityKey(u));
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
        // Records made here hold what this pass's order reads: the
        // curvature alone.
        byRank.resize(n);
        entries.resize(n);
        queued.resize(n);
        auto layOut = [&](std::size_t i, GVertex1& v) {
            GPCritere* r = GPCritere::Of(&v);
            r->m_QueueOrder = static_cast<uint32_t>(i);
            byRank[i] = &v;
            queued[i] = r->m_State != GPCritere::Fixed;
            entries[i] = Queued{PriorityKey(r->m_Curvature), static_cast<uint32_t>(i)};
        };
        // Each record's key is taken by the worker that filled the record,
        // as soon as it is complete. When some vertex got no record, or the
        // records were not made vertex by vertex, the key pass of its own
        // does every vertex again (it writes the same).
        VertexTriangles lists;
        laidOut = lists.InitDecimationRecords(mesh, stock ? stock->Lend() : std::span<GPCritere*>{},
                                              [&](std::size_t i, GVertex1& v) {
                                                  DataInitKeyOnlyOf(v);
                                                  layOut(i, v);
                                              }) ||
                  DataInitKeyOnlyVisiting(mesh, layOut);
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
                queue.Append(GPCritere::Of(v)->m_QueueOrder, PriorityKey(v));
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
    window.Reserve(static_cast<std::size_t>(size));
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
                window.CommitAhead(i);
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
