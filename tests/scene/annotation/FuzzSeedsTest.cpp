// The seeds of the project-file and mesh-stream fuzz targets are saved
// projects: one holding every component kind, and the mesh streams of its
// meshes. With VTN_WRITE_FUZZ_SEEDS set to the fuzz folder (tests/fuzz) the
// test writes them there; it always checks that the seed in the tree still
// reads as a project of every kind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/measure/GSurf.h"
#include "core/runtime/ReadWrite.h"
#include "scene/annotation/DLabel.h"
#include "scene/colorscale/ColorGradient.h"
#include "scene/components/CadTestLibrary.h"
#include "scene/components/ComponentTestMeshes.h"
#include "scene/components/DCloud.h"
#include "scene/components/DCoorSys.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPatch.h"
#include "scene/components/DPatchGroup.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/components/DSurf.h"
#include "scene/components/VtnDT_Compound.h"
#include "scene/components/VtnDT_Edge.h"
#include "scene/components/VtnDT_Face.h"
#include "scene/components/VtnDT_Shell.h"
#include "scene/components/VtnDT_Wire.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"

namespace {

// Reads the whole file byte for byte. A file that can't be opened gives an empty vector, because
// the iterator over a failed stream is at its end from the start.
std::vector<char> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream flushes and closes at the end of the statement, so the bytes are written
// out before Put returns. A file already at the path is replaced.
void Put(const std::string& path, const std::vector<char>& bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A document with one component of each kind the project file holds.
void FillEveryKind(DCompTree& doc)
{
    GCloud* cloud = new GCloud(2);
    // Red runs from 0 to 11 * 20 = 220, which stays inside an unsigned char, so the twelve points
    // have twelve different colours.
    for (int i = 0; i < 12; ++i) {
        ColorValue c;
        c.SetRGB(static_cast<unsigned char>(i * 20), static_cast<unsigned char>(40), static_cast<unsigned char>(200));
        cloud->AddPointInMemory(GPointDoubleCol(GPointDouble(i * 0.1, i * 0.05, 1.0), c));
    }
    DCloud* dc = new DCloud(cloud);
    // This box hangs on the cloud and is not inserted in the tree. CountOf walks only m_Children,
    // so the test still expects a single DPolyhedron: the one inserted below.
    dc->m_AttachedMesh = new DPolyhedron(BoxMesh(1, 1, 1));
    doc.CompInsert(dc, 0, doc.m_GroupCloud, 0);
    DPolyhedron* mesh = new DPolyhedron(BoxMesh(2, 3, 4));
    mesh->m_ColorScale = new ColorGradient();
    doc.CompInsert(mesh, 0, doc.m_GroupMesh, 0);
    DGroup* folder = new DGroup();
    folder->SetName(u"Folder");
    // The folder goes in before its content. The point and the polyline then sit one level deeper,
    // so the counts hold only if nesting survives the save and CountOf descends.
    doc.CompInsert(folder, 0, doc.m_GroupContour, 0);
    doc.CompInsert(new DPoint(GPointDouble(-1.0, 2.0, 3.5)), 0, folder, 0);
    doc.CompInsert(new DMultiLine(StraightLine(5)), 0, folder, 0);
    // Both polylines belong to one component. They count as one DSetMultiLine and add nothing to
    // the DMultiLine count, which the folder's polyline alone brings to 1.
    TableSimpleOf<GMultiLine>* lines = new TableSimpleOf<GMultiLine>();
    lines->RecordNewElm_I(StraightLine(3, 1.0));
    lines->RecordNewElm_I(StraightLine(4, 2.0));
    doc.CompInsert(new DSetMultiLine(lines), 0, doc.m_GroupContour, 0);
    DLabel* label = new DLabel(GPointDouble(1, 2, 3), 0.1f, -0.1f);
    doc.CompInsert(label, 0, doc.m_GroupContour, 0);
    DCoorSys* axes = new DCoorSys();
    axes->Init(GPointDouble(1, 1, 1), GVector3(0, 0, 1), 2, GVector3(1, 1, 0), 0);
    doc.CompInsert(axes, 0, doc.m_GroupContour, 0);
    GSurf* surface = new GSurf();
    surface->Group(GSurf::Faces).m_Children.RecordNewElm_I(BoxMesh(1, 1, 1));
    surface->Group(GSurf::UIso).m_Children.RecordNewElm_I(StraightLine(3, 5.0));
    doc.CompInsert(new DSurf(surface), 0, doc.m_GroupCAD, 0);
    DPatchGroup* patches = new DPatchGroup();
    // The group already has a cloud from its constructor; it is freed before the pointer is
    // overwritten.
    delete patches->m_Entity;
    patches->m_Entity = new GCloud(0);
    for (int i = 0; i < 10; ++i)
        patches->m_Entity->AddPointInMemory(GPointDouble(i, 1, 2));
    // The patch is tied to its group through the constructor argument alone and is not passed to
    // CompInsert. Its range, points 0 to 9, must match the ten points just added.
    DPatch* patch = new DPatch(*patches);
    patch->m_FirstPoint = 0;
    patch->m_PointCount = 10;
    doc.CompInsert(patches, 0, doc.m_GroupCloud, 0);
    // These constructors come from the CAD library, so UseTestCadLibrary has to run before this
    // function, as the test does.
    doc.CompInsert(new VtnDT_Edge(VtnCAD_Lib::GT_Edge_Ctor0()), 0, doc.m_GroupCAD, 0);
    doc.CompInsert(new VtnDT_Wire(VtnCAD_Lib::GT_Wire_Ctor0()), 0, doc.m_GroupCAD, 0);
    doc.CompInsert(new VtnDT_Face(VtnCAD_Lib::GT_Face_Ctor0()), 0, doc.m_GroupCAD, 0);
    doc.CompInsert(new VtnDT_Shell(VtnCAD_Lib::GT_Shell_Ctor0()), 0, doc.m_GroupCAD, 0);
    doc.CompInsert(new VtnDT_Compound(VtnCAD_Lib::GT_Compound_Ctor0()), 0, doc.m_GroupCAD, 0);
}

// The saved project without its thumbnail block, which the reader does not
// need: a seed of a few kilobytes rather than half a megabyte.
std::vector<char> WithoutThumbnail(const std::vector<char>& file)
{
    // The block starts at byte 9 with its own 32-bit length, and that length counts the four
    // length bytes too. With a length of 500, bytes 9 to 508 are cut and byte 509 follows byte 8.
    // The file must hold at least 13 bytes and reach 9 + length.
    const uint32_t length = LoadLittleEndian<uint32_t>(reinterpret_cast<const unsigned char*>(file.data()) + 9);
    std::vector<char> out(file.begin(), file.begin() + 9);
    out.insert(out.end(), file.begin() + 9 + length, file.end());
    return out;
}

// Counts the components below the group at every depth, without the group itself. The test is a
// dynamic_cast, so an object of a derived class also counts for its base: a DPatchGroup adds one
// to the DCloud count.
template <class T>
int CountOf(DGroup& group)
{
    int n = 0;
    for (unsigned long i = 0; i < group.m_Children.m_Count; ++i) {
        DComp* c = group.m_Children.GetAt(i);
        n += dynamic_cast<T*>(c) != nullptr;
        if (auto* sub = dynamic_cast<DGroup*>(c))
            n += CountOf<T>(*sub);
    }
    return n;
}

// Returns the bytes the mesh writes, captured in memory so that no temporary file is needed.
std::vector<char> MeshStream(const GPolyhedron& mesh)
{
    std::vector<char> bytes;
    char* buffer = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buffer, &size);
    ReadWrite stream = ReadWrite::OnFile(f);
    char error[256] = "";
    const_cast<GPolyhedron&>(mesh).SaveInExternalFile(stream, nullptr, error);
    // Closing comes before the copy: buffer and size are only settled once the memory stream is
    // flushed or closed. The buffer then belongs to the caller, hence the free below.
    std::fclose(f);
    bytes.assign(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

}  // namespace

TEST(FuzzSeeds, TheProjectSeedHoldsEveryComponentKind)
{
    UseTestCadLibrary();
    if (const char* out = std::getenv("VTN_WRITE_FUZZ_SEEDS")) {
        const std::string folder = out;
        const std::string path = folder + "/saved.vtn";
        // Each byte becomes one char16_t without decoding, which suits plain ASCII paths.
        const std::u16string wide(path.begin(), path.end());
        DCompTree doc;
        FillEveryKind(doc);
        ASSERT_EQ(doc.SaveBin(wide.c_str(), 0, nullptr), 0);
        std::filesystem::create_directories(folder + "/corpus/project_file");
        std::filesystem::create_directories(folder + "/corpus/mesh_stream");
        Put(folder + "/corpus/project_file/every_kind.vtn", WithoutThumbnail(Bytes(path)));
        std::filesystem::remove(path);
        // Mesh streams of the three layouts the writer chooses.
        std::unique_ptr<GPolyhedron> plain(BoxMesh(1, 2, 3));
        Put(folder + "/corpus/mesh_stream/plain.bin", MeshStream(*plain));
        plain->SetType(1);
        Put(folder + "/corpus/mesh_stream/typed.bin", MeshStream(*plain));
        // The type returns to 0 before the normals are made, so the third stream differs from the
        // first by its normals and not by the type.
        plain->SetType(0);
        plain->NormalCompressedUpdate(6);
        Put(folder + "/corpus/mesh_stream/normals.bin", MeshStream(*plain));
    }
    const char* data = std::getenv("VTN_TEST_DATA");
    // With the default data folder this resolves to tests/fuzz. When the variable above names that
    // same folder, the seed just written is the one read back here.
    const std::string seed = std::string(data ? data : "tests/data") + "/../fuzz/corpus/project_file/every_kind.vtn";
    ASSERT_TRUE(std::filesystem::exists(seed)) << seed;
    const std::u16string wide(seed.begin(), seed.end());
    DCompTree back;
    ASSERT_EQ(back.ReadBin(wide.c_str(), 0, nullptr), 0);
    DGroup& root = *back.m_Root;
    // A lower bound, because the document brings groups of its own besides the one folder
    // FillEveryKind adds.
    EXPECT_GE(CountOf<DGroup>(root), 7);
    EXPECT_EQ(CountOf<DCloud>(root), 2);  // a patch group is a cloud
    EXPECT_EQ(CountOf<DPatchGroup>(root), 1);
    EXPECT_EQ(CountOf<DPolyhedron>(root), 1);
    EXPECT_EQ(CountOf<DPoint>(root), 1);
    EXPECT_EQ(CountOf<DMultiLine>(root), 1);
    EXPECT_EQ(CountOf<DSetMultiLine>(root), 1);
    EXPECT_EQ(CountOf<DLabel>(root), 1);
    EXPECT_EQ(CountOf<DCoorSys>(root), 1);
    EXPECT_EQ(CountOf<DSurf>(root), 1);
    EXPECT_EQ(CountOf<VtnDT_Edge>(root), 1);
    EXPECT_EQ(CountOf<VtnDT_Wire>(root), 1);
    EXPECT_EQ(CountOf<VtnDT_Face>(root), 1);
    EXPECT_EQ(CountOf<VtnDT_Shell>(root), 1);
    EXPECT_EQ(CountOf<VtnDT_Compound>(root), 1);
}
