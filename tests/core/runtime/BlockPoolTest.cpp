#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/runtime/BlockPool.h"
#include "core/runtime/E_Exception.h"

namespace {

char* At(void* p)
{
    return static_cast<char*>(p);
}

}  // namespace

TEST(BlockPool, The1025thAllocationOpensASecondBlock)
{
    BlockPool pool(16, 1024);
    char* first = At(pool.Alloc());
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    EXPECT_EQ(At(pool.Alloc()), first + 16);
    for (int i = 2; i < 1024; ++i)
        ASSERT_EQ(At(pool.Alloc()), first + 16 * i);
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    void* second = pool.Alloc();
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    EXPECT_FALSE(At(second) >= first && At(second) < first + 16 * 1024);
    EXPECT_EQ(pool.GetUsedCount(), 1025u);
}

TEST(BlockPool, ConstructorRaisesElementSizeAndBlockLength)
{
    BlockPool pool(2, 10);
    EXPECT_EQ(pool.GetElementSize(), 4u);
    EXPECT_EQ(pool.GetPerBlock(), 128u);
    for (int i = 0; i < 128; ++i)
        pool.Alloc();
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    pool.Alloc();
    EXPECT_EQ(pool.GetBlockCount(), 2u);
}

TEST(BlockPool, FreedElementsAreReusedLastFreedFirstAndCleared)
{
    BlockPool pool(16, 128);
    std::vector<char*> e;
    for (int i = 0; i < 10; ++i)
        e.push_back(At(pool.Alloc()));
    std::memset(e[3], 0xAB, 16);
    std::memset(e[5], 0xAB, 16);
    pool.Free(e[3]);
    pool.Free(e[5]);
    char* again = At(pool.Alloc());
    EXPECT_EQ(again, e[5]);
    // A recycled element is zero past its first word (the free-list link).
    for (int b = 4; b < 16; ++b)
        EXPECT_EQ(again[b], 0) << b;
    EXPECT_EQ(At(pool.Alloc()), e[3]);
    EXPECT_EQ(At(pool.Alloc()), e[0] + 16 * 10);  // then the untouched tail
    EXPECT_EQ(pool.GetUsedCount(), 11u);
}

TEST(BlockPool, EmptiedBlockReturnsToTheHeap)
{
    BlockPool pool(8, 1024);
    std::vector<void*> a;
    for (int i = 0; i < 1024; ++i)
        a.push_back(pool.Alloc());
    char* b0 = At(pool.Alloc());
    ASSERT_EQ(pool.GetBlockCount(), 2u);
    for (void* p : a)
        pool.Free(p);
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    EXPECT_FALSE(pool.Contains(a[0]));
    EXPECT_TRUE(pool.Contains(b0));
    EXPECT_EQ(At(pool.Alloc()), b0 + 8);

    // Emptying the current block too leaves no block; the next allocation
    // starts a new one at its element 0.
    pool.Free(b0 + 8);
    pool.Free(b0);
    EXPECT_EQ(pool.GetBlockCount(), 0u);
    EXPECT_EQ(pool.GetUsedCount(), 0u);
    void* fresh = pool.Alloc();
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    pool.Free(fresh);
}

// A free does not make its block current: allocations fill the current block
// first, then move to the fullest block that has room.
TEST(BlockPool, FreeInAFullBlockWaitsUntilTheCurrentBlockFills)
{
    BlockPool pool(16, 128);
    std::vector<char*> a;
    for (int i = 0; i < 128; ++i)
        a.push_back(At(pool.Alloc()));
    pool.Free(a[5]);
    char* b = At(pool.Alloc());
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    EXPECT_NE(b, a[5]);
    for (int i = 1; i < 128; ++i)
        ASSERT_EQ(At(pool.Alloc()), b + 16 * i);
    EXPECT_EQ(At(pool.Alloc()), a[5]);
    pool.Alloc();
    EXPECT_EQ(pool.GetBlockCount(), 3u);
}

TEST(BlockPool, NextCurrentBlockIsTheFullestWithRoom)
{
    BlockPool pool(4, 128);
    std::vector<char*> e;
    for (int i = 0; i < 3 * 128; ++i)
        e.push_back(At(pool.Alloc()));
    pool.Alloc();  // a fourth block becomes current
    // Block 0 gets 2 free elements, block 1 one, block 2 two.
    pool.Free(e[0]);
    pool.Free(e[1]);
    pool.Free(e[128 + 7]);
    pool.Free(e[256 + 1]);
    pool.Free(e[256 + 2]);
    for (int i = 1; i < 128; ++i)
        pool.Alloc();
    EXPECT_EQ(pool.GetBlockCount(), 4u);
    EXPECT_EQ(At(pool.Alloc()), e[128 + 7]);
    EXPECT_EQ(At(pool.Alloc()), e[1]);  // tie between blocks 0 and 2: table order
}

namespace {

// The pool's rules written the plain way: blocks in a table that fills the
// hole of a removed block with its last one, and a new current block found
// by a scan over the whole table.
class PoolModel {
public:
    explicit PoolModel(int perBlock) : m_Per(perBlock) {}

    // The block and element the next allocation takes; block -1: a new one.
    std::pair<int, int> Alloc()
    {
        if (m_Current < 0) {
            Block b;
            b.used = 1;
            b.firstFree = 1;
            b.link.assign(m_Per, 0);
            b.link[1 % m_Per] = -1;
            m_Blocks.push_back(b);
            m_Current = static_cast<int>(m_Blocks.size()) - 1;
            return {-1, 0};
        }
        Block& b = m_Blocks[m_Current];
        const int f = b.firstFree;
        ++b.used;
        const int block = m_Current;
        if (b.used == m_Per) {
            b.firstFree = -1;
            m_Current = Choose();
        } else if (b.link[f] == -1) {
            b.firstFree = f + 1;
            b.link[f + 1] = -1;
        } else {
            b.firstFree = b.link[f];
        }
        return {block, f};
    }

    void Free(int block, int e)
    {
        Block& b = m_Blocks[block];
        b.link[e] = b.used == m_Per ? 0 : b.firstFree;
        --b.used;
        b.firstFree = e;
        if (b.used > 0)
            return;
        const int last = static_cast<int>(m_Blocks.size()) - 1;
        const bool wasCurrent = m_Current == block;
        if (m_Current == last)
            m_Current = block;
        m_Blocks[block] = m_Blocks[last];
        m_Blocks.pop_back();
        if (wasCurrent)
            m_Current = Choose();
    }

    // The block of the same table position in the pool under test.
    int Count() const { return static_cast<int>(m_Blocks.size()); }

private:
    struct Block {
        int used = 0, firstFree = 0;
        std::vector<int> link;
    };

    int Choose() const
    {
        int best = -1;
        for (int i = 0; i < Count(); ++i)
            if (m_Blocks[i].used < m_Per && (best < 0 || m_Blocks[i].used > m_Blocks[best].used))
                best = i;
        return best;
    }

    int m_Per;
    int m_Current = -1;
    std::vector<Block> m_Blocks;
};

}  // namespace

// Small blocks come from the C heap, large ones from slabs, whose whole new
// blocks AllocSeveral faults ahead on the workers (and gives back the slots a
// partly used block made unnecessary).
class BlockPoolModel : public ::testing::TestWithParam<unsigned long> {};

INSTANTIATE_TEST_SUITE_P(HeapAndSlabBlocks, BlockPoolModel, ::testing::Values(16ul, 2048ul));

TEST_P(BlockPoolModel, RandomAllocAndFreeSingleOrSeveralChooseTheBlocksOfAFullScan)
{
    const int per = 128;
    const unsigned long size = GetParam();
    BlockPool pool(size, per);
    PoolModel model(per);
    // The element area of each model block, by table position.
    std::vector<char*> areas;
    struct Live {
        char* p;
        char* area;
        int e;
    };
    std::vector<Live> live;
    std::mt19937 rng(2026u);
    // Readied memory (Prefault) changes where blocks lie, never which
    // block an element comes from.
    std::mt19937 ahead(7u);
    for (int step = 0; step < 200000; ++step) {
        if (ahead() % 2000 == 0)
            pool.Prefault(ahead() % (40 * per));
        // Grow to some 40 blocks, then churn with a slight lean to freeing.
        const bool alloc = live.empty() || (live.size() < 5000 ? rng() % 8 != 0 : rng() % 2 == 0);
        if (alloc) {
            // Now and then a run of allocations in one call, long enough to
            // take whole new blocks at once.
            std::vector<void*> got(rng() % 40 == 0 ? 1 + rng() % 300 : 1);
            if (got.size() == 1)
                got[0] = pool.Alloc();
            else
                ASSERT_EQ(pool.AllocSeveral(got.data(), got.size()), got.size());
            for (void* q : got) {
                const auto [block, e] = model.Alloc();
                char* p = At(q);
                if (block < 0) {
                    areas.push_back(p);
                } else {
                    ASSERT_EQ(p, areas[block] + e * size) << "step " << step;
                }
                live.push_back({p, block < 0 ? p : areas[block], e});
            }
        } else {
            const std::size_t k = rng() % live.size();
            const Live gone = live[k];
            live[k] = live.back();
            live.pop_back();
            const int block = static_cast<int>(std::find(areas.begin(), areas.end(), gone.area) - areas.begin());
            model.Free(block, gone.e);
            pool.Free(gone.p);
            if (static_cast<int>(areas.size()) != model.Count()) {
                areas[block] = areas.back();
                areas.pop_back();
            }
        }
    }
    EXPECT_EQ(pool.GetBlockCount(), static_cast<unsigned long>(model.Count()));
    for (const Live& l : live)
        pool.Free(l.p);
}

// The readied blocks are faulted on a worker while the caller already
// writes into them: what the caller wrote stays, and the slots no block
// took go back. A run taken in one call uses the readied slots first.
TEST(BlockPool, PrefaultedBlocksKeepWhatIsWrittenAndUnusedOnesGoBack)
{
    const int per = 128;
    const unsigned long size = 2048;
    BlockPool pool(size, per);
    pool.Prefault(20 * per);
    std::vector<unsigned char*> live;
    auto take = [&](int n, bool inOneCall) {
        std::vector<void*> got(static_cast<std::size_t>(n));
        if (inOneCall) {
            ASSERT_EQ(pool.AllocSeveral(got.data(), got.size()), got.size());
        } else {
            for (void*& p : got)
                p = pool.Alloc();
        }
        for (void* q : got) {
            auto* p = static_cast<unsigned char*>(q);
            ASSERT_NE(p, nullptr);
            std::memset(p, static_cast<int>(live.size() % 251) + 1, size);
            live.push_back(p);
        }
    };
    take(10 * per, false);
    pool.Prefault(20 * per);  // room for 10 blocks is readied already: 10 more
    take(15 * per, true);
    EXPECT_EQ(pool.GetBlockCount(), 25u);
    pool.ReleasePrefaulted();
    take(5 * per + 1, false);
    EXPECT_EQ(pool.GetBlockCount(), 31u);
    for (std::size_t k = 0; k < live.size(); ++k) {
        const auto expect = static_cast<unsigned char>(k % 251 + 1);
        ASSERT_EQ(live[k][0], expect) << k;
        ASSERT_EQ(live[k][size - 1], expect) << k;
    }
    for (unsigned char* p : live)
        pool.Free(p);
    EXPECT_EQ(pool.GetBlockCount(), 0u);
    EXPECT_EQ(pool.GetUsedCount(), 0u);
}

TEST(BlockPool, ForeignAddressesGoToTheCHeap)
{
    BlockPool pool(32, 128);
    void* own = pool.Alloc();
    void* heap = std::malloc(32);
    EXPECT_TRUE(pool.Contains(own));
    EXPECT_FALSE(pool.Contains(heap));
    pool.Free(heap);  // freed, not taken into the pool
    EXPECT_EQ(pool.GetUsedCount(), 1u);
    pool.Free(own);
    EXPECT_EQ(pool.GetUsedCount(), 0u);

    // A pool that has never made a block has no address index to search.
    BlockPool empty(32, 128);
    void* other = std::malloc(32);
    EXPECT_FALSE(empty.Contains(other));
    empty.Free(other);
    EXPECT_EQ(empty.GetBlockCount(), 0u);
}

TEST(BlockPool, SizeClassesServeTheirSizesAndTheHeapTheRest)
{
    struct Case {
        unsigned int size;
        unsigned long pool;  // element size of the serving pool, 0 for the heap
    };
    const Case cases[] = {
        {1, 4},   {4, 4},   {5, 8},   {8, 8},    {9, 12},   {12, 12}, {13, 16}, {16, 16},
        {17, 0},  {19, 0},  {20, 32}, {21, 0},   {32, 32},  {36, 64}, {63, 0},  {64, 64},
        {68, 0},  {84, 0},  {88, 128}, {128, 128}, {130, 0}, {132, 0}, {4096, 0},
    };
    for (const Case& c : cases) {
        BlockPool* pool = BlockPoolForSize(c.size);
        void* p = BlockPoolAlloc(c.size);
        ASSERT_NE(p, nullptr) << c.size;
        std::memset(p, 0x5A, c.size);
        if (c.pool) {
            ASSERT_NE(pool, nullptr) << c.size;
            EXPECT_EQ(pool->GetElementSize(), c.pool) << c.size;
            EXPECT_TRUE(pool->Contains(p)) << c.size;
        } else {
            EXPECT_EQ(pool, nullptr) << c.size;
        }
        BlockPoolFree(c.size, p);
    }
    EXPECT_EQ(BlockPoolAlloc(0), nullptr);
    EXPECT_EQ(BlockPoolForSize(0), nullptr);
    BlockPoolFree(8, nullptr);
    BlockPoolFree(0, std::malloc(4));  // size 0 has no class: C heap
}

namespace {

struct PooledThing {
    VTN_BLOCKPOOL_CLASS(PooledThing)
    double x, y, z;
};
VTN_BLOCKPOOL_DEFINE(PooledThing, 128)

struct BiggerThing : PooledThing {
    double extra[6];
};

}  // namespace

TEST(BlockPool, PooledClassesAllocateFromTheirOwnPool)
{
    BlockPool& pool = PooledThing::GetBlockPool();
    EXPECT_EQ(pool.GetElementSize(), sizeof(PooledThing));
    EXPECT_EQ(pool.GetPerBlock(), 128u);
    unsigned long before = pool.GetUsedCount();

    PooledThing* a = new PooledThing{1, 2, 3};
    EXPECT_TRUE(pool.Contains(a));
    EXPECT_EQ(pool.GetUsedCount(), before + 1);
    delete a;
    EXPECT_EQ(pool.GetUsedCount(), before);

    // A derived class without a pool of its own does not fit an element.
    BiggerThing* big = new BiggerThing();
    EXPECT_FALSE(pool.Contains(big));
    big->extra[5] = 1.0;
    delete big;

    PooledThing* many = new PooledThing[5];
    EXPECT_FALSE(pool.Contains(many));
    delete[] many;

    PooledThing* traced = new (__FILE__, __LINE__) PooledThing();
    EXPECT_FALSE(pool.Contains(traced));
    delete traced;

    alignas(PooledThing) unsigned char place[sizeof(PooledThing)];
    PooledThing* placed = new (place) PooledThing{4, 5, 6};
    EXPECT_EQ(static_cast<void*>(placed), place);
    EXPECT_EQ(pool.GetUsedCount(), before);
}

TEST(BlockPool, ClassAllocatorRaisesNotEnoughMemory)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizer allocators abort on impossible sizes";
#endif
    try {
        PooledThing::operator new(SIZE_MAX / 2);
        FAIL() << "no exception";
    } catch (const E_NotEnoughMemory& e) {
        EXPECT_EQ(std::string(e.m_Message), "E_NotEnoughMemory ERROR! Not enough memory!");
    }
    EXPECT_THROW(PooledThing::operator new[](SIZE_MAX / 2), E_NotEnoughMemory);
}

// Threads allocating and freeing on one pool (and on a size class) must never
// be handed the same element twice; each element carries its owner's tag.
TEST(BlockPool, EightThreadsAllocateAndFreeWithoutSharingElements)
{
    BlockPool pool(24, 128);
    BlockPool* sizeClass = BlockPoolForSize(24);
    ASSERT_NE(sizeClass, nullptr);
    unsigned long sizeClassBefore = sizeClass->GetUsedCount();

    struct Item {
        void* p;
        bool fromClass;
    };
    std::vector<std::thread> threads;
    std::vector<int> errors(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 rng(77 + t);
            std::vector<Item> live;
            uint64_t serial = 0;
            auto tag = [t](uint64_t s) { return (static_cast<uint64_t>(t) << 48) | s; };
            for (int step = 0; step < 20000; ++step) {
                if (live.empty() || rng() % 100 < 55) {
                    bool fromClass = rng() % 4 == 0;
                    void* p = fromClass ? BlockPoolAlloc(24) : pool.Alloc();
                    uint64_t v = tag(++serial);
                    std::memcpy(p, &v, sizeof v);
                    std::memcpy(At(p) + 16, &v, sizeof v);
                    live.push_back({p, fromClass});
                } else {
                    size_t k = rng() % live.size();
                    Item item = live[k];
                    live[k] = live.back();
                    live.pop_back();
                    uint64_t head, tail;
                    std::memcpy(&head, item.p, sizeof head);
                    std::memcpy(&tail, At(item.p) + 16, sizeof tail);
                    if (head != tail || (head >> 48) != static_cast<uint64_t>(t))
                        ++errors[t];
                    if (item.fromClass)
                        BlockPoolFree(24, item.p);
                    else
                        pool.Free(item.p);
                }
            }
            for (const Item& item : live) {
                if (item.fromClass)
                    BlockPoolFree(24, item.p);
                else
                    pool.Free(item.p);
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(errors[t], 0) << "thread " << t;
    EXPECT_EQ(pool.GetUsedCount(), 0u);
    EXPECT_EQ(pool.GetBlockCount(), 0u);
    EXPECT_EQ(sizeClass->GetUsedCount(), sizeClassBefore);
}

// While threads that met at the lock are alive and idle, the elements their
// caches hold count as free; once they end, their blocks go back.
TEST(BlockPool, UsedCountIsExactWhileThreadsHoldCachedElements)
{
    BlockPool pool(16, 128);
    const int threads = 8, each = 5000;
    std::vector<std::vector<void*>> kept(threads);
    std::atomic<int> ready{0};
    std::atomic<bool> finish{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            std::vector<void*> mine;
            for (int i = 0; i < each; ++i)
                mine.push_back(pool.Alloc());
            // Every other element back: some stay in this thread's cache.
            for (int i = 0; i < each; i += 2)
                pool.Free(mine[i]);
            for (int i = 1; i < each; i += 2)
                kept[t].push_back(mine[i]);
            ready.fetch_add(1);
            while (!finish.load())
                std::this_thread::yield();
            for (void* p : kept[t])
                pool.Free(p);
        });
    }
    while (ready.load() < threads)
        std::this_thread::yield();
    EXPECT_EQ(pool.GetUsedCount(), static_cast<unsigned long>(threads * each / 2));
    finish.store(true);
    for (std::thread& th : workers)
        th.join();
    EXPECT_EQ(pool.GetUsedCount(), 0u);
    EXPECT_EQ(pool.GetBlockCount(), 0u);
}

// A pool switched to per-thread caches before any thread met at its lock:
// elements made on one thread and freed on another are never handed out
// twice, the used count stays exact, and what an ended thread still held in
// its cache goes back to the blocks, which then return to the heap.
TEST(BlockPool, CachingFromTheStartKeepsCountsAndGivesBackAtThreadEnd)
{
    BlockPool pool(24, 128);
    pool.CacheFromStart();
    std::vector<void*> made;
    std::thread maker([&] {
        for (int i = 0; i < 1000; ++i) {
            void* p = pool.Alloc();
            std::memset(p, 0xAB, 24);
            made.push_back(p);
        }
        // Some back on this thread: they stay in its cache until it ends.
        for (int i = 0; i < 1000; i += 3)
            pool.Free(made[i]);
    });
    maker.join();
    std::vector<void*> held;
    for (int i = 0; i < 1000; ++i)
        if (i % 3 != 0)
            held.push_back(made[i]);
    EXPECT_EQ(pool.GetUsedCount(), held.size());

    // New elements on this thread are none of those still held.
    std::vector<void*> more;
    for (int i = 0; i < 500; ++i)
        more.push_back(pool.Alloc());
    std::vector<void*> all = held;
    all.insert(all.end(), more.begin(), more.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(pool.GetUsedCount(), held.size() + more.size());

    // Freed on another thread than the one that made them.
    std::thread freer([&] {
        for (void* p : held)
            pool.Free(p);
    });
    freer.join();
    for (void* p : more)
        pool.Free(p);
    EXPECT_EQ(pool.GetUsedCount(), 0u);
    EXPECT_EQ(pool.GetBlockCount(), 0u);
}

// A cached release finds its block by address among all the pool's blocks:
// with an odd number of blocks, every element freed at random must reach
// its own block (a wrong one would be left non-empty, or emptied early).
TEST(BlockPool, CachedReleasesInRandomOrderReachTheirOwnBlocks)
{
    for (unsigned long blocks : {1ul, 2ul, 37ul}) {
        SCOPED_TRACE(blocks);
        BlockPool pool(40, 128);
        pool.CacheFromStart();
        std::vector<void*> made(blocks * 128);
        for (void*& p : made)
            p = pool.Alloc();
        ASSERT_EQ(pool.GetBlockCount(), blocks);
        for (void* p : {made.front(), made.back()})
            EXPECT_TRUE(pool.Contains(p));
        int outside = 0;
        EXPECT_FALSE(pool.Contains(&outside));
        std::mt19937 rng(static_cast<unsigned>(blocks));
        std::shuffle(made.begin(), made.end(), rng);
        for (void* p : made)
            pool.Free(p);
        EXPECT_EQ(pool.GetUsedCount(), 0u);
        EXPECT_EQ(pool.GetBlockCount(), 0u);
    }
}

// A thread's cached releases reach the pool in runs into one block. Each
// block must end placed by its count after the whole run: once the current
// block fills, the freed elements are taken block by block, fullest first.
TEST(BlockPool, CachedReleasesInRunsLeaveTheFullestBlockNext)
{
    BlockPool pool(24, 128);
    pool.CacheFromStart();
    std::vector<char*> made;
    for (int i = 0; i < 4 * 128; ++i)
        made.push_back(At(pool.Alloc()));
    pool.Alloc();  // a fifth block becomes current
    // Runs: block 1 twice (40 in all), block 0 (3), block 2 (10), block 3
    // (2); long enough that the cache gives them back in several flushes.
    const std::vector<std::pair<int, int>> runs = {{1, 20}, {0, 3}, {1, 20}, {2, 10}, {3, 2}};
    int next[4] = {0, 0, 0, 0};
    for (const auto& [block, count] : runs)
        for (int k = 0; k < count; ++k)
            pool.Free(made[block * 128 + 5 + next[block]++]);
    EXPECT_EQ(pool.GetBlockCount(), 5u);  // also gives this thread's cache back
    // Another thread, whose cache starts empty, fills the fifth block first.
    std::vector<int> from;
    std::thread taker([&] {
        for (int i = 0; i < 127 + 55; ++i) {
            const char* p = At(pool.Alloc());
            int block = -1;
            for (int b = 0; b < 4; ++b)
                if (std::find(made.begin() + b * 128, made.begin() + (b + 1) * 128, p) != made.begin() + (b + 1) * 128)
                    block = b;
            if (i >= 127)
                from.push_back(block);
        }
    });
    taker.join();
    std::vector<int> expected;
    for (const auto& [block, count] : std::vector<std::pair<int, int>>{{3, 2}, {0, 3}, {2, 10}, {1, 40}})
        expected.insert(expected.end(), count, block);
    EXPECT_EQ(from, expected);
}

// A released element comes back cleared past its first four bytes, whatever
// its size, through the lock and through a thread's cache, even when the
// address given back points inside it; its neighbours keep every byte.
TEST(BlockPool, ReleasedElementsAreClearedWithoutTouchingTheirNeighbours)
{
    for (bool cached : {false, true})
        for (unsigned long size : {4ul, 5ul, 8ul, 12ul, 13ul, 16ul, 24ul, 32ul, 40ul, 64ul, 80ul, 100ul, 128ul, 200ul}) {
            SCOPED_TRACE(testing::Message() << "size " << size << (cached ? " cached" : " locked"));
            BlockPool pool(size, 128);
            if (cached)
                pool.CacheFromStart();
            unsigned char* e[3];
            for (unsigned char*& p : e) {
                p = static_cast<unsigned char*>(pool.Alloc());
                std::memset(p, 0xA5, size);
            }
            ASSERT_EQ(e[1], e[0] + size);
            ASSERT_EQ(e[2], e[1] + size);
            pool.Free(e[1] + size / 2);  // inside the element
            unsigned char* again = static_cast<unsigned char*>(pool.Alloc());
            ASSERT_EQ(again, e[1]);
            for (unsigned long b = 4; b < size; ++b)
                ASSERT_EQ(again[b], 0) << b;
            for (unsigned long b = 0; b < size; ++b) {
                ASSERT_EQ(e[0][b], 0xA5) << b;
                ASSERT_EQ(e[2][b], 0xA5) << b;
            }
        }
}

// Blocks start their elements on a cache line, from the C heap and from
// slabs alike, so that the runs of 32 elements two threads' caches take
// from one block never share a line (a line written by two threads would
// pass between their processors at every write).
TEST(BlockPool, ThreadCachesTakeRunsOfWholeCacheLines)
{
    for (unsigned long size : {24ul, 40ul, 64ul}) {
        for (unsigned long perBlock : {1024ul, (256ul << 10) / size + 1}) {
            SCOPED_TRACE(testing::Message() << "size " << size << " per block " << perBlock);
            BlockPool pool(size, perBlock);
            pool.CacheFromStart();
            std::vector<void*> taken[2];
            for (std::vector<void*>& mine : taken)  // one thread after the other: a run each
                std::thread([&] {
                    for (int i = 0; i < 32; ++i)
                        mine.push_back(pool.Alloc());
                }).join();
            EXPECT_EQ(reinterpret_cast<uintptr_t>(taken[0][0]) % 64, 0u);
            std::vector<uintptr_t> lines[2];
            for (int t = 0; t < 2; ++t)
                for (void* p : taken[t]) {
                    const auto a = reinterpret_cast<uintptr_t>(p);
                    lines[t].push_back(a / 64);
                    lines[t].push_back((a + size - 1) / 64);
                }
            for (uintptr_t line : lines[0])
                EXPECT_EQ(std::count(lines[1].begin(), lines[1].end(), line), 0) << line;
            for (const std::vector<void*>& mine : taken)
                for (void* p : mine)
                    pool.Free(p);
            EXPECT_EQ(pool.GetUsedCount(), 0u);
        }
    }
}

// Once threads share a pool, a cache takes whole lines that no one holds an
// element of before lines shared with held elements: here every other
// element of a run is held and the rest came back, so a list would hand out
// exactly the elements between held ones.
TEST(BlockPool, SharedCachesTakeLinesNoOneHoldsFirst)
{
    for (unsigned long size : {4ul, 12ul, 24ul, 40ul, 64ul, 100ul}) {
        SCOPED_TRACE(testing::Message() << "size " << size);
        BlockPool pool(size, 1024);
        pool.CacheFromStart();
        std::vector<void*> held, back;
        for (int i = 0; i < 256; ++i)
            (i % 2 ? back : held).push_back(pool.Alloc());
        for (void* p : back)
            pool.Free(p);
        pool.GetBlockCount();  // the cache goes back to the block
        std::vector<uintptr_t> heldLines;
        for (void* p : held) {
            const auto a = reinterpret_cast<uintptr_t>(p);
            heldLines.push_back(a / 64);
            heldLines.push_back((a + size - 1) / 64);
        }
        std::vector<void*> taken;
        for (int i = 0; i < 32; ++i)
            taken.push_back(pool.Alloc());
        for (void* p : taken) {
            const auto a = reinterpret_cast<uintptr_t>(p);
            EXPECT_EQ(std::count(heldLines.begin(), heldLines.end(), a / 64), 0) << p;
            EXPECT_EQ(std::count(heldLines.begin(), heldLines.end(), (a + size - 1) / 64), 0) << p;
        }
        EXPECT_EQ(pool.GetUsedCount(), held.size() + taken.size());
        for (std::vector<void*>* list : {&held, &taken})
            for (void* p : *list)
                pool.Free(p);
        EXPECT_EQ(pool.GetBlockCount(), 0u);
    }
}

// A pool used through its lock, then shared: each block's free list (recycled
// elements, the untouched rest, an element given back to a full block)
// becomes the set its caches take from. No element is handed out twice or
// lost, the used count stays exact, a recycled element comes back cleared
// past its first four bytes, and every block returns at the end.
TEST(BlockPool, BlocksKeepTheirFreeElementsWhenThePoolBecomesShared)
{
    for (unsigned long size : {8ul, 24ul, 36ul}) {
        SCOPED_TRACE(testing::Message() << "size " << size);
        BlockPool pool(size, 128);
        std::mt19937 rng(static_cast<unsigned>(size));
        std::vector<unsigned char*> live;
        std::set<unsigned char*> seen;
        unsigned stamp = 0;
        auto take = [&] {
            auto* p = static_cast<unsigned char*>(pool.Alloc());
            if (!seen.insert(p).second) {
                for (unsigned long b = 4; b < size; ++b)
                    ASSERT_EQ(p[b], 0) << "recycled element not cleared at byte " << b;
            }
            std::memset(p, static_cast<int>(++stamp & 0x7f) | 0x80, size);
            live.push_back(p);
        };
        auto give = [&](std::size_t k) {
            unsigned char* p = live[k];
            for (unsigned long b = 1; b < size; ++b)
                ASSERT_EQ(p[b], p[0]) << "element written by two owners";
            live[k] = live.back();
            live.pop_back();
            pool.Free(p);
        };
        // Through the lock: full blocks with elements given back, a block
        // with recycled elements and an untouched rest.
        for (int i = 0; i < 3 * 128 + 40; ++i)
            take();
        give(5);  // into a full block: not linked
        for (int i = 0; i < 60; ++i)
            give(rng() % live.size());
        for (int round = 0; round < 2; ++round) {
            if (round == 1)
                pool.CacheFromStart();
            for (int step = 0; step < 4000; ++step) {
                if (live.empty() || rng() % 100 < 52) {
                    take();
                } else {
                    give(rng() % live.size());
                }
            }
            std::vector<unsigned char*> sorted(live);
            std::sort(sorted.begin(), sorted.end());
            ASSERT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
            EXPECT_EQ(pool.GetUsedCount(), live.size());
        }
        while (!live.empty())
            give(live.size() - 1);
        EXPECT_EQ(pool.GetUsedCount(), 0u);
        EXPECT_EQ(pool.GetBlockCount(), 0u);
    }
}

// When a pool used through its lock becomes shared, each block's free
// elements are handed out to the last: the recycled ones and the untouched
// rest of a block in use, and the one element given back to a full
// block, before a new block opens.
TEST(BlockPool, ASharedPoolHandsOutEveryFreeElementOfItsBlocks)
{
    BlockPool pool(24, 128);
    std::vector<char*> first, second;
    for (int i = 0; i < 128; ++i)
        first.push_back(At(pool.Alloc()));
    for (int i = 0; i < 100; ++i)
        second.push_back(At(pool.Alloc()));
    pool.Free(first[77]);  // into a full block
    for (int i = 0; i < 100; i += 10)
        pool.Free(second[i]);
    pool.CacheFromStart();
    int inFirst = 0, inSecond = 0;
    std::set<char*> taken;
    for (int i = 0; i < 64; ++i) {
        char* p = At(pool.Alloc());
        EXPECT_TRUE(taken.insert(p).second);
        inFirst += p >= first[0] && p <= first[127];
        inSecond += p >= second[0] && p < second[0] + 128 * 24;
    }
    EXPECT_EQ(inFirst, 1);
    EXPECT_EQ(inSecond, 28 + 10);
    EXPECT_EQ(pool.GetBlockCount(), 3u);
    EXPECT_EQ(pool.GetUsedCount(), 127u + 90u + 64u);
}
