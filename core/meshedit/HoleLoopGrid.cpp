#include "core/meshedit/HoleLoopGrid.h"

#include <algorithm>
#include <cmath>

#include "core/meshedit/VtnContTriExtList.h"
#include "core/runtime/GVertex1.h"

namespace {

// Cells span this many mean edge lengths: most corner circles then touch one
// to eight cells of a dozen or two nodes each. Smaller cells cost more cell
// look-ups and box tests than the distance tests they spare (twelve edges
// cost a few per cent more on long loops, eight more still).
constexpr double kEdgesPerCell = 16.0;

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
            m_Cells.push_back(Cell{key, 0, Bounds()});
        }
        cellOf.push_back(m_Index[i]);
        ++m_Cells[m_Index[i]].box.live;
        s = s->m_Next;
    } while (s != head);
    uint32_t first = 0;
    for (Cell& c : m_Cells) {
        c.first = first;
        first += c.box.live;
        c.box.live = 0;
    }
    m_Entries.resize(first);
    m_Groups.resize((m_Cells.size() + kCellsPerGroup - 1) / kCellsPerGroup);
    m_Supergroups.resize((m_Groups.size() + kGroupsPerSupergroup - 1) / kGroupsPerSupergroup);
    size_t k = 0;
    s = head;
    do {
        const uint32_t index = cellOf[k++];
        Cell& c = m_Cells[index];
        const GPointDouble at = *s->m_Vertex;
        m_Entries[c.first + c.box.live] = Entry{at, s};
        c.box.Add(at);
        s = s->m_Next;
    } while (s != head);
    // A group's box from its cells' boxes, a supergroup's from its groups':
    // far fewer steps than one per node, and the same boxes.
    for (size_t c = 0; c < m_Cells.size(); ++c)
        m_Groups[c / kCellsPerGroup].Add(m_Cells[c].box);
    for (size_t g = 0; g < m_Groups.size(); ++g)
        m_Supergroups[g / kGroupsPerSupergroup].Add(m_Groups[g]);
    // Balls up to span cells wide take the index: their box holds about as
    // many cells as there are groups, beyond which the scan of the groups
    // costs less than looking up each cell (measured on long loops).
    size_t span = 1;
    while ((span + 1) * (span + 1) * (span + 1) <= m_Groups.size())
        ++span;
    const double reach = 0.5 * static_cast<double>(span) * m_Size;
    m_BoxSquared = reach * reach;
}

void HoleLoopGrid::Bounds::Add(const GPointDouble& p)
{
    if (live++ == 0) {
        low = p;
        high = p;
    }
    low = GPointDouble(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
    high = GPointDouble(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    bounded = bounded && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

void HoleLoopGrid::Bounds::Add(const Bounds& box)
{
    if (box.live == 0)
        return;
    if (live == 0) {
        low = box.low;
        high = box.high;
    }
    live += box.live;
    low = GPointDouble(std::min(low.x, box.low.x), std::min(low.y, box.low.y), std::min(low.z, box.low.z));
    high = GPointDouble(std::max(high.x, box.high.x), std::max(high.y, box.high.y), std::max(high.z, box.high.z));
    bounded = bounded && box.bounded;
}

void HoleLoopGrid::Remove(const VtnContTriExtNode* node)
{
    Cell* cell = const_cast<Cell*>(Find(KeyOf(*node->m_Vertex)));
    if (!cell)
        return;
    Entry* const begin = m_Entries.data() + cell->first;
    Entry* const end = begin + cell->box.live;
    Entry* const at = std::find_if(begin, end, [node](const Entry& e) { return e.node == node; });
    if (at == end)
        return;
    *at = *(end - 1);
    --cell->box.live;
    const size_t index = static_cast<size_t>(cell - m_Cells.data());
    --m_Groups[index / kCellsPerGroup].live;
    --m_Supergroups[index / (kCellsPerGroup * kGroupsPerSupergroup)].live;
}
