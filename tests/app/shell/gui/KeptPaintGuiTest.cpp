// Paints the window system asks for (the view uncovered) put the kept image
// back when nothing changed since the last full paint at rest; a repaint
// request or a camera change makes the next paint a full one.
#include <gtest/gtest.h>

#include <wx/frame.h>

#include "app/shell/GLSceneView.h"
#include "app/shell/WndChild.h"
#include "app/shell/WndChildPanel.h"
#include "scene/document/DCompTree.h"
#include "tests/app/shell/gui/AppTestRun.h"

namespace {

// Covers the view with a window, then takes it away: the view gets the
// window system's paint for what it uncovers.
void CoverAndUncover(AppTestRun& run, GLSceneView& view)
{
    const wxRect area = view.GetScreenRect();
    auto* cover = new wxFrame(nullptr, wxID_ANY, "cover", area.GetPosition(), area.GetSize(),
                              wxFRAME_NO_TASKBAR | wxBORDER_NONE | wxSTAY_ON_TOP);
    cover->Show();
    run.Pump(300);
    cover->Destroy();
    run.Pump(300);
}

}  // namespace

TEST(KeptPaintGui, UncoveringPutsBackTheKeptImageAndChangesPaintInFull)
{
    AppTestRun run;
    WndChildPanel* page = run.StartProject();
    ASSERT_NE(page, nullptr);
    GLSceneView* view = page->FirstView();
    DCompTree* tree = page->Child().GetTree();
    tree->m_BackType = 0;
    tree->m_BackColor1 = 0x203040;
    view->Refresh(false);
    run.Pump(300);

    // Uncovered with nothing changed: paint messages, no full paint.
    int paints = view->PaintCount(), messages = view->PaintMessages();
    CoverAndUncover(run, *view);
    if (view->PaintMessages() == messages)
        GTEST_SKIP() << "this X server sends no paint for an uncovered window";
    EXPECT_EQ(view->PaintCount(), paints);

    // A change asked to be shown paints in full, with the change.
    tree->m_BackColor1 = 0x405060;
    tree->Invalidate(0);
    run.Pump(300);
    EXPECT_EQ(view->PaintCount(), paints + 1);
    EXPECT_EQ(KeptColourAwayFromOverlays(*view), 0x605040u);  // kept as red, green, blue

    // A camera changed without a paint: uncovering paints in full.
    paints = view->PaintCount();
    view->m_Zoom *= 2;
    view->SetView(0, nullptr);
    CoverAndUncover(run, *view);
    EXPECT_EQ(view->PaintCount(), paints + 1);
}
