/*
 * Exercises OBJ export and import, with the material file and the texture image that go with them.
 * Most cases write a file, either by saving a cube or by hand, then read it back and compare piece
 * counts, dropped facets, texture coordinates and report text; tinyobj and Assimp serve as
 * independent readers and writers. Relative image names are looked up from the working directory
 * on export, so those tests change it for the length of the save. Facet errors cost one facet,
 * while broken vertex lines and files without any mesh data raise exceptions.
 */
#include <gtest/gtest.h>

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <tiny_obj_loader.h>

#include <cmath>
#include <cstdlib>

#include "core/mesh/SoupParser.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/Matrix3x4.h"
#include "core/texture/VtnTexture.h"
#include "core/texture/VtnTextureMap.h"
#include "core/runtime/VtnReadNotes.h"
#include "tests/core/texture/PhotoProjection.h"
#include "tests/core/mesh/MeshFileTestUtil.h"

using namespace meshfile;

namespace {

// Keeps the pieces together with the number of facets the reader dropped, so one call gives a test
// both.
Pieces Read(const std::string& path, const std::string& report = "")
{
    Pieces p;
    p.table = GPolyhedron::ReadObj(V(path), V(report), p.suppressed, nullptr, 0.0f);
    return p;
}

// A cube whose vertices carry their own texture coordinates (u = x / 2 +
// y / 4, v = z / 2 + 0.25) and a texture image.
GPolyhedron* TexturedCube(const std::string& image)
{
    GPolyhedron* m = Cube();
    for (unsigned long i = 0; i < m->m_Vertices.GetCount(); ++i) {
        GVertex1* v = m->m_Vertices[i];
        // Texture coordinates are stored as 16-bit integers with 32767 standing for 1.0. The cast
        // truncates: the corner (1, 1, 1) has u = 0.75, which is 24575.25 and is stored as 24575.
        v->u = static_cast<int16_t>((v->x / 2 + v->y / 4) * 32767);
        v->v = static_cast<int16_t>((v->z / 2 + 0.25) * 32767);
    }
    VtnTexture* t = new VtnTexture;
    t->m_SourceFile = V(image);
    m->TextureStaticSet(t);
    return m;
}

// The working directory belongs to the whole process. The former one is recorded by the member
// initialiser before the constructor body changes it, and the destructor puts it back even when a
// failed ASSERT leaves the test early.
struct CwdScope {
    fs::path former = fs::current_path();
    explicit CwdScope(const fs::path& p) { fs::current_path(p); }
    ~CwdScope() { fs::current_path(former); }
};

}  // namespace

TEST(ObjFile, TexturedMeshRoundTripsAndReadsInTinyobjAndAssimp)
{
    TempFolder dir("obj-roundtrip");
    fs::create_directories(dir.path / "src");
    fs::create_directories(dir.path / "out");
    Spit(dir / "src/photo.png", TinyPicture());
    std::unique_ptr<GPolyhedron> cube(TexturedCube("photo.png"));
    {
        // The texture is named only photo.png, so the save must run from the folder that holds it
        // to find the image to copy.
        CwdScope cwd(dir.path / "src");
        ASSERT_EQ(cube->SaveObj(V(dir / "out/cube.obj"), nullptr, 0), 0);
    }
    const std::string obj = Slurp(dir / "out/cube.obj");
    EXPECT_EQ(obj.rfind("mtllib cube.mtl\r\n\r\n", 0), 0u);
    EXPECT_EQ(CountOf(obj, "\n"), CountOf(obj, "\r\n"));
    EXPECT_EQ(Slurp(dir / "out/cube.mtl"),
              "newmtl Material_3DK_0\r\nmap_Ka ./photo.png\r\nmap_Kd ./photo.png\r\n");
    EXPECT_EQ(Slurp(dir / "out/photo.png"), TinyPicture());

    tinyobj::ObjReader tiny;
    ASSERT_TRUE(tiny.ParseFromFile(dir / "out/cube.obj")) << tiny.Error();
    ASSERT_EQ(tiny.GetShapes().size(), 1u);
    // 12 triangles have 36 corners, while the 8 shared vertices are written once each: 24 position
    // numbers and 16 texture numbers.
    EXPECT_EQ(tiny.GetShapes()[0].mesh.indices.size(), 36u);
    EXPECT_EQ(tiny.GetAttrib().vertices.size(), 24u);
    EXPECT_EQ(tiny.GetAttrib().texcoords.size(), 16u);
    ASSERT_EQ(tiny.GetMaterials().size(), 1u);
    EXPECT_EQ(tiny.GetMaterials()[0].diffuse_texname, "./photo.png");

    Assimp::Importer importer;
    // Without post-processing flags Assimp does not triangulate or merge, so the face count is
    // that of the file.
    const aiScene* scene = importer.ReadFile(dir / "out/cube.obj", 0);
    ASSERT_NE(scene, nullptr);
    unsigned faces = 0;
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
        faces += scene->mMeshes[i]->mNumFaces;
        EXPECT_TRUE(scene->mMeshes[i]->HasTextureCoords(0));
    }
    EXPECT_EQ(faces, 12u);

    Pieces back = Read(dir / "out/cube.obj");
    ASSERT_EQ(back.Count(), 1u);
    EXPECT_EQ(back.suppressed, 0);
    EXPECT_EQ(back[0].m_Triangles.GetCount(), 12u);
    EXPECT_EQ(back[0].IsClosed(), 1);
    ASSERT_NE(back[0].m_Texture, nullptr);
    // The reader puts the folder of the OBJ in front of the name as written in the material file,
    // so the ./ stays in the middle of the path.
    EXPECT_EQ(back[0].m_Texture->m_SourceFile.ToUtf8(), dir / "out/./photo.png");
    // A mesh's own texture comes back as written: no photo offset added.
    for (unsigned long i = 0; i < back[0].m_Vertices.GetCount(); ++i) {
        const GVertex1* v = back[0].m_Vertices[i];
        // Two steps of 1/32767 leave room for the truncation when the coordinate was set and for
        // the conversion to text and back.
        EXPECT_NEAR(v->u, (v->x / 2 + v->y / 4) * 32767, 2.0) << i;
        EXPECT_NEAR(v->v, (v->z / 2 + 0.25) * 32767, 2.0) << i;
    }
}

TEST(ObjFile, TextureImageIsCopiedUnderItsBaseNameOnly)
{
    TempFolder dir("obj-copy");
    fs::create_directories(dir.path / "a/b");
    fs::create_directories(dir.path / "out");
    Spit(dir / "a/photo.png", TinyPicture());
    // Seen from a/b this name leads to a/photo.png. If the copy kept the ../ it would land beside
    // the out folder and not in it, which the check for dir/photo.png below would catch.
    std::unique_ptr<GPolyhedron> cube(TexturedCube("../photo.png"));
    {
        CwdScope cwd(dir.path / "a/b");
        ASSERT_EQ(cube->SaveObj(V(dir / "out/m.obj"), nullptr, 0), 0);
    }
    EXPECT_EQ(Slurp(dir / "out/photo.png"), TinyPicture());
    EXPECT_FALSE(fs::exists(dir.path / "photo.png"));
    EXPECT_NE(Slurp(dir / "out/m.mtl").find("map_Kd ./photo.png\r\n"), std::string::npos);

    // An absolute image name stays as it is and nothing is copied.
    std::unique_ptr<GPolyhedron> other(TexturedCube(dir / "a/photo.png"));
    ASSERT_EQ(other->SaveObj(V(dir / "out/n.obj"), nullptr, 0), 0);
    EXPECT_NE(Slurp(dir / "out/n.mtl").find("map_Kd " + dir / "a/photo.png" + "\r\n"), std::string::npos);
}

TEST(ObjFile, FacesBeforeTheFirstGroupRelativeIndicesAndAllGroupsMessages)
{
    TempFolder dir("obj-groups");
    Spit(dir / "g.obj",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
         "f -3 -2 -1\n"
         "g second\n"
         "v 5 0 0\nv 6 0 0\nv 5 1 0\n"
         "f -3 -2 -1\n"
         "f 1 2 9\n"
         "g third\n"
         "f 0 1 2\n"
         "f 7\n"
         "f 1 2\n");
    Pieces p = Read(dir / "g.obj", dir / "report.txt");
    // Facets ahead of the first g line form a piece of their own. The third group loses its three
    // facets and so gives no piece.
    ASSERT_EQ(p.Count(), 2u);
    EXPECT_EQ(p.suppressed, 4);
    double xs = 0.0;
    // The sum of x does not depend on vertex order: 0 + 1 + 0 = 1 for the first triangle, and 5 +
    // 6 + 5 = 16 for the second.
    for (unsigned long i = 0; i < p[0].m_Vertices.GetCount(); ++i)
        xs += p[0].m_Vertices[i]->x;
    EXPECT_EQ(xs, 1.0);  // the first triangle is 1 2 3
    xs = 0.0;
    for (unsigned long i = 0; i < p[1].m_Vertices.GetCount(); ++i)
        xs += p[1].m_Vertices[i]->x;
    EXPECT_EQ(xs, 16.0);  // the second group's triangle is 4 5 6
    const std::string report = Slurp(dir / "report.txt");
    EXPECT_NE(report.find("At line number 10 the vertex do not belongs to the table of points!\r\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find("At line number 12 the vertex do not belongs"), std::string::npos);
    // The wording is the same for any wrong number of corners; the facet here has a single one.
    EXPECT_NE(report.find("At line number 13 the facet is inconsistent: more than 4 verticies !\r\n"),
              std::string::npos);
    EXPECT_NE(report.find("At line number 14 the facet is inconsistent"), std::string::npos);
}

TEST(ObjFile, FacetTextureRules)
{
    TempFolder dir("obj-texture");
    // The second facet uses the v//n form, which carries no texture index, and no normals are
    // defined at all, yet it is kept. Vertex 4 occurs only there, so its coordinates must stay 0.
    Spit(dir / "t.obj",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n"
         "vt 0.5 0.25\nvt 1 0\nvt 0 1\n"
         "f 1/1 2/2 3/3\n"
         "f 2//1 4//2 3//3\n"
         "f 1/1 2/2 3/7\n");
    Pieces p = Read(dir / "t.obj");
    ASSERT_EQ(p.Count(), 1u);
    EXPECT_EQ(p.Triangles(), 2u);
    EXPECT_EQ(p.suppressed, 1);  // texture index 7 names no coordinate
    const GPolyhedron& m = p[0];
    bool found = false;
    for (unsigned long i = 0; i < m.m_Vertices.GetCount(); ++i) {
        const GVertex1* v = m.m_Vertices[i];
        if (v->x == 0 && v->y == 0) {
            // 0.5 * 32767 = 16383.5 and 0.25 * 32767 = 8191.75, both cut down to the integer
            // below.
            EXPECT_EQ(v->u, 16383);
            EXPECT_EQ(v->v, 8191);
            found = true;
        }
        if (v->x == 1 && v->y == 1) {
            EXPECT_EQ(v->u, 0);  // 2//1: no texture from that line
            EXPECT_EQ(v->v, 0);
        }
    }
    EXPECT_TRUE(found);
}

TEST(ObjFile, FileWrittenByAssimpReadsWithTheSameCounts)
{
    TempFolder dir("obj-assimp");
    Assimp::Importer importer;
    // The cube is triangulated before the export, so 6 quads become the 12 triangles expected
    // below.
    const aiScene* scene = importer.ReadFile(DataFile("cube_quads.off"), aiProcess_Triangulate);
    ASSERT_NE(scene, nullptr);
    Assimp::Exporter exporter;
    ASSERT_EQ(exporter.Export(scene, "obj", dir / "assimp.obj"), AI_SUCCESS);
    Pieces p = Read(dir / "assimp.obj");
    ASSERT_EQ(p.Count(), 1u);
    EXPECT_EQ(p.Triangles(), 12u);
    EXPECT_EQ(p[0].IsClosed(), 1);
    // The volume shows that positions and facet orientation agree, which a count cannot; the
    // absolute value lets the cube face either way.
    EXPECT_NEAR(std::fabs(Volume(p[0])), 1.0, 1e-9);
}

TEST(ObjFile, BadFilesRaiseFileErrors)
{
    TempFolder dir("obj-bad");
    // One file has a vertex without its third coordinate, the other a texture coordinate that is
    // not a number.
    Spit(dir / "v.obj", "v 1 2\nf 1 1 1\n");
    Spit(dir / "vt.obj", "v 1 2 3\nvt x\n");
    long rejected = 0;
    EXPECT_THROW(GPolyhedron::ReadObj(V(dir / "v.obj"), V(""), rejected, nullptr, 0.0f), E_SyntaxError);
    EXPECT_THROW(GPolyhedron::ReadObj(V(dir / "vt.obj"), V(""), rejected, nullptr, 0.0f), E_SyntaxError);
    EXPECT_THROW(GPolyhedron::ReadObj(V(dir / "none.obj"), V(""), rejected, nullptr, 0.0f), E_ImpossibleToOpenFile);
    // Hostile indices and a missing material file give no crash and no
    // texture.
    Spit(dir / "h.obj", "mtllib nowhere.mtl\nusemtl x\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\n"
                        "f 1/1 2/1 3/1\nf 99999999999999999999 1 2\nf -4 -5 -6\nf 1/-9 2/1 3/1\n");
    Pieces p = Read(dir / "h.obj");
    EXPECT_EQ(p.Triangles(), 1u);
    EXPECT_EQ(p.suppressed, 3);
    EXPECT_EQ(p[0].m_Texture, nullptr);

    std::unique_ptr<GPolyhedron> cube(Cube());
    // A full device fails while writing and a missing folder fails on opening, and the two must be
    // told apart by their exception types.
    EXPECT_THROW(cube->SaveObj(V("/dev/full"), nullptr, 0), E_FileError);
    EXPECT_THROW(cube->SaveObj(V(dir / "no/such/folder/x.obj"), nullptr, 0), E_ImpossibleToOpenFile);
}

TEST(ObjFile, FacetLineSoupCodeReadsTheWholeFileAsOneGroup)
{
    TempFolder dir("obj-code5");
    Spit(dir / "a.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\ng a\nf 1 2 3\ng b\nf 2 4 3\n");
    Pieces p;
    // The same lines read by ReadObj would be split at the g lines; this soup code passes over
    // them, so both triangles land in one piece.
    p.table = GPolyhedron::ReadSoupFile(V(dir / "a.obj"), V(""), p.suppressed, nullptr, SoupFacetLines, 0.0f);
    ASSERT_EQ(p.Count(), 1u);
    EXPECT_EQ(p.Triangles(), 2u);
}

TEST(ObjFile, PhotoProjectionsGiveOneGroupAndMaterialPerPhotograph)
{
    TempFolder dir("obj-photos");
    std::unique_ptr<GPolyhedron> cube(Cube());
    // The image files are never created: the names are absolute, so the export writes them into
    // the material file without copying anything.
    auto photo = [&](const char* name) {
        VtnTexture* t = new VtnTexture;
        t->m_SourceFile = V(dir / name);
        return t;
    };
    // Two cameras on the z axis, above and below, looking at the cube.
    cube->m_TextureMaps.RecordNewElm_I(MakeProjection(ProjectionPerspective, photo("top.png"), GVector3(0, 0, 0),
                                                      Matrix3x4(Matrix3x3(1, 0, 0, 0, 1, 0, 0, 0, -1),
                                                                GVector3(-0.5, -0.5, 3.0))));
    cube->m_TextureMaps.RecordNewElm_I(MakeProjection(ProjectionPerspective, photo("bottom.png"), GVector3(0, 0, 0),
                                                      Matrix3x4(Matrix3x3(1, 0, 0, 0, 1, 0, 0, 0, 1),
                                                                GVector3(-0.5, -0.5, 3.0))));
    for (unsigned long i = 0; i < cube->m_Triangles.GetCount(); ++i) {
        GTriangle1* t = cube->m_Triangles[i];
        const double z = t->m_Vertex[0]->z + t->m_Vertex[1]->z + t->m_Vertex[2]->z;
        // The corners have z of 0 or 1, so the sum is exact: 3 for the top face, 0 for the bottom,
        // 1 or 2 for the sides. That leaves two triangles for each photograph and eight without
        // one.
        t->m_TextureNumber = z == 3.0 ? 0 : z == 0.0 ? 1 : GTriangle1::NoTexture;
    }
    // With 1 as the last argument the pieces become groups of one file; with 0 a cube with
    // photographs is split into numbered files, as the next test shows.
    ASSERT_EQ(cube->SaveObj(V(dir / "p.obj"), nullptr, 1), 0);
    const std::string mtl = Slurp(dir / "p.mtl");
    EXPECT_NE(mtl.find("newmtl Material_3DK_1\r\nmap_Ka " + dir / "top.png"), std::string::npos) << mtl;
    EXPECT_NE(mtl.find("newmtl Material_3DK_2\r\nmap_Ka " + dir / "bottom.png"), std::string::npos);
    const std::string obj = Slurp(dir / "p.obj");
    EXPECT_EQ(CountOf(obj, "\ng Object "), 3u);
    // Each photographed face is a square with four corners, and the sides without a photograph
    // write no texture coordinates.
    EXPECT_EQ(CountOf(obj, "\nvt "), 8u);
    // The corner (1, 1, 1) seen from above lies at u = 0.75, v = 0.75 of
    // the photograph; the file holds v from the image's other edge.
    EXPECT_NE(obj.find("\nvt 0.749977111816406 0.250007629394531\r\n"), std::string::npos);

    tinyobj::ObjReader tiny;
    ASSERT_TRUE(tiny.ParseFromFile(dir / "p.obj")) << tiny.Error();
    ASSERT_EQ(tiny.GetShapes().size(), 3u);
    // The untextured sides come first with 8 * 3 = 24 corners, followed by a photographed face
    // with 2 * 3 = 6.
    EXPECT_EQ(tiny.GetShapes()[0].mesh.indices.size(), 24u);
    EXPECT_EQ(tiny.GetShapes()[1].mesh.indices.size(), 6u);
    EXPECT_EQ(tiny.GetMaterials().size(), 2u);
    // The second group's vertex numbers follow the first piece's vertices.
    EXPECT_GE(tiny.GetShapes()[1].mesh.indices[0].vertex_index, 8);

    // The VRML export divides the mesh in the same way, so reading it back must again give three
    // pieces and no lost triangle.
    ASSERT_EQ(cube->SaveVrml2(V(dir / "p.wrl"), 0, nullptr, V("photos")), 0);
    Pieces back(GPolyhedron::ReadVrml(V(dir / "p.wrl"), nullptr));
    EXPECT_EQ(back.Count(), 3u);
    EXPECT_EQ(back.Triangles(), 12u);
}

TEST(ObjFile, PhotoPiecesInSeparateFilesAreNumbered)
{
    TempFolder dir("obj-photo-files");
    std::unique_ptr<GPolyhedron> cube(Cube());
    VtnTexture* t = new VtnTexture;
    Spit(dir / "top.png", TinyPicture());
    t->m_SourceFile = V(dir / "top.png");
    cube->m_TextureMaps.RecordNewElm_I(MakeProjection(ProjectionSpherical, t, GVector3(0.5, 0.5, 0.5), Matrix3x4()));
    // Four triangles take the photograph and eight take none, so both kinds of piece exist.
    for (unsigned long i = 0; i < cube->m_Triangles.GetCount(); ++i)
        cube->m_Triangles[i]->m_TextureNumber = i < 4 ? 0 : GTriangle1::NoTexture;
    ASSERT_EQ(cube->SaveObj(V(dir / "m.obj"), nullptr, 0), 0);
    EXPECT_TRUE(fs::exists(dir.path / "m0.obj"));
    EXPECT_TRUE(fs::exists(dir.path / "m1.obj"));
    // The piece without a photograph is number 0 and needs no material file; the photographed one
    // follows as number 1.
    EXPECT_FALSE(fs::exists(dir.path / "m0.mtl"));
    EXPECT_NE(Slurp(dir / "m1.mtl").find("newmtl Material_3DK_1\r\n"), std::string::npos);
    Pieces first = Read(dir / "m0.obj");
    Pieces second = Read(dir / "m1.obj");
    EXPECT_EQ(first.Triangles() + second.Triangles(), 12u);
    ASSERT_GE(second.Count(), 1u);
    for (unsigned long i = 0; i < second.Count(); ++i)
        EXPECT_NE(second[i].m_Texture, nullptr);
    EXPECT_EQ(first[0].m_Texture, nullptr);
}

TEST(ObjFile, LargeFilesReadInStretchesKeepLineNumbersAndOrder)
{
    TempFolder dir("obj-large");
    // About 12 MB: read in stretches on the worker pool.
    std::string text;
    // A grid of 300 by 300 squares has 301 * 301 = 90601 vertices and 180000 triangles.
    const int n = 300;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            text += "v " + std::to_string(i) + " " + std::to_string(j) + " 0.000000000000001\n";
    // Besides adding size, these lines must be counted like any others, or the line number in the
    // error message below would be off.
    for (int k = 0; k < 60000; ++k)
        text += "# a comment line that makes the file larger than the parallel threshold\n";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            // OBJ numbers start at 1. The first square has a = 1, b = 2, c = 302 and d = 303,
            // which gives the facets 1 2 303 and 1 303 302.
            const int a = j * (n + 1) + i + 1, b = a + 1, c = a + n + 1, d = c + 1;
            text += "f " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(d) + "\nf " +
                    std::to_string(a) + " " + std::to_string(d) + " " + std::to_string(c) + "\n";
        }
    ASSERT_GT(text.size(), 8u << 20);
    Spit(dir / "big.obj", text);
    Pieces p = Read(dir / "big.obj");
    ASSERT_EQ(p.Count(), 1u);
    EXPECT_EQ(p.Triangles(), 2u * n * n);
    // The exact count shows that neighbouring squares share their vertices and that none is lost
    // or doubled where two stretches meet.
    EXPECT_EQ(p.Vertices(), static_cast<unsigned long>((n + 1) * (n + 1)));

    const std::size_t lines = CountOf(text, "\n");
    // The faulty line is the very last, so its number comes out right only if the lines of every
    // earlier stretch are added up.
    Spit(dir / "bad.obj", text + "v 1 2\n");
    long rejected = 0;
    // The message has to be inspected, which EXPECT_THROW does not offer; reaching the line after
    // the call counts as a failure.
    try {
        GPolyhedron::ReadObj(V(dir / "bad.obj"), V(""), rejected, nullptr, 0.0f);
        ADD_FAILURE() << "no syntax error";
    } catch (const E_SyntaxError& e) {
        EXPECT_NE(std::string(e.m_Message).find(std::to_string(lines + 1)), std::string::npos) << e.m_Message;
    }
}

// A material file may point at any file of the user's: exporting the mesh
// copies its texture beside the OBJ only when it is a picture.
TEST(ObjFile, OnlyAPictureIsCopiedBesideTheExport)
{
    TempFolder dir("obj-not-a-picture");
    fs::create_directories(dir.path / "in");
    fs::create_directories(dir.path / "out");
    Spit(dir / "private.txt", "account numbers, not pixels");
    Spit(dir / "in/m.mtl", "newmtl skin\nmap_Kd " + dir / "private.txt" + "\n");
    Spit(dir / "in/m.obj", "mtllib m.mtl\nusemtl skin\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
                           "f 1/1 2/2 3/3\n");
    Pieces in = Read(dir / "in/m.obj");
    ASSERT_EQ(in.Count(), 1u);
    // The reader itself takes no text file as the texture.
    EXPECT_EQ(in[0].m_Texture, nullptr);
    VtnTexture* given = new VtnTexture;
    // The test holds a reference of its own during the hand-over and then drops it. The texture is
    // used through the mesh afterwards, so the mesh must keep its own reference.
    given->IncrementRefCnt();
    in[0].TextureStaticSet(given);
    given->DecrementRefCnt();
    // Exported under a relative texture name, so a copy would be made.
    in[0].m_Texture->m_SourceFile = V("private.txt");
    {
        // From this folder private.txt can be found, so a missing copy is due to its content and
        // not to a failed lookup. The material file still names it.
        CwdScope cwd(dir.path);
        EXPECT_EQ(in[0].SaveObj(V(dir / "out/m.obj"), nullptr, 0), 0);
    }
    EXPECT_TRUE(fs::exists(dir.path / "out/m.obj"));
    EXPECT_NE(Slurp(dir / "out/m.mtl").find("map_Kd ./private.txt"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.path / "out/private.txt"));

    // The same export of a picture copies it.
    Spit(dir / "photo.png", TinyPicture());
    in[0].m_Texture->m_SourceFile = V("photo.png");
    {
        CwdScope cwd(dir.path);
        EXPECT_EQ(in[0].SaveObj(V(dir / "out/m.obj"), nullptr, 0), 0);
    }
    EXPECT_EQ(Slurp(dir / "out/photo.png"), TinyPicture());
}

namespace {

// A flat polygon of n corners on the unit circle, as one facet line.
std::string PolygonObj(int n)
{
    // The corners are numbered 1 to n in the order of the circle, so the single facet line runs
    // once around the outline.
    std::string text;
    for (int k = 0; k < n; ++k) {
        const double a = 2.0 * M_PI * k / n;
        text += "v " + std::to_string(std::cos(a)) + " " + std::to_string(std::sin(a)) + " 0\n";
    }
    text += "f";
    for (int k = 1; k <= n; ++k)
        text += " " + std::to_string(k);
    return text + "\n";
}

}  // namespace

// Real files hold faces of 66 corners: they are fanned, not dropped; a file
// that yields neither a vertex nor a facet is not an OBJ file.
TEST(ObjFile, FacesOfManyCornersAreFannedAndAFileOfNothingIsRefused)
{
    TempFolder dir("obj-polygons");
    for (int n : {5, 64, 66, 200}) {
        Spit(dir / "p.obj", PolygonObj(n));
        Pieces p = Read(dir / "p.obj");
        ASSERT_EQ(p.Count(), 1u) << n;
        // A fan from one corner makes n - 2 triangles: 3 for 5 corners and 64 for 66.
        EXPECT_EQ(p.Triangles(), static_cast<unsigned long>(n - 2)) << n;
        EXPECT_EQ(p.suppressed, 0) << n;
    }
    long rejected = 0;
    for (const char* text : {"", "# only a comment\n", "hello world\nthis is not a mesh\n"}) {
        Spit(dir / "e.obj", text);
        EXPECT_THROW(GPolyhedron::ReadObj(V(dir / "e.obj"), V(""), rejected, nullptr, 0.0f), E_UnknownFormat)
            << text;
        // The soup reader takes another way into the same format and must refuse these texts with
        // the same exception.
        Pieces soup;
        EXPECT_THROW(GPolyhedron::ReadSoupFile(V(dir / "e.obj"), V(""), soup.suppressed, nullptr, SoupFacetLines,
                                               0.0f),
                     E_UnknownFormat)
            << text;
    }
    // Vertices without facets are a file of points, read as no mesh.
    Spit(dir / "v.obj", "v 0 0 0\nv 1 0 0\n");
    EXPECT_EQ(Read(dir / "v.obj").Count(), 0u);
}

// A received OBJ may name any local file in its material: only a picture
// becomes the texture, and the user is told about the other.
TEST(ObjFile, OnlyAPictureBecomesTheTextureOfARead)
{
    TempFolder dir("obj-texture-kind");
    fs::create_directories(dir.path / "in");
    Spit(dir / "secret.txt", "not pixels at all");
    Spit(dir / "photo.png", TinyPicture());
    const std::string mesh = "mtllib m.mtl\nusemtl skin\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\n"
                             "f 1/1 2/2 3/3\n";
    Spit(dir / "in/m.obj", mesh);
    // The names cover an absolute path, one relative to the folder of the OBJ, and a file that
    // does not exist; each gives the same note, and the mesh itself is still read.
    for (const std::string& name : {dir / "secret.txt", std::string("../secret.txt"), std::string("../nowhere.png")}) {
        // Taking the notes also empties the list, so what is left from an earlier read does not
        // count towards the one note expected below.
        VtnReadNotes::Take();
        Spit(dir / "in/m.mtl", "newmtl skin\nmap_Kd " + name + "\n");
        Pieces p = Read(dir / "in/m.obj");
        ASSERT_EQ(p.Count(), 1u) << name;
        EXPECT_EQ(p[0].m_Texture, nullptr) << name;
        const std::vector<std::string> notes = VtnReadNotes::Take();
        ASSERT_EQ(notes.size(), 1u) << name;
        EXPECT_NE(notes[0].find("is not a picture"), std::string::npos) << notes[0];
    }
    Spit(dir / "in/m.mtl", "newmtl skin\nmap_Kd ../photo.png\n");
    Pieces p = Read(dir / "in/m.obj");
    ASSERT_EQ(p.Count(), 1u);
    ASSERT_NE(p[0].m_Texture, nullptr);
    EXPECT_TRUE(VtnReadNotes::Take().empty());
}
