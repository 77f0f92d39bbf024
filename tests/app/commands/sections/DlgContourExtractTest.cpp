// Contour and hole extraction on documents built in memory: scripted clicks
// on a grid with three holes in both modes, the selection button, the undo
// step and the animation preference on every way out.
#include <gtest/gtest.h>

#include <deque>
#include <memory>

#include "app/commands/sections/DlgContourExtract.h"
#include "core/mesh/TopologyTestMeshes.h"
#include "core/meshedit/MeshEditTestMeshes.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GVertex.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/Preference.h"
#include "tests/scene/document/DialogFixture.h"
#include "tests/app/commands/sections/EntityPickView.h"
#include "tests/scene/document/FakeView.h"
#include "tests/scene/document/ScriptedPickService.h"

namespace sections_test {
namespace {

using D = ::DlgContourExtract;

class DlgContourExtract : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
        m_View.m_Tree = &m_Doc;
        m_View.m_ViewDir = GVector3(0, 0, 1);  // towards the viewer, above
        m_View.m_Radius = 100;
        m_Doc.m_Scenes.RecordNewElm_I(&m_View);
        m_Doc.m_CurScene = &m_View;
        m_Loop.m_View = &m_View;
        DCompTree::s_PickService = &m_Loop;
        PrefGlobal.m_Animation = 1;
    }
    void TearDown() override
    {
        DCompTree::s_PickService = nullptr;
        m_Doc.m_Scenes.Clear();
        m_Doc.m_CurScene = nullptr;
        DialogFixture::TearDown();
    }
    // A 10 x 10 grid with three holes of one cell.
    DPolyhedron* HoledGrid(double x = 0)
    {
        topotest::Mesh m;
        topotest::Grid(m, 10);
        meshedit_test::RemoveCells(m, 10, {{2, 2}, {5, 5}, {7, 2}});
        for (unsigned long i = 0; i < m.poly->m_Vertices.GetCount(); ++i)
            m.poly->m_Vertices.GetAt(i)->x += x;
        auto* comp = new DPolyhedron(m.poly);
        m.poly = nullptr;
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupMesh, 0);
        return comp;
    }
    D* Running()
    {
        for (unsigned long i = 0; i < m_Doc.m_RunningCmds.m_Count; ++i)
            if (auto* d = dynamic_cast<D*>(m_Doc.m_RunningCmds.GetAt(i)))
                return d;
        return nullptr;
    }
    DComp* Contour(unsigned long i) { return m_Doc.m_GroupContour->m_Children.GetAt(i); }
    EntityPickView m_View;
    ScriptedLoop m_Loop;
    DCompTree m_Doc;
};

}  // namespace

// Mode 0: one "Contour Set" of the outer border and the three holes; mode
// 1 (set between clicks): the hole nearest to the click alone; a click
// beside the mesh beeps. "End" folds the clicks into one undo step and the
// animation preference is back.
TEST_F(DlgContourExtract, ClicksInBothModesThenEndAreOneUndoStep)
{
    DPolyhedron* grid = HoledGrid();
    int calls = 0;
    m_View.m_OnCall = [&] {
        ++calls;
        EXPECT_EQ(PrefGlobal.m_Animation, 0) << "no animation while picking";
        if (calls == 1)
            VtnDialogDriver(*Running()).Click(D::IDC_ALL);
        if (calls == 3)
            VtnDialogDriver(*Running()).Click(D::IDC_NEAREST);
        if (calls == 5)
            VtnDialogDriver(*Running()).Click(IDOK);
    };
    m_View.m_Steps = {{0, GPointDouble(3.5, 3.5, 1), grid->m_Entity},
                      {0, GPointDouble(50, 50, 1), nullptr},
                      {0, GPointDouble(6.3, 5.5, 1), grid->m_Entity},
                      {0, GPointDouble(7.5, 3.2, 1), grid->m_Entity},
                      {1, GPointDouble(), nullptr}};
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    D::Command(m_Doc);
    EXPECT_EQ(Running(), nullptr);
    EXPECT_EQ(PrefGlobal.m_Animation, 1);
    EXPECT_EQ(m_Backend->Beeps().size(), 1u) << "the click beside the mesh";
    ASSERT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 3u);
    auto* set = dynamic_cast<DSetMultiLine*>(Contour(0));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetName().ToUtf8(), "Contour Set");
    EXPECT_EQ(set->m_Lines->m_Count, 4u);
    for (unsigned long i : {1ul, 2ul}) {
        auto* hole = dynamic_cast<DMultiLine*>(Contour(i));
        ASSERT_NE(hole, nullptr);
        EXPECT_EQ(hole->GetName().ToUtf8(), "Contour");
        EXPECT_LE(hole->m_Entity->GetNumber(), 5u) << "one cell's rim";
    }
    const GVertex* v = dynamic_cast<DMultiLine*>(Contour(1))->m_Entity->GetVertex(0);
    EXPECT_NEAR(v->x, 5.5, 0.6) << "the rim of the hole beside the click";
    EXPECT_NEAR(v->y, 5.5, 0.6);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo + 1);
    m_Doc.Undo(false);
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 0u);
}

// The button takes every selected mesh: two grids give one set of eight
// borders, and the picking ends at once; a closed mesh is told.
TEST_F(DlgContourExtract, SelectionButtonTakesEverySelectedMeshAndEnds)
{
    m_Doc.SelectionInsert(HoledGrid());
    m_Doc.SelectionInsert(HoledGrid(20));
    m_View.m_OnCall = [&] {
        if (D* d = Running())
            VtnDialogDriver(*d).Click(D::IDC_ALL_SELECTION);
    };
    m_View.m_Steps = {{1, GPointDouble(), nullptr}, {0, GPointDouble(3.5, 3.5, 1), nullptr}};
    D::Command(m_Doc);
    EXPECT_EQ(Running(), nullptr);
    EXPECT_EQ(m_View.m_Steps.size(), 1u) << "the loop ended after the button";
    ASSERT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 1u);
    auto* set = dynamic_cast<DSetMultiLine*>(Contour(0));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_Lines->m_Count, 8u);

    topotest::Mesh m;
    meshedit_test::Icosphere(m, 1, 1.0);
    auto* ball = new DPolyhedron(m.poly);
    m.poly = nullptr;
    m_Doc.CompInsert(ball, 0, m_Doc.m_GroupMesh, 0);
    m_View.m_OnCall = nullptr;
    m_View.m_Steps = {{0, GPointDouble(0, 0, 5), ball->m_Entity}, {2, GPointDouble(), nullptr}};
    Script().AnswerMessageBox(IDOK, "No contour / hole. The model is closed.");
    D::Command(m_Doc);
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 1u);
    EXPECT_EQ(PrefGlobal.m_Animation, 1);
}

// The window gone from outside (code 5) still folds and restores.
TEST_F(DlgContourExtract, LoopEndedFromOutsideStillFoldsAndRestores)
{
    DPolyhedron* grid = HoledGrid();
    m_View.m_Steps = {{0, GPointDouble(6.3, 5.5, 1), grid->m_Entity}, {0, GPointDouble(2.5, 3.2, 1), grid->m_Entity}};
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    D::Command(m_Doc);  // the script runs out: code 5
    EXPECT_EQ(Running(), nullptr);
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 2u);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo + 1);
    EXPECT_EQ(PrefGlobal.m_Animation, 1);
}

}  // namespace sections_test

#include "cad/topology/GTopology.h"
#include "scene/components/VtnCAD_Func.h"
#include "scene/components/VtnDT_Face.h"
#include "scene/components/VtnDT_Wire.h"
#include "tests/scene/components/CadTestLibrary.h"

namespace sections_test {

// A face of three wires clicked in mode 0 while a CAD surface was selected
// at the start: three wire components, the face's first wire inserted first
// with index 2 in its name, its last one last with index 0; the face itself
// untouched.
TEST_F(DlgContourExtract, AFaceOfThreeWiresGivesThreeWireComponentsNamedTwoOneZero)
{
    UseTestCadLibrary();
    GT_Face* shape = VtnCAD_Lib::GT_Face_Ctor0();
    ASSERT_NE(shape, nullptr);
    UseTestCadPicking();  // the library is loaded now
    ASSERT_EQ(shape->m_Wires.m_Count, 3u);
    auto* face = new VtnDT_Face(shape);
    m_Doc.CompInsert(face, 0, m_Doc.m_GroupCAD, 0);
    m_Doc.SelectionInsert(face);
    ASSERT_EQ(m_Doc.m_SelCADSurf.m_Count, 1u);
    m_View.m_OnCall = [&] {
        if (D* d = Running())
            VtnDialogDriver(*d).Click(D::IDC_ALL);
    };
    m_View.m_Steps = {{0, GPointDouble(0.5, 0, 1), static_cast<GComp*>(face->m_Object)}, {1, GPointDouble(), nullptr}};
    D::Command(m_Doc);
    DGroup* wires = m_Doc.m_GroupCAD;
    ASSERT_EQ(wires->m_Children.m_Count, 4u) << "the face and its three wires";
    for (unsigned long i = 1; i <= 3; ++i) {
        auto* w = dynamic_cast<VtnDT_Wire*>(wires->m_Children.GetAt(i));
        ASSERT_NE(w, nullptr) << i;
        const std::string name = w->GetName().ToUtf8();
        EXPECT_EQ(name.substr(name.size() - 4), " : " + std::to_string(3 - i)) << name;
        TableSimpleOf<GMultiLine> lines;
        w->GetWire()->DiscretGet(&lines, nullptr, nullptr, nullptr, nullptr, nullptr, 0.0f, 0.0f, 0.0f, 1, 1, 1,
                                 nullptr);
        ASSERT_EQ(lines.m_Count, 1u);
        EXPECT_EQ(lines.GetAt(0)->GetVertex(1)->x, double(i)) << "the face's wires in their order";
        EXPECT_NE(w->GetWire(), shape->m_Wires.GetAt(i - 1)) << "a copy";
    }
}

}  // namespace sections_test

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace sections_test {

// The bunny package's mesh, read from its own file: this release is
// watertight, which is told; with its base cut open the button gives its
// border loops, which together run along every free edge of the mesh.
TEST_F(DlgContourExtract, TheBunnyGivesItsBorderLoops)
{
    const std::filesystem::path file = meshedit_test::BunnyModuleFile();
    if (file.empty())
        GTEST_SKIP() << "the bunny package is fetched by ./test.sh";
    GPolyhedron* mesh = meshedit_test::ReadBunnyMesh(file);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(meshedit_test::FreeEdges(*mesh), 0);
    auto* comp = new DPolyhedron(mesh);
    m_Doc.CompInsert(comp, 0, m_Doc.m_GroupMesh, 0);
    m_Doc.SelectionInsert(comp);
    m_View.m_OnCall = [&] {
        if (D* d = Running())
            VtnDialogDriver(*d).Click(D::IDC_ALL_SELECTION);
    };
    m_View.m_Steps = {{1, GPointDouble(), nullptr}};
    Script().AnswerMessageBox(IDOK, "The model is closed.");
    D::Command(m_Doc);
    ASSERT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 0u);
    // The base cut open as a scanner leaves it.
    GPointDouble lo, hi;
    mesh->GetBoundingBox(lo, hi, 1);
    const double base = lo.y + 0.04 * (hi.y - lo.y);
    std::vector<GTriangle1*> doomed;
    for (unsigned long i = 0; i < mesh->m_Triangles.GetCount(); ++i) {
        GTriangle1* t = mesh->m_Triangles.GetAt(i);
        if (t->m_Vertex[0]->y < base && t->m_Vertex[1]->y < base && t->m_Vertex[2]->y < base)
            doomed.push_back(t);
    }
    for (GTriangle1* t : doomed)
        mesh->DeleteTriangle(t);
    for (unsigned long k = 0; k < mesh->m_Triangles.GetCount(); ++k)
        for (GVertex1* v : mesh->m_Triangles.GetAt(k)->m_Vertex)
            v->m_Triangle = mesh->m_Triangles.GetAt(k);
    const long free = meshedit_test::FreeEdges(*mesh);
    ASSERT_GT(free, 0);
    m_View.m_Steps = {{1, GPointDouble(), nullptr}};
    D::Command(m_Doc);
    ASSERT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 1u);
    DComp* result = Contour(0);
    long edges = 0;
    if (auto* set = dynamic_cast<DSetMultiLine*>(result)) {
        for (unsigned long i = 0; i < set->m_Lines->m_Count; ++i)
            edges += long(set->m_Lines->GetAt(i)->GetNumber()) - 1;
    } else if (auto* line = dynamic_cast<DMultiLine*>(result)) {
        edges = long(line->m_Entity->GetNumber()) - 1;
    }
    EXPECT_EQ(edges, free);
}

}  // namespace sections_test
