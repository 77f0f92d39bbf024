#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/system/VtnMemoryAdvice.h"

// Advice changes speed only: the bytes of the block stay as they were.
TEST(VtnMemoryAdvice, LeavesTheContentAsItWas)
{
    constexpr std::size_t Huge = std::size_t(1) << 21;
    unsigned char* block = static_cast<unsigned char*>(std::aligned_alloc(Huge, 2 * Huge));
    ASSERT_NE(block, nullptr);
    for (std::size_t i = 0; i < 2 * Huge; ++i)
        block[i] = static_cast<unsigned char>(i * 7);
    VtnAdviseHugePages(block, 2 * Huge);
    bool same = true;
    for (std::size_t i = 0; i < 2 * Huge; ++i)
        same = same && block[i] == static_cast<unsigned char>(i * 7);
    EXPECT_TRUE(same);
    std::free(block);
}
