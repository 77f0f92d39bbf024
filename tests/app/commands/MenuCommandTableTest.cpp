// The menus, the ribbon and the toolbars against the command table, both
// ways: every placed command has a handler (or is one of the documented
// greyed commands) and every registered command is placed somewhere.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/res/AppResources.h"
#include "app/res/CommandIcons.h"
#include "app/res/RibbonLayout.h"
#include "app/res/ToolbarLayout.h"
#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "platform/ui/VtnResources.h"
#include "scene/document/FakeMainApp.h"
#include "tests/app/PlacedCommands.h"

namespace {

// Each test gets a fresh fixture. Handled accepts an id that either the child window or the shared
// command table knows, so a command may live in either place. m_Scope is declared before m_Child,
// so it is built first and outlives the window.
class MenuCommandTable : public ::testing::Test {
protected:
    // Must come before placed::Commands(): a menu that does not load adds nothing there, and its
    // commands would then count as placed nowhere.
    void SetUp() override { AppResources::Register(); }
    bool Handled(int id) const { return m_Child.HasCommand(id) || CommandTable::Instance().Has(id); }

    FakeAppScope m_Scope;
    WndChild m_Child;
};

// Joins the places in the set's sorted order for a failure message: {"ribbon", "menu > &Mesh"}
// gives "menu > &Mesh, ribbon".
std::string Places(const std::set<std::string>& where)
{
    std::string text;
    for (const std::string& w : where)
        text += (text.empty() ? "" : ", ") + w;
    return text;
}

TEST_F(MenuCommandTable, EveryPlacedCommandHasAHandlerOrIsADocumentedGreyedOne)
{
    for (const auto& [id, where] : placed::Commands()) {
        const bool greyed = placed::Greyed().count(id) > 0;
        const bool frame = placed::FrameCommands().count(id) > 0;
        // A greyed id gets the opposite check and skips the one below, which it could not pass
        // without a handler. An id on both lists is judged as greyed.
        if (greyed) {
            EXPECT_FALSE(Handled(id)) << id << " has landed: take it off the greyed list";
            continue;
        }
        // A frame command passes by being on its list; no handler is asked for here.
        EXPECT_TRUE(Handled(id) || frame) << id << " (" << Places(where) << ") has no handler";
    }
    // Each documented command is placed where users look for it.
    const auto all = placed::Commands();
    for (int id : placed::Greyed())
        EXPECT_TRUE(all.count(id)) << id << " is greyed but placed nowhere";
    for (int id : placed::FrameCommands())
        EXPECT_TRUE(all.count(id)) << id << " is the frame's but placed nowhere";
}

TEST_F(MenuCommandTable, EveryRegisteredCommandIsPlaced)
{
    const auto all = placed::Commands();
    std::vector<int> registered = CommandTable::Instance().Ids();
    for (int id : m_Child.CommandIds())
        registered.push_back(id);
    for (int id : registered)
        EXPECT_TRUE(all.count(id)) << id << " is registered but in no menu, ribbon page, toolbar or context menu";
}

TEST_F(MenuCommandTable, OnceUnreachableCommandsAreWhereTheirMenusAre)
{
    const auto all = placed::Commands();
    // The places are compared whole with the paths WalkMenu builds, ampersands included. An item
    // moved into a submenu gets a longer path and fails its row.
    const struct {
        int id;
        const char* where;
    } expected[] = {
        {32996, "menu > &Mesh"}, {32996, "ribbon"},      {32994, "menu > &Mesh"},
        {32989, "toolbar"},      {32995, "ribbon"},      {32995, "menu > Contour / &Section"},
        {32792, "menu > &Cloud"}, {32792, "ribbon"},     {33091, "menu > &Cloud"},
        {33091, "ribbon"},       {32816, "menu > C&onstruction"}, {32824, "ribbon"},
        {32825, "toolbar"},      {32905, "ribbon"},
    };
    for (const auto& e : expected) {
        // Stops the test here, since at() below would throw for an id that is placed nowhere.
        ASSERT_TRUE(all.count(e.id)) << e.id;
        EXPECT_TRUE(all.at(e.id).count(e.where)) << e.id << " not in " << e.where << ": " << Places(all.at(e.id));
    }
}

TEST_F(MenuCommandTable, EveryButtonHasItsPictureAtBothSizesAndATextOrTooltip)
{
    std::vector<int> pictures = RibbonLayout::Icons();
    for (int id : ToolbarLayout::Commands())
        pictures.push_back(id);
    for (int id : pictures) {
        EXPECT_TRUE(CommandIcons::Has(id, 16)) << id;
        EXPECT_TRUE(CommandIcons::Has(id, 32)) << id;
    }
    // Fails only when both texts are empty; either one is enough for a button.
    for (int id : ToolbarLayout::Commands())
        EXPECT_FALSE(AppResources::CommandText(id).empty() && VtnResources::LoadString(id).empty())
            << id << " has neither a menu text nor a tooltip";
    for (const RibbonCategoryDesc& c : RibbonLayout::Categories())
        for (const RibbonPanelDesc& p : c.panels) {
            EXPECT_FALSE(VtnResources::LoadString(p.name).empty()) << "panel " << p.name;
            EXPECT_TRUE(CommandIcons::Has(RibbonLayout::FoldedIcon(p), 32)) << "panel " << p.name;
            for (const RibbonButtonDesc& b : p.buttons)
                EXPECT_FALSE(VtnResources::LoadString(b.text).empty()) << "button " << b.text;
        }
}

}  // namespace
