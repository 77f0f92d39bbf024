// Extract and merge clouds on documents built in memory: when the options
// dialog is asked, what the new cloud holds, what happens to the sources.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/commands/cloud/CloudFromSelection.h"
#include "app/commands/cloud/DlgConvertToCloud.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/meshedit/MeshEditTestMeshes.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiMemoryBackend.h"
#include "scene/components/DCloud.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/SettingsFixture.h"

namespace {

// Tests Convert on a small document whose selected components are the input, with a callback in
// place of the user at the options dialog. AddCloud inserts and selects a cloud, Convert works on
// that selection, and Result looks the new cloud up by its fixed name. Convert returns 1 when it
// made a cloud and 0 when the callback refused. Merged clouds go to the recycle bin, while a mesh
// stays in its group. The fixture installs a user interface in memory before each test and takes
// it away before the settings are torn down.
class CloudFromSel : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        VtnUi::Install(std::make_unique<VtnUiMemoryBackend>());
        VtnResources::Reset();
    }
    void TearDown() override
    {
        VtnUi::Install(nullptr);
        SettingsFixture::TearDown();
    }
    DCloud* AddCloud(int n, double x)
    {
        auto* cloud = new GCloud();
        for (int i = 0; i < n; ++i)
            cloud->AddPointInMemory(GPointDouble(x, i, 0));
        auto* comp = new DCloud(cloud);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupCloud, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    }
    // Gives null when no direct child of the cloud group has the name, which is how the tests show
    // that nothing was made or that Undo took it back.
    DCloud* Result()
    {
        for (unsigned long i = 0; i < m_Doc.m_GroupCloud->m_Children.m_Count; ++i)
            if (m_Doc.m_GroupCloud->m_Children.GetAt(i)->GetName().ToUtf8() == "Fusion Cloud")
                return dynamic_cast<DCloud*>(m_Doc.m_GroupCloud->m_Children.GetAt(i));
        return nullptr;
    }
    DCompTree m_Doc;
};

}  // namespace

TEST_F(CloudFromSel, CloudsOfOneColourMergeWithoutTheDialog)
{
    AddCloud(10, 0.0);
    AddCloud(5, 3.0);
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    int asked = 0;
    ASSERT_EQ(CloudFromSelection::Convert(m_Doc, "Merge Clouds",
                                          [&](DlgConvertToCloud&) {
                                              ++asked;
                                              return true;
                                          }),
              1);
    EXPECT_EQ(asked, 0);
    DCloud* result = Result();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->m_Entity->GetNumber(), 15u);
    EXPECT_EQ(m_Doc.m_GroupTrash->m_Children.m_Count, 2u);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo + 1);
    m_Doc.Undo(false);
    EXPECT_EQ(m_Doc.m_GroupTrash->m_Children.m_Count, 0u);
    EXPECT_EQ(Result(), nullptr);
}

TEST_F(CloudFromSel, MeshesAskForTheExtractionOnlyAndStayHidden)
{
    topotest::Mesh m;
    meshedit_test::Icosphere(m, 1, 5.0);
    const unsigned long vertices = m.poly->m_Vertices.GetCount();
    GPointDouble lo, hi;
    ASSERT_EQ(m.poly->GetBoundingBox(lo, hi, 1), 0);
    auto* mesh = new DPolyhedron(m.poly);
    // The component holds the polyhedron from now on, so the helper gives up its pointer and a
    // single owner remains.
    m.poly = nullptr;
    m_Doc.CompInsert(mesh, 0, m_Doc.m_GroupMesh, 0);
    m_Doc.SelectionInsert(mesh);

    // Cancel: nothing changes.
    EXPECT_EQ(CloudFromSelection::Convert(m_Doc, "Extract Cloud(s)", [](DlgConvertToCloud&) { return false; }), 0);
    EXPECT_EQ(Result(), nullptr);

    float proposed = 0.0f;
    // The starting values are the opposite of what is expected, so the checks below fail if the
    // callback does not set them.
    bool showType = true, showExtraction = false;
    ASSERT_EQ(CloudFromSelection::Convert(m_Doc, "Extract Cloud(s)",
                                          [&](DlgConvertToCloud& d) {
                                              proposed = d.m_SamplingDistance;
                                              showType = d.m_ShowCloudType;
                                              showExtraction = d.m_ShowExtraction;
                                              d.m_SamplingDistance = 0.0f;  // vertices only
                                              return true;
                                          }),
              1);
    // The proposed distance is a hundredth of the diagonal of the bounding box; it is kept as a
    // float, hence the tolerance.
    EXPECT_NEAR(proposed, GPointDouble::Distance(lo, hi) / 100.0, 1e-5);
    EXPECT_FALSE(showType);
    EXPECT_TRUE(showExtraction);
    ASSERT_NE(Result(), nullptr);
    EXPECT_EQ(Result()->m_Entity->GetNumber(), vertices);
    EXPECT_TRUE(m_Doc.m_GroupMesh->m_Children.IsPresent(mesh));
    EXPECT_EQ(m_Doc.m_GroupTrash->m_Children.m_Count, 0u);
}
