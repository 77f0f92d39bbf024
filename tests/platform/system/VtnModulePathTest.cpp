/*
 * Checks which file VtnModulePathOf names for an address in the program, for one in the C library
 * and for null.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/system/VtnModulePath.h"

namespace {
int g_ProgramData = 0;
}

TEST(VtnModulePath, NamesTheProgramOrTheLibraryHoldingAnAddress)
{
    EXPECT_EQ(VtnModulePathOf(&g_ProgramData), std::filesystem::read_symlink("/proc/self/exe").string());
    // stdout points to an object inside the C library.
    const std::string libc = VtnModulePathOf(stdout);
    EXPECT_NE(libc.find("libc"), std::string::npos) << libc;
    EXPECT_EQ(VtnModulePathOf(nullptr), "");
}
