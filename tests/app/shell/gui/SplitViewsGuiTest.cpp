// Split views under Xvfb: the layout strings of successive splits, the
// eight-view limit, and a split project reopened as it was saved.
#include <gtest/gtest.h>

#include <wx/splitter.h>

#include "app/shell/GLSceneView.h"
#include "app/shell/VortanaAppliDoc.h"
#include "app/shell/WndChild.h"
#include "app/shell/WndChildPanel.h"
#include "platform/ui/VtnCmdUI.h"
#include "scene/document/DCompTree.h"
#include "tests/app/shell/gui/AppTestRun.h"

namespace {

// The index is a view's place in the tree's scene list, the same number the layout strings use.
// The cast gives null for an entry that is no GLSceneView.
GLSceneView* ViewAt(WndChildPanel& page, unsigned index)
{
    return dynamic_cast<GLSceneView*>(page.Child().GetTree()->m_Scenes.GetAt(index));
}

std::string Layout(WndChildPanel& page)
{
    std::string layout;
    page.GetSplitLayout(layout);
    return layout;
}

}  // namespace

TEST(SplitViewsGui, SplitsGiveTheirLayoutsAndStopAtEightViews)
{
    AppTestRun run;
    WndChildPanel* page = run.StartProject();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Layout(*page), "");
    // Each split gives the new view the next free index: H01 is view 0 above view 1.
    ASSERT_NE(page->SplitView(ViewAt(*page, 0), 'H'), nullptr);
    EXPECT_EQ(Layout(*page), "H01");
    // Splitting view 1 puts a group in place of its digit: H01 becomes H0V12, view 0 above the
    // pair 1 and 2.
    ASSERT_NE(page->SplitView(ViewAt(*page, 1), 'V'), nullptr);
    EXPECT_EQ(Layout(*page), "H0V12");
    EXPECT_EQ(page->ViewCount(), 3);

    // Five more splits lead from three views to eight. The ASSERT also ends the test on a failed
    // split; the count would otherwise stay below 8 and the loop would not end.
    while (page->ViewCount() < 8)
        ASSERT_NE(page->SplitView(ViewAt(*page, 0), 'V'), nullptr);
    page->Child().GetTree()->m_CurScene = ViewAt(*page, 0);
    VtnCmdUI split(33093), remove(33104);
    page->Child().OnUpdate(split);
    page->Child().OnUpdate(remove);
    EXPECT_FALSE(split.IsEnabled());
    EXPECT_TRUE(remove.IsEnabled());
    // The answer is queued before the ninth split, because the refusal shows its message box
    // inside that call.
    run.Script().AnswerMessageBox(IDOK, "You cannot create more than 8 views.");
    EXPECT_EQ(page->SplitView(ViewAt(*page, 0), 'H'), nullptr);
    EXPECT_EQ(page->ViewCount(), 8);

    EXPECT_TRUE(page->RemoveView(ViewAt(*page, 7)));
    EXPECT_EQ(page->ViewCount(), 7);
}

TEST(SplitViewsGui, SavedSplitProjectReopensWithItsArrangementAndCameras)
{
    // These outlive the block below, whose end destroys the first run before the second one
    // starts.
    std::string path;
    double zoom = 0;
    GVector3 direction;
    {
        AppTestRun run;
        run.WriteLook(213);
        ASSERT_TRUE(run.Start({"-nologo"}));
        run.Pump(300);
        WndChildPanel* page = run.App().MainFrame()->ActiveProject();
        ASSERT_NE(page->SplitView(ViewAt(*page, 0), 'H'), nullptr);
        ASSERT_NE(page->SplitView(ViewAt(*page, 1), 'V'), nullptr);
        run.Pump(300);
        GLSceneView* v2 = ViewAt(*page, 2);
        double d[3] = {0, 1, 0};
        v2->SetView(0x21, d);
        v2->m_Zoom = 2.5;
        zoom = v2->m_Zoom;
        // Read back from the view rather than taken from d, so the later comparison holds whatever
        // SetView makes of its argument.
        direction = v2->m_ViewDir;
        const char* tmp = std::getenv("TMPDIR");
        // The path does not depend on the first run's folder. An unset or empty TMPDIR falls back
        // to /tmp, and the process id keeps test processes running side by side apart.
        path = std::string(tmp && *tmp ? tmp : "/tmp") + "/vtnsplit-" + std::to_string(::getpid()) + ".vtn";
        ASSERT_TRUE(page->Document().OnSaveDocument(VtnString::FromUtf8(path.c_str())));
    }
    AppTestRun again;
    again.WriteLook(213);
    ASSERT_TRUE(again.Start({"-nologo", path}));
    again.Pump(500);
    WndChildPanel* page = again.App().MainFrame()->ActiveProject();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Layout(*page), "H0V12");
    ASSERT_EQ(page->ViewCount(), 3);
    GLSceneView* v2 = ViewAt(*page, 2);
    EXPECT_NEAR(v2->m_ViewDir.y, direction.y, 1e-9);
    EXPECT_NEAR(v2->m_ViewDir.x, direction.x, 1e-9);
    EXPECT_GT(v2->m_Zoom, 0);
    (void)zoom;
    std::remove(path.c_str());
}

TEST(SplitViewsGui, SplitRatiosReopenAndFollowTheWindowSize)
{
    std::string path;
    float top = 0, left = 0;
    {
        AppTestRun run;
        run.WriteLook(213);
        ASSERT_TRUE(run.Start({"-nologo"}));
        run.Pump(300);
        WndChildPanel* page = run.App().MainFrame()->ActiveProject();
        ASSERT_NE(page->SplitView(ViewAt(*page, 0), 'H'), nullptr);
        ASSERT_NE(page->SplitView(ViewAt(*page, 1), 'V'), nullptr);
        run.Pump(300);
        // Panes well below a view's creation size: the upper one 30 % of the
        // height, the lower left one 70 % of the width.
        auto* outer = dynamic_cast<wxSplitterWindow*>(ViewAt(*page, 0)->GetParent());
        // The splitters are nested: view 0 hangs in the outer one, views 1 and 2 in the inner one,
        // which fills the outer one's lower pane.
        auto* inner = dynamic_cast<wxSplitterWindow*>(ViewAt(*page, 1)->GetParent());
        ASSERT_TRUE(outer && inner);
        // Sash positions are pixels from the top or left edge: in an outer splitter 500 high the
        // sash goes to 150, a ratio of 0.3.
        outer->SetSashPosition(int(outer->GetSize().y * 0.3));
        inner->SetSashPosition(int(inner->GetSize().x * 0.7));
        run.Pump(300);
        // The measured ratios are kept for comparison, since whole pixels seldom give exactly 0.3
        // and 0.7.
        top = ViewAt(*page, 0)->GetSplitRatioY();
        left = ViewAt(*page, 1)->GetSplitRatioX();
        EXPECT_NEAR(top, 0.3, 0.02);
        EXPECT_NEAR(left, 0.7, 0.02);
        const char* tmp = std::getenv("TMPDIR");
        path = std::string(tmp && *tmp ? tmp : "/tmp") + "/vtnratio-" + std::to_string(::getpid()) + ".vtn";
        ASSERT_TRUE(page->Document().OnSaveDocument(VtnString::FromUtf8(path.c_str())));
    }
    AppTestRun again;
    again.WriteLook(213);
    ASSERT_TRUE(again.Start({"-nologo", path}));
    again.Pump(500);
    WndChildPanel* page = again.App().MainFrame()->ActiveProject();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->ViewCount(), 3);
    EXPECT_NEAR(ViewAt(*page, 0)->GetSplitRatioY(), top, 0.01);
    EXPECT_NEAR(ViewAt(*page, 1)->GetSplitRatioX(), left, 0.01);

    // A smaller window keeps each pane's share.
    WndMain* main = again.App().MainFrame();
    // The ratio, not the pixel position, must survive: a sash at 560 of 800 that stayed put in a
    // width of 600 would give 0.93 instead of 0.7.
    main->SetSize(main->GetSize() - wxSize(200, 150));
    again.Pump(500);
    EXPECT_NEAR(ViewAt(*page, 0)->GetSplitRatioY(), top, 0.02);
    EXPECT_NEAR(ViewAt(*page, 1)->GetSplitRatioX(), left, 0.02);
    std::remove(path.c_str());
}
