// The view's context menu under Xvfb: a right click in the view (the
// window's own mouse events) opens it at the release point; a right drag,
// which turns the view, does not.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/shell/GLSceneView.h"
#include "app/shell/WndChild.h"
#include "app/shell/WndChildPanel.h"
#include "tests/app/shell/gui/AppTestRun.h"

namespace {

void Send(GLSceneView* view, wxEventType type, int x, int y, bool rightDown)
{
    wxMouseEvent e(type);
    e.SetEventObject(view);
    e.SetId(view->GetId());
    e.m_x = x;
    e.m_y = y;
    e.m_rightDown = rightDown;
    view->GetEventHandler()->ProcessEvent(e);
}

}  // namespace

TEST(ViewContextMenuGui, RightClickOpensTheMenuARightDragDoesNot)
{
    AppTestRun run;
    WndChildPanel* page = run.StartProject();
    ASSERT_NE(page, nullptr);
    GLSceneView* view = page->FirstView();
    std::vector<std::pair<int, int>> shown;
    page->Child().m_PopupContextMenu = [&shown](int x, int y) { shown.emplace_back(x, y); };

    Send(view, wxEVT_RIGHT_DOWN, 60, 40, true);
    Send(view, wxEVT_RIGHT_UP, 61, 41, false);
    ASSERT_EQ(shown.size(), 1u);
    const wxPoint origin = view->ClientToScreen(wxPoint(0, 0));
    const double f = view->GetContentScaleFactor();
    EXPECT_EQ(shown[0].first, int(61 * f) + origin.x);
    EXPECT_EQ(shown[0].second, int(41 * f) + origin.y);
    EXPECT_FALSE(view->HasCapture());

    Send(view, wxEVT_RIGHT_DOWN, 60, 40, true);
    Send(view, wxEVT_MOTION, 80, 40, true);
    Send(view, wxEVT_RIGHT_UP, 80, 40, false);
    EXPECT_EQ(shown.size(), 1u);
}
