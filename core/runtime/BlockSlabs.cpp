#include "core/runtime/BlockSlabs.h"

#include <algorithm>

#include "platform/system/VtnMemoryAdvice.h"

namespace {

constexpr std::size_t HugePage = std::size_t(2) << 20;
constexpr std::size_t SmallPage = std::size_t(4) << 10;

}  // namespace

BlockSlabs::BlockSlabs(std::size_t blockBytes)
    : m_SlotBytes((blockBytes + SmallPage - 1) & ~(SmallPage - 1)), m_SlotsPerSlab(SlabBytes / m_SlotBytes)
{
}

BlockSlabs::~BlockSlabs()
{
    for (const Slab& s : m_Slabs)
        VtnUnmapPages(s.base, SlabBytes);
}

void* BlockSlabs::Take()
{
    // Room in the vectors first, so that nothing fails after a slot is
    // chosen.
    try {
        m_Returned.reserve(m_Returned.size() + 1);
        m_Slabs.reserve(m_Slabs.size() + 1);
    } catch (...) {
        return nullptr;
    }
    if (!m_Returned.empty()) {
        char* p = m_Returned.back();
        m_Returned.pop_back();
        for (Slab& s : m_Slabs)
            if (s.base <= p && p < s.base + SlabBytes) {
                ++s.live;
                break;
            }
        return p;
    }
    // Slots are carved in address order from the newest slab.
    if (m_Slabs.empty() || m_Slabs.back().fresh == m_SlotsPerSlab) {
        // Mapped fresh, not from the heap: a slot never handed out must read
        // as zeros, and a heap may recycle even a slab-sized request.
        void* base = VtnMapZeroedPages(SlabBytes, HugePage);
        if (!base)
            return nullptr;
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
    const auto slab = std::find_if(m_Slabs.begin(), m_Slabs.end(),
                                   [&](const Slab& s) { return s.base <= c && c < s.base + SlabBytes; });
    if (slab == m_Slabs.end())
        return false;
    char* base = slab->base;
    if (--slab->live == 0) {
        // The slab's returned slots go with it.
        m_Returned.erase(std::remove_if(m_Returned.begin(), m_Returned.end(),
                                        [&](char* r) { return base <= r && r < base + SlabBytes; }),
                         m_Returned.end());
        if (m_Slabs.size() > 1) {
            m_Slabs.erase(slab);
            VtnUnmapPages(base, SlabBytes);
        } else {
            // The last slab stays reserved, emptied, so that a pool that
            // keeps emptying and filling does not map a slab each time.
            VtnReleasePages(base, m_SlotBytes * slab->fresh);
            slab->fresh = 0;
        }
        return true;
    }
    VtnReleasePages(c, m_SlotBytes);
    try {
        m_Returned.push_back(c);
    } catch (...) {
        // Without room to remember it the slot stays unused until its slab
        // goes.
    }
    return true;
}
