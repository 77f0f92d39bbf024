// Files that are not what their name says, or are cut short, met by the
// import commands: the user is told which file and what was wrong, the run
// goes on, and nothing else in the open projects changes.
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "FilesFixture.h"
#include "app/files/CmdImportMeshes.h"
#include "app/files/CmdImportPolylines.h"
#include "app/files/DlgImportClouds.h"
#include "app/files/VtnFilePath.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "scene/components/DCloud.h"
#include "scene/components/DPolyhedron.h"

namespace {

class ImportDamagedFiles : public FilesTest {
protected:
    // The callbacks replace the user: notices go to m_Notices, not to Shown(), and the compound
    // question is answered with 0. They capture the fixture and not the local cmd, so they stay
    // valid in the returned command for as long as the fixture lives.
    CmdImportMeshes Meshes(DCompTree* doc)
    {
        CmdImportMeshes cmd(doc);
        cmd.m_Notify = [this](const VtnString& text) { m_Notices.push_back(text.ToUtf8()); };
        cmd.m_AskCompound = [](int& compound, long&) { compound = 0; };
        return cmd;
    }
    void Clouds(DCompTree* doc, const std::vector<std::string>& paths, int filter)
    {
        DlgImportClouds dlg(doc);
        for (const std::string& p : paths)
            dlg.AddFile(p, filter);
        // Without reduction the clouds keep the points that were read. Messages from this path
        // arrive in Shown().
        dlg.m_Reduce = 0;
        dlg.LoadClouds();
    }
    // A binary STL of 20 triangles written by admesh, cut after `keep` of
    // its records.
    std::string ShortBinaryStl(const std::string& name, int keep)
    {
        // A binary STL has 84 bytes of header and count, then 50 bytes per triangle. StripStl
        // makes two triangles per step, so 10 steps give 20 triangles and 1084 bytes. Keeping 10
        // cuts the file to 584 bytes while its count still says 20, which is the mismatch the
        // reader has to report.
        const std::string binary = Path(name);
        Run("admesh -c --write-binary-stl=" + binary + " " + StripStl("strip.stl", 10, 0) + " >/dev/null 2>&1");
        // Checking the full size before the cut shows that admesh really wrote all 20 records.
        EXPECT_EQ(std::filesystem::file_size(binary), 84u + 50u * 20u);
        std::filesystem::resize_file(binary, 84u + 50u * static_cast<unsigned>(keep));
        return binary;
    }
    std::string Binary(const std::string& name, unsigned seed, std::size_t size)
    {
        // A fixed seed yields the same bytes on every run, so a failure can be repeated. Size 0
        // makes an empty file.
        std::mt19937 random(seed);
        std::string bytes(size, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random() & 0xFF);
        Write(Path(name), bytes);
        return Path(name);
    }
    std::vector<std::string> m_Notices;
};

}  // namespace

TEST_F(ImportDamagedFiles, ShortBinaryStlIsReadAndTheUserToldHowMuch)
{
    const std::string cut = ShortBinaryStl("half.stl", 10);
    CmdImportMeshes cmd = Meshes(m_Doc.get());
    cmd.ImportMeshes({cut});
    ASSERT_EQ(m_Notices.size(), 1u);
    EXPECT_EQ(m_Notices[0],
              "half.stl: 10 of 20 triangles read (the file is cut short).");
    EXPECT_TRUE(Shown().empty());
    // The triangles are summed over all the meshes in the group, so the total does not depend on
    // how many objects the import made.
    unsigned long triangles = 0;
    for (unsigned long i = 0; i < m_Doc->m_GroupMesh->m_Children.m_Count; ++i)
        triangles += dynamic_cast<DPolyhedron*>(m_Doc->m_GroupMesh->m_Children[i])->m_Entity->m_Triangles.GetCount();
    EXPECT_EQ(triangles, 10u);

    // As a cloud the same file tells the same, once.
    Clouds(m_Doc.get(), {cut}, 5);
    // The cloud import reports through Shown() and adds its own text after the shared beginning,
    // hence the comparison of the start only.
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].rfind("half.stl: 10 of 20 triangles read", 0), 0u) << Shown()[0];
    EXPECT_EQ(m_Doc->m_GroupCloud->m_Children.m_Count, 1u);

    // A whole file says nothing.
    m_Notices.clear();
    // Keeping all 20 records resizes the file to the length it already has, so this import goes
    // through the same steps with nothing missing. The notices were cleared first, or the earlier
    // one would still be counted.
    CmdImportMeshes whole = Meshes(m_Doc.get());
    whole.ImportMeshes({ShortBinaryStl("whole.stl", 20)});
    EXPECT_TRUE(m_Notices.empty());
}

TEST_F(ImportDamagedFiles, BinaryPlyChosenAsAsciiFileIsRefusedByName)
{
    // The header is valid text, but the 45 vertices after it are raw floats of 12 bytes each, 540
    // bytes in all. A reader expecting text rows gets past the header and then meets binary data.
    std::string ply = "ply\nformat binary_little_endian 1.0\nelement vertex 45\nproperty float x\n"
                      "property float y\nproperty float z\nend_header\n";
    for (int i = 0; i < 45; ++i) {
        const float xyz[3] = {static_cast<float>(i), 0.25f * i, -1.0f};
        // The length is passed explicitly because the floats contain zero bytes, which would end a
        // plain string. They are written in the machine's own byte order, which fits the header on
        // a little-endian machine.
        ply.append(reinterpret_cast<const char*>(xyz), sizeof xyz);
    }
    Write(Path("scan.ply"), ply);
    Clouds(m_Doc.get(), {Path("scan.ply")}, 19);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].rfind("E_UnknownFormat", 0), 0u) << Shown()[0];
    EXPECT_NE(Shown()[0].find("scan.ply"), std::string::npos) << Shown()[0];
    EXPECT_EQ(m_Doc->m_GroupCloud->m_Children.m_Count, 0u);
}

TEST_F(ImportDamagedFiles, EachDamagedFileIsNamedAndTheOpenProjectsStayAsTheyWere)
{
    // Two open projects, each holding a mesh; the files go into the first.
    DCompTree other;
    CmdImportMeshes(&other).ImportMeshes({StripStl("other.stl", 4, 0)});
    CmdImportMeshes(m_Doc.get()).ImportMeshes({StripStl("kept.stl", 3, 0)});
    ASSERT_EQ(other.m_GroupMesh->m_Children.m_Count, 1u);
    ASSERT_EQ(m_Doc->m_GroupMesh->m_Children.m_Count, 1u);
    auto* kept = dynamic_cast<DPolyhedron*>(m_Doc->m_GroupMesh->m_Children[0]);
    auto* otherMesh = dynamic_cast<DPolyhedron*>(other.m_GroupMesh->m_Children[0]);
    // The undo counts are taken after both good imports, so any step pushed by a damaged file
    // shows up as a difference.
    const unsigned long undo = m_Doc->m_UndoStack.m_Count, otherUndo = other.m_UndoStack.m_Count;
    ASSERT_TRUE(Shown().empty());

    enum Import { Cloud, Mesh, Polyline };
    // The filter is used by the cloud cases alone; mesh and polyline imports get only the path.
    // Each file has its own seed, so no two noise files hold the same bytes, and empty.asc covers
    // a file of no length.
    struct Case {
        std::string path;
        Import import;
        int filter;
    } cases[] = {
        {Binary("noise.asc", 1, 4000), Cloud, 1},
        {Binary("noise.xyz", 2, 4000), Cloud, 19},
        {Binary("noise.3pi", 3, 4000), Cloud, 3},
        {Binary("noise.raw", 4, 4000), Cloud, 9},
        {Binary("noise.nsd", 5, 4000), Cloud, 6},
        {Binary("noise.pts", 6, 4000), Cloud, 2},
        {Binary("noise.qrn", 7, 4000), Cloud, 11},
        {Binary("noise.dms", 8, 4000), Cloud, 10},
        {Binary("noise.iso", 9, 4000), Cloud, 7},
        {Binary("empty.asc", 10, 0), Cloud, 1},
        {Binary("noise.pbi", 11, 4000), Mesh, 0},
        {Binary("noise.off", 12, 4000), Mesh, 0},
        {Binary("noise.mli", 13, 4000), Polyline, 0},
        {Binary("noise-poly.asc", 14, 4000), Polyline, 0},
    };
    for (const Case& c : cases) {
        // Messages pile up over the whole loop, so each case is measured against the count before
        // it. Filter 11 must add two, the question and then the error, and the others one. In both
        // cases the last message is the one that has to name the file.
        const std::size_t before = Shown().size();
        switch (c.import) {
        case Cloud: Clouds(m_Doc.get(), {c.path}, c.filter); break;
        // The mesh command's notices go to m_Notices, so only an error that reaches Shown()
        // satisfies the count below.
        case Mesh: Meshes(m_Doc.get()).ImportMeshes({c.path}); break;
        case Polyline: CmdImportPolylines(m_Doc.get()).ImportPolylines({c.path}); break;
        }
        const std::string name = VtnFilePath(c.path).m_FileName;
        const std::vector<std::string> shown = Shown();
        // A QUARN file asks its question first.
        ASSERT_EQ(shown.size(), before + (c.filter == 11 ? 2 : 1)) << name << ": " << shown.back();
        EXPECT_NE(shown.back().find(name), std::string::npos) << shown.back();
    }
    EXPECT_EQ(m_Doc->m_GroupCloud->m_Children.m_Count, 0u);
    EXPECT_EQ(m_Doc->m_GroupContour->m_Children.m_Count, 0u);
    ASSERT_EQ(m_Doc->m_GroupMesh->m_Children.m_Count, 1u);
    // Comparing addresses shows that the mesh is the same object and not a reloaded copy. Its 6
    // triangles come from 3 strip steps, and the 8 in the other project from 4.
    EXPECT_EQ(m_Doc->m_GroupMesh->m_Children[0], kept);
    EXPECT_EQ(kept->m_Entity->m_Triangles.GetCount(), 6u);
    EXPECT_EQ(m_Doc->m_UndoStack.m_Count, undo);
    ASSERT_EQ(other.m_GroupMesh->m_Children.m_Count, 1u);
    EXPECT_EQ(other.m_GroupMesh->m_Children[0], otherMesh);
    EXPECT_EQ(otherMesh->m_Entity->m_Triangles.GetCount(), 8u);
    EXPECT_EQ(other.m_UndoStack.m_Count, otherUndo);
}
