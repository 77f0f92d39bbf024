#include "core/cloud/CloudOctreeTasks.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <new>
#include <utility>
#include <vector>

#include "core/cloud/CloudOctree.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnThreadPool.h"

namespace {

bool Cancelled(const std::atomic<short>& own, const short* outer)
{
    return own.load(std::memory_order_relaxed) != 0 ||
           (outer && std::atomic_ref<const short>(*outer).load(std::memory_order_relaxed) != 0);
}

}  // namespace

InsertCloud::InsertCloud(CloudOctree& octree, GCloud& cloud, unsigned long first, unsigned long last,
                         const short* cancel)
    : VtnThreadFunc(0.0f, nullptr), m_Cancel(0), m_Octree(octree), m_Cloud(cloud), m_First(first), m_Last(last),
      m_OuterCancel(cancel)
{
}

void InsertCloud::Run()
{
    // A fill in the background may take seconds: the slices of a loop that
    // a thread waits for meanwhile (a copy, a transform) go between its
    // steps rather than behind it.
    VtnThreadPool* pool = VtnThreadPool::Global();
    for (unsigned long i = m_First; i < m_Last; ++i) {
        if (Cancelled(m_Cancel, m_OuterCancel))
            return;
        if (pool && (i & 4095) == 0)
            while (pool->RunUrgent()) {
            }
        m_Octree.Insert(m_Cloud.GetPointPtr(i), 0);
    }
}

namespace {

// Replays the insertion of the store's points, one by one in its order,
// over the final tree: a full leaf splits when one more point comes, its
// points going to the children last first, and later points are appended.
// The points of a node's cell sit, in the order that insertion gives them,
// in one range of one of two buffers; a node hands its range on to its
// children's subranges of the other buffer, so nothing is allocated per
// node, a finished leaf's range is never written again, and the subtrees
// can be replayed side by side.
struct LeafReplay {
    struct Range {
        CloudOctree::Node* leaf;
        int buffer;
        std::size_t begin, end;
    };
    const CloudOctree& octree;
    std::vector<void*> buffer[2];
    std::vector<unsigned char> child;  // child index of each position

    // Hands the range [b, end) of buffer from, the cell of an inner node
    // (centre c), on to its children: child k gets [start[k], start[k] +
    // count[k]) of the other buffer.
    void Split(const GPointDouble& c, int from, std::size_t b, std::size_t end, std::size_t start[8],
               std::size_t count[8])
    {
        void* const* in = buffer[from].data();
        void** out = buffer[1 - from].data();
        std::fill(count, count + 8, 0);
        for (std::size_t i = b; i < end; ++i) {
            const GPointSimple* q = static_cast<const GPointSimple*>(in[i]);
            child[i] = static_cast<unsigned char>(CloudOctreeChild(q->x, q->y, q->z, c));
            ++count[child[i]];
        }
        std::size_t at[8];
        for (unsigned k = 0; k < 8; ++k)
            start[k] = at[k] = k == 0 ? b : start[k - 1] + count[k - 1];
        // The points the node held when it split (the first ones), last
        // first, then those that came after, in their order.
        const std::size_t split = b + std::min<std::size_t>(end - b, static_cast<std::size_t>(octree.m_MaxPerLeaf));
        for (std::size_t i = split; i-- > b;)
            out[at[child[i]]++] = in[i];
        for (std::size_t i = split; i < end; ++i)
            out[at[child[i]]++] = in[i];
    }

    // The leaves below node with their ranges; false when the tree does not
    // hold the range as that insertion would have placed it.
    bool Below(CloudOctree::Node* node, const GPointDouble& c, double e, int from, std::size_t b, std::size_t end,
               std::vector<Range>& leaves)
    {
        if (node->kind == VoxOcUtil3D::ListLeaf) {
            if (node->TableB().m_Count != end - b)
                return false;
            leaves.push_back({node, from, b, end});
            return true;
        }
        std::size_t start[8], count[8];
        Split(c, from, b, end, start, count);
        for (unsigned k = 0; k < 8; ++k) {
            if (!count[k])
                continue;
            CloudOctree::Node* next = node->children[k];
            if (!next ||
                !Below(next, CloudOctreeChildCentre(c, e, k), e * 0.5, 1 - from, start[k], start[k] + count[k], leaves))
                return false;
        }
        return true;
    }
};

}  // namespace

namespace {
std::atomic<long long> g_OrderNanoseconds{0};

// Adds the wall time of its scope to g_OrderNanoseconds.
struct OrderTimer {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    ~OrderTimer()
    {
        const auto spent = std::chrono::steady_clock::now() - start;
        g_OrderNanoseconds.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count(),
                                     std::memory_order_relaxed);
    }
};
}  // namespace

double OrderLeavesSeconds()
{
    return static_cast<double>(g_OrderNanoseconds.load(std::memory_order_relaxed)) * 1e-9;
}

void OrderLeavesAsStored(CloudOctree& octree, const TableCluster& points)
{
    const OrderTimer timer;
    const unsigned long n = points.GetCount();
    if (!octree.m_Root || octree.CountPoints() != n)
        return;
    LeafReplay replay{octree, {}, {}};
    replay.buffer[0].resize(n);
    replay.buffer[1].resize(n);
    replay.child.resize(n);
    for (unsigned long i = 0; i < n; ++i)
        replay.buffer[0][i] = points.GetElm(i);
    std::vector<LeafReplay::Range> leaves[8];
    bool ok[8] = {true, true, true, true, true, true, true, true};
    CloudOctree::Node* root = octree.m_Root;
    if (root->kind == VoxOcUtil3D::ListLeaf) {
        ok[0] = replay.Below(root, octree.m_Centre, octree.m_Edge, 0, 0, n, leaves[0]);
    } else {
        // The root's eight subtrees on the workers.
        std::size_t start[8], count[8];
        replay.Split(octree.m_Centre, 0, 0, n, start, count);
        VtnParallelSlices(
            8,
            [&](std::size_t b, std::size_t e) {
                for (std::size_t k = b; k < e; ++k) {
                    if (!count[k])
                        continue;
                    const unsigned child = static_cast<unsigned>(k);
                    CloudOctree::Node* next = root->children[child];
                    try {
                        ok[k] = next && replay.Below(next, CloudOctreeChildCentre(octree.m_Centre, octree.m_Edge, child),
                                                     octree.m_Edge * 0.5, 1, start[k], start[k] + count[k], leaves[k]);
                    } catch (const std::bad_alloc&) {
                        ok[k] = false;  // the leaves are left as they are
                    }
                }
            },
            1, true);
    }
    for (bool k : ok)
        if (!k)
            return;
    for (const auto& list : leaves)
        for (const LeafReplay::Range& r : list) {
            TableSimple& t = r.leaf->TableB();
            std::copy(replay.buffer[r.buffer].begin() + static_cast<std::ptrdiff_t>(r.begin),
                      replay.buffer[r.buffer].begin() + static_cast<std::ptrdiff_t>(r.end), t.m_Slots + t.m_Start);
        }
}

MergeOctreePtSimple::MergeOctreePtSimple(CloudOctree& target, const TableCluster& points, const short* cancel)
    : VtnThreadFunc(0.0f, nullptr), m_Cancel(0), m_Target(target), m_Points(points), m_OuterCancel(cancel)
{
}

MergeOctreePtSimple::~MergeOctreePtSimple()
{
    for (CloudOctree* o : m_Partials)
        delete o;
}

void MergeOctreePtSimple::Run()
{
    // An insertion given up before it started makes the wait return at
    // once; the merge is then cancelled too and touches no partial octree.
    m_Inserts.Wait(-1, 0);
    const auto cancelled = [this] {
        return std::atomic_ref<const short>(m_Cancel).load(std::memory_order_relaxed) != 0 ||
               (m_OuterCancel && std::atomic_ref<const short>(*m_OuterCancel).load(std::memory_order_relaxed) != 0);
    };
    for (CloudOctree*& o : m_Partials) {
        if (cancelled())
            break;
        m_Target.Merge(*o, &m_Cancel);
        delete o;
        o = nullptr;
    }
    if (cancelled()) {
        m_Target.m_Grow = 1;
        return;
    }
    m_Partials.clear();
    OrderLeavesAsStored(m_Target, m_Points);
    m_Target.m_Grow = 1;
}
