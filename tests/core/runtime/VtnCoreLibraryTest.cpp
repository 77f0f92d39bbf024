/*
 * Checks the tolerances, version numbers and global worker pool that are already in place when the
 * test body starts, with no setup call here.
 */
#include <gtest/gtest.h>

#include "core/runtime/Util1.h"
#include "core/runtime/VtnLibraryVersion.h"
#include "core/runtime/VtnThreadPool.h"

TEST(VtnCoreLibrary, LoadSetsTolerancesVersionAndWorkerPool)
{
    EXPECT_FLOAT_EQ(Util1::AbsoluteAccuracyGet(), 1e-5f);
    EXPECT_FLOAT_EQ(Util1::RelativeAccuracyGet(), 1e-12f);
    EXPECT_FLOAT_EQ(Util1::RelativeAccuracyFloatGet(), 1e-5f);
    // Compared as a double: 1e-100 would underflow to 0 in a float.
    EXPECT_DOUBLE_EQ(Util1::NullThresholdGet(), 1e-100);
    EXPECT_FLOAT_EQ(Util1::NullThresholdFloatGet(), 1e-30f);

    const unsigned short* v = VtnLibraryVersionGet();
    EXPECT_EQ(v[0], VTN_TEST_VERSION_MAJOR);
    EXPECT_EQ(v[1], VTN_TEST_VERSION_MINOR);

    EXPECT_NE(VtnThreadPool::Global(), nullptr);
}
