#pragma once
// NearestTriangleWalk: the nearest-triangle walk of the triangle octree's
// queries: the general exploration with the SelPrcTriPnt3 procedure
// (unstamped, nothing collected) done without its virtual calls, record
// pools and sorting through qsort, visiting the cells and triangles in
// exactly the same order so that ties between triangles at the same
// distance go the same way. Pending cells form a double-ended queue of
// positions in a cell store: cells holding the point (distance 0) go to the
// front and are explored depth first, the others to the back, and the queue
// is sorted by distance, then edge, whenever its front is not such a cell;
// ties keep their queue order.
//
// The walk reads its tree through Tree, so that the octree's own nodes and a
// packed copy of them answer alike:
//   using Ref: a node; void Reach(Ref) before a node is read;
//   bool IsInner(Ref); uint32_t ChildMask(Ref): the mask of the children
//   there are (bit i: child i); Ref Child(Ref, mask, i) for a bit i of it;
//   void PrefetchNode(Ref) when a cell is queued, PrefetchPayload(Ref) when
//   it is next in the queue;
//   bool FartherThan(Ref, point, centre, edge, pass): true only when the
//   distance that the walk computes to each triangle below the node is
//   sure to be at least pass, to pass the cells that cannot change the
//   outcome;
//   unsigned long LeafSize(Ref), PrefetchTriangles(Ref), and for k below
//   the size, in the order the leaf is read: Distance(Ref, k, point,
//   region, limit, pass), as GTriangle1::SquareDistPtTri answers with
//   limit, or any value of at least pass when that distance is sure to be
//   as large (the walk then passes the triangle whatever it is), and
//   Triangle(Ref, k); uint32_t Candidates(Ref, k0, count, point, pass):
//   of the count (at most 32) triangles from k0 on, bit k - k0 for each
//   triangle k to be read; one left out must be one whose distance is sure
//   to be at least pass, or one read before in this walk (it comes out as
//   it did then: no nearer than the best since).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/mesh/GTriangle1.h"
#include "core/spatial/VoxCube.h"
#include "core/runtime/GPointDouble.h"

// A lower limit of the squared distance from p to the box [lo, hi] that no
// computed distance to a triangle inside it falls below: each gap is taken
// a little short (e: the edge of the cell the box belongs to) so that
// rounding cannot put it above a triangle's computed distance.
inline double BoxSquareDistLowerBound(const double lo[3], const double hi[3], const GPointDouble& p, double e)
{
    // Written without branches: the gap is the larger of the two sides'
    // (at most one is positive; both are infinite for an empty box), and a
    // gap cut to 0 adds nothing.
    const double pt[3] = {p.x, p.y, p.z};
    double sum = 0.0;
    for (int a = 0; a < 3; ++a) {
        const double gap = std::max(std::max(lo[a] - pt[a], pt[a] - hi[a]), 0.0) - 1e-9 * (std::fabs(pt[a]) + e);
        const double g = std::max(gap, 0.0);
        sum += g * g;
    }
    return sum * (1.0 - 1e-6);
}

// The number of bits set in each byte.
inline constexpr struct NearestWalkBitCounts {
    uint8_t of[256];
    constexpr NearestWalkBitCounts() : of()
    {
        for (int k = 1; k < 256; ++k)
            of[k] = static_cast<uint8_t>(of[k >> 1] + (k & 1));
    }
    constexpr uint8_t operator[](uint32_t k) const { return of[k]; }
} NearestWalkBitCount{};

template <class Tree>
class NearestTriangleWalk {
public:
    using Ref = typename Tree::Ref;
    // A cell that has been opened, kept for its children's cubes.
    struct Cell {
        GPointDouble centre;
        double edge;
        uint32_t depth;
    };

    NearestTriangleWalk(const Tree& tree, const GPointDouble& p, float maximum, float nearBound)
        : m_Tree(tree), m_Buffers(Scratch()), m_Point(p), m_Maximum(maximum), m_NearBound(nearBound)
    {
        Buffers& b = m_Buffers;
        b.cells.clear();
        if (b.queue.size() < 64)
            b.queue.resize(64);
        m_Queue = b.queue.data();
        m_Capacity = b.queue.size();
        m_Head = m_Tail = m_Sorted = m_Capacity / 2;
    }

    void Run(Ref root, const GPointDouble& centre, double edge)
    {
        const float d0 = VoxCubeSquareDist(m_Point, static_cast<float>(edge * 0.5), centre);
        if (d0 >= m_Maximum || d0 >= m_Best)
            return;
        bool priorityMode = d0 != 0.0f;
        bool sorted = true;
        PushFront(Entry{Key(d0, 0), root, RootCell});
        bool stop = false;
        while (!stop && m_Head != m_Tail) {
            const Entry at = m_Queue[m_Head++];
            m_Sorted = std::max(m_Sorted, m_Head);
            const Cell cell = at.from == RootCell ? Cell{centre, edge, 0} : ChildCell(at.from);
            const float priority = Priority(at);
            const Ref node = at.node;
            m_Tree.Reach(node);
            if (m_Head != m_Tail)
                m_Tree.PrefetchPayload(m_Queue[m_Head].node);
            if (m_Tree.IsInner(node)) {
                // A cell whose triangles all lie farther than the best so
                // far is passed. Only when the queue is in order and the
                // cell does not hold the point: then the cells it would add
                // would have been sorted in among the others, which keep
                // their order, and been passed in turn.
                if (sorted && priority != 0.0f &&
                    m_Tree.FartherThan(node, m_Point, cell.centre, cell.edge, std::max(m_Best, m_NearBound)))
                    continue;
                const uint32_t self = NewCell(cell);
                const double q = cell.edge * 0.25;
                const double half = cell.edge * 0.5;
                const float h = static_cast<float>(half * 0.5);
                alignas(16) float dist[8];
                VoxChildrenSquareDist(m_Point, h, cell.centre, q, dist);
                // Only the children nearer than the maximum and than the
                // best so far are queued: those holding the point (distance
                // 0) at the front, in child order, the others for the back,
                // each entry made straight at its rank among them.
                const uint32_t all = m_Tree.ChildMask(node);
                const uint32_t mask = all & NotBeyond(dist, m_Maximum, m_Best);
                const uint32_t back = mask & ~AtZero(dist);
                const uint32_t count = NearestWalkBitCount[back];
                if (count > 0)
                    priorityMode = true;
                // Into a queue in order whose front does not hold the
                // point, the cells for the back are merged: each entry is
                // made straight at its rank. (Any cell for the front would
                // hold the point.)
                if (count > 0 && back == mask &&
                    (m_Head == m_Tail || Priority(m_Queue[m_Head]) != 0.0f)) {
                    Entry in[8];
                    const Ranks ranks(dist);
                    for (uint32_t rest = back; rest != 0; rest &= rest - 1) {
                        const int i = __builtin_ctz(rest);
                        const Ref child = m_Tree.Child(node, all, i);
                        // The node is read when the cell comes out of the
                        // queue, by then from the cache.
                        m_Tree.PrefetchNode(child);
                        in[ranks.Of(back, i)] =
                            Entry{Key(dist[i], cell.depth + 1), child, self * 8 + static_cast<uint32_t>(i)};
                    }
                    if (m_Sorted == m_Tail) {
                        // How many go in from the front: those below the
                        // middle cell (see MergeIn).
                        const uint64_t middle =
                            m_Head == m_Tail ? 0 : m_Queue[m_Head + (m_Tail - m_Head) / 2].key;
                        MergeIn(in, count, ranks.Below(back, middle, Key(0.0f, cell.depth + 1)));
                    } else {
                        // In rank order: the stable sort then puts them
                        // where it would have from child order.
                        for (uint32_t k = 0; k < count; ++k)
                            PushBack(in[k]);
                        Sort();
                    }
                    sorted = true;
                    continue;
                }
                // Otherwise those for the back go there in child order,
                // unsorted: the cells for the front come out first. (A
                // cell put at the back before one at the front leaves the
                // front and what is known to be in order as they were.)
                const bool toBack = mask != 0 && priorityMode;
                for (uint32_t rest = mask; rest != 0; rest &= rest - 1) {
                    const int i = __builtin_ctz(rest);
                    const Ref child = m_Tree.Child(node, all, i);
                    m_Tree.PrefetchNode(child);
                    const Entry e{Key(dist[i], cell.depth + 1), child, self * 8 + static_cast<uint32_t>(i)};
                    if (!((back >> i) & 1))
                        PushFront(e);
                    else if (toBack)
                        PushBack(e);
                }
                if (toBack)
                    sorted = false;
                continue;
            }
            // A leaf whose triangles all lie farther than the best so far
            // (and than the stop distance) cannot change the outcome, nor
            // the queue.
            if (m_Tree.FartherThan(node, m_Point, cell.centre, cell.edge, std::max(m_Best, m_NearBound)))
                continue;
            const unsigned long size = m_Tree.LeafSize(node);
            if (size > 0)
                m_Tree.PrefetchTriangles(node);
            for (unsigned long k0 = 0; k0 < size && !stop; k0 += 32) {
                const uint32_t keep = m_Tree.Candidates(node, k0, std::min<unsigned long>(size - k0, 32), m_Point,
                                                        std::max(m_Best, m_NearBound));
                for (uint32_t rest = keep; rest != 0; rest &= rest - 1) {
                    const unsigned long k = k0 + static_cast<unsigned long>(__builtin_ctz(rest));
                    signed char region = -1;
                    const float bound = m_Best < m_Maximum ? m_Best : m_Maximum;
                    const float d = static_cast<float>(
                        m_Tree.Distance(node, k, m_Point, region, bound, std::max(m_Best, m_NearBound)));
                    if (d < m_NearBound) {
                        m_Found = nullptr;
                        stop = true;
                        break;
                    }
                    if (d >= m_Best)
                        continue;
                    m_Best = d;
                    m_Found = m_Tree.Triangle(node, k);
                    m_Region = region;
                    if (d == 0.0f) {
                        stop = true;
                        break;
                    }
                    // Cells that cannot beat the new best leave the back.
                    // Those are all the cells at the best or beyond: out of
                    // a queue not in order they leave before the sort, which
                    // then orders the others as it would have.
                    if (m_Head != m_Tail && priorityMode && !sorted) {
                        DropFrom(m_Best);
                        if (m_Head != m_Tail)
                            Sort();
                        sorted = true;
                    }
                    while (m_Head != m_Tail && priorityMode) {
                        if (m_Best > Priority(m_Queue[m_Tail - 1]))
                            break;
                        --m_Tail;
                        m_Sorted = std::min(m_Sorted, m_Tail);
                    }
                }
            }
        }
    }

    float m_Best = 1e38f;
    GTriangle1* m_Found = nullptr;
    int32_t m_Region = -1;

private:
    // A queued cell with its place in the order: the priority's bits above
    // (a square, so never negative, and non-negative floats order as their
    // bits do), then the smaller edge first, that is the deeper cell.
    // The cell itself is worked out when it comes out of the queue, from
    // its parent's (from: the parent's place among the opened cells times
    // 8, plus the child's index), so that the many cells queued and never
    // taken out cost no more than their entry.
    struct Entry {
        uint64_t key;
        Ref node;
        uint32_t from;
    };
    static constexpr uint32_t RootCell = 0xFFFFFFFFu;
    Cell ChildCell(uint32_t from) const
    {
        const Cell& parent = m_Buffers.cells[from >> 3];
        const uint32_t i = from & 7;
        const double q = parent.edge * 0.25;
        return Cell{GPointDouble(parent.centre.x + ((i & 4) ? q : -q), parent.centre.y + ((i & 2) ? q : -q),
                                 parent.centre.z + ((i & 1) ? q : -q)),
                    parent.edge * 0.5, parent.depth + 1};
    }
    // Bit i for each of the eight distances at neither limit nor beyond.
    static uint32_t NotBeyond(const float dist[8], float a, float b)
    {
#if defined(__SSE2__)
        const __m128 la = _mm_set1_ps(a), lb = _mm_set1_ps(b);
        const __m128 low = _mm_load_ps(dist), high = _mm_load_ps(dist + 4);
        return static_cast<uint32_t>(
            _mm_movemask_ps(_mm_and_ps(_mm_cmpnge_ps(low, la), _mm_cmpnge_ps(low, lb))) |
            (_mm_movemask_ps(_mm_and_ps(_mm_cmpnge_ps(high, la), _mm_cmpnge_ps(high, lb))) << 4));
#else
        uint32_t near = 0;
        for (int i = 0; i < 8; ++i)
            near |= !(dist[i] >= a || dist[i] >= b) ? 1u << i : 0u;
        return near;
#endif
    }
    // Bit i for each of the eight distances that is 0.
    static uint32_t AtZero(const float dist[8])
    {
#if defined(__SSE2__)
        const __m128 zero = _mm_setzero_ps();
        return static_cast<uint32_t>(_mm_movemask_ps(_mm_cmpeq_ps(_mm_load_ps(dist), zero)) |
                                     (_mm_movemask_ps(_mm_cmpeq_ps(_mm_load_ps(dist + 4), zero)) << 4));
#else
        uint32_t at = 0;
        for (int i = 0; i < 8; ++i)
            at |= dist[i] == 0.0f ? 1u << i : 0u;
        return at;
#endif
    }
    // The rank of a child among a set of children by distance (never not
    // a number here), a tie going to the lower child: its place in the
    // order a stable sort from child order gives, the edges being equal.
    class Ranks {
    public:
        explicit Ranks(const float dist[8]) : m_Dist(dist)
        {
#if defined(__SSE2__)
            m_Low = _mm_load_ps(dist);
            m_High = _mm_load_ps(dist + 4);
#endif
        }
        uint32_t Of(uint32_t set, int i) const
        {
            uint32_t below, same;
            Compare(m_Dist[i], below, same);
            return NearestWalkBitCount[set & (below | (same & ((1u << i) - 1)))];
        }
        // How many children of set have a key below key, theirs having
        // the depth bits of mine (Key(0, depth)).
        uint32_t Below(uint32_t set, uint64_t key, uint64_t mine) const
        {
            const uint32_t bits = static_cast<uint32_t>(key >> 32);
            float p;
            std::memcpy(&p, &bits, sizeof p);
            // At the same priority the deeper cell comes first.
            const bool tieBelow = static_cast<uint32_t>(mine) < static_cast<uint32_t>(key);
            uint32_t below, same;
            Compare(p, below, same);
            return NearestWalkBitCount[set & (below | (tieBelow ? same : 0u))];
        }

    private:
        // Bit j of below for each distance below p, of same for each equal.
        void Compare(float p, uint32_t& below, uint32_t& same) const
        {
#if defined(__SSE2__)
            const __m128 v = _mm_set1_ps(p);
            below = static_cast<uint32_t>(_mm_movemask_ps(_mm_cmplt_ps(m_Low, v)) |
                                          (_mm_movemask_ps(_mm_cmplt_ps(m_High, v)) << 4));
            same = static_cast<uint32_t>(_mm_movemask_ps(_mm_cmpeq_ps(m_Low, v)) |
                                         (_mm_movemask_ps(_mm_cmpeq_ps(m_High, v)) << 4));
#else
            below = same = 0;
            for (int j = 0; j < 8; ++j) {
                below |= m_Dist[j] < p ? 1u << j : 0u;
                same |= m_Dist[j] == p ? 1u << j : 0u;
            }
#endif
        }

        const float* m_Dist;
#if defined(__SSE2__)
        __m128 m_Low, m_High;
#endif
    };
    static uint64_t Key(float priority, uint32_t depth)
    {
        uint32_t bits;
        std::memcpy(&bits, &priority, sizeof bits);
        return (static_cast<uint64_t>(bits) << 32) | (0xFFFFFFFFu - depth);
    }
    static float Priority(const Entry& e)
    {
        const uint32_t bits = static_cast<uint32_t>(e.key >> 32);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    struct Buffers {
        std::vector<Cell> cells;
        std::vector<Entry> queue;
        std::vector<Entry> rest;  // what Sort merges in
        std::vector<Entry> spare;  // and its merge sort's other half
    };
    static Buffers& Scratch()
    {
        thread_local Buffers buffers;
        return buffers;
    }

    uint32_t NewCell(const Cell& c)
    {
        Buffers& b = m_Buffers;
        b.cells.push_back(c);
        return static_cast<uint32_t>(b.cells.size() - 1);
    }

    // Moves the pending cells to the middle of a queue at least twice their
    // number long.
    void Recentre()
    {
        Buffers& b = m_Buffers;
        const size_t n = m_Tail - m_Head;
        std::vector<Entry> grown(std::max<size_t>(b.queue.size(), 4 * n + 64));
        const size_t start = (grown.size() - n) / 2;
        std::copy(b.queue.begin() + m_Head, b.queue.begin() + m_Tail, grown.begin() + start);
        b.queue.swap(grown);
        m_Queue = b.queue.data();
        m_Capacity = b.queue.size();
        m_Sorted = start + (m_Sorted - m_Head);
        m_Head = start;
        m_Tail = start + n;
    }
    void PushFront(const Entry& k)
    {
        if (m_Head == 0)
            Recentre();
        const bool inOrder = m_Sorted > m_Head && !(m_Queue[m_Head].key < k.key);
        m_Queue[--m_Head] = k;
        if (!inOrder)
            m_Sorted = m_Head + 1;
    }
    void PushBack(const Entry& k)
    {
        if (m_Tail == m_Capacity)
            Recentre();
        m_Queue[m_Tail++] = k;
    }

    // Takes out every cell whose priority is not below best, the others
    // keeping their order.
    void DropFrom(float best)
    {
        Entry* const queue = m_Queue;
        size_t to = m_Head;
        for (size_t k = m_Head; k < m_Tail; ++k) {
            if (Priority(queue[k]) < best)
                queue[to++] = queue[k];
            else if (k < m_Sorted)
                m_Sorted = k;
        }
        m_Sorted = std::min(m_Sorted, to);
        m_Tail = to;
    }

    // Puts the count (at most 8) cells of one depth, in order, into a
    // queue known to be in order, each after the cells of its key already
    // there: as queued at the back and sorted. The first front of them,
    // those whose key is below the middle cell's (the one at half the
    // queue's length from its head), go in from the front, the others from
    // the back, so that only the cells between them and the nearer end
    // move.
    void MergeIn(const Entry* in, uint32_t count, uint32_t front)
    {
        const size_t n = m_Tail - m_Head;
        if (m_Head < count || m_Tail + count > m_Capacity)
            Recentre();
        Entry* const queue = m_Queue;
        if (n == 0) {
            std::copy(in, in + count, queue + m_Tail);
            m_Tail += count;
            m_Sorted = m_Tail;
            return;
        }
        // The middle cell bounds both merges: none passes it.
        Entry* old = queue + m_Head;
        Entry* out = old - front;
        for (uint32_t k = 0; k < front; ++k) {
            while (!(in[k].key < old->key))
                *out++ = *old++;
            *out++ = in[k];
        }
        old = queue + m_Tail;
        out = old + (count - front);
        for (uint32_t k = count; k-- > front;) {
            while (in[k].key < (old - 1)->key)
                *--out = *--old;
            *--out = in[k];
        }
        m_Head -= front;
        m_Tail += count - front;
        m_Sorted = m_Tail;
    }

    // A stable sort by priority, then edge: the run already in order at the
    // front stays (where it is known to end, it is not read again); the
    // rest, mostly the few cells just queued, is put in order on its own
    // and merged in from the back, after its equals.
    void Sort()
    {
        Buffers& b = m_Buffers;
        Entry* first = m_Queue + m_Head;
        Entry* last = m_Queue + m_Tail;
        Entry* run = m_Queue + std::max(m_Sorted, m_Head + 1);
        while (run < last && !(run->key < (run - 1)->key))
            ++run;
        if (run == last) {
            m_Sorted = m_Tail;
            return;
        }
        // Mostly the eight or fewer cells that one opened cell queued: those
        // fit on the stack.
        const size_t count = static_cast<size_t>(last - run);
        Entry few[8];
        if (count > 8)
            b.rest.resize(count);
        Entry* rest = count > 8 ? b.rest.data() : few;
        std::copy(run, last, rest);
        // Runs of eight put in order in place, then merged pairwise, a
        // tie going to the earlier run: a stable sort.
        for (size_t from = 0; from < count; from += 8) {
            const size_t to = std::min(count, from + 8);
            for (size_t k = from + 1; k < to; ++k) {
                const Entry e = rest[k];
                size_t at = k;
                for (; at > from && e.key < rest[at - 1].key; --at)
                    rest[at] = rest[at - 1];
                rest[at] = e;
            }
        }
        if (count > 8) {
            if (b.spare.size() < count)
                b.spare.resize(count);
            Entry* in = rest;
            Entry* out = b.spare.data();
            for (size_t width = 8; width < count; width *= 2) {
                for (size_t from = 0; from < count; from += 2 * width) {
                    const size_t middle = std::min(count, from + width), to = std::min(count, from + 2 * width);
                    size_t i = from, j = middle, k = from;
                    while (i < middle && j < to)
                        out[k++] = in[j].key < in[i].key ? in[j++] : in[i++];
                    while (i < middle)
                        out[k++] = in[i++];
                    while (j < to)
                        out[k++] = in[j++];
                }
                std::swap(in, out);
            }
            rest = in;
        }
        Entry* out = last;
        Entry* old = run;
        for (size_t k = count; k-- > 0;) {
            while (old > first && rest[k].key < (old - 1)->key)
                *--out = *--old;
            *--out = rest[k];
        }
        m_Sorted = m_Tail;
    }

    const Tree& m_Tree;
    Buffers& m_Buffers;
    GPointDouble m_Point;
    float m_Maximum;
    float m_NearBound;
    size_t m_Head = 0;
    size_t m_Tail = 0;
    // The queue's storage (m_Buffers.queue's, kept here while it stays).
    Entry* m_Queue = nullptr;
    size_t m_Capacity = 0;
    // The queue from m_Head to m_Sorted is known to be in order.
    size_t m_Sorted = 0;
};
