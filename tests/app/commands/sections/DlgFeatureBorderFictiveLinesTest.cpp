// The feature line tool on documents built in memory: a session from a
// selected polyline through the border and fictive lines, the smoothing and
// the commit with its undo; node picking on step 1; and the lengthening and
// chaining of step 3 on small meshes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "app/commands/sections/DlgBorderFictiveLines.h"
#include "app/commands/sections/DlgFeatureBorderFictiveLines.h"
#include "app/commands/sections/DlgFeatureLine2.h"
#include "app/commands/sections/DlgFeatureOptions.h"
#include "app/commands/sections/DlgSmoothingFeatureBorderFictiveLines.h"
#include "core/meshlines/VtnDetectLine.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/app/commands/mesh/ScriptedPicking.h"
#include "tests/app/commands/sections/FilletedBox.h"
#include "tests/scene/document/DialogFixture.h"

namespace feature_test {
namespace {

using Tool = ::DlgFeatureBorderFictiveLines;
using Page2 = ::DlgBorderFictiveLines;
using Page3 = ::DlgSmoothingFeatureBorderFictiveLines;

std::string NameOf(const DComp* c) { return c ? c->GetName().ToUtf8() : std::string(); }

bool HasChild(const DGroup& g, const std::string& name)
{
    for (unsigned long i = 0; i < g.m_Children.m_Count; ++i)
        if (NameOf(g.m_Children.GetAt(i)) == name)
            return true;
    return false;
}

// Picking over a view that keeps a depth picture: each click carries the
// depth of the world point clicked, as the drawn mesh would give it.
class DepthView : public SceneView {
public:
    bool ReadPixel(int, int, float& depth, unsigned long& colour) override
    {
        depth = m_Depth;
        colour = 0;
        return true;
    }
    float m_Depth = 1.0f;
};

class DepthPicking {
public:
    void Attach(DCompTree& doc)
    {
        m_View.m_Camera.SetViewport(400, 400);
        m_View.Attach(&doc);
        m_View.m_Camera.Project(m_View);
        m_View.Activate();
        double down[3] = {0, 0, -1};
        m_View.SetView(0x1 | 0x4 | 0x20, down);
        DCompTree::s_PickService = &m_Loop;
    }
    void Detach() { DCompTree::s_PickService = nullptr; }
    void Click(double x, double y, double z)
    {
        m_Loop.m_Steps.push_back([this, x, y, z](PickEvent& e) {
            m_View.m_Depth = static_cast<float>(m_View.WorldToWindow(GPointDouble(x, y, z), 1, 1, 1).z);
            const GPointDouble gl = m_View.WorldToWindow(GPointDouble(x, y, z), 1, 1, 0);
            const GPointDouble w = m_View.FlipWindowPoint(gl);
            e.type = PickEvent::LeftDown;
            e.view = &m_View;
            e.x = int(std::lround(w.x));
            e.y = int(std::lround(w.y));
            return true;
        });
    }
    void Meanwhile(std::function<void()> act)
    {
        m_Loop.m_Steps.push_back([act = std::move(act)](PickEvent& e) {
            act();
            e.type = PickEvent::MouseMove;
            return true;
        });
    }
    DepthView m_View;
    ScriptedPickLoop m_Loop;
};

class DlgFeatureBorderFictiveLines : public DialogFixture {
protected:
    DPolyhedron* AddBox()
    {
        fillet_test::FilletedBox b;
        b.spacing = 0.5;
        topotest::Mesh m;
        fillet_test::BuildFilletedBox(m, b, 1.0, false);
        auto* comp = new DPolyhedron(m.poly);
        m.poly = nullptr;
        comp->SetName(u"Box");
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupMesh, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    }
    DMultiLine* AddLine()
    {
        auto* line = new DMultiLine(new GMultiLine(fillet_test::MiddleLine(fillet_test::FilletedBox(), 5, 35, 31)));
        line->SetName(u"Edge");
        m_Doc.CompInsert(line, 0, m_Doc.m_GroupContour, 0);
        m_Doc.SelectionInsert(line);
        return line;
    }
    DCompTree m_Doc;
};

// The suites of the pages' own behaviour carry the pages' names.
class DlgFeatureLine2 : public DlgFeatureBorderFictiveLines {};
class DlgSmoothingFeatureBorderFictiveLines : public DlgFeatureBorderFictiveLines {};

}  // namespace

// A selected polyline: the tool opens on step 2 with it as its feature
// line; the border and fictive lines are previews; smoothing the feature
// line and "OK,Continue" change the polyline's geometry in place and commit
// the lines as one undo step, whose Undo brings the old geometry back.
TEST_F(DlgFeatureBorderFictiveLines, SelectedPolylineOpensOnStep2AndCommitsAsOneUndoStep)
{
    AddBox();
    DMultiLine* edge = AddLine();
    const GMultiLine before = *edge->m_Entity;
    std::unique_ptr<Tool> tool = Tool::Start(m_Doc);
    ASSERT_TRUE(tool);
    VtnDialogDriver d(*tool);
    EXPECT_EQ(d.CurSel(Tool::IDC_TAB), 1);
    EXPECT_FALSE(tool->m_Tabs.IsTabEnabled(0));
    EXPECT_TRUE(tool->m_Tabs.IsTabEnabled(2));
    // A click on the disabled step 1 keeps step 2.
    d.SelectTab(Tool::IDC_TAB, 0);
    EXPECT_EQ(d.CurSel(Tool::IDC_TAB), 1);

    VtnDialogDriver p2(*tool->m_Page2);
    EXPECT_GT(tool->m_Page2->m_Engine->StepCount(), 0);
    EXPECT_GT(tool->m_Page2->m_SliderMax, 0);
    p2.Click(Page2::IDC_BORDER);
    p2.Click(Page2::IDC_FICTIVE);
    p2.Click(Page2::IDC_COMPUTE);
    ASSERT_EQ(tool->m_Side1.m_Count, 1u);
    ASSERT_EQ(tool->m_Side2.m_Count, 1u);
    ASSERT_EQ(tool->m_Fictive.m_Count, 1u);
    EXPECT_TRUE(HasChild(*m_Doc.m_GroupTemp, "Side1BorderLine_0"));
    EXPECT_TRUE(HasChild(*m_Doc.m_GroupTemp, "FictiveLine_0"));
    EXPECT_FALSE(p2.Enabled(Page2::IDC_COMPUTE));

    p2.Click(Page2::IDC_NEXT);
    EXPECT_EQ(d.CurSel(Tool::IDC_TAB), 2);
    VtnDialogDriver p3(*tool->m_Page3);
    p3.Click(Page3::IDC_FEATURE);
    ASSERT_TRUE(tool->m_SmoothedFeatureLine);
    const GMultiLine smoothed = *tool->m_SmoothedFeatureLine->m_Entity;
    p3.Click(Page3::IDC_BORDER);
    EXPECT_EQ(tool->m_SmoothedSide1.m_Count, 1u);
    // Smoothing again replaces the smoothed lines.
    p3.Click(Page3::IDC_BORDER);
    EXPECT_EQ(tool->m_SmoothedSide1.m_Count, 0u);
    p3.Click(Page3::IDC_BORDER);
    EXPECT_EQ(tool->m_SmoothedSide1.m_Count, 1u);

    const unsigned int undoBefore = m_Doc.m_UndoStack.m_Count;
    d.Click(Tool::IDC_OK_CONTINUE);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undoBefore + 1);
    // The polyline keeps its identity and takes the smoothed geometry.
    ASSERT_TRUE(edge->m_Entity);
    EXPECT_EQ(edge->m_Entity->GetNumber(), smoothed.GetNumber());
    EXPECT_TRUE(edge->IsVisible(nullptr));
    EXPECT_TRUE(HasChild(*m_Doc.m_GroupContour, "Side1BorderLineSmooth_0"));
    EXPECT_TRUE(HasChild(*m_Doc.m_GroupContour, "Side2BorderLineSmooth_0"));
    EXPECT_TRUE(HasChild(*m_Doc.m_GroupContour, "FictiveLine_0"));
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_EQ(tool->m_LineCounter, 1);
    EXPECT_TRUE(tool->m_Tabs.IsTabEnabled(0));
    EXPECT_FALSE(tool->m_Tabs.IsTabEnabled(1));
    EXPECT_EQ(tool->m_Side1.m_Count + tool->m_Fictive.m_Count, 0u);

    m_Doc.Undo(false);
    ASSERT_TRUE(edge->m_Entity);
    ASSERT_EQ(edge->m_Entity->GetNumber(), before.GetNumber());
    for (unsigned long i = 0; i < before.GetNumber(); ++i)
        EXPECT_NEAR(GPointDouble::Distance(*edge->m_Entity->GetElm(i), *before.GetElm(i)), 0.0, 1e-12);
    EXPECT_FALSE(HasChild(*m_Doc.m_GroupContour, "FictiveLine_0"));
    m_Doc.Redo(false);
    EXPECT_EQ(edge->m_Entity->GetNumber(), smoothed.GetNumber());
    EXPECT_TRUE(HasChild(*m_Doc.m_GroupContour, "FictiveLine_0"));

    tool->Stop();
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
}

// Nothing to work on: no tool. With only the fictive line wanted the border
// tables stay empty.
TEST_F(DlgFeatureBorderFictiveLines, RefusesWithoutAMeshAndFictiveAloneLeavesNoBorders)
{
    EXPECT_FALSE(Tool::Start(m_Doc));
    AddBox();
    AddLine();
    std::unique_ptr<Tool> tool = Tool::Start(m_Doc);
    ASSERT_TRUE(tool);
    VtnDialogDriver p2(*tool->m_Page2);
    p2.Click(Page2::IDC_FICTIVE);
    p2.Click(Page2::IDC_COMPUTE);
    EXPECT_EQ(tool->m_Side1.m_Count, 0u);
    EXPECT_EQ(tool->m_Side2.m_Count, 0u);
    EXPECT_EQ(tool->m_Fictive.m_Count, 1u);
    // Closing the tool leaves no preview behind.
    VtnDialogDriver(*tool).Close();
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
}

// Step 1: two nodes clicked on the fillet give a path; a second click on
// the current end within 1500 ms closes the line (not on another node);
// "Next Step >>" takes the line, then the border and fictive lines are
// computed and "OK,Continue" commits the four lines named with counter 0,
// as one undo step; "Reset" forgets the validated lines.
TEST_F(DlgFeatureLine2, NodesClickedOnStep1GiveTheFeatureLine)
{
    AddBox();
    DepthPicking picking;
    picking.Attach(m_Doc);
    std::unique_ptr<Tool> tool = Tool::Start(m_Doc);
    ASSERT_TRUE(tool);
    ::DlgFeatureLine2& page = *tool->m_Page1;
    int64_t now = 1000;
    page.m_Clock = [&] { return now; };
    const double yz = -5.0 + 5.0 / std::sqrt(2.0);
    picking.Click(8.0, yz, yz);
    picking.Meanwhile([&] { now += 2000; });
    picking.Click(30.0, yz, yz);
    picking.Meanwhile([&] {
        EXPECT_EQ(page.NodeCount(), 2);
        EXPECT_GT(page.m_CurrentLineShown, 0);
        now += 3000;  // a slow second click on the end: a new node is refused
    });
    picking.Click(30.0, yz, yz);
    picking.Meanwhile([&] {
        EXPECT_EQ(page.NodeCount(), 2);
        EXPECT_EQ(page.m_TryToClose, 0);
        VtnDialogDriver(page).Click(::DlgFeatureLine2::IDC_NEXT);
    });
    Script().AnswerMessageBox(IDOK, "The Vertex is already a Node, please choose another Vertex.");
    tool->RunPickLoop();
    ASSERT_TRUE(tool->m_FeatureLine);
    EXPECT_GT(tool->m_FeatureLine->m_Entity->GetNumber(), 10u);
    EXPECT_EQ(VtnDialogDriver(*tool).CurSel(Tool::IDC_TAB), 1);
    EXPECT_FALSE(tool->m_Tabs.IsTabEnabled(0));

    VtnDialogDriver p2(*tool->m_Page2);
    p2.Click(Page2::IDC_BORDER);
    p2.Click(Page2::IDC_FICTIVE);
    p2.Click(Page2::IDC_COMPUTE);
    EXPECT_GE(tool->m_Side1.m_Count, 1u);
    const unsigned int undoBefore = m_Doc.m_UndoStack.m_Count;
    VtnDialogDriver(*tool).Click(Tool::IDC_OK_CONTINUE);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undoBefore + 1);
    for (const char* name : {"FeatureLine_0", "Side1BorderLine_0", "Side2BorderLine_0", "FictiveLine_0"})
        EXPECT_TRUE(HasChild(*m_Doc.m_GroupContour, name)) << name;
    EXPECT_EQ(tool->m_LineCounter, 1);
    EXPECT_EQ(VtnDialogDriver(*tool).CurSel(Tool::IDC_TAB), 0);
    ASSERT_TRUE(page.m_Detection);
    EXPECT_EQ(page.m_Detection->m_ValidatedLines.m_Count, 1u);
    // Step 1 without a line keeps "Reset" disabled; its handler forgets the
    // validated lines.
    EXPECT_FALSE(VtnDialogDriver(*tool).Enabled(Tool::IDC_RESET));
    tool->OnReset();
    EXPECT_EQ(page.m_Detection->m_ValidatedLines.m_Count, 0u);
    tool->Stop();
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    picking.Detach();
}

// A second click on the current end within 1500 ms closes the line: "Try
// to close" goes on and nothing is added.
TEST_F(DlgFeatureLine2, AQuickSecondClickOnTheCurrentEndClosesTheLine)
{
    AddBox();
    DepthPicking picking;
    picking.Attach(m_Doc);
    std::unique_ptr<Tool> tool = Tool::Start(m_Doc);
    ASSERT_TRUE(tool);
    ::DlgFeatureLine2& page = *tool->m_Page1;
    int64_t now = 1000;
    page.m_Clock = [&] { return now; };
    const double yz = -5.0 + 5.0 / std::sqrt(2.0);
    picking.Click(8.0, yz, yz);
    picking.Meanwhile([&] { now += 2000; });
    picking.Click(30.0, yz, yz);
    picking.Meanwhile([&] { now += 400; });
    picking.Click(30.0, yz, yz);
    picking.Meanwhile([&] {
        EXPECT_EQ(page.NodeCount(), 2);
        EXPECT_EQ(page.m_TryToClose, 1);
        EXPECT_FALSE(page.m_Status.empty());
    });
    tool->RunPickLoop();
    tool->Stop();
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    picking.Detach();
}

// "Max Ramification" from the advanced settings: "Try to close" goes off,
// detection starts on the first node, and one click grows the lines from
// it; "Next Step >>" is not offered, and "Step 3" hands every line over
// separately, with step 3 the only step left open.
TEST_F(DlgFeatureLine2, MaxRamificationGrowsFromOneNodeAndHandsEachLineToStep3)
{
    AddBox();
    DepthPicking picking;
    picking.Attach(m_Doc);
    std::unique_ptr<Tool> tool = Tool::Start(m_Doc);
    ASSERT_TRUE(tool);
    ::DlgFeatureLine2& page = *tool->m_Page1;
    page.m_TryToClose = 1;
    page.m_DetectWithFirstNode = 0;
    Script().RunDialog([&](VtnDialogDriver& d) {
        d.Click(DlgFeatureOptions::IDC_MAX_RAMIFICATION);
        EXPECT_EQ(d.Check(DlgFeatureOptions::IDC_START_ON_FIRST), 1);
        d.Click(IDOK);
    });
    VtnDialogDriver(page).Click(::DlgFeatureLine2::IDC_ADVANCED);
    EXPECT_EQ(page.m_FirstNodeMode, 1);
    EXPECT_EQ(page.m_DetectWithFirstNode, 1);
    EXPECT_EQ(page.m_TryToClose, 0);
    EXPECT_EQ(VtnDialogDriver(page).Check(::DlgFeatureLine2::IDC_TRY_CLOSE), 0);

    const double yz = -5.0 + 5.0 / std::sqrt(2.0);
    picking.Click(20.0, yz, yz);
    picking.Meanwhile([&] {
        VtnDialogDriver d(page);
        EXPECT_FALSE(d.Enabled(::DlgFeatureLine2::IDC_NEXT));
        EXPECT_TRUE(d.Enabled(::DlgFeatureLine2::IDC_STEP3));
        d.Click(::DlgFeatureLine2::IDC_STEP3);
    });
    tool->RunPickLoop();
    EXPECT_EQ(VtnDialogDriver(*tool).CurSel(Tool::IDC_TAB), 2);
    EXPECT_EQ(tool->m_MultiLineResult, 1);
    ASSERT_GE(tool->m_FeatureLines.m_Count, 1u);
    EXPECT_FALSE(tool->m_FeatureLine);
    // The fillet runs the box's whole length: grown both ways from x = 20.
    double lo = 1e9, hi = -1e9;
    for (unsigned long i = 0; i < tool->m_FeatureLines.m_Count; ++i) {
        const GMultiLine& line = *tool->m_FeatureLines.GetAt(i)->m_Entity;
        for (unsigned long k = 0; k < line.GetNumber(); ++k) {
            lo = std::min(lo, double(line.GetElm(k)->x));
            hi = std::max(hi, double(line.GetElm(k)->x));
        }
    }
    EXPECT_LT(lo, 5.0);
    EXPECT_GT(hi, 35.0);
    EXPECT_FALSE(tool->m_Tabs.IsTabEnabled(0));
    EXPECT_FALSE(tool->m_Tabs.IsTabEnabled(1));
    EXPECT_TRUE(tool->m_Tabs.IsTabEnabled(2));
    tool->Stop();
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    picking.Detach();
}

// "Start Detection on First Node" in "Only one line": one click grows the
// whole fillet line, which "Next Step >>" takes to step 2 as one line.
TEST_F(DlgFeatureLine2, StartOnFirstNodeGrowsTheLineFromOneClick)
{
    AddBox();
    DepthPicking picking;
    picking.Attach(m_Doc);
    std::unique_ptr<Tool> tool = Tool::Start(m_Doc);
    ASSERT_TRUE(tool);
    ::DlgFeatureLine2& page = *tool->m_Page1;
    page.m_DetectWithFirstNode = 1;
    const double yz = -5.0 + 5.0 / std::sqrt(2.0);
    picking.Click(20.0, yz, yz);
    picking.Meanwhile([&] {
        EXPECT_GT(page.m_CurrentLineShown, 0);
        VtnDialogDriver(page).Click(::DlgFeatureLine2::IDC_NEXT);
    });
    tool->RunPickLoop();
    ASSERT_TRUE(tool->m_FeatureLine);
    EXPECT_EQ(VtnDialogDriver(*tool).CurSel(Tool::IDC_TAB), 1);
    EXPECT_GT(tool->m_FeatureLine->m_Entity->GetNumber(), 20u);
    tool->Stop();
    picking.Detach();
}

// Step 3's lengthening on a flat grid whose free border lies at x = 10: a
// border line meeting it at step 3 of 5 takes the points of steps 1 to 3
// and the crossing point and records stop index 3; lengthening it again
// adds nothing; shortening to 2 steps removes 2 points.
TEST_F(DlgSmoothingFeatureBorderFictiveLines, LengtheningStopsAtTheFreeBorderAndShortensByWhatItAdded)
{
    topotest::Mesh grid;
    topotest::Grid(grid, 10);
    Tool tool(m_Doc);
    tool.m_Mesh = grid.poly;
    Page3 page(&tool);
    auto* line = new GMultiLine;
    for (int k = 0; k <= 10; ++k)
        line->InsertLast(GPointDouble(2.3 + 0.6 * k, 5.1, 0.0), 0.0f);
    TableSimpleOf<DMultiLine> side1, side2, fictive;
    side1.RecordNewElm_I(new DMultiLine(line));
    page.m_EndSteps = 5;
    page.ExtendLines(grid.poly, side1, side2, fictive);
    page.m_EndApplied = 5;
    ASSERT_EQ(line->GetNumber(), 15u);
    EXPECT_EQ(page.m_StopEnd1.index, 3);
    EXPECT_NEAR(line->GetElm(13)->x, 9.2, 1e-9);
    EXPECT_NEAR(line->GetElm(14)->x, 10.0, 1e-9);
    EXPECT_NEAR(line->GetElm(14)->y, 5.1, 1e-9);

    page.m_EndSteps = 8;
    page.ExtendLines(grid.poly, side1, side2, fictive);
    page.m_EndApplied = 8;
    EXPECT_EQ(line->GetNumber(), 15u);

    page.m_EndSteps = 2;
    page.ExtendLines(grid.poly, side1, side2, fictive);
    page.m_EndApplied = 2;
    ASSERT_EQ(line->GetNumber(), 13u);
    EXPECT_NEAR(line->GetElm(12)->x, 8.9, 1e-9);
    // Back to no step: the original line exactly.
    page.m_EndSteps = 0;
    page.ExtendLines(grid.poly, side1, side2, fictive);
    EXPECT_EQ(line->GetNumber(), 11u);
    EXPECT_NEAR(line->GetElm(10)->x, 8.3, 1e-9);
    Tool::DeleteAll(side1);
}

// The fictive line goes straight on: with both sides stopped, to the larger
// stop index + 1; with one side free, every step.
TEST_F(DlgSmoothingFeatureBorderFictiveLines, FictiveLineStopsWithBothBorderSides)
{
    topotest::Mesh grid;
    topotest::Grid(grid, 10);
    Tool tool(m_Doc);
    tool.m_Mesh = grid.poly;
    Page3 page(&tool);
    auto make = [](double y) {
        auto* l = new GMultiLine;
        for (int k = 0; k <= 10; ++k)
            l->InsertLast(GPointDouble(2.3 + 0.6 * k, y, 0.0), 0.0f);
        return new DMultiLine(l);
    };
    struct Case {
        double y2;
        unsigned long fictiveCount;
    } cases[] = {{5.1, 11 + 4}, {5.7, 11 + 5}};
    for (const Case& c : cases) {
        TableSimpleOf<DMultiLine> side1, side2, fictive;
        side1.RecordNewElm_I(make(5.1));
        side2.RecordNewElm_I(make(c.y2));
        fictive.RecordNewElm_I(make(5.4));
        page.ResetBorderFictiveState();
        page.m_EndSteps = 5;
        page.ExtendLines(grid.poly, side1, side2, fictive);
        EXPECT_EQ(fictive.GetAt(0)->m_Entity->GetNumber(), c.fictiveCount) << c.y2;
        for (auto* t : {&side1, &side2, &fictive})
            Tool::DeleteAll(*t);
    }
}

// Two border pieces per side with a gap: the 10-point junction joins them
// into one chained line per side (draped); the fictive pieces are chained
// without draping.
TEST_F(DlgSmoothingFeatureBorderFictiveLines, ChainingJoinsTwoPiecesPerSide)
{
    topotest::Mesh grid;
    topotest::Grid(grid, 20);
    Tool tool(m_Doc);
    tool.m_Mesh = grid.poly;
    Page3 page(&tool);
    auto piece = [](double x0, double x1, double y) {
        auto* l = new GMultiLine;
        for (int k = 0; k <= 12; ++k)
            l->InsertLast(GPointDouble(x0 + (x1 - x0) * k / 12.0, y, 0.0), 0.0f);
        return new DMultiLine(l);
    };
    TableSimpleOf<DMultiLine> in1, in2, inF, out1, out2, outF;
    in1.RecordNewElm_I(piece(1, 7, 5));
    in1.RecordNewElm_I(piece(9, 15, 5));
    in2.RecordNewElm_I(piece(1, 7, 8));
    in2.RecordNewElm_I(piece(9, 15, 8));
    inF.RecordNewElm_I(piece(1, 7, 6.5));
    inF.RecordNewElm_I(piece(9, 15, 6.5));
    EXPECT_EQ(page.ChainBorderFictive(grid.poly, in1, in2, inF, out1, out2, outF), 0);
    ASSERT_EQ(out1.m_Count, 1u);
    ASSERT_EQ(out2.m_Count, 1u);
    ASSERT_EQ(outF.m_Count, 1u);
    for (TableSimpleOf<DMultiLine>* t : {&out1, &outF}) {
        const GMultiLine& l = *t->GetAt(0)->m_Entity;
        EXPECT_NEAR(l.GetElm(0)->x, 1.0, 1e-6);
        EXPECT_NEAR(l.GetElm(l.GetNumber() - 1)->x, 15.0, 1e-6);
        EXPECT_GE(l.GetNumber(), 13u + 13u + 8u);
    }
    for (auto* t : {&in1, &in2, &inF, &out1, &out2, &outF})
        Tool::DeleteAll(*t);
}

}  // namespace feature_test

class DlgFeatureOptionsTest : public DialogFixture {};

// The first-node choices are one radio group: picking "Max Ramification"
// unchecks "Only one line" and reads back as mode 1.
TEST_F(DlgFeatureOptionsTest, TheFirstNodeChoicesAreOneGroup)
{
    DlgFeatureOptions dialog(nullptr);
    Script().RunDialog([&](VtnDialogDriver& d) {
        EXPECT_EQ(d.Check(DlgFeatureOptions::IDC_ONLY_ONE), 1);
        EXPECT_EQ(d.Check(DlgFeatureOptions::IDC_MAX_RAMIFICATION), 0);
        d.Click(DlgFeatureOptions::IDC_MAX_RAMIFICATION);
        EXPECT_EQ(d.Check(DlgFeatureOptions::IDC_ONLY_ONE), 0);
        EXPECT_EQ(dialog.m_Mode, 1);
        d.Click(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}
