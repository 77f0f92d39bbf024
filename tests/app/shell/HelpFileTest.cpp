// The help file the Help command opens, as it lies beside the built program
// (copied there as the install puts it beside the installed one): found by
// FindHelpFile, and every menu command it names is in the menu resources.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/res/AppResources.h"
#include "app/shell/VortanaAppliApp.h"
#include "platform/system/VtnModulePath.h"
#include "platform/ui/VtnMenuDesc.h"
#include "platform/ui/VtnResources.h"

namespace {

// Handed to VtnModulePathOf to get the path of the running program, beside which the help folder
// is looked for.
const char kAnchor[] = "test_app";

// A menu text as shown: no mnemonic mark, no shortcut.
std::string Shown(const std::string& text)
{
    // Without a tab, find gives npos and substr keeps the whole text. For example "&Open\tCtrl+O"
    // becomes "Open". Each '&' is dropped, a doubled one too.
    std::string s = text.substr(0, text.find('\t'));
    std::string out;
    for (char c : s)
        if (c != '&')
            out += c;
    return out;
}

std::string Unescaped(std::string s)
{
    // "&amp;" comes last so that "&amp;gt;" ends as the text "&gt;" and not as ">". Each
    // replacement makes the text shorter, so the inner loop ends.
    for (auto [from, to] : {std::pair<const char*, const char*>{"&gt;", ">"}, {"&lt;", "<"}, {"&amp;", "&"}})
        for (size_t at; (at = s.find(from)) != std::string::npos;)
            s.replace(at, std::string(from).size(), to);
    return s;
}

// Returns the first capture group of each match in page order, so the pattern must have one.
std::vector<std::string> Matches(const std::string& html, const std::string& pattern)
{
    std::vector<std::string> found;
    // The regex needs a name of its own: the iterator keeps a pointer to it, and a temporary would
    // be gone during the loop.
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(html.begin(), html.end(), re); it != std::sregex_iterator(); ++it)
        found.push_back(Unescaped((*it)[1].str()));
    return found;
}

// Searches one menu level only. The result points into items and lasts no longer than that vector;
// null means no such entry.
const VtnMenuItemDesc* Find(const std::vector<VtnMenuItemDesc>& items, const std::string& shown)
{
    for (const VtnMenuItemDesc& item : items)
        if (!item.separator && Shown(item.text) == shown)
            return &item;
    return nullptr;
}

// Goes down into submenus as well, and a submenu's own title counts as a match.
bool FindAnywhere(const std::vector<VtnMenuItemDesc>& items, const std::string& shown)
{
    for (const VtnMenuItemDesc& item : items)
        if (!item.separator && (Shown(item.text) == shown || FindAnywhere(item.items, shown)))
            return true;
    return false;
}

// Loads the page once per test and makes it one line of text, so that plain patterns can find
// names in it. The tests then compare those names with the registered menu resources.
class HelpFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        VtnResources::Reset();
        AppResources::Register();
        m_Path = VortanaAppliApp::FindHelpFile(VtnModulePathOf(kAnchor));
        // If no help file was found the path is empty, the stream does not open and m_Html stays
        // empty. The checks in the tests report it.
        std::ifstream in(m_Path);
        std::stringstream text;
        text << in.rdbuf();
        m_Html = text.str();
        // Lines of the source break anywhere: a name may span two.
        for (char& c : m_Html)
            if (c == '\n' || c == '\r')
                c = ' ';
        // Runs after the line breaks have become blanks, so "Save", a break and an indented "as"
        // are read as "Save as", the way a browser shows it.
        m_Html = std::regex_replace(m_Html, std::regex(" +"), " ");
    }
    std::string m_Path;
    std::string m_Html;
};

TEST_F(HelpFile, LiesInTheHelpFolderBesideTheProgram)
{
    ASSERT_FALSE(m_Path.empty()) << "no Help/Index.htm beside " << VtnModulePathOf(kAnchor);
    EXPECT_NE(m_Path.find("/Help/Index.htm"), std::string::npos) << m_Path;
    EXPECT_NE(m_Html.find("<title>"), std::string::npos);
}

TEST_F(HelpFile, EveryMenuCommandItNamesIsInTheMainMenu)
{
    const VtnMenuDesc* menu = VtnResources::LoadMenu(AppResources::IDR_MAINFRAME);
    ASSERT_NE(menu, nullptr);
    const std::vector<std::string> named = Matches(m_Html, "<span class=\"menu\">([^<]*)</span>");
    // The pattern must see the names the page is written with.
    ASSERT_GT(named.size(), 30u);
    // Walks a name such as "File > Open" down the menu tree. The separator is at 4, so "File" is
    // looked up first; start becomes 4 + 3 = 7 and "Open" is looked up among the items of "File".
    // Matches has already turned "&gt;" into ">", which the search for the separator relies on.
    for (const std::string& path : named) {
        const std::vector<VtnMenuItemDesc>* level = &menu->items;
        const VtnMenuItemDesc* item = nullptr;
        std::string walked;
        size_t start = 0;
        while (true) {
            const size_t sep = path.find(" > ", start);
            const std::string part = path.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
            item = level ? Find(*level, part) : nullptr;
            // Added before the test for null, so that the failure message ends with the very part
            // that was not found.
            walked += (walked.empty() ? "" : " > ") + part;
            if (!item)
                break;
            level = &item->items;
            if (sep == std::string::npos)
                break;
            start = sep + 3;
        }
        EXPECT_TRUE(item != nullptr && walked == path) << "\"" << path << "\": no \"" << walked << "\" in the menus";
    }
}

TEST_F(HelpFile, EveryContextCommandItNamesIsInTheContextMenu)
{
    const VtnMenuDesc* menu = VtnResources::LoadMenu(AppResources::IDR_CONTEXT);
    ASSERT_NE(menu, nullptr);
    const std::vector<std::string> named = Matches(m_Html, "<span class=\"context\">([^<]*)</span>");
    ASSERT_GT(named.size(), 5u);
    // The page gives these names without a path, so each may lie at any depth of the context menu.
    for (const std::string& name : named)
        EXPECT_TRUE(FindAnywhere(menu->items, name)) << "\"" << name << "\" is not in the context menu";
}

TEST_F(HelpFile, DescribesEachMenuOfTheMenuBarAndNoOther)
{
    const VtnMenuDesc* menu = VtnResources::LoadMenu(AppResources::IDR_MAINFRAME);
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> sections = Matches(m_Html, "<h3>([^<]*)</h3>");
    // This section has a heading like the others but no entry in the menu bar.
    std::erase(sections, std::string("The context menu"));
    std::vector<std::string> menus;
    for (const VtnMenuItemDesc& top : menu->items)
        if (top.IsPopup())
            menus.push_back(Shown(top.text));
    // Comparing the vectors checks the order too: the page must describe the menus from left to
    // right as the bar shows them.
    EXPECT_EQ(sections, menus);
}

}  // namespace
