// Cut polylines on documents built in memory, clicks scripted through the
// docked point input: ends of open polylines, a mid-segment cut, closed
// polylines cut by two clicks (abandoned by a click elsewhere or at the same
// place), sets, Backspace, Cancel taking every cut back, and the snapping
// modes remembered by OK.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/construction/DlgCutPolyline.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/DlgPoint.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"
#include "tests/scene/document/FakeView.h"
#include "tests/scene/document/ScriptedPickService.h"

namespace construction_test {
namespace {

using D = ::DlgCutPolyline;

class DlgCutPolyline : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
        m_View.m_Tree = &m_Doc;
        m_View.m_ViewDir = GVector3(0, 0, 1);
        m_View.m_Radius = 20;  // pixels per unit: 4 pixels are 0.2
        m_Doc.m_Scenes.RecordNewElm_I(&m_View);
        m_Doc.m_CurScene = &m_View;
        m_Loop.m_View = &m_View;
        DCompTree::s_PickService = &m_Loop;
    }
    void TearDown() override
    {
        DCompTree::s_PickService = nullptr;
        m_Doc.m_Scenes.Clear();
        m_Doc.m_CurScene = nullptr;
        DialogFixture::TearDown();
    }
    static GMultiLine* Polyline(std::initializer_list<GPointDouble> points, bool closed = false)
    {
        auto* line = new GMultiLine();
        for (const GPointDouble& p : points)
            line->InsertLast(p, -1.0f);
        if (closed)
            line->Close();
        return line;
    }
    DMultiLine* Line(std::initializer_list<GPointDouble> points, bool closed = false, const char16_t* name = u"path")
    {
        auto* comp = new DMultiLine(Polyline(points, closed));
        comp->SetName(name);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupContour, 0);
        return comp;
    }
    D* Running()
    {
        for (unsigned long i = 0; i < m_Doc.m_RunningCmds.m_Count; ++i)
            if (auto* d = dynamic_cast<D*>(m_Doc.m_RunningCmds.GetAt(i)))
                return d;
        return nullptr;
    }
    // A click from above at (x, y).
    static ScriptedLoop::Step Click(double x, double y) { return {0, GPointDouble(x, y, 10)}; }
    std::vector<DMultiLine*> Pieces()
    {
        std::vector<DMultiLine*> out;
        for (unsigned long i = 0; i < m_Doc.m_GroupContour->m_Children.m_Count; ++i)
            if (auto* l = dynamic_cast<DMultiLine*>(m_Doc.m_GroupContour->m_Children.GetAt(i)))
                out.push_back(l);
        return out;
    }
    FakeView m_View;
    ScriptedLoop m_Loop;
    DCompTree m_Doc;
};

double Length(const GMultiLine& l)
{
    double sum = 0;
    for (unsigned long i = 0; i + 1 < l.GetNumber(); ++i)
        sum += std::sqrt(GPointDouble::DistSquare(*l.GetVertex(i), *l.GetVertex(i + 1)));
    return sum;
}

}  // namespace

// A click on an end vertex cuts nothing and leaves no marker; a click in the
// middle of a segment of a 5-vertex polyline gives two pieces sharing the
// cut point, the source in the bin as "Original path", one undo step; Enter
// keeps it.
TEST_F(DlgCutPolyline, MidSegmentCutGivesTwoPiecesAndAnEndCutsNothing)
{
    DMultiLine* path = Line({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 1, 0}, {4, 1, 0}});
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    m_Loop.m_Steps = {Click(0, 0), Click(1.5, 0), {2, GPointDouble()}};
    unsigned long markersAfterEnd = 99;
    int calls = 0;
    m_Loop.m_OnCall = [&] {
        if (++calls == 2)
            markersAfterEnd = m_Doc.m_GroupTemp->m_Children.m_Count;
    };
    D::Command(m_Doc);
    EXPECT_EQ(markersAfterEnd, 0u);
    EXPECT_EQ(Running(), nullptr);
    EXPECT_EQ(path->m_Parent, m_Doc.m_GroupTrash);
    EXPECT_EQ(path->GetName().ToUtf8(), "Original path");
    std::vector<DMultiLine*> pieces = Pieces();
    ASSERT_EQ(pieces.size(), 2u);
    const GMultiLine& a = *pieces[0]->m_Entity;
    const GMultiLine& b = *pieces[1]->m_Entity;
    ASSERT_EQ(a.GetNumber(), 3u);
    ASSERT_EQ(b.GetNumber(), 4u);
    EXPECT_NEAR(a.GetVertex(2)->x, 1.5, 1e-9);
    EXPECT_EQ(GPointDouble::DistSquare(*a.GetVertex(2), *b.GetVertex(0)), 0.0);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo + 1);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    m_Doc.Undo(false);
    EXPECT_EQ(path->m_Parent, m_Doc.m_GroupContour);
    EXPECT_EQ(Pieces().size(), 1u);
}

// A closed square: the first click turns the instruction blue; a second
// click at the same place, or on another polyline, abandons; two distinct
// clicks give two arcs that together make the loop.
TEST_F(DlgCutPolyline, ClosedPolylineNeedsTwoClicksAndGivesTwoArcs)
{
    DMultiLine* square = Line({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, true);
    Line({{10, 0, 0}, {12, 0, 0}}, false, u"other");
    std::vector<uint32_t> colours;
    m_Loop.m_OnCall = [&] {
        if (D* d = Running())
            colours.push_back(d->InstructionColour());
    };
    m_Loop.m_Steps = {Click(2, 0), Click(2, 0), Click(2, 0), Click(11, 0), Click(2, 0), Click(0, 2),
                      {2, GPointDouble()}};
    D::Command(m_Doc);
    EXPECT_EQ((std::vector<uint32_t>{D::Black, D::Blue, D::Black, D::Blue, D::Black, D::Blue, D::Black}), colours);
    EXPECT_EQ(square->m_Parent, m_Doc.m_GroupTrash);
    std::vector<DMultiLine*> pieces = Pieces();
    ASSERT_EQ(pieces.size(), 3u) << "the other polyline and two arcs";
    const GMultiLine& first = *pieces[1]->m_Entity;
    const GMultiLine& second = *pieces[2]->m_Entity;
    EXPECT_NEAR(first.GetVertex(0)->x, 2.0, 1e-9) << "the first arc starts at the first cut point";
    EXPECT_NEAR(Length(first) + Length(second), 16.0, 1e-9);
    EXPECT_EQ(GPointDouble::DistSquare(*first.GetVertex(first.GetNumber() - 1), *second.GetVertex(0)), 0.0);
    EXPECT_EQ(GPointDouble::DistSquare(*second.GetVertex(second.GetNumber() - 1), *first.GetVertex(0)), 0.0);
}

// Both cut points on one segment, one of them its start vertex: a two-point
// arc between them and the rest of the loop, the first cut point first.
TEST_F(DlgCutPolyline, TwoCutsOnOneSegmentOfALoop)
{
    std::unique_ptr<GMultiLine> square(Polyline({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, true));
    auto record = [&](double x) {
        D::Record r;
        r.start = GVertex(0, 0, 0);
        r.end = GVertex(4, 0, 0);
        r.cut = GVertex(x, 0, 0);
        r.segment = 0;
        r.line = square.get();
        return r;
    };
    for (const auto& cuts : {std::vector<double>{3, 0}, std::vector<double>{0, 3}}) {
        std::vector<GMultiLine*> arcs = D::CutLine(*square, {record(cuts[0]), record(cuts[1])});
        ASSERT_EQ(arcs.size(), 2u);
        EXPECT_EQ(arcs[0]->GetVertex(0)->x, cuts[0]);
        EXPECT_NEAR(Length(*arcs[0]) + Length(*arcs[1]), 16.0, 1e-12);
        EXPECT_EQ(std::min(arcs[0]->GetNumber(), arcs[1]->GetNumber()), 2u);
        for (GMultiLine* a : arcs)
            delete a;
    }
}

// One polyline of a set of three cut: a new set of the two others and the
// two pieces; of a set of two: a plain polyline for the other.
TEST_F(DlgCutPolyline, CuttingInASetKeepsTheOthers)
{
    for (int count : {3, 2}) {
        m_Doc.m_GroupContour->m_Children.Clear();
        auto* lines = new TableSimpleOf<GMultiLine>();
        for (int k = 0; k < count; ++k)
            lines->RecordNewElm_I(Polyline({{0, 5.0 * k, 0}, {4, 5.0 * k, 0}}));
        auto* set = new DSetMultiLine(lines);
        set->SetName(u"set");
        m_Doc.CompInsert(set, 0, m_Doc.m_GroupContour, 0);
        m_Loop.m_Steps = {Click(2, 5), {2, GPointDouble()}};
        D::Command(m_Doc);
        EXPECT_EQ(set->m_Parent, m_Doc.m_GroupTrash);
        ASSERT_EQ(set->m_Lines->m_Count, unsigned(count)) << "the binned set keeps copies of all";
        unsigned long sets = 0, polylines = 0;
        for (unsigned long i = 0; i < m_Doc.m_GroupContour->m_Children.m_Count; ++i) {
            DComp* c = m_Doc.m_GroupContour->m_Children.GetAt(i);
            if (auto* s = dynamic_cast<DSetMultiLine*>(c)) {
                ++sets;
                EXPECT_EQ(s->m_Lines->m_Count, 2u);
            } else if (dynamic_cast<DMultiLine*>(c)) {
                ++polylines;
            }
        }
        EXPECT_EQ(sets, count == 3 ? 1u : 0u) << count;
        EXPECT_EQ(polylines, count == 3 ? 2u : 3u) << count;
    }
}

// Backspace takes the last cut back with its marker; three cuts and Cancel
// leave the document as it was.
TEST_F(DlgCutPolyline, BackspaceAndCancelTakeCutsBack)
{
    Line({{0, 0, 0}, {10, 0, 0}});
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    unsigned long markers = 99, pieces = 99;
    int calls = 0;
    m_Loop.m_OnCall = [&] {
        if (++calls == 3) {
            markers = m_Doc.m_GroupTemp->m_Children.m_Count;
            pieces = Pieces().size();
        }
    };
    m_Loop.m_Steps = {Click(2, 0), {4, GPointDouble()}, Click(2, 0), Click(5, 0), Click(8, 0), {1, GPointDouble()}};
    D::Command(m_Doc);
    EXPECT_EQ(markers, 0u) << "after Backspace";
    EXPECT_EQ(pieces, 1u) << "after Backspace";
    EXPECT_EQ(Running(), nullptr);
    ASSERT_EQ(Pieces().size(), 1u);
    EXPECT_EQ(Pieces()[0]->m_Entity->GetNumber(), 2u);
    EXPECT_EQ(m_Doc.m_GroupTrash->m_Children.m_Count, 0u);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_EQ(m_Doc.m_UndoCursor, undo);
}

// OK saves the point input's snapping modes; the next run starts with them.
TEST_F(DlgCutPolyline, OkRemembersTheSnappingModes)
{
    Line({{0, 0, 0}, {10, 0, 0}});
    m_Loop.m_OnCall = [&] {
        if (D* d = Running()) {
            EXPECT_FALSE(d->PointInput()->IsItemVisible(IDOK)) << "no End button";
            VtnDialogDriver(*d->PointInput()).Click(DlgPoint::IdMiddle);
            VtnDialogDriver(*d).Click(IDOK);
        }
    };
    D::Command(m_Doc);
    EXPECT_EQ(Running(), nullptr);
    D next(m_Doc);
    EXPECT_EQ(next.m_Memo_Middle, 1);
    EXPECT_EQ(next.m_Memo_PointOn, 0) << "point on selection excludes the other snaps";
}

}  // namespace construction_test
