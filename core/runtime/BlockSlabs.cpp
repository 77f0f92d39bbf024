#include "core/runtime/BlockSlabs.h"

#include <algorithm>
#include <cstring>

#include "platform/system/VtnMemoryAdvice.h"

namespace {

constexpr std::size_t HugePage = std::size_t(2) << 20;
constexpr std::size_t SmallPage = std::size_t(4) << 10;
// The bytes of a pool's first slab left in small pages.
constexpr std::size_t SmallFirst = 4 * HugePage;

}  // namespace

BlockSlabs::BlockSlabs(std::size_t blockBytes, std::size_t resident)
    : m_SlotBytes((blockBytes + SmallPage - 1) & ~(SmallPage - 1)), m_SlotsPerSlab(SlabBytes / m_SlotBytes),
      m_KeepSlots(resident / m_SlotBytes)
{
}

BlockSlabs::~BlockSlabs()
{
    for (const Slab& s : m_Slabs)
        VtnUnmapPages(s.base, SlabBytes);
}

std::vector<BlockSlabs::Slab>::iterator BlockSlabs::SlabOf(const char* p)
{
    return std::find_if(m_Slabs.begin(), m_Slabs.end(),
                        [&](const Slab& s) { return s.base <= p && p < s.base + SlabBytes; });
}

void* BlockSlabs::Take()
{
    bool dirty = false;
    void* p = Take(&dirty);
    if (p && dirty)
        std::memset(p, 0, m_SlotBytes);
    return p;
}

void* BlockSlabs::Take(bool* dirty)
{
    *dirty = false;
    // Room in the vectors first, so that nothing fails after a slot is
    // chosen.
    try {
        m_Kept.reserve(m_Kept.size() + 1);
        m_Returned.reserve(m_Returned.size() + 1);
        m_Slabs.reserve(m_Slabs.size() + 1);
    } catch (...) {
        return nullptr;
    }
    // A slot with its pages first, the one given back last: its pages are
    // the likeliest to be in the caches still.
    for (std::vector<char*>* from : {&m_Kept, &m_Returned}) {
        if (from->empty())
            continue;
        char* p = from->back();
        from->pop_back();
        const auto slab = SlabOf(p);
        if (slab != m_Slabs.end())
            ++slab->live;
        *dirty = from == &m_Kept;
        return p;
    }
    // Slots are carved in address order from the newest slab.
    if (m_Slabs.empty() || m_Slabs.back().fresh == m_SlotsPerSlab) {
        // Mapped fresh, not from the heap: a slot never handed out must read
        // as zeros, and a heap may recycle even a slab-sized request.
        void* base = VtnMapZeroedPages(SlabBytes, HugePage);
        if (!base)
            return nullptr;
        // The first slab's first 8 MiB in small pages: a huge page is
        // resident whole from its first touch, and a pool that a small run
        // fills with a few blocks would hold the rest of its last one
        // unused (several pools so added some 10 MiB to a small scan's
        // peak). A pool that grows past them gets huge pages, and its last
        // one partly used is then a small part of it.
        if (m_Slabs.empty())
            VtnAdviseHugePages(static_cast<char*>(base) + SmallFirst, SlabBytes - SmallFirst);
        else
            VtnAdviseHugePages(base, SlabBytes);
        m_Slabs.push_back(Slab{static_cast<char*>(base), 0, 0});
    }
    Slab& s = m_Slabs.back();
    ++s.live;
    return s.base + m_SlotBytes * s.fresh++;
}

bool BlockSlabs::Holds(const void* p) const
{
    const char* c = static_cast<const char*>(p);
    return std::any_of(m_Slabs.begin(), m_Slabs.end(),
                       [&](const Slab& s) { return s.base <= c && c < s.base + SlabBytes; });
}

bool BlockSlabs::Give(void* p)
{
    char* c = static_cast<char*>(p);
    const auto slab = SlabOf(c);
    if (slab == m_Slabs.end())
        return false;
    --slab->live;
    bool kept = false;
    if (m_Kept.size() < m_KeepSlots) {
        try {
            m_Kept.push_back(c);
            kept = true;
        } catch (...) {
        }
    }
    if (!kept) {
        VtnReleasePages(c, m_SlotBytes);
        try {
            m_Returned.push_back(c);
        } catch (...) {
            // Without room to remember it the slot stays unused until its
            // slab goes.
        }
    }
    if (slab->live > 0 || m_Slabs.size() == 1)
        return true;
    // An emptied slab goes unless some of its slots keep their pages; its
    // slots given back without them go with it.
    char* base = slab->base;
    auto inSlab = [&](char* r) { return base <= r && r < base + SlabBytes; };
    if (std::any_of(m_Kept.begin(), m_Kept.end(), inSlab))
        return true;
    m_Returned.erase(std::remove_if(m_Returned.begin(), m_Returned.end(), inSlab), m_Returned.end());
    m_Slabs.erase(slab);
    VtnUnmapPages(base, SlabBytes);
    return true;
}
