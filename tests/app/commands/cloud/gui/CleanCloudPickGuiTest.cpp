// The clean / separate cloud command in the running program under Xvfb:
// clicks in the view draw a square over two clouds through the program's
// pick loop, Enter previews the split (a picture of the view shows the two
// parts in two colours), Space swaps the highlight and Enter applies.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/cloud/DlgCleanCloud.h"
#include "app/shell/GLSceneView.h"
#include "app/shell/WndChild.h"
#include "app/shell/WndChildPanel.h"
#include "app/shell/WndExplorer.h"
#include "app/shell/WxPickLoop.h"
#include "core/cloud/GCloud.h"
#include "platform/gl/VtnGlKeptImage.h"
#include "scene/components/DCloud.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/app/shell/gui/AppTestRun.h"

namespace {

// Two rows of 10 points along x, at y 0 and y 4, green.
std::string WriteCloudsProject(const std::string& dir)
{
    DCompTree tree;
    for (double y : {0.0, 4.0}) {
        auto* cloud = new GCloud();
        for (int i = 0; i < 10; ++i)
            cloud->AddPointInMemory(GPointDouble(i, y, 0));
        auto* comp = new DCloud(cloud);
        comp->SetName(y == 0.0 ? u"Low" : u"High");
        comp->SetColors(0x00FF00ul);
        comp->m_PointSize = 4.0f;
        tree.CompInsert(comp, 0, tree.m_GroupCloud, 0);
    }
    const std::string path = dir + "/clouds.vtn";
    const VtnString wide = VtnString::FromUtf8(path.c_str());
    EXPECT_EQ(tree.SaveBin(wide.m_Wide, 0, nullptr), 0);
    return path;
}

// Pixels of the view's picture near the colour of look, once redrawn.
int CountColour(GLSceneView& view, const DCloud& look)
{
    view.DrawScene();
    const VtnGlKeptImage& image = view.KeptImage();
    if (!image.IsValid())
        return -1;
    const int r = int(std::lround(look.m_Red * 255)), g = int(std::lround(look.m_Green * 255)),
              b = int(std::lround(look.m_Blue * 255));
    int n = 0;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x) {
            uint32_t rgb = 0;
            if (!image.ColourAt(x, y, rgb))
                continue;
            if (std::abs(int(rgb >> 16 & 0xFF) - r) <= 24 && std::abs(int(rgb >> 8 & 0xFF) - g) <= 24 &&
                std::abs(int(rgb & 0xFF) - b) <= 24)
                ++n;
        }
    return n;
}

}  // namespace

TEST(CleanCloudPickGui, SquareDrawnInTheViewIsPreviewedSwappedAndApplied)
{
    AppTestRun run;
    run.WriteLook(213);
    const std::string project = WriteCloudsProject(run.Dir());
    ASSERT_TRUE(run.Start({"-nologo", project}));
    run.Pump(1500);
    WndMain* main = run.App().MainFrame();
    ASSERT_NE(main, nullptr);
    WndChildPanel* page = main->ActiveProject();
    ASSERT_NE(page, nullptr);
    DCompTree& tree = *page->Child().GetTree();
    ASSERT_EQ(tree.m_GroupCloud->m_Children.m_Count, 2u);
    for (unsigned long i = 0; i < 2; ++i)
        tree.SelectionInsert(tree.m_GroupCloud->m_Children.GetAt(i));
    GLSceneView* view = page->FirstView();
    ASSERT_NE(view, nullptr);

    auto send = [view](wxEvent& event) {
        event.SetEventObject(view);
        event.SetId(view->GetId());
        view->GetEventHandler()->ProcessEvent(event);
    };
    auto click = [view, send](double x, double y) {
        const GPointDouble w = view->FlipWindowPoint(view->WorldToWindow(GPointDouble(x, y, 0.0), 1, 1, 0));
        const double f = view->GetContentScaleFactor();
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.m_x = int(std::lround(w.x / f));
        press.m_y = int(std::lround(w.y / f));
        send(press);
    };
    auto key = [send](int code) {
        wxKeyEvent k(wxEVT_KEY_DOWN);
        k.m_keyCode = code;
        send(k);
    };
    auto dialog = [&tree]() -> DlgCleanCloud* {
        return tree.m_RunningCmds.m_Count ? dynamic_cast<DlgCleanCloud*>(tree.m_RunningCmds.GetAt(0)) : nullptr;
    };
    int highlightBefore = -1, plainBefore = -1, highlightAfter = -1, plainAfter = -1;
    bool previewed = false, swapped = false;
    // Each step waits until the loop it talks to runs: a pick for the
    // clicks and the Enter that validates, the preview's own loop after.
    auto* loop = dynamic_cast<WxPickLoop*>(DCompTree::s_PickService);
    ASSERT_NE(loop, nullptr);
    auto picking = [loop] { return loop->IsPicking(); };
    auto previewing = [loop] { return loop->InCommandLoop(); };
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    std::vector<Step> steps = {
        {picking, [&] { click(-0.5, -1); }},
        {picking, [&] { click(3.5, -1); }},
        {picking, [&] { click(3.5, 5); }},
        {picking, [&] { click(-0.5, 5); }},
        {picking, [&] { key(WXK_RETURN); }},
        {previewing,
         [&] {
             DlgCleanCloud* d = dialog();
             previewed = d && d->InPreview() && d->InsidePreviews().size() == 2;
             if (previewed) {
                 highlightBefore = CountColour(*view, *d->InsidePreviews()[0]);
                 plainBefore = CountColour(*view, *d->OutsidePreviews()[0]);
             }
             key(' ');
         }},
        {previewing,
         [&] {
             DlgCleanCloud* d = dialog();
             swapped = d && d->Swapped();
             // The looks went over: the inside previews now show the colour
             // the outside ones had.
             if (swapped) {
                 plainAfter = CountColour(*view, *d->InsidePreviews()[0]);
                 highlightAfter = CountColour(*view, *d->OutsidePreviews()[0]);
             }
             key(WXK_RETURN);
         }},
    };
    // The steps run from a timer: a callback that queued itself again
    // would keep a nested loop from ever seeing that it must end.
    size_t next = 0;
    int ticks = 0;
    StepTimer timer([&] {
        if (next >= steps.size())
            return false;
        if (++ticks > 1000) {
            // Stalled: the command is ended so that the test reports it.
            ADD_FAILURE() << "step " << next << " never became ready";
            loop->PostKey(tree, 27);
            loop->PostKey(tree, 27);
            return false;
        }
        if (steps[next].ready())
            steps[next++].act();
        return true;
    });
    timer.Start(10);
    page->Child().OnCommand(32794u);
    run.Pump(200);

    EXPECT_TRUE(previewed);
    EXPECT_TRUE(swapped);
    // Two colours: the highlighted inside parts (larger points) and the
    // outside parts in the clouds' green; Space exchanges them.
    EXPECT_GT(highlightBefore, 0);
    EXPECT_GT(plainBefore, 0);
    EXPECT_GT(highlightAfter, 0);
    EXPECT_GT(plainAfter, 0);
    // The highlight went from the 4-point inside parts to the 6-point
    // outside parts.
    EXPECT_GT(highlightAfter, highlightBefore);
    EXPECT_LT(plainAfter, plainBefore);
    EXPECT_EQ(tree.m_RunningCmds.m_Count, 0u);
    std::vector<std::pair<std::string, unsigned long>> clouds;
    for (unsigned long i = 0; i < tree.m_GroupCloud->m_Children.m_Count; ++i) {
        auto* c = dynamic_cast<DCloud*>(tree.m_GroupCloud->m_Children.GetAt(i));
        ASSERT_NE(c, nullptr);
        clouds.emplace_back(c->GetName().ToUtf8(), c->m_Entity->GetNumber());
    }
    std::sort(clouds.begin(), clouds.end());
    // The default action deletes the inside points.
    EXPECT_EQ(clouds, (std::vector<std::pair<std::string, unsigned long>>{{"High", 6}, {"Low", 6}}));
    EXPECT_EQ(tree.m_GroupTrash->m_Children.m_Count, 2u);
    EXPECT_EQ(tree.m_GroupTemp->m_Children.m_Count, 0u);
    // The explorer shows what the document holds, and none of the
    // temporary previews and markers the command made and deleted.
    run.Pump(100);
    std::vector<std::string> rows, held;
    std::function<void(wxTreeItemId)> walk = [&](wxTreeItemId item) {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId c = page->Explorer()->GetFirstChild(item, cookie); c.IsOk();
             c = page->Explorer()->GetNextChild(item, cookie)) {
            rows.push_back(page->Explorer()->GetItemText(c).ToStdString());
            walk(c);
        }
    };
    walk(page->Explorer()->GetRootItem());
    std::function<void(DGroup*)> list = [&](DGroup* group) {
        for (unsigned long i = 0; i < group->m_Children.m_Count; ++i) {
            DComp* c = group->m_Children.GetAt(i);
            if (c == tree.m_GroupTemp)
                continue;
            held.push_back(c->GetName().ToUtf8());
            if (auto* g = dynamic_cast<DGroup*>(c))
                list(g);
        }
    };
    list(tree.m_Root);
    std::sort(rows.begin(), rows.end());
    std::sort(held.begin(), held.end());
    EXPECT_EQ(rows, held);
}
