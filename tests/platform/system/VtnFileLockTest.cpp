/*
 * Checks in a temporary folder that a reader's shared lock keeps a file from being removed, and
 * that neither opening nor removing goes through a symbolic link. The lock lasts as long as the
 * FILE is open, so fclose is what gives it up.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/system/VtnFileLock.h"
#include "support/TempFolderEnvTest.h"

namespace fs = std::filesystem;

namespace {

class FileLock : public TempFolderEnvTest {};

}  // namespace

TEST_F(FileLock, AFileIsRemovedOnlyWhenNoReaderHoldsIt)
{
    const std::string path = Path("work.tmp");
    std::ofstream(path) << "picture";

    FILE* first = VtnOpenSharedLocked(path);
    FILE* second = VtnOpenSharedLocked(path);  // shared locks do not exclude each other
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, 7, second), 7u);
    EXPECT_STREQ(text, "picture");

    EXPECT_FALSE(VtnRemoveUnlessLocked(path));
    // One reader is gone but the second still holds its lock, so removal must wait for the last
    // fclose.
    std::fclose(first);
    EXPECT_FALSE(VtnRemoveUnlessLocked(path));
    EXPECT_TRUE(fs::exists(path));
    std::fclose(second);
    EXPECT_TRUE(VtnRemoveUnlessLocked(path));
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(FileLock, NeitherCallFollowsALink)
{
    const std::string target = Path("target");
    std::ofstream(target) << "x";
    fs::create_symlink(target, Path("link"));
    EXPECT_EQ(VtnOpenSharedLocked(Path("link")), nullptr);
    EXPECT_FALSE(VtnRemoveUnlessLocked(Path("link")));
    // symlink_status looks at the link itself, so this check does not depend on the target.
    EXPECT_TRUE(fs::exists(fs::symlink_status(Path("link"))));
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(VtnOpenSharedLocked(Path("missing")), nullptr);
    EXPECT_FALSE(VtnRemoveUnlessLocked(Path("missing")));
}
