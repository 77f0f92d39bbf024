#pragma once
// HoleLoopGrid: the nodes of one border loop sorted into cubic cells by the
// position of their vertex, so that the corner test of the 3D hole filler
// reads only the nodes near a corner's circle instead of walking the whole
// loop. The filler takes nodes out as they leave the loop; the vertices
// themselves do not move while a loop is filled.
#include <cstddef>
#include <cstdint>
#include <vector>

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

    // Hands visit every node whose vertex may lie within sqrt(squared) of
    // centre (a superset: the cells the ball's box touches), until visit
    // returns false, and returns true; false, visiting nothing, when that box
    // spans more cells than the grid holds, where a walk over the loop costs
    // less.
    template <class Visit>
    bool ForNear(const GPointDouble& centre, double squared, const Visit& visit) const
    {
        int64_t low[3], high[3];
        if (!Box(centre, squared, low, high))
            return false;
        for (int64_t x = low[0]; x <= high[0]; ++x)
            for (int64_t y = low[1]; y <= high[1]; ++y)
                for (int64_t z = low[2]; z <= high[2]; ++z) {
                    const Cell* cell = Find(Key(x, y, z));
                    if (!cell)
                        continue;
                    for (uint32_t i = cell->first, end = cell->first + cell->live; i < end; ++i)
                        if (!visit(m_Nodes[i]))
                            return true;
                }
        return true;
    }

private:
    // A cell's nodes are m_Nodes[first, first + live): a node that leaves
    // swaps with the last live one of its cell.
    struct Cell {
        uint64_t key;
        uint32_t first;
        uint32_t live;
    };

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
    // The cells of the box around the ball; false when too many.
    bool Box(const GPointDouble& centre, double squared, int64_t low[3], int64_t high[3]) const;
    int64_t CellOf(double c, int axis) const;
    static uint64_t Key(int64_t x, int64_t y, int64_t z);
    uint64_t KeyOf(const GPointDouble& p) const;

    double m_Origin[3] = {0.0, 0.0, 0.0};
    double m_Size = 1.0;
    std::vector<Cell> m_Cells;
    std::vector<uint32_t> m_Index;  // open addressing over m_Cells, kNone: empty
    size_t m_Mask = 0;
    std::vector<const VtnContTriExtNode*> m_Nodes;
};
