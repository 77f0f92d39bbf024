// A project holding this folder's kinds saves, reads and saves again
// byte for byte.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"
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
        c.SetRGB(static_cast<unsigned char>(i), static_cast<unsigned char>(20), static_cast<unsigned char>(200));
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


// With workers, the meshes and clouds of a project are read side by side
// after the rest of its tree. The document must equal the one read in
// place, record for record (saved again, byte for byte), and a damaged
// record must give the same result with the same records kept: a failed
// mesh or cloud is dropped whole, wherever it sits in the tree.
TEST(ProjectRoundTrip, ReadingMeshesAndCloudsSideBySideGivesTheDocumentReadInPlace)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vtncomp-XXXXXX";
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    const auto wide = [](const std::string& s) { return std::u16string(s.begin(), s.end()); };
    const std::string original = dir + "/a.vtn";

    {
        DCompTree doc;
        GCloud* cloud = new GCloud(2);
        for (int i = 0; i < 3000; ++i) {
            ColorValue c;
            c.SetRGB(static_cast<unsigned char>(i % 256), static_cast<unsigned char>(20), static_cast<unsigned char>(200));
            cloud->AddPointInMemory(GPointDoubleCol(GPointDouble(i * 0.1, i * 0.05, 1.0), c));
        }
        DCloud* dc = new DCloud(cloud);
        dc->m_Name = VtnString("CloudRecord");
        dc->m_AttachedMesh = new DPolyhedron(comptest::Grid(20, 20));
        doc.CompInsert(dc, 0, doc.m_GroupCloud, 0);
        // Meshes at two depths, a point between them.
        DPolyhedron* top = new DPolyhedron(comptest::Grid(40, 30));
        top->m_Name = VtnString("TopMesh");
        doc.CompInsert(top, 0, doc.m_GroupMesh, 0);
        doc.CompInsert(new DPoint(GPointDouble(-1.0, 2.0, 3.5)), 0, doc.m_GroupMesh, 0);
        DGroup* sub = new DGroup();
        doc.CompInsert(sub, 0, doc.m_GroupMesh, 0);
        DPolyhedron* deep = new DPolyhedron(comptest::Grid(30, 10, 0.5, 5.0));
        deep->m_Name = VtnString("DeepMesh");
        doc.CompInsert(deep, 0, sub, 0);
        ASSERT_EQ(doc.SaveBin(wide(original).c_str(), 0, nullptr), 0);
    }
    const std::vector<char> bytes = FileBytes(original);
    // Where a record's name ends: its data follows.
    const auto after = [&bytes](const std::string& name) {
        std::string utf16;
        for (char c : name)
            utf16 += std::string{c, '\0'};
        for (const std::string& form : {utf16, name}) {
            const auto at = std::search(bytes.begin(), bytes.end(), form.begin(), form.end());
            if (at != bytes.end())
                return static_cast<std::size_t>(at - bytes.begin()) + form.size();
        }
        return std::size_t(0);
    };

    VtnThreadPool::CreateGlobal(4);
    const unsigned before = VtnThreadFunc::GetNbParallel();
    // What one read of a file gives: its result and the document saved.
    const auto readAndSave = [&](const std::string& path, unsigned char workers) {
        VtnThreadFunc::SetNbParallel(workers);
        DCompTree doc;
        const long result = doc.ReadBin(wide(path).c_str(), 0, nullptr);
        VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
        const std::string saved = path + ".again";
        EXPECT_EQ(doc.SaveBin(wide(saved).c_str(), 0, nullptr), 0);
        return std::make_pair(result, FileBytes(saved));
    };

    // The intact file, then bytes spoilt just after each record's name:
    // its common part's end, its entity's counts and first values.
    std::vector<std::size_t> spoilAt{0};
    for (const char* name : {"CloudRecord", "TopMesh", "DeepMesh"}) {
        const std::size_t at = after(name);
        ASSERT_GT(at, 0u) << name;
        for (std::size_t d : {0, 4, 8, 16, 24, 32, 48, 64, 96})
            spoilAt.push_back(at + d);
    }
    std::vector<long> results;
    for (std::size_t at : spoilAt) {
        std::vector<char> spoilt = bytes;
        if (at > 0)
            for (std::size_t k = 0; k < 4 && at + k < spoilt.size(); ++k)
                spoilt[at + k] = static_cast<char>(0xFF);
        const std::string path = dir + "/spoilt" + std::to_string(at) + ".vtn";
        std::ofstream(path, std::ios::binary).write(spoilt.data(), static_cast<std::streamsize>(spoilt.size()));
        const auto inPlace = readAndSave(path, 1);
        const auto sideBySide = readAndSave(path, 4);
        EXPECT_EQ(inPlace.first, sideBySide.first) << at;
        EXPECT_TRUE(inPlace.second == sideBySide.second) << at;
        if (at == 0) {
            EXPECT_EQ(inPlace.first, 0);
            EXPECT_EQ(inPlace.second, bytes);
        }
        results.push_back(inPlace.first);
    }
    // Some spoilt records failed, so results were compared, not only trees.
    EXPECT_GT(std::count_if(results.begin(), results.end(), [](long r) { return r != 0; }), 0);
    std::filesystem::remove_all(dir);
}

}  // namespace
