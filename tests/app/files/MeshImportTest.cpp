/*
 * Runs the mesh and polyline import commands on files written into the test folder and checks what
 * enters the document, what the user is told and what one undo removes. Command() builds a mesh
 * import whose notices land in m_Notices, while message boxes are read back through Shown(), so a
 * test can tell the two apart. For files of several pieces the choice comes from m_AskCompound or,
 * when that is not set, from the scripted DlgCleanCompound; either has to be in place before the
 * import runs.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "FilesFixture.h"
#include "app/files/CmdImportMeshes.h"
#include "app/files/CmdImportPolylines.h"
#include "app/files/DlgCleanCompound.h"
#include "app/files/VtnProjectFile.h"
#include "core/mesh/GPolyhedron.h"
#include "core/texture/VtnTextureManager.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUiScript.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSetMultiLine.h"

namespace {

class MeshImportTest : public FilesTest {
protected:
    // The callback captures the fixture, not the local cmd, so it stays valid after the return by
    // value.
    CmdImportMeshes Command()
    {
        CmdImportMeshes cmd(m_Doc.get());
        cmd.m_Notify = [this](const VtnString& text) { m_Notices.push_back(text.ToUtf8()); };
        return cmd;
    }
    std::vector<std::string> m_Notices;
};

TEST_F(MeshImportTest, BinaryStlWrittenByAdmeshIsOneMeshInTheGroupColour)
{
    // Ten steps of the strip give 20 triangles, two for each step, and the binary copy must still
    // have them all.
    const std::string ascii = StripStl("plate.stl", 10, 0);
    const std::string binary = Path("plate_bin.stl");
    Run("admesh -c --write-binary-stl=" + binary + " " + ascii + " >/dev/null 2>&1");
    ASSERT_TRUE(std::filesystem::exists(binary));
    CmdImportMeshes cmd = Command();
    cmd.ImportMeshes({binary});
    ASSERT_EQ(Names(m_Doc->m_GroupMesh), std::vector<std::string>{"plate_bin"})
        << std::filesystem::file_size(binary) << " " << (Shown().empty() ? "" : Shown()[0]);
    auto* mesh = dynamic_cast<DPolyhedron*>(m_Doc->m_GroupMesh->m_Children[0]);
    EXPECT_EQ(mesh->m_Entity->m_Triangles.GetCount(), 20u);
    EXPECT_EQ(mesh->GetColor(0), m_Doc->m_GroupMesh->GetColor(0));
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(m_Notices.empty());
}

// 5000 steps make about 10,000 triangles. 50 suppressed is 0.5 %, under the limit and silent; 150
// is about 1.5 %, which gives a notice with the percentage cut to 1.
TEST_F(MeshImportTest, SuppressedTrianglesNoticeAboveOnePercent)
{
    CmdImportMeshes cmd = Command();
    cmd.ImportMeshes({StripStl("few.stl", 5000, 50)});
    EXPECT_TRUE(m_Notices.empty());
    cmd.ImportMeshes({StripStl("many.stl", 5000, 150)});
    ASSERT_EQ(m_Notices.size(), 1u);
    EXPECT_EQ(m_Notices[0], "150 triangles were suppressed while reading (1 %).");
}

TEST_F(MeshImportTest, PiecesExplodedOrGroupedAndTheChoiceAskedOnce)
{
    // Two files of three separate strips each.
    for (const char* name : {"a.stl", "b.stl"}) {
        std::string text;
        // Pieces of 2, 3 and 4 steps hold 4, 6 and 8 triangles, 18 in all. The 10.0 offset keeps
        // them apart, so they count as separate pieces, and each is read back before the next call
        // reuses piece.stl.
        for (int piece = 0; piece < 3; ++piece)
            text += Contents(StripStl("piece.stl", 2 + piece, 0, piece * 10.0));
        Write(Path(name), text);
    }
    int asked = 0;
    CmdImportMeshes cmd = Command();
    // Choice 0 explodes: each piece becomes its own mesh, numbered from 1 after the file name. The
    // answer given for a.stl must serve b.stl as well.
    cmd.m_AskCompound = [&](int& compound, long&) {
        ++asked;
        compound = 0;
    };
    cmd.ImportMeshes({Path("a.stl"), Path("b.stl")});
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Names(m_Doc->m_GroupMesh), (std::vector<std::string>{"a 1", "a 2", "a 3", "b 1", "b 2", "b 3"}));
    // A single undo takes back all six meshes, so the two files form one undo step.
    m_Doc->Undo(false);
    EXPECT_EQ(m_Doc->m_GroupMesh->m_Children.m_Count, 0u);

    CmdImportMeshes grouping = Command();
    grouping.m_AskCompound = [](int& compound, long&) { compound = 1; };
    grouping.ImportMeshes({Path("a.stl")});
    ASSERT_EQ(Names(m_Doc->m_GroupMesh), std::vector<std::string>{"a"});
    EXPECT_EQ(dynamic_cast<DPolyhedron*>(m_Doc->m_GroupMesh->m_Children[0])->m_Entity->m_Triangles.GetCount(), 18u);
}

TEST_F(MeshImportTest, DroppingEveryPieceInsertsNothingAndSaysSo)
{
    std::string text;
    for (int piece = 0; piece < 2; ++piece)
        text += Contents(StripStl("piece.stl", 2, 0, piece * 10.0));
    Write(Path("small.stl"), text);
    CmdImportMeshes cmd = Command();
    // Choice 2 drops pieces smaller than nbTri. Both pieces have 4 triangles, far below 100, so
    // nothing is left to insert.
    cmd.m_AskCompound = [](int& compound, long& nbTri) {
        compound = 2;
        nbTri = 100;
    };
    cmd.ImportMeshes({Path("small.stl")});
    EXPECT_EQ(m_Doc->m_GroupMesh->m_Children.m_Count, 0u);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0], "Warning ! The file seems to be free !");
}

TEST_F(MeshImportTest, MissingTextureIsToldAndTheMeshStillInserted)
{
    // The document owns its manager, which outlives the mesh's texture.
    if (!m_Doc->m_TextureMgr)
        m_Doc->m_TextureMgr = new VtnTextureManager;
    Write(Path("tex.mtl"), "newmtl skin\nmap_Kd missing.jpg\n");
    Write(Path("tex.obj"), "mtllib tex.mtl\nusemtl skin\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
                           "f 1/1 2/2 3/3\n");
    CmdImportMeshes cmd = Command();
    // notamesh.asc is not written by this test; it must add neither a mesh nor a message, and must
    // not stop the import of tex.obj.
    cmd.ImportMeshes({Path("tex.obj"), Path("notamesh.asc")});
    ASSERT_EQ(Names(m_Doc->m_GroupMesh), std::vector<std::string>{"tex"});
    // No picture, no texture: the reader says so as a notice.
    EXPECT_TRUE(Shown().empty());
    ASSERT_EQ(m_Notices.size(), 1u);
    EXPECT_NE(m_Notices[0].find("missing.jpg"), std::string::npos);
    EXPECT_NE(m_Notices[0].find("is not a picture"), std::string::npos);
    EXPECT_NE(dynamic_cast<DPolyhedron*>(m_Doc->m_GroupMesh->m_Children[0])->m_Representation, REPR_TEXTURED);
}

// A received OBJ whose material names a local text file (outside its
// folder, by an absolute or a relative name): importing it and saving the
// project carries no byte of that file.
TEST_F(MeshImportTest, AMaterialNamingATextFileLeavesNoByteOfItInASavedProject)
{
    if (!m_Doc->m_TextureMgr)
        m_Doc->m_TextureMgr = new VtnTextureManager;
    const std::string secret = "PRIVATE-KEY-0123456789-do-not-send";
    Write(Path("secret.txt"), secret + "\n");
    std::filesystem::create_directory(Path("received"));
    int n = 0;
    // Both names lead to the same file: the relative one starts from received, where the .mtl
    // stands, and goes up one folder.
    for (const std::string& name : {Path("secret.txt"), std::string("../secret.txt")}) {
        const std::string base = "m" + std::to_string(n++);
        Write(Path("received/" + base + ".mtl"), "newmtl skin\nmap_Kd " + name + "\n");
        Write(Path("received/" + base + ".obj"), "mtllib " + base + ".mtl\nusemtl skin\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                                                 "vt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n");
        Command().ImportMeshes({Path("received/" + base + ".obj")});
    }
    // Both meshes must be present, otherwise the search below could pass on a project that never
    // took in the material.
    ASSERT_EQ(m_Doc->m_GroupMesh->m_Children.m_Count, 2u);
    VtnProjectFile io(m_Doc.get());
    ASSERT_TRUE(io.OnSaveDocument(Path("sent.vtn")));
    EXPECT_EQ(Contents(Path("sent.vtn")).find(secret), std::string::npos);
}

TEST_F(MeshImportTest, PolylineFilesBecomePointsLinesAndSetsInOneStep)
{
    Write(Path("one.txt"), "1.5 2.5 3.5\n4 5 6\n");
    Write(Path("noext"), "0 0 0\n1 0 0\n1 1 0\n");
    std::string dxf = "0\nSECTION\n2\nENTITIES\n";
    for (int k = 0; k < 5; ++k) {
        dxf += "0\nPOLYLINE\n8\n0\n66\n1\n70\n0\n";
        for (int i = 0; i < 3; ++i)
            dxf += "0\nVERTEX\n8\n0\n10\n" + std::to_string(i) + "\n20\n" + std::to_string(k) + "\n30\n0\n";
        dxf += "0\nSEQEND\n";
    }
    dxf += "0\nENDSEC\n0\nEOF\n";
    Write(Path("five.dxf"), dxf);
    CmdImportPolylines cmd(m_Doc.get());
    cmd.ImportPolylines({Path("one.txt"), Path("noext"), Path("five.dxf")});
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(Names(m_Doc->m_GroupContour), (std::vector<std::string>{"one.txt", "noext", "five.dxf"}));
    // A single polyline gives a DMultiLine; the five of the DXF are gathered in one DSetMultiLine.
    // Unlike meshes, these components keep the file extension in their name.
    EXPECT_NE(dynamic_cast<DMultiLine*>(m_Doc->m_GroupContour->m_Children[0]), nullptr);
    EXPECT_NE(dynamic_cast<DMultiLine*>(m_Doc->m_GroupContour->m_Children[1]), nullptr);
    auto* set = dynamic_cast<DSetMultiLine*>(m_Doc->m_GroupContour->m_Children[2]);
    ASSERT_NE(set, nullptr);
    ASSERT_NE(set->m_Lines, nullptr);
    EXPECT_EQ(set->m_Lines->m_Count, 5u);
    m_Doc->Undo(false);
    EXPECT_EQ(m_Doc->m_GroupContour->m_Children.m_Count, 0u);
}

TEST_F(MeshImportTest, SeveralPiecesAskTheCompoundDialogOnce)
{
    std::string text;
    for (int piece = 0; piece < 2; ++piece)
        text += Contents(StripStl("piece.stl", 2 + piece, 0, piece * 10.0));
    Write(Path("two.stl"), text);
    Write(Path("again.stl"), text);
    // No m_AskCompound is set, so the import opens the dialog itself. One run is queued for two
    // files: Unconsumed() at 0 shows that it was used, and the two grouped meshes show that its
    // answer held for both.
    Script().RunDialog([](VtnDialogDriver& d) { d.Click(DlgCleanCompound::IDC_GROUP).Click(IDOK); },
                       DlgCleanCompound::IDD);
    CmdImportMeshes cmd(m_Doc.get());
    cmd.ImportMeshes({Path("two.stl"), Path("again.stl")});
    EXPECT_EQ(Script().Unconsumed(), 0u);
    EXPECT_EQ(Names(m_Doc->m_GroupMesh), (std::vector<std::string>{"two", "again"}));
}

}  // namespace
