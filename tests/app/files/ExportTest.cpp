/*
 * Runs the cloud, mesh and polyline export commands on a document held in memory, then reads the
 * written files back and compares counts, coordinates, colours and text. A test first puts
 * components into the document and its selection through the helpers, because the commands export
 * what is selected, and then passes a path and a filter number counted from 1. Answers to message
 * boxes must be set before the export call, and Shown() tells afterwards which boxes came up.
 * Tables returned by the readers are released by the test, elements before the table.
 */
#include <sys/stat.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "FilesFixture.h"
#include "app/files/CmdExportClouds.h"
#include "app/files/CmdExportMeshes.h"
#include "app/files/CmdExportPolylines.h"
#include "platform/ui/VtnUiScript.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "scene/colorscale/ColorGradient.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"

namespace {

class ExportTest : public FilesTest {
protected:
    // Puts a cloud of the given size into the document and adds it to the selection. The points
    // share one z, so point 0 is enough to recognise the cloud after a round trip; x grows by 0.5
    // and y cycles through 0, 0.25 and 0.5, so i = 4 gives (2.0, 0.25, z).
    DCloud* AddCloud(const char16_t* name, int points, double z)
    {
        GCloud* cloud = new GCloud(0);
        for (int i = 0; i < points; ++i)
            cloud->AddPointInMemory(GPointDouble(i * 0.5, (i % 3) * 0.25, z));
        DCloud* comp = new DCloud(cloud);
        comp->SetName(name);
        m_Doc->CompInsertUndo(comp, 0, 0, 0);
        // Adds to the selection without clearing it: repeated calls leave the components selected
        // in call order, which the tests on several objects depend on.
        m_Doc->SelectionInsert(comp);
        return comp;
    }
    // Builds a strip of unit squares, two triangles to a square, by writing an STL and loading it
    // with the program's own reader. The offset moves x only: 4 rows with offset 5.0 give 8
    // triangles between x = 5 and x = 6.
    DPolyhedron* AddMesh(const char16_t* name, int rows, double offset = 0.0)
    {
        std::string text = "solid s\n";
        for (int i = 0; i < rows; ++i)
            for (int k = 0; k < 2; ++k) {
                text += "facet normal 0 0 1\nouter loop\n";
                // c gives x and y gives the height within the row. k = 0 yields (0,i), (1,i),
                // (1,i+1) and k = 1 yields (0,i), (1,i+1), (0,i+1). Both run counter-clockwise
                // seen from +z, in agreement with the normal 0 0 1 written above them.
                const double c[2][6] = {{0, 1, 1, 0, 1, 1}, {0, 1, 0, 0, 1, 1}};
                const double y[2][3] = {{0, 0, 1}, {0, 1, 1}};
                for (int v = 0; v < 3; ++v)
                    text += "vertex " + std::to_string(c[k][v] + offset) + " " + std::to_string(i + y[k][v]) + " 0\n";
                text += "endloop\nendfacet\n";
            }
        text += "endsolid s\n";
        // The same src.stl is overwritten by a later call, which works because the mesh is read
        // into memory before this method returns.
        Write(Path("src.stl"), text);
        long suppressed = 0;
        TableSimpleOf<GPolyhedron>* table = GPolyhedron::ReadExplodedPoly(
            VtnString::FromUtf8(Path("src.stl").c_str()), VtnString(), suppressed, nullptr, 4, 0.0f);
        EXPECT_NE(table, nullptr);
        // The mesh is taken out before the table goes: deleting the table leaves its elements
        // alive, so the pointer stays usable and passes to the component.
        GPolyhedron* mesh = (*table)[0];
        delete table;
        DPolyhedron* comp = new DPolyhedron(mesh);
        comp->SetName(name);
        m_Doc->CompInsertUndo(comp, 0, 0, 0);
        m_Doc->SelectionInsert(comp);
        return comp;
    }
};

TEST_F(ExportTest, SeveralCloudsGoToFilesNamedAfterThemAndReadBack)
{
    // Three clouds in a format that holds one cloud per file bring up a single question. After Yes
    // the object's name is put between base name and extension, and the slash in "B/1" is dropped,
    // giving scanB1.asc.
    AddCloud(u"A", 12, 1.0);
    AddCloud(u"B/1", 15, 2.0);
    AddCloud(u"C", 18, 3.0);
    m_App.m_Ui.m_Answers = {VTN_IDYES};
    CmdExportClouds(m_Doc.get()).ExportClouds(Path("scan.asc"), 1);
    ASSERT_EQ(Shown().size(), 1u);
    // rfind with position 0 can match at the start only, so this is a "begins with" test.
    EXPECT_EQ(Shown()[0].rfind("Your selection contains several objects", 0), 0u);
    const char* files[3] = {"scanA.asc", "scanB1.asc", "scanC.asc"};
    const unsigned long counts[3] = {12, 15, 18};
    for (int i = 0; i < 3; ++i) {
        GCloud read(0);
        read.LoadCloudAscii(VtnString::FromUtf8(Path(files[i]).c_str()), nullptr, 0, nullptr);
        EXPECT_EQ(read.GetNumber(), counts[i]) << files[i];
        // The z values 1, 2 and 3 were given in insertion order, so this shows that a file holds
        // its own cloud and not just the right number of points.
        EXPECT_DOUBLE_EQ(read.GetPoint(0).z, 1.0 + i);
    }

    // No: nothing written.
    m_App.m_Ui.m_Answers = {VTN_IDNO};
    // Another base name is used so that the files of the first export cannot be mistaken for
    // output of this one.
    CmdExportClouds(m_Doc.get()).ExportClouds(Path("other.asc"), 1);
    EXPECT_FALSE(std::filesystem::exists(Path("otherA.asc")));
}

TEST_F(ExportTest, PtsAndDmisHoldEveryCloudInSelectionOrder)
{
    // Sizes, heights and names all differ, so both the count and the order of the clouds can be
    // told from the files.
    AddCloud(u"first", 20, 1.0);
    AddCloud(u"second", 30, 2.0);
    AddCloud(u"third", 40, 3.0);
    CmdExportClouds(m_Doc.get()).ExportClouds(Path("all.pts"), 6);
    CmdExportClouds(m_Doc.get()).ExportClouds(Path("all.dms"), 5);
    // Both formats take all the clouds in one file, so there is no question about several objects
    // to answer.
    EXPECT_TRUE(Shown().empty());
    TableSimpleOf<GCloud>* scans = nullptr;
    ASSERT_EQ(GCloud::LoadCloudPts(VtnString::FromUtf8(Path("all.pts").c_str()), 1, scans, nullptr, 0), 0);
    ASSERT_EQ(scans->m_Count, 3u);
    for (unsigned long k = 0; k < 3; ++k) {
        // For k = 0, 1, 2 this expects 20, 30 and 40 points at heights 1, 2 and 3, the order of
        // selection.
        EXPECT_EQ((*scans)[k]->GetNumber(), 20u + 10u * k);
        EXPECT_DOUBLE_EQ((*scans)[k]->GetPoint(0).z, 1.0 + k);
        delete (*scans)[k];
    }
    delete scans;
    const std::string dmis = Contents(Path("all.dms"));
    const std::size_t a = dmis.find("first"), b = dmis.find("second"), c = dmis.find("third");
    // Checking c alone is enough: npos is the largest size_t, so if "first" or "second" were not
    // found, one of the two comparisons below would fail.
    ASSERT_NE(c, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    GCloud read(0);
    read.LoadCloudDmis(VtnString::FromUtf8(Path("all.dms").c_str()));
    // This reader gathers the whole file into one cloud, hence 20 + 30 + 40 = 90 points.
    EXPECT_EQ(read.GetNumber(), 90u);
}

TEST_F(ExportTest, CsvSeparatorAndProgressShares)
{
    AddCloud(u"only", 5, 1.0);
    // The same cloud is written twice and the filter number alone picks the separator: 2 for a
    // comma, 3 for a semicolon.
    CmdExportClouds(m_Doc.get()).ExportClouds(Path("comma.csv"), 2);
    CmdExportClouds(m_Doc.get()).ExportClouds(Path("semi.csv"), 3);
    EXPECT_NE(Contents(Path("comma.csv")).find(','), std::string::npos);
    EXPECT_EQ(Contents(Path("comma.csv")).find(';'), std::string::npos);
    EXPECT_NE(Contents(Path("semi.csv")).find(';'), std::string::npos);
    // A share is the part of the total that one object takes: 200 of 300 is 2/3 and 100 of 300 is
    // 1/3.
    const std::vector<float> shares = CmdExportClouds::Shares({200, 100});
    EXPECT_FLOAT_EQ(shares[0], 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(shares[1], 1.0f / 3.0f);
}

TEST_F(ExportTest, UnknownExtensionWritesNothingAndSaysSo)
{
    AddCloud(u"A", 5, 1.0);
    AddMesh(u"M", 2);
    // Filter 1 is a valid choice in both calls, yet the extension in the name decides, so the
    // export is refused instead of falling back to the filter's format.
    CmdExportClouds(m_Doc.get()).ExportClouds(Path("cloud.ply"), 1);
    CmdExportMeshes(m_Doc.get()).ExportMeshes(Path("mesh.3mf"), 1);
    EXPECT_FALSE(std::filesystem::exists(Path("cloud.ply")));
    EXPECT_FALSE(std::filesystem::exists(Path("mesh.3mf")));
    // One box from each command. The selection holds a cloud and a mesh, and the count of two
    // shows that neither command took this for several objects of its own kind.
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_NE(Shown()[0].find("\"ply\""), std::string::npos);
    EXPECT_NE(Shown()[1].find("\"3mf\""), std::string::npos);
}

TEST_F(ExportTest, MeshesToFilesOfTheirOwnReadBack)
{
    AddMesh(u"M1", 3);
    // The offset keeps the two strips apart, and the space in the name has to survive into "partM
    // 2.stl".
    AddMesh(u"M 2", 4, 5.0);
    CmdExportMeshes(m_Doc.get()).ExportMeshes(Path("part.stl"), 1);
    for (const auto& [file, triangles] : {std::pair<const char*, unsigned long>{"partM1.stl", 6},
                                          std::pair<const char*, unsigned long>{"partM 2.stl", 8}}) {
        ASSERT_TRUE(std::filesystem::exists(Path(file))) << file;
        // Readers commonly take a leading "solid" as the mark of an ASCII STL, so the binary
        // header must not begin with that word.
        EXPECT_NE(Contents(Path(file)).rfind("solid", 0), 0u);  // binary
        long suppressed = 0;
        TableSimpleOf<GPolyhedron>* table = GPolyhedron::ReadExplodedPoly(
            VtnString::FromUtf8(Path(file).c_str()), VtnString(), suppressed, nullptr, 4, 0.0f);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ((*table)[0]->m_Triangles.GetCount(), triangles);
        delete (*table)[0];
        delete table;
    }
    // The same name under the ASCII filter, and two meshes into one .msh.
    m_Doc->SelectionClear();
    // With one mesh selected the given name is used unchanged: ascii.stl, with no object name
    // added.
    m_Doc->SelectionInsert(m_Doc->m_GroupMesh->m_Children[0]);
    CmdExportMeshes(m_Doc.get()).ExportMeshes(Path("ascii.stl"), 2);
    EXPECT_EQ(Contents(Path("ascii.stl")).rfind("solid", 0), 0u);
    // The first mesh is still selected, so both go into the next export.
    m_Doc->SelectionInsert(m_Doc->m_GroupMesh->m_Children[1]);
    CmdExportMeshes(m_Doc.get()).ExportMeshes(Path("both.msh"), 12);
    long suppressed = 0;
    TableSimpleOf<GPolyhedron>* table = GPolyhedron::ReadExplodedPoly(
        VtnString::FromUtf8(Path("both.msh").c_str()), VtnString(), suppressed, nullptr, 6, 0.0f);
    ASSERT_NE(table, nullptr);
    // Triangles are summed over whatever meshes the reader returns, so the check does not depend
    // on how the file is split: 6 + 8 = 14.
    unsigned long total = 0;
    for (unsigned long i = 0; i < table->m_Count; ++i) {
        total += (*table)[i]->m_Triangles.GetCount();
        delete (*table)[i];
    }
    delete table;
    EXPECT_EQ(total, 14u);
}

TEST_F(ExportTest, InspectionColoursBakedIntoVrmlWhileTheDocumentKeepsItsValues)
{
    // The vertices carry measured values instead of colours. The export has to write colours made
    // from them into the file and leave the values in the document as they were.
    DPolyhedron* comp = AddMesh(u"Deviation map", 4);
    GPolyhedron* mesh = comp->m_Entity;
    mesh->SetType(1);
    mesh->m_GradientMin = 0.0f;
    mesh->m_GradientMax = 9.0f;
    // Values are looked up by position because the vertices may come back in another order. The
    // coordinates are whole numbers, so they work as exact keys.
    std::map<std::tuple<double, double, double>, float> values;
    for (unsigned long j = 0; j < mesh->m_Vertices.GetCount(); ++j) {
        GVertex1* v = mesh->m_Vertices[j];
        // The remainder keeps the values within 0 to 9, the range given to both the mesh and the
        // colour scale.
        const float value = static_cast<float>(j % 10);
        v->color.SetValue(value);
        values[{v->x, v->y, v->z}] = value;
    }
    comp->m_ColorScale = new ColorGradient();
    comp->m_ColorScale->InitGradient(0.0f, 9.0f);
    comp->m_Representation = REPR_INSPECTION;

    CmdExportMeshes(m_Doc.get()).ExportMeshes(Path("map.wrl"), 13);
    // Type and value are both checked after the export: vertex 3 was given 3 % 10 = 3 and must not
    // have been replaced by a colour.
    EXPECT_EQ(mesh->m_Type, 1);
    EXPECT_FLOAT_EQ(mesh->m_Vertices[3]->color.GetValueF(), 3.0f);
    // VRML node names cannot contain spaces, so the component's name is written with an
    // underscore.
    EXPECT_NE(Contents(Path("map.wrl")).find("Deviation_map"), std::string::npos);

    TableSimpleOf<GPolyhedron>* table =
        GPolyhedron::ReadVrml(VtnString::FromUtf8(Path("map.wrl").c_str()), nullptr);
    ASSERT_NE(table, nullptr);
    GPolyhedron* read = (*table)[0];
    EXPECT_EQ(read->m_Type & GPolyhedron::TypeColours, GPolyhedron::TypeColours);
    ASSERT_EQ(read->m_Vertices.GetCount(), mesh->m_Vertices.GetCount());
    for (unsigned long j = 0; j < read->m_Vertices.GetCount(); ++j) {
        GVertex1* v = read->m_Vertices[j];
        // Rounding brings the coordinates read from the file back to the whole numbers used as
        // keys.
        const auto found = values.find({std::round(v->x), std::round(v->y), std::round(v->z)});
        ASSERT_NE(found, values.end());
        unsigned char want[3], got[3];
        comp->m_ColorScale->GetRGBfromVal(want, found->second);
        v->color.GetRGB(got);
        // VRML stores a colour channel as a fraction from 0 to 1, so the way back to a byte may be
        // off by one.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(got[c], want[c], 1) << "vertex " << j;
    }
    for (unsigned long i = 0; i < table->m_Count; ++i)
        delete (*table)[i];
    delete table;
}

TEST_F(ExportTest, PolylinesAsTextSinglesFirstThenSets)
{
    for (int k = 0; k < 2; ++k) {
        GMultiLine* line = new GMultiLine();
        // The two lines differ only in y, 0 and 1, so the y of the second line read back shows
        // that the order was kept.
        line->InsertLast(GPointDouble(0, k, 0), 0.0f);
        line->InsertLast(GPointDouble(1, k, 0), 0.0f);
        DMultiLine* comp = new DMultiLine(line);
        m_Doc->CompInsertUndo(comp, 0, 0, 0);
        m_Doc->SelectionInsert(comp);
    }
    CmdExportPolylines(m_Doc.get()).ExportPolylines(Path("lines.asc"));
    TableSimpleOf<GMultiLine>* read = GMultiLine::LoadAscii(VtnString::FromUtf8(Path("lines.asc").c_str()), 1);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->m_Count, 2u);
    EXPECT_DOUBLE_EQ((*read)[1]->GetElm(0)->y, 1.0);
    for (unsigned long i = 0; i < read->m_Count; ++i)
        delete (*read)[i];
    delete read;
    CmdExportPolylines(m_Doc.get()).ExportPolylines(Path("lines.igs"));
    // file_size throws if the file does not exist, so this line covers both the existence and the
    // content of the IGES file.
    EXPECT_GT(std::filesystem::file_size(Path("lines.igs")), 0u);
}

}  // namespace

namespace {

TEST_F(ExportTest, MdlHeaderNamedWithoutItsLineEndAndOnlyFromRegularFiles)
{
    const std::string tmp = Path("tmp");
    std::filesystem::create_directory(tmp);
    Write(Path("header.mdl"), "HEADER\r\n");
    // The settings file holds the path of the header file, not the header itself. Both the
    // carriage return and the line feed have to be cut off, or the path would name no file.
    Write(tmp + "/Dorvel.sav", Path("header.mdl") + "\r\n");
    EXPECT_EQ(CmdExportMeshes::ReadMdlHeaderName(tmp), Path("header.mdl"));
    // A settings file that is a link, or that names no regular file, gives no
    // header (and nothing is opened, so a pipe cannot block).
    std::filesystem::rename(tmp + "/Dorvel.sav", Path("real.sav"));
    // The link leads to the same valid content that was accepted above, so the empty result can
    // only come from its being a link.
    std::filesystem::create_symlink(Path("real.sav"), tmp + "/Dorvel.sav");
    EXPECT_EQ(CmdExportMeshes::ReadMdlHeaderName(tmp), "");
    std::filesystem::remove(tmp + "/Dorvel.sav");
    // Opening a pipe for reading waits for a writer, so code that opened it would hang here rather
    // than return a wrong name.
    Run("mkfifo " + Path("pipe"));
    Write(tmp + "/Dorvel.sav", Path("pipe") + "\n");
    EXPECT_EQ(CmdExportMeshes::ReadMdlHeaderName(tmp), "");
    std::filesystem::remove(tmp + "/Dorvel.sav");
    // Now the settings file itself is the pipe, whereas before it was a regular file naming one.
    Run("mkfifo " + tmp + "/Dorvel.sav");
    EXPECT_EQ(CmdExportMeshes::ReadMdlHeaderName(tmp), "");
    EXPECT_EQ(CmdExportMeshes::ReadMdlHeaderName(Path("none")), "");
}

TEST_F(ExportTest, MdlExportAsksForTheKeptHeaderForEachMesh)
{
    AddMesh(u"A", 2);
    AddMesh(u"B", 2, 5.0);
    CmdExportMeshes cmd(m_Doc.get());
    // Makes the command look for Dorvel.sav in the test's own folder.
    cmd.m_TmpDirectory = m_Dir;
    Write(Path("header.mdl"), "HEADER\n");
    Write(Path("Dorvel.sav"), Path("header.mdl") + "\n");
    // Two meshes bring up the header question twice, so two answers are needed. Cancel does not
    // stop the export: both files are expected below.
    m_App.m_Ui.m_Answers = {VTN_IDCANCEL, VTN_IDCANCEL};
    cmd.ExportMeshes(Path("part.mdl"), 14);
    ASSERT_EQ(Shown().size(), 2u);
    EXPECT_EQ(Shown()[0].rfind(Path("header.mdl") + " is the file with the header.", 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(Path("partA.mdl")));
    EXPECT_TRUE(std::filesystem::exists(Path("partB.mdl")));
}

TEST_F(ExportTest, MdlHeaderDeclinedIsChosenInTheFileDialogAndOnlyAsARegularFile)
{
    AddMesh(u"A", 2);
    CmdExportMeshes cmd(m_Doc.get());
    cmd.m_TmpDirectory = m_Dir;
    Write(Path("kept.mdl"), "KEPT\n");
    Write(Path("chosen.mdl"), "CHOSEN\n");
    Write(Path("Dorvel.sav"), Path("kept.mdl") + "\n");
    // The file dialog can return a path that exists but is no regular file; this pipe stands for
    // that case.
    ASSERT_EQ(::mkfifo(Path("pipe.mdl").c_str(), 0600), 0);
    m_App.m_Ui.m_Answers = {VTN_IDNO, VTN_IDNO};
    // Dialog answers are used in the order they are queued: the first export gets the regular
    // file, the second the pipe.
    Script().AnswerFileDialog(IDOK, {Path("chosen.mdl")});
    Script().AnswerFileDialog(IDOK, {Path("pipe.mdl")});
    cmd.ExportMeshes(Path("with.mdl"), 14);
    cmd.ExportMeshes(Path("without.mdl"), 14);
    // Nothing left over proves that declining the kept header opened the dialog in both exports.
    EXPECT_EQ(Script().Unconsumed(), 0u);
    EXPECT_NE(Contents(Path("with.mdl")).find("CHOSEN"), std::string::npos);
    const std::string without = Contents(Path("without.mdl"));
    // A refused header does not cancel the export: the mesh is still written, with neither the
    // chosen text nor the declined one in it.
    EXPECT_FALSE(without.empty());
    EXPECT_EQ(without.find("CHOSEN"), std::string::npos);
    EXPECT_EQ(without.find("KEPT"), std::string::npos);
}

}  // namespace
