/*
 * Checks how a command id finds its handler along the chain of view, document, child frame, frame
 * and application targets, and how the state of a menu or toolbar item is decided. Execute runs
 * the first handler found, while Update asks an update handler or else looks for a command
 * handler.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/VtnCommandRouter.h"

namespace {
// The targets are declared before the router that points to them, so they are destroyed after it.
struct Route {
    VtnCommandTarget frame{"frame"}, child{"child"}, view{"view"}, doc{"document"}, app{"application"};
    VtnCommandRouter router;
    std::string log;
    Route()
    {
        router.SetTarget(VtnCommandRouter::Frame, &frame);
        router.SetTarget(VtnCommandRouter::ChildFrame, &child);
        router.SetTarget(VtnCommandRouter::View, &view);
        router.SetTarget(VtnCommandRouter::Document, &doc);
        router.SetTarget(VtnCommandRouter::Application, &app);
    }
};
}

TEST(CommandRouting, TheFirstTargetAlongTheRouteHandlesTheCommand)
{
    Route r;
    // Three targets handle the same id, and the log shows which one got it.
    for (VtnCommandTarget* t : {&r.view, &r.doc, &r.app})
        t->OnCommand(32898, [&r, t] { r.log += t->Name() + " "; });
    r.app.OnCommand(57664, [&r] { r.log += "about "; });
    r.child.OnCommandRange(32981, 32986, [&r](int id) { r.log += std::to_string(id) + " "; });
    EXPECT_TRUE(r.router.Execute(32898));
    EXPECT_TRUE(r.router.Execute(57664));
    EXPECT_TRUE(r.router.Execute(32983));
    EXPECT_FALSE(r.router.Execute(35001)); // left to the plug-in host
    EXPECT_EQ(r.log, "view about 32983 ");
    r.router.SetTarget(VtnCommandRouter::View, nullptr); // no view open
    r.router.Execute(32898);
    EXPECT_EQ(r.log, "view about 32983 document ");
}

TEST(CommandRouting, UpdateHandlersDecideAndUnhandledCommandsAreDisabled)
{
    Route r;
    bool anySelected = false;
    r.doc.OnCommand(32885, [] {});
    // The flag is captured by reference, so the next Update sees its new value.
    r.child.OnUpdate(32885, [&](VtnCmdUI& ui) { ui.Enable(anySelected); });
    r.doc.OnCommand(32898, [] {});
    r.child.OnUpdate(33017, [](VtnCmdUI& ui) { ui.RemoveFromMenu(); });
    r.child.OnUpdateRange(213, 218, [](VtnCmdUI& ui) { ui.SetRadio(ui.Id() == 216); });

    VtnCmdUI del(32885);
    r.router.Update(del);
    EXPECT_FALSE(del.IsEnabled());
    anySelected = true;
    VtnCmdUI del2(32885);
    r.router.Update(del2);
    EXPECT_TRUE(del2.IsEnabled());

    // Neither id has an update handler. The first is enabled because the document handles its
    // command, the second is disabled because nobody does.
    VtnCmdUI zoom(32898), orphan(40000);
    EXPECT_TRUE(r.router.Update(zoom));
    EXPECT_TRUE(zoom.IsEnabled());
    EXPECT_FALSE(r.router.Update(orphan));
    EXPECT_FALSE(orphan.IsEnabled());

    // The second argument tells whether the item belongs to a menu. Removal has no effect on the
    // toolbar item.
    VtnCmdUI fromMenu(33017, true), fromToolbar(33017, false);
    r.router.Update(fromMenu);
    r.router.Update(fromToolbar);
    EXPECT_TRUE(fromMenu.IsRemoved());
    EXPECT_FALSE(fromToolbar.IsRemoved());

    VtnCmdUI look(216);
    r.router.Update(look);
    EXPECT_EQ(look.Check(), 1);
}
