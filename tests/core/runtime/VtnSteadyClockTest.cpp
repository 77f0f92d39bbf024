/*
 * Replaces the clock's time source with a counter that advances 10 per read, then restores it.
 */
#include <gtest/gtest.h>

#include "core/runtime/VtnSteadyClock.h"

namespace {

int64_t s_Now = 0;
int64_t Fake()
{
    return s_Now += 10;
}

}  // namespace

TEST(VtnSteadyClock, AFakeSourceReplacesTheSystemClockUntilReset)
{
    const int64_t before = VtnSteadyClock::NowMs();
    const VtnSteadyClock::Source system = VtnSteadyClock::SetSource(&Fake);
    s_Now = 0;
    EXPECT_EQ(VtnSteadyClock::NowMs(), 10);
    EXPECT_EQ(VtnSteadyClock::NowMs(), 20);
    EXPECT_EQ(VtnSteadyClock::SetSource(nullptr), &Fake);
    EXPECT_GE(VtnSteadyClock::NowMs(), before);
    // Null has already brought the system source back, so both calls return it in either order.
    EXPECT_EQ(VtnSteadyClock::SetSource(system), VtnSteadyClock::SetSource(nullptr));
}
