// Start-up rules without a window: the command line, the Help file search,
// the desktop entry of the project file type.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/shell/VortanaAppliApp.h"

// Calls the application's static start-up helpers directly, with no application object. The
// command-line test passes whole argument lists, program name first, and reads back the files and
// the splash flag. The Help test adds folders to a temporary directory from the lowest priority to
// the highest, so each new Index.htm must win over the earlier ones; the desktop entry goes to an
// outside validator.
TEST(StartupRules, SkippedSwitchesChangeNothing)
{
    bool splash = false;
    // The flag starts as the opposite of what is expected, so the call itself must set it; the
    // second call turns it back to false through /nologo.
    EXPECT_TRUE(VortanaAppliApp::ParseCommandLine({"Vtnapp60", "-sc2", "/Tsc2", "/Dsc2"}, splash).empty());
    EXPECT_TRUE(splash);
    const std::vector<std::string> files =
        VortanaAppliApp::ParseCommandLine({"Vtnapp60", "-SC2", "a.vtn", "/nologo"}, splash);
    EXPECT_EQ(files, std::vector<std::string>{"a.vtn"});
    EXPECT_FALSE(splash);
}

TEST(StartupRules, HelpSearchedBesideTheProgramThenInItsHelpFolders)
{
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vtnhelp-XXXXXX";
    // mkdtemp writes the final name over the XXXXXX in place, so dir holds the real path from here
    // on.
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    const std::string program = dir + "/Vtnapp60";
    EXPECT_EQ(VortanaAppliApp::FindHelpFile(program), "");
    fs::create_directories(dir + "/Help");
    std::ofstream(dir + "/Help/Index.htm") << "x";
    EXPECT_EQ(VortanaAppliApp::FindHelpFile(program), dir + "/Help/Index.htm");
    fs::create_directories(dir + "/Help60");
    std::ofstream(dir + "/Help60/Index.htm") << "x";
    EXPECT_EQ(VortanaAppliApp::FindHelpFile(program), dir + "/Help60/Index.htm");
    // The last two characters of the name are the suffix, whatever they are.
    std::ofstream(dir + "/HelpXY") << "";
    fs::create_directories(dir + "/Helpab");
    std::ofstream(dir + "/Helpab/Index.htm") << "x";
    // Prograb ends in "ab", which leads to Helpab.
    EXPECT_EQ(VortanaAppliApp::FindHelpFile(dir + "/Prograb"), dir + "/Helpab/Index.htm");
    std::ofstream(dir + "/Index.htm") << "x";
    EXPECT_EQ(VortanaAppliApp::FindHelpFile(program), dir + "/Index.htm");
    fs::remove_all(dir);
}

TEST(StartupRules, DesktopEntryValidates)
{
    // A non-zero status means the shell does not find the validator, and the test is skipped.
    if (std::system("command -v desktop-file-validate > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "desktop-file-validate is not installed (tools/setup.sh installs it)";
    const char* data = std::getenv("VTN_TEST_DATA");
    const std::string root = std::string(data ? data : "tests/data") + "/../../app/res/vtnapp60.desktop";
    EXPECT_EQ(std::system(("desktop-file-validate '" + root + "'").c_str()), 0);
}
