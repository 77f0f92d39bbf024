#pragma once
// HoleLoopGrid: the nodes of one border loop sorted into cubic cells by the
// position of their vertex, so that the corner test of the 3D hole filler
// reads only the nodes near a corner's circle instead of walking the whole
// loop. The filler takes nodes out as they leave the loop; the vertices
// themselves do not move while a loop is filled.
#include <cstdint>
#include <unordered_map>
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
    // centre (a superset: the cells the ball's box touches), and returns
    // true; false, visiting nothing, when that box spans more cells than the
    // grid holds, where a walk over the loop costs less.
    template <class Visit>
    bool ForNear(const GPointDouble& centre, double squared, const Visit& visit) const
    {
        int64_t low[3], high[3];
        if (!Box(centre, squared, low, high))
            return false;
        for (int64_t x = low[0]; x <= high[0]; ++x)
            for (int64_t y = low[1]; y <= high[1]; ++y)
                for (int64_t z = low[2]; z <= high[2]; ++z) {
                    const auto it = m_Cells.find(Key(x, y, z));
                    if (it == m_Cells.end())
                        continue;
                    for (const VtnContTriExtNode* e : it->second)
                        visit(e);
                }
        return true;
    }

private:
    // The cells of the box around the ball; false when too many.
    bool Box(const GPointDouble& centre, double squared, int64_t low[3], int64_t high[3]) const;
    int64_t CellOf(double c, int axis) const;
    static uint64_t Key(int64_t x, int64_t y, int64_t z);
    uint64_t KeyOf(const GPointDouble& p) const;

    double m_Origin[3] = {0.0, 0.0, 0.0};
    double m_Size = 1.0;
    std::unordered_map<uint64_t, std::vector<const VtnContTriExtNode*>> m_Cells;
};
