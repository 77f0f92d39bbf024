// The cavity search's record array: order kept through growth past its
// inline room, erasures and insertions in the middle.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/meshing/CavityRecords.h"

namespace {

// Record k carries k in its fan word.
std::vector<int32_t> Fans(const CavityRecords& r)
{
    std::vector<int32_t> out;
    for (unsigned long i = 0; i < r.Size(); ++i)
        out.push_back(r[i].m_Fan);
    return out;
}

}  // namespace

TEST(CavityRecords, KeepsOrderThroughGrowthEraseAndInsert)
{
    CavityRecords r;
    std::vector<int32_t> expected;
    for (int32_t k = 0; k < 100; ++k) {
        r.Push(nullptr, k, nullptr, nullptr);
        expected.push_back(k);
    }
    EXPECT_EQ(Fans(r), expected);
    r.Erase(10, 40);
    expected.erase(expected.begin() + 10, expected.begin() + 40);
    EXPECT_EQ(Fans(r), expected);
    r.Insert(0, nullptr, -1, nullptr, nullptr);
    expected.insert(expected.begin(), -1);
    r.Insert(r.Size(), nullptr, -2, nullptr, nullptr);
    expected.push_back(-2);
    EXPECT_EQ(Fans(r), expected);
    r.Truncate(5);
    expected.resize(5);
    EXPECT_EQ(Fans(r), expected);
    // Inline room only: an insertion that fills it, then one that grows it.
    CavityRecords small;
    for (int32_t k = 0; k < 31; ++k)
        small.Push(nullptr, k, nullptr, nullptr);
    small.Insert(3, nullptr, 100, nullptr, nullptr);
    small.Insert(3, nullptr, 101, nullptr, nullptr);
    ASSERT_EQ(small.Size(), 33u);
    EXPECT_EQ(small[2].m_Fan, 2);
    EXPECT_EQ(small[3].m_Fan, 101);
    EXPECT_EQ(small[4].m_Fan, 100);
    EXPECT_EQ(small[32].m_Fan, 30);
}
