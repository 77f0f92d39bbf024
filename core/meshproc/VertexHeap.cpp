/*
 * Lays out, fills and orders the queue's storage. Appended entries follow heap order only once
 * Order has run. Vertices passed to Hold cannot be popped until EndWindow moves them into the held
 * run.
 */
#include "core/meshproc/VertexHeap.h"

#include <cmath>
#include <cstdint>
#include <limits>

VertexHeap::VertexHeap(const std::vector<GVertex1*>& byRank)
    : m_ByRank(byRank), m_Slot(byRank.size(), Outside), m_Room(byRank.size() + LineBytes / sizeof(Entry))
{
    // A rank is queued once at most, so the room never grows. Slot 1 (the
    // root's first child) starts a line.
    const auto at = reinterpret_cast<std::uintptr_t>(m_Room.data() + 1);
    // If the address is 48 bytes past a line start, 16 bytes are missing and skip is 1 entry.
    const std::size_t skip = (LineBytes - at % LineBytes) % LineBytes / sizeof(Entry);
    m_Heap = m_Room.data() + skip;
}

double VertexHeap::Key(double curvature)
{
    const double c = std::fabs(curvature);
    return std::isfinite(c) ? c : std::numeric_limits<double>::infinity();
}

void VertexHeap::AppendRun(const std::vector<Entry>& byRank, const std::vector<uint8_t>& queued)
{
    for (std::size_t i = 0; i < byRank.size(); ++i)
        if (queued[i]) {
            m_Slot[i] = static_cast<int32_t>(m_Count);
            m_Heap[m_Count++] = Entry{byRank[i].key + 0.0, byRank[i].rank};
        }
}

void VertexHeap::Order()
{
    // Last parents first, so each Down meets children that already head ordered subtrees.
    for (size_t i = m_Count / Ways + 1; i-- > 0;)
        Down(i);
}

void VertexHeap::EndWindow()
{
    // Unreached entries go last, which keeps m_Held ascending.
    for (size_t i = m_HeldAt; i < m_Held.size(); ++i)
        m_NewlyHeld.push_back(m_Held[i]);
    m_Held.clear();
    for (const Entry& q : m_NewlyHeld)
        if (m_Slot[q.rank] == Held)
            m_Held.push_back(q);
    m_NewlyHeld.clear();
    m_HeldAt = 0;
}
