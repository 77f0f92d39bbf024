// Reduction of a mesh to a number of vertices: passes of single-vertex
// removals, flattest first, each followed by a swap reorganisation.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/mesh/GPCritere.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/ThermProgress.h"

namespace {

// The priority of a vertex: the absolute curvature. A degenerate fan (angle
// sum 0) gives an infinite or undefined value, which would break the
// ordering of the set: such keys count as +infinity.
double PriorityKey(const GVertex1* v)
{
    const double c = std::fabs(GPCritere::Of(v)->m_Curvature);
    return std::isfinite(c) ? c : std::numeric_limits<double>::infinity();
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
// order.
class VertexHeap {
public:
    // byRank: the vertices of the pass, their records' m_QueueOrder being
    // their positions in it.
    explicit VertexHeap(const std::vector<GVertex1*>& byRank) : m_ByRank(byRank), m_Slot(byRank.size(), -1)
    {
        m_Heap.reserve(byRank.size());
    }
    bool Empty() const { return m_Heap.empty(); }
    // Vertices in any order, then Order once.
    void Append(GVertex1* v)
    {
        const uint32_t rank = GPCritere::Of(v)->m_QueueOrder;
        m_Slot[rank] = static_cast<int32_t>(m_Heap.size());
        m_Heap.push_back(Queued{PriorityKey(v), rank});
    }
    void Order()
    {
        for (size_t i = m_Heap.size() / Ways + 1; i-- > 0;)
            Down(i);
    }
    void Push(GVertex1* v)
    {
        if (m_Slot[GPCritere::Of(v)->m_QueueOrder] >= 0)
            return;
        Append(v);
        Up(m_Heap.size() - 1);
    }
    GVertex1* PopMin()
    {
        GVertex1* v = m_ByRank[m_Heap.front().rank];
        RemoveAt(0);
        return v;
    }
    void Remove(GVertex1* v)
    {
        const int32_t slot = m_Slot[GPCritere::Of(v)->m_QueueOrder];
        if (slot >= 0)
            RemoveAt(static_cast<size_t>(slot));
    }

private:
    static constexpr size_t Ways = 4;
    void Place(size_t i, const Queued& q)
    {
        m_Heap[i] = q;
        m_Slot[q.rank] = static_cast<int32_t>(i);
    }
    void RemoveAt(size_t i)
    {
        m_Slot[m_Heap[i].rank] = -1;
        const Queued last = m_Heap.back();
        m_Heap.pop_back();
        if (i == m_Heap.size())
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
        const size_t n = m_Heap.size();
        if (i >= n)
            return;
        const Queued q = m_Heap[i];
        for (;;) {
            const size_t first = i * Ways + 1;
            if (first >= n)
                break;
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
    std::vector<int32_t> m_Slot;  // by rank; -1 outside the heap
    std::vector<Queued> m_Heap;
};

}  // namespace

void GPolyhedron::Decimate(long count, void* progressArg)
{
    auto* progress = static_cast<ThermProgress*>(progressArg);
    auto* search = static_cast<GTriangle1Search*>(OptimStruct(2, 0, nullptr));
    m_Search = nullptr;
    bool ownsRecords = false;
    // The records are released and the search structure handed back on
    // every exit: a caller that catches the failure still gets a mesh
    // without dangling work links.
    struct Restore {
        GPolyhedron& mesh;
        GTriangle1Search* search;
        bool& owns;
        ~Restore()
        {
            if (owns)
                GPCritere::FinFonction(mesh);
            mesh.m_Search = search;
        }
    } restore{*this, search, ownsRecords};

    if (m_Vertices.GetCount() == 0)
        return;
    if (!GPCritere::Of(m_Vertices.GetAt(0))) {
        ownsRecords = true;
        DecimationTriangleReset();
        // Records made here serve this pass alone, whose order reads only
        // the curvature.
        GPCritere::DataInitKeyOnly(*this);
        m_NewTriangles = nullptr;
    }

    std::vector<GVertex1*> byRank;
    byRank.reserve(m_Vertices.GetCount());
    for (auto it = m_Vertices.First(); it != m_Vertices.End(); ++it) {
        GPCritere::Of(*it)->m_QueueOrder = static_cast<uint32_t>(byRank.size());
        byRank.push_back(*it);
    }
    VertexHeap queue(byRank);
    for (GVertex1* v : byRank)
        if (GPCritere::Of(v)->m_State != GPCritere::Fixed)
            queue.Append(v);
    queue.Order();

    TableSimpleOf<GVertex1> removed;
    TableSimpleOf<GVertex1> around;
    long done = 0;
    while (!queue.Empty() && done < count) {
        GVertex1* v = queue.PopMin();
        const GPCritere& r = *GPCritere::Of(v);
        around.Init(r.m_Neighbours.m_Slots + r.m_Neighbours.m_Start, r.m_Neighbours.m_Count);
        for (unsigned long i = 0; i < around.m_Count; ++i)
            queue.Remove(around.GetAt(i));
        int removedCount = 0;
        int movedCount = 0;
        const long result = GPCritere::ProcessPoint(v, removed, *this, search, 0, removedCount, movedCount, -4,
                                                    -1.0, 0, 0.0);
        removed.m_Count = 0;
        removed.m_Start = 0;
        if (result > 0) {
            ++done;
            delete v;
            if (progress)
                progress->Progress(progress->m_Ratio, 3);
        } else {
            GPCritere::Of(v)->m_State = GPCritere::Marked;
        }
        for (unsigned long i = 0; i < around.m_Count; ++i) {
            GVertex1* u = around.GetAt(i);
            if (GPCritere::Of(u)->m_State == GPCritere::Free)
                queue.Push(u);
        }
    }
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
            Decimate(k, &progress);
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
