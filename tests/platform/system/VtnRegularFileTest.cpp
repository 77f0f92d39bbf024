/*
 * Checks how regular files are told from everything else, by path and by open stream. A table asks
 * about each path twice, following links and not following them, and the answers differ only for a
 * link to a file. The size comes back through an optional pointer, which is written only when the
 * answer is yes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

#include "platform/system/VtnRegularFile.h"
#include "support/TempFolderEnvTest.h"

namespace fs = std::filesystem;

namespace {

class RegularFile : public TempFolderEnvTest {};

}  // namespace

TEST_F(RegularFile, TellsFilesFromFoldersDevicesPipesAndLinks)
{
    std::ofstream(Path("data.bin"), std::ios::binary) << "twelve bytes";
    fs::create_directory(Path("folder"));
    // Nobody opens the other end of this pipe, so a check that opened it with a blocking read
    // would hang the test.
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
    fs::create_symlink(Path("data.bin"), Path("link"));
    fs::create_symlink(Path("folder"), Path("folderlink"));

    // The two flags are the answers expected with VtnLinks::Follow and VtnLinks::DoNotFollow; the
    // name only labels a failure.
    struct Case {
        const char* name;
        std::string path;
        bool followed;
        bool unfollowed;
    };
    const Case cases[] = {
        {"regular file", Path("data.bin"), true, true},
        {"folder", Path("folder"), false, false},
        {"pipe", Path("pipe"), false, false},
        {"device", "/dev/null", false, false},
        {"missing", Path("missing"), false, false},
        {"link to a file", Path("link"), true, false},
        {"link to a folder", Path("folderlink"), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VtnIsRegularFile(c.path, VtnLinks::Follow), c.followed) << c.name;
        EXPECT_EQ(VtnIsRegularFile(c.path, VtnLinks::DoNotFollow), c.unfollowed) << c.name;
    }
}

TEST_F(RegularFile, GivesTheSizeOfFilesAndOpenStreams)
{
    std::ofstream(Path("data.bin"), std::ios::binary) << "twelve bytes";
    uint64_t size = 0;
    ASSERT_TRUE(VtnIsRegularFile(Path("data.bin"), VtnLinks::DoNotFollow, &size));
    EXPECT_EQ(size, 12u);

    FILE* f = std::fopen(Path("data.bin").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Cleared so that the 12 left by the path check cannot pass for the stream's answer.
    size = 0;
    EXPECT_TRUE(VtnIsRegularFile(f, &size));
    EXPECT_EQ(size, 12u);
    std::fclose(f);

    FILE* device = std::fopen("/dev/null", "rb");
    ASSERT_NE(device, nullptr);
    size = 7;
    EXPECT_FALSE(VtnIsRegularFile(device, &size));
    EXPECT_EQ(size, 7u);  // untouched when the answer is no
    std::fclose(device);
    EXPECT_FALSE(VtnIsRegularFile(static_cast<FILE*>(nullptr)));
}
