#pragma once
// HoleLoopGrid: the nodes of one border loop sorted into cubic cells by the
// position of their vertex, so that the corner test of the 3D hole filler
// reads only the nodes near a corner's circle instead of walking the whole
// loop. Each node is kept with a copy of its position, and each cell with
// the box of the positions it was built with, so that a query neither reads
// the loop's nodes nor looks into a cell the ball misses. The filler takes
// nodes out as they leave the loop; the vertices themselves do not move
// while a loop is filled.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnCoreApi.h"

struct VtnContTriExtNode;

class VTNCORE_API HoleLoopGrid {
public:
    // Every node of the loop through head, in cells a few mean edge lengths
    // wide.
    HoleLoopGrid(VtnContTriExtNode* head, unsigned long count);

    // node left the loop.
    void Remove(const VtnContTriExtNode* node);

    // Hands visit every node still held whose vertex v has
    // GPointDouble::DistSquare(v, centre) not above squared (a comparison
    // with a not-a-number lets the node through), until visit returns false.
    // A small ball reads the cells of its box through the index; a large one
    // reads the list of cells, skipping those whose box it misses.
    template <class Visit>
    void ForNear(const GPointDouble& centre, double squared, const Visit& visit) const
    {
        int64_t low[3], high[3];
        if (Box(centre, squared, low, high)) {
            for (int64_t x = low[0]; x <= high[0]; ++x)
                for (int64_t y = low[1]; y <= high[1]; ++y)
                    for (int64_t z = low[2]; z <= high[2]; ++z) {
                        const Cell* cell = Find(Key(x, y, z));
                        if (cell && !VisitCell(*cell, centre, squared, visit))
                            return;
                    }
            return;
        }
        for (size_t h = 0; h < m_Supergroups.size(); ++h) {
            const Bounds& supergroup = m_Supergroups[h];
            if (supergroup.live == 0 || Misses(supergroup, centre, squared))
                continue;
            for (size_t g = h * kGroupsPerSupergroup, last = std::min(g + kGroupsPerSupergroup, m_Groups.size());
                 g < last; ++g) {
                const Bounds& group = m_Groups[g];
                if (group.live == 0 || Misses(group, centre, squared))
                    continue;
                for (size_t c = g * kCellsPerGroup, end = std::min(c + kCellsPerGroup, m_Cells.size()); c < end; ++c)
                    if (!VisitCell(m_Cells[c], centre, squared, visit))
                        return;
            }
        }
    }

private:
    // Consecutive cells (their first nodes follow each other along the loop,
    // so they lie close together) are tested as one box first, and
    // consecutive groups as one box before that: a circle about as large as
    // a long loop then tests a few dozen boxes rather than every group.
    static constexpr size_t kCellsPerGroup = 8;
    static constexpr size_t kGroupsPerSupergroup = 8;

    // A box holding positions: low and high bound them all unless bounded is
    // false (a coordinate that is not finite); live counts the nodes still
    // held.
    struct Bounds {
        GPointDouble low, high;
        uint32_t live = 0;
        bool bounded = true;
        void Add(const GPointDouble& p);
        // Every position box holds.
        void Add(const Bounds& box);
    };
    // A cell's nodes are m_Entries[first, first + live): a node that leaves
    // swaps with the last live one of its cell.
    struct Cell {
        uint64_t key;
        uint32_t first;
        Bounds box;
    };
    struct Entry {
        GPointDouble at;
        const VtnContTriExtNode* node;
    };

    // true when no position in the box can pass the test of VisitCell. The
    // point of the box nearest to centre is no farther from it than any
    // point in the box, coordinate by coordinate, and rounding keeps that
    // order through the differences, squares and sums of DistSquare. A
    // centre that is not a number gives a nearest point that is not one
    // either, which misses nothing.
    static bool Misses(const Bounds& box, const GPointDouble& c, double squared)
    {
        if (!box.bounded)
            return false;
#if defined(__SSE2__)
        // MAXPD and MINPD give their second operand when one is not a
        // number, as std::max and std::min give their first: the operands
        // are swapped for that, so the nearest point is the scalar one.
        const Lanes at = LanesOf(c);
        const Lanes nearest{_mm_min_pd(_mm_loadu_pd(&box.high.x), _mm_max_pd(_mm_loadu_pd(&box.low.x), at.xy)),
                            _mm_min_sd(_mm_load_sd(&box.high.z), _mm_max_sd(_mm_load_sd(&box.low.z), at.z))};
        return DistSquare(nearest, at) > squared;
#else
        const GPointDouble nearest(std::min(std::max(c.x, box.low.x), box.high.x),
                                   std::min(std::max(c.y, box.low.y), box.high.y),
                                   std::min(std::max(c.z, box.low.z), box.high.z));
        return GPointDouble::DistSquare(nearest, c) > squared;
#endif
    }
    // false when visit asked to stop.
    template <class Visit>
    bool VisitCell(const Cell& cell, const GPointDouble& centre, double squared, const Visit& visit) const
    {
        if (cell.box.live == 0 || Misses(cell.box, centre, squared))
            return true;
#if defined(__SSE2__)
        const Lanes c = LanesOf(centre);
        for (const Entry *e = m_Entries.data() + cell.first, *end = e + cell.box.live; e != end; ++e)
            if (!(DistSquare(LanesOf(e->at), c) > squared) && !visit(e->node))
                return false;
#else
        for (const Entry *e = m_Entries.data() + cell.first, *end = e + cell.box.live; e != end; ++e)
            if (!(GPointDouble::DistSquare(e->at, centre) > squared) && !visit(e->node))
                return false;
#endif
        return true;
    }

#if defined(__SSE2__)
    // A position as the tests above read it: x and y side by side, z alone.
    struct Lanes {
        __m128d xy, z;
    };
    static Lanes LanesOf(const GPointDouble& p) { return {_mm_loadu_pd(&p.x), _mm_load_sd(&p.z)}; }
    // GPointDouble::DistSquare(a, b) bit for bit: the same differences,
    // squares and sums, (dx dx + dy dy) + dz dz.
    static double DistSquare(const Lanes& a, const Lanes& b)
    {
        const __m128d dxy = _mm_sub_pd(a.xy, b.xy), dz = _mm_sub_sd(a.z, b.z);
        const __m128d sq = _mm_mul_pd(dxy, dxy);
        return _mm_cvtsd_f64(_mm_add_sd(_mm_add_sd(sq, _mm_unpackhi_pd(sq, sq)), _mm_mul_sd(dz, dz)));
    }
#endif

    // The cell of key, or null when no node was ever in it.
    const Cell* Find(uint64_t key) const
    {
        if (m_Index.empty())
            return nullptr;
        for (size_t i = Spread(key);; i = (i + 1) & m_Mask) {
            const uint32_t c = m_Index[i];
            if (c == kNone)
                return nullptr;
            if (m_Cells[c].key == key)
                return &m_Cells[c];
        }
    }
    size_t Spread(uint64_t key) const { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & m_Mask; }
    static constexpr uint32_t kNone = ~uint32_t(0);
    // Cell coordinates are kept in 21 bits each.
    static constexpr int64_t kCellRange = int64_t(1) << 20;
    // The cells of the box around the ball; false when the ball is wider
    // than m_BoxSquared lets through, or not finite. Either way of reading
    // visits every node in the ball: the choice is only the cheaper one.
    bool Box(const GPointDouble& centre, double squared, int64_t low[3], int64_t high[3]) const
    {
        if (!(squared <= m_BoxSquared))
            return false;
        // A little wider than the ball, so that rounding loses no node on
        // its surface.
        const double radius = std::sqrt(std::max(squared, 0.0)) * (1.0 + 1e-9) + 1e-300;
        const double c[3] = {centre.x, centre.y, centre.z};
        constexpr double Largest = std::numeric_limits<double>::max();
        for (int k = 0; k < 3; ++k) {
            const double from = c[k] - radius, to = c[k] + radius;
            if (!(from >= -Largest && to <= Largest))
                return false;
            low[k] = CellOf(from, k);
            high[k] = CellOf(to, k);
        }
        return true;
    }
    // Inline, as the members below: an exported class's members are not
    // inlined otherwise, and every query and removal takes a few of them.
    int64_t CellOf(double c, int axis) const
    {
        // Nodes sit in cells 0 to kCellRange / 2; farther cells hold none.
        // The floor of t clamped to [-1, kCellRange - 1]: a truncation is
        // the floor from 0 up, and everything below 0 is cell -1 (floor,
        // then the clamp, without the floor's own cost).
        const double t = (c - m_Origin[axis]) / m_Size;
        constexpr double Last = static_cast<double>(kCellRange - 1);
        if (t >= 0.0)
            return t < Last ? static_cast<int64_t>(t) : kCellRange - 1;
        if (t < 0.0)
            return -1;
        return static_cast<int64_t>(std::clamp(std::floor(t), -1.0, Last));  // not a number: as before
    }
    static uint64_t Key(int64_t x, int64_t y, int64_t z)
    {
        const uint64_t mask = (uint64_t(1) << 21) - 1;
        return (static_cast<uint64_t>(x + 1) & mask) | (static_cast<uint64_t>(y + 1) & mask) << 21 |
               (static_cast<uint64_t>(z + 1) & mask) << 42;
    }
    uint64_t KeyOf(const GPointDouble& p) const { return Key(CellOf(p.x, 0), CellOf(p.y, 1), CellOf(p.z, 2)); }

    double m_Origin[3] = {0.0, 0.0, 0.0};
    double m_Size = 1.0;
    // Balls up to this squared radius are read through the index.
    double m_BoxSquared = -1.0;
    std::vector<Cell> m_Cells;
    std::vector<Bounds> m_Groups;       // m_Cells by kCellsPerGroup
    std::vector<Bounds> m_Supergroups;  // m_Groups by kGroupsPerSupergroup
    std::vector<uint32_t> m_Index;  // open addressing over m_Cells, kNone: empty
    size_t m_Mask = 0;
    std::vector<Entry> m_Entries;
};
