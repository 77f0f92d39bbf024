#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "core/runtime/BlockArena.h"
#include "core/runtime/BlockPool.h"
#include "core/runtime/TableSimple.h"

// Records cut from an arena are aligned and apart; the pools take them back
// as their own elements without giving them to the C heap (a table grown
// out of an arena array, an arena array freed through its size class), and
// the arena alone frees them, whatever it grew to.
TEST(BlockArena, PoolsLeaveItsRecordsToIt)
{
    BlockPool* pool = BlockPoolForSize(32);
    ASSERT_NE(pool, nullptr);
    const unsigned long used = pool->GetUsedCount();
    void* outside = nullptr;
    const void* gone = nullptr;
    {
        BlockArena arena;
        char* a = static_cast<char*>(arena.Alloc(3));
        gone = a;
        char* b = static_cast<char*>(arena.Alloc(72));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
        EXPECT_EQ(b - a, 8);
        EXPECT_TRUE(arena.Holds(b + 71));
        EXPECT_TRUE(BlockArena::Owns(a));
        // Larger than any chunk so far: a chunk of its own.
        void* big = arena.Alloc(std::size_t{20} << 20);
        EXPECT_TRUE(BlockArena::Owns(static_cast<char*>(big) + (std::size_t{20} << 20) - 1));
        for (int k = 0; k < 10000; ++k)
            arena.Alloc(64);

        // A full table of four slots in the arena, grown by an append, then
        // a slot array freed through its pool.
        TableSimple t;
        t.m_Slots = static_cast<void**>(arena.Alloc(4 * sizeof(void*)));
        t.m_Capacity = 4;
        for (int k = 0; k < 5; ++k)
            t.RecordNewElm_I(reinterpret_cast<void*>(static_cast<uintptr_t>(k + 1) * 8));
        EXPECT_FALSE(arena.Holds(t.m_Slots));
        EXPECT_EQ(t.m_Count, 5u);
        void* slots = arena.Alloc(32);
        BlockPoolFree(32, slots);
        pool->Free(a);
        EXPECT_EQ(pool->GetUsedCount(), used);
        outside = std::malloc(16);
        EXPECT_FALSE(arena.Holds(outside));
        EXPECT_FALSE(BlockArena::Owns(outside));
    }
    // Once the arena is gone its memory is no arena's.
    EXPECT_FALSE(BlockArena::Owns(gone));
    std::free(outside);
}
