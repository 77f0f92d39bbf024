// The recent project files: order, one entry per file, four at most, kept
// in the profile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "app/shell/RecentFileList.h"
#include "scene/document/CIniFile.h"

namespace {

// A profile of the test's own.
class RecentFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // m_Saved stays empty when the variable is not set, which TearDown needs to tell "unset"
        // from "set to an empty text".
        if (const char* v = std::getenv("XDG_CONFIG_HOME"))
            m_Saved = v;
        const char* tmp = std::getenv("TMPDIR");
        m_Dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vtnrecent-XXXXXX";
        // mkdtemp writes the final name over the X's in place, so m_Dir holds the real folder
        // afterwards.
        ASSERT_NE(::mkdtemp(m_Dir.data()), nullptr);
        ::setenv("XDG_CONFIG_HOME", m_Dir.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_Saved)
            ::setenv("XDG_CONFIG_HOME", m_Saved->c_str(), 1);
        else
            ::unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(m_Dir);
    }
    // Reads the file anew at each call. A profile that does not exist gives an empty text.
    std::string Profile() const
    {
        std::ifstream in(CIniFile::ProfilePath());
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string m_Dir;
    std::optional<std::string> m_Saved;
};

}  // namespace

TEST_F(RecentFiles, NewestFirstOnePerFileFourAtMost)
{
    RecentFileList list;
    for (const char* f : {"/p/a.vtn", "/p/b.vtn", "/p/c.vtn", "/p/d.vtn", "/p/e.vtn"})
        list.Add(f);
    // Five names were added to a list of four, so the oldest, a.vtn, has dropped out.
    EXPECT_EQ(list.Files(), (std::vector<std::string>{"/p/e.vtn", "/p/d.vtn", "/p/c.vtn", "/p/b.vtn"}));
    // The same file by another spelling moves up instead of coming twice.
    list.Add("/p/x/../c.vtn");
    EXPECT_EQ(list.Files(), (std::vector<std::string>{"/p/c.vtn", "/p/e.vtn", "/p/d.vtn", "/p/b.vtn"}));
    // A relative name is kept by its absolute path.
    list.Add("rel.vtn");
    EXPECT_EQ(list.Files()[0], (std::filesystem::current_path() / "rel.vtn").string());
    list.Add("");
    EXPECT_EQ(list.Count(), 4u);
}

TEST_F(RecentFiles, KeptInTheProfileAndReadBack)
{
    RecentFileList list;
    list.Add("/p/a.vtn");
    list.Add("/p/b.vtn");
    const std::string profile = Profile();
    // No save is called: Add itself has written the profile.
    EXPECT_NE(profile.find("[Recent File List]"), std::string::npos) << profile;
    EXPECT_NE(profile.find("File1"), std::string::npos);
    EXPECT_NE(profile.find("/p/b.vtn"), std::string::npos);

    RecentFileList again;
    again.Load();
    EXPECT_EQ(again.Files(), list.Files());

    // A dropped entry leaves the profile too.
    again.Remove(0);
    // A third list shows what the file holds, not what "again" has in memory. Index 0 was the
    // newest entry, b.vtn, so a.vtn remains.
    RecentFileList third;
    third.Load();
    EXPECT_EQ(third.Files(), std::vector<std::string>{"/p/a.vtn"});
    again.Remove(7);  // nothing there
    EXPECT_EQ(again.Count(), 1u);
}

TEST_F(RecentFiles, CommandsAndMenuTexts)
{
    RecentFileList list;
    list.Add("/p/a&b.vtn");
    list.Add("/p/c.vtn");
    // Commands count up from 57616 in list order, and c.vtn was added last, so it has the first
    // number. With two files 57618 is one past the end and 57615 one before the start; both give
    // null.
    ASSERT_NE(list.FileOfCommand(57616), nullptr);
    EXPECT_EQ(*list.FileOfCommand(57616), "/p/c.vtn");
    EXPECT_EQ(*list.FileOfCommand(57617), "/p/a&b.vtn");
    EXPECT_EQ(list.FileOfCommand(57618), nullptr);
    EXPECT_EQ(list.FileOfCommand(57615), nullptr);
    EXPECT_EQ(list.MenuText(0), "&1 /p/c.vtn");
    // The number shown is the index plus one. A single "&" in a menu text marks the access key, so
    // the one in the file name is doubled.
    EXPECT_EQ(list.MenuText(1), "&2 /p/a&&b.vtn");
}
