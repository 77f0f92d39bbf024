#pragma once
// Block pools: fixed-size elements carved from large C-heap blocks, with a
// free list threaded through each block (blocks from 256 KiB up come from
// huge-page slabs instead, see BlockSlabs). Geometry code creates and destroys
// millions of small objects; a pool hands one out with a lock, two reads and
// two writes, and costs no per-element header.
//
// While one thread at a time uses a pool, every allocation and release goes
// through the pool's lock and the order in which elements are handed out is
// the one described below; the size-class pools behind the slot arrays and
// work records, and pools switched by CacheFromStart (mesh vertices,
// triangles, loop nodes and contour rings), are the exception, and cache
// from the start. Once two
// threads have met at the lock, each
// thread keeps a small cache of elements in front of it: a release puts the
// element (cleared) into the releasing thread's cache and an allocation
// takes the most recently cached one, so the lock is taken once for a run
// of elements instead of once for each. Cached elements count as free in
// GetUsedCount; their blocks stay until the cache passes them back (when it
// overflows, when its thread ends, and, for the calling thread's cache,
// when GetBlockCount is asked).
//
// Giving a class a pool of its own takes one line in its class body and one
// line in its source file:
//
//     // GVector3.h
//     class VTNCORE_API GVector3 {
//         VTN_BLOCKPOOL_CLASS(GVector3)
//     public:
//         ...
//     };
//
//     // GVector3.cpp
//     VTN_BLOCKPOOL_DEFINE(GVector3, 1024)
//
// VTN_BLOCKPOOL_CLASS declares the class operator new and delete (single
// object: from and to the class pool; array and debug forms: C heap; every
// failure raises E_NotEnoughMemory) and the accessor GetBlockPool(), which a
// deallocator serving several pooled classes asks with Contains().
// VTN_BLOCKPOOL_DEFINE defines them, with the given number of elements per
// block (1024 for most classes, 10000 for the two most numerous mesh
// classes); it takes qualified names (VoxOcUtil3D::Node).
// VTN_BLOCKPOOL_DEFINE_CACHED does the same for a pool that caches per
// thread from the start (CacheFromStart), for classes made and dropped one
// at a time by the hundred thousand on one thread. The class macro
// leaves the access public, so write the class's own access specifier after
// it. The pool is created when the library loads, before any other
// static object of the library, and freed after all of them.
//
// The pool must live in the library's own source, never in an inline
// function: each shared object would otherwise get a pool of its own, and an
// object made in one library and deleted in another would be freed wrongly.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/runtime/TableSimpleStd.h"
#include "core/runtime/VtnCoreApi.h"

// The lock of one pool. A pool never calls back into itself, so it needs no
// re-entrance, and its critical sections are a few dozen instructions. The
// lock is a flag: taking it free is one atomic exchange and leaving it a
// plain store, both inline. Once other threads exist, atomic operations are
// most of the cost of an allocation: a mutex needs one to take it and one to
// leave it, this lock only the first, which puts the pool on a par with the
// C heap. A thread that finds
// the flag set spins briefly, then yields, then naps, so that a holder that
// lost its processor gets it back.
class VTNCORE_API BlockPoolLock {
public:
    BlockPoolLock() = default;
    BlockPoolLock(const BlockPoolLock&) = delete;
    BlockPoolLock& operator=(const BlockPoolLock&) = delete;

    void Enter()
    {
        if (m_Held.exchange(true, std::memory_order_acquire))
            EnterContended();
    }
    // Takes the lock when it is free; false, without waiting, when it is held.
    bool TryEnter() { return !m_Held.exchange(true, std::memory_order_acquire); }
    void Leave() { m_Held.store(false, std::memory_order_release); }

private:
    void EnterContended();

    std::atomic<bool> m_Held{false};
};

// The pool's own helpers stay inside the library, so that its calls to them
// are direct.
#define VTN_POOL_LOCAL __attribute__((visibility("hidden")))

class BlockSlabs;
class VtnThreadFunc;

class VTNCORE_API BlockPool {
public:
    // elementSize is raised to 4 and perBlock to 128 when smaller.
    BlockPool(unsigned long elementSize, unsigned long perBlock);
    // Frees every block, whether its elements were given back or not.
    ~BlockPool();
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    // One element, or null when the C heap cannot supply a new block (the
    // pool is then unchanged). A new element is not cleared; a recycled one
    // is zero except its first four bytes.
    void* Alloc();
    // The elements of count successive Alloc calls, into out, under one
    // lock; a run of whole new blocks is handed out without going through
    // their free lists. In a pool of large blocks the memory of those blocks
    // is first written on the worker pool (before the lock is taken), so
    // that the fresh pages are faulted there rather than one block after
    // another on the calling thread; memory Prefault readied serves those
    // blocks first. Returns how many were allocated: fewer
    // than count only when the C heap could not supply a block.
    unsigned long AllocSeveral(void** out, unsigned long count);
    // Makes room for count more elements: the whole blocks that the free
    // room of the pool (and of earlier calls) does not cover get their
    // memory now, and a worker faults its
    // pages in the background (what the memory holds does not change), so
    // that a long run of single allocations finds the pages of its new
    // blocks present instead of faulting them one after another. New blocks
    // take that memory first, in the order they would have got it anyway.
    // Pools of small blocks, and calls from a worker, do nothing.
    void Prefault(unsigned long count);
    // Gives back the memory Prefault readied that no block has taken yet,
    // once the background faulting has ended. The destructor does it too.
    void ReleasePrefaulted();
    // Gives an element back. An address in none of the pool's blocks is
    // passed to the C heap's free, so a pool accepts C-heap memory.
    void Free(void* p);
    // Whether the address lies in one of the pool's blocks.
    bool Contains(const void* p);
    // Puts per-thread caches in front of the pool from the next call on, as
    // if threads had already met at its lock (there is no way back). For
    // classes made and freed by the million on one thread, where the lock
    // would be taken for every element; the elements are then handed out in
    // the caches' order rather than the one-thread order described above.
    void CacheFromStart() { m_CacheSlot.store(m_Id, std::memory_order_relaxed); }

    unsigned long GetElementSize() const { return m_ElementSize; }
    unsigned long GetPerBlock() const { return m_PerBlock; }
    // Read-only diagnostics: blocks held, and elements handed out in them.
    unsigned long GetBlockCount();
    unsigned long GetUsedCount();

private:
    struct Block;
    struct Guard;
    struct AddressIndex;
    friend struct BlockPoolThreadCaches;

    // One thread's cache of one pool. Only its thread touches the entries;
    // the count is also read by GetUsedCount, the pool and the links by
    // whoever holds the registry lock. What every cached call reads comes
    // first.
    struct Cache {
        enum { Capacity = 64, Refill = 32 };
        // hintSeq while there is no hint: the index change count never
        // gets there.
        static constexpr unsigned long NoHint = ~0ul;
        struct Entry {
            char* element;
            Block* block;
        };

        std::atomic<BlockPool*> pool;  // null while the cache serves no pool
        std::atomic<unsigned> count;
        // The block of the last address looked up, valid while the index
        // change count still reads hintSeq.
        Block* hint;
        unsigned long hintSeq;
        Cache* next;  // in the pool's list
        Cache* prev;
        Entry entries[Capacity];
    };

    // The block header: elements start this far into a block.
    static constexpr unsigned long HeaderBytes = 64;
    // Clears an element (size 4 at least) with a few wide stores.
    static void ZeroElement(char* element, unsigned long size);

    VTN_POOL_LOCAL void* AllocLocked();
    VTN_POOL_LOCAL unsigned long AllocSeveralLocked(void** out, unsigned long count);
    VTN_POOL_LOCAL Block* NewBlock();
    // The memory of a block: a slab slot for large blocks, else the C heap.
    VTN_POOL_LOCAL void* BlockMemory();
    VTN_POOL_LOCAL void FreeBlockMemory(Block* block);
    // Slab slots for the whole new blocks of a run of count, faulted on the
    // workers; BlockMemory hands them out first while m_Ready is set.
    VTN_POOL_LOCAL void PrepareBlocks(unsigned long count, std::vector<void*>& ready);
    VTN_POOL_LOCAL char* ElementArea(Block* block) const;
    // The element holding address p of block.
    VTN_POOL_LOCAL long ElementIndex(const Block* block, const void* p) const;
    VTN_POOL_LOCAL Block* FindBlock(const void* p) const;
    VTN_POOL_LOCAL Block* ChooseCurrent();
    VTN_POOL_LOCAL bool IndexInsert(Block* block);
    VTN_POOL_LOCAL void IndexRemove(Block* block);
    VTN_POOL_LOCAL Block* BlockAt(long position) const;
    // The candidate tree: one leaf per position of the block table, keyed by
    // the used count of a block that could become current (not full, not
    // current) or -1; each inner node names its subtree's best leaf (largest
    // key, leftmost on a tie), so the choice of a new current block is read
    // at the root instead of found by a scan.
    VTN_POOL_LOCAL bool TreeReserve(unsigned long count);
    VTN_POOL_LOCAL void TreeSet(long position, int32_t key);
    VTN_POOL_LOCAL bool TreeBetter(int32_t a, int32_t b) const;

    // The calling thread's cache of this pool when it has one already, else
    // null: the few instructions every cached call starts with.
    Cache* ReadyCache();
    // Alloc and Free when the cache cannot serve the call at once (called
    // from the inline quick paths, so not local to the library).
    void* AllocSlow();
    void FreeSlow(void* p);
    // Alloc and Free through the lock.
    VTN_POOL_LOCAL void* AllocDirect();
    VTN_POOL_LOCAL void FreeDirect(void* p);
    // Takes the lock; a wait there switches the pool to per-thread caches.
    VTN_POOL_LOCAL void EnterLock();
    // Gives back a cleared element of block (lock held).
    // place false leaves the block's place in the tree of blocks to a later
    // release into the same block (a run of a cache's releases).
    VTN_POOL_LOCAL void ReleaseLocked(Block* block, char* element, bool place = true);
    // The calling thread's cache of this pool, or null when it has none and
    // cannot get one (then the lock serves every call).
    VTN_POOL_LOCAL Cache* LocalCache();
    VTN_POOL_LOCAL Cache* AttachCache();
    VTN_POOL_LOCAL void* CachedAlloc(Cache* cache);
    VTN_POOL_LOCAL unsigned Refill(Cache* cache);
    VTN_POOL_LOCAL void CachedFree(Cache* cache, void* p);
    VTN_POOL_LOCAL Block* LookupForFree(Cache* cache, void* p);
    // Passes the oldest cached elements back to their blocks, keeping keep.
    VTN_POOL_LOCAL void Flush(Cache* cache, unsigned keep);
    // The block holding p, read without the lock: 1 with *block set, 0 when
    // p is in no block, -1 when the blocks kept changing while looking.
    VTN_POOL_LOCAL int LookupUnlocked(Cache* cache, const void* p, Block** block) const;

    TableSimpleStd m_Blocks;        // in creation order (C heap, never a pool)
    unsigned long m_PerBlock;
    unsigned long m_BlockBytes;     // element size x per block
    unsigned long m_ElementSize;
    // 2^64 / element size rounded up: the index of an offset below 2^32 is
    // the high word of their product, which spares a division.
    uint64_t m_Reciprocal;
    Block* m_Current;               // allocations take from it; null when none has room
    Block* m_LastFreed;             // first candidate when looking an address up
    BlockPoolLock m_Lock;

    // Blocks sorted by address, so that finding the block of an address
    // costs a bisection however many blocks there are. Threads with a cache
    // read it without the lock: a change is bracketed by two increments of
    // m_IndexSeq (odd while it lasts), and an index that grows leaves its
    // predecessor readable until the pool ends.
    std::atomic<AddressIndex*> m_Index;
    std::atomic<unsigned long> m_Indexed;   // blocks in the index
    std::atomic<unsigned long> m_IndexSeq;
    // Blocks with room: when none has, choosing a new current block is free.
    unsigned long m_NotFull;

    int32_t* m_TreeKey;    // per leaf
    int32_t* m_TreeBest;   // per inner node 1 .. leaves - 1: a leaf
    unsigned long m_TreeLeaves;  // a power of two, or 0 before the first block

    // m_Id once threads have met at the lock (caches in use), NoCacheSlot
    // before: a cached call tests one word for both.
    std::atomic<unsigned long> m_CacheSlot;
    unsigned long m_Id;             // slot of this pool in each thread's caches
    // m_BlockBytes when an element's index can be found by m_Reciprocal,
    // else 0, which sends every release past the quick path.
    unsigned long m_QuickBytes;
    Cache* m_Caches;                // the threads' caches of this pool
    BlockSlabs* m_Slabs;            // null while blocks come from the C heap
    // Block memory prepared by AllocSeveral (lock held while set).
    void* const* m_Ready;
    unsigned long m_ReadyCount;
    unsigned long m_ReadyNext;
    // Slab slots readied by Prefault (lock held), taken from m_KeptNext on,
    // and the background tasks faulting them (the caller's thread only).
    std::vector<void*> m_Kept;
    unsigned long m_KeptNext;
    std::vector<VtnThreadFunc*> m_PrefaultTasks;
};

// The calling thread's caches by pool slot (BlockPool::m_Id), reached by
// the inline quick paths of Alloc and Free. Trivially constructed and
// destroyed, so that reaching it costs one access to thread storage; a
// Reaper, made with the first cache, gives the caches back at thread end.
struct VTNCORE_API BlockPoolThreadCaches {
    BlockPool::Cache** slots;  // a slot without a cache holds &none
    unsigned long size;
    bool ended;  // the thread is ending: no new caches

    static void Release();
    // Serves no pool, so that a slot can be read without a test for null.
    static BlockPool::Cache none;

    struct Reaper {
        ~Reaper() { Release(); }
    };
};

// One object per process, defined in the library. The library is linked,
// never loaded late, so its thread storage sits at a fixed offset and
// reaching it needs no call.
extern VTNCORE_API __thread BlockPoolThreadCaches t_BlockPoolCaches __attribute__((tls_model("initial-exec")));

// The quick paths: a cache hit costs a few loads and stores, without a call
// into the library.

inline BlockPool::Cache* BlockPool::ReadyCache()
{
    const unsigned long slot = m_CacheSlot.load(std::memory_order_relaxed);
    // The thread storage is named directly, not through a reference: g++ 12
    // with -fsanitize=null tests a reference to it for null after an lea,
    // which sets no flags, and reports a null object on a stale flag.
    if (slot < t_BlockPoolCaches.size) {
        Cache* c = t_BlockPoolCaches.slots[slot];
        if (c->pool.load(std::memory_order_relaxed) == this)
            return c;
    }
    return nullptr;
}

inline void BlockPool::ZeroElement(char* element, unsigned long size)
{
    // The stores from the end may overlap those from the start, so that
    // every size up to 64 bytes takes at most four stores and no loop;
    // larger ones add a store for each further 16 bytes.
    const uint64_t zero[2] = {0, 0};
    if (size >= 16) {
        std::memcpy(element, zero, 16);
        std::memcpy(element + size - 16, zero, 16);
        if (size > 32) {
            std::memcpy(element + 16, zero, 16);
            std::memcpy(element + size - 32, zero, 16);
            // The compiler would make this loop a call to memset: the empty
            // statement hides the pattern.
            for (unsigned long i = 32; i < size - 32; i += 16) {
                std::memcpy(element + i, zero, 16);
                __asm__("" : "+r"(i));
            }
        }
    } else if (size >= 8) {
        std::memcpy(element, zero, 8);
        std::memcpy(element + size - 8, zero, 8);
    } else {
        std::memcpy(element, zero, 4);
        std::memcpy(element + size - 4, zero, 4);
    }
}

inline void* BlockPool::Alloc()
{
    if (Cache* cache = ReadyCache()) {
        const unsigned n = cache->count.load(std::memory_order_relaxed);
        if (__builtin_expect(n != 0, 1)) {
            cache->count.store(n - 1, std::memory_order_relaxed);
            return cache->entries[n - 1].element;
        }
    }
    return AllocSlow();
}

inline void BlockPool::Free(void* p)
{
    // Most releases fall in the block of the previous one, no block has come
    // or gone since, and the cache has room.
    if (Cache* cache = ReadyCache()) {
        Block* b = cache->hint;
        const uint64_t offset = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(b) - HeaderBytes;
        const unsigned n = cache->count.load(std::memory_order_relaxed);
        if (__builtin_expect(offset < m_QuickBytes && n < Cache::Capacity &&
                                 m_IndexSeq.load(std::memory_order_acquire) == cache->hintSeq,
                             1)) {
            // The element's own start, even when p points inside it.
            const uint64_t i = static_cast<uint64_t>((static_cast<unsigned __int128>(offset) * m_Reciprocal) >> 64);
            char* element = reinterpret_cast<char*>(b) + HeaderBytes + i * m_ElementSize;
            ZeroElement(element, m_ElementSize);
            cache->entries[n] = {element, b};
            cache->count.store(n + 1, std::memory_order_relaxed);
            return;
        }
    }
    FreeSlow(p);
}

// Allocation by size through the size classes of 4, 8, 12, 16, 32, 64 and
// 128 bytes; other sizes go to the C heap. Null for size 0; raises
// E_NotEnoughMemory when no memory is left.
VTNCORE_API void* BlockPoolAlloc(unsigned int size);
// Gives back memory from BlockPoolAlloc; size must be the size allocated.
// Does nothing for a null pointer.
VTNCORE_API void BlockPoolFree(unsigned int size, void* p);
// Read-only diagnostic: the size-class pool serving size, or null when that
// size goes to the C heap.
VTNCORE_API BlockPool* BlockPoolForSize(unsigned int size);

namespace VtnBlockPoolDetail {
// Operators behind VTN_BLOCKPOOL_CLASS.
VTNCORE_API void* PoolNew(BlockPool& pool, std::size_t size);
VTNCORE_API void PoolDelete(BlockPool& pool, void* p);
VTNCORE_API void* HeapNew(std::size_t size);
VTNCORE_API void HeapDelete(void* p);
// Creates a pool at load time, ahead of the library's other static objects;
// with cached, the pool caches per thread from then on.
struct VTNCORE_API EarlyPool {
    explicit EarlyPool(BlockPool& (*get)(), bool cached = false)
    {
        BlockPool& pool = get();
        if (cached)
            pool.CacheFromStart();
    }
};
}  // namespace VtnBlockPoolDetail

#define VTN_BLOCKPOOL_CLASS(Class)                                              \
public:                                                                         \
    static BlockPool& GetBlockPool();                                           \
    static void* operator new(std::size_t size);                                \
    static void operator delete(void* p);                                       \
    static void* operator new[](std::size_t size);                              \
    static void operator delete[](void* p);                                     \
    static void* operator new(std::size_t size, const char* file, int line);    \
    static void operator delete(void* p, const char* file, int line);           \
    static void* operator new(std::size_t, void* place) { return place; }       \
    static void operator delete(void*, void*) {}

#define VTN_BLOCKPOOL_DEFINE(Class, perBlock) VTN_BLOCKPOOL_DEFINE_POOL(Class, perBlock, false)
#define VTN_BLOCKPOOL_DEFINE_CACHED(Class, perBlock) VTN_BLOCKPOOL_DEFINE_POOL(Class, perBlock, true)

#define VTN_BLOCKPOOL_DEFINE_POOL(Class, perBlock, cached)                      \
    BlockPool& Class::GetBlockPool()                                            \
    {                                                                           \
        static BlockPool pool(sizeof(Class), (perBlock));                       \
        return pool;                                                            \
    }                                                                           \
    void* Class::operator new(std::size_t size)                                 \
    {                                                                           \
        return VtnBlockPoolDetail::PoolNew(GetBlockPool(), size);               \
    }                                                                           \
    void Class::operator delete(void* p)                                        \
    {                                                                           \
        VtnBlockPoolDetail::PoolDelete(GetBlockPool(), p);                      \
    }                                                                           \
    void* Class::operator new[](std::size_t size)                               \
    {                                                                           \
        return VtnBlockPoolDetail::HeapNew(size);                               \
    }                                                                           \
    void Class::operator delete[](void* p) { VtnBlockPoolDetail::HeapDelete(p); } \
    void* Class::operator new(std::size_t size, const char*, int)               \
    {                                                                           \
        return VtnBlockPoolDetail::HeapNew(size);                               \
    }                                                                           \
    void Class::operator delete(void* p, const char*, int)                      \
    {                                                                           \
        VtnBlockPoolDetail::HeapDelete(p);                                      \
    }                                                                           \
    static VtnBlockPoolDetail::EarlyPool VTN_BLOCKPOOL_NAME(__COUNTER__)        \
        __attribute__((init_priority(101)))(&Class::GetBlockPool, (cached));

// Classes without a pool of their own that allocate through the size
// classes (BlockPoolAlloc): VTN_SIZECLASS_CLASS(Class) in the class body,
// VTN_SIZECLASS_DEFINE(Class) in its source. The sized delete gives the
// memory back to the class it came from; the debug form of new (file, line)
// allocates the same way.
#define VTN_SIZECLASS_CLASS(Class)                                              \
public:                                                                         \
    static void* operator new(std::size_t size);                                \
    static void operator delete(void* p, std::size_t size);                     \
    static void* operator new(std::size_t size, const char* file, int line);    \
    static void operator delete(void* p, const char* file, int line);

#define VTN_SIZECLASS_DEFINE(Class)                                             \
    void* Class::operator new(std::size_t size)                                 \
    {                                                                           \
        return BlockPoolAlloc(static_cast<unsigned int>(size));                 \
    }                                                                           \
    void Class::operator delete(void* p, std::size_t size)                      \
    {                                                                           \
        BlockPoolFree(static_cast<unsigned int>(size), p);                      \
    }                                                                           \
    void* Class::operator new(std::size_t size, const char*, int)               \
    {                                                                           \
        return BlockPoolAlloc(static_cast<unsigned int>(size));                 \
    }                                                                           \
    void Class::operator delete(void* p, const char*, int)                      \
    {                                                                           \
        BlockPoolFree(sizeof(Class), p);                                        \
    }

#define VTN_BLOCKPOOL_NAME2(n) s_VtnEarlyPool_##n
#define VTN_BLOCKPOOL_NAME(n) VTN_BLOCKPOOL_NAME2(n)
