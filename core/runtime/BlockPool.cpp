#include "core/runtime/BlockPool.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "core/runtime/E_Exception.h"

// The header is padded to 16 bytes so that the element area keeps the C
// heap's alignment.
struct alignas(16) BlockPool::Block {
    int32_t used;       // elements handed out
    int32_t firstFree;  // next element to hand out; -1 while the block is full
    int32_t position;   // in the block table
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

// Elements are small: word stores inline beat a call to memset.
inline void ZeroElement(char* element, unsigned long size)
{
    const uint64_t zero = 0;
    unsigned long i = 0;
    for (; i + 8 <= size; i += 8)
        std::memcpy(element + i, &zero, 8);
    for (; i < size; ++i)
        element[i] = 0;
}

class PoolGuard {
public:
    explicit PoolGuard(BlockPoolLock& lock) : m_Lock(lock) { m_Lock.Enter(); }
    ~PoolGuard() { m_Lock.Leave(); }
    PoolGuard(const PoolGuard&) = delete;
    PoolGuard& operator=(const PoolGuard&) = delete;

private:
    BlockPoolLock& m_Lock;
};

}  // namespace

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
      m_Current(nullptr),
      m_LastFreed(nullptr),
      m_ByAddress(nullptr),
      m_ByAddressCapacity(0),
      m_NotFull(0),
      m_TreeKey(nullptr),
      m_TreeBest(nullptr),
      m_TreeLeaves(0)
{
    m_BlockBytes = m_ElementSize * m_PerBlock;
}

BlockPool::~BlockPool()
{
    for (unsigned long i = 0; i < m_Blocks.m_Count; ++i)
        std::free(m_Blocks.m_Slots[m_Blocks.m_Start + i]);
    m_Blocks.Clear();
    std::free(m_ByAddress);
    std::free(m_TreeKey);
    std::free(m_TreeBest);
}

char* BlockPool::ElementArea(Block* block) const
{
    return reinterpret_cast<char*>(block) + sizeof(Block);
}

BlockPool::Block* BlockPool::FindBlock(const void* p) const
{
    const char* a = static_cast<const char*>(p);
    if (m_LastFreed) {
        const char* area = ElementArea(m_LastFreed);
        if (area <= a && a < area + m_BlockBytes)
            return m_LastFreed;
    }
    // The blocks never overlap, so the only candidate is the last block
    // starting at or below the address.
    unsigned long lo = 0;
    unsigned long hi = m_Blocks.m_Count;
    while (lo < hi) {
        unsigned long mid = lo + (hi - lo) / 2;
        if (reinterpret_cast<const char*>(m_ByAddress[mid]) <= a)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == 0)
        return nullptr;
    Block* block = m_ByAddress[lo - 1];
    const char* area = ElementArea(block);
    if (area <= a && a < area + m_BlockBytes)
        return block;
    return nullptr;
}

BlockPool::Block* BlockPool::BlockAt(long position) const
{
    return static_cast<Block*>(m_Blocks.m_Slots[m_Blocks.m_Start + static_cast<unsigned long>(position)]);
}

bool BlockPool::TreeBetter(int32_t a, int32_t b) const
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

void BlockPool::TreeSet(long position, int32_t key)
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
    unsigned long n = m_Blocks.m_Count;  // blocks indexed so far
    if (n + 1 > m_ByAddressCapacity) {
        unsigned long capacity = m_ByAddressCapacity ? m_ByAddressCapacity * 2 : 16;
        Block** grown = static_cast<Block**>(std::realloc(m_ByAddress, capacity * sizeof(Block*)));
        if (!grown)
            return false;
        m_ByAddress = grown;
        m_ByAddressCapacity = capacity;
    }
    unsigned long i = n;
    while (i > 0 && m_ByAddress[i - 1] > block) {
        m_ByAddress[i] = m_ByAddress[i - 1];
        --i;
    }
    m_ByAddress[i] = block;
    return true;
}

void BlockPool::IndexRemove(Block* block)
{
    unsigned long n = m_Blocks.m_Count + 1;  // the block has left the table already
    unsigned long i = 0;
    while (i < n && m_ByAddress[i] != block)
        ++i;
    if (i < n)
        std::memmove(m_ByAddress + i, m_ByAddress + i + 1, (n - i - 1) * sizeof(Block*));
}

void* BlockPool::Alloc()
{
    PoolGuard guard(m_Lock);
    return AllocLocked();
}

unsigned long BlockPool::AllocSeveral(void** out, unsigned long count)
{
    PoolGuard guard(m_Lock);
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
    Block* b = static_cast<Block*>(std::malloc(sizeof(Block) + m_BlockBytes));
    if (!b)
        return nullptr;
    if (!IndexInsert(b)) {
        std::free(b);
        return nullptr;
    }
    try {
        m_Blocks.RecordNewElm_I(b, 0);
    } catch (...) {
        IndexRemove(b);
        std::free(b);
        return nullptr;
    }
    b->position = static_cast<int32_t>(m_Blocks.m_Count - 1);
    return b;
}

void* BlockPool::AllocLocked()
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

void BlockPool::Free(void* p)
{
    PoolGuard guard(m_Lock);
    Block* b = FindBlock(p);
    if (!b) {
        std::free(p);
        return;
    }
    char* area = ElementArea(b);
    char* element = static_cast<char*>(p);
    int32_t i = static_cast<int32_t>((element - area) / static_cast<long>(m_ElementSize));
    // Hand back the element's own start even when p points inside it.
    element = area + static_cast<unsigned long>(i) * m_ElementSize;
    ZeroElement(element, m_ElementSize);
    bool wasFull = static_cast<unsigned long>(b->used) == m_PerBlock;
    // A block that was full keeps the zero: its chain then has one member,
    // whose link is never read because taking it fills the block again.
    if (!wasFull)
        WriteLink(element, b->firstFree);
    else
        ++m_NotFull;
    --b->used;
    b->firstFree = i;
    m_LastFreed = b;
    if (b != m_Current && b->used > 0)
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
        std::free(b);
        --m_NotFull;
        m_LastFreed = nullptr;
        if (m_Current == b)
            m_Current = ChooseCurrent();
    }
}

bool BlockPool::Contains(const void* p)
{
    PoolGuard guard(m_Lock);
    return FindBlock(p) != nullptr;
}

unsigned long BlockPool::GetBlockCount()
{
    PoolGuard guard(m_Lock);
    return m_Blocks.m_Count;
}

unsigned long BlockPool::GetUsedCount()
{
    PoolGuard guard(m_Lock);
    unsigned long used = 0;
    for (unsigned long i = 0; i < m_Blocks.m_Count; ++i)
        used += static_cast<Block*>(m_Blocks.m_Slots[m_Blocks.m_Start + i])->used;
    return used;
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
