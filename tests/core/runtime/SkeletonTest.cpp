/*
 * Checks both reset modes of VtnEvent from one thread, where a wait either finds the event
 * signalled or times out.
 */
#include <gtest/gtest.h>

#include "platform/system/VtnEvent.h"

TEST(VtnEvent, ManualResetStaysSignalledUntilReset)
{
    VtnEvent ev(true, false);
    EXPECT_FALSE(ev.Wait(0));
    ev.Set();
    EXPECT_TRUE(ev.Wait(0));
    EXPECT_TRUE(ev.Wait(0));
    ev.Reset();
    EXPECT_FALSE(ev.Wait(1));
}

TEST(VtnEvent, AutoResetReleasesOneWait)
{
    VtnEvent ev(false, true);
    EXPECT_TRUE(ev.Wait(0));
    EXPECT_FALSE(ev.Wait(0));
}
