// The answers of "--help" and "--version", which the program prints before
// any window exists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/ProgramInfo.h"
#include "scene/document/CIniFile.h"

TEST(ProgramInfo, HelpAndVersionAreAnsweredAnywhereOnTheLine)
{
    std::string text;
    for (const char* ask : {"--help", "-h", "-?", "/?"}) {
        ASSERT_TRUE(ProgramInfo::Answer({"Vtnapp60", "-nologo", ask}, "/opt/x/Help/Index.htm", text)) << ask;
        EXPECT_EQ(text.rfind("Usage: Vtnapp60 ", 0), 0u) << text;
        EXPECT_NE(text.find("Help: /opt/x/Help/Index.htm\n"), std::string::npos) << text;
        EXPECT_NE(text.find(CIniFile::ProfilePath()), std::string::npos) << text;
        EXPECT_NE(text.find(CIniFile::SettingsFilePath()), std::string::npos) << text;
    }
    ASSERT_TRUE(ProgramInfo::Answer({"Vtnapp60", "a.vtn", "--version"}, "", text));
    // This test program holds the core's objects and their version block
    // too, so the file version is checked on the built program only.
    EXPECT_EQ(text.rfind("3DVortana Application 6.0 (Vtnapp60, file version ", 0), 0u) << text;
    EXPECT_NE(text.find("\n3DVortana Library Version "), std::string::npos) << text;
}

TEST(ProgramInfo, MissingHelpFileIsSaid)
{
    std::string text;
    ASSERT_TRUE(ProgramInfo::Answer({"Vtnapp60", "--help"}, "", text));
    EXPECT_NE(text.find("Help: not found (file Index.htm)\n"), std::string::npos) << text;
}

TEST(ProgramInfo, OtherArgumentsStartTheProgram)
{
    std::string text;
    // The program's own name is not an argument, a project may be named
    // like an option's word, and unknown switches are the start-up's.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"Vtnapp60"}, {"Vtnapp60", "help.vtn", "-nologo", "/Tsc2", "--helpme"}})
        EXPECT_FALSE(ProgramInfo::Answer(args, "", text)) << args.back();
    EXPECT_TRUE(text.empty());
}
