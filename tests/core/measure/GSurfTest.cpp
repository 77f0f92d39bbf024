// The surface set's material block and projection onto its faces, and a
// surface set as the reference of a best fit.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/measure/GSurf.h"
#include "core/measure/GWire.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/Matrix3x4.h"
#include "tests/core/mesh/TopologyTestMeshes.h"
#include "tests/core/runtime/EntityMedium.h"

namespace {

// Builds a flat grid of n x n unit cells and moves it by dx along x and dz along z. The caller
// owns the result; in the tests it goes straight into a set's Faces group.
GPolyhedron* Face(int n, double dx, double dz)
{
    topotest::Mesh m;
    topotest::Grid(m, n);
    GPolyhedron* poly = m.poly;
    // Taking the pointer out of the helper lets the mesh outlive m, which goes out of scope on
    // return.
    m.poly = nullptr;
    *poly += GVector3(dx, 0.0, dz);
    return poly;
}

}  // namespace

// A size of 0 only asks for the current block, which is null until one is made. Any other size
// used here gives a block whose first word, the payload length, is 0.
TEST(GSurf, GetMatDefGivesTheBlockOrANewOneWithAZeroLength)
{
    GSurf set;
    EXPECT_EQ(set.GetMatDef(0), nullptr);
    uint32_t* block = set.GetMatDef(16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block[0], 0u);
    EXPECT_EQ(set.GetMatDef(0), block);
    // A copy made before the caller fills the block reads only its length word.
    std::unique_ptr<GSurf> copy(dynamic_cast<GSurf*>(set.GetCopy()));
    ASSERT_NE(copy->GetMatDef(0), nullptr);
    EXPECT_EQ(copy->GetMatDef(0)[0], 0u);
    // The first word counts payload bytes only: 4 for the word plus 8 for the text use 12 of the
    // 16 bytes asked for.
    block[0] = 8;
    std::memcpy(block + 1, "payload!", 8);
    EXPECT_EQ(set.GetMatDef(0)[0], 8u);
    // Asking for a size again drops the old content: the length was 8 and now reads 0.
    uint32_t* small = set.GetMatDef(1);  // still room for the length word
    EXPECT_EQ(small[0], 0u);
}

// The grids cover x 0 to 2 at z 0 and x 10 to 12 at z 1, so the height of the projected point
// tells which face was hit.
TEST(GSurf, GetProjPointProjectsOntoTheNearestFace)
{
    GSurf set;
    set.Group(GSurf::Faces).m_Children.RecordNewElm_I(Face(2, 0.0, 0.0));
    set.Group(GSurf::Faces).m_Children.RecordNewElm_I(Face(2, 10.0, 1.0));
    GPointDouble projected;
    GTriangle1* triangle = nullptr;
    char error[200] = "";
    ASSERT_EQ(set.GetProjPoint(GPointDouble(11.0, 0.5, 3.0), nullptr, projected, triangle, error), 0);
    EXPECT_NE(triangle, nullptr);
    EXPECT_NEAR(projected.x, 11.0, 1e-9);
    EXPECT_NEAR(projected.y, 0.5, 1e-9);
    EXPECT_NEAR(projected.z, 1.0, 1e-9);
    // With a direction given, the point is projected along it: from z 2 straight down to the first
    // grid at z 0.
    const GVector3 down(0, 0, -1);
    ASSERT_EQ(set.GetProjPoint(GPointDouble(0.5, 1.5, 2.0), &down, projected, triangle, error), 0);
    EXPECT_NEAR(projected.z, 0.0, 1e-9);
}

// The cloud is sampled from the face itself, so the right answer is the identity. The test
// displaces the cloud's matrix after the preparation and expects the fit to bring it back.
TEST(GSurf, ASurfaceSetIsTheReferenceOfABestFit)
{
    GSurf set;
    set.Group(GSurf::Faces).m_Children.RecordNewElm_I(Face(10, 0.0, 0.0));
    // A bowl-shaped cloud needs a curved face: bend the grid.
    GPolyhedron* face = dynamic_cast<GPolyhedron*>(set.Group(GSurf::Faces).m_Children.GetAt(0));
    for (auto it = face->m_Vertices.First(); it != face->m_Vertices.End(); ++it) {
        GVertex1* v = *it;
        v->z = 0.05 * ((v->x - 4) * (v->x - 4) + 0.5 * (v->y - 6) * (v->y - 6)) + 0.02 * v->x * v->y;
    }
    auto* cloud = new GCloud(0);
    face->Sample(0.2f, *cloud);
    TableSimpleOf<GComp> list;
    // The list borrows its entries: the set lives on the stack and the cloud is deleted by hand at
    // the end.
    list.RecordNewElm_I(&set);
    list.RecordNewElm_I(cloud);
    TableSimpleOf<Matrix3x4> matrices;
    float spacing = 0;
    ASSERT_EQ(Matrix3x4::BestFitInit(list, matrices, spacing, 0, 0, nullptr), 0);
    EXPECT_NE(set.m_Attachment, nullptr);  // the compound mesh
    *matrices[1] = Matrix3x4(GVector3(0.05, -0.03, 0.02));
    ASSERT_EQ(Matrix3x4::BestFitCompute(list, matrices, spacing, 0, 0, nullptr, nullptr, 0, 2, nullptr, 1, nullptr),
              0);
    EXPECT_EQ(Matrix3x4::BestFitEnd(list), 0);
    EXPECT_EQ(set.m_Attachment, nullptr);
    // Back on the face: every corner of the grid's box within 1e-3 of its place.
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner: i = 5 gives (10, 0, 5).
        const GPointDouble c((i & 4) ? 10 : 0, (i & 2) ? 10 : 0, (i & 1) ? 5 : 0);
        EXPECT_LT(GPointDouble::Distance(*matrices[1] * c, c), 1e-3) << i;
    }
    // The matrices were allocated by the preparation and are deleted here, while the list is only
    // emptied so that the set on the stack is not freed through it.
    matrices.DeleteAll();
    list.Empty();
    delete cloud;
}

namespace {

// Saves the set to a memory stream with room for 1 MiB and returns just the bytes written, so that
// two saves can be compared directly.
std::vector<uint8_t> External(GSurf& set)
{
    EntityMedium m(1u << 20);
    char error[200] = "";
    EXPECT_EQ(set.SaveInExternalFile(m.stream, nullptr, error), 0) << error;
    return m.Written();
}

std::vector<uint8_t> External(GWire& wire)
{
    EntityMedium m(1u << 20);
    char error[200] = "";
    EXPECT_EQ(wire.SaveInExternalFile(m.stream, nullptr, error), 0) << error;
    return m.Written();
}

// Stores the text behind its length word without a terminating zero. The block must hold 4 +
// strlen(text) bytes, which is why callers ask for 4 + 5 for "mat42".
void FillBlock(uint32_t* block, const char* text)
{
    block[0] = uint32_t(std::strlen(text));
    std::memcpy(block + 1, text, block[0]);
}

}  // namespace

// Saves a filled set, loads it into a new one and saves that again, then damages single fields of
// the same bytes to see how loading fails.
TEST(GSurf, StreamEdgeCasesAndByteForByteRoundTrips)
{
    GSurf set;
    set.Group(GSurf::Faces).m_Children.RecordNewElm_I(Face(2, 0.0, 0.0));
    FillBlock(set.GetMatDef(4 + 5), "mat42");
    set.m_Deviation = 0.125f;
    set.m_Closed = 3;
    set.m_Integrity = 7;
    const std::vector<uint8_t> bytes = External(set);
    {
        GSurf back;
        EntityMedium in(bytes);
        char error[200] = "";
        ASSERT_EQ(back.LoadFromExternalFile(in.stream, nullptr, error), 0) << error;
        EXPECT_EQ(back.m_Deviation, 0.125f);
        EXPECT_EQ(back.m_Closed, 3);
        EXPECT_EQ(back.m_Integrity, 7);
        EXPECT_EQ(External(back), bytes);  // rewritten byte for byte
        GSurf none;
        const std::vector<uint8_t> empty = External(none);
        ASSERT_GE(empty.size(), 9u);
        // A set without a block still writes its length word: bytes 5 to 8, after version and
        // magic, are zero.
        EXPECT_EQ(std::vector<uint8_t>(empty.begin() + 5, empty.begin() + 9), std::vector<uint8_t>(4, 0));
    }
    struct Case {
        const char* what;
        size_t offset;
        std::vector<uint8_t> patch;
        const char* error;
        // Tells whether the failed load had already replaced the target's own values.
        bool cleared;
    };
    // The first group chunk starts after version, magic, the block (4 + 5),
    // closure, integrity and deviation; its type follows its length and byte.
    const size_t group = 1 + 4 + 4 + 5 + 12;
    const Case cases[] = {
        {"version 2", 0, {2}, "E_VersionFormat", false},
        {"magic 123456.5", 1, {0x40, 0x20, 0xF1, 0x47}, "E_UnknownFormat", false},
        {"first group of type 54", group + 5, {54, 0}, "E_UnknownFormat", true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = bytes;
        std::copy(c.patch.begin(), c.patch.end(), bad.begin() + long(c.offset));
        GSurf target;
        // The stream holds 0.125, so 9 survives only if loading stopped before touching the
        // target.
        target.m_Deviation = 9.0f;
        EntityMedium in(bad);
        char error[200] = "";
        EXPECT_EQ(target.LoadFromExternalFile(in.stream, nullptr, error), 1) << c.what;
        // Only the start of the message is compared; more text may follow the error's name.
        EXPECT_EQ(std::strncmp(error, c.error, std::strlen(c.error)), 0) << c.what << ": " << error;
        EXPECT_EQ(target.m_Deviation == 9.0f, !c.cleared) << c.what;
    }
}

// Without a block, the zero length word fills bytes 5 to 8 and m_Word follows in bytes 9 to 12,
// lowest byte first.
TEST(GSurf, WireStreamKeepsItsWordAndRoundTrips)
{
    GWire wire;
    wire.Insert(GPointDouble(0, 0, 0), GPointDouble(1, 2, 3), 0.0f);
    wire.m_Word = 0x12345678;
    std::vector<uint8_t> bytes = External(wire);
    ASSERT_GE(bytes.size(), 13u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 5, bytes.begin() + 9), std::vector<uint8_t>(4, 0));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 9, bytes.begin() + 13),
              (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12}));
    // The second save carries a block, so the load has to step over its three payload bytes to
    // find m_Word.
    FillBlock(wire.GetMatDef(4 + 3), "abc");
    bytes = External(wire);
    GWire back;
    EntityMedium in(bytes);
    char error[200] = "";
    ASSERT_EQ(back.LoadFromExternalFile(in.stream, nullptr, error), 0) << error;
    EXPECT_EQ(back.m_Word, 0x12345678);
    EXPECT_EQ(External(back), bytes);
    std::unique_ptr<GComp> plain(wire.GetCopy());
    // Copying a wire gives a plain GMultiLine, not another GWire.
    EXPECT_EQ(dynamic_cast<GWire*>(plain.get()), nullptr);
    EXPECT_NE(dynamic_cast<GMultiLine*>(plain.get()), nullptr);
}
