#include <gtest/gtest.h>

#include <cstdint>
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

// Fresh pages read as zeros whatever the heap does, start on the asked
// boundary and can be written to their last byte.
TEST(VtnMemoryAdvice, MappedPagesAreAlignedZeroedAndWritable)
{
    constexpr std::size_t Huge = std::size_t(1) << 21;
    for (const std::size_t bytes : {std::size_t(4096), 3 * Huge, 16 * Huge}) {
        unsigned char* block = static_cast<unsigned char*>(VtnMapZeroedPages(bytes, Huge));
        ASSERT_NE(block, nullptr) << bytes;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % Huge, 0u) << bytes;
        bool zero = true;
        for (std::size_t i = 0; i < bytes; i += 512)
            zero = zero && block[i] == 0;
        EXPECT_TRUE(zero && block[bytes - 1] == 0) << bytes;
        block[0] = 1;
        block[bytes - 1] = 2;
        VtnUnmapPages(block, bytes);
    }
    EXPECT_EQ(VtnMapZeroedPages(0, Huge), nullptr);
}
