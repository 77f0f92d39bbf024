/*
 * Tests the named mutex with two objects in one process, and the file name made from a mutex name.
 * Objects opened on one name exclude each other until the holder calls Release or Close.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/system/VtnNamedMutex.h"

TEST(VtnNamedMutex, TwoHoldersOfOneNameExcludeEachOther)
{
    VtnNamedMutex first;
    VtnNamedMutex second;
    ASSERT_TRUE(first.Open("work/main/some.log"));
    ASSERT_TRUE(second.Open("work/main/some.log"));
    ASSERT_TRUE(first.Wait(0));
    EXPECT_FALSE(second.Wait(20));
    first.Release();
    EXPECT_TRUE(second.Wait(0));
    EXPECT_FALSE(first.Wait(0));
    // Closing without a Release gives up the hold too, as the next Wait shows.
    second.Close();
    EXPECT_TRUE(first.Wait(0));
}

TEST(VtnNamedMutex, OtherNamesDoNotBlock)
{
    VtnNamedMutex a;
    VtnNamedMutex b;
    ASSERT_TRUE(a.Open("x.log"));
    ASSERT_TRUE(b.Open("y.log"));
    EXPECT_TRUE(a.Wait(0));
    EXPECT_TRUE(b.Wait(0));
}

TEST(VtnNamedMutex, NamesNeverReachAPathAsGiven)
{
    const std::string file = VtnNamedMutex::FileNameOf("../../etc/passwd\\x y%");
    // Special characters become an underscore and two hex digits, so '/' turns into _2F. A literal
    // underscore cannot stay as it is, or "a_2Fb" would share a file with "a/b".
    EXPECT_EQ(file, "mutex-_2E_2E_2F_2E_2E_2Fetc_2Fpasswd_5Cx_20y_25.lock");
    EXPECT_EQ(file.find('/'), std::string::npos);
    EXPECT_EQ(file.find(".."), std::string::npos);
    // Distinct names keep distinct files.
    EXPECT_NE(VtnNamedMutex::FileNameOf("a/b"), VtnNamedMutex::FileNameOf("a_2Fb"));
}
