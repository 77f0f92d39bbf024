// The shell's modeless tools that run as commands of a document window: the
// properties report and the view-direction tool, on a document in memory
// with a window-free view and scripted picks.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "app/res/AppResources.h"
#include "app/shell/DlgProperties.h"
#include "app/shell/DlgViewDir.h"
#include "app/shell/SceneView.h"
#include "app/shell/WndChild.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GCompSel.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnDialogPeer.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiMemoryBackend.h"
#include "scene/annotation/DlgPoint.h"
#include "scene/components/ComponentTestMeshes.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/FakeMainApp.h"
#include "scene/document/ScriptedPickService.h"
#include "scene/document/SettingsFixture.h"
#include "scene/document/TestComponents.h"

namespace {

// A view whose entity picks are scripted: each call runs the next step,
// which fills the pick record and returns the pick's result.
class ScriptedView : public SceneView {
public:
    using Step = std::function<int(GPointDouble& result, GCompSel** selection)>;
    int GetEntFromClick(GPointDouble*, long flags, unsigned long value, long, long, TableSimpleOf<GPointDouble>*,
                        GPointDouble& result, long*, GCompSel** selection, int, VtnWindowHandle) override
    {
        ++m_Calls;
        m_Flags = flags;
        m_Value = value;
        if (m_Steps.empty())
            return 5;
        Step step = m_Steps.front();
        m_Steps.pop_front();
        return step(result, selection);
    }
    std::deque<Step> m_Steps;
    int m_Calls = 0;
    long m_Flags = 0;
    unsigned long m_Value = 0;
};

class RunningDialogs : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        VtnUi::Install(std::make_unique<VtnUiMemoryBackend>());
        AppResources::Register();
        m_View.m_Camera.SetViewport(400, 200);
        m_View.Attach(Tree());
        m_View.Activate();
        // Looking down at a slant, so that every new direction shows.
        double d[3] = {0.6, 0, 0.8};
        m_View.SetView(0x21, d);
        m_View.SetView(0x104, nullptr);
        m_Clicks.m_View = &m_View;
        DCompTree::s_PickService = &m_Clicks;
    }
    void TearDown() override
    {
        m_Frame.CloseCommands();
        DCompTree::s_PickService = nullptr;
        m_View.Detach();
        VtnUi::Install(nullptr);
        SettingsFixture::TearDown();
    }
    DCompTree* Tree() { return m_Frame.GetTree(); }
    unsigned long Running() { return Tree()->m_RunningCmds.m_Count; }
    template <class T>
    T* Running(unsigned long i)
    {
        return i < Running() ? dynamic_cast<T*>(Tree()->m_RunningCmds.GetAt(i)) : nullptr;
    }
    GVector3 Direction() const
    {
        const GVector3 d = m_View.m_ViewDir;
        const double n = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        return GVector3(d.x / n, d.y / n, d.z / n);
    }

    FakeAppScope m_Scope;
    WndChild m_Frame;
    ScriptedView m_View;
    // The clicks of the point input.
    ScriptedLoop m_Clicks;
};

void ExpectVector(const GVector3& v, double x, double y, double z)
{
    EXPECT_NEAR(v.x, x, 1e-9);
    EXPECT_NEAR(v.y, y, 1e-9);
    EXPECT_NEAR(v.z, z, 1e-9);
}

}  // namespace

TEST_F(RunningDialogs, PropertiesListsTheSelectionInARunningWindowThatClosesWithTheCommands)
{
    DComp* p = NewPoint(u"p");
    DComp* q = NewPoint(u"q");
    auto* folder = new DGroup();
    for (DComp* c : {p, q, static_cast<DComp*>(folder)})
        Tree()->CompInsert(c, 0, Tree()->m_Root, 0);
    VtnCmdUI ui(33024, true);
    m_Frame.OnUpdate(ui);
    EXPECT_FALSE(ui.IsEnabled()) << "nothing selected";
    Tree()->SelectionInsert(folder);
    VtnCmdUI onlyFolder(32822, true);
    m_Frame.OnUpdate(onlyFolder);
    EXPECT_FALSE(onlyFolder.IsEnabled()) << "a group has no properties";

    Tree()->SelectionInsert(p);
    Tree()->SelectionInsert(q);
    m_Frame.OnCommand(33024);
    ASSERT_EQ(Running(), 1u);
    auto* dlg = Running<DlgProperties>(0);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->modal, 0);
    VtnDialogDriver drive(*dlg);
    const std::string text = drive.Text(DlgProperties::IDC_TEXT);
    const size_t first = text.find("Element n\xC2\xB0" "1 -> "), second = text.find("Element n\xC2\xB0" "2 -> ");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_LT(first, second);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // Another command stops the running ones: the window goes with its dialog.
    m_Frame.OnCommand(32822);
    ASSERT_EQ(Running(), 1u);
    EXPECT_NE(Running<DlgProperties>(0), nullptr);
    m_Frame.CloseCommands();
    EXPECT_EQ(Running(), 0u);
}

TEST_F(RunningDialogs, PropertiesCloseButtonDeletesAModelessOneAndEndsAModalOne)
{
    DlgProperties::Open(m_Frame, u"line\r\n");
    ASSERT_EQ(Running(), 1u);
    VtnDialogDriver(*Running<DlgProperties>(0)).Click(IDCANCEL);
    EXPECT_EQ(Running(), 0u);

    auto& script = dynamic_cast<VtnUiMemoryBackend&>(VtnUi::Backend()).Script();
    script.RunDialog([](VtnDialogDriver& d) {
        EXPECT_EQ(d.Text(DlgProperties::IDC_TEXT), "report");
        d.Click(IDCANCEL);
    });
    DlgProperties modal(&m_Frame);
    modal.text = u"report";
    EXPECT_EQ(modal.DoModal(), IDCANCEL);
    EXPECT_EQ(modal.modal, 1);
    EXPECT_EQ(Running(), 1u) << "the caller's dialog lives on";
    DlgProperties none(nullptr);
    EXPECT_EQ(Running(), 1u) << "without a document nothing registers";
}

TEST_F(RunningDialogs, SurfaceNormalLooksAlongTheFacingNormalAtThePickedPoint)
{
    // A triangle facing -z, picked while the view looks from above: the
    // view turns to the side it already sees.
    std::unique_ptr<GPolyhedron> mesh(MeshFromArrays({0, 0, 0, 0, 1, 0, 1, 0, 0}, {0, 1, 2}));
    GTriangle1* triangle = mesh->m_Triangles.GetAt(0);
    ASSERT_LT(triangle->GetNormal(1).z, 0);
    m_View.m_Steps = {
        [](GPointDouble&, GCompSel**) { return 2; },  // Enter: ask again
        [triangle](GPointDouble& result, GCompSel** selection) {
            result = GPointDouble(0.25, 0.25, 0);
            *selection = new GCompSel();
            (*selection)->m_SelTriangle = triangle;
            (*selection)->SetProjPoint(GPointDouble(0.2, 0.3, 0));
            return 0;
        }};
    m_Frame.OnCommand(33027);
    ASSERT_EQ(Running(), 1u);
    auto* dlg = Running<DlgViewDir>(0);
    ASSERT_NE(dlg, nullptr);
    VtnDialogDriver(*dlg).Click(DlgViewDir::IDC_SURFACE_NORMAL);
    EXPECT_EQ(m_View.m_Calls, 2);
    EXPECT_EQ(m_View.m_Flags, 2);
    EXPECT_EQ(m_View.m_Value, 3u);
    ExpectVector(Direction(), 0, 0, 1);
    EXPECT_EQ(m_View.m_Target, GPointDouble(0.2, 0.3, 0));
    EXPECT_EQ(Running(), 0u) << "a pick closes the tool";

    // A tilted triangle facing the viewer keeps its normal.
    std::unique_ptr<GPolyhedron> tilted(MeshFromArrays({0, 0, 0, 1, 0, 0, 0, 1, 1}, {0, 1, 2}));
    GTriangle1* facing = tilted->m_Triangles.GetAt(0);
    const GVector3 n = facing->GetNormal(1);
    m_View.m_Steps = {[facing](GPointDouble& result, GCompSel** selection) {
        result = GPointDouble(0, 0, 0);
        *selection = new GCompSel();
        (*selection)->m_SelTriangle = facing;
        return 0;
    }};
    m_Frame.OnCommand(33027);
    VtnDialogDriver(*Running<DlgViewDir>(0)).Click(DlgViewDir::IDC_SURFACE_NORMAL);
    ExpectVector(Direction(), n.x, n.y, n.z);
}

TEST_F(RunningDialogs, SurfaceNormalCancelledOrInterrupted)
{
    const GPointDouble target = m_View.m_Target;
    // Escape: the view stays, the tool closes.
    m_View.m_Steps = {[](GPointDouble&, GCompSel**) { return 1; }};
    m_Frame.OnCommand(33027);
    VtnDialogDriver(*Running<DlgViewDir>(0)).Click(DlgViewDir::IDC_SURFACE_NORMAL);
    EXPECT_EQ(Running(), 0u);
    ExpectVector(Direction(), 0.6, 0, 0.8);

    // The loop ended (5): nothing else happens, the tool stays.
    m_View.m_Steps = {[](GPointDouble&, GCompSel**) { return 5; }};
    m_Frame.OnCommand(33027);
    DlgViewDir* dlg = Running<DlgViewDir>(0);
    VtnDialogDriver(*dlg).Click(DlgViewDir::IDC_SURFACE_NORMAL);
    ASSERT_EQ(Running(), 1u);
    EXPECT_EQ(VtnDialogDriver(*dlg).Text(DlgViewDir::IDC_STATUS), "Click target point on surface or mesh");

    // The tool closed by another command while the user picks: the pick's
    // answer is dropped and the freed tool is not touched.
    m_View.m_Steps = {[this](GPointDouble& result, GCompSel** selection) {
        m_Frame.CloseCommands();
        result = GPointDouble(5, 5, 5);
        *selection = new GCompSel();
        return 0;
    }};
    VtnDialogDriver(*dlg).Click(DlgViewDir::IDC_SURFACE_NORMAL);
    EXPECT_EQ(Running(), 0u);
    EXPECT_EQ(m_View.m_Target, target);
}

TEST_F(RunningDialogs, TwoPointsLookFromTheEyeAtTheTarget)
{
    // Free points lie in the plane through the view's centre across the
    // view: look straight down and click in that plane.
    double down[3] = {0, 0, 1};
    m_View.SetView(0x21, down);
    const GPointDouble c = m_View.m_Center;
    m_Clicks.m_Steps = {{0, c}, {0, GPointDouble(c.x + 1, c.y, c.z)}};
    DlgViewDir* dlg = DlgViewDir::Open(m_Frame);
    bool disabled = false;
    std::string prompt;
    m_Clicks.m_OnCall = [&] {
        disabled = disabled || !dlg->Peer()->IsWindowEnabled();
        if (prompt.empty())
            prompt = VtnDialogDriver(*dlg).Text(DlgViewDir::IDC_STATUS);
    };
    VtnDialogDriver(*dlg).Click(DlgViewDir::IDC_TWO_POINTS);
    EXPECT_TRUE(disabled) << "the tool waits while the points are given";
    EXPECT_EQ(prompt, "Click first point (eye location)");
    ExpectVector(Direction(), -1, 0, 0);
    EXPECT_EQ(m_View.m_Target, GPointDouble(c.x + 1, c.y, c.z));
    EXPECT_EQ(Running(), 0u) << "the tool and its point input are gone";
}

// The point input lies under the tool while it waits for a point, and
// stays there when the tool is moved or resized.
TEST_F(RunningDialogs, TwoPointsInputFollowsTheToolWhenItMovesOrResizes)
{
    m_Clicks.m_Steps = {{1, GPointDouble(0, 0, 0)}};
    DlgViewDir* dlg = DlgViewDir::Open(m_Frame);
    std::vector<std::vector<int>> seen;  // the tool's rectangle, then the point input's
    auto rects = [&] {
        auto* point = Running<DlgPoint>(1);
        ASSERT_NE(point, nullptr);
        int l, t, r, b, pl, pt, pr, pb;
        dlg->GetWindowRect(l, t, r, b);
        point->GetWindowRect(pl, pt, pr, pb);
        seen.push_back({l, r, b, pl, pr, pt, pb - pt});
    };
    m_Clicks.m_OnCall = [&] {
        rects();
        dlg->MoveWindow(40, 70);
        rects();
        dlg->Peer()->SetWindowRect(40, 70, 520, 150);
        rects();
    };
    VtnDialogDriver(*dlg).Click(DlgViewDir::IDC_TWO_POINTS);
    ASSERT_EQ(seen.size(), 3u);
    for (const std::vector<int>& s : seen) {
        EXPECT_EQ(s[3], s[0]) << "left";
        EXPECT_EQ(s[4], s[1]) << "right";
        EXPECT_EQ(s[5], s[2]) << "top at the tool's bottom";
        EXPECT_EQ(s[6], seen[0][6]) << "height kept after the first docking";
    }
    EXPECT_EQ(seen[2][2], 220);
    // Once the input has ended, moving the tool touches nothing.
    dlg->MoveWindow(10, 10);
    EXPECT_EQ(Running(), 1u);
}

TEST_F(RunningDialogs, TwoPointsAbandonedKeepTheViewAndTheToolOpen)
{
    const GPointDouble target = m_View.m_Target;
    // Escape after the eye point; then the same point twice (no direction).
    m_Clicks.m_Steps = {{0, GPointDouble(0, 0, 0)}, {1, GPointDouble(0, 0, 0)}};
    DlgViewDir* dlg = DlgViewDir::Open(m_Frame);
    VtnDialogDriver(*dlg).Click(DlgViewDir::IDC_TWO_POINTS);
    ASSERT_EQ(Running(), 1u);
    EXPECT_EQ(Running<DlgViewDir>(0), dlg);
    EXPECT_TRUE(dlg->Peer()->IsWindowEnabled());
    EXPECT_EQ(VtnDialogDriver(*dlg).Text(DlgViewDir::IDC_STATUS), "");
    m_Clicks.m_Steps = {{0, GPointDouble(2, 2, 0)}, {0, GPointDouble(2, 2, 0)}};
    VtnDialogDriver(*dlg).Click(DlgViewDir::IDC_TWO_POINTS);
    EXPECT_EQ(Running(), 1u);
    ExpectVector(Direction(), 0.6, 0, 0.8);
    EXPECT_EQ(m_View.m_Target, target);

    // Stopped while the eye point is awaited: both go, nothing is touched.
    m_Clicks.m_Steps.clear();
    m_Clicks.m_OnCall = [this, done = false]() mutable {
        if (!done)
            m_Frame.CloseCommands();
        done = true;
    };
    VtnDialogDriver(*dlg).Click(DlgViewDir::IDC_TWO_POINTS);
    EXPECT_EQ(Running(), 0u);
    EXPECT_EQ(m_View.m_Target, target);
}
