/*
 * Checks the tables that turn a file extension and a filter number into a reader or a writer,
 * together with the path and text helpers the file commands use. The functions under test take
 * plain values and return plain values, so no document or user interface is set up. The filter
 * lists are tested along with the dispatch because a filter number is a row of such a list counted
 * from 1, so moving a row changes which format is chosen.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/files/VtnFileDispatch.h"
#include "app/files/VtnFilePath.h"
#include "app/files/VtnFileStrings.h"
#include "platform/ui/VtnFileFilter.h"

namespace {

TEST(FileDispatch, CloudFilterListHasNineteenRowsAscFirst)
{
    const VtnFileFilter filter(VtnFileString(135).ToUtf8());
    ASSERT_EQ(filter.Count(), 19u);
    EXPECT_EQ(filter.Entries()[0].patterns.front(), "*.asc");
    // Row index 18 is filter number 19, the catch-all row; the cases of the next test use the same
    // numbering.
    EXPECT_EQ(filter.Entries()[18].patterns.front(), "*.*");
    EXPECT_EQ(VtnFileFilter(VtnFileString(170).ToUtf8()).Count(), 14u);
    EXPECT_EQ(VtnFileFilter(VtnFileString(159).ToUtf8()).Count(), 10u);
    EXPECT_EQ(VtnFileFilter(VtnFileString(166).ToUtf8()).Count(), 6u);
}

TEST(FileDispatch, CloudReaderByExtensionAndFilter)
{
    // Extensions are matched without regard to case. The filter matters where one extension covers
    // several formats: csv is Cslm under 12, AsciiNXYZ under 13 and plain text under 0, 1 and 19;
    // 3pi is read with its pose under 4 and without it under 0, 1 and 3. An extension with no
    // reader of its own, such as "scan", is read as text.
    struct Case {
        const char* ext;
        int filter;
        CloudReader reader;
    } cases[] = {
        {"ASC", 12, CloudReader::Ascii},        {"csv", 1, CloudReader::Ascii},
        {"csv", 12, CloudReader::Cslm},         {"CSV", 13, CloudReader::AsciiNXYZ},
        {"csv", 19, CloudReader::Ascii},        {"csv", 0, CloudReader::Ascii},
        {"3pi", 3, CloudReader::Pts3PINoPose},  {"3PI", 4, CloudReader::Pts3PIPose},
        {"3pi", 1, CloudReader::Pts3PINoPose},  {"3pi", 0, CloudReader::Pts3PINoPose},
        {"rmr", 10, CloudReader::Ascii},        {"dms", 10, CloudReader::Dmis},
        {"nsd", 6, CloudReader::Nsd},           {"cdm", 1, CloudReader::Vivid},
        {"cdk", 16, CloudReader::Cdk},          {"qrn", 11, CloudReader::Quarn},
        {"pts", 2, CloudReader::Pts},           {"ac", 17, CloudReader::Steinbichler},
        {"ac", 18, CloudReader::Steinbichler},  {"SWB", 15, CloudReader::Swb},
        {"swl", 15, CloudReader::Swl},          {"xyz", 1, CloudReader::Ascii},
        {"stl", 5, CloudReader::Stl},           {"iso", 7, CloudReader::Iso},
        {"dxf", 8, CloudReader::Dxf},           {"raw", 9, CloudReader::Raw},
        {"scan", 0, CloudReader::Ascii},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VtnCloudReaderFor(c.ext, c.filter), c.reader) << c.ext << " under " << c.filter;
}

TEST(FileDispatch, MeshAndPolylineReaders)
{
    EXPECT_EQ(VtnMeshReaderFor("STL"), MeshReader::Stl);
    EXPECT_EQ(VtnMeshReaderFor("iv"), MeshReader::Vrml);
    EXPECT_EQ(VtnMeshReaderFor("Wrl"), MeshReader::Vrml);
    EXPECT_EQ(VtnMeshReaderFor("poly"), MeshReader::Poly);
    // The defaults differ: an unknown mesh extension has no reader, while an unknown polyline
    // extension is read as text.
    EXPECT_EQ(VtnMeshReaderFor("asc"), MeshReader::None);
    EXPECT_EQ(VtnPolylineReaderFor("DXF"), PolylineReader::Dxf);
    EXPECT_EQ(VtnPolylineReaderFor("mli"), PolylineReader::Mli);
    EXPECT_EQ(VtnPolylineReaderFor("txt"), PolylineReader::Ascii);
    EXPECT_EQ(VtnPolylineReaderFor("noext"), PolylineReader::Ascii);
}

TEST(FileDispatch, MeshWritersOfTheFourteenFilters)
{
    const VtnFileFilter filter(VtnFileString(170).ToUtf8());
    const MeshWriter expected[14] = {MeshWriter::StlBin,      MeshWriter::StlAscii,   MeshWriter::Pbi,
                                     MeshWriter::Dxf3DFace,   MeshWriter::Poly,       MeshWriter::VerticesAsc,
                                     MeshWriter::DxfPolyface, MeshWriter::Unv,        MeshWriter::ObjOneFile,
                                     MeshWriter::ObjPerMesh,  MeshWriter::Step,       MeshWriter::Msh,
                                     MeshWriter::Vrml,        MeshWriter::Mdl};
    // f counts from 1 as the dialog does, so its writer stands at expected[f - 1].
    for (int f = 1; f <= 14; ++f)
        EXPECT_EQ(VtnMeshWriterFor(filter.ExtensionOf(f), f), expected[f - 1]) << "filter " << f;
    // A name typed with another filter's extension: the extension decides,
    // the filter only between the two STL and the two DXF writers.
    EXPECT_EQ(VtnMeshWriterFor("stl", 5), MeshWriter::StlAscii);
    // With a filter that belongs to another format the choice is fixed: stl under 5 becomes ASCII
    // and dxf under 1 becomes polyface.
    EXPECT_EQ(VtnMeshWriterFor("dxf", 1), MeshWriter::DxfPolyface);
    EXPECT_EQ(VtnMeshWriterFor("xyz", 1), MeshWriter::None);
    // Tells whether several meshes share one file or are written to files of their own.
    EXPECT_TRUE(VtnMeshWriterOneFile("MSH"));
    EXPECT_TRUE(VtnMeshWriterOneFile("vrml"));
    EXPECT_FALSE(VtnMeshWriterOneFile("stl"));
}

TEST(FileDispatch, CsvSeparatorByFilter)
{
    EXPECT_EQ(VtnCloudSeparatorFor(CloudWriter::Csv, 2), ',');
    EXPECT_EQ(VtnCloudSeparatorFor(CloudWriter::Csv, 3), ';');
    // Filter 2 is the one that gives a comma here; csv under filter 1 gets the semicolon, as under
    // 3.
    EXPECT_EQ(VtnCloudSeparatorFor(CloudWriter::Csv, 1), ';');
    // The filter has no effect on the text writer, which separates with a space even under 2.
    EXPECT_EQ(VtnCloudSeparatorFor(CloudWriter::Ascii, 2), ' ');
    EXPECT_TRUE(VtnCloudWriterOneFile(VtnCloudWriterFor("PTS")));
    EXPECT_TRUE(VtnCloudWriterOneFile(VtnCloudWriterFor("dms")));
    EXPECT_FALSE(VtnCloudWriterOneFile(VtnCloudWriterFor("asc")));
    EXPECT_EQ(VtnCloudWriterFor("ply"), CloudWriter::None);
    EXPECT_EQ(VtnPolylineWriterFor("IGS"), PolylineWriter::Iges);
}

TEST(FilePath, PartsAndObjectFiles)
{
    // The last dot splits the name, so "scan.v2.asc" has the extension "asc" and the base
    // "scan.v2".
    const VtnFilePath p("/out/dir/scan.v2.asc");
    EXPECT_EQ(p.m_Folder, "/out/dir");
    EXPECT_EQ(p.m_FileName, "scan.v2.asc");
    EXPECT_EQ(p.m_Ext, "asc");
    EXPECT_EQ(p.m_Base, "scan.v2");
    EXPECT_EQ(p.ObjectFile("B/1"), "/out/dir/scan.v2B1.asc");
    // Characters that are not allowed in file names are removed and not replaced: the colon, star,
    // question mark, quote, angle brackets, bar and backslash go, the space stays, and "M 2"
    // remains.
    EXPECT_EQ(p.ObjectFile("M 2:*?\"<>|\\"), "/out/dir/scan.v2M 2.asc");
    const VtnFilePath bare("/out/README");
    // Without a dot the whole name counts as the extension and the base is empty, so code that
    // joins base and object name must expect an empty base.
    EXPECT_EQ(bare.m_Ext, "README");
    EXPECT_EQ(bare.m_Base, "");
}

TEST(FileStrings, FormatFillsDirectivesInOrder)
{
    EXPECT_EQ(VtnFileFormat(VtnFileString(357), {"a.xyz", "9"}).ToUtf8(),
              "a.xyz contains only 9 points !\nWould you like to create single point(s) ?");
    // Values are put in as given, whatever the directive says: "%5.2f" with "1" yields "1", not a
    // padded "1.00". "%%" becomes a percent sign and uses up no value.
    EXPECT_EQ(VtnFileFormat(VtnString("%5.2f%% of %s"), {"1", "x"}).ToUtf8(), "1% of x");
}

}  // namespace
