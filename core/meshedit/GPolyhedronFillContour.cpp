// Filling a border loop in 3D, one triangle at a time at the best corner.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshedit/FreeEdgePass.h"
#include "core/meshedit/HoleEar.h"
#include "core/meshedit/HoleEdgeSet.h"
#include "core/meshedit/HoleLoopGrid.h"
#include "core/meshedit/HolePinches.h"
#include "core/meshedit/VtnContTriExtList.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VectorAngle.h"

namespace {

// Positions already met on a loop. Equality within the absolute accuracy is
// not transitive, so points are hashed by cells and a query looks at every
// cell that the box of the accuracy around its point touches. Cells are many
// times the accuracy wide, so that box mostly lies in one cell. One flat
// table with open addressing holds every point under its cell's hash: a
// loop of n nodes costs no allocation beyond the table.
class RepeatedPositions {
public:
    RepeatedPositions()
        // A little above the largest coordinate difference that Cmp::EqualA
        // can still call equal, rounding included.
        : m_Reach(std::sqrt(static_cast<double>(Util1::AbsoluteAccuracyGetSquare())) * (1.0 + 1e-6)),
          m_Cell(16.0 * m_Reach)
    {
    }

    // Room for n points, none held.
    void Reset(unsigned long n)
    {
        size_t capacity = 64;
        while (capacity < 2 * static_cast<size_t>(n))
            capacity <<= 1;
        m_Slots.assign(capacity, Slot{0, nullptr});
        m_Mask = capacity - 1;
        m_Count = 0;
    }

    // true when a point equal to p was added before; p is added otherwise.
    bool Add(const GPointDouble& p)
    {
        // Mostly p lies well inside its cell, away from every face by more
        // than the reach: then that cell is the only one to look in, and
        // the cells of p minus and plus the reach need not be worked out.
        int64_t own[3];
        if (Inside(p.x, own[0]) && Inside(p.y, own[1]) && Inside(p.z, own[2])) {
            const uint64_t h = Hash(Key{own[0], own[1], own[2]});
            if (Holds(h, p))
                return true;
            if (2 * (m_Count + 1) > m_Slots.size())
                Grow();
            Insert(Slot{h, &p});
            return false;
        }
        const Key low = KeyOf(p.x - m_Reach, p.y - m_Reach, p.z - m_Reach);
        const Key high = KeyOf(p.x + m_Reach, p.y + m_Reach, p.z + m_Reach);
        // Near a face the box may still lie in one cell, p's own.
        const bool oneCell = low.x == high.x && low.y == high.y && low.z == high.z;
        if (oneCell) {
            if (Holds(Hash(low), p))
                return true;
        } else {
            for (int64_t x = low.x; x <= high.x; ++x)
                for (int64_t y = low.y; y <= high.y; ++y)
                    for (int64_t z = low.z; z <= high.z; ++z)
                        if (Holds(Hash(Key{x, y, z}), p))
                            return true;
        }
        if (2 * (m_Count + 1) > m_Slots.size())
            Grow();
        Insert(Slot{Hash(oneCell ? low : KeyOf(p.x, p.y, p.z)), &p});
        return false;
    }

private:
    struct Key {
        int64_t x, y, z;
    };
    struct Slot {
        uint64_t hash;
        const GPointDouble* point;  // null: empty
    };
    // Rounding keeps the cell of a coordinate between those of the
    // coordinate minus and plus the reach, and so does the clamp of cells
    // beyond the int64 range. A coordinate that is not a number equals
    // nothing: its cell does not matter.
    int64_t CellOf(double c) const
    {
        const double cell = std::floor(c / m_Cell);
        if (std::isnan(cell))
            return 0;
        return static_cast<int64_t>(std::clamp(cell, -9e18, 9e18));
    }
    Key KeyOf(double x, double y, double z) const { return Key{CellOf(x), CellOf(y), CellOf(z)}; }
    // true when every coordinate within the reach of c has the cell of c,
    // which goes to cell; false (cell unset) when that is not sure. The
    // reach is a sixteenth of a cell: a quotient whose fraction keeps a
    // little more than that from 0 and 1 is far from the roundings of the
    // quotients of c minus and plus the reach (below 1e9 cells a quotient
    // is good to 1e-7). A coordinate that is not a number, or too far out,
    // fails.
    bool Inside(double c, int64_t& cell) const
    {
        constexpr double Edge = 1.0 / 16.0 + 1.0 / 1024.0;
        const double t = c / m_Cell;
        const double floor = std::floor(t);
        const double fraction = t - floor;
        if (!(fraction > Edge && fraction < 1.0 - Edge && std::fabs(t) < 1e9))
            return false;
        cell = static_cast<int64_t>(floor);
        return true;
    }
    // Cells that share a hash share a probe run; the equality test sorts them.
    static uint64_t Hash(const Key& k)
    {
        return static_cast<uint64_t>(k.x) * 73856093ull ^ static_cast<uint64_t>(k.y) * 19349663ull ^
               static_cast<uint64_t>(k.z) * 83492791ull;
    }
    size_t Spread(uint64_t h) const { return static_cast<size_t>((h * 0x9E3779B97F4A7C15ull) >> 32) & m_Mask; }
    // A point equal to p is held under hash h.
    bool Holds(uint64_t h, const GPointDouble& p) const
    {
        for (size_t i = Spread(h);; i = (i + 1) & m_Mask) {
            const Slot& s = m_Slots[i];
            if (!s.point)
                return false;
            if (s.hash == h && Cmp::EqualA(*s.point, p, 0.0f))
                return true;
        }
    }
    void Insert(const Slot& slot)
    {
        size_t i = Spread(slot.hash);
        while (m_Slots[i].point)
            i = (i + 1) & m_Mask;
        m_Slots[i] = slot;
        ++m_Count;
    }
    void Grow()
    {
        std::vector<Slot> old;
        old.swap(m_Slots);
        m_Slots.assign(2 * old.size(), Slot{0, nullptr});
        m_Mask = m_Slots.size() - 1;
        m_Count = 0;
        for (const Slot& s : old)
            if (s.point)
                Insert(s);
    }

    double m_Reach;
    double m_Cell;
    std::vector<Slot> m_Slots;
    size_t m_Mask = 0;
    size_t m_Count = 0;
};

GVector3 NormalOf(GTriangle1* t)
{
    return t ? t->GetNormal(0) : GVector3();
}

// Links the two triangles of a loop of two nodes that share their edge.
bool LinkFacing(VtnContTriExtNode* a)
{
    VtnContTriExtNode* b = a->m_Next;
    if (!a->m_Triangle || !b->m_Triangle)
        return false;
    const long edge = a->m_Triangle->GetEdge(a->m_Vertex, b->m_Vertex);
    if (edge < 0)
        return false;
    return a->m_Triangle->LinkNeighbour(edge, b->m_Triangle, true, 1) == 0;
}

// The corners of one loop ranked by score, so that each cut rescores only
// the corners it touched instead of scanning the whole loop again. The
// choice is the one a scan from the start node would make: the best score
// among the corners that pass, the first one after the start on a tie.
// A corner's score takes three arc cosines, and most corners are rescored
// before they come near the top: a corner keeps its cosines and enters the
// ranking under an upper bound of its score, worked out without arc
// cosines; the exact score is taken only when the bounds cannot tell the
// top corner from the next.
class CornerRanking {
public:
    // edges: the loop's edge set when the caller has it, or null; pinches:
    // the mesh's pinch vertices, or null.
    CornerRanking(VtnContTriExtNode* head, unsigned long count, float limitLength, bool corners, HoleEdgeSet* edges,
                  const HolePinches* pinches)
        : m_Pinches(pinches),
          m_LimitLength(limitLength),
          m_Limit2(static_cast<double>(limitLength) * static_cast<double>(limitLength)),
          m_Corners(corners)
    {
        // A small loop is cheaper to walk than to index: every test then
        // walks, with the same answers.
        if (count > HoleEdgeSet::kSmallLoop) {
            m_Grid.emplace(head, count);
            if (edges) {
                m_Edges = edges;
            } else {
                m_OwnEdges.emplace(head, count);
                m_Edges = &*m_OwnEdges;
            }
        }
        m_Slots.reserve(count);
        VtnContTriExtNode* s = head;
        do {
            s->m_Rank = static_cast<uint32_t>(m_Slots.size());
            m_Slots.push_back(Slot{s, 0.0, 0.0, 0.0, {0.0, 0.0, 0.0}, NormalOf(s->m_Triangle), 0, false, false});
            s = s->m_Next;
        } while (s != head);
        for (uint32_t i = 0; i < m_Slots.size(); ++i)
            Score(i);
    }

    // The corner the scan from start takes among those HoleEarIsClear
    // accepts, or null.
    VtnContTriExtNode* Best(const VtnContTriExtNode* start, double wall)
    {
        return First(m_Heap, start, [&](const VtnContTriExtNode* s) {
            AskForTriangles(s);
            return HoleEarIsClear(s, wall, Grid(), Edges()) != 0 && !JoinedElsewhere(s);
        });
    }

    // The scan of the unconditional fallback: the best score (passing or
    // not) whose closing edge is new, the first from start on a tie. Its
    // ranking of every corner is built at the first call.
    VtnContTriExtNode* BestWithNewDiagonal(const VtnContTriExtNode* start)
    {
        if (!m_AnyCorner) {
            m_AnyCorner = true;
            for (uint32_t i = 0; i < m_Slots.size(); ++i)
                if (m_Slots[i].node && Positive(m_Slots[i]))
                    m_AnyHeap.push_back(Entry{Key(m_Slots[i]), i, m_Slots[i].stamp});
            std::make_heap(m_AnyHeap.begin(), m_AnyHeap.end(), Lower);
        }
        return First(m_AnyHeap, start, [&](const VtnContTriExtNode* s) {
            AskForTriangles(s);
            return DiagonalIsNew(s) != 0 && !JoinedElsewhere(s);
        });
    }

    // HoleEarDiagonalIsNew(p) on the loop as it is now.
    long DiagonalIsNew(const VtnContTriExtNode* p) const
    {
        return m_Edges ? m_Edges->DiagonalIsNew(p) : HoleEarDiagonalIsNew(p);
    }
    // The filler made t, which becomes s's triangle.
    void Made(VtnContTriExtNode* s, GTriangle1* t)
    {
        if (m_Edges)
            m_Edges->AddTriangle(t);
        s->m_Triangle = t;
        m_Slots[s->m_Rank].normal = NormalOf(t);
    }

    // Corner s's window (its vertex, the next two, its own and the next
    // node's triangle) changed: score it again.
    void Rescore(const VtnContTriExtNode* s) { Score(s->m_Rank); }
    // s leaves the loop: its entries in the ranking die.
    void Drop(const VtnContTriExtNode* s)
    {
        Slot& slot = m_Slots[s->m_Rank];
        ++slot.stamp;
        slot.node = nullptr;
        if (m_Grid)
            m_Grid->Remove(s);
    }

private:
    // The two triangles a cut at s links the new one to, asked for while s
    // is tested: most of the loop's own triangles have left the cache since
    // the walk read them, and the link would wait for each.
    static void AskForTriangles(const VtnContTriExtNode* s)
    {
        for (const GTriangle1* t : {s->m_Triangle, s->m_Next->m_Triangle})
            if (t) {
                __builtin_prefetch(&t->m_Vertex[0]);
                __builtin_prefetch(&t->m_Neighbour[2]);
            }
    }
    const HoleLoopGrid* Grid() const { return m_Grid ? &*m_Grid : nullptr; }
    const HoleEdgeSet* Edges() const { return m_Edges; }
    // The closing edge at p exists in a fan around p's vertex that p's walk
    // does not reach (the vertex is a pinch of the border).
    bool JoinedElsewhere(const VtnContTriExtNode* p) const
    {
        return m_Pinches && m_Pinches->Joins(p->m_Vertex, p->m_Next->m_Next->m_Vertex, nullptr);
    }

    // A corner. Until exact is set, score is unknown: low and high bound it,
    // and passes is known (a corner that may pass or fail is always scored
    // exactly).
    struct Slot {
        VtnContTriExtNode* node;
        double score;
        double low, high;
        double cosines[3];
        GVector3 normal;  // of the node's triangle, unnormalised
        uint32_t stamp;
        bool passes;
        bool exact;
    };
    struct Entry {
        double score;
        uint32_t slot;
        uint32_t stamp;
    };
    // Entries are ranked by score: the exact one, or the upper bound.
    // A type rather than a function, so that the heap's steps inline it.
    struct LowerScore {
        bool operator()(const Entry& a, const Entry& b) const { return a.score < b.score; }
    };
    static constexpr LowerScore Lower{};
    static double Key(const Slot& slot) { return slot.exact ? slot.score : slot.high; }
    // What the fallback ranks: the corners of a positive score.
    static bool Positive(const Slot& slot) { return !slot.exact || slot.score > 0.0; }
    // A live entry carries the exact score once its slot has it.
    bool Exact(const Entry& e) const { return m_Slots[e.slot].exact && e.score == m_Slots[e.slot].score; }
    void MakeExact(Slot& slot)
    {
        if (!slot.exact) {
            slot.passes = AngleSumFromCosines(slot.cosines, slot.score) != 0;
            slot.exact = true;
        }
    }

    // The live corner of heap with the best score that accepts, the first
    // from start among equal scores, or null. Refused corners stay in the
    // heap: the loop changes under them.
    template <class Accept>
    VtnContTriExtNode* First(std::vector<Entry>& heap, const VtnContTriExtNode* start, const Accept& accept)
    {
        const uint32_t origin = start->m_Rank;
        const uint32_t n = static_cast<uint32_t>(m_Slots.size());
        auto rank = [&](uint32_t i) { return (i + n - origin) % n; };
        m_Rejected.clear();
        VtnContTriExtNode* best = nullptr;
        Entry top, next;
        while (!best && PeekLive(heap, top)) {
            PopTop(heap);
            if (!Exact(top)) {
                // Alone at the top when even its lowest score beats every
                // other entry's key; else its exact score goes back in.
                Slot& slot = m_Slots[top.slot];
                if (PeekLive(heap, next) && !(slot.low > next.score)) {
                    MakeExact(slot);
                    Push(heap, Entry{slot.score, top.slot, top.stamp});
                    continue;
                }
                m_Tied.push_back(top);
            } else {
                // Equal scores: bounds as high are settled first.
                m_Tied.push_back(top);
                while (PeekLive(heap, next) && next.score == top.score) {
                    PopTop(heap);
                    if (Exact(next)) {
                        m_Tied.push_back(next);
                    } else {
                        Slot& slot = m_Slots[next.slot];
                        MakeExact(slot);
                        Push(heap, Entry{slot.score, next.slot, next.stamp});
                    }
                }
            }
            if (m_Tied.size() > 1)
                std::sort(m_Tied.begin(), m_Tied.end(),
                          [&](const Entry& a, const Entry& b) { return rank(a.slot) < rank(b.slot); });
            for (const Entry& e : m_Tied) {
                if (!best && accept(m_Slots[e.slot].node))
                    best = m_Slots[e.slot].node;
                else
                    m_Rejected.push_back(e);
            }
            m_Tied.clear();
        }
        for (const Entry& e : m_Rejected)
            Push(heap, e);
        return best;
    }

    // The score of Util1::AngleSumCriterion(s, r, q, s's normal, q's
    // normal), with q and r the two nodes after s; exact only when the
    // bounds leave open whether the corner passes.
    void Score(uint32_t i)
    {
        constexpr double Limit = 2.9670597283903604;  // 170 degrees, where the criterion stops passing
        Slot& slot = m_Slots[i];
        ++slot.stamp;
        const VtnContTriExtNode* s = slot.node;
        const VtnContTriExtNode* q = s->m_Next;
        AngleSumCosines(*s->m_Vertex, *q->m_Next->m_Vertex, *q->m_Vertex, slot.normal, m_Slots[q->m_Rank].normal,
                        slot.cosines);
        // A corner at least this straight fails on its own angle: it cannot
        // pass, whatever the bounds of its sum.
        constexpr double StraightCosine = -0.98480775;  // cos 170 degrees, rounded up
        // Most corners of a large hole fail: the angles go to both bounds.
        double angles[3];
        AngleSumApproximateAngles(slot.cosines, angles);
        double low = 0.0, high = 0.0;
        if (slot.cosines[0] > StraightCosine)
            AngleSumBoundsOfAngles(angles, low, high);
        slot.exact = false;
        if (high < Limit && low > 0.0) {
            // Passes, with a score of 1 / sum between these.
            slot.passes = true;
            slot.low = 1.0 / high;
            slot.high = 1.0 / low;
        } else if (AngleSumFailBoundsOfAngles(angles, slot.low, slot.high)) {
            // Fails: only the fallback ranks it, mostly without its exact
            // score.
            slot.passes = false;
        } else {
            MakeExact(slot);
            slot.low = slot.high = slot.score;
        }
        if (m_AnyCorner && Positive(slot))
            Push(m_AnyHeap, Entry{Key(slot), i, slot.stamp});
        if (!m_Corners || !slot.passes || !Positive(slot))
            return;
        if (m_LimitLength >= 0.0f && !(GPointDouble::DistSquare(*s->m_Vertex, *q->m_Next->m_Vertex) < m_Limit2))
            return;
        Push(m_Heap, Entry{Key(slot), i, slot.stamp});
    }
    static void Push(std::vector<Entry>& heap, const Entry& e)
    {
        heap.push_back(e);
        std::push_heap(heap.begin(), heap.end(), Lower);
    }
    static void PopTop(std::vector<Entry>& heap)
    {
        std::pop_heap(heap.begin(), heap.end(), Lower);
        heap.pop_back();
    }
    bool Live(const Entry& e) const { return m_Slots[e.slot].node && m_Slots[e.slot].stamp == e.stamp; }
    // The top live entry, stale ones discarded on the way.
    bool PeekLive(std::vector<Entry>& heap, Entry& e)
    {
        while (!heap.empty() && !Live(heap.front()))
            PopTop(heap);
        if (heap.empty())
            return false;
        e = heap.front();
        return true;
    }
    bool PopLive(std::vector<Entry>& heap, std::vector<Entry>& into)
    {
        Entry e;
        if (!PeekLive(heap, e))
            return false;
        PopTop(heap);
        into.push_back(e);
        return true;
    }

    const HolePinches* m_Pinches;
    float m_LimitLength;
    double m_Limit2;
    bool m_Corners;
    bool m_AnyCorner = false;  // m_AnyHeap is built and kept
    std::vector<Slot> m_Slots;
    std::vector<Entry> m_Heap;     // the corners that pass, by score
    std::vector<Entry> m_AnyHeap;  // every corner with a positive score
    std::vector<Entry> m_Tied, m_Rejected;
    std::optional<HoleLoopGrid> m_Grid;
    std::optional<HoleEdgeSet> m_OwnEdges;
    HoleEdgeSet* m_Edges = nullptr;  // the caller's or m_OwnEdges, on loops of more than kSmallLoop nodes
};

// One simple loop filled corner by corner without any shaping; made as
// for NewFillTriangle's unregistered.
long FillBestEarFlat(GPolyhedron& self, VtnContTriExtList* loop, double wall, float limitLength,
                     GTriangle1Search* search, char unconditional, HoleEdgeSet* edges, const HolePinches* pinches,
                     std::vector<GTriangle1*>* made)
{
    if (loop->GetCount() == 2) {
        // Two triangles touching along an edge without being linked.
        const bool linked = LinkFacing(loop->GetHead());
        loop->Clear();
        return linked ? 1 : 0;
    }
    const bool noCorner = std::isnan(limitLength);
    const double limit2 = static_cast<double>(limitLength) * static_cast<double>(limitLength);
    VtnContTriExtNode* start = loop->GetHead();
    if (loop->GetCount() > 3) {
        CornerRanking ranking(start, loop->GetCount(), limitLength, !noCorner, edges, pinches);
        while (loop->GetCount() > 3) {
            VtnContTriExtNode* best = noCorner ? nullptr : ranking.Best(start, wall);
            if (!best && unconditional == 1)
                best = ranking.BestWithNewDiagonal(start);
            if (!best)
                return 0;

            VtnContTriExtNode* p = best;
            VtnContTriExtNode* q = p->m_Next;
            VtnContTriExtNode* r = q->m_Next;
            GTriangle1* t = NewFillTriangle(self, p->m_Vertex, r->m_Vertex, q->m_Vertex, nullptr, q->m_Triangle,
                                            p->m_Triangle, 0, search, made);
            ranking.Made(p, t);
            ranking.Drop(q);
            loop->Remove(q);
            q = p->m_Next;
            if (q->m_Next->m_Vertex == p->m_Vertex && q->m_Next != p) {
                t->LinkNeighbour(0, q->m_Triangle, true, 1);
                start = q->m_Next;
                ranking.Drop(q);
                ranking.Drop(p);
                loop->Remove(q);
                loop->Remove(p);
            } else if (p->m_Prev->m_Vertex == q->m_Vertex && p->m_Prev != q) {
                t->LinkNeighbour(0, p->m_Prev->m_Triangle, true, 1);
                ranking.Drop(p->m_Prev);
                ranking.Drop(p);
                loop->Remove(p->m_Prev);
                loop->Remove(p);
                start = q;
            } else {
                start = q;
            }
            // Whatever the branch, the two corners before start are the
            // ones whose window lost a node or changed its triangle.
            if (loop->GetCount() > 3) {
                ranking.Rescore(start->m_Prev);
                ranking.Rescore(start->m_Prev->m_Prev);
            }
        }
    }

    if (loop->GetCount() == 3) {
        VtnContTriExtNode* p = loop->GetHead();
        VtnContTriExtNode* q = p->m_Next;
        VtnContTriExtNode* r = q->m_Next;
        const bool shortSides =
            unconditional == 1 || limitLength <= 0.0f ||
            (GPointDouble::DistSquare(*p->m_Vertex, *q->m_Vertex) < limit2 &&
             GPointDouble::DistSquare(*q->m_Vertex, *r->m_Vertex) < limit2 &&
             GPointDouble::DistSquare(*r->m_Vertex, *p->m_Vertex) < limit2);
        // At a pinch vertex another fan may hold a side already: the
        // triangle would give that edge a third one.
        const bool sidesFree = !pinches || (!pinches->Joins(p->m_Vertex, r->m_Vertex, r->m_Triangle) &&
                                            !pinches->Joins(q->m_Vertex, p->m_Vertex, p->m_Triangle) &&
                                            !pinches->Joins(r->m_Vertex, q->m_Vertex, q->m_Triangle));
        if (HoleEarDiagonalIsNew(p) && shortSides && q->m_Triangle != r->m_Triangle && sidesFree) {
            NewFillTriangle(self, p->m_Vertex, r->m_Vertex, q->m_Vertex, r->m_Triangle, q->m_Triangle,
                            p->m_Triangle, 0, search, made);
            loop->Clear();
            return 1;
        }
    } else if (loop->GetCount() == 2 && LinkFacing(loop->GetHead())) {
        // A pinch merge left the two sides of one edge.
        loop->Clear();
        return 1;
    } else if (loop->IsEmpty()) {
        return 1;
    }
    loop->Clear();
    return 0;
}

// FillContourBestEar with the loop's edge set and the mesh's pinch vertices,
// each or null; with made, the new triangles go there unregistered and are
// not shaped (curvature 0), and the mesh's table is not read.
long FillBestEar(GPolyhedron& self, VtnContTriExtList* loop, double wall, float limitLength, GTriangle1Search* search,
                 char unconditional, float curvature, Thermometer* progress, HoleEdgeSet* edges,
                 const HolePinches* pinches, std::vector<GTriangle1*>* made = nullptr)
{
    if (made)
        return FillBestEarFlat(self, loop, wall, limitLength, search, unconditional, edges, pinches, made);
    const unsigned long before = self.m_Triangles.GetCount();
    const long closed = FillBestEarFlat(self, loop, wall, limitLength, search, unconditional, edges, pinches, nullptr);
    // Only a loop closed completely has a patch whose every triangle has its
    // three neighbours, which the shaping needs.
    if (closed == 1)
        ShapeNewTriangles(self, before, curvature, search, progress);
    return closed;
}

// The pinch vertices of the whole mesh, for an entry given one loop and not
// the mesh's other holes: a vertex of the loop may lie on another hole too,
// and a corner closing on an edge of that hole's fan must be refused. A loop
// of three or fewer nodes cuts no corner and needs none. The set is given
// only the triangles with a free edge, mostly a small part of the mesh: its
// table is sized by them.
std::optional<HolePinches> PinchesFor(const GPolyhedron& mesh, const VtnContTriExtList* loop)
{
    if (!loop || loop->GetCount() <= 3)
        return std::nullopt;
    const unsigned long count = mesh.m_Triangles.GetCount();
    FreeEdgePass pass(mesh);
    return std::optional<HolePinches>(std::in_place, mesh, pass.Find(count), count);
}

}  // namespace

long GPolyhedron::FillContourPieces(VtnContTriExtList* loop, double wall, float limitLength,
                                    GTriangle1Search* search, char unconditional, float curvature,
                                    Thermometer* progress)
{
    const std::optional<HolePinches> pinches = PinchesFor(*this, loop);
    const long closed = FillContourPiecesWithEdges(*this, loop, wall, limitLength, search, unconditional, curvature,
                                                   progress, nullptr, pinches ? &*pinches : nullptr);
    if (pinches)
        pinches->MarkClosedFans();
    return closed;
}

long FillContourPiecesWithEdges(GPolyhedron& mesh, VtnContTriExtList* loop, double wall, float limitLength,
                                GTriangle1Search* search, char unconditional, float curvature, Thermometer* progress,
                                HoleEdgeSet* edges, const HolePinches* pinches, std::vector<GTriangle1*>* made)
{
    if (loop->GetCount() == 2) {
        const GTriangle1* t = loop->GetHead()->m_Triangle;
        if (!t || (!t->m_Neighbour[0] && !t->m_Neighbour[1] && !t->m_Neighbour[2])) {
            loop->Clear();
            return 0;
        }
    }
    // The loop's records asked for all at once: the check of repeated
    // positions and the first corner scores read every node's vertex and
    // triangle, which the walk read long enough before to have mostly left
    // the cache; read one after the other, each would wait for its miss.
    const VtnContTriExtNode* ask = loop->GetHead();
    for (unsigned long i = 0; i < loop->GetCount(); ++i, ask = ask->m_Next) {
        __builtin_prefetch(ask->m_Vertex);
        if (ask->m_Triangle)
            __builtin_prefetch(&ask->m_Triangle->m_Vertex[0]);
    }
    long result = 1;
    RepeatedPositions seen;
    VtnContTriExtList piece;
    bool restart = true;
    while (restart && !loop->IsEmpty()) {
        restart = false;
        seen.Reset(loop->GetCount());
        VtnContTriExtNode* head = loop->GetHead();
        VtnContTriExtNode* e = head;
        do {
            if (seen.Add(*e->m_Vertex)) {
                VtnContTriExtNode* f = head;
                while (!Cmp::EqualA(*f->m_Vertex, *e->m_Vertex, 0.0f))
                    f = f->m_Next;
                while (f != e) {
                    VtnContTriExtNode* next = f->m_Next;
                    loop->MoveLastTo(f, piece);
                    f = next;
                }
                result *= FillBestEar(mesh, &piece, wall, limitLength, search, unconditional, curvature, progress,
                                      nullptr, pinches, made);
                piece.Clear();
                // The piece's triangles are in no fan the set was built from.
                edges = nullptr;
                restart = true;
                break;
            }
            e = e->m_Next;
        } while (e != loop->GetHead());
    }
    if (!loop->IsEmpty())
        result *= FillBestEar(mesh, loop, wall, limitLength, search, unconditional, curvature, progress, edges,
                              pinches, made);
    loop->Clear();
    return result;
}

long GPolyhedron::FillContourBestEar(VtnContTriExtList* loop, double wall, float limitLength,
                                     GTriangle1Search* search, char unconditional, float curvature,
                                     Thermometer* progress)
{
    const std::optional<HolePinches> pinches = PinchesFor(*this, loop);
    const long closed = FillBestEar(*this, loop, wall, limitLength, search, unconditional, curvature, progress,
                                    nullptr, pinches ? &*pinches : nullptr);
    if (pinches)
        pinches->MarkClosedFans();
    return closed;
}

