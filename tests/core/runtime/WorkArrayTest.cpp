#include "core/runtime/WorkArray.h"

#include <gtest/gtest.h>

#include <cstdint>

// A kept block serves the next request it fits, the smallest one first;
// plain work arrays and small ones keep nothing.
TEST(WorkArray, KeptBlocksServeTheNextCallThatFits)
{
    const std::size_t mib = std::size_t(1) << 20;
    const void* large = nullptr;
    const void* small = nullptr;
    {
        KeptWorkArray<uint8_t> a(6 * mib, 7);
        KeptWorkArray<uint8_t> b(3 * mib, 9);
        large = a.data();
        small = b.data();
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(large) % (2 * mib), 0u);
    }
    {
        KeptWorkArray<uint8_t> c;
        c.reserve(3 * mib);
        EXPECT_EQ(c.data(), small);
        KeptWorkArray<uint8_t> d;
        d.reserve(2 * mib + 1);
        EXPECT_EQ(d.data(), large);
        KeptWorkArray<uint8_t> e(5 * mib, 1);  // nothing kept is left
        EXPECT_NE(e.data(), large);
        EXPECT_NE(e.data(), small);
    }
    // Blocks of plain work arrays go back to the system, small ones never
    // pass through the kept blocks.
    KeptWorkArray<uint8_t> tiny(100, 3);
    WorkArray<uint32_t> plain(mib, 5);
    EXPECT_EQ(plain[mib - 1], 5u);
    EXPECT_EQ(tiny[99], 3);
}
