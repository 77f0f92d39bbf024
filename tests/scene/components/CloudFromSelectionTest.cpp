// Clouds gathered from the selected components: counts, colours kept or
// dropped, the average colour and point size.
#include <gtest/gtest.h>

#include "core/cloud/GCloud.h"
#include "core/runtime/GPointDoubleCol.h"
#include "scene/components/ComponentTestMeshes.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/Preference.h"

namespace {

// Insertion comes first because the selection tables depend on where a component stands in the
// tree as well as on its kind. Meshes and clouds also go into the contour group: the gathering
// goes by kind, not by group.
void Select(DCompTree& doc, DComp* comp)
{
    doc.CompInsert(comp, 0, doc.m_GroupContour, 0);
    doc.SelectionInsert(comp);
}

// nx and ny count vertices, not cells, so Mesh(10, 10, c) gives 100 points. The colour has red in
// its low byte.
DPolyhedron* Mesh(int nx, int ny, unsigned long colour)
{
    DPolyhedron* mesh = new DPolyhedron(GridMesh(nx, ny));
    mesh->SetColors(colour);
    return mesh;
}

unsigned long Rgb(GCloud& cloud, unsigned long i)
{
    unsigned char rgb[3];
    cloud.GetPoint(i).color.GetRGB(rgb);
    return rgb[0] | (rgb[1] << 8) | (rgb[2] << 16);
}

}  // namespace

TEST(CloudFromSelection, PolylinesAndSetsGiveTheirVerticesWhateverTheStep)
{
    for (float step : {0.0f, 5.0f}) {
        DCompTree doc;
        Select(doc, new DMultiLine(StraightLine(10)));
        TableSimpleOf<GMultiLine>* lines = new TableSimpleOf<GMultiLine>();
        lines->RecordNewElm_I(StraightLine(5, 1.0));
        lines->RecordNewElm_I(StraightLine(5, 2.0));
        Select(doc, new DSetMultiLine(lines));
        GCloud cloud(0);
        // The single line's 10 vertices plus 5 and 5 from the set make 20. Step 5 is wider than
        // the vertex spacing of 1, so thinning by it would show as a smaller count.
        EXPECT_EQ(doc.GetCloudFromSel(cloud, 0x4, step, 0, nullptr, nullptr), 20);
        EXPECT_EQ(doc.GetCloudFromSel(cloud, 0x1 | 0x10, step, 0, nullptr, nullptr), 0);
    }
}

TEST(CloudFromSelection, ARedAndABlueMeshKeepTheirColoursAndAverageByVertices)
{
    DCompTree doc;
    Select(doc, Mesh(10, 10, 0x0000FF));  // 100 vertices, red
    Select(doc, Mesh(15, 20, 0xFF0000));  // 300 vertices, blue
    GCloud cloud(0);
    unsigned long colour = 0xFFFFFFFF;
    const int added = doc.GetCloudFromSel(cloud, 0x1, 0.0f, 1, &colour, nullptr);
    ASSERT_EQ(added, 400);
    // The average weighs each mesh by its vertices and drops the fraction: red 255 x 100 / 400 =
    // 63.75 gives 63, blue 255 x 300 / 400 = 191.25 gives 191.
    EXPECT_EQ(colour & 0xFF, 63u);
    EXPECT_EQ((colour >> 8) & 0xFF, 0u);
    EXPECT_EQ((colour >> 16) & 0xFF, 191u);
    EXPECT_NE(cloud.GetType(), 0);
    EXPECT_EQ(Rgb(cloud, 0), 0x0000FFul);
    EXPECT_EQ(Rgb(cloud, 399), 0xFF0000ul);
}

TEST(CloudFromSelection, SameColourMeshesLeaveThePlainCloud)
{
    DCompTree doc;
    Select(doc, Mesh(4, 4, 0x00FF00));
    Select(doc, Mesh(3, 3, 0x00FF00));
    GCloud cloud(0);
    unsigned long colour = 0xFFFFFFFF;
    EXPECT_EQ(doc.GetCloudFromSel(cloud, 0x1, 0.0f, 1, &colour, nullptr), 25);
    // Colours were asked for here too, but one common colour is reported through the output
    // argument alone and the 16 + 9 points stay without their own.
    EXPECT_EQ(cloud.GetType(), 0);
    EXPECT_EQ(colour, 0x00FF00ul);
}

TEST(CloudFromSelection, PointSizeRulesAndColoursDroppedWithoutKeep)
{
    DCompTree doc;
    GCloud* coloured = new GCloud(0);
    for (int i = 0; i < 5; ++i)
        coloured->AddPointInMemory(GPointDouble(i, 0, 0));
    coloured->SetColor(1.0f, 0.0f, 0.0f, false);
    DCloud* comp = new DCloud(coloured);
    comp->m_PointSize = 3.0f;
    Select(doc, comp);
    GCloud cloud(0);
    float size = -1.0f;
    EXPECT_EQ(doc.GetCloudFromSel(cloud, 0x10, 0.0f, 0, nullptr, &size), 5);
    EXPECT_FLOAT_EQ(size, 3.0f);
    EXPECT_EQ(cloud.GetType(), 0);  // colours dropped

    // The size 3 was passed on as it stood; 0.25 is too small for that and the preference replaces
    // it.
    comp->m_PointSize = 0.25f;
    GCloud other(0);
    size = -1.0f;
    doc.GetCloudFromSel(other, 0x10, 0.0f, 1, nullptr, &size);
    EXPECT_FLOAT_EQ(size, static_cast<float>(PrefGlobal.m_SizeSetOfPoints));
    EXPECT_NE(other.GetType(), 0);  // kept
}

TEST(CloudFromSelection, SingleComponentsGiveNewCloudsOrNull)
{
    DCompTree doc;
    DMultiLine empty;
    // A component without vertices gives null rather than an empty cloud, so the pointer must be
    // tested. A cloud that does come back is the caller's to delete.
    EXPECT_EQ(doc.GetCloudsFromMultiLine(&empty, 0.0f, 0, nullptr, nullptr), nullptr);
    DSetMultiLine none;
    EXPECT_EQ(doc.GetCloudsFromSetMultiLine(&none, 0.0f, 0, nullptr, nullptr), nullptr);
    DMultiLine line(StraightLine(7));
    GCloud* cloud = doc.GetCloudsFromMultiLine(&line, 0.0f, 1, nullptr, nullptr);
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->GetNumber(), 7u);
    EXPECT_EQ(cloud->GetType(), 0);
    delete cloud;
    DPolyhedron mesh(GridMesh(3, 3));
    cloud = doc.GetCloudsFromPoly(&mesh, 0.0f, 0, nullptr, nullptr);
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->GetNumber(), 9u);
    delete cloud;
}
