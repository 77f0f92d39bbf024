/*
 * Checks a pointer table whose elements fill consecutive slots from m_Start on, and which removes
 * by moving the last element into the gap. The tests pin the exact capacity and start after growth
 * at either end, after Clear and after removals that shrink the array, so a change in that
 * arithmetic shows up here.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/runtime/TableSimpleStd.h"
#include "support/PointerTableTest.h"

TEST(TableSimpleStd, StartsWithSixSlotsAndTakesAFirstFrontElementInPlace)
{
    TableSimpleStd t;
    EXPECT_EQ(t.m_Capacity, 6u);
    EXPECT_EQ(t.m_Count, 0u);
    void** slots = t.m_Slots;
    t.RecordNewElm_I(P(0), 1);
    EXPECT_EQ(t.m_Slots, slots);
    // The recentring formula with no elements gives trunc(6 / 1.5) - 1 = 3.
    EXPECT_EQ(t.m_Start, 3u);
    EXPECT_EQ(Contents(t), Ps({0}));
}

TEST(TableSimpleStd, GrowsByHalfAtTheBackAndRecentresAtTheFront)
{
    TableSimpleStd t;
    // Six elements fill the initial slots; the seventh forces the growth.
    for (uintptr_t i = 0; i < 7; ++i)
        t.RecordNewElm_I(P(i), 0);
    EXPECT_EQ(t.m_Capacity, 10u);  // trunc(7 x 1.5)
    EXPECT_EQ(t.m_Start, 0u);

    TableSimpleStd f;
    f.RecordNewElm_I(P(0), 0);
    f.RecordNewElm_I(P(1), 0);
    // Four slots are free at the back, but the start is 0, so a front insertion has to move the
    // elements.
    f.RecordNewElm_I(P(2), 1);
    EXPECT_EQ(f.m_Capacity, 6u);  // trunc(3 x 1.5 + 2)
    EXPECT_EQ(f.m_Start, 1u);     // trunc((6 - 2) / 1.5) - 1
    EXPECT_EQ(Contents(f), Ps({2, 0, 1}));

    f.Clear();
    EXPECT_EQ(f.m_Slots, nullptr);
    EXPECT_EQ(f.m_Capacity, 0u);
    f.RecordNewElm_I(P(3), 1);
    // With the array gone, one front element asks for trunc(1 x 1.5 + 2) = 3 slots; at the back it
    // would be trunc(1 x 1.5) = 1.
    EXPECT_EQ(f.m_Capacity, 3u);
    EXPECT_EQ(f.m_Start, 1u);
    f.Clear();
    f.RecordNewElm_I(P(4), 0);
    EXPECT_EQ(f.m_Capacity, 1u);
    EXPECT_EQ(Contents(f), Ps({4}));
}

TEST(TableSimpleStd, RemoveMovesTheLastElementIntoTheHole)
{
    TableSimpleStd t;
    for (uintptr_t i = 0; i < 4; ++i)
        t.RecordNewElm_I(P(i), 0);
    EXPECT_EQ(t.IsPresent(P(1)), t.m_Slots + 1);
    EXPECT_EQ(t.RemoveElm(P(9)), 0u);
    EXPECT_EQ(t.RemoveElm(P(1)), 1u);
    EXPECT_EQ(Contents(t), Ps({0, 3, 2}));
    EXPECT_EQ(t.IsPresent(P(1)), nullptr);
}

TEST(TableSimpleStd, RemoveShrinksLargeArraysToTheCount)
{
    // From the back (start 0): reallocated in place.
    TableSimpleStd back;
    for (uintptr_t i = 0; i < 7; ++i)
        back.RecordNewElm_I(P(i), 0);
    ASSERT_EQ(back.m_Capacity, 10u);
    back.RemoveElm(P(6));
    EXPECT_EQ(back.m_Capacity, 6u);  // 6 < 10 / 1.6
    EXPECT_EQ(Contents(back), Ps({0, 1, 2, 3, 4, 5}));
    back.RemoveElm(P(5));
    EXPECT_EQ(back.m_Capacity, 6u);  // arrays of 9 slots or fewer stay

    // From the front (start not 0): moved to a new array at start 0.
    TableSimpleStd front;
    std::vector<void*> model;
    for (uintptr_t i = 0; i < 8; ++i) {
        front.RecordNewElm_I(P(i), 1);
        model.insert(model.begin(), P(i));
    }
    ASSERT_EQ(front.m_Capacity, 14u);
    ASSERT_NE(front.m_Start, 0u);
    front.RemoveElm(P(7));
    // P(7) went in last at the front, so it is element 0, and the hole is filled by the element at
    // the back.
    model.front() = model.back();
    model.pop_back();
    EXPECT_EQ(front.m_Capacity, 7u);
    EXPECT_EQ(front.m_Start, 0u);
    EXPECT_EQ(Contents(front), model);

    // Emptying a large array frees it.
    TableSimpleStd big;
    for (uintptr_t i = 0; i < 20; ++i)
        big.RecordNewElm_I(P(i), 0);
    for (uintptr_t i = 0; i < 20; ++i)
        ASSERT_EQ(big.RemoveElm(P(i)), 1u);
    EXPECT_EQ(big.m_Count, 0u);
    EXPECT_LE(big.m_Capacity, 9u);
}
