/*
 * Checks that a temporary file made from a template is new, empty and open to its owner alone, and
 * that a missing folder or a missing template makes the call fail. The chosen name comes back in
 * the string passed in, so each test keeps using that string afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/VtnTempFile.h"
#include "support/TempFolderEnvTest.h"

namespace fs = std::filesystem;

namespace {

class TempFile : public TempFolderEnvTest {};

}  // namespace

TEST_F(TempFile, CreatesDistinctEmptyOwnerOnlyFiles)
{
    std::set<std::string> names;
    for (int i = 0; i < 3; ++i) {
        std::string name = Path("report-XXXXXX");
        ASSERT_TRUE(VtnCreateTempFile(name));
        // The last 6 characters are the ones replaced, so the comparison leaves them out.
        EXPECT_EQ(name.compare(0, name.size() - 6, Path("report-")), 0);
        EXPECT_EQ(name.find("XXXXXX"), std::string::npos);
        struct stat st;
        // lstat does not follow links, so a symbolic link under this name would fail the regular
        // file check.
        ASSERT_EQ(::lstat(name.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_size, 0);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 3u);

    std::string open = Path("open-XXXXXX");
    const int fd = VtnOpenTempFile(open);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::write(fd, "abc", 3), 3);
    ::close(fd);
    EXPECT_EQ(fs::file_size(open), 3u);
}

TEST_F(TempFile, FailsWithoutAFolderOrATemplate)
{
    std::string noFolder = Path("missing/x-XXXXXX");
    EXPECT_FALSE(VtnCreateTempFile(noFolder));
    std::string noTemplate = Path("plain");
    EXPECT_FALSE(VtnCreateTempFile(noTemplate));
    // A refused call must not leave a file under the literal name.
    EXPECT_FALSE(fs::exists(Path("plain")));
}
