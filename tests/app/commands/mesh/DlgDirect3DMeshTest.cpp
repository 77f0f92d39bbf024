// The 3D mesh creation command on documents built in memory: the proposed
// strategy and spacings, the mode and hole handlers, the meshing run with
// its undo step, names, colours and hidden sources, the hand-over to the
// refinement dialog, and the runs that end without a mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "app/commands/mesh/Dlg3DCordal.h"
#include "app/commands/mesh/DlgDirect3DMesh.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/Thermometer.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/FakeMainApp.h"
#include "tests/scene/document/DialogFixture.h"

namespace mesh3d_test {
namespace {

using D = ::DlgDirect3DMesh;

// n points on a 10 x 10 plate, 0.1 thick.
std::unique_ptr<GCloud> Plate(unsigned n)
{
    auto cloud = std::make_unique<GCloud>(0);
    const unsigned side = static_cast<unsigned>(std::ceil(std::sqrt(double(n))));
    for (unsigned i = 0; i < n; ++i)
        cloud->AddPointInMemory(GPointDouble(10.0 * (i % side) / side, 10.0 * (i / side) / side, 0.1 * (i % 2)));
    return cloud;
}

// A Fibonacci spiral on a sphere, the radius jittered by noise.
GCloud* Sphere(int n, double radius, double noise, double cx = 0.0)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-noise, noise);
    auto* cloud = new GCloud(0);
    for (int i = 0; i < n; ++i) {
        const double z = 1.0 - 2.0 * (i + 0.5) / n, r = std::sqrt(1.0 - z * z), a = i * 2.399963229728653;
        const double rr = radius + jitter(random);
        cloud->AddPointInMemory(GPointDouble(cx + rr * r * std::cos(a), rr * r * std::sin(a), rr * z));
    }
    return cloud;
}

// Named after the class it tests, hence its own namespace.
class DlgDirect3DMesh : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
    }
    DCloud* AddCloud(GCloud* cloud, const char16_t* name = u"Scan")
    {
        auto* comp = new DCloud(cloud);
        comp->SetName(name);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupCloud, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    }
    // Opens the dialog on the table, lets the session look, cancels.
    void Look(TableSimpleOf<GCloud>& clouds, const std::function<void(VtnDialogDriver&, D&)>& look)
    {
        D dialog(clouds);
        Script().RunDialog([&](VtnDialogDriver& d) {
            look(d, dialog);
            d.Click(IDCANCEL);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }
    DCompTree m_Doc;
};

}  // namespace

TEST_F(DlgDirect3DMesh, ComputeSpacingsLevelsAndFewPoints)
{
    struct Case {
        unsigned n;
        float s1, z1, s2, z2, s3, z3;
    } cases[] = {
        {10000, 10.f / 30, 1.0f, 10.f / 30, 1.0f, 10.f / 30, 1.0f},        // k = 30
        {250000, 10.f / 150, 0.2f, 0.1f, 0.3f, 10.f / 150, 0.2f},          // k = 150
        {1000000, 10.f / 300, 0.1f, 0.1f, 0.3f, 0.05f, 0.15f},             // k = 300
        {5, 10.0f, 30.0f, 10.0f, 30.0f, 10.0f, 30.0f},                     // k would be 0
    };
    for (const Case& c : cases) {
        float v[6];
        D::ComputeSpacings(c.n, 100.0f, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
        const float want[6] = {c.s1, c.z1, c.s2, c.z2, c.s3, c.z3};
        for (int i = 0; i < 6; ++i) {
            EXPECT_TRUE(std::isfinite(v[i])) << c.n;
            EXPECT_NEAR(v[i], want[i], 1e-5f * want[i]) << c.n << " value " << i;
        }
    }
}

TEST_F(DlgDirect3DMesh, ProposalFollowsTheNumberOfPoints)
{
    struct Case {
        unsigned n;
        int checked;
        bool keepAllShown, samplingShown;
    } cases[] = {
        {444445, D::IDC_REGULAR_SAMPLING, false, true}, {444444, D::IDC_TWO_STEPS, true, true},
        {25000, D::IDC_TWO_STEPS, true, true},          {24999, D::IDC_KEEP_ALL, true, true},
        {277, D::IDC_KEEP_ALL, true, true},             {276, D::IDC_KEEP_ALL, true, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<GCloud> cloud = Plate(c.n);
        TableSimpleOf<GCloud> clouds;
        clouds.RecordNewElm_I(cloud.get());
        Look(clouds, [&](VtnDialogDriver& d, D& dialog) {
            EXPECT_EQ(dialog.m_NbPoints, c.n);
            EXPECT_EQ(d.Check(c.checked), 1) << c.n;
            EXPECT_EQ(d.Visible(D::IDC_KEEP_ALL), c.keepAllShown) << c.n;
            EXPECT_EQ(d.Visible(D::IDC_TWO_STEPS), c.samplingShown) << c.n;
            EXPECT_EQ(d.Visible(D::IDC_REGULAR_SAMPLING), c.samplingShown) << c.n;
            EXPECT_EQ(d.Visible(D::IDC_AVERAGE_DISTANCE), c.samplingShown) << c.n;
            // One cloud: one mesh only.
            EXPECT_FALSE(d.Enabled(D::IDC_MESH_PER_CLOUD));
        });
    }
}

// Deviation mode: 0 gives the triangle size back, any other value takes
// it away; the saved error is pulled into [size / 100000, size / 30]; the
// border and watertight choices hand -1 to the core.
TEST_F(DlgDirect3DMesh, DeviationAndHoleChoices)
{
    CIniFile(VtnString(u"DlgDirect3DMesh")).Save(VtnString(u"m_CordalError"), 5.0f, 5);
    std::unique_ptr<GCloud> cloud = Plate(30000);
    TableSimpleOf<GCloud> clouds;
    clouds.RecordNewElm_I(cloud.get());
    D dialog(clouds);
    Script().RunDialog([&](VtnDialogDriver& d) {
        EXPECT_NEAR(dialog.m_CordalError, dialog.m_Size / 30.0f, 1e-6f);
        d.Click(D::IDC_DEVIATION_MODE);
        EXPECT_TRUE(d.Enabled(D::IDC_DEVIATION));
        EXPECT_FALSE(d.Enabled(D::IDC_TRIANGLE_SIZE));
        EXPECT_EQ(dialog.m_TriangleSize, D::kNoTriangleLimit);
        d.SetText(D::IDC_DEVIATION, "0");
        EXPECT_TRUE(d.Enabled(D::IDC_TRIANGLE_SIZE));
        EXPECT_LT(dialog.m_TriangleSize, 1.0f);
        d.SetText(D::IDC_DEVIATION, "0.02");
        EXPECT_FALSE(d.Enabled(D::IDC_TRIANGLE_SIZE));
        EXPECT_EQ(dialog.m_TriangleSize, D::kNoTriangleLimit);
        d.SetText(D::IDC_DEVIATION, "0");
        d.Click(D::IDC_WATERTIGHT);
        EXPECT_FALSE(d.Enabled(D::IDC_TRIANGLE_SIZE));
        d.Click(IDOK);
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_HoleMode, 2);
    EXPECT_EQ(dialog.m_TriangleSize, -1.0f);
    EXPECT_EQ(dialog.m_SamplingSize, 0.0f);
    // A deviation of 0 is not saved: the clamped load is still there.
    const double saved = CIniFile(VtnString(u"DlgDirect3DMesh")).Load(VtnString(u"m_CordalError"), 0.5f, 5);
    EXPECT_NEAR(saved, 5.0, 1e-6);
}

TEST_F(DlgDirect3DMesh, NoisySphereBecomesMesh1WithItsSourceHiddenInOneUndoStep)
{
    DCloud* scan = AddCloud(Sphere(8000, 10.0, 0.02));
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    Script().RunDialog([](VtnDialogDriver& d) { d.Click(IDOK); }, D::IDD);
    EXPECT_EQ(D::Command(m_Doc), nullptr);  // keep all the points: no second step
    ASSERT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);
    auto* mesh = dynamic_cast<DPolyhedron*>(m_Doc.m_GroupMesh->m_Children.GetAt(0));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetName().ToUtf8(), "Mesh 1");
    EXPECT_GT(mesh->m_Entity->m_Triangles.GetCount(), 10000u);
    EXPECT_FALSE(scan->IsVisible(nullptr));
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo + 1);
    m_Doc.Undo(false);
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 0u);
    EXPECT_TRUE(scan->IsVisible(nullptr));
}

// One mesh per cloud: random colours, one undo step, no second step; a cloud
// whose mesh has no triangle is told once and never inserted.
TEST_F(DlgDirect3DMesh, SeveralCloudsGiveColouredMeshesAndNeverAnEmptyOne)
{
    AddCloud(Sphere(3000, 5.0, 0.01, 0.0), u"a");
    auto* line = new GCloud(0);
    for (int i = 0; i < 300; ++i)
        line->AddPointInMemory(GPointDouble(40.0 + 0.01 * i, 0.0, 0.0));
    AddCloud(line, u"line");
    auto* line2 = new GCloud(0);
    for (int i = 0; i < 300; ++i)
        line2->AddPointInMemory(GPointDouble(60.0, 0.01 * i, 0.0));
    AddCloud(line2, u"line2");
    AddCloud(Sphere(3000, 5.0, 0.01, 20.0), u"b");
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    Script().RunDialog([](VtnDialogDriver& d) {
        d.Click(D::IDC_MESH_PER_CLOUD);
        d.Click(IDOK);
    });
    Script().AnswerMessageBox(IDOK, "null polyhedron");
    EXPECT_EQ(D::Command(m_Doc), nullptr);
    ASSERT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 2u);
    auto* a = dynamic_cast<DPolyhedron*>(m_Doc.m_GroupMesh->m_Children.GetAt(0));
    auto* b = dynamic_cast<DPolyhedron*>(m_Doc.m_GroupMesh->m_Children.GetAt(1));
    ASSERT_TRUE(a && b);
    EXPECT_GT(a->m_Entity->m_Triangles.GetCount(), 0u);
    EXPECT_GT(b->m_Entity->m_Triangles.GetCount(), 0u);
    EXPECT_TRUE(a->m_Red != b->m_Red || a->m_Green != b->m_Green || a->m_Blue != b->m_Blue);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo + 1);
    EXPECT_EQ(CIniFile(VtnString(u"DlgDirect3DMesh")).Load(VtnString(u"m_NbMesh"), 0L, 5), 1L);
}

// Polylines alone, meshed in two steps: the refinement dialog opens on the
// new mesh and owns a cloud of their points.
TEST_F(DlgDirect3DMesh, PolylinesInTwoStepsHandANewCloudToTheRefinement)
{
    for (int ring = 1; ring < 30; ++ring) {
        const double z = -1.0 + 2.0 * ring / 30.0, r = std::sqrt(1.0 - z * z);
        auto* l = new GMultiLine();
        for (int i = 0; i < 40; ++i)
            l->InsertLast(GPointDouble(10 * r * std::cos(i * 0.157), 10 * r * std::sin(i * 0.157), 10 * z), -1.0f);
        auto* comp = new DMultiLine(l);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupContour, 0);
        m_Doc.SelectionInsert(comp);
    }
    Script().RunDialog([](VtnDialogDriver& d) {
        d.Click(D::IDC_TWO_STEPS);
        d.Click(IDOK);
    });
    std::unique_ptr<Dlg3DCordal> second = D::Command(m_Doc);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->Reference(), nullptr);
    EXPECT_EQ(second->Reference()->GetNumber(), 29u * 40u);
    ASSERT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);
    EXPECT_EQ(second->Mesh(), m_Doc.m_GroupMesh->m_Children.GetAt(0));
    second->DestroyWindow();
}

// A cancel in the progress, a failure, or fewer than three points: nothing
// changes.
TEST_F(DlgDirect3DMesh, RunsThatEndWithoutAMeshLeaveTheDocumentAsItWas)
{
    FakeAppScope app;
    static int s_Reports;
    s_Reports = 0;
    app.m_App.m_ProgressCallback = [](Thermometer& t) {
        if (++s_Reports >= 3)
            t.m_Cancel = 1;
    };
    DCloud* scan = AddCloud(Sphere(8000, 10.0, 0.02));
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    Script().RunDialog([](VtnDialogDriver& d) { d.Click(IDOK); });
    Script().AnswerMessageBox(IDOK, "Escape");
    EXPECT_EQ(D::Command(m_Doc), nullptr);
    EXPECT_GE(s_Reports, 3);
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 0u);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo);
    EXPECT_TRUE(scan->IsVisible(nullptr));

    DCompTree small;
    auto* two = new GCloud(0);
    two->AddPointInMemory(GPointDouble(0, 0, 0));
    two->AddPointInMemory(GPointDouble(1, 0, 0));
    auto* comp = new DCloud(two);
    small.CompInsert(comp, 0, small.m_GroupCloud, 0);
    small.SelectionInsert(comp);
    EXPECT_EQ(D::Command(small), nullptr);  // no dialog scripted: none may open
    EXPECT_EQ(small.m_UndoStack.m_Count, 0u);
}

}  // namespace mesh3d_test
