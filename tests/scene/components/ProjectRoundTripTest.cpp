// A project holding this folder's kinds saves, reads and saves again
// byte for byte.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "scene/components/DCloud.h"
#include "scene/components/DCoorSys.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/components/ComponentFixtures.h"

namespace {

std::vector<char> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ProjectRoundTrip, MeshCloudPointAndCoordinateSystem)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vtncomp-XXXXXX";
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    const std::string a = dir + "/a.vtn", b = dir + "/b.vtn";
    const std::u16string wa(a.begin(), a.end()), wb(b.begin(), b.end());

    DCompTree doc;
    // A coloured cloud with an attached mesh.
    GCloud* cloud = new GCloud(2);
    for (int i = 0; i < 100; ++i) {
        ColorValue c;
        c.SetRGB(static_cast<unsigned char>(i), 20, 200);
        cloud->AddPointInMemory(GPointDoubleCol(GPointDouble(i * 0.1, i * 0.05, 1.0), c));
    }
    DCloud* dc = new DCloud(cloud);
    dc->m_AttachedMesh = new DPolyhedron(comptest::Grid(3, 3));
    dc->m_Representation = REPR_TEXTURED;
    doc.CompInsert(dc, 0, doc.m_GroupCloud, 0);
    // A mesh whose vertices carry values.
    GPolyhedron* valued = comptest::Grid(4, 2, 0.5, 10.0, 0.0);
    for (unsigned long i = 0; i < valued->m_Vertices.GetCount(); ++i)
        valued->m_Vertices[i]->color.SetValue(float(i) * 0.25f);
    valued->SetType(1);
    DPolyhedron* dm = new DPolyhedron(valued);
    dm->m_Representation = REPR_INSPECTION;
    doc.CompInsert(dm, 0, doc.m_GroupMesh, 0);
    // A point and an active coordinate system.
    DPoint* dp = new DPoint(GPointDouble(-1.0, 2.0, 3.5));
    dp->m_PointStyle = 1;
    doc.CompInsert(dp, 0, doc.m_GroupContour, 0);
    DCoorSys* cs = new DCoorSys();
    cs->Init(GPointDouble(1, 1, 1), GVector3(0, 0, 1), 2, GVector3(1, 1, 0), 0);
    doc.CompInsert(cs, 0, doc.m_GroupContour, 0);
    cs->SetVisible(false, nullptr);
    ASSERT_EQ(doc.m_ActiveCoorSys, cs);

    ASSERT_EQ(doc.SaveBin(wa.c_str(), 0, nullptr), 0);
    DCompTree back;
    ASSERT_EQ(back.ReadBin(wa.c_str(), 0, nullptr), 0);
    ASSERT_EQ(back.m_GroupCloud->m_Children.m_Count, 1u);
    DCloud* rc = dynamic_cast<DCloud*>(back.m_GroupCloud->m_Children.GetAt(0));
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->m_Entity->GetNumber(), 100ul);
    ASSERT_NE(rc->m_AttachedMesh, nullptr);
    DPolyhedron* rm = dynamic_cast<DPolyhedron*>(back.m_GroupMesh->m_Children.GetAt(0));
    ASSERT_NE(rm, nullptr);
    EXPECT_EQ(rm->m_Entity->m_Type, 1);
    ASSERT_NE(back.m_ActiveCoorSys, nullptr);
    EXPECT_DOUBLE_EQ(back.m_ActiveCoorSys->Origin().z, 1.0);
    ASSERT_EQ(back.SaveBin(wb.c_str(), 0, nullptr), 0);
    EXPECT_EQ(FileBytes(a), FileBytes(b));
    std::filesystem::remove_all(dir);
}

}  // namespace
