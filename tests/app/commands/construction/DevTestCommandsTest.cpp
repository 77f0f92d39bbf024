// The developer test commands: never in a menu, disabled without their
// selection, and a registration report that cannot be redirected.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/commands/construction/DevTestCommands.h"
#include "app/shell/WndChild.h"
#include "platform/ui/VtnCmdUI.h"
#include "scene/document/DCompTree.h"

namespace fs = std::filesystem;

namespace {

TEST(DevTestCommands, NoneShowsInAMenu)
{
    WndChild child;
    for (int id : {33017, 33062, 33063, 33068, 33072, 33106}) {
        VtnCmdUI ui(id, true);
        ASSERT_TRUE(child.OnUpdate(ui)) << id;
        EXPECT_TRUE(ui.IsRemoved()) << id;
    }
    DCompTree doc;
    EXPECT_FALSE(DevTestCommands::IsEnabled(DevTestCommands::ID_REGISTRATION, doc)) << "fewer than two clouds";
    EXPECT_FALSE(DevTestCommands::IsEnabled(DevTestCommands::ID_OFFSET, doc));
    EXPECT_TRUE(DevTestCommands::IsEnabled(DevTestCommands::ID_TEST, doc));
}

TEST(DevTestCommands, RegistrationReportIsANewFileOfItsOwn)
{
    const double m[2][12] = {{1, 0, 0, 0, 1, 0, 0, 0, 1, 1.5, -2, 3}, {0, -1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0.25}};
    const std::string text = DevTestCommands::RegistrationReportText(m);
    EXPECT_EQ(text.substr(0, 30), "1.000000\t0.000000\t0.000000\t\n0.");
    EXPECT_NE(text.find("translate= 1.500000, -2.000000, 3.000000\n"), std::string::npos);
    EXPECT_NE(text.find("translate= 0.000000, 0.000000, 0.250000\n"), std::string::npos);

    const fs::path dir = fs::temp_directory_path() / ("vtn-report-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // A link planted under the old fixed name must not redirect the report.
    fs::create_symlink(dir / "victim", dir / "result.txt");
    const std::string path = DevTestCommands::WriteRegistrationReport(m, dir.string());
    ASSERT_FALSE(path.empty());
    EXPECT_FALSE(fs::exists(dir / "victim"));
    EXPECT_EQ(fs::path(path).parent_path(), dir);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    EXPECT_EQ(read.str(), text);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(DevTestCommands::WriteRegistrationReport(m, "").empty());
    fs::remove_all(dir);
}

}  // namespace
