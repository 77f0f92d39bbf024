#include "core/runtime/BlockPool.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "core/runtime/BlockArena.h"
#include "core/runtime/BlockSlabs.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnThreadFunc.h"
#include "platform/system/VtnMemoryAdvice.h"

// The header fills a cache line and blocks start on one, so that the
// element area starts on a line too: a run of elements handed to a thread's
// cache (32 of an even size) then fills whole lines, and threads working on
// their own runs never write to the same line.
//
// A block keeps its free elements in a list threaded through them while one
// thread uses the pool. A list hands elements out in the order they came
// back; once several threads give elements back, neighbours on one line
// end up in different threads' caches, which then write that line in turn
// at every use. So when a shared pool's cache takes from a block, the block
// changes to a map of its free elements (one bit each), and a cache takes
// whole groups of free elements that fill whole lines first: lines none of
// whose elements anyone holds. Releases into a mapped block set their bit
// at once, while the element is mostly still in the cache: kept on the
// list until the next take, they would be read back one link after the
// other, each link a miss once other work has pushed the elements out.
struct alignas(64) BlockPool::Block {
    int32_t used;        // elements handed out
    int32_t firstFree;   // list head: next element to hand out (-1 while full), or last released; unused once mapped
    int32_t position;    // in the block table
    int32_t mapped;      // elements free in the map (all the free ones, once mapped)
    uint64_t* freeBits;  // the map of free elements; null while the block keeps its list

    // Builds the map from the list; false when the C heap refuses the map
    // (the block keeps its list).
    bool MakeMap(const BlockPool& pool);
    // Up to count free elements of a mapped block into out, in address
    // order, whole line groups first; how many (the used count is the
    // caller's).
    unsigned long TakeRun(const BlockPool& pool, void** out, unsigned long count);
    // TakeRun for the current block (lock held): counts the elements
    // handed out and chooses the next current block when this one fills.
    unsigned long Take(BlockPool& pool, void** out, unsigned long count);

    static unsigned long MapWords(unsigned long perBlock) { return (perBlock + 63) / 64; }
};

// The address index: its slots follow the header in one C-heap allocation.
struct alignas(16) BlockPool::AddressIndex {
    AddressIndex* previous;  // the smaller index it replaced, freed with the pool
    unsigned long capacity;

    std::atomic<Block*>* Slots() { return reinterpret_cast<std::atomic<Block*>*>(this + 1); }
};

BlockPool::Cache BlockPoolThreadCaches::none;

__thread BlockPoolThreadCaches t_BlockPoolCaches __attribute__((tls_model("initial-exec"))) = {nullptr, 0, false};

struct BlockPool::Guard {
    explicit Guard(BlockPool& pool) : m_Pool(pool) { m_Pool.EnterLock(); }
    ~Guard() { m_Pool.m_Lock.Leave(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    BlockPool& m_Pool;
};

namespace {

// The first word of a free element holds the index of the next free one;
// -1 marks the untouched tail. Elements need not be 4-byte aligned.
inline int32_t ReadLink(const char* element)
{
    int32_t v;
    std::memcpy(&v, element, sizeof v);
    return v;
}

inline void WriteLink(char* element, int32_t v)
{
    std::memcpy(element, &v, sizeof v);
}

// No pool has this cache slot: a pool not yet shared by threads fails the
// quick test of a cached call with it.
constexpr unsigned long NoCacheSlot = ~0ul;

// Guards the pools' cache lists, the pool slots and the threads' ending.
// It is taken before a pool's lock, never after.
std::mutex& Registry()
{
    static std::mutex* registry = new std::mutex;  // outlives every thread and pool
    return *registry;
}

// Pool slots: the largest ever handed out, and those of destroyed pools for
// reuse (registry lock).
unsigned long g_SlotsUsed = 0;
TableSimpleStd* g_FreeSlots = nullptr;

}  // namespace

bool BlockPool::Block::MakeMap(const BlockPool& pool)
{
    auto* bits = static_cast<uint64_t*>(std::calloc(MapWords(pool.m_PerBlock), sizeof(uint64_t)));
    if (!bits)
        return false;
    // The list holds the recycled elements, then the first untouched one
    // (link -1), after which every element is free. An element given back
    // to a full block is not linked: the free count ends the walk before
    // its link would be read.
    const char* area = reinterpret_cast<const char*>(this) + sizeof(Block);
    unsigned long left = pool.m_PerBlock - static_cast<unsigned long>(used);
    unsigned long f = static_cast<unsigned long>(firstFree);
    while (left > 0) {
        bits[f >> 6] |= 1ull << (f & 63);
        if (--left == 0)
            break;
        const int32_t next = ReadLink(area + f * pool.m_ElementSize);
        if (next == -1) {
            for (unsigned long i = f + 1; i < pool.m_PerBlock; ++i)
                bits[i >> 6] |= 1ull << (i & 63);
            break;
        }
        f = static_cast<unsigned long>(next);
    }
    freeBits = bits;
    mapped = static_cast<int32_t>(pool.m_PerBlock) - used;
    return true;
}

unsigned long BlockPool::Block::TakeRun(const BlockPool& pool, void** out, unsigned long count)
{
    const unsigned long words = MapWords(pool.m_PerBlock);
    const unsigned long size = pool.m_ElementSize;
    char* area = reinterpret_cast<char*>(this) + sizeof(Block);
    uint64_t* bits = freeBits;
    unsigned long got = 0;
    // group elements fill whole lines (the area starts on one): 64 over the
    // largest power of two dividing the size, at most 32.
    const unsigned shift = static_cast<unsigned>(__builtin_ctzl(size | 64));
    const unsigned long group = std::min(64ul >> shift, 32ul);
    if (group > 1 && count >= group) {
        const uint64_t starts = ~0ull / ((1ull << group) - 1);  // a bit at each group's first element
        for (unsigned long w = 0; w < words && got + group <= count; ++w) {
            uint64_t whole = bits[w];
            for (unsigned long s = 1; s < group; s *= 2)
                whole &= whole >> s;
            whole &= starts;
            while (whole && got + group <= count) {
                const unsigned first = static_cast<unsigned>(__builtin_ctzll(whole));
                whole &= whole - 1;
                bits[w] &= ~(((1ull << group) - 1) << first);
                for (unsigned long k = 0; k < group; ++k)
                    out[got++] = area + (w * 64 + first + k) * size;
            }
        }
    }
    for (unsigned long w = 0; w < words && got < count; ++w)
        while (bits[w] && got < count) {
            const unsigned first = static_cast<unsigned>(__builtin_ctzll(bits[w]));
            bits[w] &= bits[w] - 1;
            out[got++] = area + (w * 64 + first) * size;
        }
    mapped -= static_cast<int32_t>(got);
    return got;
}

unsigned long BlockPool::Block::Take(BlockPool& pool, void** out, unsigned long count)
{
    const unsigned long got = TakeRun(pool, out, count);
    used += static_cast<int32_t>(got);
    if (static_cast<unsigned long>(used) == pool.m_PerBlock) {
        --pool.m_NotFull;
        pool.m_Current = pool.ChooseCurrent();
    }
    return got;
}

void BlockPoolLock::EnterContended()
{
    for (unsigned attempt = 0;; ++attempt) {
        // Read before trying, so that waiters do not take the line from the
        // holder with writes.
        if (!m_Held.load(std::memory_order_relaxed) &&
            !m_Held.exchange(true, std::memory_order_acquire))
            return;
        if (attempt < 64) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        } else if (attempt < 128)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
}

BlockPool::BlockPool(unsigned long elementSize, unsigned long perBlock)
    : m_PerBlock(perBlock < 128 ? 128 : perBlock),
      m_BlockBytes(0),
      m_ElementSize(elementSize < 4 ? 4 : elementSize),
      m_Reciprocal(0),
      m_Current(nullptr),
      m_LastFreed(nullptr),
      m_Index(nullptr),
      m_Indexed(0),
      m_IndexSeq(0),
      m_NotFull(0),
      m_TreeKey(nullptr),
      m_TreeBest(nullptr),
      m_TreeLeaves(0),
      m_CacheSlot(NoCacheSlot),
      m_Id(0),
      m_QuickBytes(0),
      m_Caches(nullptr),
      m_Slabs(nullptr),
      m_Ready(nullptr),
      m_ReadyCount(0),
      m_ReadyNext(0),
      m_KeptNext(0)
{
    static_assert(sizeof(Block) == HeaderBytes, "the quick paths find elements by HeaderBytes");
    m_BlockBytes = m_ElementSize * m_PerBlock;
    if (BlockSlabs::Suits(sizeof(Block) + m_BlockBytes))
        m_Slabs = new (std::nothrow) BlockSlabs(sizeof(Block) + m_BlockBytes);
    if (m_BlockBytes <= UINT32_MAX) {
        m_Reciprocal = UINT64_MAX / m_ElementSize + 1;
        m_QuickBytes = m_BlockBytes;
    }
    std::lock_guard<std::mutex> registry(Registry());
    if (g_FreeSlots && g_FreeSlots->m_Count > 0) {
        --g_FreeSlots->m_Count;
        m_Id = reinterpret_cast<uintptr_t>(g_FreeSlots->m_Slots[g_FreeSlots->m_Start + g_FreeSlots->m_Count]);
    } else {
        m_Id = g_SlotsUsed++;
    }
}

BlockPool::~BlockPool()
{
    ReleasePrefaulted();
    {
        // Caches still attached belong to threads that outlive the pool:
        // their elements go with the blocks.
        std::lock_guard<std::mutex> registry(Registry());
        for (Cache* c = m_Caches; c;) {
            Cache* next = c->next;
            c->pool.store(nullptr, std::memory_order_relaxed);
            c->count.store(0, std::memory_order_relaxed);
            c->next = c->prev = nullptr;
            c = next;
        }
        m_Caches = nullptr;
        try {
            if (!g_FreeSlots)
                g_FreeSlots = new TableSimpleStd;
            g_FreeSlots->RecordNewElm_I(reinterpret_cast<void*>(static_cast<uintptr_t>(m_Id)));
        } catch (...) {
            // The slot stays unused; a later pool takes a new one.
        }
    }
    for (unsigned long i = 0; i < m_Blocks.m_Count; ++i) {
        void* b = m_Blocks.m_Slots[m_Blocks.m_Start + i];
        // Slab slots go with their slabs.
        std::free(static_cast<Block*>(b)->freeBits);
        if (!m_Slabs || !m_Slabs->Holds(b))
            std::free(b);
    }
    m_Blocks.Clear();
    delete m_Slabs;
    for (AddressIndex* index = m_Index.load(std::memory_order_relaxed); index;) {
        AddressIndex* previous = index->previous;
        std::free(index);
        index = previous;
    }
    std::free(m_TreeKey);
    std::free(m_TreeBest);
}

inline void BlockPool::EnterLock()
{
    if (m_Lock.TryEnter())
        return;
    if (m_CacheSlot.load(std::memory_order_relaxed) == NoCacheSlot)
        m_CacheSlot.store(m_Id, std::memory_order_relaxed);
    m_Lock.Enter();
}

inline char* BlockPool::ElementArea(Block* block) const
{
    return reinterpret_cast<char*>(block) + sizeof(Block);
}

inline long BlockPool::ElementIndex(const Block* block, const void* p) const
{
    const uint64_t offset = static_cast<uint64_t>(static_cast<const char*>(p) -
                                                  (reinterpret_cast<const char*>(block) + sizeof(Block)));
    if (m_Reciprocal)
        return static_cast<long>((static_cast<unsigned __int128>(offset) * m_Reciprocal) >> 64);
    return static_cast<long>(offset / m_ElementSize);
}

namespace {

// How many of the first count slots (sorted by address) start at or below
// a. Elements come back to blocks at random, so a branch per halving would
// be mispredicted half the time: each halving picks its side by a
// conditional move instead.
template <class Slot>
inline unsigned long CountAtOrBelow(const std::atomic<Slot*>* slots, unsigned long count, const char* a)
{
    if (count == 0)
        return 0;
    unsigned long base = 0;
    while (count > 1) {
        const unsigned long half = count / 2;
        base = reinterpret_cast<const char*>(slots[base + half].load(std::memory_order_relaxed)) <= a ? base + half
                                                                                                      : base;
        count -= half;
    }
    return base + (reinterpret_cast<const char*>(slots[base].load(std::memory_order_relaxed)) <= a ? 1 : 0);
}

}  // namespace

inline BlockPool::Block* BlockPool::FindBlock(const void* p) const
{
    const char* a = static_cast<const char*>(p);
    if (m_LastFreed) {
        const char* area = ElementArea(m_LastFreed);
        if (area <= a && a < area + m_BlockBytes)
            return m_LastFreed;
    }
    // The blocks never overlap, so the only candidate is the last block
    // starting at or below the address.
    // A pool that has never made a block has no index yet: an address freed
    // through it (a C-heap element of a pooled class) is none of its own.
    AddressIndex* index = m_Index.load(std::memory_order_relaxed);
    if (!index)
        return nullptr;
    const unsigned long lo = CountAtOrBelow(index->Slots(), m_Indexed.load(std::memory_order_relaxed), a);
    if (lo == 0)
        return nullptr;
    Block* block = index->Slots()[lo - 1].load(std::memory_order_relaxed);
    const char* area = ElementArea(block);
    if (area <= a && a < area + m_BlockBytes)
        return block;
    return nullptr;
}

inline int BlockPool::LookupUnlocked(Cache* cache, const void* p, Block** block) const
{
    const char* a = static_cast<const char*>(p);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const unsigned long seq = m_IndexSeq.load(std::memory_order_acquire);
        if (seq & 1)
            continue;
        if (seq == cache->hintSeq) {
            // No block has come or gone since the hint was read.
            const char* area = ElementArea(cache->hint);
            if (area <= a && a < area + m_BlockBytes) {
                *block = cache->hint;
                return 1;
            }
        }
        const unsigned long count = m_Indexed.load(std::memory_order_acquire);
        AddressIndex* index = m_Index.load(std::memory_order_acquire);
        Block* found = nullptr;
        if (index && count <= index->capacity) {
            const unsigned long lo = CountAtOrBelow(index->Slots(), count, a);
            if (lo > 0)
                found = index->Slots()[lo - 1].load(std::memory_order_relaxed);
        }
        std::atomic_thread_fence(std::memory_order_acquire);
        if (m_IndexSeq.load(std::memory_order_relaxed) != seq)
            continue;
        if (!found)
            return 0;
        const char* area = ElementArea(found);
        if (!(area <= a && a < area + m_BlockBytes))
            return 0;
        cache->hint = found;
        cache->hintSeq = seq;
        *block = found;
        return 1;
    }
    return -1;
}

inline BlockPool::Block* BlockPool::BlockAt(long position) const
{
    return static_cast<Block*>(m_Blocks.m_Slots[m_Blocks.m_Start + static_cast<unsigned long>(position)]);
}

inline bool BlockPool::TreeBetter(int32_t a, int32_t b) const
{
    return m_TreeKey[a] > m_TreeKey[b] || (m_TreeKey[a] == m_TreeKey[b] && a < b);
}

// Room for count leaves; the tree is rebuilt when it grows.
bool BlockPool::TreeReserve(unsigned long count)
{
    if (count <= m_TreeLeaves)
        return true;
    unsigned long leaves = m_TreeLeaves ? m_TreeLeaves : 16;
    while (leaves < count)
        leaves *= 2;
    int32_t* key = static_cast<int32_t*>(std::malloc(leaves * sizeof(int32_t)));
    int32_t* best = static_cast<int32_t*>(std::malloc(leaves * sizeof(int32_t)));
    if (!key || !best) {
        std::free(key);
        std::free(best);
        return false;
    }
    for (unsigned long i = 0; i < leaves; ++i)
        key[i] = i < m_TreeLeaves ? m_TreeKey[i] : -1;
    std::free(m_TreeKey);
    std::free(m_TreeBest);
    m_TreeKey = key;
    m_TreeBest = best;
    m_TreeLeaves = leaves;
    for (unsigned long n = leaves - 1; n >= 1; --n) {
        const unsigned long l = 2 * n, r = 2 * n + 1;
        const int32_t a = l >= leaves ? static_cast<int32_t>(l - leaves) : m_TreeBest[l];
        const int32_t b = r >= leaves ? static_cast<int32_t>(r - leaves) : m_TreeBest[r];
        m_TreeBest[n] = TreeBetter(b, a) ? b : a;
    }
    return true;
}

inline void BlockPool::TreeSet(long position, int32_t key)
{
    const unsigned long leaves = m_TreeLeaves;
    m_TreeKey[position] = key;
    for (unsigned long n = (leaves + static_cast<unsigned long>(position)) / 2; n >= 1; n /= 2) {
        const unsigned long l = 2 * n, r = 2 * n + 1;
        const int32_t a = l >= leaves ? static_cast<int32_t>(l - leaves) : m_TreeBest[l];
        const int32_t b = r >= leaves ? static_cast<int32_t>(r - leaves) : m_TreeBest[r];
        m_TreeBest[n] = TreeBetter(b, a) ? b : a;
    }
}

// The fullest block that still has room, first in table order on a tie, so
// that allocations stay packed and emptied blocks can go back to the heap.
// The current block is out of the tree, and a caller choosing anew has
// just filled it or given it back. The block chosen leaves the tree.
BlockPool::Block* BlockPool::ChooseCurrent()
{
    if (m_NotFull == 0 || m_TreeLeaves == 0)
        return nullptr;
    const int32_t best = m_TreeLeaves > 1 ? m_TreeBest[1] : 0;
    if (m_TreeKey[best] < 0)
        return nullptr;
    TreeSet(best, -1);
    return BlockAt(best);
}

bool BlockPool::IndexInsert(Block* block)
{
    const unsigned long n = m_Indexed.load(std::memory_order_relaxed);
    AddressIndex* index = m_Index.load(std::memory_order_relaxed);
    if (!index || n + 1 > index->capacity) {
        const unsigned long capacity = index ? index->capacity * 2 : 16;
        auto* grown = static_cast<AddressIndex*>(
            std::malloc(sizeof(AddressIndex) + capacity * sizeof(std::atomic<Block*>)));
        if (!grown)
            return false;
        grown->previous = index;
        grown->capacity = capacity;
        for (unsigned long i = 0; i < capacity; ++i)
            new (grown->Slots() + i) std::atomic<Block*>(i < n ? index->Slots()[i].load(std::memory_order_relaxed)
                                                              : nullptr);
        // Published before the count can pass the old capacity.
        m_Index.store(grown, std::memory_order_release);
        index = grown;
    }
    const unsigned long seq = m_IndexSeq.load(std::memory_order_relaxed);
    m_IndexSeq.store(seq + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    std::atomic<Block*>* slots = index->Slots();
    unsigned long i = n;
    while (i > 0 && slots[i - 1].load(std::memory_order_relaxed) > block) {
        slots[i].store(slots[i - 1].load(std::memory_order_relaxed), std::memory_order_relaxed);
        --i;
    }
    slots[i].store(block, std::memory_order_relaxed);
    m_Indexed.store(n + 1, std::memory_order_release);
    m_IndexSeq.store(seq + 2, std::memory_order_release);
    return true;
}

void BlockPool::IndexRemove(Block* block)
{
    const unsigned long n = m_Indexed.load(std::memory_order_relaxed);
    std::atomic<Block*>* slots = m_Index.load(std::memory_order_relaxed)->Slots();
    unsigned long i = 0;
    while (i < n && slots[i].load(std::memory_order_relaxed) != block)
        ++i;
    if (i == n)
        return;
    const unsigned long seq = m_IndexSeq.load(std::memory_order_relaxed);
    m_IndexSeq.store(seq + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (; i + 1 < n; ++i)
        slots[i].store(slots[i + 1].load(std::memory_order_relaxed), std::memory_order_relaxed);
    m_Indexed.store(n - 1, std::memory_order_release);
    m_IndexSeq.store(seq + 2, std::memory_order_release);
}

// The cached path is out of line, so that a pool not shared goes on to its
// lock without saving registers for it.
void* BlockPool::AllocSlow()
{
    if (__builtin_expect(m_CacheSlot.load(std::memory_order_relaxed) != NoCacheSlot, 0))
        return [this]() __attribute__((noinline)) {
            if (Cache* cache = LocalCache())
                return CachedAlloc(cache);
            return AllocDirect();
        }();
    return AllocDirect();
}

void* BlockPool::AllocDirect()
{
    Guard guard(*this);
    // Only a shared pool has mapped blocks (a thread without a cache, or
    // one whose cache could not be made, ends here).
    if (__builtin_expect(m_CacheSlot.load(std::memory_order_relaxed) != NoCacheSlot, 0))
        if (Block* b = m_Current; b && b->freeBits) {
            void* p = nullptr;
            b->Take(*this, &p, 1);
            return p;
        }
    return AllocLocked();
}

void BlockPool::PrepareBlocks(unsigned long count, std::vector<void*>& ready)
{
    std::vector<unsigned char> dirty;
    {
        Guard guard(*this);
        // At most this many whole blocks; those a partly used block makes
        // unnecessary go back afterwards.
        const unsigned long wanted = count / m_PerBlock;
        try {
            ready.reserve(wanted);
        } catch (const std::bad_alloc&) {
            return;
        }
        // Memory Prefault readied first, as BlockMemory would hand it out:
        // its pages are present or being faulted already.
        while (ready.size() < wanted && m_KeptNext < m_Kept.size())
            ready.push_back(m_Kept[m_KeptNext++]);
        try {
            dirty.assign(ready.size(), 0);
            dirty.reserve(wanted);
        } catch (const std::bad_alloc&) {
            return;
        }
        while (ready.size() < wanted) {
            bool used = false;
            void* p = m_Slabs->Take(&used);
            if (!p)
                break;
            ready.push_back(p);
            dirty.push_back(used ? 1 : 0);
        }
    }
    // A slot that kept its pages is cleared here, on the workers; any other
    // reads as zeros until handed out, so writing a zero into each of its
    // pages changes nothing but where the page is faulted.
    const std::size_t bytes = sizeof(Block) + m_BlockBytes;
    VtnParallelSlices(ready.size(), [&](std::size_t b, std::size_t e) {
        for (std::size_t k = b; k < e; ++k) {
            if (dirty[k]) {
                std::memset(ready[k], 0, bytes);
                continue;
            }
            volatile char* c = static_cast<char*>(ready[k]);
            for (std::size_t at = 0; at < bytes; at += 4096)
                c[at] = 0;
        }
    }, 1);
}

unsigned long BlockPool::AllocSeveral(void** out, unsigned long count)
{
    std::vector<void*> ready;
    if (m_Slabs && count >= 2 * m_PerBlock)
        PrepareBlocks(count, ready);
    Guard guard(*this);
    m_Ready = ready.data();
    m_ReadyCount = ready.size();
    m_ReadyNext = 0;
    const unsigned long got = AllocSeveralLocked(out, count);
    // Unused slots go back the last first, so that the next block takes
    // the slot it would have taken without them.
    for (unsigned long k = m_ReadyCount; k-- > m_ReadyNext;)
        m_Slabs->Give(ready[k]);
    m_Ready = nullptr;
    m_ReadyCount = m_ReadyNext = 0;
    return got;
}

namespace {

// Faults the pages of slab slots without writing them: the blocks may be
// in use while it runs.
struct PrefaultTask : VtnThreadFunc {
    PrefaultTask(std::vector<void*> slots, std::size_t bytes)
        : VtnThreadFunc(0.0f, nullptr), m_Slots(std::move(slots)), m_Bytes(bytes)
    {
    }
    void Run() override
    {
        for (void* p : m_Slots)
            if (!VtnPopulatePages(p, m_Bytes))
                return;
    }
    std::vector<void*> m_Slots;
    std::size_t m_Bytes;
};

}  // namespace

void BlockPool::Prefault(unsigned long count)
{
    if (!m_Slabs || !VtnThreadFunc::SubmitGain())
        return;
    std::vector<void*> slots;
    {
        Guard guard(*this);
        unsigned long room = (m_Kept.size() - m_KeptNext) * m_PerBlock;
        for (unsigned long i = 0; i < m_Blocks.m_Count; ++i)
            room += m_PerBlock - static_cast<unsigned long>(BlockAt(static_cast<long>(i))->used);
        if (count <= room)
            return;
        const unsigned long blocks = (count - room + m_PerBlock - 1) / m_PerBlock;
        try {
            if (m_KeptNext == m_Kept.size()) {
                m_Kept.clear();
                m_KeptNext = 0;
            }
            m_Kept.reserve(m_Kept.size() + blocks);
            slots.reserve(blocks);
            m_PrefaultTasks.reserve(m_PrefaultTasks.size() + 1);
        } catch (const std::bad_alloc&) {
            return;
        }
        for (unsigned long k = 0; k < blocks; ++k) {
            void* p = m_Slabs->Take();
            if (!p)
                break;
            m_Kept.push_back(p);
            slots.push_back(p);
        }
    }
    if (slots.empty())
        return;
    auto* task = new (std::nothrow) PrefaultTask(std::move(slots), m_Slabs->SlotBytes());
    if (!task)
        return;
    if (task->Submit(0) != 0) {
        delete task;
        return;
    }
    m_PrefaultTasks.push_back(task);
}

void BlockPool::ReleasePrefaulted()
{
    for (VtnThreadFunc* task : m_PrefaultTasks) {
        task->Wait(-1, 0);
        delete task;
    }
    m_PrefaultTasks.clear();
    if (m_Kept.empty())
        return;
    Guard guard(*this);
    // The last first, so that the next block takes the slot it would have
    // taken without them.
    for (unsigned long k = m_Kept.size(); k-- > m_KeptNext;)
        m_Slabs->Give(m_Kept[k]);
    m_Kept.clear();
    m_KeptNext = 0;
}

unsigned long BlockPool::AllocSeveralLocked(void** out, unsigned long count)
{
    unsigned long got = 0;
    while (got < count) {
        if (!m_Current && count - got >= m_PerBlock) {
            // A new block filled at once, as many single allocations would
            // fill it, without writing the free list they would pass over.
            Block* b = NewBlock();
            if (!b)
                break;
            b->used = static_cast<int32_t>(m_PerBlock);
            b->firstFree = -1;
            char* area = ElementArea(b);
            for (unsigned long i = 0; i < m_PerBlock; ++i)
                out[got++] = area + i * m_ElementSize;
            m_Current = ChooseCurrent();
            continue;
        }
        if (m_Current && m_Current->freeBits) {
            got += m_Current->Take(*this, out + got, count - got);
            continue;
        }
        void* p = AllocLocked();
        if (!p)
            break;
        out[got++] = p;
    }
    return got;
}

// A new block appended to the table and the address index; null when the
// C heap refuses (the pool is then unchanged).
BlockPool::Block* BlockPool::NewBlock()
{
    if (!TreeReserve(m_Blocks.m_Count + 1))
        return nullptr;
    Block* b = static_cast<Block*>(BlockMemory());
    if (!b)
        return nullptr;
    b->freeBits = nullptr;
    if (!IndexInsert(b)) {
        FreeBlockMemory(b);
        return nullptr;
    }
    try {
        m_Blocks.RecordNewElm_I(b, 0);
    } catch (...) {
        IndexRemove(b);
        FreeBlockMemory(b);
        return nullptr;
    }
    b->position = static_cast<int32_t>(m_Blocks.m_Count - 1);
    return b;
}

void* BlockPool::BlockMemory()
{
    if (m_ReadyNext < m_ReadyCount)
        return m_Ready[m_ReadyNext++];
    if (m_KeptNext < m_Kept.size())
        return m_Kept[m_KeptNext++];
    if (m_Slabs)
        if (void* p = m_Slabs->Take())
            return p;
    void* p = nullptr;
    if (posix_memalign(&p, alignof(Block), sizeof(Block) + m_BlockBytes) != 0)
        return nullptr;
    return p;
}

void BlockPool::FreeBlockMemory(Block* b)
{
    std::free(b->freeBits);
    if (!m_Slabs || !m_Slabs->Give(b))
        std::free(b);
}

inline void* BlockPool::AllocLocked()
{
    if (Block* b = m_Current) {
        char* area = ElementArea(b);
        int32_t f = b->firstFree;
        char* element = area + static_cast<unsigned long>(f) * m_ElementSize;
        ++b->used;
        if (static_cast<unsigned long>(b->used) == m_PerBlock) {
            b->firstFree = -1;
            --m_NotFull;
            m_Current = ChooseCurrent();
        } else {
            int32_t next = ReadLink(element);
            if (next == -1) {
                b->firstFree = f + 1;
                WriteLink(element + m_ElementSize, -1);
            } else {
                b->firstFree = next;
            }
        }
        return element;
    }
    Block* b = NewBlock();
    if (!b)
        return nullptr;
    b->used = 1;
    b->firstFree = 1;
    char* area = ElementArea(b);
    WriteLink(area + m_ElementSize, -1);
    ++m_NotFull;
    m_Current = b;
    return area;
}

void BlockPool::FreeSlow(void* p)
{
    if (__builtin_expect(m_CacheSlot.load(std::memory_order_relaxed) != NoCacheSlot, 0))
        return [this](void* q) __attribute__((noinline)) {
            if (Cache* cache = LocalCache())
                return CachedFree(cache, q);
            FreeDirect(q);
        }(p);
    FreeDirect(p);
}

void BlockPool::FreeDirect(void* p)
{
    Guard guard(*this);
    Block* b = FindBlock(p);
    if (!b) {
        // C-heap memory, unless an arena holds it, which frees it itself.
        if (!BlockArena::Owns(p))
            std::free(p);
        return;
    }
    // Hand back the element's own start even when p points inside it.
    char* element = ElementArea(b) + static_cast<unsigned long>(ElementIndex(b, p)) * m_ElementSize;
    ZeroElement(element, m_ElementSize);
    ReleaseLocked(b, element);
}

inline void BlockPool::ReleaseLocked(Block* b, char* element, bool place)
{
    const int32_t i = static_cast<int32_t>(ElementIndex(b, element));
    bool wasFull = static_cast<unsigned long>(b->used) == m_PerBlock;
    if (wasFull)
        ++m_NotFull;
    if (uint64_t* bits = b->freeBits) {
        bits[i >> 6] |= 1ull << (i & 63);
        ++b->mapped;
    } else {
        // A block that was full keeps the zero: its chain then has one
        // member, whose link is never read because taking it fills the
        // block again.
        if (!wasFull)
            WriteLink(element, b->firstFree);
        b->firstFree = i;
    }
    --b->used;
    m_LastFreed = b;
    if (place && b != m_Current && b->used > 0)
        TreeSet(b->position, b->used);
    if (b->used == 0) {
        // The table fills the hole with its last block.
        const long last = static_cast<long>(m_Blocks.m_Count) - 1;
        m_Blocks.RemoveElm(b);
        if (b->position != last) {
            Block* moved = BlockAt(b->position);
            moved->position = b->position;
            TreeSet(b->position, m_TreeKey[last]);
        }
        TreeSet(last, -1);
        IndexRemove(b);
        FreeBlockMemory(b);
        --m_NotFull;
        m_LastFreed = nullptr;
        if (m_Current == b)
            m_Current = ChooseCurrent();
    }
}

// ---------------------------------------------------------------------------
// Per-thread caches

inline BlockPool::Cache* BlockPool::LocalCache()
{
    if (Cache* c = ReadyCache())
        return c;
    return AttachCache();
}

BlockPool::Cache* BlockPool::AttachCache()
{
    if (t_BlockPoolCaches.ended)
        return nullptr;
    if (!t_BlockPoolCaches.slots) {
        // Its destructor gives this thread's caches back when the thread ends.
        static thread_local BlockPoolThreadCaches::Reaper reaper;
        (void)reaper;
    }
    if (m_Id >= t_BlockPoolCaches.size) {
        const unsigned long size = m_Id + 16;
        auto* slots = static_cast<Cache**>(std::realloc(t_BlockPoolCaches.slots, size * sizeof(Cache*)));
        if (!slots)
            return nullptr;
        for (unsigned long i = t_BlockPoolCaches.size; i < size; ++i)
            slots[i] = &BlockPoolThreadCaches::none;
        t_BlockPoolCaches.slots = slots;
        t_BlockPoolCaches.size = size;
    }
    Cache*& c = t_BlockPoolCaches.slots[m_Id];
    if (c == &BlockPoolThreadCaches::none) {
        // A slot once used by a destroyed pool keeps its cache for the next.
        auto* made = static_cast<Cache*>(std::malloc(sizeof(Cache)));
        if (!made)
            return nullptr;
        new (&made->pool) std::atomic<BlockPool*>(nullptr);
        new (&made->count) std::atomic<unsigned>(0);
        made->next = made->prev = nullptr;
        c = made;
    }
    c->hint = nullptr;
    c->hintSeq = Cache::NoHint;
    std::lock_guard<std::mutex> registry(Registry());
    c->count.store(0, std::memory_order_relaxed);
    c->prev = nullptr;
    c->next = m_Caches;
    if (m_Caches)
        m_Caches->prev = c;
    m_Caches = c;
    c->pool.store(this, std::memory_order_relaxed);
    return c;
}

void BlockPoolThreadCaches::Release()
{
    std::lock_guard<std::mutex> registry(Registry());
    t_BlockPoolCaches.ended = true;
    for (unsigned long i = 0; i < t_BlockPoolCaches.size; ++i) {
        BlockPool::Cache* c = t_BlockPoolCaches.slots[i];
        if (c == &BlockPoolThreadCaches::none)
            continue;
        if (BlockPool* pool = c->pool.load(std::memory_order_relaxed)) {
            pool->Flush(c, 0);
            if (c->prev)
                c->prev->next = c->next;
            else
                pool->m_Caches = c->next;
            if (c->next)
                c->next->prev = c->prev;
        }
        std::free(c);
    }
    std::free(t_BlockPoolCaches.slots);
    t_BlockPoolCaches.slots = nullptr;
    t_BlockPoolCaches.size = 0;
}

inline void* BlockPool::CachedAlloc(Cache* cache)
{
    unsigned n = cache->count.load(std::memory_order_relaxed);
    if (__builtin_expect(n == 0, 0)) {
        n = Refill(cache);
        if (n == 0)
            return nullptr;
    }
    --n;
    cache->count.store(n, std::memory_order_relaxed);
    return cache->entries[n].element;
}

// A run of elements in the order single allocations would take them,
// stacked so that the first comes out first; how many, 0 when the C heap
// refuses a block.
unsigned BlockPool::Refill(Cache* cache)
{
    void* got[Cache::Refill];
    Block* from[Cache::Refill];
    unsigned n = 0;
    {
        Guard guard(*this);
        while (n < Cache::Refill) {
            Block* b = m_Current;
            if (!b) {
                // A new block, mapped from the start when the map can be had.
                uint64_t* bits = static_cast<uint64_t*>(std::malloc(Block::MapWords(m_PerBlock) * sizeof(uint64_t)));
                if (bits && (b = NewBlock()) != nullptr) {
                    std::memset(bits, 0xff, (m_PerBlock / 64) * sizeof(uint64_t));
                    if (m_PerBlock % 64)
                        bits[m_PerBlock / 64] = (1ull << (m_PerBlock % 64)) - 1;
                    b->freeBits = bits;
                    b->used = 0;
                    b->firstFree = 0;
                    b->mapped = static_cast<int32_t>(m_PerBlock);
                    ++m_NotFull;
                    m_Current = b;
                } else {
                    std::free(bits);
                }
            } else if (!b->freeBits) {
                b->MakeMap(*this);
            }
            if (b && b->freeBits) {
                const unsigned long k = b->Take(*this, got + n, Cache::Refill - n);
                for (unsigned long j = 0; j < k; ++j)
                    from[n + j] = b;
                n += static_cast<unsigned>(k);
                continue;
            }
            void* p = AllocLocked();
            if (!p)
                break;
            got[n] = p;
            from[n] = b ? b : m_Current;  // without a current block AllocLocked began one
            ++n;
        }
        if (n > 0) {
            cache->hint = from[n - 1];
            cache->hintSeq = m_IndexSeq.load(std::memory_order_relaxed);
        }
    }
    for (unsigned k = 0; k < n; ++k)
        cache->entries[n - 1 - k] = {static_cast<char*>(got[k]), from[k]};
    cache->count.store(n, std::memory_order_relaxed);
    return n;
}

inline void BlockPool::CachedFree(Cache* cache, void* p)
{
    // Most releases fall in the block of the previous one, and no block has
    // come or gone since.
    Block* b = cache->hint;
    uint64_t offset = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(b) - sizeof(Block);
    if (__builtin_expect(!b || offset >= m_BlockBytes ||
                             m_IndexSeq.load(std::memory_order_acquire) != cache->hintSeq,
                         0)) {
        b = LookupForFree(cache, p);
        if (!b)
            return;
        offset = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(b) - sizeof(Block);
    }
    const uint64_t i = m_Reciprocal ? static_cast<uint64_t>((static_cast<unsigned __int128>(offset) * m_Reciprocal) >> 64)
                                    : offset / m_ElementSize;
    char* element = ElementArea(b) + i * m_ElementSize;
    ZeroElement(element, m_ElementSize);
    unsigned n = cache->count.load(std::memory_order_relaxed);
    if (__builtin_expect(n == Cache::Capacity, 0)) {
        Flush(cache, Cache::Capacity - Cache::Refill);
        n = Cache::Capacity - Cache::Refill;
    }
    cache->entries[n] = {element, b};
    cache->count.store(n + 1, std::memory_order_relaxed);
}

// The block of p for a cached release; null when p is none of the pool's,
// after giving it to the C heap.
BlockPool::Block* BlockPool::LookupForFree(Cache* cache, void* p)
{
    Block* b = nullptr;
    const int found = LookupUnlocked(cache, p, &b);
    if (found < 0) {
        // Blocks kept coming and going: look under the lock.
        Guard guard(*this);
        b = FindBlock(p);
    }
    if (!b && !BlockArena::Owns(p))
        std::free(p);
    return b;
}

void BlockPool::Flush(Cache* cache, unsigned keep)
{
    const unsigned n = cache->count.load(std::memory_order_relaxed);
    if (n <= keep)
        return;
    const unsigned out = n - keep;
    // Lowered first, so that GetUsedCount never counts these twice.
    cache->count.store(keep, std::memory_order_relaxed);
    {
        Guard guard(*this);
        // A cache's releases mostly come in runs into one block: the block
        // takes its place in the tree once, after the last of its run. Only
        // that last place is ever read (a block emptied on the way is taken
        // out of the tree whatever its place), so the pool ends as after
        // placing the block at each release.
        const Cache::Entry* entries = cache->entries;
        for (unsigned k = 0; k < out; ++k)
            ReleaseLocked(entries[k].block, entries[k].element,
                          k + 1 == out || entries[k + 1].block != entries[k].block);
    }
    std::memmove(cache->entries, cache->entries + out, keep * sizeof(Cache::Entry));
}

bool BlockPool::Contains(const void* p)
{
    Guard guard(*this);
    return FindBlock(p) != nullptr;
}

unsigned long BlockPool::GetBlockCount()
{
    // The caller's own releases reach their blocks first, so that blocks it
    // emptied are gone as they would be without a cache.
    if (Cache* cache = ReadyCache())
        Flush(cache, 0);
    Guard guard(*this);
    return m_Blocks.m_Count;
}

unsigned long BlockPool::GetUsedCount()
{
    std::lock_guard<std::mutex> registry(Registry());
    Guard guard(*this);
    long used = 0;
    for (unsigned long i = 0; i < m_Blocks.m_Count; ++i)
        used += static_cast<Block*>(m_Blocks.m_Slots[m_Blocks.m_Start + i])->used;
    for (const Cache* c = m_Caches; c; c = c->next)
        used -= c->count.load(std::memory_order_relaxed);
    return used > 0 ? static_cast<unsigned long>(used) : 0;
}

// ---------------------------------------------------------------------------
// Size classes

namespace {

enum { SizeClassCount = 7 };
const unsigned int SizeClassBytes[SizeClassCount] = {4, 8, 12, 16, 32, 64, 128};

// The pool index for a size, or -1 for the C heap.
inline int SizeClassOf(unsigned int size)
{
    if (size == 0)
        return -1;
    if (size <= 16)
        return static_cast<int>((size - 1) / 4);
    if (size % 4 != 0)
        return -1;
    if (size >= 20 && size <= 32)
        return 4;
    if (size >= 36 && size <= 64)
        return 5;
    if (size >= 88 && size <= 128)
        return 6;
    return -1;
}

BlockPool& SizeClassPool(int index)
{
    static BlockPool pools[SizeClassCount] = {
        {SizeClassBytes[0], 1024}, {SizeClassBytes[1], 1024}, {SizeClassBytes[2], 1024},
        {SizeClassBytes[3], 1024}, {SizeClassBytes[4], 1024}, {SizeClassBytes[5], 1024},
        {SizeClassBytes[6], 1024}};
    // Slot arrays and work records come and go in runs on one thread. Through
    // the lock, a class whose last element came back would free its only
    // block, and take a new one from the C heap with the next allocation;
    // the thread's cache keeps a few elements instead.
    static const bool cached = [] {
        for (BlockPool& pool : pools)
            pool.CacheFromStart();
        return true;
    }();
    (void)cached;
    return pools[index];
}

BlockPool& FirstSizeClassPool()
{
    return SizeClassPool(0);
}

// The pools come into being before the library's other static objects (and
// so are destroyed after them), whatever those allocate while starting.
VtnBlockPoolDetail::EarlyPool s_SizeClassPools __attribute__((init_priority(101)))(&FirstSizeClassPool);

}  // namespace

void* BlockPoolAlloc(unsigned int size)
{
    if (size == 0)
        return nullptr;
    int c = SizeClassOf(size);
    void* p = c < 0 ? std::malloc(size) : SizeClassPool(c).Alloc();
    if (!p)
        throw E_NotEnoughMemory();
    return p;
}

void BlockPoolFree(unsigned int size, void* p)
{
    if (!p)
        return;
    int c = SizeClassOf(size);
    if (c < 0)
        std::free(p);
    else
        SizeClassPool(c).Free(p);
}

BlockPool* BlockPoolForSize(unsigned int size)
{
    int c = SizeClassOf(size);
    return c < 0 ? nullptr : &SizeClassPool(c);
}

// ---------------------------------------------------------------------------
// Class operators

namespace VtnBlockPoolDetail {

void* PoolNew(BlockPool& pool, std::size_t size)
{
    // A derived class without a pool of its own inherits these operators;
    // its objects do not fit an element and come from the C heap, which the
    // pool's Free accepts.
    void* p = size <= pool.GetElementSize() ? pool.Alloc() : std::malloc(size);
    if (!p)
        throw E_NotEnoughMemory();
    return p;
}

void PoolDelete(BlockPool& pool, void* p)
{
    if (p)
        pool.Free(p);
}

void* HeapNew(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw E_NotEnoughMemory();
    return p;
}

void HeapDelete(void* p)
{
    std::free(p);
}

}  // namespace VtnBlockPoolDetail
