#include <gtest/gtest.h>

#include "core/cloud/GCloud.h"
#include "core/runtime/E_Exception.h"

// This program runs from a folder that holds no adapter library.
TEST(LoadCloudCdk, WithoutTheAdapterRaisesAndLeavesTheCloud)
{
    GCloud cloud(0);
    cloud.AddPointInMemory(GPointDouble(1, 2, 3));
    try {
        cloud.LoadCloudCdk(VtnString("scan.cdk"));
        FAIL() << "no exception";
    } catch (const E_ImpossibleToOpenFile& e) {
        EXPECT_NE(std::string(e.m_Message).find("libVtnVIDataProcess.so"), std::string::npos) << e.m_Message;
    }
    EXPECT_EQ(cloud.GetNumber(), 1u);
}
