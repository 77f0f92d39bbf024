/*
 * Checks the functions that create files only their owner can read and write, and the copying of a
 * file's tail. Exclusive creation refuses a name that is taken, while opening a stream empties a
 * plain file but refuses a link. Streams are closed with fclose, descriptors with VtnCloseFile.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/system/VtnOwnerFile.h"
#include "support/TempFolderEnvTest.h"

namespace fs = std::filesystem;

namespace {

class OwnerFile : public TempFolderEnvTest {};

constexpr fs::perms OwnerOnly = fs::perms::owner_read | fs::perms::owner_write;

}  // namespace

TEST_F(OwnerFile, ExclusiveCreateRefusesExistingFilesAndLinks)
{
    const std::string path = Path("copy.tmp");
    // Starts as true so that the false expected below must come from the call.
    bool exists = true;
    FILE* f = VtnCreateOwnerFileExclusive(path, &exists);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(exists);
    EXPECT_GE(std::fputs("first", f), 0);
    std::fclose(f);
    EXPECT_EQ(fs::status(path).permissions(), OwnerOnly);

    EXPECT_EQ(VtnCreateOwnerFileExclusive(path, &exists), nullptr);
    EXPECT_TRUE(exists);
    EXPECT_EQ(Contents(path), "first");  // the existing file is kept as it was

    // The link dangles. It still occupies the name, so exists is true, and its target must not
    // come into being through it.
    fs::create_symlink(Path("elsewhere"), Path("link"));
    EXPECT_EQ(VtnCreateOwnerFileExclusive(Path("link"), &exists), nullptr);
    EXPECT_TRUE(exists);
    EXPECT_FALSE(fs::exists(Path("elsewhere")));

    // The flag tells a taken name from other failures: here the parent folder is missing, so the
    // result is null but exists turns false.
    EXPECT_EQ(VtnCreateOwnerFileExclusive(Path("missing/x"), &exists), nullptr);
    EXPECT_FALSE(exists);
}

TEST_F(OwnerFile, StreamEmptiesAFileAndNeverWritesThroughALink)
{
    const std::string path = Path("picture.bin");
    std::ofstream(path) << "old content";
    FILE* f = VtnOpenOwnerStream(path);
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    std::fclose(f);
    EXPECT_EQ(Contents(path), "new");

    std::ofstream(Path("target")) << "kept";
    fs::create_symlink(Path("target"), Path("link"));
    EXPECT_EQ(VtnOpenOwnerStream(Path("link")), nullptr);
    EXPECT_EQ(Contents(Path("target")), "kept");
}

TEST_F(OwnerFile, CopiesTheTailOfAFile)
{
    std::ofstream(Path("log")) << "0123456789";
    const int out = VtnOpenOwnerFile(Path("copy"), false);
    ASSERT_GE(out, 0);
    ASSERT_TRUE(VtnWriteAll(out, "head:", 5));
    // From offset 7 of the ten bytes, "789" remains and lands after "head:". Offset 10 equals the
    // size and succeeds without adding anything, whereas a missing source fails.
    EXPECT_TRUE(VtnCopyFileTail(Path("log"), 7, out));
    EXPECT_TRUE(VtnCopyFileTail(Path("log"), 10, out));  // nothing left to copy
    EXPECT_FALSE(VtnCopyFileTail(Path("missing"), 0, out));
    EXPECT_TRUE(VtnCloseFile(out));
    EXPECT_EQ(Contents(Path("copy")), "head:789");

    fs::create_symlink(Path("log"), Path("link"));
    const int again = VtnOpenOwnerFile(Path("copy2"), false);
    ASSERT_GE(again, 0);
    EXPECT_FALSE(VtnCopyFileTail(Path("link"), 0, again));
    EXPECT_TRUE(VtnCloseFile(again));
}
