// The plug-in host with test plug-ins built as shared objects: which load,
// the numbering of their commands, the classic menu position, the ribbon
// panels of a popup, the toolbars with their prompts and tooltips, and the
// refusal of files other users could change.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "app/res/AppResources.h"
#include "app/shell/PluginManager.h"
#include "platform/imagekit/VtnImage.h"
#include "platform/ui/VtnResourceSet.h"

#ifndef VTN_TEST_PLUGIN_DIR
#define VTN_TEST_PLUGIN_DIR "testplugins"
#endif

namespace {

std::string Addons() { return std::string(VTN_TEST_PLUGIN_DIR) + "/addons60"; }

using M = VtnMenuItemDesc;

// The menu a plug-in gives at index 0 (null when it gives none).
const VtnMenuDesc* FirstMenu(PluginRecord* record)
{
    uint32_t menuId = 0, titleId = 0;
    const VtnResourceSet* module = nullptr;
    int32_t position = 0;
    if (record->getMenuId(0, &menuId, &titleId, &module, &position) != 0 || !module)
        return nullptr;
    return module->FindMenu(int(menuId));
}

}  // namespace

TEST(PluginHost, LoadsAcceptingPluginsAndSkipsTheOthers)
{
    const std::vector<std::string> files = PluginManager::FindPluginFiles(Addons());
    ASSERT_EQ(files.size(), 4u);
    PluginManager host(nullptr);
    std::vector<int> status;
    for (const std::string& f : files)
        status.push_back(host.LoadPlugin(f));
    // accept, incomplete (no toolbar export), minimal, refuse (Init gives 5)
    EXPECT_EQ(status, (std::vector<int>{0, 2, 0, 5}));
    ASSERT_EQ(host.Plugins().size(), 2u);
    EXPECT_EQ(host.Plugins()[0]->name, "accept.so");
    EXPECT_EQ(host.Plugins()[1]->name, "minimal.so");
    EXPECT_EQ(host.LoadPlugin("relative/accept.so"), 1);
}

TEST(PluginHost, CommandsNumberedFrom35000InTheOrderMet)
{
    PluginManager host(nullptr);
    ASSERT_EQ(host.LoadPlugin(Addons() + "/accept.so"), 0);
    PluginRecord* record = host.Plugins()[0].get();
    const VtnMenuDesc* menu = FirstMenu(record);
    ASSERT_NE(menu, nullptr);
    const std::vector<M> items = host.RewriteMenu(menu->items, record);
    ASSERT_EQ(items.size(), 1u);
    const std::vector<M>& popup = items[0].items;
    // "1Run" loses its digit, "0Hidden" goes, the empty text is a separator.
    ASSERT_EQ(popup.size(), 3u);
    EXPECT_EQ(popup[0].id, 35000);
    EXPECT_EQ(popup[0].text, "Run");
    EXPECT_TRUE(popup[1].separator);
    EXPECT_EQ(popup[2].id, 35003);  // the dropped item still took 35001
    EXPECT_EQ(popup[2].text, "Small");
    // The same own id of the same plug-in keeps its number; another owner's does not.
    EXPECT_EQ(host.MapCommandId(100, record, 0, true), 35000);
    int other = 0;
    EXPECT_EQ(host.MapCommandId(100, &other, 0, true), 35004);
    const void* owner = nullptr;
    int16_t kind = -1;
    EXPECT_EQ(host.LookupCommandId(35003, &owner, &kind), 103u);
    EXPECT_EQ(owner, record);
    EXPECT_EQ(host.LookupCommandId(35999, &owner, &kind), 0u);
    EXPECT_EQ(owner, nullptr);
    int result = 0;
    EXPECT_TRUE(host.RunCommand(35000, nullptr, result));
    EXPECT_EQ(result, 7);
    EXPECT_FALSE(host.RunCommand(36000, nullptr, result));
}

TEST(PluginHost, ToolbarsAreNumberedAfterTheMenusAndTakeTheirTextsFromThePlugin)
{
    AppResources::Register();
    PluginManager host(nullptr);
    ASSERT_EQ(host.LoadPlugin(Addons() + "/accept.so"), 0);
    PluginRecord* record = host.Plugins()[0].get();
    const VtnMenuDesc* menu = FirstMenu(record);
    ASSERT_NE(menu, nullptr);
    host.RewriteMenu(menu->items, record);  // 100 to 103: 35000 to 35003
    host.CreatePluginToolbars(record);
    ASSERT_EQ(host.Toolbars().size(), 1u);
    const PluginToolbar& toolbar = *host.Toolbars()[0];
    EXPECT_EQ(toolbar.title, "Plug tools");
    EXPECT_EQ(toolbar.record, record);
    // 100 keeps the menu's number; 104, the toolbar's own id and its show
    // or hide item come next, in that order.
    ASSERT_EQ(toolbar.buttons.size(), 3u);
    EXPECT_EQ(toolbar.buttons[0].command, 35000);
    EXPECT_EQ(toolbar.buttons[0].image, 0);
    EXPECT_EQ(toolbar.buttons[1].command, 0);
    EXPECT_EQ(toolbar.buttons[1].image, -1);
    EXPECT_EQ(toolbar.buttons[2].command, 35004);
    EXPECT_EQ(toolbar.buttons[2].image, 1);
    EXPECT_EQ(toolbar.controlId, 35005);
    EXPECT_EQ(toolbar.toggleCommand, 35006);
    const void* owner = nullptr;
    int16_t kind = -1;
    EXPECT_EQ(host.LookupCommandId(35006, &owner, &kind), 1u) << "the first plug-in toolbar";
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(host.ToolbarOfToggle(35006), &toolbar);
    EXPECT_EQ(host.ToolbarOfToggle(35000), nullptr);
    // Without image ids the strip is the bitmap with the toolbar's id.
    ASSERT_NE(toolbar.smallImages, nullptr);
    EXPECT_EQ(toolbar.smallImages->GetWidth(), 32);
    EXPECT_EQ(toolbar.largeImages, nullptr);

    const struct {
        int number;
        const char* prompt;
        const char* tip;
    } texts[] = {{35000, "Runs the plug-in's tool", "Run the tool"},
                 {35004, "Second tool, prompt only", ""},
                 {35003, "", ""},  // the plug-in has no string for 103
                 {35006, "Show or hide plugin toolbar", "Plug tools"}};
    for (const auto& t : texts) {
        std::string prompt, tip;
        EXPECT_TRUE(host.Prompt(t.number, prompt));
        EXPECT_TRUE(host.ToolTip(t.number, tip));
        EXPECT_EQ(prompt, t.prompt) << t.number;
        EXPECT_EQ(tip, t.tip) << t.number;
    }
    std::string text;
    EXPECT_FALSE(host.Prompt(57600, text)) << "not a plug-in command";
    EXPECT_FALSE(host.Prompt(35007, text));

    // The minimal plug-in offers no toolbar.
    ASSERT_EQ(host.LoadPlugin(Addons() + "/minimal.so"), 0);
    host.CreatePluginToolbars(host.Plugins()[1].get());
    EXPECT_EQ(host.Toolbars().size(), 1u);
}

TEST(PluginHost, ClassicMenuPosition)
{
    EXPECT_EQ(PluginManager::MenuPosition(1, 8), 2);
    EXPECT_EQ(PluginManager::MenuPosition(-1, 8), 6);
    EXPECT_EQ(PluginManager::MenuPosition(0, 8), 0);
    EXPECT_EQ(PluginManager::MenuPosition(20, 8), 6);
    EXPECT_EQ(PluginManager::MenuPosition(3, 8), 3);
}

TEST(PluginHost, RibbonPanelsOfAPopup)
{
    PluginManager host(nullptr);
    int owner = 0;
    auto* record = reinterpret_cast<PluginRecord*>(&owner);  // only its address numbers the commands
    const std::vector<M> popup = {M::Command(1, "0Tools"), M::Command(2, "1Large"), M::Command(3, "2Small"),
                                  M::Command(4, "4Check"), M::Separator(), M::Command(6, "Plain")};
    // The plug-in's strings of its items give the buttons' descriptions:
    // what comes before the last line break.
    VtnResourceSet module("plug-in");
    module.SetString(2, "Makes it large\nLarge");
    module.SetString(3, "No line break");
    module.SetString(4, "Checks\nCheck");
    module.SetString(6, "First line\nsecond line\nPlain");
    const std::vector<PluginRibbonPanel> panels = host.RibbonPanels(popup, record, true, true, &module);
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[0].name, "Tools");
    ASSERT_EQ(panels[0].buttons.size(), 3u);
    EXPECT_EQ(panels[0].buttons[0].kind, PluginRibbonButton::Large);
    EXPECT_EQ(panels[0].buttons[0].smallImage, 0);
    EXPECT_EQ(panels[0].buttons[0].largeImage, 0);
    EXPECT_EQ(panels[0].buttons[0].label, "Large");
    EXPECT_EQ(panels[0].buttons[1].kind, PluginRibbonButton::Small);
    EXPECT_EQ(panels[0].buttons[1].smallImage, 1);
    EXPECT_EQ(panels[0].buttons[2].kind, PluginRibbonButton::CheckBox);
    EXPECT_EQ(panels[1].name, "Panel 1");
    ASSERT_EQ(panels[1].buttons.size(), 1u);
    EXPECT_EQ(panels[1].buttons[0].label, "Plain");
    EXPECT_EQ(panels[1].buttons[0].command, 35005);
    struct Tip {
        const PluginRibbonButton& button;
        const char *toolTip, *description;
    } tips[] = {{panels[0].buttons[0], "Large", "Makes it large"},
                {panels[0].buttons[1], "Small", ""},
                {panels[0].buttons[2], "", ""},  // check boxes have none
                {panels[1].buttons[0], "Plain", "First line\nsecond line"}};
    for (const Tip& t : tips) {
        EXPECT_EQ(t.button.toolTip, t.toolTip) << t.button.label;
        EXPECT_EQ(t.button.description, t.description) << t.button.label;
    }
}

TEST(PluginHost, RefusesFilesAndFoldersOthersCanChange)
{
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vtnplug-XXXXXX";
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    fs::copy_file(Addons() + "/accept.so", dir + "/open.so");
    fs::copy_file(Addons() + "/accept.so", dir + "/safe.so");
    ::chmod((dir + "/open.so").c_str(), 0666);
    ::chmod((dir + "/safe.so").c_str(), 0644);
    fs::create_symlink(dir + "/safe.so", dir + "/link.so");
    std::vector<std::string> found = PluginManager::FindPluginFiles(dir);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(fs::path(found[0]).filename(), "safe.so");
    ::chmod(dir.c_str(), 0777);
    EXPECT_TRUE(PluginManager::FindPluginFiles(dir).empty());
    ::chmod(dir.c_str(), 0700);
    EXPECT_TRUE(PluginManager::FindPluginFiles(dir + "/none").empty());
    fs::remove_all(dir);
}
