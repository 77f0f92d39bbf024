// The views paint as soon as they show: a new project's view and the view
// left by View > Remove Split draw the scene without a click or Zoom All.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/shell/GLSceneView.h"
#include "app/shell/WndChild.h"
#include "app/shell/WndChildPanel.h"
#include "app/shell/WndMain.h"
#include "tests/app/shell/gui/AppTestRun.h"

namespace {

bool Near(uint32_t a, uint32_t b)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 8)
            return false;
    return true;
}

// The view drew the document since `since` paints, at its own size, with
// the background a view painted at start-up shows at the same place.
void ExpectPaintedNow(GLSceneView& view, int since, uint32_t background)
{
    EXPECT_GT(view.PaintCount() + view.PaintMessages(), since);
    ASSERT_TRUE(view.KeptImage().IsValid());
    EXPECT_EQ(view.KeptImage().Width(), view.PixelSize().x);
    EXPECT_EQ(view.KeptImage().Height(), view.PixelSize().y);
    EXPECT_TRUE(Near(KeptColourAwayFromOverlays(view), background))
        << std::hex << KeptColourAwayFromOverlays(view) << " " << background;
}

}  // namespace

TEST(GLSceneViewGui, ANewProjectsViewPaintsAtOnce)
{
    AppTestRun run;
    WndChildPanel* first = run.StartProject();
    ASSERT_NE(first, nullptr);
    WndMain* main = run.App().MainFrame();
    const uint32_t background = KeptColourAwayFromOverlays(*first->FirstView());
    ASSERT_NE(background, 0u);
    // The second project (tabs appear) and a third after closing one.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(main->RouteCommand(57600));
        run.Pump(300);
        WndChildPanel* page = main->ActiveProject();
        ASSERT_NE(page, nullptr);
        ASSERT_NE(page, first);
        ExpectPaintedNow(*page->FirstView(), 0, background);
        if (i == 0)
            main->CloseProject(page);
    }
}

TEST(GLSceneViewGui, TheViewLeftByRemoveSplitPaintsAtOnceAndIsActive)
{
    AppTestRun run;
    WndChildPanel* page = run.StartProject();
    ASSERT_NE(page, nullptr);
    WndMain* main = run.App().MainFrame();
    const uint32_t background = KeptColourAwayFromOverlays(*page->FirstView());
    ASSERT_TRUE(main->RouteCommand(33094));  // Split Vertically
    run.Pump(300);
    ASSERT_EQ(page->ViewCount(), 2);
    GLSceneView* left = page->FirstView();
    const int before = left->PaintCount() + left->PaintMessages();
    ASSERT_TRUE(main->RouteCommand(33104));  // Remove Split: the active view goes
    run.Pump(300);
    ASSERT_EQ(page->ViewCount(), 1);
    GLSceneView* kept = page->FirstView();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(page->Child().GetActiveView(), static_cast<OpenGLScene*>(kept));
    ExpectPaintedNow(*kept, kept == left ? before : 0, background);
}
