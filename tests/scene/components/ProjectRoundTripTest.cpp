// A project holding this folder's kinds saves, reads and saves again
// byte for byte.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"
#include "scene/components/DCloud.h"
#include "scene/components/DCoorSys.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/components/ComponentFixtures.h"

namespace {

// Gives an empty vector when the file cannot be opened.
std::vector<char> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A new folder of the test's own under TMPDIR; empty when none was made.
std::string NewFolder()
{
    // mkdtemp fills in the X characters inside dir itself, so the string is returned only after
    // the call has succeeded.
    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vtncomp-XXXXXX";
    return ::mkdtemp(dir.data()) ? dir : std::string();
}

// Builds one document with a cloud, a mesh, a point and a coordinate system, each with settings
// that differ from a plain insert. It checks a few of them after reading, then compares the two
// saved files, which covers the rest.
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
    // This mesh hangs on the cloud and is not inserted in the tree, so it has to travel inside the
    // cloud's own record.
    dc->m_AttachedMesh = new DPolyhedron(comptest::Grid(3, 3));
    dc->m_Representation = REPR_TEXTURED;
    doc.CompInsert(dc, 0, doc.m_GroupCloud, 0);
    // A mesh whose vertices carry values.
    GPolyhedron* valued = comptest::Grid(4, 2, 0.5, 10.0, 0.0);
    // Puts a number in each vertex's colour field: 0, 0.25, 0.5 and so on. These fractions are
    // exact in a float, so no rounding enters the comparison.
    for (unsigned long i = 0; i < valued->m_Vertices.GetCount(); ++i)
        valued->m_Vertices[i]->color.SetValue(float(i) * 0.25f);
    // The type is checked after reading, to show that the vertex values were kept as such.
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
    // Hiding the system must not end its role as the active one; the assertion below makes sure of
    // that before the file is written.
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
    // The active system must be linked up again by the read, since nothing in this test sets it on
    // the new document.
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
    const std::string dir = NewFolder();
    ASSERT_FALSE(dir.empty());
    // Widens byte by byte, which fits the ASCII paths used here.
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
        // The three names serve as landmarks: the test later finds the records by searching the
        // file for them.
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
        // Lies one folder deeper than TopMesh, so that putting a mesh back in its place is tested
        // at more than one level.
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

    // The pool must exist before the parallel reads; how many workers a read uses is then set
    // through SetNbParallel.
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
    // Three names with nine distances each, plus the intact file, give 28 files, each read once in
    // place and once with four workers.
    for (const char* name : {"CloudRecord", "TopMesh", "DeepMesh"}) {
        const std::size_t at = after(name);
        ASSERT_GT(at, 0u) << name;
        for (std::size_t d : {0, 4, 8, 16, 24, 32, 48, 64, 96})
            spoilAt.push_back(at + d);
    }
    std::vector<long> results;
    for (std::size_t at : spoilAt) {
        std::vector<char> spoilt = bytes;
        // Offset 0 stands for the intact file. Elsewhere four bytes become 0xFF, which as a 32-bit
        // count reads as 4294967295, or as -1 when signed; the size test stops at the end of the
        // file.
        if (at > 0)
            for (std::size_t k = 0; k < 4 && at + k < spoilt.size(); ++k)
                spoilt[at + k] = static_cast<char>(0xFF);
        const std::string path = dir + "/spoilt" + std::to_string(at) + ".vtn";
        std::ofstream(path, std::ios::binary).write(spoilt.data(), static_cast<std::streamsize>(spoilt.size()));
        // One worker is the reference; four must give the same code and the same saved bytes,
        // whatever was spoilt.
        const auto inPlace = readAndSave(path, 1);
        const auto sideBySide = readAndSave(path, 4);
        EXPECT_EQ(inPlace.first, sideBySide.first) << at;
        EXPECT_TRUE(inPlace.second == sideBySide.second) << at;
        // Without this, two reads that went wrong in the same way would still agree with each
        // other.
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

// A record whose counts were changed must not read as another document:
// every reader's counts end exactly where its block ends, so the damaged
// component is left out, named, and the result says the read is not whole,
// in place and side by side alike.
TEST(ProjectRoundTrip, RecordsWhoseCountsLieAreLeftOutAndNamed)
{
    const std::string dir = NewFolder();
    ASSERT_FALSE(dir.empty());
    const auto wide = [](const std::string& s) { return std::u16string(s.begin(), s.end()); };
    const std::string original = dir + "/a.vtn";
    {
        // One component of each tested kind, each with its own name, so a record can be found in
        // the file and looked up after reading. The point and the line share a folder, whose child
        // count is changed later.
        DCompTree doc;
        GCloud* cloud = new GCloud(0);
        for (int i = 0; i < 50; ++i)
            cloud->AddPointInMemory(GPointDouble(i * 0.1, i * 0.05, 1.0));
        DCloud* dc = new DCloud(cloud);
        dc->m_Name = VtnString("CloudRecord");
        doc.CompInsert(dc, 0, doc.m_GroupCloud, 0);
        DPolyhedron* dm = new DPolyhedron(comptest::Grid(4, 3));
        dm->m_Name = VtnString("MeshRecord");
        doc.CompInsert(dm, 0, doc.m_GroupMesh, 0);
        DGroup* folder = new DGroup();
        folder->m_Name = VtnString("FolderRecord");
        doc.CompInsert(folder, 0, doc.m_GroupContour, 0);
        DPoint* dp = new DPoint(GPointDouble(-1.0, 2.0, 3.5));
        dp->m_Name = VtnString("PointRecord");
        doc.CompInsert(dp, 0, folder, 0);
        GMultiLine* line = new GMultiLine();
        for (int i = 0; i < 5; ++i)
            line->InsertLast(GPointDouble(i, i * i, 0), -1.0f);
        DMultiLine* dl = new DMultiLine(line);
        dl->m_Name = VtnString("LineRecord");
        doc.CompInsert(dl, 0, folder, 0);
        ASSERT_EQ(doc.SaveBin(wide(original).c_str(), 0, nullptr), 0);
    }
    const std::vector<char> bytes = FileBytes(original);
    // Loads through bytes, because fields in the file need not be aligned to four.
    const auto u32 = [](const std::vector<char>& b, std::size_t at) {
        return LoadLittleEndian<uint32_t>(reinterpret_cast<const unsigned char*>(b.data()) + at);
    };
    const auto put32 = [](std::vector<char>& b, std::size_t at, uint32_t v) {
        StoreLittleEndian<uint32_t>(reinterpret_cast<unsigned char*>(b.data()) + at, v);
    };
    // The header of the block that holds a record's name (narrow form).
    struct Block {
        // Equal ends mean that the name was not found; the loop of assertions below relies on
        // this.
        std::size_t start = 0, end = 0;
    };
    // Finds the name, then walks back to the nearest version byte 1 followed by the wanted type.
    // That byte sits 4 bytes into the header, so start is p - 4, and the limit of 4 keeps the
    // subtraction from going below zero. The stored length includes the header, so start plus
    // length is the block's end.
    const auto blockOf = [&](const std::string& name, uint16_t type) {
        const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
        Block b;
        if (at == bytes.end())
            return b;
        std::size_t p = static_cast<std::size_t>(at - bytes.begin());
        while (p > 4 && !(bytes[p] == 1 && LoadLittleEndian<uint16_t>(
                                               reinterpret_cast<const unsigned char*>(bytes.data()) + p + 1) == type))
            --p;
        b.start = p - 4;
        b.end = b.start + u32(bytes, b.start);
        return b;
    };
    // Gives the block's end when nothing matches, so callers must check that the result is below
    // it.
    const auto find = [&](const Block& b, const void* what, std::size_t size) {
        const char* w = static_cast<const char*>(what);
        const auto at = std::search(bytes.begin() + static_cast<long>(b.start), bytes.begin() + static_cast<long>(b.end),
                                    w, w + size);
        return static_cast<std::size_t>(at - bytes.begin());
    };

    const Block mesh = blockOf("MeshRecord", 4), cloud = blockOf("CloudRecord", 3);
    const Block folder = blockOf("FolderRecord", 2), point = blockOf("PointRecord", 8), line = blockOf("LineRecord", 9);
    for (const Block* b : {&mesh, &cloud, &folder, &point, &line})
        ASSERT_GT(b->end, b->start);
    // The mesh stream: the format code whose counts end the block.
    std::size_t vertexCount = 0, triangleCount = 0;
    // Tries each position as the start of the mesh data and accepts the first whose counts end
    // exactly at the block's end. For example, code -2 with 12 vertices and 12 triangles puts the
    // vertex count at p + 4, the triangle count at p + 8 + 12 * 24 = p + 296, and the end at p +
    // 296 + 4 + 288 + 4 = p + 592.
    for (std::size_t p = mesh.start + 7; p + 8 < mesh.end && !vertexCount; ++p) {
        const int32_t code = static_cast<int32_t>(u32(bytes, p));
        // The number of bytes from the format code to the vertex count; 0 marks a value that is
        // not one of the three codes.
        const std::size_t head = code == -2 ? 4 : code == -3 ? 13 : code == -7 ? 15 : 0;
        if (!head)
            continue;
        const bool tex = code == -7 && bytes[p + 13], map = code == -7 && bytes[p + 14];
        const std::size_t vs = code == -2 ? 24 : code == -3 ? 28 : (tex ? 36 : 32), ts = map ? 28 : 24;
        const std::size_t nv = u32(bytes, p + head);
        // Drops a chance match whose vertex count would run past the block, and so keeps the next
        // read inside it.
        if (p + head + 4 + nv * vs + 4 > mesh.end)
            continue;
        const std::size_t nt = u32(bytes, p + head + 4 + nv * vs);
        // The last 4 bytes follow the triangles. Data with either flag set is not accepted, so the
        // offsets below belong to the plain form.
        if (p + head + 4 + nv * vs + 4 + nt * ts + 4 == mesh.end && !tex && !map) {
            vertexCount = p + head;
            triangleCount = p + head + 4 + nv * vs;
        }
    }
    ASSERT_GT(vertexCount, 0u);
    const float marker = 123456.0f;
    // Both streams contain this float, and the counts are addressed from where it is found rather
    // than from the block's start, since the name before it varies in length.
    const std::size_t cloudHeader = find(cloud, &marker, 4), lineMarker = find(line, &marker, 4);
    ASSERT_LT(cloudHeader, cloud.end);
    ASSERT_LT(lineMarker, line.end);
    // The folder's child count stands just before its first child's block.
    const std::size_t folderCount = std::min(point.start, line.start) - 4;
    ASSERT_EQ(u32(bytes, folderCount), 2u);

    struct Case {
        const char* what;
        // An offset in the whole file, not in the block.
        std::size_t at;
        int change;        // added to the 32-bit value
        const char* gone;  // a component that must not be read
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    uint32_t nanBits;
    // Copies the bit pattern; converting the NaN to an integer would not be defined.
    std::memcpy(&nanBits, &nan, 4);
    // Offset 5 in a block is its type: 4 + 4 turns a mesh into a point, 8 - 4 a point into a mesh.
    // The folder's 2 children become 0 or 1, and with 1 the line, written second, is the one lost.
    // The NaN case replaces the value, so its change of 0 has no effect.
    const Case cases[] = {
        {"mesh vertex count + 1", vertexCount, 1, "MeshRecord"},
        {"mesh triangle count - 1", triangleCount, -1, "MeshRecord"},
        {"cloud point count + 1", cloudHeader + 112, 1, "CloudRecord"},
        {"cloud point count - 1", cloudHeader + 112, -1, "CloudRecord"},
        {"cloud normal-table size NaN", cloudHeader + 960, 0, "CloudRecord"},
        {"polyline point count + 1", lineMarker + 4, 1, "LineRecord"},
        {"polyline point count - 1", lineMarker + 4, -1, "LineRecord"},
        {"group child count 0", folderCount, -2, "PointRecord"},
        {"group child count - 1", folderCount, -1, "LineRecord"},
        {"mesh block read as a point", mesh.start + 5, 4, "MeshRecord"},
        {"point block read as a mesh", point.start + 5, -4, "PointRecord"},
    };
    VtnThreadPool::CreateGlobal(4);
    const unsigned before = VtnThreadFunc::GetNbParallel();
    for (const Case& c : cases) {
        // Starts from the intact bytes, so each case carries a single change. A change of -1
        // becomes 4294967295 when unsigned, and the addition wraps round to the count less one.
        std::vector<char> spoilt = bytes;
        if (std::string(c.what).find("NaN") != std::string::npos)
            put32(spoilt, c.at, nanBits);
        else if (std::string(c.what).find("block read") != std::string::npos)
            StoreLittleEndian<uint16_t>(reinterpret_cast<unsigned char*>(spoilt.data()) + c.at,
                                        static_cast<uint16_t>(LoadLittleEndian<uint16_t>(
                                                                  reinterpret_cast<unsigned char*>(spoilt.data()) + c.at) +
                                                              c.change));
        else
            put32(spoilt, c.at, u32(spoilt, c.at) + static_cast<uint32_t>(c.change));
        const std::string path = dir + "/spoilt.vtn";
        std::ofstream(path, std::ios::binary).write(spoilt.data(), static_cast<std::streamsize>(spoilt.size()));
        // The same damaged file is read in place and then with four workers; both must meet the
        // same expectations.
        for (unsigned char workers : {1, 4}) {
            VtnThreadFunc::SetNbParallel(workers);
            DCompTree doc;
            const long result = doc.ReadBin(wide(path).c_str(), 0, nullptr);
            // Restored right after the read, so a failed check below cannot leave the setting
            // changed.
            VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
            // A block given another type reads as damage (2) or as a record
            // of a layout this version does not know (3).
            if (std::string(c.what).find("block read") != std::string::npos)
                EXPECT_TRUE(result == 2 || result == 3) << c.what << " workers " << int(workers) << ": " << result;
            else
                EXPECT_EQ(result, 2) << c.what << " workers " << int(workers);
            // The result code alone is not enough: the document must also list what it left out.
            EXPECT_FALSE(doc.m_ReadLeftOut.empty()) << c.what;
            if (c.gone) {
                EXPECT_EQ(doc.GetCompFromName(VtnString(c.gone).m_Wide, 0, 0, 0), nullptr) << c.what;
            }
            // What was not touched still reads.
            const char* kept = std::string(c.what).rfind("mesh", 0) == 0 ? "CloudRecord" : "MeshRecord";
            // The cases that damage the mesh look for the cloud, and the others look for the mesh,
            // so the component expected here is not the damaged one.
            EXPECT_NE(doc.GetCompFromName(VtnString(kept).m_Wide, 0, 0, 0), nullptr) << c.what;
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
