#include "core/runtime/BlockSlabs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/runtime/BlockPool.h"

namespace {

bool AllZero(const char* p, std::size_t n)
{
    return std::all_of(p, p + n, [](char c) { return c == 0; });
}

}  // namespace

TEST(BlockSlabs, SlotsFillSlabsInOrderAndComeBackZeroed)
{
    const std::size_t block = (300u << 10) + 16;  // not a whole number of pages
    BlockSlabs slabs(block, 0);  // no slot given back keeps its pages
    const std::size_t slot = slabs.SlotBytes();
    EXPECT_EQ(slot % 4096, 0u);
    EXPECT_GE(slot, block);
    const std::size_t perSlab = BlockSlabs::SlabBytes / slot;

    std::vector<char*> got;
    for (std::size_t i = 0; i < perSlab + 1; ++i) {
        got.push_back(static_cast<char*>(slabs.Take()));
        ASSERT_NE(got.back(), nullptr);
        ASSERT_TRUE(AllZero(got.back(), block)) << i;
        std::memset(got.back(), 0x5A, block);
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(got[0]) % (2u << 20), 0u);
    EXPECT_EQ(got[1], got[0] + slot);
    EXPECT_EQ(slabs.SlabCount(), 2u);  // the last slot opened a second slab

    // A slot given back is handed out again, its old bytes gone.
    char* middle = got[3];
    EXPECT_TRUE(slabs.Give(middle));
    EXPECT_EQ(slabs.Take(), middle);
    EXPECT_TRUE(AllZero(middle, block));

    int outside = 0;
    EXPECT_FALSE(slabs.Give(&outside));
    EXPECT_FALSE(slabs.Holds(&outside));
    EXPECT_TRUE(slabs.Holds(got[0] + block - 1));

    // The first slab goes once emptied; the second, the last one, stays
    // reserved when emptied and hands out its first slot again.
    for (std::size_t i = 0; i < perSlab; ++i)
        EXPECT_TRUE(slabs.Give(got[i]));
    EXPECT_EQ(slabs.SlabCount(), 1u);
    char* last = got[perSlab];
    EXPECT_TRUE(slabs.Give(last));
    EXPECT_EQ(slabs.SlabCount(), 1u);
    char* again = static_cast<char*>(slabs.Take());
    EXPECT_EQ(again, last);
    EXPECT_TRUE(AllZero(again, block));
    EXPECT_TRUE(slabs.Give(again));
}

TEST(BlockSlabs, SlotsGivenBackKeepTheirPagesWithinTheBudgetAndComeBackZeroed)
{
    const std::size_t block = 300u << 10;
    const std::size_t slot = BlockSlabs(block, 0).SlotBytes();
    BlockSlabs slabs(block, 2 * slot + slot / 2);  // room for two slots
    const std::size_t perSlab = BlockSlabs::SlabBytes / slot;

    // Two slabs: the first full, the second holding one slot.
    std::vector<char*> got;
    for (std::size_t i = 0; i < perSlab + 1; ++i) {
        got.push_back(static_cast<char*>(slabs.Take()));
        ASSERT_NE(got.back(), nullptr);
        std::memset(got.back(), 0x5A, block);
    }
    ASSERT_EQ(slabs.SlabCount(), 2u);

    // The first two slots given back keep their pages, the third not; the
    // last kept comes back first, then the other, then the one without
    // pages, each zeroed; Take(dirty) tells which still hold their bytes.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(slabs.Give(got[i]));
    EXPECT_EQ(slabs.KeptCount(), 2u);
    bool dirty = false;
    char* first = static_cast<char*>(slabs.Take(&dirty));
    EXPECT_EQ(first, got[1]);
    EXPECT_TRUE(dirty);
    EXPECT_EQ(first[block - 1], 0x5A);
    std::memset(first, 0, slot);
    char* second = static_cast<char*>(slabs.Take());
    EXPECT_EQ(second, got[0]);
    EXPECT_TRUE(AllZero(second, slot));
    char* third = static_cast<char*>(slabs.Take(&dirty));
    EXPECT_EQ(third, got[2]);
    EXPECT_FALSE(dirty);
    EXPECT_TRUE(AllZero(third, slot));

    // An emptied slab stays while a slot of it keeps its pages; one with
    // none kept goes.
    EXPECT_TRUE(slabs.Give(first));
    EXPECT_TRUE(slabs.Give(second));
    EXPECT_TRUE(slabs.Give(third));
    for (std::size_t i = 3; i < perSlab; ++i)
        EXPECT_TRUE(slabs.Give(got[i]));
    EXPECT_EQ(slabs.KeptCount(), 2u);
    EXPECT_EQ(slabs.SlabCount(), 2u);
    EXPECT_TRUE(slabs.Holds(got[0]));
    EXPECT_TRUE(slabs.Give(got[perSlab]));
    EXPECT_EQ(slabs.SlabCount(), 1u);
    EXPECT_FALSE(slabs.Holds(got[perSlab]));
    EXPECT_TRUE(slabs.Holds(got[0]));
}

TEST(BlockSlabs, APoolOfLargeBlocksKeepsItsCountsAndFreesEmptiedBlocks)
{
    // 64-byte elements, 8192 a block: half a megabyte, served by slabs.
    const unsigned long per = 8192;
    BlockPool pool(64, per);
    std::vector<void*> live(per * 70);
    ASSERT_EQ(pool.AllocSeveral(live.data(), per * 40), per * 40);
    for (unsigned long i = per * 40; i < live.size(); ++i)
        live[i] = pool.Alloc();
    for (void* p : live)
        std::memset(p, 0x33, 64);
    EXPECT_EQ(pool.GetBlockCount(), 70u);
    EXPECT_EQ(pool.GetUsedCount(), live.size());

    std::mt19937 rng(29u);
    std::shuffle(live.begin(), live.end(), rng);
    // Free all but one element of every ten thousand; the blocks that empty go.
    std::vector<void*> kept;
    for (std::size_t i = 0; i < live.size(); ++i) {
        if (i % 10000 == 0)
            kept.push_back(live[i]);
        else
            pool.Free(live[i]);
    }
    EXPECT_EQ(pool.GetUsedCount(), kept.size());
    EXPECT_LE(pool.GetBlockCount(), kept.size());
    for (void* p : kept) {
        EXPECT_TRUE(pool.Contains(p));
        EXPECT_EQ(static_cast<unsigned char*>(p)[63], 0x33);
    }
    // Recycled elements are zero past their first four bytes.
    void* fresh = pool.Alloc();
    EXPECT_TRUE(AllZero(static_cast<char*>(fresh) + 4, 60));
    pool.Free(fresh);
    for (void* p : kept)
        pool.Free(p);
    EXPECT_EQ(pool.GetBlockCount(), 0u);
    EXPECT_EQ(pool.GetUsedCount(), 0u);
}
