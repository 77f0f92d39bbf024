/*
 * Keeps a hash table from each listed node to its position in its ring's m_Watched vector, so
 * lookups and removals need no scan. Table and vectors change together: a slot's pos is the index
 * of its key in that vector. The vector is found through the node's m_Ring, so Remove must run
 * before m_Ring changes.
 */
#include "core/meshing/GContWatch.h"

#include "core/meshing/GContHole.h"
#include "core/meshing/GContNode.h"

std::size_t GContWatch::Home(const GContNode* n) const
{
    const uint64_t key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(n) >> 3);
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> m_Shift);
}

// Needs a non-empty table, its size a power of two; the probe ends because Add keeps at least half
// the slots empty.
std::size_t GContWatch::Find(const GContNode* n) const
{
    const std::size_t mask = m_Slots.size() - 1;
    std::size_t i = Home(n);
    while (m_Slots[i].key && m_Slots[i].key != n)
        i = (i + 1) & mask;
    return i;
}

bool GContWatch::Listed(const GContNode* n) const
{
    if (!m_Used || !n)
        return false;
    return m_Slots[Find(n)].key == n;
}

void GContWatch::Grow()
{
    std::vector<Slot> old;
    old.swap(m_Slots);
    const std::size_t size = old.empty() ? 64 : 2 * old.size();
    m_Slots.assign(size, Slot{nullptr, 0});
    // Ends at 64 minus log2(size): 64 slots give 58, so Home yields the top 6 bits. The
    // re-insertion below already probes with it.
    m_Shift = 64;
    for (std::size_t s = size; s > 1; s >>= 1)
        --m_Shift;
    for (const Slot& s : old)
        if (s.key)
            m_Slots[Find(s.key)] = s;
}

void GContWatch::Add(GContNode* n)
{
    if (!n || !n->m_Ring || n->m_Ring->IsTriangle() || Listed(n))
        return;
    if (2 * (m_Used + 1) > m_Slots.size())
        Grow();
    GContHole* h = static_cast<GContHole*>(n->m_Ring);
    m_Slots[Find(n)] = Slot{n, static_cast<uint32_t>(h->m_Watched.size())};
    h->m_Watched.push_back(n);
    ++m_Used;
}

void GContWatch::Erase(std::size_t i)
{
    const std::size_t mask = m_Slots.size() - 1;
    m_Slots[i].key = nullptr;
    --m_Used;
    // The entries after the hole that probed past it move back into it.
    for (std::size_t j = (i + 1) & mask; m_Slots[j].key; j = (j + 1) & mask) {
        const std::size_t home = Home(m_Slots[j].key);
        // With 64 slots, i = 62 and j = 1, an entry with home 63 stays, while one with home 62
        // must move or its probe would stop at the hole.
        const bool between = i <= j ? (home > i && home <= j) : (home > i || home <= j);
        if (between)
            continue;
        m_Slots[i] = m_Slots[j];
        m_Slots[j].key = nullptr;
        i = j;
    }
}

void GContWatch::Remove(GContNode* n)
{
    if (!m_Used || !n)
        return;
    const std::size_t i = Find(n);
    if (m_Slots[i].key != n)
        return;
    GContHole* h = static_cast<GContHole*>(n->m_Ring);
    const uint32_t pos = m_Slots[i].pos;
    // The last node fills the gap; its slot is corrected before Erase, which may shift slots.
    GContNode* last = h->m_Watched.back();
    h->m_Watched[pos] = last;
    h->m_Watched.pop_back();
    if (last != n)
        m_Slots[Find(last)].pos = pos;
    Erase(i);
}

void GContWatch::Move(GContNode* n, GContHole* to)
{
    if (!Listed(n)) {
        n->m_Ring = to;
        return;
    }
    Remove(n);
    n->m_Ring = to;
    Add(n);
}

void GContWatch::Append(GContHole* from, GContHole* to)
{
    for (GContNode* n : from->m_Watched) {
        m_Slots[Find(n)].pos = static_cast<uint32_t>(to->m_Watched.size());
        to->m_Watched.push_back(n);
    }
    from->m_Watched.clear();
}

void GContWatch::Take(GContHole* h, std::vector<GContNode*>* out)
{
    for (GContNode* n : h->m_Watched) {
        Erase(Find(n));
        if (out)
            out->push_back(n);
    }
    h->m_Watched.clear();
}
