#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "core/runtime/PointerFilter.h"

// The filter may answer "perhaps" for a pointer it never saw, never "no"
// for one it did: a duplicate check that trusted a wrong "no" would list an
// entry twice. Pool blocks lie a fixed size apart, so the strides are those
// of the blocks the walks meet.
TEST(PointerFilter, NeverDeniesAPointerItHoldsAndForgetsOnClear)
{
    std::vector<unsigned char> block(1u << 20);
    for (const std::size_t stride : {8u, 48u, 64u, 96u, 128u, 4096u}) {
        SCOPED_TRACE(stride);
        PointerFilter filter;
        std::size_t count = 0;
        for (std::size_t at = 0; at + stride <= block.size() && count < 300; at += stride, ++count) {
            const void* p = &block[at];
            EXPECT_FALSE(count == 0 && filter.MayHold(p));
            filter.Add(p);
            ASSERT_TRUE(filter.MayHold(p));
        }
        for (std::size_t at = 0, i = 0; i < count; at += stride, ++i)
            ASSERT_TRUE(filter.MayHold(&block[at]));
        // Twenty entries, the usual fan, leave most pointers denied.
        filter.Clear();
        for (std::size_t i = 0; i < 20; ++i)
            filter.Add(&block[i * stride]);
        std::size_t perhaps = 0;
        for (std::size_t i = 20; i < 220; ++i)
            perhaps += filter.MayHold(&block[(i * stride) % block.size()]) ? 1 : 0;
        EXPECT_LT(perhaps, 60u);
        filter.Clear();
        EXPECT_FALSE(filter.MayHold(&block[0]));
    }
}
