// Polyline stretching on documents built in memory: nothing selected ends
// at once; balls picked, added and deleted; a drag with Alt moves a hundred
// times less; the count field and the spin; an end glued to another
// polyline; OK as one undo step with the sources in the bin, Cancel leaving
// the document as it was.
#include <gtest/gtest.h>

#include <initializer_list>

#include "app/commands/sections/DlgStretchMultiLine.h"
#include "core/meshlines/VtnStretchMultiLine.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"
#include "tests/scene/document/FakeView.h"

namespace sections_test {
namespace {

using D = ::DlgStretchMultiLine;

class DlgStretchMultiLine : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
        m_View.m_Tree = &m_Doc;
        m_View.m_ViewDir = GVector3(0, 0, 1);
        m_View.m_Radius = 20;
        m_Doc.m_Scenes.RecordNewElm_I(&m_View);
        m_Doc.m_CurScene = &m_View;
    }
    void TearDown() override
    {
        m_Doc.m_Scenes.Clear();
        m_Doc.m_CurScene = nullptr;
        DialogFixture::TearDown();
    }
    DMultiLine* Line(std::initializer_list<GPointDouble> points, bool select = true)
    {
        auto* line = new GMultiLine();
        for (const GPointDouble& p : points)
            line->InsertLast(p, -1.0f);
        auto* comp = new DMultiLine(line);
        comp->SetName(u"wire");
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupContour, 0);
        if (select)
            m_Doc.SelectionInsert(comp);
        return comp;
    }
    D* Running()
    {
        for (unsigned long i = 0; i < m_Doc.m_RunningCmds.m_Count; ++i)
            if (auto* d = dynamic_cast<D*>(m_Doc.m_RunningCmds.GetAt(i)))
                return d;
        return nullptr;
    }
    static DPoint* BallAt(D& d, double x)
    {
        for (DPoint* b : d.Balls())
            if (std::abs(b->m_Entity->x - x) < 1e-9)
                return b;
        return nullptr;
    }
    static unsigned Selected(D& d)
    {
        unsigned n = 0;
        for (DPoint* b : d.Balls())
            n += b->m_SelectionState == 2;
        return n;
    }
    FakeView m_View;
    DCompTree m_Doc;
};

}  // namespace

TEST_F(DlgStretchMultiLine, NothingSelectedEndsAtOnce)
{
    EXPECT_FALSE(D::Command(m_Doc));
    EXPECT_EQ(Running(), nullptr);
}

// A click away from the balls adds a control point there (selected alone); a
// click on a ball selects it alone, Ctrl adds another; Delete removes the
// selected inner point.
TEST_F(DlgStretchMultiLine, ClicksAddSelectAndDeleteControlPoints)
{
    Line({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {6, 0, 0}, {8, 0, 0}, {10, 0, 0}});
    ASSERT_TRUE(D::Command(m_Doc));
    D& d = *Running();
    ASSERT_EQ(d.Balls().size(), 2u);
    d.OnButtonDown(D::MK_LBUTTON, GPointDouble(5, 0, 5));
    ASSERT_EQ(d.Balls().size(), 3u);
    ASSERT_NE(BallAt(d, 5), nullptr);
    EXPECT_EQ(Selected(d), 1u);
    d.OnButtonDown(D::MK_LBUTTON, GPointDouble(0, 0, 5));
    EXPECT_EQ(BallAt(d, 0)->m_SelectionState, 2);
    EXPECT_EQ(Selected(d), 1u);
    d.OnButtonDown(D::MK_LBUTTON | D::MK_CONTROL, GPointDouble(5, 0, 5));
    EXPECT_EQ(Selected(d), 2u);
    EXPECT_EQ(d.InstructionColour(), unsigned(D::DarkRed));
    d.OnButtonDown(D::MK_LBUTTON | D::MK_CONTROL, GPointDouble(0, 0, 5));
    EXPECT_EQ(Selected(d), 1u);
    d.OnDeleteKey();
    EXPECT_EQ(d.Balls().size(), 2u);
    VtnDialogDriver(d).Click(IDCANCEL);
}

// A drag of the selected middle point moves the line; with Alt a hundred
// times less.
TEST_F(DlgStretchMultiLine, DragWithAltMovesAHundredTimesLess)
{
    Line({{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {6, 0, 0}, {8, 0, 0}, {10, 0, 0}});
    ASSERT_TRUE(D::Command(m_Doc));
    D& d = *Running();
    d.OnButtonDown(D::MK_LBUTTON, GPointDouble(4, 0, 5));
    ASSERT_NE(BallAt(d, 4), nullptr);
    d.OnMouseMove(D::MK_LBUTTON | D::MK_ALT, GPointDouble(4, 1, 5));
    EXPECT_NEAR(d.Working()[0]->m_Entity->GetVertex(2)->y, 0.01, 1e-9);
    d.OnMouseMove(D::MK_LBUTTON, GPointDouble(4, 2, 5));
    EXPECT_NEAR(d.Working()[0]->m_Entity->GetVertex(2)->y, 1.01, 1e-9);
    VtnDialogDriver(d).Click(IDCANCEL);
}

// Typing 0 changes nothing, 5 respaces; the spin never goes below 1.
TEST_F(DlgStretchMultiLine, CountFieldAndSpin)
{
    Line({{0, 0, 0}, {10, 0, 0}});
    ASSERT_TRUE(D::Command(m_Doc));
    D& d = *Running();
    VtnDialogDriver driver(d);
    driver.SetText(D::IDC_COUNT, "0");
    EXPECT_EQ(d.Balls().size(), 2u);
    driver.SetText(D::IDC_COUNT, "5");
    EXPECT_EQ(d.Balls().size(), 5u);
    d.OnSpin(3);
    EXPECT_EQ(d.m_Count, 2);
    d.OnSpin(1);
    EXPECT_EQ(d.m_Count, 1);
    d.OnSpin(1);
    EXPECT_EQ(d.m_Count, 1);
    driver.Click(IDCANCEL);
}

// An end ball dragged near another polyline is glued to its end when that
// end is within the radius (half the ball size, 0.125 here), else to the
// nearest point of it: at 0.25 from the end (a squared distance within the
// radius) it stays on the line beside the end.
TEST_F(DlgStretchMultiLine, HangedEndIsGluedToAnotherPolyline)
{
    Line({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}});
    Line({{10.1, 3, 0}, {14, 3, 0}}, false);
    struct Case {
        GPointDouble mouse;
        double x;
    } cases[] = {{{10, 2.95, 0}, 10.1}, {{10.35, 3, 0}, 10.35}};
    for (const Case& c : cases) {
        ASSERT_TRUE(D::Command(m_Doc));
        D& d = *Running();
        d.OnButtonDown(D::MK_LBUTTON, GPointDouble(10, 0, 5));
        DPoint* end = BallAt(d, 10);
        ASSERT_NE(end, nullptr);
        d.OnMouseMove(D::MK_LBUTTON, c.mouse);
        const GMultiLine& w = *d.Working()[0]->m_Entity;
        EXPECT_NEAR(w.GetVertex(w.GetNumber() - 1)->x, c.x, 1e-9) << c.x;
        EXPECT_NEAR(w.GetVertex(w.GetNumber() - 1)->y, 3.0, 1e-9) << c.x;
        VtnDialogDriver(d).Click(IDCANCEL);
    }
}

// OK after stretching two polylines: the stretched copies in the sources'
// place, the sources in the bin as "Original ...", one undo step; Cancel
// leaves everything as it was.
TEST_F(DlgStretchMultiLine, OkIsOneStepAndCancelLeavesNoTrace)
{
    DMultiLine* a = Line({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}});
    DMultiLine* b = Line({{0, 10, 0}, {5, 10, 0}, {10, 10, 0}});
    ASSERT_TRUE(D::Command(m_Doc));
    EXPECT_FALSE(a->IsVisible(nullptr));
    VtnDialogDriver(*Running()).Click(IDCANCEL);
    EXPECT_TRUE(a->IsVisible(nullptr));
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 2u);

    ASSERT_TRUE(D::Command(m_Doc));
    D& d = *Running();
    d.OnButtonDown(D::MK_LBUTTON, GPointDouble(0, 0, 5));
    d.OnMouseMove(D::MK_LBUTTON, GPointDouble(0, -1, 5));
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    VtnDialogDriver(d).Click(IDOK);
    EXPECT_EQ(Running(), nullptr);
    EXPECT_EQ(a->m_Parent, m_Doc.m_GroupTrash);
    EXPECT_EQ(b->m_Parent, m_Doc.m_GroupTrash);
    EXPECT_EQ(a->GetName().ToUtf8(), "Original wire");
    ASSERT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 2u);
    auto* stretched = dynamic_cast<DMultiLine*>(m_Doc.m_GroupContour->m_Children.GetAt(0));
    ASSERT_NE(stretched, nullptr);
    EXPECT_NEAR(stretched->m_Entity->GetVertex(0)->y, -1.0, 1e-9);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo + 1);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    m_Doc.Undo(false);
    EXPECT_EQ(a->m_Parent, m_Doc.m_GroupContour);
    EXPECT_EQ(b->m_Parent, m_Doc.m_GroupContour);
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 2u);
}

}  // namespace sections_test
