#pragma once
// VertexHeap: the priority queue of a reduction pass's vertices, by rank.
//
// A vertex is known by its rank in the vertex table at the start of the
// pass and queued with its key; entries are ordered by ascending key, then
// rank, so every vertex has one place. Regular meshes have many equal keys:
// a tie broken by address would make the result depend on what the process
// allocated and freed before. The key is kept beside the rank: a vertex's
// criteria change only while it is out of the queue (its ring is taken out
// before a removal), so the kept key stays its current one.
//
// The queue is a four-way heap of entries. Each rank's slot in the heap is
// kept in an array of the queue's own, so that a vertex leaves by its slot
// and a sift touches neither vertices nor records (a removal moves some
// hundred entries, each of which would otherwise cost a visit to a vertex
// and its record far apart in memory). The order is total, so the vertices
// come out in the same order as from any ordered set with that order,
// whatever the heap's layout: a key changed in place comes out where a
// removal and a new entry would have put it.
//
// The heap lies three entries into a cache line, so that the four children
// of a slot share one line and a sift reads one line a level.
//
// Beside the heap, a list of held-back vertices: those a window took out
// and could not take yet (Hold). They are the smallest of the queue when
// held, in order, so they go back in a sorted run that a pop merges with
// the heap, rather than each through the heap (a window holds back several
// for each one it takes). RemoveRank and PushRank work on held vertices too.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/runtime/VtnCoreApi.h"

class GVertex1;

class VTNCORE_API VertexHeap {
public:
    struct Entry {
        double key;
        uint32_t rank;
        bool operator<(const Entry& o) const
        {
            if (key != o.key)
                return key < o.key;
            return rank < o.rank;
        }
    };
    // A vertex taken out of the queue, with its entry.
    struct Popped {
        GVertex1* vertex;
        Entry entry;
    };

    // byRank: the vertices of the pass by rank (kept by reference); the
    // queue starts empty.
    explicit VertexHeap(const std::vector<GVertex1*>& byRank);

    // The key of a curvature: its absolute value. A degenerate fan (angle
    // sum 0) gives an infinite or undefined value, which would break the
    // order: such keys count as +infinity.
    static double Key(double curvature);

    bool Empty()
    {
        SkipStale();
        return m_Count == 0 && m_HeldAt == m_Held.size();
    }
    // Vertices not queued, in any order, then Order once.
    void Append(uint32_t rank, double key)
    {
        m_Slot[rank] = static_cast<int32_t>(m_Count);
        m_Heap[m_Count++] = Entry{key + 0.0, rank};
    }
    // Append of the entries by rank whose queued flag is set.
    void AppendRun(const std::vector<Entry>& byRank, const std::vector<uint8_t>& queued);
    void Order();
    // Takes a vertex out of the queue, held or not; nothing when it is out.
    void RemoveRank(uint32_t rank)
    {
        const int32_t slot = m_Slot[rank];
        if (slot == Held)
            m_Slot[rank] = Outside;  // its entry in the held list is skipped
        else if (slot >= 0)
            RemoveAt(static_cast<size_t>(slot));
    }
    // Queues a vertex that is out; nothing when it is in.
    void PushRank(uint32_t rank, double key)
    {
        if (m_Slot[rank] != Outside)
            return;
        m_Slot[rank] = static_cast<int32_t>(m_Count);
        m_Heap[m_Count++] = Entry{key + 0.0, rank};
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
        const Entry q{key + 0.0, rank};
        m_Heap[i] = q;
        if (i > 0 && Less(q, m_Heap[(i - 1) / Ways]))
            Up(i);
        else
            Down(i);
    }
    // Not when Empty.
    Popped PopMinEntry()
    {
        SkipStale();
        Entry q;
        if (m_HeldAt < m_Held.size() && (m_Count == 0 || Less(m_Held[m_HeldAt], m_Heap[0]))) {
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
    // Holds back a vertex PopMinEntry gave, with its key then.
    void Hold(const Popped& p)
    {
        m_Slot[p.entry.rank] = Held;
        m_NewlyHeld.push_back(p.entry);
    }
    // Puts back a vertex PopMinEntry gave, neither taken nor held, with its
    // key then. It goes into the heap even when it came from the held run:
    // a pop merges the two by the one total order, so the vertices come out
    // in the same order as if it had never left.
    void PutBack(const Popped& p) { PushRank(p.entry.rank, p.entry.key); }
    // After a window: the vertices held back in it go before those it did
    // not reach (which follow every vertex it took out). Entries of held
    // vertices since removed are dropped.
    void EndWindow();

private:
    static constexpr size_t Ways = 4;
    static constexpr std::size_t LineBytes = 64;
    static_assert(Ways * sizeof(Entry) == LineBytes);
    static constexpr int32_t Outside = -1;
    static constexpr int32_t Held = -2;
    // The order of entries, as one comparison of two 96-bit integers: a key
    // that is not negative orders as its bits (Key gives no negative or
    // undefined key; a -0 is made +0 where entries come in). Without
    // branches: which child of a slot is smallest is as good as random.
    static unsigned __int128 Bits(const Entry& q)
    {
        return static_cast<unsigned __int128>(std::bit_cast<uint64_t>(q.key)) << 32 | q.rank;
    }
    static bool Less(const Entry& a, const Entry& b) { return Bits(a) < Bits(b); }
    void SkipStale()
    {
        while (m_HeldAt < m_Held.size() && m_Slot[m_Held[m_HeldAt].rank] != Held)
            ++m_HeldAt;
    }
    void Place(size_t i, const Entry& q)
    {
        m_Heap[i] = q;
        m_Slot[q.rank] = static_cast<int32_t>(i);
    }
    void RemoveAt(size_t i)
    {
        m_Slot[m_Heap[i].rank] = Outside;
        const Entry last = m_Heap[--m_Count];
        if (i == m_Count)
            return;
        Place(i, last);
        if (i > 0 && Less(last, m_Heap[(i - 1) / Ways]))
            Up(i);
        else
            Down(i);
    }
    void Up(size_t i)
    {
        const Entry q = m_Heap[i];
        while (i > 0) {
            const size_t parent = (i - 1) / Ways;
            if (!Less(q, m_Heap[parent]))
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
        const Entry q = m_Heap[i];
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
            unsigned __int128 least = Bits(m_Heap[first]);
            const size_t end = std::min(first + Ways, n);
            for (size_t c = first + 1; c < end; ++c) {
                const unsigned __int128 x = Bits(m_Heap[c]);
                const bool smaller = x < least;
                best = smaller ? c : best;
                least = smaller ? x : least;
            }
            if (!(least < Bits(q)))
                break;
            Place(i, m_Heap[best]);
            i = best;
        }
        Place(i, q);
    }

    const std::vector<GVertex1*>& m_ByRank;
    std::vector<int32_t> m_Slot;  // by rank: heap slot, Outside or Held
    std::vector<Entry> m_Room;    // the heap's room: a slot a rank and a line
    Entry* m_Heap = nullptr;      // in m_Room, slot 1 at a line's start
    size_t m_Count = 0;
    std::vector<Entry> m_Held;  // ascending; from m_HeldAt on not yet taken out again
    size_t m_HeldAt = 0;
    std::vector<Entry> m_NewlyHeld;
};
