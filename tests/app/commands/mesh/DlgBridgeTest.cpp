// The bridge between free borders on documents built in memory: the free
// edge chosen at a pick, the preview and its markers, the bridge applied
// alone ("Bridge 1") or merged with its meshes (the sources binned, once
// when both borders are on one mesh), and Backspace after OK Continue
// undoing the last bridge.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/commands/mesh/DlgBridge.h"
#include "core/mesh/GPolyhedron.h"
#include "core/meshedit/MeshEditTestMeshes.h"
#include "core/meshing/UJoinBridge.h"
#include "platform/ui/VtnResources.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/app/commands/mesh/ScriptedPicking.h"
#include "tests/scene/document/DialogFixture.h"

namespace {

// The document outlives the view that looks at it.
struct BridgeDocument {
    DCompTree m_Doc;
};

class BridgeTest : public DialogFixture, protected BridgeDocument, public ScriptedPicking {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
    }
    // A 2 x 2 grid of unit cells at x0, with the given cells removed.
    DPolyhedron* AddGrid(double x0, const char16_t* name, std::initializer_list<std::pair<int, int>> removed = {},
                         int n = 2)
    {
        topotest::Mesh m;
        topotest::Grid(m, n);
        if (removed.size())
            meshedit_test::RemoveCells(m, n, removed);
        for (GVertex1* v : m.v)
            v->x += x0;
        auto* comp = new DPolyhedron(m.poly);
        m.poly = nullptr;
        comp->SetName(name);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupMesh, 0);
        return comp;
    }
    // The triangle of comp with a free edge whose midpoint is p.
    static GTriangle1* BorderTriangle(DPolyhedron* comp, const GPointDouble& p)
    {
        GPolyhedron& mesh = *comp->m_Entity;
        for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
            GTriangle1* t = mesh.m_Triangles.GetAt(i);
            for (int k = 0; k < 3; ++k)
                if (!t->m_Neighbour[k] &&
                    GPointDouble::Distance((*t->m_Vertex[k] + *t->m_Vertex[(k + 1) % 3]) * 0.5, p) < 1e-9)
                    return t;
        }
        return nullptr;
    }
    std::vector<std::string> Names(DGroup* g)
    {
        std::vector<std::string> names;
        for (unsigned long i = 0; i < g->m_Children.m_Count; ++i)
            names.push_back(g->m_Children.GetAt(i)->GetName().ToUtf8());
        return names;
    }
    // Both picks set directly on the edges through a and b.
    void PickEdges(DlgBridge& dlg, DPolyhedron* ca, const GPointDouble& a, DPolyhedron* cb, const GPointDouble& b)
    {
        GTriangle1* ta = BorderTriangle(ca, a);
        GTriangle1* tb = BorderTriangle(cb, b);
        ASSERT_TRUE(ta && tb);
        ASSERT_TRUE(dlg.SetPick(dlg.First(), ca, ta, a));
        ASSERT_TRUE(dlg.SetPick(dlg.Second(), cb, tb, b));
        dlg.BuildBridge();
    }
};

}  // namespace

TEST_F(BridgeTest, PickChoosesTheNearestFreeEdgeAndRefusesInnerTriangles)
{
    DPolyhedron* a = AddGrid(0, u"A", {}, 3);
    DlgBridge dlg(m_Doc);
    // The middle cell of a 3 x 3 grid has no free edge.
    GTriangle1* inner = nullptr;
    for (unsigned long i = 0; i < a->m_Entity->m_Triangles.GetCount() && !inner; ++i) {
        GTriangle1* t = a->m_Entity->m_Triangles.GetAt(i);
        if (t->m_Neighbour[0] && t->m_Neighbour[1] && t->m_Neighbour[2])
            inner = t;
    }
    ASSERT_NE(inner, nullptr);
    EXPECT_FALSE(dlg.SetPick(dlg.First(), a, inner, *inner->m_Vertex[0]));
    GTriangle1* corner = BorderTriangle(a, GPointDouble(0.5, 0, 0));
    ASSERT_NE(corner, nullptr);
    ASSERT_TRUE(dlg.SetPick(dlg.First(), a, corner, GPointDouble(0.6, 0.05, 0)));
    EXPECT_NEAR(GPointDouble::Distance(dlg.First().point, GPointDouble(0.5, 0, 0)), 0.0, 1e-12);
    EXPECT_EQ(dlg.First().shown->m_Parent, m_Doc.m_GroupTemp);
}

TEST_F(BridgeTest, BridgeOnlyIsNamedAndIsOneUndoStep)
{
    DPolyhedron* a = AddGrid(0, u"A");
    DPolyhedron* b = AddGrid(4, u"B");
    DlgBridge dlg(m_Doc);
    dlg.m_ChainOpt = 0;
    PickEdges(dlg, a, GPointDouble(2, 0.5, 0), b, GPointDouble(4, 0.5, 0));
    ASSERT_NE(dlg.Bridge(), nullptr);
    ASSERT_NE(dlg.Preview(), nullptr);
    EXPECT_EQ(dlg.Markers().size(), static_cast<size_t>(dlg.Bridge()->GetCtrlPointNumber() - 2));
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    ASSERT_TRUE(dlg.Apply());
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo + 1);
    EXPECT_EQ(Names(m_Doc.m_GroupMesh), (std::vector<std::string>{"A", "B", "Bridge 1"}));
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_EQ(dlg.AppliedCount(), 1);
    EXPECT_FALSE(dlg.Apply());  // nothing shown any more
}

TEST_F(BridgeTest, MergingSendsTheSourcesToTheBinOnceEach)
{
    DPolyhedron* a = AddGrid(0, u"A");
    DPolyhedron* b = AddGrid(4, u"B");
    DlgBridge dlg(m_Doc);
    dlg.m_ChainOpt = 1;
    PickEdges(dlg, a, GPointDouble(2, 0.5, 0), b, GPointDouble(4, 0.5, 0));
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    ASSERT_TRUE(dlg.Apply());
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo + 1);
    EXPECT_TRUE(m_Doc.IsInTrash(a));
    EXPECT_TRUE(m_Doc.IsInTrash(b));
    ASSERT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);
    EXPECT_EQ(Names(m_Doc.m_GroupMesh)[0].rfind("Mesh ", 0), 0u);

    // Both borders on one mesh (two parts of a grid with a gap between).
    DCompTree& doc = m_Doc;
    DPolyhedron* c = AddGrid(10, u"C", {{2, 0}, {2, 1}, {2, 2}, {2, 3}}, 4);
    DlgBridge again(doc);
    again.m_ChainOpt = 1;
    PickEdges(again, c, GPointDouble(12, 0.5, 0), c, GPointDouble(13, 0.5, 0));
    const unsigned long binned = doc.m_GroupTrash->m_Children.m_Count;
    ASSERT_TRUE(again.Apply());
    EXPECT_EQ(doc.m_GroupTrash->m_Children.m_Count, binned + 1);
    EXPECT_TRUE(doc.IsInTrash(c));
}

// Picks in the view, then OK Continue: Backspace on the first pick undoes
// the bridge applied before, Escape closes the dialog.
TEST_F(BridgeTest, BackspaceAfterOkContinueUndoesTheLastBridge)
{
    AddGrid(0, u"A");
    AddGrid(4, u"B");
    Attach(m_Doc);
    Frame();
    Click(1.95, 0.5);
    Click(4.05, 0.5);
    std::unique_ptr<DlgBridge> dlg = DlgBridge::Start(m_Doc);
    ASSERT_NE(dlg, nullptr);
    ASSERT_NE(dlg->Preview(), nullptr);
    EXPECT_EQ(dlg->First().edge >= 0 && dlg->Second().edge >= 0, true);
    dlg->m_ChainOpt = 0;
    dlg->UpdateData(false);
    ASSERT_TRUE(dlg->Apply());
    EXPECT_EQ(Names(m_Doc.m_GroupMesh), (std::vector<std::string>{"A", "B", "Bridge 1"}));
    Key(8);
    Key(8);  // nothing left to undo: a beep
    Key(27);
    dlg->OnOkContinue();
    EXPECT_EQ(Names(m_Doc.m_GroupMesh), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(dlg->AppliedCount(), 0);
    EXPECT_EQ(m_Backend->Beeps().size(), 1u);
    EXPECT_FALSE(dlg->IsWindow());
    Detach();
}

TEST_F(BridgeTest, SettingsAreSavedOnOk)
{
    {
        DlgBridge dlg(m_Doc);
        dlg.Create();
        dlg.SetCheck(DlgBridge::IDC_PLANAR, 1);
        dlg.CheckRadioButton(DlgBridge::IDC_BRIDGE_ONLY, DlgBridge::IDC_MERGE_ALL, DlgBridge::IDC_MERGE_ALL);
        dlg.OnOK();  // nothing shown: nothing applied, the settings kept
        EXPECT_FALSE(dlg.IsWindow());
        EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 0u);
    }
    DlgBridge again(m_Doc);
    EXPECT_EQ(again.m_Planar, 1);
    EXPECT_EQ(again.m_ChainOpt, 1);
}

// Markers are picked under the mouse (Ctrl adds to the selection) and
// dragged; Alt divides the drag by 100; the control points follow.
TEST_F(BridgeTest, MarkersAreSelectedAndDragged)
{
    DPolyhedron* a = AddGrid(0, u"A");
    DPolyhedron* b = AddGrid(4, u"B");
    Attach(m_Doc);
    Frame();
    DlgBridge dlg(m_Doc);
    dlg.Create();
    PickEdges(dlg, a, GPointDouble(2, 0.5, 0), b, GPointDouble(4, 0.5, 0));
    ASSERT_GE(dlg.Markers().size(), 2u);
    constexpr unsigned kLeft = 1, kControl = 8, kAlt = 32;
    DPoint* m1 = dlg.Markers()[0];
    DPoint* m2 = dlg.Markers()[1];
    const GPointDouble p1 = *m1->m_Entity, p2 = *m2->m_Entity;
    dlg.OnClickControlPoint(kLeft, WindowOf(p1.x, p1.y, p1.z));
    ASSERT_EQ(dlg.SelectedMarkers(), std::vector<DPoint*>{m1});
    dlg.OnClickControlPoint(kLeft | kControl, WindowOf(p2.x, p2.y, p2.z));
    EXPECT_EQ(dlg.SelectedMarkers(), (std::vector<DPoint*>{m1, m2}));
    dlg.OnClickControlPoint(kLeft, WindowOf(p2.x, p2.y, p2.z));
    ASSERT_EQ(dlg.SelectedMarkers(), std::vector<DPoint*>{m2});
    EXPECT_TRUE(m_Backend->Beeps().empty());

    // Drag m2 by the window offset of 0.2 along Y in the world, then the
    // same offset with Alt.
    const GPointDouble from = WindowOf(p2.x, p2.y, p2.z), to = WindowOf(p2.x, p2.y + 0.2, p2.z);
    const GPointDouble anchor = m_Doc.Get3DCoorFromMouse(from, 1, 0, 1);
    const GPointDouble target = m_Doc.Get3DCoorFromMouse(to, 1, 0, 1);
    const GVector3 step = target - anchor;
    ASSERT_GT(step.Norm(), 0.0);
    dlg.OnDragControlPoints(kLeft, to);
    GPointDouble moved;
    const long index = std::stol(m2->GetName().ToUtf8());
    dlg.Bridge()->GetControlPoint(index, moved);
    EXPECT_NEAR(GPointDouble::Distance(moved, p2 + step), 0.0, 1e-6);
    EXPECT_NEAR(GPointDouble::Distance(*m2->m_Entity, moved), 0.0, 1e-9);
    dlg.OnDragControlPoints(kLeft | kAlt, WindowOf(p2.x, p2.y + 0.4, p2.z));
    GPointDouble fine;
    dlg.Bridge()->GetControlPoint(index, fine);
    EXPECT_NEAR(GPointDouble::Distance(fine, moved), step.Norm() / 100.0, 1e-6);
    EXPECT_NE(dlg.Preview(), nullptr);

    // The twist turns the preview; applying sets it back to 0.
    dlg.SetPos(DlgBridge::IDC_TWIST, 45);
    dlg.OnTwistChanged();
    EXPECT_EQ(dlg.Twist(), 45);
    ASSERT_TRUE(dlg.Apply());
    EXPECT_EQ(dlg.GetPos(DlgBridge::IDC_TWIST), 0);
    Detach();
}

// The dialog's view hooks leave the document's tables with it, also when
// the frame cleared the tables first.
TEST_F(BridgeTest, HooksLeaveWithTheDialogEvenAfterTheTablesWereCleared)
{
    const unsigned long keys = m_Doc.m_KeyDownKeys.m_Count, clicks = m_Doc.m_LButtonDownKeys.m_Count;
    {
        DlgBridge dlg(m_Doc);
        dlg.Create();
        EXPECT_EQ(m_Doc.m_KeyDownKeys.m_Count, keys + 2);
        EXPECT_EQ(m_Doc.m_LButtonDownKeys.m_Count, clicks + 1);
    }
    EXPECT_EQ(m_Doc.m_KeyDownKeys.m_Count, keys);
    EXPECT_EQ(m_Doc.m_LButtonDownKeys.m_Count, clicks);
    {
        DlgBridge dlg(m_Doc);
        dlg.Create();
        while (m_Doc.m_KeyDownKeys.m_Count > 0)
            delete m_Doc.m_KeyDownKeys.GetAt(m_Doc.m_KeyDownKeys.m_Count - 1);
    }
    EXPECT_EQ(m_Doc.m_LButtonDownKeys.m_Count, clicks);
}
