/*
 * Checks how polylines are stored: as bare records, as entity chunks, and as sets in .mli files.
 * Each test writes, compares sizes or bytes, and reads the result back. The failure cases then
 * change a single byte or cut the end of data that was just read correctly, so the error can only
 * come from that change.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/EntityMedium.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"
#include "support/TempFolderEnvTest.h"

namespace {

// The negative spacing accepts a point however near the end it lies, so repeated vertices stay in
// the polyline for the record tests. The caller owns the result.
GMultiLine* NewLine(std::initializer_list<GPointDouble> pts, unsigned char type = 0)
{
    GMultiLine* l = new GMultiLine;
    for (const GPointDouble& p : pts)
        l->InsertLast(p, -1.0f);
    l->SetType(type, nullptr, nullptr);
    return l;
}

// Frees the loaded table at the end of the scope, also when a failed ASSERT leaves the test early.
struct Table {
    TableSimpleOf<GMultiLine>* t;
    explicit Table(TableSimpleOf<GMultiLine>* table) : t(table) {}
    ~Table() { GMultiLine::DestroyTable(t, 1); }
};

// Returns only the bytes written, not the whole 65536-byte medium. The check is an EXPECT because
// ASSERT macros cannot be used in a function that returns a value.
Bytes Record(GMultiLine& l)
{
    EntityMedium m(1u << 16);
    EXPECT_EQ(l.SaveInExternalFile(m.stream, nullptr, nullptr), 0);
    return m.Written();
}

class GMultiLineFiles : public TempFolderEnvTest {};

}  // namespace

TEST(GMultiLineStream, RecordsOfEachVersion)
{
    std::unique_ptr<GMultiLine> plain(NewLine({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}));
    // Each vertex takes 24 bytes, its three doubles, which makes 105 bytes in all.
    EXPECT_EQ(Record(*plain).size(), 9u + 4 * 24);
    // Version 1: consecutive repeats merge, a last point equal to the first closes.
    std::unique_ptr<GMultiLine> twice(NewLine({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}));
    EntityMedium m1(Record(*twice));
    GMultiLine back;
    ASSERT_EQ(back.LoadFromExternalFile2(m1.stream, nullptr, nullptr), 0);
    EXPECT_EQ(back.GetNumber(), 4u);
    EXPECT_TRUE(back.IsClosed());

    std::unique_ptr<GMultiLine> typed(NewLine({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, 0}}, 1));
    typed->GetElm(1)->color.SetValue(2.5f);
    typed->VectorAttach(2, GVector3(0, 0, 1));
    const Bytes rec = Record(*typed);
    // A vertex takes 29 bytes here, and the one with an attached vector 24 more for three doubles:
    // 10 + 87 + 53 = 150.
    EXPECT_EQ(rec.size(), 10u + 3 * 29 + 53);
    EntityMedium m2(rec);
    ASSERT_EQ(back.LoadFromExternalFile2(m2.stream, nullptr, nullptr), 0);
    // The repeated vertex survives in this version. back still held four vertices from the load
    // before, so the count also shows that loading replaces them.
    EXPECT_EQ(back.GetNumber(), 4u);
    EXPECT_EQ(back.GetType(), 1);
    EXPECT_EQ(back.GetElm(1)->color.GetValueF(), 2.5f);
    ASSERT_NE(GMultiLine::AttachedVector(*back.GetElm(2)), nullptr);
    // Closed because its last vertex repeats its first exactly.
    EXPECT_TRUE(back.IsClosed());

    Bytes bad = rec;
    bad[0] = 3;
    EntityMedium m3(bad);
    EXPECT_THROW(back.LoadFromExternalFile2(m3.stream, nullptr, nullptr), E_VersionFormat);
    bad = rec;
    bad[2] = 0x7F;
    EntityMedium m4(bad);
    EXPECT_THROW(back.LoadFromExternalFile2(m4.stream, nullptr, nullptr), E_UnknownFormat);
    // A record cut short is reported by the return value, whereas the wrong bytes above raise
    // exceptions.
    EntityMedium m5(Bytes(rec.begin(), rec.end() - 3));
    char error[256] = "";
    EXPECT_EQ(back.LoadFromExternalFile2(m5.stream, nullptr, error), 1);
}

TEST(GMultiLineStream, TheChunkRoundTripsAndUnknownVersionsAreSkipped)
{
    std::unique_ptr<GMultiLine> l(NewLine({{0, 0, 0}, {1, 2, 3}, {4, 5, 6}}, 2));
    const Bytes bytes = SaveEntity(*l);
    ReadBack back = ReadEntity(bytes);
    ASSERT_EQ(back.result, 0) << back.error;
    EXPECT_EQ(back.type, GMultiLine::ChunkType);
    GMultiLine* read = dynamic_cast<GMultiLine*>(back.entity.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetNumber(), 3u);
    // Saving again must give identical bytes, which covers fields that the vertex count does not
    // show.
    EXPECT_EQ(SaveEntity(*read), bytes);
    Bytes later = bytes;
    later[BinChunk::HeaderSize + 1] = 2;
    // The intact chunk behind the changed one shows that skipping leaves the stream exactly at the
    // next header.
    later.insert(later.end(), bytes.begin(), bytes.end());
    EntityMedium m(later);
    long type = 0;
    GComp* e = nullptr;
    EXPECT_EQ(GComp::BinReadComp(m.stream, type, e, nullptr, nullptr), 3);
    delete e;
    EXPECT_EQ(GComp::BinReadComp(m.stream, type, e, nullptr, nullptr), 0);
    ASSERT_NE(dynamic_cast<GMultiLine*>(e), nullptr);
    delete e;
}

TEST_F(GMultiLineFiles, PolylineSetsRoundTripThroughMliFiles)
{
    TableSimpleOf<GMultiLine> lines;
    std::unique_ptr<GMultiLine> a(NewLine({{1, 2, 3}, {4, 5, 6}})), b(NewLine({{-1, 0, 7}, {2, 2, 2}, {9, 8, 7}}));
    lines.RecordNewElm_I(a.get(), 0);
    lines.RecordNewElm_I(b.get(), 0);
    const std::string file = Path("set.mli");
    ASSERT_EQ(GMultiLine::SaveMliTable(lines, VtnString::FromUtf8(file.c_str()), nullptr), 0);
    // 988 fixed bytes, a 4-byte vertex count for each polyline and 24 bytes for each of the 5
    // vertices: 1116.
    EXPECT_EQ(std::filesystem::file_size(file), 988u + 2 * 4 + 5 * 24);
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    int32_t d = 0;
    double s = 0;
    // Both values are taken from the file itself, so the checks below hold for whatever offset and
    // scale it carries. memcpy avoids reading through a misaligned pointer.
    std::memcpy(&d, &bytes[972], 4);
    std::memcpy(&s, &bytes[976], 8);
    int32_t count = 0, first = 0;
    std::memcpy(&count, &bytes[984], 4);
    std::memcpy(&first, &bytes[988], 4);
    EXPECT_EQ(count, 2 + d);
    EXPECT_EQ(first, 2 + d);
    double x2 = 0;
    // Offset 992 is past the first polyline's count, and 24 more skip its first vertex, so this is
    // the x of (4, 5, 6), stored as 4 * 2 * s.
    std::memcpy(&x2, &bytes[992 + 24], 8);
    EXPECT_DOUBLE_EQ(x2, 4 * 2 * s);
    Table back(GMultiLine::LoadMliTable(VtnString::FromUtf8(file.c_str()), nullptr));
    ASSERT_EQ(back.t->m_Count, 2u);
    ASSERT_EQ((*back.t)[1]->GetNumber(), 3u);
    EXPECT_NEAR((*back.t)[1]->GetElm(2)->y, 8.0, 1e-9);

    // A header word other than 1 is refused; a cut file ends early; the
    // file is closed on every path (it can be removed and rewritten).
    bytes[960] = 2;
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded.
    std::ofstream(Path("bad.mli"), std::ios::binary).write(bytes.data(), long(bytes.size()));
    EXPECT_THROW(GMultiLine::LoadMliTable(VtnString::FromUtf8(Path("bad.mli").c_str()), nullptr), E_UnknownFormat);
    bytes[960] = 1;
    // 30 bytes are more than one vertex, so the last polyline has fewer vertices than its count
    // announces.
    std::ofstream(Path("cut.mli"), std::ios::binary).write(bytes.data(), long(bytes.size() - 30));
    EXPECT_THROW(GMultiLine::LoadMliTable(VtnString::FromUtf8(Path("cut.mli").c_str()), nullptr), E_PrematureEOF);
    EXPECT_THROW(GMultiLine::LoadMliTable(VtnString::FromUtf8(Path("none.mli").c_str()), nullptr),
                 E_ImpossibleToOpenFile);
    TableSimpleOf<GMultiLine> empty;
    // Saving over the earlier file must also shorten it, hence the exact size.
    ASSERT_EQ(GMultiLine::SaveMliTable(empty, VtnString::FromUtf8(file.c_str()), nullptr), 0);
    EXPECT_EQ(std::filesystem::file_size(file), 988u);
}
