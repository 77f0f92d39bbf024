#include "core/meshedit/HoleLoopGrid.h"

#include <algorithm>
#include <cmath>

#include "core/meshedit/VtnContTriExtList.h"
#include "core/runtime/GVertex1.h"

namespace {

// Cells span this many mean edge lengths: a corner's circle then touches a
// handful of cells holding a few dozen nodes.
constexpr double kEdgesPerCell = 4.0;
// Cell coordinates are kept in 21 bits each.
constexpr int64_t kCellRange = int64_t(1) << 20;

}  // namespace

HoleLoopGrid::HoleLoopGrid(VtnContTriExtNode* head, unsigned long count)
{
    if (!head || count == 0)
        return;
    double length = 0.0;
    double low[3] = {1e300, 1e300, 1e300}, high[3] = {-1e300, -1e300, -1e300};
    size_t nodes = 0;
    const VtnContTriExtNode* s = head;
    do {
        ++nodes;
        const GVertex1& v = *s->m_Vertex;
        const double c[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], c[k]);
            high[k] = std::max(high[k], c[k]);
        }
        length += std::sqrt(GPointDouble::DistSquare(v, *s->m_Next->m_Vertex));
        s = s->m_Next;
    } while (s != head);
    double extent = 0.0;
    for (int k = 0; k < 3; ++k) {
        m_Origin[k] = low[k];
        extent = std::max(extent, high[k] - low[k]);
    }
    // Never more cells along an axis than the coordinates can hold.
    m_Size = std::max(kEdgesPerCell * length / static_cast<double>(count), extent / static_cast<double>(kCellRange / 2));
    if (!(m_Size > 0.0) || !std::isfinite(m_Size))
        m_Size = 1.0;
    // The cells in the order their first node comes, then the nodes placed
    // cell by cell.
    size_t capacity = 16;
    while (capacity < 2 * nodes)
        capacity <<= 1;
    m_Index.assign(capacity, kNone);
    m_Mask = capacity - 1;
    std::vector<uint32_t> cellOf;
    cellOf.reserve(nodes);
    s = head;
    do {
        const uint64_t key = KeyOf(*s->m_Vertex);
        size_t i = Spread(key);
        while (m_Index[i] != kNone && m_Cells[m_Index[i]].key != key)
            i = (i + 1) & m_Mask;
        if (m_Index[i] == kNone) {
            m_Index[i] = static_cast<uint32_t>(m_Cells.size());
            m_Cells.push_back(Cell{key, 0, 0});
        }
        cellOf.push_back(m_Index[i]);
        ++m_Cells[m_Index[i]].live;
        s = s->m_Next;
    } while (s != head);
    uint32_t first = 0;
    for (Cell& c : m_Cells) {
        c.first = first;
        first += c.live;
        c.live = 0;
    }
    m_Nodes.resize(first);
    size_t k = 0;
    s = head;
    do {
        Cell& c = m_Cells[cellOf[k++]];
        m_Nodes[c.first + c.live++] = s;
        s = s->m_Next;
    } while (s != head);
}

void HoleLoopGrid::Remove(const VtnContTriExtNode* node)
{
    Cell* cell = const_cast<Cell*>(Find(KeyOf(*node->m_Vertex)));
    if (!cell)
        return;
    const auto begin = m_Nodes.begin() + cell->first;
    const auto end = begin + cell->live;
    const auto at = std::find(begin, end, node);
    if (at == end)
        return;
    *at = *(end - 1);
    --cell->live;
}

bool HoleLoopGrid::Box(const GPointDouble& centre, double squared, int64_t low[3], int64_t high[3]) const
{
    // A little wider than the ball, so that rounding loses no node on its
    // surface.
    const double radius = std::sqrt(std::max(squared, 0.0)) * (1.0 + 1e-9) + 1e-300;
    const double c[3] = {centre.x, centre.y, centre.z};
    double cells = 1.0;
    for (int k = 0; k < 3; ++k) {
        if (!std::isfinite(c[k] - radius) || !std::isfinite(c[k] + radius))
            return false;
        low[k] = CellOf(c[k] - radius, k);
        high[k] = CellOf(c[k] + radius, k);
        cells *= static_cast<double>(high[k] - low[k] + 1);
    }
    return cells <= static_cast<double>(m_Cells.size());
}

int64_t HoleLoopGrid::CellOf(double c, int axis) const
{
    const double cell = std::floor((c - m_Origin[axis]) / m_Size);
    // Nodes sit in cells 0 to kCellRange / 2; farther cells hold none.
    return static_cast<int64_t>(std::clamp(cell, -1.0, static_cast<double>(kCellRange - 1)));
}

uint64_t HoleLoopGrid::Key(int64_t x, int64_t y, int64_t z)
{
    const uint64_t mask = (uint64_t(1) << 21) - 1;
    return (static_cast<uint64_t>(x + 1) & mask) | (static_cast<uint64_t>(y + 1) & mask) << 21 |
           (static_cast<uint64_t>(z + 1) & mask) << 42;
}

uint64_t HoleLoopGrid::KeyOf(const GPointDouble& p) const
{
    return Key(CellOf(p.x, 0), CellOf(p.y, 1), CellOf(p.z, 2));
}
