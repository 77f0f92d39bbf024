#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/system/VtnReplacementFile.h"
#include "support/TempFolderEnvTest.h"

namespace fs = std::filesystem;

namespace {

class ReplacementFile : public TempFolderEnvTest {};

}  // namespace

TEST_F(ReplacementFile, TakesTheRightsOfTheFileItReplacesAndItsPlace)
{
    const std::string path = Path("mesh.msh");
    std::ofstream(path) << "former";
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    std::string replacement;
    ASSERT_TRUE(VtnCreateReplacementFile(path, replacement));
    EXPECT_EQ(replacement.compare(0, path.size() + 1, path + "."), 0);
    EXPECT_EQ(replacement.size(), path.size() + 7);
    EXPECT_EQ(fs::status(replacement).permissions(), fs::status(path).permissions());
    EXPECT_EQ(Contents(path), "former");  // untouched until the replacement is in place

    std::ofstream(replacement) << "latter";
    ASSERT_TRUE(VtnReplaceFile(replacement, path));
    EXPECT_EQ(Contents(path), "latter");
    EXPECT_FALSE(fs::exists(replacement));
}

TEST_F(ReplacementFile, IsOwnerOnlyForANewFileAndFailsWithoutAFolder)
{
    std::string replacement;
    ASSERT_TRUE(VtnCreateReplacementFile(Path("new.msh"), replacement));
    EXPECT_EQ(fs::status(replacement).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    std::string none;
    EXPECT_FALSE(VtnCreateReplacementFile(Path("missing/new.msh"), none));
    EXPECT_FALSE(VtnReplaceFile(Path("missing/a"), Path("b")));
    EXPECT_FALSE(fs::exists(Path("b")));
}
