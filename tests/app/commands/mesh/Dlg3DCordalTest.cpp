// The deviation error refine dialog on documents built in memory: the
// choice of reference and mesh, the values handed to the algorithms, the
// warning on a too fine maximum space, the replacement in one undo step,
// the settings.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/commands/mesh/Dlg3DCordal.h"
#include "app/shell/WndChild.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/Thermometer.h"
#include "core/meshedit/MeshEditTestMeshes.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "platform/ui/VtnUiMemoryBackend.h"
#include "scene/components/DCloud.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/FakeMainApp.h"
#include "tests/scene/document/DialogFixture.h"

namespace {

// The fixture puts meshes and point clouds straight into a document and selects them as it goes.
// Dlg3DCordal::Start finds its inputs through that selection, while Dlg3DCordal::Apply is handed
// the mesh, the reference and a Cordal3DValues, so the refinement tests need no dialog on screen.
// Message boxes that Apply opens are answered by the script, which has to be set up before the
// call. The outcome is read from the returned code, the mesh and trash groups and the undo count.
class CordalDialog : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
    }

    DPolyhedron* AddSphere(DCompTree& doc, const char16_t* name, double radius)
    {
        topotest::Mesh m;
        meshedit_test::Icosphere(m, 2, radius);
        // The component takes over the polyhedron, so the helper's pointer is cleared before m
        // goes out of scope; otherwise both would still hold the same object.
        auto* comp = new DPolyhedron(m.poly);
        m.poly = nullptr;
        comp->SetName(name);
        doc.CompInsert(comp, 0, doc.m_GroupMesh, 0);
        doc.SelectionInsert(comp);
        return comp;
    }
    DCloud* AddSphereCloud(DCompTree& doc, double radius, int n)
    {
        auto* cloud = new GCloud();
        for (int i = 0; i < n; ++i) {
            // A Fibonacci spiral: even points on the sphere.
            const double z = 1.0 - 2.0 * (i + 0.5) / n, r = std::sqrt(1.0 - z * z);
            // The half step in i + 0.5 keeps z strictly between -1 and 1: with n = 500 it runs
            // from 0.998 down to -0.998, so r stays above 0 and no point falls on a pole.
            const double a = i * 2.399963229728653;
            cloud->AddPointInMemory(GPointDouble(radius * r * std::cos(a), radius * r * std::sin(a), radius * z));
        }
        auto* comp = new DCloud(cloud);
        doc.CompInsert(comp, 0, doc.m_GroupCloud, 0);
        doc.SelectionInsert(comp);
        return comp;
    }

    DCompTree m_Doc;
};

}  // namespace

TEST(Cordal3DValues, OutlierSwitchAndBorderModeMapping)
{
    Cordal3DValues v;
    v.m_Aberrant = 0;
    // With the switch off the distance is not zero but huge, so that a plain comparison against it
    // lets practically everything through.
    EXPECT_EQ(v.OutlierDistance(), 1e10f);
    v.m_Aberrant = 1;
    EXPECT_EQ(v.OutlierDistance(), 10.0f);
    // Indexed by m_Extension. 0 maps to itself, but 1 and 2 change places: extension 1 gives
    // border mode 2 and extension 2 gives mode 1.
    const short expected[] = {0, 2, 1};
    for (int e = 0; e < 3; ++e) {
        v.m_Extension = e;
        EXPECT_EQ(v.RefineBorderMode(), expected[e]) << e;
    }
}

TEST_F(CordalDialog, SettingsOutOfRangeAreClampedWhenLoaded)
{
    {
        CIniFile ini(VtnString(u"Dlg3DCordal"));
        const unsigned long f = CIniFile::SaveProfile;
        ini.Save(VtnString(u"m_MeshingStrategy"), 9, f);
        ini.Save(VtnString(u"m_Extension"), -2, f);
        ini.Save(VtnString(u"m_MaxiTriNumber"), -5, f);
    }
    Cordal3DValues v;
    v.Load();
    // The two choices go to the nearest end of their range, 9 to 3 and -2 to 0. The triangle
    // number is treated differently: -5 becomes 1000000, not a small positive number.
    EXPECT_EQ(v.m_MeshingStrategy, 3);
    EXPECT_EQ(v.m_Extension, 0);
    EXPECT_EQ(v.m_MaxiTriNumber, 1000000);
}

TEST_F(CordalDialog, StartNeedsPointsAndOneMesh)
{
    DPolyhedron* mesh = AddSphere(m_Doc, u"Ball", 10.0);
    EXPECT_EQ(Dlg3DCordal::Start(m_Doc, nullptr, false, nullptr), nullptr);  // no point data
    AddSphereCloud(m_Doc, 10.0, 500);
    auto dialog = Dlg3DCordal::Start(m_Doc, nullptr, false, nullptr);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Mesh(), mesh);
    // The pointers are compared, so a dialog working on a copy of the points would fail here.
    EXPECT_EQ(dialog->Reference(), m_Doc.m_SelCloud.GetAt(0)->m_Entity);  // the cloud itself
    dialog.reset();
    // AddSphere also selects, so two meshes are now selected while the cloud still is: the null
    // below comes from the mesh count, not from a lack of points.
    AddSphere(m_Doc, u"Other", 5.0);
    EXPECT_EQ(Dlg3DCordal::Start(m_Doc, nullptr, false, nullptr), nullptr);  // two meshes
}

TEST_F(CordalDialog, TooFineMaximumSpaceAsksAndNoChangesNothing)
{
    DPolyhedron* mesh = AddSphere(m_Doc, u"Ball", 10.0);
    DCloud* cloud = AddSphereCloud(m_Doc, 10.0, 500);
    Cordal3DValues v;
    v.m_MeshingStrategy = 2;
    // A sphere of radius 10 has an area of about 1257; equilateral triangles of side 0.001 would
    // cover it only with some 2.9 billion of them, hence the question.
    v.m_MaxiSizeRefine = 0.001f;
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    Script().AnswerMessageBox(IDNO, "maxi space is really too small");
    // Declined is distinct from Failed: the user said no before anything was replaced.
    EXPECT_EQ(Dlg3DCordal::Apply(m_Doc, mesh, *cloud->m_Entity, v, nullptr), Dlg3DCordal::Declined);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo);
    ASSERT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.GetAt(0), mesh);
}

TEST_F(CordalDialog, RefineStrategiesReplaceTheMeshInOneUndoStep)
{
    for (int strategy : {2, 3}) {
        // Each strategy gets its own document, because the counts of children, trash and undo
        // steps below assume that nothing is left from the previous round.
        DCompTree doc;
        DPolyhedron* mesh = AddSphere(doc, u"Ball", 10.0);
        // 20000 points leave about 0.06 of area to each, a spacing near 0.25, which is below the
        // 0.3 set as m_MiniTriSize. With 500 points it would be about 1.6.
        DCloud* cloud = AddSphereCloud(doc, 10.0, 20000);
        Cordal3DValues v;
        v.m_MeshingStrategy = strategy;
        v.m_MaxiSizeRefine = 1.0f;
        v.m_CordalErrorWithRefine = 0.05f;
        v.m_MiniTriSize = 0.3f;
        const unsigned long undo = doc.m_UndoStack.m_Count;
        // Read before Apply, since the comparison below is with the source as it was.
        const unsigned long before = mesh->m_Entity->m_Triangles.GetCount();
        ASSERT_EQ(Dlg3DCordal::Apply(doc, mesh, *cloud->m_Entity, v, nullptr), Dlg3DCordal::Applied) << strategy;
        EXPECT_EQ(doc.m_UndoStack.m_Count, undo + 1);
        ASSERT_EQ(doc.m_GroupMesh->m_Children.m_Count, 1u);
        auto* result = dynamic_cast<DPolyhedron*>(doc.m_GroupMesh->m_Children.GetAt(0));
        ASSERT_NE(result, nullptr);
        // The result is a new component that takes the old name, while the source moves to the
        // trash under the "Original " prefix.
        EXPECT_NE(result, mesh);
        EXPECT_EQ(result->GetName().ToUtf8(), "Ball");
        EXPECT_GT(result->m_Entity->m_Triangles.GetCount(), before) << strategy;
        ASSERT_EQ(doc.m_GroupTrash->m_Children.m_Count, 1u);
        EXPECT_EQ(doc.m_GroupTrash->m_Children.GetAt(0)->GetName().ToUtf8(), "Original Ball");
        // A single Undo has to bring back the very same component and remove the result, which
        // shows that insertion and binning were recorded together.
        doc.Undo(false);
        EXPECT_TRUE(doc.m_GroupMesh->m_Children.IsPresent(mesh));
        EXPECT_EQ(doc.m_GroupMesh->m_Children.m_Count, 1u);
    }
}

// Command 32802 is enabled for one mesh with point data, and opens the
// dialog on them.
TEST_F(CordalDialog, TheCommandNeedsOneMeshAndPointData)
{
    WndChild child;
    AddSphere(*child.GetTree(), u"Ball", 10.0);
    VtnCmdUI ui(32802);
    // OnUpdate returns true for a disabled command too: the return value says the command was
    // handled, and IsEnabled gives its state.
    ASSERT_TRUE(child.OnUpdate(ui));
    EXPECT_FALSE(ui.IsEnabled());
    AddSphereCloud(*child.GetTree(), 10.0, 100);
    // A fresh VtnCmdUI is used so that the disabled state of the first query cannot carry over.
    VtnCmdUI again(32802);
    ASSERT_TRUE(child.OnUpdate(again));
    EXPECT_TRUE(again.IsEnabled());
}

namespace {

// Installed as a progress callback, this throws from inside the running computation at a progress
// report, without really using up memory.
void OutOfMemory(Thermometer&) { throw E_NotEnoughMemory(); }

}  // namespace

// A refinement cut short by a lack of memory is told and never replaces the
// user's mesh.
TEST_F(CordalDialog, LackOfMemoryKeepsTheSource)
{
    DPolyhedron* mesh = AddSphere(m_Doc, u"Ball", 10.0);
    DCloud* cloud = AddSphereCloud(m_Doc, 10.0, 2000);
    Cordal3DValues v;
    v.m_CordalErrorWithRefine = 0.05f;
    Thermometer thermo(100, VtnString(), nullptr, &OutOfMemory, false);
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    Script().AnswerMessageBox(IDOK);
    // The exception must not leave Apply: it is turned into a message box and the Failed code.
    EXPECT_EQ(Dlg3DCordal::Apply(m_Doc, mesh, *cloud->m_Entity, v, &thermo), Dlg3DCordal::Failed);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo);
    ASSERT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.GetAt(0), mesh);
    EXPECT_EQ(m_Doc.m_GroupTrash->m_Children.m_Count, 0u);
}

// The refinement runs under the application's progress routine (it had
// none before): a cancel after a few reports leaves the mesh in place.
TEST_F(CordalDialog, ACancelThroughTheApplicationsProgressLeavesTheDocumentAsItWas)
{
    FakeAppScope app;
    // Static, so that the lambda can use it without a capture; the reset below is needed because
    // the value survives if the test is run again in the same process.
    static int s_Reports;
    s_Reports = 0;
    app.m_App.m_ProgressCallback = [](Thermometer& t) {
        if (++s_Reports >= 3)
            t.m_Cancel = 1;
    };
    DPolyhedron* mesh = AddSphere(m_Doc, u"Ball", 10.0);
    DCloud* cloud = AddSphereCloud(m_Doc, 10.0, 20000);
    Cordal3DValues v;
    v.m_MeshingStrategy = 3;
    v.m_CordalErrorWithRefine = 0.05f;
    v.m_MiniTriSize = 0.3f;
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    const unsigned long triangles = mesh->m_Entity->m_Triangles.GetCount();
    Script().AnswerMessageBox(IDOK, "Escape");
    // No thermometer is passed, so the reports have to come through the callback set on the
    // application above.
    EXPECT_EQ(Dlg3DCordal::Apply(m_Doc, mesh, *cloud->m_Entity, v, nullptr), Dlg3DCordal::Failed);
    // Proves that the cancel was really requested; without this, a failure for some other reason
    // would pass as well.
    EXPECT_GE(s_Reports, 3);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo);
    ASSERT_EQ(m_Doc.m_GroupMesh->m_Children.m_Count, 1u);
    EXPECT_EQ(m_Doc.m_GroupMesh->m_Children.GetAt(0), mesh);
    // The same component could still have been refined in place, so its triangle count is checked
    // too.
    EXPECT_EQ(mesh->m_Entity->m_Triangles.GetCount(), triangles);
    EXPECT_EQ(m_Doc.m_GroupTrash->m_Children.m_Count, 0u);
}
