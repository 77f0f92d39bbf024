// Projection onto an entity on documents built in memory: onto a line
// (points only), onto a clicked segment of a non-planar polyline (the last
// vertex takes the segment before it), onto a plane (direction parallel to
// it refused, names cut to 25 UTF-16 units), onto a mesh (pieces, a cloud
// to the bin keeping its name), and the target picked with a scripted
// click under its prompt.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "app/commands/construction/DlgGetEntity.h"
#include "app/commands/construction/ProjectionOntoEntity.h"
#include "app/shell/DlgProjectionDir.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GPointComp.h"
#include "core/runtime/GVertex.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/core/mesh/TopologyTestMeshes.h"
#include "tests/scene/document/DialogFixture.h"
#include "tests/scene/document/FakeView.h"
#include "tests/scene/document/ScriptedPickService.h"

namespace construction_test {
namespace {

using P = ::ProjectionOntoEntity;

class ProjectionOntoEntity : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
        m_View.m_Tree = &m_Doc;
        m_View.m_ViewDir = GVector3(0, 0, 1);
        m_View.m_PixelsPerUnit = 10;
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
    static GMultiLine* Polyline(std::initializer_list<GPointDouble> points)
    {
        auto* line = new GMultiLine();
        for (const GPointDouble& p : points)
            line->InsertLast(p, -1.0f);
        return line;
    }
    DMultiLine* Line(std::initializer_list<GPointDouble> points, const char16_t* name = u"line")
    {
        auto* comp = new DMultiLine(Polyline(points));
        comp->SetName(name);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupContour, 0);
        return comp;
    }
    DPoint* Point(const GPointDouble& p, const char16_t* name = u"point")
    {
        auto* comp = new DPoint(p);
        comp->SetName(name);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupContour, 0);
        return comp;
    }
    DPolyhedron* Grid()
    {
        topotest::Mesh m;
        topotest::Grid(m, 10);
        auto* comp = new DPolyhedron(m.poly);
        m.poly = nullptr;
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupMesh, 0);
        return comp;
    }
    // A pick of the entity, index the clicked element.
    static GCompSel Pick(GComp* entity, long index = 0)
    {
        GCompSel pick(GPointDouble(0, 0, 0), nullptr, 0.1, 0);
        pick.m_SelComp = entity;
        pick.m_SelIndex = int32_t(index);
        return pick;
    }
    void AnswerDirection(int direction, int action)
    {
        Script().RunDialog(
            [=](VtnDialogDriver& d) {
                d.Click(DlgProjectionDir::IDC_DIRECTION + direction);
                d.Click(DlgProjectionDir::IDC_ORIGINAL_ACTION + action);
                d.Click(IDOK);
            },
            DlgProjectionDir::IDD);
    }
    std::string Name(DGroup* g, unsigned long i) { return g->m_Children.GetAt(i)->GetName().ToUtf8(); }
    FakeView m_View;
    ScriptedLoop m_Loop;
    DCompTree m_Doc;
};

}  // namespace

// Onto a two-vertex line: the points get projected copies, the sources stay;
// with only polylines selected the warning is shown and nothing changes.
TEST_F(ProjectionOntoEntity, LineTakesPointsOnly)
{
    DMultiLine* axis = Line({{0, 0, 0}, {10, 0, 0}});
    P::Sources lines;
    lines.lines.RecordNewElm_I(Line({{0, 5, 0}, {1, 5, 0}}));
    Script().AnswerMessageBox(IDOK, "There was no point in your selection");
    P::Run(m_Doc, lines, Pick(axis->m_Entity));
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 2u);

    P::Sources points;
    DPoint* p = Point({3, 4, 5});
    points.points.RecordNewElm_I(p);
    P::Run(m_Doc, points, Pick(axis->m_Entity));
    ASSERT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 4u);
    auto* copy = dynamic_cast<DPoint*>(m_Doc.m_GroupContour->m_Children.GetAt(3));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(GPointDouble::DistSquare(*copy->m_Entity, GPointDouble(3, 0, 0)), 0.0);
    EXPECT_EQ(copy->GetName().ToUtf8(), "Projection point");
    EXPECT_TRUE(p->IsVisible(nullptr));
}

// A non-planar target asks; Yes projects the points onto the clicked
// segment; a click on the last vertex takes the segment before it (not a
// vertex past the end).
TEST_F(ProjectionOntoEntity, NonPlanarTargetUsesTheClickedSegment)
{
    DMultiLine* bent = Line({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {10, 10, 10}});
    struct Case {
        long clicked;
        GPointDouble expected;
    } cases[] = {{0, {0, 0, 0}}, {3, {10, 10, 5}}};
    for (const Case& c : cases) {
        P::Sources s;
        s.points.RecordNewElm_I(Point({0, 0, 5}));
        Script().AnswerMessageBox(IDYES, "Non planar polyline");
        const unsigned long before = m_Doc.m_GroupContour->m_Children.m_Count;
        P::Run(m_Doc, s, Pick(bent->m_Entity, c.clicked));
        ASSERT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, before + 1) << c.clicked;
        auto* copy = dynamic_cast<DPoint*>(m_Doc.m_GroupContour->m_Children.GetAt(before));
        ASSERT_NE(copy, nullptr);
        EXPECT_NEAR(GPointDouble::DistSquare(*copy->m_Entity, c.expected), 0.0, 1e-18) << c.clicked;
    }
    P::Sources s;
    s.points.RecordNewElm_I(Point({0, 0, 5}));
    Script().AnswerMessageBox(IDNO, "Non planar polyline");
    const unsigned long before = m_Doc.m_GroupContour->m_Children.m_Count;
    P::Run(m_Doc, s, Pick(bent->m_Entity, 1));
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, before);
}

// Onto a planar polyline's plane: along X, parallel to the plane, stops with
// the message; normally with "hide": copies named with 25 units of a long
// name, the source hidden, one undo step.
TEST_F(ProjectionOntoEntity, PlaneRefusesAParallelDirectionAndCutsNames)
{
    DMultiLine* square = Line({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, u"square");
    DMultiLine* line = Line({{1, 1, 3}, {2, 2, 7}}, u"a polyline whose name is long");
    P::Sources s;
    s.lines.RecordNewElm_I(line);
    AnswerDirection(0, 1);
    Script().AnswerMessageBox(IDOK, "parallel to the plane");
    P::Run(m_Doc, s, Pick(square->m_Entity));
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 2u);
    EXPECT_TRUE(line->IsVisible(nullptr));

    AnswerDirection(4, 1);
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    P::Run(m_Doc, s, Pick(square->m_Entity));
    ASSERT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 3u);
    auto* copy = dynamic_cast<DMultiLine*>(m_Doc.m_GroupContour->m_Children.GetAt(2));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName().ToUtf8(), "Projection a polyline whose name is ");
    EXPECT_EQ(copy->m_Entity->GetVertex(1)->z, 0.0);
    EXPECT_EQ(copy->m_Entity->GetVertex(1)->x, 2.0);
    EXPECT_FALSE(line->IsVisible(nullptr));
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo + 1);
    m_Doc.Undo(false);
    EXPECT_TRUE(line->IsVisible(nullptr));
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 2u);
}

// Names are cut by UTF-16 units and never inside a surrogate pair.
TEST_F(ProjectionOntoEntity, NamesAreCutWithoutSplittingAPair)
{
    std::u16string name(24, u'a');
    name += u"\U0001F600tail";
    DPoint* p = Point({0, 0, 0}, name.c_str());
    EXPECT_EQ(P::CopyName(*p, true), u"Projection " + std::u16string(24, u'a'));
    EXPECT_EQ(P::CopyName(*p, false), u"Projection " + name);
}

// Onto a mesh: a polyline longer than the mesh gives the pieces over it, a
// cloud alone (no dialog) goes to the bin and its copy keeps its name; the
// names are not cut.
TEST_F(ProjectionOntoEntity, MeshGivesPiecesAndACloudGoesToTheBin)
{
    DPolyhedron* grid = Grid();
    DMultiLine* longLine =
        Line({{-5, 5, 2}, {2, 5, 2}, {4, 5, 2}, {8, 5, 2}, {15, 5, 2}, {20, 5, 2}}, u"a polyline whose name is long");
    P::Sources s;
    s.lines.RecordNewElm_I(longLine);
    AnswerDirection(2, 0);
    P::Run(m_Doc, s, Pick(grid->m_Entity));
    ASSERT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 2u);
    DComp* piece = m_Doc.m_GroupContour->m_Children.GetAt(1);
    EXPECT_EQ(piece->GetName().ToUtf8(), "Projection a polyline whose name is long");
    auto* line = dynamic_cast<DMultiLine*>(piece);
    ASSERT_NE(line, nullptr) << "the vertices over the mesh make one piece";
    for (unsigned long i = 0; i < line->m_Entity->GetNumber(); ++i) {
        EXPECT_NEAR(line->m_Entity->GetVertex(i)->z, 0.0, 1e-9);
        EXPECT_GE(line->m_Entity->GetVertex(i)->x, 0.0);
        EXPECT_LE(line->m_Entity->GetVertex(i)->x, 10.0);
    }

    auto* cloud = new GCloud(0);
    for (int i = 0; i < 20; ++i)
        cloud->AddPointInMemory(GPointSimple(GPointDouble(i * 0.5, 3, 1 + i)));
    auto* dcloud = new DCloud(cloud);
    dcloud->SetName(u"scan");
    m_Doc.CompInsert(dcloud, 0, m_Doc.m_GroupCloud, 0);
    P::Sources c;
    c.clouds.RecordNewElm_I(dcloud);
    P::Run(m_Doc, c, Pick(grid->m_Entity));
    EXPECT_EQ(dcloud->m_Parent, m_Doc.m_GroupTrash);
    ASSERT_EQ(m_Doc.m_GroupCloud->m_Children.m_Count, 1u);
    auto* copy = dynamic_cast<DCloud*>(m_Doc.m_GroupCloud->m_Children.GetAt(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName().ToUtf8(), "scan");
    ASSERT_EQ(copy->m_Entity->GetNumber(), 20u);
    for (unsigned long i = 0; i < 20; ++i)
        EXPECT_NEAR(copy->m_Entity->GetPoint(i).z, 0.0, 1e-6);
}

// The command: the selection is taken and cleared, the prompt shows while
// the click is awaited, a click on nothing beeps, a click on the mesh
// projects; Escape ends without change.
TEST_F(ProjectionOntoEntity, CommandPicksUnderItsPrompt)
{
    Grid();
    DPoint* p = Point({4.5, 4.5, 3});
    m_Doc.SelectionInsert(p);
    bool prompted = false;
    m_Loop.m_OnCall = [&] {
        for (unsigned long i = 0; i < m_Doc.m_RunningCmds.m_Count; ++i)
            if (auto* d = dynamic_cast<DlgGetEntity*>(m_Doc.m_RunningCmds.GetAt(i)))
                prompted = d->IsWindow() && d->GetItemText(DlgGetEntity::IDC_PROMPT).find("Select the entity") == 0;
    };
    m_Loop.m_Steps = {{0, GPointDouble(50, 50, 10)}, {0, GPointDouble(4.5, 4.5, 10)}};
    AnswerDirection(4, 0);
    P::Command(m_Doc);
    EXPECT_TRUE(prompted);
    EXPECT_EQ(m_Doc.m_SelPoint.m_Count, 0u);
    EXPECT_EQ(m_Backend->Beeps().size(), 1u);
    ASSERT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 2u);
    auto* copy = dynamic_cast<DPoint*>(m_Doc.m_GroupContour->m_Children.GetAt(1));
    ASSERT_NE(copy, nullptr);
    EXPECT_NEAR(copy->m_Entity->z, 0.0, 1e-9);
    EXPECT_EQ(m_Doc.m_RunningCmds.m_Count, 0u);

    m_Doc.SelectionInsert(p);
    m_Loop.m_Steps = {{1, GPointDouble()}};
    P::Command(m_Doc);
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 2u);
}

}  // namespace construction_test
