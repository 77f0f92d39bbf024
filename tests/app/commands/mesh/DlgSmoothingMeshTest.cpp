// The mesh smoothing dialog on documents built in memory: the classical
// preview and its commits taken back by Cancel, the brush on page 1 (only
// the swept triangles move), a Cancel while the preview computes, and the
// "Replace a part" page cutting a brushed disc out of a grid and filling it
// again (each mesh with its own holes on a refill).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "app/commands/mesh/DlgSmoothingMesh.h"
#include "app/commands/mesh/DlgSmoothingMeshTab1.h"
#include "app/commands/mesh/DlgSmoothingMeshTab2.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/TopologyTestMeshes.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex1.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/FakeMainApp.h"
#include "tests/app/commands/mesh/ScriptedPicking.h"
#include "tests/scene/document/DialogFixture.h"

namespace {

using D = DlgSmoothingMesh;
using P1 = DlgSmoothingMeshTab1;
using P2 = DlgSmoothingMeshTab2;

struct SmoothingDocument {
    DCompTree m_Doc;
};

// Free-border loops of a mesh.
long Loops(const GPolyhedron& mesh)
{
    std::unique_ptr<TableSimpleOf<GMultiLine>> loops(mesh.ContourPolyhedron());
    if (!loops)
        return 0;
    for (unsigned long i = 0; i < loops->m_Count; ++i)
        delete loops->GetAt(i);
    return long(loops->m_Count);
}

bool AllUnmarked(const GPolyhedron& mesh)
{
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i)
        if (!mesh.m_Triangles.GetAt(i)->GetLowBit(0))
            return false;
    return true;
}

class SmoothingTest : public DialogFixture, protected SmoothingDocument, public ScriptedPicking {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
    }
    void TearDown() override
    {
        Detach();
        DialogFixture::TearDown();
    }
    // An n x n grid of unit cells at (x0, 0), its interior vertices lifted
    // by a fixed pseudo-random bump when rough.
    DPolyhedron* AddGrid(int n, double x0, bool rough, const char16_t* name)
    {
        topotest::Mesh m;
        topotest::Grid(m, n);
        unsigned seed = 7;
        for (GVertex1* v : m.v) {
            v->x += x0;
            seed = seed * 1103515245u + 12345u;
            const bool interior = v->y > 0 && v->y < n && v->x > x0 && v->x < x0 + n;
            if (rough && interior)
                v->z = double((seed >> 16) % 100) / 250.0;
        }
        auto* comp = new DPolyhedron(m.poly);
        m.poly = nullptr;
        comp->SetName(name);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupMesh, 0);
        m_Doc.m_SelPoly.RecordNewElm_I(comp);
        return comp;
    }
    std::unique_ptr<D> Open()
    {
        Attach(m_Doc);
        Frame();
        return D::Start(m_Doc);
    }
    // A left-button stroke in the view through world points (z = 0).
    void Stroke(std::initializer_list<std::pair<double, double>> points)
    {
        bool first = true;
        GPointDouble w;
        for (const auto& [x, y] : points) {
            w = WindowOf(x, y);
            if (first)
                m_View.OnLeftDown(1, int(std::lround(w.x)), int(std::lround(w.y)));
            else
                m_View.OnMouseMove(1, int(std::lround(w.x)), int(std::lround(w.y)));
            first = false;
        }
        m_View.OnLeftUp(0, int(std::lround(w.x)), int(std::lround(w.y)));
    }
    unsigned long UndoSteps() const { return m_Doc.m_UndoStack.m_Count; }
};

}  // namespace

// Preview, "Valid" twice, then Cancel: each commit replaced the mesh by a
// copy named "Mesh <n>" as one step; Cancel takes both back and the document
// is as before (the source shown, nothing left in the temporary group).
TEST_F(SmoothingTest, TwoCommitsThenCancelLeaveTheDocumentAsBefore)
{
    DPolyhedron* source = AddGrid(6, 0.0, true, u"Scan");
    const unsigned long long before = topotest::Fingerprint(*source->m_Entity);
    const unsigned long steps = UndoSteps();
    auto dlg = Open();
    ASSERT_TRUE(dlg);
    VtnDialogDriver drv(*dlg);
    EXPECT_FALSE(drv.Visible(D::IDC_VALID));
    drv.Click(D::IDC_PREVIEW);
    ASSERT_EQ(dlg->m_Previews.m_Count, 1u);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 1u);
    EXPECT_FALSE(source->IsVisible(nullptr));
    EXPECT_TRUE(drv.Visible(D::IDC_VALID));
    EXPECT_NE(topotest::Fingerprint(*dlg->m_Previews.GetAt(0)->m_Entity), before);
    drv.Click(D::IDC_VALID);
    EXPECT_EQ(UndoSteps(), steps + 1);
    EXPECT_EQ(m_Doc.m_GroupTrash->m_Children.m_Count, 1u);
    ASSERT_EQ(dlg->m_Sources.m_Count, 1u);
    EXPECT_EQ(dlg->m_Sources.GetAt(0)->GetName().ToUtf8(), "Mesh 1");
    EXPECT_FALSE(drv.Visible(D::IDC_VALID));
    drv.Click(D::IDC_PREVIEW).Click(D::IDC_VALID);
    EXPECT_EQ(UndoSteps(), steps + 2);
    EXPECT_EQ(dlg->m_CommitCount, 2);
    drv.Click(IDCANCEL);
    EXPECT_TRUE(dlg->Stopped());
    EXPECT_EQ(m_Doc.m_UndoCursor, steps);  // both steps taken back
    ASSERT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.GetAt(0), source);
    EXPECT_TRUE(source->IsVisible(nullptr));
    EXPECT_EQ(topotest::Fingerprint(*source->m_Entity), before);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_EQ(m_Doc.m_GroupTrash->m_Children.m_Count, 0u);
}

// With intensity 0 and no reorganisation the preview is an unchanged copy,
// and committing it still replaces the mesh as one step; "Add new vertices"
// unchecked hands the smoothing a minimum one degree above the maximum.
TEST_F(SmoothingTest, IntensityZeroCommitsAnUnchangedCopy)
{
    DPolyhedron* source = AddGrid(4, 0.0, true, u"Scan");
    const unsigned long long before = topotest::Fingerprint(*source->m_Entity);
    auto dlg = Open();
    ASSERT_TRUE(dlg);
    VtnDialogDriver page(*dlg->m_Page1);
    page.SetPos(P1::IDC_INTENSITY, 4).SetCheck(P1::IDC_REORGANISE, 0);
    EXPECT_EQ(dlg->m_Page1->m_Intensity, 0);
    EXPECT_EQ(page.Text(P1::IDC_INTENSITY_LABEL), "Smoothing intensity: 0 ( nothing to do ! )");
    float mini = 0, maxi = 0;
    dlg->m_Page1->NewVertexLimits(mini, maxi);
    EXPECT_FLOAT_EQ(mini, maxi + 1.0f);
    VtnDialogDriver(*dlg).Click(D::IDC_OK_EXIT);
    ASSERT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);
    DComp* result = m_Doc.m_GroupMesh->m_Children.GetAt(0);
    EXPECT_NE(result, source);
    EXPECT_EQ(topotest::Fingerprint(*dynamic_cast<DPolyhedron*>(result)->m_Entity), before);
    EXPECT_EQ(m_Doc.m_GroupTrash->m_Children.m_Count, 1u);
}

// Pencil mode: a stroke across the middle moves only vertices of the swept
// triangles (every vertex away from it stays bit for bit), the marks are
// cleared again, and "Valid" and "Undo" appear.
TEST_F(SmoothingTest, ABrushStrokeSmoothsOnlyTheSweptTriangles)
{
    DPolyhedron* source = AddGrid(20, 0.0, true, u"Scan");
    auto dlg = Open();
    ASSERT_TRUE(dlg);
    VtnDialogDriver(*dlg->m_Page1).Click(P1::IDC_SELECT_PENCIL);
    ASSERT_EQ(dlg->m_Previews.m_Count, 1u);
    EXPECT_EQ(dlg->m_Page1->m_CursorName, u"CIRCLE24");
    EXPECT_FALSE(source->IsVisible(nullptr));
    const GPolyhedron& before = *source->m_Entity;
    Stroke({{6.0, 10.0}, {7.0, 10.0}, {8.0, 10.0}, {9.0, 10.0}});
    const GPolyhedron& after = *dlg->m_Previews.GetAt(0)->m_Entity;
    ASSERT_EQ(after.m_Vertices.GetCount(), before.m_Vertices.GetCount());
    int moved = 0;
    for (unsigned long i = 0; i < after.m_Vertices.GetCount(); ++i) {
        const GVertex1& a = *before.m_Vertices.GetAt(i);
        const GVertex1& b = *after.m_Vertices.GetAt(i);
        const bool same = std::memcmp(&a.x, &b.x, sizeof(double)) == 0 &&
                          std::memcmp(&a.y, &b.y, sizeof(double)) == 0 &&
                          std::memcmp(&a.z, &b.z, sizeof(double)) == 0;
        const bool far = std::abs(a.y - 10.0) > 2.5 || a.x < 3.0 || a.x > 12.0;
        if (far) {
            EXPECT_TRUE(same) << "vertex at " << a.x << ", " << a.y << " moved";
        }
        moved += !same;
    }
    EXPECT_GT(moved, 0);
    EXPECT_TRUE(AllUnmarked(after));
    EXPECT_TRUE(VtnDialogDriver(*dlg).Visible(D::IDC_VALID));
    EXPECT_TRUE(VtnDialogDriver(*dlg).Visible(D::IDC_UNDO));
    EXPECT_EQ(dlg->m_Modified, 1);
    // Undo drops the strokes: a fresh unpainted copy of the source.
    VtnDialogDriver(*dlg).Click(D::IDC_UNDO);
    ASSERT_EQ(dlg->m_Previews.m_Count, 1u);
    EXPECT_EQ(topotest::Fingerprint(*dlg->m_Previews.GetAt(0)->m_Entity), topotest::Fingerprint(before));
}

namespace {
DlgSmoothingMesh* s_Cancelled = nullptr;
SceneView* s_View = nullptr;
int s_Reports = 0;
// The user presses Escape in the view and clicks Cancel while the preview
// computes.
void CancelDuringPreview(Thermometer&)
{
    ++s_Reports;
    if (s_Reports == 1 && s_Cancelled) {
        s_View->OnKeyDown(27, false);
        VtnDialogDriver(*s_Cancelled).Click(IDCANCEL);
    }
}
}  // namespace

// Escape and Cancel during the preview: Cancel runs once (the Escape hook
// does not enter it again), the computation stops at its next report, and
// once it has unwound the command ends with the document as before.
TEST_F(SmoothingTest, CancelWhileThePreviewComputesEndsAtOnceWithoutRecursion)
{
    DPolyhedron* source = AddGrid(30, 0.0, true, u"Scan");
    const unsigned long long before = topotest::Fingerprint(*source->m_Entity);
    FakeAppScope app;
    app.m_App.m_ProgressCallback = &CancelDuringPreview;
    auto dlg = Open();
    ASSERT_TRUE(dlg);
    s_Cancelled = dlg.get();
    s_View = &m_View;
    s_Reports = 0;
    VtnDialogDriver page(*dlg->m_Page1);
    page.SetPos(P1::IDC_INTENSITY, 100);
    VtnDialogDriver(*dlg).Click(D::IDC_PREVIEW);
    s_Cancelled = nullptr;
    EXPECT_GE(s_Reports, 1);
    EXPECT_LE(s_Reports, 3);
    EXPECT_TRUE(dlg->Stopped());
    EXPECT_FALSE(dlg->IsWindow());
    EXPECT_EQ(dlg->m_Previews.m_Count, 0u);
    EXPECT_TRUE(source->IsVisible(nullptr));
    EXPECT_EQ(topotest::Fingerprint(*source->m_Entity), before);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_EQ(m_Doc.m_KeyDownKeys.m_Count, 0u);  // the hooks went with the command
}

// "Replace a part" with the brush: a disc in the middle of a flat grid is
// cut out and filled again, so the preview's only free border is the grid's
// own; a new curvature weight fills the same hole again. With two grids
// each is filled from its own border (the refill once used the last mesh's
// seeds for all).
TEST_F(SmoothingTest, ABrushedDiscIsCutAndRefilledOnEachMesh)
{
    AddGrid(12, 0.0, false, u"Left");
    AddGrid(12, 20.0, false, u"Right");
    auto dlg = Open();
    ASSERT_TRUE(dlg);
    VtnDialogDriver(*dlg).SelectTab(D::IDC_TAB, 1);
    EXPECT_EQ(dlg->m_CurrentPage, 1);
    VtnDialogDriver page(*dlg->m_Page2);
    EXPECT_FALSE(page.Visible(P2::IDC_CUT_BRUSH));
    page.SelectRow(P2::IDC_METHOD, 1).SetPos(P2::IDC_CUT_BRUSH, 100);
    EXPECT_TRUE(page.Visible(P2::IDC_CUT_BRUSH));
    EXPECT_EQ(page.Text(P2::IDC_CUT_BRUSH_LABEL), "32");
    // A click without moving marks nothing: unchanged copies.
    Stroke({{6.0, 6.0}});
    ASSERT_EQ(dlg->m_Previews.m_Count, 2u);
    EXPECT_EQ(dlg->m_Previews.GetAt(0)->m_Entity->m_Triangles.GetCount(), 288u);
    Stroke({{5.5, 6.0}, {6.0, 6.0}, {6.5, 6.0}, {26.0, 6.0}, {26.5, 6.0}});
    ASSERT_EQ(dlg->m_Previews.m_Count, 2u);
    for (unsigned long i = 0; i < 2; ++i) {
        const GPolyhedron& mesh = *dlg->m_Previews.GetAt(i)->m_Entity;
        EXPECT_EQ(Loops(mesh), 1) << i;
        EXPECT_NE(mesh.m_Triangles.GetCount(), 288u) << i;
        EXPECT_GT(dlg->m_Page2->m_Work[i]->border.m_Count, 0u) << i;
    }
    EXPECT_EQ(dlg->m_Previews.GetAt(0)->GetName().ToUtf8(), "Left 0");
    page.SetPos(P2::IDC_CURV_WEIGHT, 250);
    ASSERT_EQ(dlg->m_Previews.m_Count, 2u);
    for (unsigned long i = 0; i < 2; ++i)
        EXPECT_EQ(Loops(*dlg->m_Previews.GetAt(i)->m_Entity), 1) << i;
    VtnDialogDriver(*dlg).Click(D::IDC_VALID);
    EXPECT_EQ(m_Doc.m_GroupTrash->m_Children.m_Count, 2u);
    EXPECT_EQ(dlg->m_Page2->m_Work[0]->border.m_Count, 0u);
}

namespace {
void CancelEveryReport(Thermometer& t) { t.m_Cancel = 1; }
}  // namespace

// A failure of the core inside Replace (here a cancel of its progress) is
// told with the frame's message: the mesh is shown unchanged, the view keeps
// the page's hooks and the next outline works.
TEST_F(SmoothingTest, AFailingReplaceIsToldAndThePageGoesOn)
{
    AddGrid(12, 0.0, false, u"Grid");
    auto dlg = Open();
    ASSERT_TRUE(dlg);
    VtnDialogDriver(*dlg).SelectTab(D::IDC_TAB, 1);
    VtnDialogDriver(*dlg->m_Page2).SelectRow(P2::IDC_METHOD, 1).SetPos(P2::IDC_CUT_BRUSH, 100);
    const unsigned long hooks = m_Doc.m_LButtonUpKeys.m_Count;
    {
        FakeAppScope app;
        app.m_App.m_ProgressCallback = &CancelEveryReport;
        Script().AnswerMessageBox(IDOK);
        Stroke({{5.5, 6.0}, {6.0, 6.0}, {6.5, 6.0}});
    }
    ASSERT_EQ(dlg->m_Previews.m_Count, 1u);
    EXPECT_EQ(dlg->m_Previews.GetAt(0)->m_Entity->m_Triangles.GetCount(), 288u);
    EXPECT_EQ(m_Doc.m_LButtonUpKeys.m_Count, hooks);
    EXPECT_FALSE(dlg->Stopped());
    Stroke({{5.5, 6.0}, {6.0, 6.0}, {6.5, 6.0}});
    ASSERT_EQ(dlg->m_Previews.m_Count, 1u);
    EXPECT_NE(dlg->m_Previews.GetAt(0)->m_Entity->m_Triangles.GetCount(), 288u);
}

// The weight handed to the hole filling from the two boxes and slider 1516.
TEST(SmoothingWeight, TheTwoBoxesAndTheSliderGiveTheFillingWeight)
{
    struct Case {
        int addPoints, curvature, position;
        float weight;
    } cases[] = {{0, 0, 300, 0.0f}, {1, 0, 300, 0.001f}, {1, 1, 0, 0.002f}, {0, 1, 0, 0.002f},
                 {1, 1, 400, 4.0f}, {1, 1, -200, -2.0f}, {0, 1, 50, 0.5f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(P2::FillWeight(c.addPoints, c.curvature, c.position), c.weight)
            << c.addPoints << c.curvature << " " << c.position;
}

TEST(SmoothingBrush, SliderPositionsGiveFourDiameters)
{
    for (auto [pos, d] : std::vector<std::pair<int, int>>{{0, 8}, {24, 8}, {25, 16}, {49, 16}, {50, 24}, {74, 24},
                                                          {75, 32}, {100, 32}})
        EXPECT_EQ(DlgSmoothingMeshTab::BrushDiameter(pos), d) << pos;
    EXPECT_EQ(P1::Intensity(10, 0), 2);
    EXPECT_EQ(P1::Intensity(10, 1), 5);
}
