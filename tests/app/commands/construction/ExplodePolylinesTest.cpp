// Explode polylines on documents built in memory: segments of a polyline,
// two-point polylines left alone, sets into their own group, a CAD wire's
// edges, one undo step.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "app/commands/construction/ExplodePolylines.h"
#include "cad/topology/GTopology.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/components/VtnCAD_Func.h"
#include "scene/components/VtnDT_Edge.h"
#include "scene/components/VtnDT_Wire.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/components/CadTestLibrary.h"
#include "tests/scene/document/DialogFixture.h"

namespace construction_test {
namespace {

class ExplodePolylines : public DialogFixture {
protected:
    static GMultiLine* Polyline(std::initializer_list<GPointDouble> points)
    {
        auto* line = new GMultiLine();
        for (const GPointDouble& p : points)
            line->InsertLast(p, -1.0f);
        return line;
    }
    DMultiLine* Line(std::initializer_list<GPointDouble> points, const char16_t* name)
    {
        auto* comp = new DMultiLine(Polyline(points));
        comp->SetName(name);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupContour, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    }
    std::string Name(DGroup* g, unsigned long i) { return g->m_Children.GetAt(i)->GetName().ToUtf8(); }
    DCompTree m_Doc;
};

}  // namespace

// Five vertices: four numbered two-point segments with the source's colour,
// the source in the bin; two vertices: left alone; one undo brings it back.
TEST_F(ExplodePolylines, SegmentsOfAPolylineInOneStepAndShortOnesLeftAlone)
{
    DMultiLine* five = Line({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}, {4, 0, 0}}, u"path");
    five->SetColors(0.2f, 0.4f, 0.6f);
    DMultiLine* two = Line({{0, 5, 0}, {1, 5, 0}}, u"short");
    EXPECT_EQ(::ExplodePolylines::Run(m_Doc), 4u);
    EXPECT_EQ(five->m_Parent, m_Doc.m_GroupTrash);
    EXPECT_EQ(two->m_Parent, m_Doc.m_GroupContour);
    DGroup* g = m_Doc.m_GroupContour;
    ASSERT_EQ(g->m_Children.m_Count, 5u);
    for (unsigned long k = 1; k <= 4; ++k) {
        auto* seg = dynamic_cast<DMultiLine*>(g->m_Children.GetAt(k));
        ASSERT_NE(seg, nullptr);
        EXPECT_EQ(Name(g, k), "Explode " + std::to_string(k) + " path");
        ASSERT_EQ(seg->m_Entity->GetNumber(), 2u);
        EXPECT_EQ(seg->m_Entity->GetVertex(0)->x, double(k - 1));
        EXPECT_FLOAT_EQ(seg->m_Blue, 0.6f);
    }
    m_Doc.Undo(false);
    EXPECT_EQ(five->m_Parent, m_Doc.m_GroupContour);
    EXPECT_EQ(g->m_Children.m_Count, 2u);
}

// A set of one polyline gives one component carrying the set's name; a set
// of two in a user group gives its numbered polylines in that group.
TEST_F(ExplodePolylines, SetsGiveTheirPolylinesInTheirOwnGroup)
{
    DGroup* user = m_Doc.AddGroup(VtnString(u"mine"));
    auto* one = new TableSimpleOf<GMultiLine>();
    one->RecordNewElm_I(Polyline({{0, 0, 0}, {1, 0, 0}}));
    auto* single = new DSetMultiLine(one);
    single->SetName(u"alone");
    m_Doc.CompInsert(single, 0, m_Doc.m_GroupContour, 0);
    m_Doc.SelectionInsert(single);
    auto* two = new TableSimpleOf<GMultiLine>();
    two->RecordNewElm_I(Polyline({{0, 1, 0}, {1, 1, 0}}));
    two->RecordNewElm_I(Polyline({{0, 2, 0}, {1, 2, 0}, {2, 2, 0}}));
    auto* pair = new DSetMultiLine(two);
    pair->SetName(u"pair");
    m_Doc.CompInsert(pair, 0, user, 0);
    m_Doc.SelectionInsert(pair);
    EXPECT_EQ(::ExplodePolylines::Run(m_Doc), 3u);
    EXPECT_EQ(single->m_Parent, m_Doc.m_GroupTrash);
    EXPECT_EQ(pair->m_Parent, m_Doc.m_GroupTrash);
    ASSERT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 1u);
    EXPECT_EQ(Name(m_Doc.m_GroupContour, 0), "alone");
    ASSERT_EQ(user->m_Children.m_Count, 2u);
    EXPECT_EQ(Name(user, 0), "Explode 1 pair");
    EXPECT_EQ(Name(user, 1), "Explode 2 pair");
}

// A CAD wire of three edges: three edge components named in order, copies
// of the wire's edges; the wire is hidden, not deleted.
TEST_F(ExplodePolylines, AWireGivesItsEdgesAndIsHidden)
{
    UseTestCadLibrary();
    GT_Wire* shape = VtnCAD_Lib::GT_Wire_Ctor0();
    ASSERT_NE(shape, nullptr);
    UseTestCadPicking();
    auto* wire = new VtnDT_Wire(shape);
    wire->SetName(u"rim");
    m_Doc.CompInsert(wire, 0, m_Doc.m_GroupCAD, 0);
    m_Doc.SelectionInsert(wire);
    ASSERT_EQ(m_Doc.m_SelWire.m_Count, 1u);
    EXPECT_EQ(::ExplodePolylines::Run(m_Doc), 3u);
    EXPECT_EQ(wire->m_Parent, m_Doc.m_GroupCAD);
    EXPECT_FALSE(wire->IsVisible(nullptr));
    DGroup* cad = m_Doc.m_GroupCAD;
    ASSERT_EQ(cad->m_Children.m_Count, 4u);
    for (unsigned long k = 1; k <= 3; ++k) {
        auto* edge = dynamic_cast<VtnDT_Edge*>(cad->m_Children.GetAt(k));
        ASSERT_NE(edge, nullptr) << k;
        EXPECT_EQ(Name(cad, k), "Explode " + std::to_string(k) + " rim");
        EXPECT_NE(edge->GetEdge(), shape->EdgeGet(static_cast<unsigned>(k - 1))) << "a copy";
        EXPECT_NEAR(edge->GetEdge()->m_StartPoint.x, (k - 1) / 3.0, 1e-12);
    }
    m_Doc.Undo(false);
    EXPECT_TRUE(wire->IsVisible(nullptr));
    EXPECT_EQ(cad->m_Children.m_Count, 1u);
}

}  // namespace construction_test
