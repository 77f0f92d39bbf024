/*
 * Checks that VtnRemoveFile takes files and links but refuses a folder, even an empty one. The
 * link goes first, while its target still exists, to show that only the link is removed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/system/VtnRemoveFile.h"
#include "support/TempFolderEnvTest.h"

namespace fs = std::filesystem;

namespace {

class RemoveFile : public TempFolderEnvTest {};

}  // namespace

TEST_F(RemoveFile, RemovesFilesAndLinksButNeverFolders)
{
    std::ofstream(Path("target")) << "kept";
    fs::create_symlink(Path("target"), Path("link"));
    fs::create_directory(Path("empty"));

    EXPECT_TRUE(VtnRemoveFile(Path("link")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Path("link"))));
    EXPECT_TRUE(fs::exists(Path("target")));  // the link went, not what it named

    EXPECT_FALSE(VtnRemoveFile(Path("empty")));
    EXPECT_TRUE(fs::is_directory(Path("empty")));

    EXPECT_TRUE(VtnRemoveFile(Path("target")));
    EXPECT_FALSE(fs::exists(Path("target")));
    // The name is already gone, and removing nothing counts as failure.
    EXPECT_FALSE(VtnRemoveFile(Path("target")));
}
