/*
 * Tests the two steps of replacing a file: VtnCreateReplacementFile makes a new file beside the
 * old one, and VtnReplaceFile moves it over the path. The content is written between the two
 * calls, so a reader of the path sees the former content until the move. The last test passes true
 * as a third argument and expects the same outcome from the move.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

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
    // Group read makes these rights differ from the owner-only ones a new file gets, so the
    // equality below shows that they were taken over.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    std::string replacement;
    ASSERT_TRUE(VtnCreateReplacementFile(path, replacement));
    EXPECT_EQ(replacement.compare(0, path.size() + 1, path + "."), 0);
    // The added 7 is the dot and six more characters after the path.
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
    // The replacement is made in the folder of the path itself, so a missing folder makes the call
    // fail.
    EXPECT_FALSE(VtnCreateReplacementFile(Path("missing/new.msh"), none));
    EXPECT_FALSE(VtnReplaceFile(Path("missing/a"), Path("b")));
    EXPECT_FALSE(fs::exists(Path("b")));
}

// With the former file freed later: the replacement takes its place at once
// (a symbolic link there is replaced, not followed), and a failed move
// leaves the former file as it was.
TEST_F(ReplacementFile, FreeingTheFormerFileLaterKeepsTheMoveAsItWas)
{
    const std::string path = Path("report.csv");
    std::ofstream(path) << "former";
    std::string replacement;
    ASSERT_TRUE(VtnCreateReplacementFile(path, replacement));
    std::ofstream(replacement) << "latter";
    // The failing move comes first, while there is still a former file to be lost.
    EXPECT_FALSE(VtnReplaceFile(Path("missing"), path, true));
    EXPECT_EQ(Contents(path), "former");
    ASSERT_TRUE(VtnReplaceFile(replacement, path, true));
    EXPECT_EQ(Contents(path), "latter");
    EXPECT_FALSE(fs::exists(replacement));

    const std::string target = Path("target.csv"), link = Path("link.csv");
    std::ofstream(target) << "target";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    ASSERT_TRUE(VtnCreateReplacementFile(link, replacement));
    std::ofstream(replacement) << "new";
    ASSERT_TRUE(VtnReplaceFile(replacement, link, true));
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(Contents(link), "new");
    // Had the move or the writing gone through the link, this file would hold "new".
    EXPECT_EQ(Contents(target), "target");
}
