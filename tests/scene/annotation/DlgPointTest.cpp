// The point input dialog on a document built in memory, driven through a
// scripted pick loop that returns statuses and points.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GVertex.h"
#include "platform/ui/VtnDialogPeer.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiMemoryBackend.h"
#include "scene/annotation/DlgPoint.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/FakeMainApp.h"
#include "tests/scene/document/FakeView.h"
#include "tests/scene/document/ScriptedPickService.h"
#include "tests/scene/document/SettingsFixture.h"
#include "tests/scene/annotation/PointDialogFixture.h"

namespace {

TEST_F(PointDialog, StatusesOfTheLoop)
{
    GPointDouble p;
    for (auto [status, expected] : {std::pair{1L, 1}, {4L, 4}, {2L, 2}, {3L, 2}, {8L, 1}}) {
        loop.m_Steps.push_back({status, GPointDouble(0, 0, 0)});
        EXPECT_EQ(dlg->GetPoint(p, nullptr, nullptr, 0, 0), expected) << status;
    }
    // The loop cancelled: the dialog deletes itself and leaves the document's commands.
    EXPECT_EQ(doc.m_RunningCmds.m_Count, 1u);
    EXPECT_EQ(dlg->GetPoint(p, nullptr, nullptr, 0, 0), DlgPoint::Deleted);
    dlg = nullptr;
    EXPECT_EQ(doc.m_RunningCmds.m_Count, 0u);
}

TEST_F(PointDialog, AFreePointLandsOnTheViewPlaneThroughTheCentre)
{
    DPoint* point = new DPoint(GPointDouble(1, 2, 0));
    doc.CompInsert(point, 0, doc.m_GroupContour, 0);
    Options(0, 0, 0, 0, 1);
    GPointDouble p;
    EXPECT_EQ(Click(GPointDouble(1, 2, 7), p), 0);  // even over an entity
    EXPECT_DOUBLE_EQ(p.z, 0);
    EXPECT_DOUBLE_EQ(p.x, 1);
    view.m_Center = GPointDouble(0, 0, -3);
    EXPECT_EQ(Click(GPointDouble(4, 5, 7), p), 0);
    EXPECT_DOUBLE_EQ(p.z, -3);
}

TEST_F(PointDialog, OverASinglePointEveryOptionGivesIt)
{
    DPoint* point = new DPoint(GPointDouble(1, 2, 0));
    doc.CompInsert(point, 0, doc.m_GroupContour, 0);
    struct Case {
        int pointOn, vrtxEnd, middle, near3D;
    } cases[] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 1, 1, 0}, {0, 0, 0, 1}};
    for (const Case& c : cases) {
        Options(c.pointOn, c.vrtxEnd, c.middle, c.near3D, 1);
        GPointDouble p;
        GCompSel* pick = nullptr;
        ASSERT_EQ(Click(GPointDouble(1.01, 2, 5), p, &pick), 0);
        EXPECT_NEAR(p.x, 1, 1e-12);
        EXPECT_NEAR(p.z, 0, 1e-12);
        ASSERT_NE(pick, nullptr);  // a copy of the pick, the caller's
        delete pick;
    }
}

TEST_F(PointDialog, SegmentEndsAndMiddles)
{
    AddPolyline({GPointDouble(0, 0, 0), GPointDouble(10, 0, 0), GPointDouble(10, 10, 0)});
    struct Case {
        int vrtxEnd, middle;
        double x;
        GPointDouble expected;
    } cases[] = {
        {1, 0, 3.0, GPointDouble(0, 0, 0)},   // the nearer end
        {1, 0, 7.0, GPointDouble(10, 0, 0)},
        {0, 1, 1.0, GPointDouble(5, 0, 0)},   // the middle alone
        {1, 1, 4.0, GPointDouble(5, 0, 0)},   // the middle when nearer than the end
        {1, 1, 1.0, GPointDouble(0, 0, 0)},
    };
    for (const Case& c : cases) {
        Options(0, c.vrtxEnd, c.middle, 0, 1);
        GPointDouble p;
        ASSERT_EQ(Click(GPointDouble(c.x, 0.01, 5), p), 0);
        EXPECT_NEAR(p.x, c.expected.x, 1e-12) << c.x;
        EXPECT_NEAR(p.y, c.expected.y, 1e-12) << c.x;
    }
    // Without snapping, free points or the nearest projection, a miss beeps
    // and the loop waits for the next click.
    Options(0, 0, 0, 0, 0);
    loop.m_Steps.push_back({0, GPointDouble(50, 50, 5)});
    loop.m_Steps.push_back({1, GPointDouble(0, 0, 0)});
    GPointDouble p;
    EXPECT_EQ(dlg->GetPoint(p, nullptr, nullptr, 0, 0), 1);
    EXPECT_FALSE(app.m_Ui.m_Beeps.empty());
}

TEST_F(PointDialog, TypedCoordinatesTakeTheMissingOnesFromThePreviousPoint)
{
    Options(0, 0, 0, 0, 1);
    GPointDouble p;
    ASSERT_EQ(Click(GPointDouble(1, 2, 9), p), 0);  // previous point (1, 2, 0)
    dlg->m_Typed = "X5";
    loop.m_Steps.push_back({2, GPointDouble()});
    ASSERT_EQ(dlg->GetPoint(p, nullptr, nullptr, 1, 0), 0);
    EXPECT_DOUBLE_EQ(p.x, 5);
    EXPECT_DOUBLE_EQ(p.y, 2);
    EXPECT_DOUBLE_EQ(p.z, 0);
    // Any typed value counts, pi included.
    dlg->m_Typed = "Y3.141592653589793 Z-1";
    loop.m_Steps.push_back({2, GPointDouble()});
    ASSERT_EQ(dlg->GetPoint(p, nullptr, nullptr, 1, 0), 0);
    EXPECT_DOUBLE_EQ(p.y, 3.141592653589793);
    EXPECT_DOUBLE_EQ(p.z, -1);
    EXPECT_DOUBLE_EQ(p.x, 5);
    // Text without a coordinate beeps and waits; the typed text is emptied.
    dlg->m_Typed = "hello";
    loop.m_Steps.push_back({2, GPointDouble()});
    loop.m_Steps.push_back({2, GPointDouble()});
    EXPECT_EQ(dlg->GetPoint(p, nullptr, nullptr, 1, 0), 2);
    EXPECT_TRUE(dlg->m_Typed.empty());
}

TEST_F(PointDialog, ReportOfTheFirstAndSecondPoints)
{
    Options(0, 0, 0, 0, 1);
    GPointDouble p;
    ASSERT_EQ(Click(GPointDouble(1, 2, 9), p), 0);
    EXPECT_EQ(dlg->m_ReportText, u"-> POINT Coordinates\r\n   This point: X1.000000   Y2.000000   Z0.000000");
    ASSERT_EQ(Click(GPointDouble(4, 6, 9), p), 0);
    EXPECT_EQ(dlg->m_ReportText,
              u"-> POINT Coordinates\r\n   This point: X4.000000   Y6.000000   Z0.000000\r\n   Previous point: "
              u"X1.000000   Y2.000000   Z0.000000\r\n-> POINT-POINT Distance\r\n   Distance: 5.000000\r\nDX3.000000   "
              u" DY4.000000    DZ0.000000");
}

TEST_F(PointDialog, EndAndCloseEndTheLoopThroughTheLoop)
{
    dlg->OnOK();
    dlg->OnCancel();
    EXPECT_EQ(loop.m_Ended, (std::vector<long>{2, 1}));
}

// Docking under a command dialog, and the place a free-standing dialog is
// opened again at.
TEST_F(PointDialog, DocksUnderItsOwnerAndRemembersWhereItWasLeftFreeStanding)
{
    struct PositionScope {
        ~PositionScope() { DlgPoint::s_Left = DlgPoint::s_Top = -32000; }
    } positions;
    VtnDialog owner(1, "Command");
    owner.Create();
    owner.Peer()->SetWindowRect(100, 50, 420, 300);  // right 520, bottom 350
    dlg->AttachDialog(&owner);
    ASSERT_TRUE(dlg->IsWindow());
    int l, t, r, b;
    dlg->GetWindowRect(l, t, r, b);
    // Memory windows are 200 high: the first docking takes 20 off.
    EXPECT_EQ((std::vector<int>{l, t, r, b}), (std::vector<int>{100, 350, 520, 350 + 180}));
    EXPECT_TRUE(dlg->Peer()->IsDockedFrame());
    // The owner moved and grew: later dockings keep the height.
    owner.Peer()->SetWindowRect(30, 40, 500, 310);
    dlg->UpdatePosition(&owner);
    dlg->GetWindowRect(l, t, r, b);
    EXPECT_EQ((std::vector<int>{l, t, r, b}), (std::vector<int>{30, 350, 530, 350 + 180}));

    // "End" on a docked dialog keeps no position; closing it does.
    dlg->OnOK();
    EXPECT_EQ(DlgPoint::s_Left, -32000);
    dlg->OnCancel();
    EXPECT_EQ(DlgPoint::s_Left, 30);
    EXPECT_EQ(DlgPoint::s_Top, 350);

    // A free-standing dialog keeps its place on "End", and the next one
    // opens there with its own size.
    delete dlg;
    dlg = new DlgPoint(&doc);
    dlg->Create();
    dlg->MoveWindow(612, 77);
    dlg->OnOK();
    EXPECT_EQ(DlgPoint::s_Left, 612);
    EXPECT_EQ(DlgPoint::s_Top, 77);
    delete dlg;
    dlg = new DlgPoint(&doc);
    std::vector<int> opened;
    DlgPoint* mode = dlg;
    loop.m_OnCall = [&] {
        if (opened.empty()) {
            mode->GetWindowRect(l, t, r, b);
            opened = {l, t, r - l, b - t};
        }
    };
    loop.m_Steps.push_back({1, GPointDouble()});
    dlg->InputPoint();
    dlg = nullptr;  // the mode deleted it
    loop.m_OnCall = nullptr;
    EXPECT_EQ(opened, (std::vector<int>{612, 77, 300, 200}));
}

}  // namespace

namespace {

TEST_F(PointDialog, PointCreationNumbersEachPointAsItsOwnUndoStep)
{
    Options(0, 0, 0, 0, 1);
    const unsigned long undo = doc.m_UndoStack.m_Count;
    loop.m_Steps.push_back({0, GPointDouble(1, 1, 5)});
    loop.m_Steps.push_back({0, GPointDouble(2, 1, 5)});
    loop.m_Steps.push_back({1, GPointDouble()});
    dlg->InputPoint();
    dlg = nullptr;  // the mode deleted it
    EXPECT_EQ(doc.m_RunningCmds.m_Count, 0u);
    EXPECT_EQ(doc.m_UndoStack.m_Count, undo + 2);
    ASSERT_EQ(doc.m_GroupContour->m_Children.m_Count, 2u);
    EXPECT_EQ(doc.m_GroupContour->m_Children.GetAt(0)->GetName().ToUtf8(), "Point 1");
    EXPECT_EQ(doc.m_GroupContour->m_Children.GetAt(1)->GetName().ToUtf8(), "Point 2");
}

TEST_F(PointDialog, MeasuringReportsTheDistanceToThePreviousPoint)
{
    Options(0, 0, 0, 0, 1);
    loop.m_Steps.push_back({0, GPointDouble(0, 0, 5)});
    loop.m_Steps.push_back({0, GPointDouble(3, 4, 5)});
    loop.m_Steps.push_back({1, GPointDouble()});  // Escape ends the mode
    std::u16string report;
    DlgPoint* running = dlg;
    loop.m_OnCall = [&] { report = running->m_ReportText; };
    dlg->Distance();
    dlg = nullptr;
    loop.m_OnCall = nullptr;
    EXPECT_NE(report.find(u"Distance: 5.000000"), std::u16string::npos);
    EXPECT_EQ(doc.m_RunningCmds.m_Count, 0u);
}

}  // namespace

namespace {

TEST_F(PointDialog, CrossingPolylinesGiveTheirIntersection)
{
    DMultiLine* a = AddPolyline({GPointDouble(-5, 0, 0), GPointDouble(5, 0, 0)});
    DMultiLine* b = AddPolyline({GPointDouble(0, -5, 0), GPointDouble(0, 5, 0)});
    Options(0, 1, 0, 0, 1);
    dlg->m_Intersection = 1;
    GPointDouble p;
    GCompSel* pick = nullptr;
    ASSERT_EQ(Click(GPointDouble(0.01, 0.01, 5), p, &pick), 0);
    EXPECT_NEAR(p.x, 0, 1e-9);
    EXPECT_NEAR(p.y, 0, 1e-9);
    EXPECT_EQ(pick, nullptr);  // no pick copy for an intersection
    EXPECT_TRUE(dlg->m_LastNotice.empty());
    // Both lines are shown again.
    EXPECT_TRUE(a->IsVisible(&view));
    EXPECT_TRUE(b->IsVisible(&view));
}

TEST_F(PointDialog, ANearMissGivesTheMiddleOfTheClosestPointsWithANotice)
{
    AddPolyline({GPointDouble(-5, 0, 0), GPointDouble(5, 0, 0)});
    DMultiLine* b = AddPolyline({GPointDouble(0, -5, 0.02), GPointDouble(0, 5, 0.02)});
    Options(0, 1, 0, 0, 1);
    dlg->m_Intersection = 1;
    GPointDouble p;
    ASSERT_EQ(Click(GPointDouble(0.01, 0.01, 5), p), 0);
    EXPECT_NEAR(p.z, 0.01, 1e-9);
    EXPECT_NE(dlg->m_LastNotice.find(u"No real intersection between segments"), std::u16string::npos);
    ASSERT_FALSE(app.m_Ui.m_Beeps.empty());
    EXPECT_EQ(app.m_Ui.m_Beeps.back(), 0xFFFFFFFFu);
    EXPECT_TRUE(b->IsVisible(&view));
}

}  // namespace

namespace {

// Answers no pick the first time and throws the second, as a damaged
// entity would in the middle of the intersection search.
class ThrowingPick : public DPoint {
public:
    ThrowingPick() : DPoint(GPointDouble(100, 100, 100)) {}
    int IsSelected(GCompSel&, int, int, int) override
    {
        if (++m_Calls == 2)
            throw E_InconsistentValue();
        return 0;
    }
    using DPoint::IsSelected;
    int m_Calls = 0;
};

TEST_F(PointDialog, AnExceptionDuringTheSearchShowsTheHiddenComponentsAgain)
{
    DMultiLine* a = AddPolyline({GPointDouble(-5, 0, 0), GPointDouble(5, 0, 0)});
    doc.CompInsert(new ThrowingPick(), 0, doc.m_GroupContour, 0);
    Options(0, 1, 0, 0, 1);
    dlg->m_Intersection = 1;
    GPointDouble p;
    EXPECT_EQ(Click(GPointDouble(0.01, 0.01, 5), p), DlgPoint::Abort);
    EXPECT_TRUE(a->IsVisible(&view));
    ASSERT_FALSE(app.m_Ui.m_Shown.empty());  // the exception's text was shown
}

}  // namespace
