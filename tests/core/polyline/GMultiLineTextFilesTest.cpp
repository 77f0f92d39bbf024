/*
 * Checks the ASCII, DXF and IGES forms of polylines. Files written by the code under test are
 * judged by something other than its own loader: raw bytes for ASCII, dxflib for DXF, and fixed
 * columns for IGES. ASCII and DXF files are then loaded back as well. Inputs for the loaders are
 * written into the temporary folder or taken from the test data, and the loaded tables are freed
 * by a scope guard.
 */
#include <gtest/gtest.h>

#include <dl_creationadapter.h>
#include <dl_dxf.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"
#include "support/TempFolderEnvTest.h"

namespace {

// Owns a loaded table until the end of the scope. Indexing needs a table that is not null and an
// index below its count.
struct Table {
    TableSimpleOf<GMultiLine>* t;
    explicit Table(TableSimpleOf<GMultiLine>* table) : t(table) {}
    ~Table() { GMultiLine::DestroyTable(t, 1); }
    GMultiLine& operator[](unsigned long i) const { return *(*t)[i]; }
};

// The caller owns the result. Tests keep it in a unique_ptr that outlives the table, which
// receives only the raw pointer.
GMultiLine* NewLine(std::initializer_list<GPointDouble> pts)
{
    GMultiLine* l = new GMultiLine;
    for (const GPointDouble& p : pts)
        l->InsertLast(p, 0.0f);
    return l;
}

VtnString Name(const std::string& path) { return VtnString::FromUtf8(path.c_str()); }

std::string DataFile(const char* name) { return std::string(VTN_TEST_DATA_DIR) + "/cloud/" + name; }

// Collects the vertices of every polyline as dxflib reads them.
struct DxfCollector : DL_CreationAdapter {
    // Entry i here and entry i of layers belong to the same polyline, as addPolyline extends both
    // together.
    std::vector<std::vector<GPointDouble>> lines;
    std::vector<std::string> layers;
    void addPolyline(const DL_PolylineData&) override
    {
        lines.emplace_back();
        layers.push_back(getAttributes().getLayer());
    }
    // Relies on dxflib announcing a polyline before its vertices; back() needs at least one entry.
    void addVertex(const DL_VertexData& v) override { lines.back().emplace_back(v.x, v.y, v.z); }
};

class GMultiLineText : public TempFolderEnvTest {
protected:
    // Replaces an existing file of that name. The temporary stream closes with the statement, so
    // the text is on disk when a loader opens it.
    void Write(const std::string& name, const std::string& text) { std::ofstream(Path(name)) << text; }
};

}  // namespace

TEST_F(GMultiLineText, AsciiFilesRoundTripAndCloseOnRequest)
{
    Write("a.txt", "D\n0 0 0\n1 0 0\n1 1 0\nF\n");
    Table open(GMultiLine::LoadAscii(Name(Path("a.txt")), 1));
    ASSERT_EQ(open.t->m_Count, 1u);
    EXPECT_EQ(open[0].GetNumber(), 3u);
    // The flag 0 asks for closing, which appends a fourth vertex equal to the first; with 1 the
    // three points stay open.
    Table closed(GMultiLine::LoadAscii(Name(Path("a.txt")), 0));
    EXPECT_EQ(closed[0].GetNumber(), 4u);
    EXPECT_TRUE(closed[0].IsClosed());
    ASSERT_EQ(GMultiLine::SaveAscTable(*closed.t, Name(Path("b.txt")), nullptr), 0);
    // Binary mode keeps the carriage returns, which the next check looks for.
    std::ifstream in(Path("b.txt"), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text.substr(0, 3), "D\r\n");
    Table again(GMultiLine::LoadAscii(Name(Path("b.txt")), 1));
    // The closing vertex was written as a point of its own, so it comes back without a request to
    // close.
    EXPECT_EQ(again[0].GetNumber(), 4u);

    // Commas are blanks: "1,5 2,5 3,5" is the point (1, 5, 2).
    Write("c.txt", "1,5 2,5 3,5\n4 4 4\n");
    Table comma(GMultiLine::LoadAscii(Name(Path("c.txt")), 1));
    EXPECT_EQ(comma[0].GetElm(0)->y, 5.0);
    EXPECT_EQ(comma[0].GetElm(0)->z, 2.0);
    // Blocks of a single vertex give no polyline, and the answer is then null instead of an empty
    // table. The 30 blank lines, out of 36, must not count as syntax errors.
    Write("one.txt", "D\n1 1 1\nF\n" + std::string(30, '\n') + "D\n2 2 2\nF\n");
    EXPECT_EQ(GMultiLine::LoadAscii(Name(Path("one.txt")), 1), nullptr);
}

TEST_F(GMultiLineText, AsciiBadLinesAreCountedAgainstTheLines)
{
    // Of 100 lines, 11 bad ones must fail and 5 must pass; the exact limit between them is not
    // tested.
    for (const auto& [badLines, fails] : {std::pair{11, true}, std::pair{5, false}}) {
        std::ostringstream s;
        // The bad lines come first, so the passing case has to get through a start made of nothing
        // else. The good points alternate, so neighbours never coincide.
        for (int i = 0; i < 100; ++i)
            s << (i < badLines ? "7\n" : (i % 2 ? "1 2 3\n" : "4 5 6\n"));
        Write("bad.txt", s.str());
        if (fails) {
            // A plain EXPECT_THROW would not give access to the message, which must contain the
            // digit 1.
            try {
                GMultiLine::LoadAscii(Name(Path("bad.txt")), 1);
                ADD_FAILURE() << "no error";
            } catch (const E_SyntaxError& e) {
                EXPECT_NE(std::string(e.m_Message).find("1"), std::string::npos) << e.m_Message;
            }
        } else {
            Table t(GMultiLine::LoadAscii(Name(Path("bad.txt")), 1));
            EXPECT_NE(t.t, nullptr);
        }
    }
}

TEST_F(GMultiLineText, TheSystemsDxfIsReadByAnIndependentReaderAndBack)
{
    // The tables are nested: groups holds one table for each group, and a group's index becomes
    // the layer name of its polylines.
    TableSimple group0, group1, groups;
    std::unique_ptr<GMultiLine> a(NewLine({{0, 0, 0}, {1.5, 0, 0}, {1.5, 2.25, 0}, {0, 0, 0}}));
    std::unique_ptr<GMultiLine> b(NewLine({{-1, -2, -3}, {4, 5, 6}}));
    group0.RecordNewElm_I(a.get(), 0);
    group1.RecordNewElm_I(b.get(), 0);
    groups.RecordNewElm_I(&group0, 0);
    groups.RecordNewElm_I(&group1, 0);
    const std::string file = Path("out.dxf");
    ASSERT_EQ(GMultiLine::SaveDxfTable(groups, 1, Name(file), nullptr), 0);
    DxfCollector collector;
    DL_Dxf dxf;
    ASSERT_TRUE(dxf.in(file, &collector));
    ASSERT_EQ(collector.lines.size(), 2u);
    EXPECT_EQ(collector.layers[0], "0");
    EXPECT_EQ(collector.layers[1], "1");
    // The closed polyline is written with its repeated last vertex, so the independent reader sees
    // four.
    ASSERT_EQ(collector.lines[0].size(), 4u);
    EXPECT_DOUBLE_EQ(collector.lines[0][2].y, 2.25);
    EXPECT_DOUBLE_EQ(collector.lines[1][0].z, -3);

    Table back(GMultiLine::LoadDXF(Name(file)));
    ASSERT_EQ(back.t->m_Count, 2u);
    EXPECT_EQ(back[0].GetNumber(), 4u);
    EXPECT_TRUE(back[0].IsClosed());
    EXPECT_NEAR(back[1].GetElm(1)->y, 5.0, 1e-6);
}

TEST_F(GMultiLineText, ADxfOfAnotherToolGivesItsPolylines)
{
    Table t(GMultiLine::LoadDXF(Name(DataFile("entities.dxf"))));
    ASSERT_EQ(t.t->m_Count, 4u);
    EXPECT_EQ(t[0].GetNumber(), 2u);  // LINE
    EXPECT_EQ(t[1].GetNumber(), 1u);  // POINT
    // The closed 2D polyline at elevation 5 seen from below: (x, y) at (-x, y, -5).
    const GMultiLine& flat = t[2];
    ASSERT_EQ(flat.GetNumber(), 4u);
    EXPECT_TRUE(flat.IsClosed());
    // A view direction of (0, 0, -1) turns the x axis round and keeps y, so (2, 1) at elevation 5
    // becomes (-2, 1, -5).
    EXPECT_NEAR(flat.GetElm(1)->x, -2.0, 1e-12);
    EXPECT_NEAR(flat.GetElm(1)->y, 1.0, 1e-12);
    EXPECT_NEAR(flat.GetElm(1)->z, -5.0, 1e-12);
    EXPECT_EQ(t[3].GetNumber(), 3u);
    EXPECT_EQ(t[3].GetElm(2)->z, 3.0);
}

TEST_F(GMultiLineText, BadDxfFilesRaiseTheirErrors)
{
    // With no ENTITIES section, the search for one runs to the end of the file.
    Write("noent.dxf", "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nEOF\n");
    EXPECT_THROW(GMultiLine::LoadDXF(Name(Path("noent.dxf"))), E_PrematureEOF);
    // Code 66 announces vertices, but a LINE follows where a VERTEX or SEQEND is due.
    Write("stray.dxf", "0\nSECTION\n2\nENTITIES\n0\nPOLYLINE\n66\n1\n10\n0\n20\n0\n30\n0\n70\n8\n0\nLINE\n0\nENDSEC\n");
    EXPECT_THROW(GMultiLine::LoadDXF(Name(Path("stray.dxf"))), E_SyntaxError);
    // The file ends after group code 10, before the value that has to follow it.
    Write("cut.dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n10");
    EXPECT_THROW(GMultiLine::LoadDXF(Name(Path("cut.dxf"))), E_FileError);
    EXPECT_THROW(GMultiLine::LoadDXF(Name(Path("missing.dxf"))), E_ImpossibleToOpenFile);
    std::unique_ptr<GMultiLine> l(NewLine({{0, 0, 0}, {1, 0, 0}}));
    EXPECT_THROW(l->SaveDxf(Name(Path("no/such/folder.dxf"))), E_ImpossibleToOpenFile);
}

TEST_F(GMultiLineText, IgesFilesHaveTheirRecordCounts)
{
    TableSimple lines;
    std::unique_ptr<GMultiLine> l(NewLine({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
    std::unique_ptr<GMultiLine> lone(NewLine({{5, 5, 5}}));
    lines.RecordNewElm_I(l.get(), 0);
    lines.RecordNewElm_I(lone.get(), 0);
    const std::string file = Path("s.igs");
    ASSERT_EQ(GMultiLine::SaveIgesTable(lines, 0, 2, Name(file), nullptr), 0);
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> records;
    for (std::string r; std::getline(in, r);)
        records.push_back(r);
    // The global section names the file, so its length follows the
    // temporary folder's path.
    size_t g = 0;
    // The section letter stands in column 73, index 72. The length test comes first so that a
    // short record is not read past its end.
    for (const std::string& r : records)
        g += r.size() > 72 && r[72] == 'G';
    ASSERT_GE(g, 1u);
    // Two start records, the global ones, two directory records for each of two entities, five
    // parameter records and the terminate record. The parameters are one record for the 406
    // entity, a header and three vertices, so the lone vertex gives no entity.
    ASSERT_EQ(records.size(), 2u + g + 4 + 5 + 1);
    for (const std::string& r : records) {
        // 80 columns and the carriage return; getline has already taken the line feed.
        ASSERT_EQ(r.size(), 81u) << r;
        EXPECT_EQ(r.back(), '\r');
    }
    char terminate[40];
    std::snprintf(terminate, sizeof terminate, "S      2G%7zuD      4P      5", g);
    EXPECT_EQ(records.back().substr(0, 32), terminate);
    EXPECT_EQ(records[2 + g + 4].substr(0, 12), "406,2,0,1H0;");
    // The fourth parameter record, after the 406 entity, the polyline header and the first vertex.
    EXPECT_EQ(records[2 + g + 7].substr(0, 19), "1.0,0.0,0.0,       ");
}

TEST_F(GMultiLineText, IgesVertexRecordsTooLongForOneRecordContinue)
{
    // From the fiftieth entity on the number field takes three digits and
    // a vertex of three 22-character reals no longer fits in one record.
    TableSimple lines;
    std::vector<std::unique_ptr<GMultiLine>> keep;
    // Written out, this value has 22 characters, so three with their delimiters need 3 * 23 = 69,
    // one more than the 68 columns available.
    const double v = -1.23456789012345e-300;
    for (int i = 0; i < 60; ++i) {
        keep.emplace_back(NewLine({{v, v, v}, {1, 2, 3}}));
        lines.RecordNewElm_I(keep.back().get(), 0);
    }
    const std::string file = Path("long.igs");
    ASSERT_EQ(GMultiLine::SaveIgesTable(lines, 0, 2, Name(file), nullptr), 0);
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> p, d;
    std::string term;
    for (std::string r; std::getline(in, r);) {
        if (r[72] == 'P')
            p.push_back(r);
        if (r[72] == 'D')
            d.push_back(r);
        if (r[72] == 'T')
            term = r;
    }
    char expected[16];
    // The terminate record must state the number of parameter records actually found,
    // continuations included.
    std::snprintf(expected, sizeof expected, "P%7zu", p.size());
    EXPECT_EQ(term.substr(24, 8), expected);
    // The last polyline: header record, a vertex over two records, a vertex.
    const std::string& lastDir = d[d.size() - 1];
    // Columns 25 to 32 of an entity's second directory record hold its parameter record count;
    // atoi skips the leading blanks.
    EXPECT_EQ(std::atoi(lastDir.substr(24, 8).c_str()), 4);
    // Only the first 68 columns are joined, as the rest of each record holds numbering and the
    // section letter.
    const std::string joined = p[p.size() - 3].substr(0, 68) + p[p.size() - 2].substr(0, 68);
    EXPECT_NE(joined.find("-1.23456789012345E-300,-1.23456789012345E-300,-1.23456789012345E-300,"),
              std::string::npos)
        << joined;
    EXPECT_EQ(p.back().substr(0, 12), "1.0,2.0,3.0;");
}
