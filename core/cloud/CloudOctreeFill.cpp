// The fill of a whole cloud at once. Inserting points one by one leaves a
// tree that depends on the points alone, not on their order: a cell is an
// inner node exactly when more points fall in it than a leaf may hold (at
// least one) and it is larger than the minimum cell. So the tree can be
// built from the points sorted by the path of child indices down to the
// deepest level, which the insertion would find for them: the same double
// centres, the same comparisons. The points are put in buckets by the first
// levels of that path in store order, then each bucket is sorted and built
// on the workers; a leaf gets a slot array of exactly its points.
//
// The order of a leaf's points is the insertion's: a full leaf splits when
// one more point comes, its points going to the children last first, and
// later points are appended. So a cell's points come in the order: those of
// its parent's first points (the ones the parent held when it split) that
// lie in it, last first, then the others in store order; only the first
// points of each inner cell are carried down.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <vector>

#include "core/cloud/CloudOctree.h"
#include "core/runtime/GPointSimple.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnThreadFunc.h"

namespace {

// Three bits a level in a 64-bit key.
constexpr int MaxKeyLevels = 21;
// Levels of the bucket number (8^4 buckets at most).
constexpr int BucketLevels = 4;
// Parts of the cloud numbered and scattered side by side.
constexpr std::size_t Chunks = 64;

struct Entry {
    uint64_t key;
    uint32_t index;
    bool operator<(const Entry& o) const { return key != o.key ? key < o.key : index < o.index; }
};

class CellSort {
public:
    CellSort(const CloudOctree& octree, const TableCluster& points, int levels)
        : m_Octree(octree), m_Points(points), m_Levels(levels), m_Top(std::min(levels, BucketLevels)),
          m_Limit(static_cast<std::size_t>(std::max(octree.m_MaxPerLeaf, 1))),
          m_Split(static_cast<std::size_t>(std::max(octree.m_MaxPerLeaf, 0)))
    {
    }

    bool AtMin(double edge) const { return m_Octree.m_MinCell > edge; }
    std::size_t Buckets() const { return std::size_t(1) << (3 * m_Top); }
    // Points in bucket b: m_Order[m_Start[b]] .. m_Order[m_Start[b + 1] - 1].
    std::size_t BucketCount(std::size_t b) const { return m_Start[b + 1] - m_Start[b]; }

    // The path of child indices of the point down n levels, the first level
    // in the highest bits.
    uint64_t Key(const GPointSimple& p, int n) const
    {
        GPointDouble c = m_Octree.m_Centre;
        double e = m_Octree.m_Edge;
        uint64_t k = 0;
        for (int l = 0; l < n; ++l) {
            const unsigned i = CloudOctreeChild(p.x, p.y, p.z, c);
            k = k << 3 | i;
            c = CloudOctreeChildCentre(c, e, i);
            e *= 0.5;
        }
        return k;
    }
    const GPointSimple& Point(uint32_t i) const { return *static_cast<const GPointSimple*>(m_Points.GetElm(i)); }

    // Every point index into its bucket, in store order within each.
    void Scatter()
    {
        const std::size_t n = m_Points.GetCount();
        const std::size_t buckets = Buckets();
        std::vector<uint16_t> id(n);
        std::vector<uint32_t> counts(Chunks * buckets, 0);
        VtnParallelSlices(
            Chunks,
            [&](std::size_t b, std::size_t e) {
                for (std::size_t c = b; c < e; ++c) {
                    uint32_t* count = &counts[c * buckets];
                    for (std::size_t i = n * c / Chunks; i < n * (c + 1) / Chunks; ++i) {
                        id[i] = static_cast<uint16_t>(Key(Point(static_cast<uint32_t>(i)), m_Top));
                        ++count[id[i]];
                    }
                }
            },
            1, true);
        m_Start.assign(buckets + 1, 0);
        std::size_t at = 0;
        for (std::size_t b = 0; b < buckets; ++b) {
            m_Start[b] = at;
            for (std::size_t c = 0; c < Chunks; ++c) {
                const uint32_t k = counts[c * buckets + b];
                counts[c * buckets + b] = static_cast<uint32_t>(at);
                at += k;
            }
        }
        m_Start[buckets] = at;
        m_Order.resize(n);
        VtnParallelSlices(
            Chunks,
            [&](std::size_t b, std::size_t e) {
                for (std::size_t c = b; c < e; ++c) {
                    uint32_t* next = &counts[c * buckets];
                    for (std::size_t i = n * c / Chunks; i < n * (c + 1) / Chunks; ++i)
                        m_Order[next[id[i]]++] = static_cast<uint32_t>(i);
                }
            },
            1, true);
    }

    // The points of buckets [b, e), sorted by their whole path.
    std::vector<Entry> Sorted(std::size_t b, std::size_t e) const
    {
        std::vector<Entry> out;
        out.reserve(m_Start[e] - m_Start[b]);
        // A bucket's points lie spread over the whole store: each is asked
        // for a few dozen points ahead, so that their misses overlap.
        constexpr std::size_t Ahead = 32;
        for (std::size_t i = m_Start[b]; i < m_Start[e]; ++i) {
            if (i + Ahead < m_Start[e])
                __builtin_prefetch(&Point(m_Order[i + Ahead]));
            out.push_back({Key(Point(m_Order[i]), m_Levels), m_Order[i]});
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // The points of a cell, in the order the insertion gives them: head
    // (the parent's first points lying in the cell, last first), then the
    // others of candidates (sorted by index) in store order; at most max
    // of them.
    static std::vector<Entry> InOrder(const std::vector<Entry>& head, const std::vector<Entry>& candidates,
                                      std::size_t max)
    {
        std::vector<Entry> out(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(std::min(max, head.size())));
        for (const Entry& c : candidates) {
            if (out.size() >= max)
                break;
            if (std::none_of(head.begin(), head.end(), [&](const Entry& h) { return h.index == c.index; }))
                out.push_back(c);
        }
        return out;
    }
    // The parent's first points lying in the cell of depth d whose paths
    // begin as key's, last first.
    std::vector<Entry> Head(const std::vector<Entry>& parentFirst, uint64_t key, int d) const
    {
        std::vector<Entry> head;
        const int shift = 3 * (m_Levels - d);
        for (auto it = parentFirst.rbegin(); it != parentFirst.rend(); ++it)
            if (it->key >> shift == key >> shift)
                head.push_back(*it);
        return head;
    }
    static bool ByIndex(const Entry& a, const Entry& b) { return a.index < b.index; }

    // The tree below a cell at depth d holding the sorted run [b, e) of
    // points whose paths agree down to d, given the first points of its
    // parent: sink.Leaf(depth, points in order) makes a leaf,
    // sink.Inner(depth) an inner node, sink.Attach(parent, k, child) hangs a
    // child. False when the leaves would lie deeper than the keys.
    template <class Sink>
    bool Build(Sink& sink, const Entry* b, const Entry* e, int d, double edge, const std::vector<Entry>& parentFirst,
               typename Sink::Ref& out) const
    {
        const std::size_t count = static_cast<std::size_t>(e - b);
        std::vector<Entry> first;
        if constexpr (Sink::Ordered) {
            const std::vector<Entry> head = Head(parentFirst, b->key, d);
            if (count <= m_Limit || AtMin(edge)) {
                std::vector<Entry> all(b, e);
                std::sort(all.begin(), all.end(), ByIndex);
                out = sink.Leaf(d, InOrder(head, all, count));
                return true;
            }
            first.resize(std::min(count, m_Split));
            std::partial_sort_copy(b, e, first.begin(), first.end(), ByIndex);
            first = InOrder(head, first, m_Split);
        } else if (count <= m_Limit || AtMin(edge)) {
            out = sink.Leaf(d, count);
            return true;
        }
        if (d == m_Levels)
            return false;
        out = sink.Inner(d);
        const int shift = 3 * (m_Levels - 1 - d);
        for (const Entry* at = b; at < e;) {
            const unsigned k = static_cast<unsigned>(at->key >> shift) & 7u;
            const Entry* to = std::partition_point(at, e, [&](const Entry& x) {
                return (static_cast<unsigned>(x.key >> shift) & 7u) == k;
            });
            typename Sink::Ref child{};
            if (!Build(sink, at, to, d + 1, edge * 0.5, first, child))
                return false;
            sink.Attach(out, k, child);
            at = to;
        }
        return true;
    }

    // The whole tree: the cells above the bucket level from the bucket
    // counts on this thread, each bucket's subtree on the workers. Sink
    // copies serve the workers; sink.Join(other) gathers what they made.
    template <class Sink>
    bool Run(Sink& sink, typename Sink::Ref& root, const short* cancel = nullptr)
    {
        auto cancelled = [cancel] { return cancel && std::atomic_ref<const short>(*cancel).load() != 0; };
        Scatter();
        if (cancelled())
            return true;
        struct Task {
            std::size_t bucket;
            double edge;
            typename Sink::Ref parent;
            unsigned index;
            std::vector<Entry> parentFirst;
        };
        std::vector<Task> tasks;
        // The cell at depth d over buckets [b, b + span).
        auto top = [&](auto&& self, int d, std::size_t b, std::size_t span, double edge,
                       const std::vector<Entry>& parentFirst, typename Sink::Ref& out) -> bool {
            const std::size_t count = m_Start[b + span] - m_Start[b];
            std::vector<Entry> first;
            if constexpr (Sink::Ordered) {
                const uint64_t key = static_cast<uint64_t>(b) << (3 * (m_Levels - m_Top));
                const std::vector<Entry> head = Head(parentFirst, key, d);
                if (count <= m_Limit || AtMin(edge)) {
                    std::vector<Entry> run = Sorted(b, b + span);
                    std::sort(run.begin(), run.end(), ByIndex);
                    out = sink.Leaf(d, InOrder(head, run, count));
                    return true;
                }
                // The first points of each bucket in store order hold the
                // cell's first points.
                std::vector<Entry> candidates;
                for (std::size_t k = b; k < b + span; ++k)
                    for (std::size_t i = m_Start[k]; i < std::min(m_Start[k + 1], m_Start[k] + m_Split); ++i)
                        candidates.push_back({Key(Point(m_Order[i]), m_Levels), m_Order[i]});
                std::sort(candidates.begin(), candidates.end(), ByIndex);
                first = InOrder(head, candidates, m_Split);
            } else if (count <= m_Limit || AtMin(edge)) {
                out = sink.Leaf(d, count);
                return true;
            }
            if (d == m_Top)
                return false;  // not reached: the bucket level is at most the key depth
            out = sink.Inner(d);
            const std::size_t step = span / 8;
            for (unsigned k = 0; k < 8; ++k) {
                const std::size_t cb = b + k * step;
                if (m_Start[cb + step] == m_Start[cb])
                    continue;
                if (d + 1 == m_Top && !(BucketCount(cb) <= m_Limit || AtMin(edge * 0.5))) {
                    tasks.push_back({cb, edge * 0.5, out, k, first});
                    continue;
                }
                typename Sink::Ref child{};
                if (!self(self, d + 1, cb, step, edge * 0.5, first, child))
                    return false;
                sink.Attach(out, k, child);
            }
            return true;
        };
        if (!top(top, 0, 0, Buckets(), m_Octree.m_Edge, {}, root))
            return false;
        std::vector<Sink> sinks(tasks.size(), sink.Fresh());
        std::vector<std::exception_ptr> failed(tasks.size());
        std::atomic<bool> deep{false};
        std::atomic<std::size_t> next{0};
        VtnParallelSlices(
            static_cast<std::size_t>(VtnThreadFunc::GetNbParallel()) + 1,
            [&](std::size_t, std::size_t) {
                for (std::size_t t = next++; t < tasks.size(); t = next++) {
                    if (cancelled())
                        break;
                    try {
                        const std::vector<Entry> run = Sorted(tasks[t].bucket, tasks[t].bucket + 1);
                        typename Sink::Ref child{};
                        if (Build(sinks[t], run.data(), run.data() + run.size(), m_Top, tasks[t].edge,
                                  tasks[t].parentFirst, child))
                            sinks[t].Attach(tasks[t].parent, tasks[t].index, child);
                        else
                            deep = true;
                    } catch (...) {
                        failed[t] = std::current_exception();
                    }
                }
            },
            1, true);
        for (Sink& s : sinks)
            sink.Join(s);
        for (const std::exception_ptr& f : failed)
            if (f)
                std::rethrow_exception(f);
        return !deep;
    }

private:
    const CloudOctree& m_Octree;
    const TableCluster& m_Points;
    int m_Levels;
    int m_Top;
    std::size_t m_Limit;  // points a leaf above the minimum cell holds at most
    std::size_t m_Split;  // points a leaf holds when it splits
    std::vector<uint32_t> m_Order;
    std::vector<std::size_t> m_Start;
};

// The depth of the first cells smaller than the minimum (where no leaf
// splits any more), or -1 beyond the keys.
int MinimumDepth(const CloudOctree& octree)
{
    double e = octree.m_Edge;
    for (int d = 0; d <= 64; ++d, e *= 0.5)
        if (octree.m_MinCell > e)
            return d;
    return -1;
}

// Counts the leaves' points by depth.
struct DepthSink {
    using Ref = int;
    static constexpr bool Ordered = false;
    CloudOctree::LeafDepths depths;

    int Leaf(int d, std::size_t count)
    {
        const auto n = static_cast<unsigned long>(count);
        if (depths.points.size() <= static_cast<std::size_t>(d))
            depths.points.resize(static_cast<std::size_t>(d) + 1, 0);
        depths.points[static_cast<std::size_t>(d)] += n;
        depths.total += n;
        ++depths.leaves;
        return 0;
    }
    int Inner(int) { return 0; }
    void Attach(int, unsigned, int) {}
    DepthSink Fresh() const { return {}; }
    void Join(const DepthSink& o)
    {
        if (depths.points.size() < o.depths.points.size())
            depths.points.resize(o.depths.points.size(), 0);
        for (std::size_t k = 0; k < o.depths.points.size(); ++k)
            depths.points[k] += o.depths.points[k];
        depths.total += o.depths.total;
        depths.leaves += o.depths.leaves;
    }
};

// Makes the nodes. Every node made is also kept in a list, so that a fill
// that fails halfway frees what it made.
struct NodeSink {
    using Ref = VoxOcUtil3D::Node*;
    static constexpr bool Ordered = true;
    const TableCluster* points = nullptr;
    std::vector<VoxOcUtil3D::Node*> made;
    long leaves = 0;
    long inner = 0;
    int depth = 0;

    VoxOcUtil3D::Node* Leaf(int d, const std::vector<Entry>& in)
    {
        VoxOcUtil3D::Node* n = New();
        VoxOcUtil3D::NodeMakeListLeaf(n);
        TableSimple t(static_cast<unsigned long>(in.size()));
        for (std::size_t i = 0; i < in.size(); ++i)
            t.m_Slots[i] = points->GetElm(in[i].index);
        t.m_Count = static_cast<unsigned long>(in.size());
        TableSimple::Swap(n->TableB(), t);
        ++leaves;
        depth = std::max(depth, d);
        return n;
    }
    VoxOcUtil3D::Node* Inner(int)
    {
        ++inner;
        return New();
    }
    void Attach(VoxOcUtil3D::Node* parent, unsigned k, VoxOcUtil3D::Node* child) { parent->children[k] = child; }
    NodeSink Fresh() const
    {
        NodeSink s;
        s.points = points;
        return s;
    }
    void Join(NodeSink& o)
    {
        made.insert(made.end(), o.made.begin(), o.made.end());
        o.made.clear();
        leaves += o.leaves;
        inner += o.inner;
        depth = std::max(depth, o.depth);
    }
    void FreeAll()
    {
        for (VoxOcUtil3D::Node* n : made) {
            if (!n)
                continue;
            if (n->kind == VoxOcUtil3D::ListLeaf)
                VoxOcUtil3D::NodeDeleteChildren(n);
            VoxOcUtil3D::NodeFree(n);
        }
        made.clear();
    }

private:
    VoxOcUtil3D::Node* New()
    {
        made.push_back(nullptr);
        made.back() = VoxOcUtil3D::NodeAlloc();
        return made.back();
    }
};

bool Sortable(const CloudOctree& octree, const TableCluster& points)
{
    return !octree.m_Root && !octree.m_Grow && points.GetCount() > 0 && points.GetCount() <= UINT32_MAX &&
           octree.m_Edge > 0.0;
}

}  // namespace

bool CloudOctree::PlannedLeafDepths(const TableCluster& points, LeafDepths& out) const
{
    const int d = MinimumDepth(*this);
    if (!Sortable(*this, points) || d < 0)
        return false;
    CellSort sort(*this, points, std::min(d, MaxKeyLevels));
    DepthSink sink;
    int root = 0;
    if (!sort.Run(sink, root))
        return false;
    out = sink.depths;
    return true;
}

bool CloudOctree::FillSorted(const TableCluster& points, const short* cancel)
{
    const int d = MinimumDepth(*this);
    if (!Sortable(*this, points) || d < 0)
        return false;
    CellSort sort(*this, points, std::min(d, MaxKeyLevels));
    NodeSink sink;
    sink.points = &points;
    Node* root = nullptr;
    bool ok = false;
    try {
        ok = sort.Run(sink, root, cancel);
    } catch (...) {
        sink.FreeAll();
        throw;
    }
    if (ok && cancel && std::atomic_ref<const short>(*cancel).load() != 0) {
        sink.FreeAll();
        return true;
    }
    if (!ok) {
        sink.FreeAll();
        return false;
    }
    m_Root = root;
    m_LeafCount = static_cast<int>(sink.leaves);
    m_InnerCount = static_cast<int>(sink.inner);
    m_Depth = sink.depth;
    return true;
}
