#include "core/runtime/BlockArena.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#include "core/runtime/E_Exception.h"

namespace {

// The chunks of every live arena by address, for Owns: asked only for an
// address that no pool block holds, which is rare, so a lock serves.
struct Registry {
    std::mutex lock;
    std::vector<std::pair<uintptr_t, uintptr_t>> ranges;  // sorted by start
};

Registry& Chunks()
{
    // Never destroyed: arenas may end during the static destruction.
    static Registry* registry = new Registry;
    return *registry;
}

// Chunks start small, so that a small octree takes little, and double up
// to a size whose release is still one quick call.
constexpr std::size_t FirstChunk = std::size_t{64} << 10;
constexpr std::size_t LargestChunk = std::size_t{8} << 20;

}  // namespace

BlockArena::BlockArena() = default;

BlockArena::~BlockArena()
{
    if (m_Chunks.empty())
        return;
    {
        Registry& r = Chunks();
        std::lock_guard<std::mutex> guard(r.lock);
        for (const Chunk& c : m_Chunks) {
            const auto at = std::lower_bound(r.ranges.begin(), r.ranges.end(),
                                             std::make_pair(reinterpret_cast<uintptr_t>(c.begin), uintptr_t{0}));
            if (at != r.ranges.end() && at->first == reinterpret_cast<uintptr_t>(c.begin))
                r.ranges.erase(at);
        }
    }
    for (const Chunk& c : m_Chunks)
        std::free(c.begin);
}

void BlockArena::NewChunk(std::size_t atLeast)
{
    const std::size_t grown = m_Bytes == 0 ? FirstChunk : std::min(LargestChunk, m_Bytes);
    const std::size_t bytes = std::max(grown, atLeast);
    char* p = static_cast<char*>(std::malloc(bytes));
    if (!p)
        throw E_NotEnoughMemory();
    const Chunk chunk{p, p + bytes};
    try {
        m_Chunks.insert(std::upper_bound(m_Chunks.begin(), m_Chunks.end(), chunk,
                                         [](const Chunk& a, const Chunk& b) { return a.begin < b.begin; }),
                        chunk);
        Registry& r = Chunks();
        std::lock_guard<std::mutex> guard(r.lock);
        const std::pair<uintptr_t, uintptr_t> range(reinterpret_cast<uintptr_t>(p), reinterpret_cast<uintptr_t>(p + bytes));
        r.ranges.insert(std::upper_bound(r.ranges.begin(), r.ranges.end(), range), range);
    } catch (const std::bad_alloc&) {
        m_Chunks.erase(std::remove_if(m_Chunks.begin(), m_Chunks.end(), [p](const Chunk& c) { return c.begin == p; }),
                       m_Chunks.end());
        std::free(p);
        throw E_NotEnoughMemory();
    }
    m_Bytes += bytes;
    m_Next = p;
    m_End = p + bytes;
}

void* BlockArena::Alloc(std::size_t bytes)
{
    bytes = (bytes + 7) & ~std::size_t{7};
    if (static_cast<std::size_t>(m_End - m_Next) < bytes)
        NewChunk(bytes);
    void* p = m_Next;
    m_Next += bytes;
    return p;
}

bool BlockArena::Holds(const void* p) const
{
    const char* c = static_cast<const char*>(p);
    const auto at = std::upper_bound(m_Chunks.begin(), m_Chunks.end(), c,
                                     [](const char* x, const Chunk& k) { return x < k.begin; });
    return at != m_Chunks.begin() && c < (at - 1)->end;
}

bool BlockArena::Owns(const void* p)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    Registry& r = Chunks();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto at = std::upper_bound(r.ranges.begin(), r.ranges.end(), std::make_pair(a, ~uintptr_t{0}));
    return at != r.ranges.begin() && a < (at - 1)->second;
}
