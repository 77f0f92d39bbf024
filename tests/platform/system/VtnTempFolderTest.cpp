/*
 * Checks how the list of base folders is built from the environment, and when the per-user folder
 * below a base is created, reused or refused. The folder's name ends in the effective user id, and
 * its mode must be exactly 0700. The refusal tests put an obstacle in the folder's place, expect a
 * failure, and remove it before the next case.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>
#include <string>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/VtnTempFolder.h"
#include "support/TempFolderEnvTest.h"

namespace {

class TempFolderEnv : public TempFolderEnvTest {};

} // namespace

TEST_F(TempFolderEnv, BasesFollowTheVariablesThenTmp)
{
    ::setenv("TMPDIR", "/a/b/", 1);
    ::setenv("TMP", "", 1);
    ::setenv("TEMP", "\\c\\d", 1);
    // The trailing slash of the first value is dropped, the empty TMP adds no entry, and the
    // backslashes of TEMP become slashes. The fixed /tmp comes last.
    const std::vector<std::string> expected = {"/a/b", "/c/d", "/tmp"};
    EXPECT_EQ(VtnTempFolderBases(), expected);
    EXPECT_EQ(VtnUserFolderPath("/a/b"), "/a/b/vtn-" + std::to_string(::geteuid()));
    // The root already ends in a slash, so no second one is added.
    EXPECT_EQ(VtnUserFolderPath("/"), "/vtn-" + std::to_string(::geteuid()));
}

TEST_F(TempFolderEnv, CreatesAPrivateFolderAndReusesIt)
{
    ASSERT_TRUE(VtnPrepareUserFolder(m_Dir));
    struct stat st;
    ASSERT_EQ(::lstat(VtnUserFolderPath(m_Dir).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // This call meets the folder made by the first one and must accept it.
    EXPECT_TRUE(VtnPrepareUserFolder(m_Dir));
    ::setenv("TMPDIR", m_Dir.c_str(), 1);
    EXPECT_EQ(VtnUserTempFolder(), VtnUserFolderPath(m_Dir));
}

TEST_F(TempFolderEnv, RefusesPlantedOrSharedFolders)
{
    const std::string folder = VtnUserFolderPath(m_Dir);
    // A link planted in place of the folder is refused, even to a good folder.
    const std::string target = m_Dir + "/elsewhere";
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(target.c_str(), folder.c_str()), 0);
    EXPECT_FALSE(VtnPrepareUserFolder(m_Dir));
    ASSERT_EQ(::unlink(folder.c_str()), 0);
    // So is a folder others can enter.
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // mkdir's mode is narrowed by the umask but chmod's is not, so the mode is exactly 0755 here.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    EXPECT_FALSE(VtnPrepareUserFolder(m_Dir));
    ASSERT_EQ(::rmdir(folder.c_str()), 0);
    // A plain file is no base, nor is a missing folder.
    const std::string file = m_Dir + "/file";
    ASSERT_EQ(::close(::creat(file.c_str(), 0600)), 0);
    EXPECT_FALSE(VtnPrepareUserFolder(file));
    EXPECT_FALSE(VtnPrepareUserFolder(m_Dir + "/missing"));
}

TEST_F(TempFolderEnv, SkipsABaseWithoutWriteAccess)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "access checks do not bind the superuser";
    // 0500 still allows listing and entering the base, but creating an entry in it fails.
    ASSERT_EQ(::chmod(m_Dir.c_str(), 0500), 0);
    EXPECT_FALSE(VtnPrepareUserFolder(m_Dir));
    ::chmod(m_Dir.c_str(), 0700);
}
