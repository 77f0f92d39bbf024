/*
 * Builds small meshes, or raw byte images of them, sends them through GPolyhedron's writer and
 * loader in memory, and compares what comes back. Most tests save a linked tetrahedron, some
 * overwrite chosen bytes of the result, and load it again; older layouts, which the writer is not
 * seen to produce, are put together byte by byte. Byte offsets in the tests rest on fixed record
 * sizes, so a change of the stream layout means recomputing them. Meshes are compared by table
 * positions because pointers differ after a load. With an error buffer a failure is reported by
 * result and text; with a null buffer it is thrown.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Matrix3x4.h"
#include "core/texture/VtnTexture.h"
#include "core/texture/VtnTextureMap.h"
#include "tests/core/texture/PhotoProjection.h"
#include "tests/core/texture/TextureTestFiles.h"
#include "core/runtime/EntityMedium.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

namespace {

// Compared as a whole string with the error buffer, so a changed wording of the exception text
// breaks the truncation and short-write tests.
const char* const PrematureEOFText = "E_PrematureEOF ERROR! Premature end of file!";

// A closed tetrahedron, outward, every shared edge linked both ways.
std::unique_ptr<GPolyhedron> Tetrahedron()
{
    auto mesh = std::make_unique<GPolyhedron>();
    const double p[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // The winding gives outward normals: face 0 visits (0,0,0), (0,1,0), (1,0,0), whose normal
    // points along -z, away from vertex 3.
    const int faces[4][3] = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}};
    GVertex1* v[4];
    for (int i = 0; i < 4; ++i) {
        v[i] = new GVertex1(p[i][0], p[i][1], p[i][2]);
        mesh->RegisterVertex(v[i]);
    }
    GTriangle1* t[4];
    for (int i = 0; i < 4; ++i) {
        t[i] = new GTriangle1(mesh.get(), v[faces[i][0]], v[faces[i][1]], v[faces[i][2]]);
        mesh->RegisterTriangle(t[i]);
        // Later triangles overwrite earlier ones, so each vertex ends up with the last triangle
        // that uses it: vertex 1 with triangle 2, the others with triangle 3.
        for (GVertex1* c : t[i]->m_Vertex)
            c->m_Triangle = t[i];
    }
    // Edge e runs from corner e to corner e+1, and two triangles share it when the other one runs
    // through it backwards. Edge 0 of triangle 0 goes 0 to 2 and edge 2 of triangle 3 goes 2 to 0,
    // so they match. Edges that already have a neighbour are skipped, as each link fills both
    // sides at once.
    for (int i = 0; i < 4; ++i)
        for (int e = 0; e < 3; ++e)
            for (int j = 0; j < 4; ++j)
                if (j != i && !t[i]->m_Neighbour[e])
                    for (int f = 0; f < 3; ++f)
                        if (faces[i][e] == faces[j][(f + 1) % 3] && faces[i][(e + 1) % 3] == faces[j][f])
                            t[i]->LinkNeighbour(e, t[j], true, 0);
    return mesh;
}

// Textures of real pictures in the test's temporary folder: a texture record
// embeds its picture file. Declare before the meshes that use them.
struct PictureTextures {
    CountingTextureManager manager;
    std::vector<std::string> files;

    // Writes a small picture whose content depends on the seed and returns a texture registered
    // with the manager. EXPECT is used because ASSERT cannot stand in a function that returns a
    // value. Tests that use two pictures at once must give them different names, or the second
    // overwrites the first.
    VtnTexture* Make(const std::string& name, int seed)
    {
        const char* tmp = std::getenv("TMPDIR");
        const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name;
        EXPECT_TRUE(WriteTestPng(path, seed));
        files.push_back(path);
        auto* t = new VtnTexture(VtnString::FromUtf8(path.c_str()), true, &manager);
        manager.AddTexture(t);
        return t;
    }
    // Runs before the members are destroyed, so the list of paths is still there. A file that is
    // already gone does no harm, since the result of remove is ignored.
    ~PictureTextures()
    {
        for (const std::string& f : files)
            std::remove(f.c_str());
    }
};

// The capacity bounds the in-memory file; a mesh that needs more than the default 65,536 bytes
// must pass a larger one, or the save fails.
Bytes Save(GPolyhedron& mesh, unsigned capacity = 1u << 16)
{
    EntityMedium m(capacity);
    char error[200] = "";
    EXPECT_EQ(mesh.SaveInExternalFile(m.stream, nullptr, error), 0) << error;
    return m.Written();
}

// Outcome of one load: the mesh is null on failure and error then holds the text. The position
// tells how many bytes the loader consumed, which shows whether it stopped exactly at the end of
// the record.
struct Loaded {
    std::unique_ptr<GPolyhedron> mesh;
    std::string error;
    uint32_t position = 0;
};

Loaded Load(const Bytes& bytes)
{
    EntityMedium m(bytes);
    char error[200] = "";
    Loaded out;
    // The loader hands over a raw pointer and the unique_ptr takes ownership of it, null included.
    out.mesh.reset(GPolyhedron::LoadFromExternalFile(m.stream, nullptr, error));
    out.error = error;
    // Copied out here because the medium ends with this function.
    out.position = m.file.m_Position;
    return out;
}

// The layout code is the first field of the stream. At least four bytes are required; memcpy
// avoids any demand on alignment.
int32_t CodeOf(const Bytes& bytes)
{
    int32_t code;
    std::memcpy(&code, bytes.data(), sizeof code);
    return code;
}

// Overwrites bytes in place without a range check, so the field must lie wholly inside the buffer.
// The type of value decides how many bytes change, which is why many callers spell out int32_t or
// double.
template <class T>
void Patch(Bytes& bytes, std::size_t at, T value)
{
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

// One triangle in the record layout of an older code. Texture blocks, when
// announced, are present and empty.
Bytes OneTriangle(int32_t code, uint8_t type, uint8_t textureFlag, uint8_t mapFlag, uint32_t attrib)
{
    Bytes b;
    AppendValue<int32_t>(b, code);
    bool texture = false, maps = false;
    // Codes are negative and newer layouts have lower ones, so "code <= -3" means "-3 and
    // everything after it".
    if (code <= -3) {
        AppendValue<uint8_t>(b, type);
        AppendValue<float>(b, 1.5f);
        AppendValue<float>(b, 9.5f);
        // In layouts -3 to -5 the type byte also announces the optional blocks: 4 for the texture,
        // 8 for the projections. Type byte 6 is therefore type 2 with a texture block.
        texture = (type & 4) != 0;
        maps = (type & 8) != 0;
    }
    // From -6 on two separate bytes announce the blocks and replace what the type bits said, so
    // the type byte is free to hold any value.
    if (code <= -6) {
        AppendValue<uint8_t>(b, textureFlag);
        AppendValue<uint8_t>(b, mapFlag);
        texture = textureFlag != 0;
        maps = mapFlag != 0;
    }
    AppendValue<int32_t>(b, 3);
    for (int i = 0; i < 3; ++i) {
        // The corners are (0,0,0), (1,0,0) and (0,1,0).
        AppendValue<double>(b, i == 1 ? 1.0 : 0.0);
        AppendValue<double>(b, i == 2 ? 1.0 : 0.0);
        AppendValue<double>(b, 0.0);
        if (code <= -3)
            AppendValue<uint32_t>(b, 0x100u + i);
        if (code <= -4)
            AppendValue<uint32_t>(b, attrib);
        // Texture coordinates need both a layout of -4 or later and a texture; a textured -3
        // record has the block at the end but no coordinates. The values vary by corner, so vertex
        // 2 carries 20 and -20 and a swap of the two would show.
        if (code <= -4 && texture) {
            AppendValue<int16_t>(b, int16_t(10 * i));
            AppendValue<int16_t>(b, int16_t(-10 * i));
        }
    }
    AppendValue<int32_t>(b, 1);
    // Three corner positions, then three neighbours; -1 marks a free edge, and a lone triangle has
    // three of them.
    for (int32_t k : {0, 1, 2, -1, -1, -1})
        AppendValue<int32_t>(b, k);
    // With projections, each triangle carries four more bytes, here the little-endian number 7
    // that the tests expect as its texture number.
    if (maps)
        for (uint8_t k : {7, 0, 0, 0})
            AppendValue<uint8_t>(b, k);
    // The piece count came with -2, so a -1 record ends right after its triangles.
    if (code <= -2)
        AppendValue<int32_t>(b, 1);
    // A single zero byte is an announced texture block without a texture, and a zero count is a
    // projection block without projections.
    if (texture)
        AppendValue<uint8_t>(b, 0);
    if (maps)
        AppendValue<uint32_t>(b, 0);
    return b;
}

// Positions of corners and neighbours of every triangle, -1 for none.
std::vector<std::array<long, 6>> Links(const GPolyhedron& mesh)
{
    // Each row holds three corners and then three neighbours. Table positions replace pointers, so
    // rows from two different meshes can be compared directly.
    std::vector<std::array<long, 6>> out;
    for (auto it = mesh.m_Triangles.First(); it != mesh.m_Triangles.End(); ++it) {
        std::array<long, 6> row;
        for (int k = 0; k < 3; ++k) {
            row[k] = long((*it)->m_Vertex[k]->m_Index);
            row[3 + k] = (*it)->m_Neighbour[k] ? long((*it)->m_Neighbour[k]->m_Index) : -1;
        }
        out.push_back(row);
    }
    return out;
}

}  // namespace

TEST(GPolyhedronStream, WriterChoosesTheCodeAndRecordSizes)
{
    // Header sizes: code 4; -3 adds type and range (9); -7 two flag bytes.
    // Then counts (4 + 4), piece count 4.
    struct Case {
        const char* name;
        // Selects how the mesh is prepared below: 0 to 2 are empty meshes, 3 to 9 start from the
        // tetrahedron.
        int mode;
        int32_t code;
        std::size_t size;
    };
    // Sizes are written out field by field so that a mismatch can be traced. A vertex takes 24
    // bytes under -2, 28 under -3, 32 under -7 and 36 with texture coordinates; a triangle takes
    // 24, or 28 with projections. The plain tetrahedron is thus 4 + 4 + 96 + 4 + 96 + 4 = 208
    // bytes, and the one with a projection 513.
    const Case cases[] = {
        {"empty", 0, -2, 4 + 4 + 4 + 4},
        {"empty typed", 1, -3, 13 + 4 + 4 + 4},
        {"empty with texture and projection", 2, -2, 4 + 4 + 4 + 4},
        {"plain", 3, -2, 4 + 4 + 4 * 24 + 4 + 4 * 24 + 4},
        {"typed", 4, -3, 13 + 4 + 4 * 28 + 4 + 4 * 24 + 4},
        {"normals of type 1 only", 5, -2, 4 + 4 + 4 * 24 + 4 + 4 * 24 + 4},
        {"a sampled normal of type 0", 6, -7, 15 + 4 + 4 * 32 + 4 + 4 * 24 + 4},
        {"an unsampled normal of type 0", 7, -2, 4 + 4 + 4 * 24 + 4 + 4 * 24 + 4},
        // Texture block: byte 1, then the texture record (added below).
        {"texture", 8, -7, 15 + 4 + 4 * 36 + 4 + 4 * 24 + 4 + 1},
        // Projection block: count, then version, photo flag, point count,
        // camera, principal point, shift, occlusion, type, lens flag, camera
        // definition and its empty distortion polyline.
        {"projection", 9, -7,
         15 + 4 + 4 * 32 + 4 + 4 * 28 + 4 + 4 + 1 + 1 + 4 + 96 + 16 + 24 + 2 + 4 + 1 + 84 + 9},
    };
    PictureTextures pictures;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = c.mode <= 2 ? std::make_unique<GPolyhedron>() : Tetrahedron();
        // Stays 0 except in the textured case, where the record's size depends on the path length
        // and the picture file and can be known only at run time.
        std::size_t textureRecord = 0;
        if (c.mode == 1 || c.mode == 4)
            mesh->SetType(1);
        // An empty mesh has no vertices or triangles to apply a texture to: the writer is expected
        // to leave texture and projections out and fall back to the shortest code, and the
        // reloaded mesh has neither.
        if (c.mode == 2)
            mesh->TextureStaticSet(new VtnTexture);
        if (c.mode == 8) {
            VtnTexture* t = pictures.Make("texture.png", 1);
            mesh->TextureStaticSet(t);
            // version, path, width, height, embed, marker, signature, back-reference, size, bytes
            textureRecord = 1 + 2 + t->m_SourceFile.ToUtf8().size() + 4 + 4 + 1 + 8 + 42 + 8 + 8
                + ReadFileBytes(t->m_SourceFile.ToUtf8()).size();
        }
        if (c.mode == 2 || c.mode == 9)
            mesh->m_TextureMaps.RecordNewElm_I(MakeProjection(ProjectionPerspective, nullptr, GVector3(0, 0, 0), Matrix3x4()));
        // Normals of type 1 alone do not raise the code, so they are lost in the file. One normal
        // of type 0 raises it to -7, but only if it sits on a vertex the writer samples; the next
        // two modes put it on either side of that line.
        if (c.mode == 5)
            for (auto it = mesh->m_Vertices.First(); it != mesh->m_Vertices.End(); ++it)
                (*it)->NormalCompressedSet(GVector3(0, 0, 1), 1);
        if (c.mode == 6)
            mesh->m_Vertices.GetAt(3)->NormalCompressedSet(GVector3(0, 0, 1), 0);
        if (c.mode == 7)  // positions 0, 3 and 1 are sampled
            mesh->m_Vertices.GetAt(2)->NormalCompressedSet(GVector3(0, 0, 1), 0);
        const Bytes bytes = Save(*mesh);
        EXPECT_EQ(CodeOf(bytes), c.code);
        EXPECT_EQ(bytes.size(), c.size + textureRecord);
        const Loaded back = Load(bytes);
        ASSERT_TRUE(back.mesh) << back.error;
        // The loader must consume exactly what the writer produced, or whatever follows the mesh
        // in a longer stream would be read from the wrong place.
        EXPECT_EQ(back.position, bytes.size());
        EXPECT_EQ(back.mesh->m_Triangles.GetCount(), mesh->m_Triangles.GetCount());
        EXPECT_EQ(back.mesh->m_Texture != nullptr, c.mode == 8);
        EXPECT_EQ(back.mesh->m_TextureMaps.m_Count, c.mode == 9 ? 1u : 0u);
    }
}

// Gives every stored field a value that differs from its neighbours or its usual one, so that a
// dropped or swapped field shows up in a comparison.
TEST(GPolyhedronStream, FullRoundTripKeepsLinksTypeRangeAndVertexData)
{
    PictureTextures pictures;
    auto mesh = Tetrahedron();
    mesh->SetType(2);
    mesh->m_GradientMin = -2.5f;
    mesh->m_GradientMax = 7.25f;
    mesh->m_PieceCount = 5;  // the cached value travels as it is
    VtnTexture* texture = pictures.Make("photo été.png", 1);
    mesh->TextureStaticSet(texture);
    VtnTexture* photo = pictures.Make("camera.jpg", 2);
    Matrix3x4 frame;
    frame.t = GVector3(1, 2, 3);
    mesh->m_TextureMaps.RecordNewElm_I(MakeProjection(ProjectionSpherical, photo, GVector3(4, 5, 6), frame));
    for (auto it = mesh->m_Vertices.First(); it != mesh->m_Vertices.End(); ++it) {
        GVertex1* v = *it;
        v->color.SetRGB(10 * int(v->m_Index), 20, 30);
        // Alternates the normal type, so vertices 0 and 2 get type 0 and vertices 1 and 3 get type
        // 1; under -7 both kinds must survive.
        v->NormalCompressedSet(GVector3(0, 1, 0), v->m_Index % 2);
        v->SetAttribBit2(1);
        // The select bit is cleared here so that finding it set after the load shows that the
        // reader sets it rather than copying it.
        v->SetAttribSelect(0);
        // Positive numbers from 100 up and negative ones from -100 down: a swapped pair or a lost
        // sign cannot pass.
        v->u = int16_t(100 + v->m_Index);
        v->v = int16_t(-100 - int(v->m_Index));
    }
    // Only triangle 2 is given a number here; the comparison further down covers the untouched
    // triangles too.
    mesh->m_Triangles.GetAt(2)->m_TextureNumber = 0;

    const Bytes bytes = Save(*mesh);
    ASSERT_EQ(CodeOf(bytes), -7);
    const Loaded back = Load(bytes);
    ASSERT_TRUE(back.mesh) << back.error;
    const GPolyhedron& got = *back.mesh;
    EXPECT_EQ(Links(got), Links(*mesh));
    EXPECT_EQ(got.m_Type, 2);
    EXPECT_EQ(got.m_GradientMin, -2.5f);
    EXPECT_EQ(got.m_GradientMax, 7.25f);
    EXPECT_EQ(got.m_PieceCount, 5);
    // A result of 0 means that no broken invariant was found.
    EXPECT_EQ(got.BadIntegrity(nullptr, nullptr, nullptr, 0), 0);
    for (unsigned long i = 0; i < 4; ++i) {
        const GVertex1* a = mesh->m_Vertices.GetAt(i);
        const GVertex1* b = got.m_Vertices.GetAt(i);
        EXPECT_EQ(b->x, a->x);
        EXPECT_EQ(b->color.GetColorRef(), a->color.GetColorRef());
        // The select bit is set on every vertex read, like on a new one.
        EXPECT_EQ(b->m_Attrib, a->m_Attrib | 1u);
        EXPECT_EQ(b->u, a->u);
        EXPECT_EQ(b->v, a->v);
        EXPECT_NE(b->m_Triangle, nullptr);
    }
    for (unsigned long i = 0; i < 4; ++i)
        EXPECT_EQ(got.m_Triangles.GetAt(i)->m_TextureNumber, mesh->m_Triangles.GetAt(i)->m_TextureNumber);
    ASSERT_NE(got.m_Texture, nullptr);
    // The loaded mesh is the only holder of its texture; a higher count would keep the texture
    // alive after the mesh is gone.
    EXPECT_EQ(got.m_Texture->GetRefCnt(), 1);
    EXPECT_EQ(std::u16string(got.m_Texture->m_SourceFile.m_Wide), std::u16string(texture->m_SourceFile.m_Wide));
    EXPECT_EQ(got.m_Texture->m_Width, 4);
    EXPECT_EQ(std::u16string(got.m_Texture->m_Signature.m_Wide), std::u16string(texture->m_Signature.m_Wide));
    ASSERT_EQ(got.m_TextureMaps.m_Count, 1u);
    const VtnTextureMap* map = got.m_TextureMaps.GetAt(0);
    EXPECT_EQ(map->m_ProjectionType, ProjectionSpherical);
    EXPECT_EQ(map->m_Shift.y, 5.0);
    EXPECT_EQ(map->m_CameraMatrix.t.z, 3.0);
    ASSERT_NE(map->m_Texture, nullptr);
    EXPECT_EQ(std::u16string(map->m_Texture->m_SourceFile.m_Wide), std::u16string(photo->m_SourceFile.m_Wide));
}

// Code -2 has no attribute word per vertex, so normals of type 1 and other attribute bits are lost
// without an error, and the reader leaves each vertex with its initial attributes. Geometry and
// links are unaffected.
TEST(GPolyhedronStream, PlainCodesDropNormalsAndAttributeBits)
{
    auto mesh = Tetrahedron();
    for (auto it = mesh->m_Vertices.First(); it != mesh->m_Vertices.End(); ++it) {
        (*it)->NormalCompressedSet(GVector3(1, 0, 0), 1);
        (*it)->SetAttribBit3(1);
    }
    const Loaded back = Load(Save(*mesh));
    ASSERT_TRUE(back.mesh) << back.error;
    for (auto it = back.mesh->m_Vertices.First(); it != back.mesh->m_Vertices.End(); ++it) {
        EXPECT_EQ((*it)->NormalCompressedType(), -1);
        EXPECT_EQ((*it)->m_Attrib, GVertex::InitialAttrib);
    }
    EXPECT_EQ(Links(*back.mesh), Links(*mesh));
}

TEST(GPolyhedronStream, TypeBitsThatWouldAnnounceTextureBlocksAreNotWrittenUnderCode3)
{
    auto mesh = Tetrahedron();
    // 0x0D is 8 + 4 + 1. Under -3 a reader would take 8 and 4 as announcing blocks that are not in
    // the file and run past the end, so the writer drops them and only type 1 comes back.
    mesh->SetType(0x0D);
    const Bytes bytes = Save(*mesh);
    ASSERT_EQ(CodeOf(bytes), -3);
    const Loaded back = Load(bytes);
    ASSERT_TRUE(back.mesh) << back.error;
    EXPECT_EQ(back.mesh->m_Type, 1);
    EXPECT_EQ(back.position, bytes.size());
}

TEST(GPolyhedronStream, OlderCodesReadAsTheirLayoutSays)
{
    {
        SCOPED_TRACE("-1: no piece count, cached count unknown");
        const Bytes b = OneTriangle(-1, 0, 0, 0, 0);
        const Loaded back = Load(b);
        ASSERT_TRUE(back.mesh) << back.error;
        EXPECT_EQ(back.position, b.size());
        // Here 0 stands for "not computed yet", since the file has no count to offer.
        EXPECT_EQ(back.mesh->m_PieceCount, 0);
        EXPECT_EQ(back.mesh->m_Vertices.GetAt(1)->x, 1.0);
    }
    {
        SCOPED_TRACE("-3 with type byte 6: type 2 and a texture block");
        const Bytes b = OneTriangle(-3, 6, 0, 0, 0);
        const Loaded back = Load(b);
        ASSERT_TRUE(back.mesh) << back.error;
        EXPECT_EQ(back.position, b.size());
        // 6 is 4 + 2: the 4 is used up as the announcement of the texture block and only the 2
        // remains as the type.
        EXPECT_EQ(back.mesh->m_Type, 2);
        EXPECT_EQ(back.mesh->m_GradientMax, 9.5f);
    }
    {
        SCOPED_TRACE("-5 with type byte 9: type 1 and triangles with texture numbers");
        const Bytes b = OneTriangle(-5, 9, 0, 0, 1);
        const Loaded back = Load(b);
        ASSERT_TRUE(back.mesh) << back.error;
        EXPECT_EQ(back.position, b.size());
        // 9 is 8 + 1: the 8 announces projections, which also adds a texture number to each
        // triangle, and the 1 remains as the type.
        EXPECT_EQ(back.mesh->m_Type, 1);
        EXPECT_EQ(back.mesh->m_Triangles.GetAt(0)->m_TextureNumber, 7);
    }
    {
        SCOPED_TRACE("-6 with both flags: texture coordinates and texture numbers");
        const Bytes b = OneTriangle(-6, 13, 1, 1, 1);
        const Loaded back = Load(b);
        ASSERT_TRUE(back.mesh) << back.error;
        EXPECT_EQ(back.position, b.size());
        // 13 contains both 8 and 4, but in this layout the flag bytes speak for the blocks, so no
        // bit is taken out of the type.
        EXPECT_EQ(back.mesh->m_Type, 13);  // kept whole
        EXPECT_EQ(back.mesh->m_Vertices.GetAt(2)->u, 20);
        EXPECT_EQ(back.mesh->m_Vertices.GetAt(2)->v, -20);
        EXPECT_EQ(back.mesh->m_Triangles.GetAt(0)->m_TextureNumber, 7);
    }
}

TEST(GPolyhedronStream, OlderAttributeWordsBecomePackedNormals)
{
    struct Case {
        uint32_t stored;
        long type;
        GVector3 normal;
        uint32_t lowBits;
    };
    // The upper bytes of a stored word hold the normal as signed bytes. In 0x81007F1A the x byte
    // is 0x7F = 127 and the z byte 0x81 = -127, which gives (0.707, 0, -0.707) after scaling to
    // length 1. The low bits are kept with the select bit added, so 0x1A becomes 0x1B. A word
    // without a normal answers type -1.
    const Case cases[] = {
        {1u, -1, GVector3(0, 0, 0), 1u},
        {0x00007F00u, 0, GVector3(1, 0, 0), 1u},
        {0x81007F1Au, 1, GVector3(std::sqrt(0.5), 0, -std::sqrt(0.5)), 0x1Bu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const Loaded back = Load(OneTriangle(-4, 0, 0, 0, c.stored));
        ASSERT_TRUE(back.mesh) << back.error;
        const GVertex1* v = back.mesh->m_Vertices.GetAt(0);
        GVector3 n;
        EXPECT_EQ(v->NormalCompressedGet(n), c.type);
        EXPECT_EQ(v->m_Attrib & 0x1Fu, c.lowBits);
        // The tolerance allows for the packed form, which holds a direction only approximately.
        EXPECT_NEAR(n.x, c.normal.x, 2e-3);
        EXPECT_NEAR(n.y, c.normal.y, 2e-3);
        EXPECT_NEAR(n.z, c.normal.z, 2e-3);
    }
}

TEST(GPolyhedronStream, UnknownCodesRaiseVersionFormat)
{
    // One code below the lowest known, -7, then zero and a positive number. Only the code is
    // patched; the rest is a valid -2 record, so nothing else can cause the refusal.
    for (int32_t code : {-8, 0, 5}) {
        Bytes b = OneTriangle(-2, 0, 0, 0, 0);
        Patch(b, 0, code);
        EXPECT_FALSE(Load(b).mesh);
        EntityMedium m(b);
        // Without an error buffer the same failure leaves the loader as an exception, and its type
        // can be checked.
        EXPECT_THROW(GPolyhedron::LoadFromExternalFile(m.stream, nullptr, nullptr), E_VersionFormat);
    }
}

// Cuts a file holding a normal, an embedded texture and a projection with a photo after every
// possible number of bytes, from 0 to one short of complete. Each field is thereby cut at its
// start and in its middle, and each cut must give the same error and no partial mesh.
TEST(GPolyhedronStream, EveryTruncationGivesNullWithPrematureEOF)
{
    PictureTextures pictures;
    auto mesh = Tetrahedron();
    mesh->m_Vertices.GetAt(0)->NormalCompressedSet(GVector3(0, 0, 1), 0);
    VtnTexture* texture = pictures.Make("a.png", 3);
    mesh->TextureStaticSet(texture);
    mesh->m_TextureMaps.RecordNewElm_I(MakeProjection(ProjectionPerspective, texture, GVector3(0, 0, 0), Matrix3x4()));
    const Bytes full = Save(*mesh);
    mesh.reset();  // no texture of the picture stays loaded to share its working file
    ASSERT_EQ(CodeOf(full), -7);
    for (std::size_t n = 0; n < full.size(); ++n) {
        const Loaded back = Load(Bytes(full.begin(), full.begin() + n));
        ASSERT_FALSE(back.mesh) << n;
        ASSERT_EQ(back.error, PrematureEOFText) << n;
    }
}

TEST(GPolyhedronStream, DamagedCountsAndPositionsAreRefused)
{
    const Bytes good = OneTriangle(-2, 0, 0, 0, 0);
    // The vertex count follows the 4-byte code, and the triangle records start at 4 + 4 + 72 + 4 =
    // 84. The triangle count is therefore at 80 and the second and third corners at 88 and 92.
    const std::size_t vertexCount = 4, triangles = 4 + 4 + 3 * 24 + 4;
    struct Case {
        const char* name;
        std::size_t at;
        int32_t value;
    };
    // Valid corners are 0 to 2, so 3 is the first one too large. The huge counts promise far more
    // records than the bytes that follow can hold.
    const Case cases[] = {
        {"negative vertex count", vertexCount, -1},
        {"huge vertex count", vertexCount, std::numeric_limits<int32_t>::max()},
        {"negative triangle count", triangles - 4, -5},
        {"huge triangle count", triangles - 4, std::numeric_limits<int32_t>::max()},
        {"corner beyond the vertices", triangles + 4, 3},
        {"negative corner", triangles + 8, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = good;
        Patch(b, c.at, c.value);
        const Loaded back = Load(b);
        EXPECT_FALSE(back.mesh);
        // Finding "E_" at position 0 means that the text starts with it. The exact exception is
        // left open, as each kind of damage may be refused in its own way.
        EXPECT_EQ(back.error.rfind("E_", 0), 0u) << back.error;
    }
}

TEST(GPolyhedronStream, ANegativePieceCountReadsAsNotYetComputed)
{
    Bytes b = OneTriangle(-2, 0, 0, 0, 0);
    // The piece count is the last field of a -2 record, so it occupies the final four bytes.
    Patch<int32_t>(b, b.size() - 4, -3);
    const Loaded back = Load(b);
    ASSERT_TRUE(back.mesh) << back.error;
    EXPECT_EQ(back.mesh->m_PieceCount, 0);
}

TEST(GPolyhedronStream, NeighbourPositionsOutsideTheTrianglesAreFreeEdges)
{
    auto mesh = Tetrahedron();
    Bytes b = Save(*mesh);
    // Triangle 0 and its neighbours lose their shared links both ways.
    const std::size_t triangles = 4 + 4 + 4 * 24 + 4;
    // Triangle 0 gets the positions 4, 1004 and 2004, where 4 is the first one outside a table of
    // four; triangles that pointed back to 0 get -7. Both ends of each link are damaged, so the
    // links stay consistent and count as free edges.
    for (int t = 0; t < 4; ++t)
        for (int k = 0; k < 3; ++k) {
            // A triangle record is 24 bytes: 12 for the corners, then 12 for the neighbours. The
            // slot for triangle 1, edge 2 is at 108 + 24 + 12 + 8 = 152.
            const std::size_t at = triangles + t * 24 + 12 + k * 4;
            int32_t n;
            std::memcpy(&n, b.data() + at, 4);
            if (t == 0)
                Patch<int32_t>(b, at, 4 + k * 1000);
            else if (n == 0)
                Patch<int32_t>(b, at, -7);
        }
    const Loaded back = Load(b);
    ASSERT_TRUE(back.mesh) << back.error;
    for (GTriangle1* n : back.mesh->m_Triangles.GetAt(0)->m_Neighbour)
        EXPECT_EQ(n, nullptr);
    // Three edges stay open, so the mesh is no longer closed: consistent free edges are accepted
    // and not joined again from the corners.
    EXPECT_EQ(back.mesh->IsClosed(), 0);
}

TEST(GPolyhedronStream, TrianglesOnNaNVerticesDisappear)
{
    auto mesh = Tetrahedron();
    // Vertex 3 is a corner of triangles 1, 2 and 3.
    mesh->m_Vertices.GetAt(3)->x = std::numeric_limits<double>::quiet_NaN();
    const Loaded back = Load(Save(*mesh));
    ASSERT_TRUE(back.mesh) << back.error;
    // Only triangle 0 is left, on vertices 0, 1 and 2. Its three neighbours went with vertex 3, so
    // their links must be null and not point to deleted triangles.
    ASSERT_EQ(back.mesh->m_Triangles.GetCount(), 1u);
    EXPECT_EQ(back.mesh->m_Vertices.GetCount(), 3u);
    for (GTriangle1* n : back.mesh->m_Triangles.GetAt(0)->m_Neighbour)
        EXPECT_EQ(n, nullptr);
    EXPECT_EQ(back.mesh->BadIntegrity(nullptr, nullptr, nullptr, 0), 0);
}

TEST(GPolyhedronStream, BrokenLinksAreRebuiltFromTheTriangles)
{
    auto mesh = Tetrahedron();
    Bytes b = Save(*mesh);
    const std::size_t triangles = 4 + 4 + 4 * 24 + 4;
    // Every neighbour slot names triangle 0: the links are not reciprocal.
    for (int t = 0; t < 4; ++t)
        for (int k = 0; k < 3; ++k)
            Patch<int32_t>(b, triangles + t * 24 + 12 + k * 4, 0);
    const Loaded back = Load(b);
    ASSERT_TRUE(back.mesh) << back.error;
    // Nothing may be lost in the repair: the corners are intact, so the neighbours can be derived
    // again from the shared edges and the tetrahedron closes.
    EXPECT_EQ(back.mesh->m_Triangles.GetCount(), 4u);
    EXPECT_EQ(back.mesh->m_Vertices.GetCount(), 4u);
    EXPECT_EQ(back.mesh->BadIntegrity(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(back.mesh->IsClosed(), 1);
}

TEST(GPolyhedronStream, ShortWritesReportPrematureEOF)
{
    auto mesh = Tetrahedron();
    // The tetrahedron needs 208 bytes, so the write breaks off among the vertices.
    EntityMedium m(40u);
    char error[200] = "";
    EXPECT_EQ(mesh->SaveInExternalFile(m.stream, nullptr, error), 1);
    EXPECT_STREQ(error, PrematureEOFText);
    EntityMedium chunk(40u);
    // Emptied so that the text of the first failure cannot satisfy the check after the second.
    error[0] = 0;
    EXPECT_EQ(mesh->BinSave(chunk.stream, nullptr, error), 1);
    EXPECT_STREQ(error, PrematureEOFText);
    EntityMedium silent(40u);
    EXPECT_THROW(mesh->SaveInExternalFile(silent.stream, nullptr, nullptr), E_PrematureEOF);
}

TEST(GPolyhedronStream, EntityChunkOfType53RoundTrips)
{
    auto mesh = Tetrahedron();
    mesh->SetType(1);
    // Starts at a value that is not success, so a save that leaves it untouched cannot pass.
    long result = -1;
    const Bytes bytes = SaveEntity(*mesh, &result);
    ASSERT_EQ(result, 0);
    int32_t length;
    std::memcpy(&length, bytes.data(), 4);
    // The length at the front counts the whole chunk, its own four bytes included.
    EXPECT_EQ(std::size_t(length), bytes.size());
    // The body opens with the byte of the base class, and the polyhedron's version byte comes
    // right after it. The tests of BinRead rely on this order.
    EXPECT_EQ(bytes[BinChunk::HeaderSize], GComp::BaseBodyByte);
    EXPECT_EQ(bytes[BinChunk::HeaderSize + 1], GPolyhedron::ClassVersion);

    const ReadBack back = ReadEntity(bytes);
    ASSERT_EQ(back.result, 0) << back.error;
    EXPECT_EQ(back.type, GPolyhedron::ChunkType);
    // The entity stays owned by back; got is only a view of it with the right type and is null if
    // another class was built.
    auto* got = dynamic_cast<GPolyhedron*>(back.entity.get());
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(Links(*got), Links(*mesh));
    EXPECT_EQ(got->m_Type, 1);
    EXPECT_EQ(back.position, bytes.size());
}

// BinRead answers 3 for an unknown version byte, 2 when that byte is absent, 1 when the mesh after
// it breaks off, and 0 on success. On each failure the mesh must keep what it held before.
TEST(GPolyhedronStream, BinReadAnswersByTheVersionByte)
{
    auto source = Tetrahedron();
    const Bytes good = SaveEntity(*source);
    struct Case {
        const char* name;
        Bytes bytes;
        long result;
    };
    Bytes version2 = good;
    version2[BinChunk::HeaderSize + 1] = 2;
    // The second case ends after the base byte, just before the version byte. The third loses
    // three bytes of the closing piece count, so the failure comes as late as possible, when the
    // rest of the mesh has already been read.
    const Case cases[] = {
        {"version 2", version2, 3},
        {"no version byte", Bytes(good.begin(), good.begin() + BinChunk::HeaderSize + 1), 2},
        {"truncated mesh", Bytes(good.begin(), good.end() - 3), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = Tetrahedron();
        // The type and texture number differ from what the source holds, so a partly applied read
        // would show. The links alone would not tell, since both meshes are the same tetrahedron.
        mesh->SetType(2);
        mesh->m_Triangles.GetAt(0)->m_TextureNumber = 3;
        const auto before = Links(*mesh);
        EntityMedium m(c.bytes);
        uint8_t header[BinChunk::HeaderSize];
        // BinRead starts at the body, so the chunk header has to be taken off the stream first.
        ASSERT_EQ(m.stream.ReadNext(header, sizeof header), 0);
        char error[200] = "";
        EXPECT_EQ(mesh->BinRead(m.stream, nullptr, error), c.result);
        EXPECT_EQ(Links(*mesh), before);
        EXPECT_EQ(mesh->m_Type, 2);
        EXPECT_EQ(mesh->m_Triangles.GetAt(0)->m_TextureNumber, 3);
        if (c.result == 1) {
            EXPECT_STREQ(error, PrematureEOFText);
        }
    }
    // A sound body replaces the mesh's contents.
    auto mesh = Tetrahedron();
    mesh->SetType(2);
    EntityMedium m(good);
    uint8_t header[BinChunk::HeaderSize];
    ASSERT_EQ(m.stream.ReadNext(header, sizeof header), 0);
    EXPECT_EQ(mesh->BinRead(m.stream, nullptr, nullptr), 0);
    // The type is the proof of replacement: it goes from 2 to the source's 0, while the links
    // would be equal either way.
    EXPECT_EQ(mesh->m_Type, 0);
    EXPECT_EQ(Links(*mesh), Links(*source));
}

// Changes one to four bytes in each of 400 copies and accepts two outcomes: a mesh that passes the
// integrity check, or null with an exception text. An exception that escaped the loader would fail
// the test as well.
TEST(GPolyhedronStream, DamagedBytesGiveAMeshOrAnErrorNeverACrash)
{
    auto mesh = Tetrahedron();
    mesh->SetType(1);
    mesh->m_Vertices.GetAt(0)->NormalCompressedSet(GVector3(0, 0, 1), 0);
    mesh->m_TextureMaps.RecordNewElm_I(MakeProjection(ProjectionPerspective, nullptr, GVector3(0, 0, 0), Matrix3x4()));
    const Bytes good = Save(*mesh);
    uint32_t seed = 12345;
    // A linear congruential generator on wrapping 32-bit arithmetic. The fixed seed makes each run
    // damage the same bytes, so the round number printed on a failure is enough to repeat it.
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int round = 0; round < 400; ++round) {
        Bytes b = good;
        // An assignment evaluates its right side first since C++17, so the new value is drawn
        // before the position and the sequence is the same on every compiler. The value uses the
        // top byte because the low bits of such a generator repeat quickly.
        for (int k = 0; k < 1 + round % 4; ++k)
            b[next() % b.size()] = uint8_t(next() >> 24);
        const Loaded back = Load(b);
        if (back.mesh) {
            EXPECT_EQ(back.mesh->BadIntegrity(nullptr, nullptr, nullptr, 0), 0) << round;
        } else {
            EXPECT_EQ(back.error.rfind("E_", 0), 0u) << round;
        }
    }
}

// A mesh read from a textured OBJ names its picture but has never loaded
// it: the stream makes the working copy from the picture and embeds it.
// When the picture is gone, the texture record goes without it, the caller
// is told, and the rest of the mesh is saved.
TEST(GPolyhedronStream, TextureOfAnImportedObjIsEmbeddedOrSavedWithoutItsPicture)
{
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/stream-obj-texture";
    // A run that stopped at a failed ASSERT leaves its folder behind, as the removal at the end is
    // then skipped.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string picture = folder + "/photo.png";
    ASSERT_TRUE(WriteTestPng(picture, 3));
    {
        // Each stream is a temporary that closes at the end of its statement, so both files are
        // complete on disk before ReadObj opens them.
        std::ofstream(folder + "/m.mtl") << "newmtl skin\nmap_Kd photo.png\n";
        std::ofstream(folder + "/m.obj") << "mtllib m.mtl\nusemtl skin\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
                                         << "vt 0 0\nvt 1 0\nvt 0 1\nvt 1 1\n"
                                         << "f 1/1 3/3 2/2\nf 1/1 2/2 4/4\nf 2/2 3/3 4/4\nf 1/1 4/4 3/3\n";
    }
    long rejected = 0;
    std::unique_ptr<TableSimpleOf<GPolyhedron>> table(
        GPolyhedron::ReadObj(VtnString::FromUtf8((folder + "/m.obj").c_str()), VtnString(""), rejected, nullptr, 0.0f));
    ASSERT_TRUE(table);
    ASSERT_EQ(table->m_Count, 1u);
    // The unique_ptr takes over the mesh and the table is emptied at once, so that the mesh has
    // one owner. Clear leaves the mesh itself alive.
    std::unique_ptr<GPolyhedron> mesh(table->GetAt(0));
    table->Clear();
    ASSERT_NE(mesh->m_Texture, nullptr);
    // Precondition of the test: the import has only named the picture, so the save has to make the
    // working copy itself.
    ASSERT_FALSE(mesh->m_Texture->HasWorkingFile());

    Loaded back = Load(Save(*mesh));
    ASSERT_TRUE(back.mesh) << back.error;
    EXPECT_EQ(back.mesh->m_Triangles.GetCount(), 4u);
    ASSERT_NE(back.mesh->m_Texture, nullptr);
    EXPECT_TRUE(back.mesh->m_Texture->HasWorkingFile());
    EXPECT_EQ(ReadFileBytes(back.mesh->m_Texture->GetFilePath().ToUtf8()), ReadFileBytes(picture));
    EXPECT_EQ(back.mesh->m_Texture->m_Width, 4);

    // The same import with its picture removed before the save.
    table.reset(GPolyhedron::ReadObj(VtnString::FromUtf8((folder + "/m.obj").c_str()), VtnString(""), rejected,
                                     nullptr, 0.0f));
    std::unique_ptr<GPolyhedron> orphan(table->GetAt(0));
    table->Clear();
    // The picture goes after the import and before the save, which is the moment when the writer
    // first needs it.
    std::filesystem::remove(picture);
    EntityMedium m(1u << 16);
    char error[200] = "";
    // The save succeeds although the buffer holds a message. A caller must go by the result and
    // treat text that comes with 0 as a warning.
    EXPECT_EQ(orphan->SaveInExternalFile(m.stream, nullptr, error), 0);
    EXPECT_NE(std::string(error).find("Texture image not saved"), std::string::npos) << error;
    EXPECT_NE(std::string(error).find("photo.png"), std::string::npos) << error;
    Loaded without = Load(m.Written());
    ASSERT_TRUE(without.mesh) << without.error;
    EXPECT_EQ(without.mesh->m_Triangles.GetCount(), 4u);
    ASSERT_NE(without.mesh->m_Texture, nullptr);
    // The texture is still there as a record, but without a picture to work from.
    EXPECT_FALSE(without.mesh->m_Texture->HasWorkingFile());
    std::filesystem::remove_all(folder);
}

// Each vertex read refers to the last triangle in table order that uses it,
// whether or not the file holds a NaN vertex (an unused one is kept).
TEST(GPolyhedronStream, VerticesReferToTheirLastTriangleInTableOrder)
{
    for (bool unusedNaN : {false, true}) {
        auto mesh = Tetrahedron();
        if (unusedNaN)
            mesh->RegisterVertex(new GVertex1(std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0));
        const Loaded back = Load(Save(*mesh));
        ASSERT_TRUE(back.mesh) << back.error;
        // The extra vertex sits at position 4 and no triangle uses it, so it stays in the table
        // and the count is 5; a NaN vertex that triangles do use is removed together with them.
        EXPECT_EQ(back.mesh->m_Vertices.GetCount(), unusedNaN ? 5u : 4u);
        for (unsigned long v = 0; v < 4; ++v) {
            const GVertex1* vertex = back.mesh->m_Vertices.GetAt(v);
            // The scan runs in table order and overwrites on each hit, so the value left at the
            // end is the last user.
            const GTriangle1* last = nullptr;
            for (unsigned long t = 0; t < back.mesh->m_Triangles.GetCount(); ++t)
                for (const GVertex1* c : back.mesh->m_Triangles.GetAt(t)->m_Vertex)
                    if (c == vertex)
                        last = back.mesh->m_Triangles.GetAt(t);
            EXPECT_EQ(vertex->m_Triangle, last) << v << " " << unusedNaN;
        }
    }
}

// A mesh of several pool blocks, loaded while the pools hold a few stray
// records (so that its records start in partly used blocks and continue in
// whole new ones): every corner, link and vertex triangle comes back by
// table position.
TEST(GPolyhedronStream, AMeshOfManyPoolBlocksComesBackByTablePosition)
{
    topotest::Mesh grid;
    topotest::Grid(grid, 90);  // 16,200 triangles, 8,281 vertices
    // These records must stay alive until the load is over, since they are what keeps the first
    // pool blocks partly used.
    std::vector<std::unique_ptr<GVertex1>> strayVertices;
    std::vector<std::unique_ptr<GTriangle1>> strayTriangles;
    for (int k = 0; k < 37; ++k) {
        strayVertices.push_back(std::make_unique<GVertex1>());
        strayTriangles.push_back(std::make_unique<GTriangle1>());
    }
    // At 24 bytes or more for each vertex and triangle the file exceeds 587,000 bytes, far above
    // the default capacity, so 1 MiB is given.
    const Loaded back = Load(Save(*grid.poly, 1u << 20));
    ASSERT_TRUE(back.mesh) << back.error;
    const GPolyhedron& mesh = *back.mesh;
    ASSERT_EQ(mesh.m_Vertices.GetCount(), grid.v.size());
    ASSERT_EQ(mesh.m_Triangles.GetCount(), grid.t.size());
    // Filled as the triangles are visited in order, so each entry ends with the last triangle that
    // uses the vertex. This gives the expected result in one pass instead of a scan per vertex.
    std::vector<const GTriangle1*> lastUse(grid.v.size(), nullptr);
    for (unsigned long i = 0; i < grid.t.size(); ++i) {
        const GTriangle1* t = mesh.m_Triangles.GetAt(i);
        ASSERT_EQ(t->m_Index, i);
        for (int k = 0; k < 3; ++k) {
            // ASSERT stops at the first difference; a shift in the tables would otherwise print
            // thousands of failures.
            ASSERT_EQ(t->m_Vertex[k]->m_Index, grid.t[i]->m_Vertex[k]->m_Index) << i;
            const GTriangle1* n = grid.t[i]->m_Neighbour[k];
            ASSERT_EQ(t->m_Neighbour[k] ? long(t->m_Neighbour[k]->m_Index) : -1L, n ? long(n->m_Index) : -1L) << i;
            lastUse[t->m_Vertex[k]->m_Index] = t;
        }
    }
    for (unsigned long v = 0; v < grid.v.size(); ++v) {
        ASSERT_EQ(mesh.m_Vertices.GetAt(v)->m_Index, v);
        EXPECT_EQ(mesh.m_Vertices.GetAt(v)->m_Triangle, lastUse[v]) << v;
    }
}

// The loader checks the stored links as it makes them and runs the full
// integrity check only when one looks wrong: each damage below breaks one
// invariant, and the mesh handed back must keep them all.
TEST(GPolyhedronStream, EachKindOfDamagedLinkOrCornerIsRepairedOnLoad)
{
    // Vertices start after the code and their count, triangles at 108. Corner 1 of triangle 3 is
    // thus at 108 + 72 + 4 = 184 and its neighbour 2 at 108 + 72 + 12 + 8 = 200.
    const std::size_t vertices = 8, triangles = 4 + 4 + 4 * 24 + 4;
    auto corner = [&](int t, int k) { return triangles + t * 24 + k * 4; };
    auto neighbour = [&](int t, int k) { return triangles + t * 24 + 12 + k * 4; };
    // Faces {0,2,1}, {0,1,3}, {1,2,3}, {0,3,2}; edge 0 of triangle 0 (0 to 2)
    // is edge 2 of triangle 3.
    const std::vector<std::pair<const char*, std::function<void(Bytes&)>>> cases = {
        {"linked to a triangle without the edge", [&](Bytes& b) { Patch<int32_t>(b, neighbour(0, 0), 2); }},
        {"linked to itself", [&](Bytes& b) { Patch<int32_t>(b, neighbour(0, 0), 0); }},
        {"the other side names a free edge", [&](Bytes& b) { Patch<int32_t>(b, neighbour(3, 2), -1); }},
        // Only the later triangle's link is left: nothing earlier links to it.
        {"the earlier side names a free edge", [&](Bytes& b) { Patch<int32_t>(b, neighbour(0, 0), -1); }},
        {"the neighbour turns the same way",
         [&](Bytes& b) {
             // Turns triangle 3 from {0,3,2} into {0,2,3}. Its edge from 0 to 2 now runs the same
             // way as in triangle 0, while neighbours must run through a shared edge in opposite
             // ways.
             Patch<int32_t>(b, corner(3, 1), 2);
             Patch<int32_t>(b, corner(3, 2), 3);
         }},
        {"one neighbour twice",
         [&](Bytes& b) {
             // Edge 0 of triangle 1 borders triangle 0. Copying that position to edge 1, which
             // borders triangle 2, makes one triangle the neighbour across two edges.
             int32_t n;
             std::memcpy(&n, b.data() + neighbour(1, 0), 4);
             Patch<int32_t>(b, neighbour(1, 1), n);
         }},
        {"two corners at one place",
         [&](Bytes& b) {
             // Moves vertex 3 from (0,0,1) to the origin, where vertex 0 already is. Triangles 1
             // and 3 use both and so lose their area.
             for (int c = 0; c < 3; ++c)
                 Patch<double>(b, vertices + 3 * 24 + c * 8, 0.0);
         }},
        {"an infinite coordinate",
         [&](Bytes& b) { Patch<double>(b, vertices + 3 * 24, std::numeric_limits<double>::infinity()); }},
    };
    for (const auto& [name, damage] : cases) {
        // A new mesh and buffer for each case, so that damage does not add up.
        auto mesh = Tetrahedron();
        Bytes b = Save(*mesh);
        damage(b);
        const Loaded back = Load(b);
        ASSERT_TRUE(back.mesh) << name << ": " << back.error;
        // Only soundness is required here, not a certain number of triangles, because a repair may
        // have to give some up.
        EXPECT_EQ(back.mesh->BadIntegrity(nullptr, nullptr, nullptr, 0), 0) << name;
    }
}
