/*
 * Composes document files in memory, writes them to a temporary folder and loads them through both
 * overloads of GCloud::LoadQuarn. Small builders return byte strings that nest: entity blocks go
 * into groups, groups into the root group, and File puts the head and the document block around
 * it. The framing is written by hand, while the cloud, mesh and line data come from the program's
 * own SaveInExternalFile. Each test then compares the status code and the entities returned,
 * either as one group or as separate tables. The group lives in the fixture and is replaced by the
 * next group load, so pointers into it must not be kept across loads.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/cloud/QuarnDocument.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/EntityMedium.h"
#include "core/runtime/GGroup.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "support/TempFolderEnvTest.h"

namespace {

// The files are composed field by field here, independently of the reader.
template <class T>
void Put(Bytes& b, T v)
{
    // Copies the value as it lies in memory, so T decides how many bytes the field takes. Callers
    // name T where a literal would otherwise be written as an int.
    const auto* p = reinterpret_cast<const uint8_t*>(&v);
    b.insert(b.end(), p, p + sizeof v);
}

// The list holds copies of its parts, so b = Cat({b, x}) can append to b itself.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes Block(uint16_t type, const Bytes& body, uint8_t blockVersion = 1)
{
    Bytes b;
    // The size field counts its own header of 4 + 1 + 2 bytes as well: a body of 5 bytes is stored
    // with size 12.
    Put<uint32_t>(b, static_cast<uint32_t>(7 + body.size()));
    Put<uint8_t>(b, blockVersion);
    Put<uint16_t>(b, type);
    return Cat({b, body});
}

// Display attributes; version 2 keeps the size as a float.
Bytes Aspect(uint8_t version = 1)
{
    Bytes b;
    Put<uint8_t>(b, version);
    Put<uint8_t>(b, 1);
    for (float f : {0.5f, 0.25f, 1.0f, 1.0f, 1.0f, 0.4f, 0.7f})
        Put(b, f);
    Put<int32_t>(b, 0);
    // Both forms take four bytes, so the attributes are 42 bytes long in either version: 2 + 28 +
    // 12.
    if (version == 1)
        Put<int32_t>(b, 3);
    else
        Put<float>(b, 3.0f);
    Put<int32_t>(b, 1);
    return b;
}

Bytes Doubles(int n)
{
    Bytes b;
    for (int i = 0; i < n; ++i)
        Put<double>(b, i * 0.5);
    return b;
}

// The children must be complete blocks already, since only their number is written in front of
// them. An empty list gives a valid group with count 0.
Bytes Group(const std::vector<Bytes>& children)
{
    // Braces make one byte of value 1, the record version; parentheses would make one byte of
    // value 0.
    Bytes b{1};
    b = Cat({b, Aspect()});
    Put<uint32_t>(b, static_cast<uint32_t>(children.size()));
    for (const Bytes& c : children)
        b = Cat({b, c});
    return Block(2, b);
}

// Point i is (base + i, 2i, -0.5i), so the x of a loaded point tells which cloud it came from and
// its index there.
std::unique_ptr<GCloud> MakeCloud(int n, double base)
{
    auto c = std::make_unique<GCloud>(0);
    for (int i = 0; i < n; ++i)
        c->AddPointInMemory(GPointDouble(base + i, 2.0 * i, -0.5 * i));
    return c;
}

// The saved cloud data goes last, which lets a test cut bytes off its end without touching the
// attributes before it.
Bytes CloudBody(GCloud& cloud, uint8_t version = 1)
{
    EntityMedium m(1u << 16);
    char error[200] = "";
    EXPECT_EQ(cloud.SaveInExternalFile(m.stream, nullptr, error), 0) << error;
    Bytes b{version};
    if (version == 2)
        b.push_back(0);
    return Cat({b, Aspect(2), m.Written()});
}

Bytes CloudBlock(int n, double base = 10.0)
{
    // The temporary cloud lives to the end of this full expression, so CloudBody can still read
    // it.
    return Block(3, CloudBody(*MakeCloud(n, base)));
}

// Builds a tetrahedron. Each edge is used by two faces in opposite directions, so the surface is
// closed and evenly oriented; a changed face list has to keep that.
Bytes MeshBlock()
{
    GPolyhedron mesh;
    const double p[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const int faces[4][3] = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}};
    GVertex1* v[4];
    for (int i = 0; i < 4; ++i) {
        v[i] = new GVertex1(p[i][0], p[i][1], p[i][2]);
        mesh.RegisterVertex(v[i]);
    }
    for (const auto& f : faces) {
        auto* t = new GTriangle1(&mesh, v[f[0]], v[f[1]], v[f[2]]);
        mesh.RegisterTriangle(t);
        // Gives each vertex one triangle that uses it. Later faces overwrite earlier ones, so
        // vertex 0 ends with the fourth face.
        for (GVertex1* c : t->m_Vertex)
            c->m_Triangle = t;
    }
    EntityMedium m(1u << 16);
    char error[200] = "";
    EXPECT_EQ(mesh.SaveInExternalFile(m.stream, nullptr, error), 0) << error;
    return Block(4, Cat({Bytes{1}, Aspect(), m.Written()}));
}

// Line i runs from (i, 0, 0) to (i, 1, 0), and all the lines go into a single block.
Bytes LinesBlock(int lines)
{
    TableSimpleOf<GMultiLine> table;
    for (int i = 0; i < lines; ++i) {
        auto* l = new GMultiLine;
        l->InsertLast(GPointDouble(i, 0, 0), -1.0f);
        l->InsertLast(GPointDouble(i, 1, 0), -1.0f);
        table.RecordNewElm_I(l);
    }
    EntityMedium m(1u << 16);
    EXPECT_EQ(GMultiLine::SaveInExternalFile(table, m.stream, nullptr, nullptr), 0);
    // The table itself is on the stack and must not be deleted, hence 0 here where ~Tables passes
    // 1.
    GMultiLine::DestroyTable(&table, 0);
    return Block(7, Cat({Bytes{1}, Aspect(), Doubles(6), m.Written()}));
}

// The range is a start index and a point count within the cloud of the enclosing patch group. It
// isn't checked here, so tests can pass ranges beyond the end.
Bytes PatchBlock(uint32_t first, uint32_t count)
{
    Bytes b = Cat({Bytes{1}, Aspect(), Doubles(6)});
    Put(b, first);
    Put(b, count);
    return Block(6, b);
}

// The cloud is nested as a complete block of its own, ahead of the patch count. Its x values start
// at 100, so x - 100 is the point index.
Bytes PatchGroupBlock(int points, const std::vector<Bytes>& patches)
{
    Bytes b = Cat({Bytes{1}, CloudBlock(points, 100.0)});
    Put<uint32_t>(b, static_cast<uint32_t>(patches.size()));
    for (const Bytes& p : patches)
        b = Cat({b, p});
    return Block(5, b);
}

// A whole file; the root group starts with the older program's empty first
// group unless the caller gives its own top level.
Bytes File(const std::vector<Bytes>& top, uint8_t version = 1, bool emptyFirst = true, bool matrix = true)
{
    // The head has 9 bytes: the magic at offset 0, the version at 4 and a 32-bit field at 5.
    // Version 2 adds twelve doubles, 96 bytes. Tests that patch single bytes rely on these
    // offsets.
    Bytes head;
    Put<float>(head, 234567.0f);
    Put<uint8_t>(head, version);
    Put<uint32_t>(head, 0);
    if (version == 2 && matrix)
        head = Cat({head, Doubles(12)});
    std::vector<Bytes> children;
    if (emptyFirst)
        children.push_back(Group({}));
    children.insert(children.end(), top.begin(), top.end());
    Bytes doc{1};
    Put<uint32_t>(doc, 0);
    doc = Cat({doc, Doubles(15), Group(children)});
    return Cat({head, Block(1, doc)});
}

// Receives the output tables of LoadQuarn and owns them with their entities. A table left null is
// skipped.
struct Tables {
    TableSimple* clouds = nullptr;
    TableSimple* meshes = nullptr;
    TableSimple* lines = nullptr;
    ~Tables()
    {
        if (clouds) {
            // Element i sits at m_Start + i, not at slot i. The entities go before the table, and
            // the cast picks the class whose destructor runs.
            for (unsigned long i = 0; i < clouds->m_Count; ++i)
                delete static_cast<GCloud*>(clouds->m_Slots[clouds->m_Start + i]);
            delete clouds;
        }
        if (meshes) {
            for (unsigned long i = 0; i < meshes->m_Count; ++i)
                delete static_cast<GPolyhedron*>(meshes->m_Slots[meshes->m_Start + i]);
            delete meshes;
        }
        if (lines) {
            // Each element here is itself a table of polylines, one for each line block loaded.
            for (unsigned long i = 0; i < lines->m_Count; ++i)
                GMultiLine::DestroyTable(static_cast<TableSimple*>(lines->m_Slots[lines->m_Start + i]), 1);
            delete lines;
        }
    }
    GCloud* Cloud(unsigned long i) const { return static_cast<GCloud*>(clouds->m_Slots[clouds->m_Start + i]); }
};

class QuarnFile : public TempFolderEnvTest {
protected:
    // Rewrites the same file by default, so a test can load many variants in turn.
    std::string Write(const Bytes& bytes, const std::string& name = "scan.qrn")
    {
        const std::string path = Path(name);
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        // An empty vector may hand out a null data pointer, so the write is skipped; fopen has
        // already made the zero-length file.
        if (!bytes.empty()) {
            EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        }
        std::fclose(f);
        return path;
    }
    // The group overload's code; its group kept in m_Group.
    long LoadGroup(const Bytes& bytes, long flags)
    {
        // Starts from a non-null marker that must never be dereferenced. A null afterwards
        // therefore proves that LoadQuarn set the pointer itself.
        GGroup* g = reinterpret_cast<GGroup*>(1);
        const long code = GCloud::LoadQuarn(VtnString::FromUtf8(Write(bytes).c_str()), flags, &g, nullptr);
        m_Group.reset(g);
        return code;
    }
    // Expects a fresh Tables for each call, because the pointers in t are handed over as outputs.
    long LoadTables(const Bytes& bytes, long flags, Tables& t)
    {
        return GCloud::LoadQuarn(VtnString::FromUtf8(Write(bytes).c_str()), flags, &t.clouds, &t.meshes, &t.lines,
                                 nullptr);
    }
    // Gives null if the child is not a cloud. The cloud still belongs to m_Group.
    GCloud* CloudAt(unsigned long i) { return dynamic_cast<GCloud*>(m_Group->m_Children[i]); }

    std::unique_ptr<GGroup> m_Group;
};

// Changes a copy, so one good file can serve for many variants; the offset must lie within it.
Bytes WithByte(Bytes b, size_t at, uint8_t value)
{
    b[at] = value;
    return b;
}

}  // namespace

// As the cases show, 1 stands for a file that is not there, 2 for data that is cut short or not a
// document, 3 for a wrong head or structure, and 4 for a block type or version that isn't
// supported. Both overloads must agree on the code.
TEST_F(QuarnFile, StatusCodesAndNothingReturnedOnFailure)
{
    const Bytes good = File({CloudBlock(4)});
    Bytes badChunk = CloudBody(*MakeCloud(4, 0.0));
    // The cut is made before Block adds the size, so the framing stays consistent and only the
    // cloud data inside is too short.
    badChunk.resize(badChunk.size() - 5);
    Bytes notDocument = good;
    // After the 9-byte head come the block's 4-byte size and its version byte, so the low byte of
    // the type is at 14.
    notDocument[9 + 5] = 2;  // the first block's type
    struct Case {
        const char* name;
        Bytes bytes;
        long code;
    } cases[] = {
        {"valid", good, 0},
        {"version 2 with its matrix", File({CloudBlock(4)}, 2), 0},
        {"blocks 8, 10 and 11 skipped", File({Block(8, Bytes(5, 0)), CloudBlock(3), Block(10, {}), Block(11, {9})}), 0},
        {"version 2 without the matrix", File({CloudBlock(4)}, 2, true, false), 2},
        {"first block not a document", notDocument, 2},
        {"cloud chunk cut short", File({Block(3, badChunk)}), 2},
        {"wrong magic", WithByte(good, 0, 0x12), 3},
        {"version 3", WithByte(good, 4, 3), 3},
        {"empty file", Bytes{}, 3},
        {"first top-level record a cloud", File({CloudBlock(4)}, 1, false), 3},
        {"block type 12", File({CloudBlock(4), Block(12, Bytes(3, 7))}), 4},
        {"block version 2", File({CloudBlock(4), Block(3, Bytes(3, 7), 2)}), 4},
        {"cloud record of version 3", File({CloudBlock(2), Block(3, Cat({Bytes{3}, Bytes(40, 0)}))}), 4},
        {"attributes of version 5", File({Block(4, Cat({Bytes{1}, Bytes{5}, Bytes(20, 0)}))}), 4},
        {"type 6 inside a group", File({PatchBlock(0, 1)}), 4},
        {"patch group cloud of version 3", File({Block(5, Cat({Bytes{1}, Block(3, Cat({Bytes{3}, Bytes(30, 0)}))}))}), 4},
        {"patch group without its cloud block", File({Block(5, Cat({Bytes{1}, PatchBlock(0, 1)}))}), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadGroup(c.bytes, 7), c.code);
        // Holds in both directions because each case with code 0 contains at least one cloud.
        EXPECT_EQ(m_Group == nullptr, c.code != 0);
        Tables t;
        EXPECT_EQ(LoadTables(c.bytes, 7, t), c.code);
        if (c.code != 0) {
            EXPECT_EQ(t.clouds, nullptr);
            EXPECT_EQ(t.meshes, nullptr);
            EXPECT_EQ(t.lines, nullptr);
        }
    }
    GGroup* g = nullptr;
    EXPECT_EQ(GCloud::LoadQuarn(VtnString::FromUtf8(Path("missing.qrn").c_str()), 7, &g, nullptr), 1);
    EXPECT_EQ(g, nullptr);
}

// The group levels disappear and file order stays: cloud, mesh, lines, cloud. The flags choose
// what is loaded: 1 clouds, 2 meshes, 4 lines.
TEST_F(QuarnFile, EntitiesOfNestedGroupsComeOutSideBySide)
{
    const Bytes file = File({CloudBlock(5), Group({Group({MeshBlock()}), LinesBlock(3)}), CloudBlock(2, -4.0)});
    ASSERT_EQ(LoadGroup(file, 7), 0);
    ASSERT_EQ(m_Group->m_Children.m_Count, 4u);
    ASSERT_NE(CloudAt(0), nullptr);
    EXPECT_EQ(CloudAt(0)->GetNumber(), 5u);
    EXPECT_NEAR(CloudAt(0)->GetPoint(4).x, 14.0, 1e-4);
    auto* mesh = dynamic_cast<GPolyhedron*>(m_Group->m_Children[1]);
    ASSERT_NE(mesh, nullptr);
    // A line block becomes one group holding its polylines, so it counts as a single child.
    auto* lines = dynamic_cast<GGroup*>(m_Group->m_Children[2]);
    ASSERT_NE(lines, nullptr);
    ASSERT_EQ(lines->m_Children.m_Count, 3u);
    EXPECT_NE(dynamic_cast<GMultiLine*>(lines->m_Children[2]), nullptr);
    ASSERT_NE(CloudAt(3), nullptr);
    EXPECT_NEAR(CloudAt(3)->GetPoint(0).x, -4.0, 1e-4);

    ASSERT_EQ(LoadGroup(file, 2), 0);
    ASSERT_EQ(m_Group->m_Children.m_Count, 1u);
    EXPECT_NE(dynamic_cast<GPolyhedron*>(m_Group->m_Children[0]), nullptr);

    Tables t;
    ASSERT_EQ(LoadTables(file, 7, t), 0);
    ASSERT_NE(t.clouds, nullptr);
    EXPECT_EQ(t.clouds->m_Count, 2u);
    ASSERT_NE(t.meshes, nullptr);
    EXPECT_EQ(t.meshes->m_Count, 1u);
    ASSERT_NE(t.lines, nullptr);
    ASSERT_EQ(t.lines->m_Count, 1u);
    EXPECT_EQ(static_cast<TableSimple*>(t.lines->m_Slots[t.lines->m_Start])->m_Count, 3u);
}

// An empty result is a success with null outputs, so callers can't take code 0 as a promise of a
// group or a table.
TEST_F(QuarnFile, TreeWithoutEntitiesGivesNoOutput)
{
    EXPECT_EQ(LoadGroup(File({}), 7), 0);
    EXPECT_EQ(m_Group, nullptr);
    Tables t;
    EXPECT_EQ(LoadTables(File({}), 7, t), 0);
    EXPECT_EQ(t.clouds, nullptr);
    EXPECT_EQ(t.meshes, nullptr);
    EXPECT_EQ(t.lines, nullptr);
}

// 9 is 1 + 8. In the table overload, 8 keeps only the last cloud; in the group overload the tests
// use it to split patches.
TEST_F(QuarnFile, LastOnlyKeepsTheSecondCloud)
{
    Tables t;
    ASSERT_EQ(LoadTables(File({CloudBlock(3, 1.0), CloudBlock(6, 50.0)}), 9, t), 0);
    ASSERT_NE(t.clouds, nullptr);
    ASSERT_EQ(t.clouds->m_Count, 1u);
    EXPECT_EQ(t.Cloud(0)->GetNumber(), 6u);
    EXPECT_NEAR(t.Cloud(0)->GetPoint(0).x, 50.0, 1e-4);
}

TEST_F(QuarnFile, PatchesSplitIntoCloudsWithRangesClampedToTheCloud)
{
    // The group cloud holds 6 points at x = 100 ... 105.
    const Bytes file = File({PatchGroupBlock(
        6, {PatchBlock(0, 2), PatchBlock(2, 0), PatchBlock(4, 1000), PatchBlock(6, 3), PatchBlock(0xFFFFFFF0u, 0x20)})});
    // Patch (0, 2) gives points 0 and 1, and (4, 1000) is clamped to points 4 and 5. The empty
    // patch and the two that start at or beyond 6 give no cloud. The last one's start plus count
    // wraps to 0x10 in 32 bits.
    ASSERT_EQ(LoadGroup(file, 15), 0);
    ASSERT_EQ(m_Group->m_Children.m_Count, 2u);
    EXPECT_EQ(CloudAt(0)->GetNumber(), 2u);
    EXPECT_NEAR(CloudAt(0)->GetPoint(1).x, 101.0, 1e-4);
    ASSERT_EQ(CloudAt(1)->GetNumber(), 2u);
    EXPECT_NEAR(CloudAt(1)->GetPoint(0).x, 104.0, 1e-4);
    EXPECT_NEAR(CloudAt(1)->GetPoint(1).y, 10.0, 1e-4);

    // Without flag 8 the patches are ignored and the group's cloud comes whole.
    ASSERT_EQ(LoadGroup(file, 7), 0);
    ASSERT_EQ(m_Group->m_Children.m_Count, 1u);
    EXPECT_EQ(CloudAt(0)->GetNumber(), 6u);
}

TEST_F(QuarnFile, PatchGroupWithoutPatchesGetsAnEmptyOne)
{
    const Bytes file = File({PatchGroupBlock(4, {})});
    // With splitting on there is no patch to turn into a cloud, so the load succeeds with no
    // group.
    EXPECT_EQ(LoadGroup(file, 15), 0);
    EXPECT_EQ(m_Group, nullptr);
    ASSERT_EQ(LoadGroup(file, 7), 0);
    ASSERT_EQ(m_Group->m_Children.m_Count, 1u);
    EXPECT_EQ(CloudAt(0)->GetNumber(), 4u);
}

// A hundred extra levels must still load, so MaxDepth can't be lowered much below that; nesting
// beyond the cap ends with code 3.
TEST_F(QuarnFile, GroupNestingIsCapped)
{
    auto nested = [](int depth) {
        Bytes g = Group({CloudBlock(2)});
        for (int i = 0; i < depth; ++i)
            g = Group({g});
        return g;
    };
    ASSERT_EQ(LoadGroup(File({nested(100)}), 1), 0);
    ASSERT_EQ(m_Group->m_Children.m_Count, 1u);
    EXPECT_EQ(CloudAt(0)->GetNumber(), 2u);
    EXPECT_EQ(LoadGroup(File({nested(QuarnDGroup::MaxDepth + 10)}), 1), 3);
    EXPECT_EQ(m_Group, nullptr);
}

TEST_F(QuarnFile, TruncatedAndCorruptFilesFailCleanly)
{
    const Bytes good = File({CloudBlock(4), Group({MeshBlock(), LinesBlock(2)}), PatchGroupBlock(3, {PatchBlock(0, 3)})});
    // Every cut through the headers, then a sample through the bodies.
    for (size_t n = 0; n < good.size(); n += n < 200 ? 1 : 11) {
        const Bytes cut(good.begin(), good.begin() + static_cast<long>(n));
        const long code = LoadGroup(cut, 15);
        // A cut file holds only valid leading bytes, so it never shows an unsupported type or
        // version and code 4 would be wrong.
        EXPECT_TRUE(code == 2 || code == 3) << "cut at " << n << ": " << code;
        EXPECT_EQ(m_Group, nullptr);
    }
    // Bytes set to hostile values: any code, never a crash.
    for (size_t i = 0; i < good.size(); i += i < 200 ? 1 : 19) {
        // The lowest and highest byte values and the lone top bit push sizes, counts and versions
        // to extremes. Code 0 is allowed too, since a byte may already have the value or may not
        // matter.
        for (uint8_t v : {uint8_t(0), uint8_t(0xFF), uint8_t(0x80)}) {
            const long code = LoadGroup(WithByte(good, i, v), 15);
            EXPECT_TRUE(code >= 0 && code <= 4);
        }
    }
}

// A block's size includes its 7 header bytes, so 0 is impossible, and skipping by it would never
// get past the block.
TEST_F(QuarnFile, ZeroLengthBlockToSkipIsAReadingFault)
{
    Bytes zero;
    Put<uint32_t>(zero, 0);
    Put<uint8_t>(zero, 1);
    Put<uint16_t>(zero, 8);
    EXPECT_EQ(LoadGroup(File({zero, CloudBlock(2)}), 7), 3);
}

// A file written by a separate script (tests/data/cloud/make-quarn-fixture.py).
TEST_F(QuarnFile, ReadsAFileWrittenElsewhere)
{
    const VtnString path = VtnString::FromUtf8(VTN_TEST_DATA_DIR "/cloud/quarn-v2-cloud-patches.qrn");
    GGroup* g = nullptr;
    // Calls the loader directly because LoadGroup would write a file of its own. Flag 8 gives the
    // plain cloud and then two patches of 2 and 3 points.
    ASSERT_EQ(GCloud::LoadQuarn(path, 15, &g, nullptr), 0);
    m_Group.reset(g);
    ASSERT_EQ(m_Group->m_Children.m_Count, 3u);
    ASSERT_EQ(CloudAt(0)->GetNumber(), 3u);
    const GPointDoubleCol p = CloudAt(0)->GetPoint(2);
    EXPECT_NEAR(p.x, 1000.0, 1e-4);
    EXPECT_NEAR(p.y, 2001.0, 1e-4);
    EXPECT_NEAR(p.z, 0.5, 1e-4);
    EXPECT_EQ(CloudAt(1)->GetNumber(), 2u);
    ASSERT_EQ(CloudAt(2)->GetNumber(), 3u);
    EXPECT_NEAR(CloudAt(2)->GetPoint(2).z, 8.0, 1e-4);

    Tables t;
    ASSERT_EQ(GCloud::LoadQuarn(path, 7, &t.clouds, &t.meshes, &t.lines, nullptr), 0);
    ASSERT_NE(t.clouds, nullptr);
    EXPECT_EQ(t.clouds->m_Count, 2u);
    // Without splitting, the patch group's cloud comes whole: 2 + 3 = 5 points.
    EXPECT_EQ(t.Cloud(1)->GetNumber(), 5u);
    EXPECT_EQ(t.meshes, nullptr);
}
