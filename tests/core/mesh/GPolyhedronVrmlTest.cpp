/*
 * Checks writing and reading of VRML 2 files and reading of VRML 1 and Inventor files. Coin serves
 * as the second opinion: it reads the same files, or writes some of them, and its triangle counts
 * and corner positions are compared with those of GPolyhedron::ReadVrml. Further tests cover
 * textures, colours, odd layouts, damaged lists and placement nodes, which are applied in VRML 2
 * and refused in VRML 1.
 */
#include <gtest/gtest.h>

#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/SoOutput.h>
#include <Inventor/SoPrimitiveVertex.h>
#include <Inventor/SbLinear.h>
#include <Inventor/actions/SoCallbackAction.h>
#include <Inventor/actions/SoWriteAction.h>
#include <Inventor/nodes/SoCoordinate3.h>
#include <Inventor/nodes/SoIndexedFaceSet.h>
#include <Inventor/nodes/SoSeparator.h>
#include <Inventor/VRMLnodes/SoVRMLCoordinate.h>
#include <Inventor/VRMLnodes/SoVRMLGroup.h>
#include <Inventor/VRMLnodes/SoVRMLIndexedFaceSet.h>
#include <Inventor/VRMLnodes/SoVRMLShape.h>

#include <cmath>
#include <vector>

#include "core/runtime/E_Exception.h"
#include "core/texture/VtnTexture.h"
#include "tests/core/mesh/MeshFileTestUtil.h"

using namespace meshfile;

namespace {

// Triangles of a scene file as Coin reads and tessellates it; -1 when Coin
// cannot read the file.
int CoinTriangles(const std::string& path)
{
    SoDB::init();
    SoInput in;
    if (!in.openFile(path.c_str()))
        return -1;
    SoSeparator* root = SoDB::readAll(&in);
    if (!root)
        return -1;
    // A new node has a reference count of zero, and applying an action references and releases it.
    // Without this reference the scene would be destroyed inside apply.
    root->ref();
    int count = 0;
    SoCallbackAction action;
    // Coin takes a plain function pointer here, so the lambda captures nothing and reaches the
    // counter through the data pointer. Faces with more corners arrive already split, a pentagon
    // as three calls.
    action.addTriangleCallback(
        SoShape::getClassTypeId(),
        [](void* data, SoCallbackAction*, const SoPrimitiveVertex*, const SoPrimitiveVertex*,
           const SoPrimitiveVertex*) { ++*static_cast<int*>(data); },
        &count);
    action.apply(root);
    root->unref();
    return count;
}

Pieces ReadVrml(const std::string& path)
{
    return Pieces(GPolyhedron::ReadVrml(V(path), nullptr));
}

}  // namespace

TEST(VrmlFile, TwoShapesRoundTripAndReadInCoin)
{
    TempFolder dir("vrml-roundtrip");
    std::unique_ptr<GPolyhedron> cube(Cube(2.0));
    std::unique_ptr<GPolyhedron> grid(Grid(3));
    // The second argument is the write mode: 0 starts a new file, 1 adds a shape to the existing
    // one.
    ASSERT_EQ(cube->SaveVrml2(V(dir / "s.wrl"), 0, nullptr, V("my cube")), 0);
    ASSERT_EQ(grid->SaveVrml2(V(dir / "s.wrl"), 1, nullptr, V("grid")), 0);
    const std::string text = Slurp(dir / "s.wrl");
    // Searching backwards from position 0 can match only at the very start, so this tests a
    // prefix.
    EXPECT_EQ(text.rfind("#VRML V2.0 utf8\r\n#\r\n#", 0), 0u);
    EXPECT_EQ(CountOf(text, "\n"), CountOf(text, "\r\n"));
    EXPECT_EQ(CountOf(text, "solid FALSE"), 1u);  // the grid only
    // The space in the name becomes an underscore, because a VRML node name cannot contain one.
    EXPECT_NE(text.find("DEF my_cube\r\n"), std::string::npos);
    // The cube has 12 triangles and the 3 x 3 grid 2 * 9 = 18.
    EXPECT_EQ(CoinTriangles(dir / "s.wrl"), 12 + 18);

    Pieces back = ReadVrml(dir / "s.wrl");
    ASSERT_EQ(back.Count(), 2u);
    EXPECT_EQ(back[0].m_Triangles.GetCount(), 12u);
    EXPECT_EQ(back[0].IsClosed(), 1);
    // The absolute value is taken, so this checks the size and not the orientation of the faces
    // read back.
    EXPECT_NEAR(std::fabs(Volume(back[0])), 8.0, 1e-9);
    EXPECT_EQ(back[1].m_Triangles.GetCount(), 18u);
}

TEST(VrmlFile, TexturedAndColouredMeshesReadBackWithoutConfusion)
{
    TempFolder dir("vrml-texture");
    Spit(dir / "photo.png", TinyPicture());
    std::unique_ptr<GPolyhedron> cube(Cube());
    // A vertex at x = 1 gets u = 16383 and one at x = 0 gets 0. The texture coordinates checked
    // further down come from these values.
    for (unsigned long i = 0; i < cube->m_Vertices.GetCount(); ++i)
        cube->m_Vertices[i]->u = static_cast<int16_t>(cube->m_Vertices[i]->x * 16383);
    VtnTexture* texture = new VtnTexture;
    texture->m_SourceFile = V(dir / "photo.png");
    cube->TextureStaticSet(texture);
    // The scene goes into a subfolder so that it can be seen that the picture is copied beside it
    // and named in the url without a path.
    fs::create_directories(dir.path / "out");
    ASSERT_EQ(cube->SaveVrml2(V(dir / "out/t.wrl"), 0, nullptr, V("t")), 0);
    const std::string text = Slurp(dir / "out/t.wrl");
    EXPECT_NE(text.find("   url [\"photo.png\"]\r\n"), std::string::npos);
    EXPECT_EQ(Slurp(dir / "out/photo.png"), TinyPicture());
    // A mesh's own texture is written as read: u = s / 32767, no offset.
    EXPECT_NE(text.find("    0 0,\r\n"), std::string::npos);
    // 16383 / 32767 is just under one half, so an entry starting with 0.5 would be the mark of an
    // added offset.
    EXPECT_EQ(text.find("    0.5 0"), std::string::npos);
    Pieces back = ReadVrml(dir / "out/t.wrl");
    ASSERT_EQ(back.Count(), 1u);
    EXPECT_EQ(back[0].m_Triangles.GetCount(), 12u);

    std::unique_ptr<GPolyhedron> coloured(Cube());
    coloured->m_Type = 2;
    for (unsigned long i = 0; i < coloured->m_Vertices.GetCount(); ++i) {
        GVertex1* v = coloured->m_Vertices[i];
        v->color.SetRGB(static_cast<int>(v->x * 255), static_cast<int>(v->y * 255), 0);
    }
    ASSERT_EQ(coloured->SaveVrml2(V(dir / "c.wrl"), 0, nullptr, V("c")), 0);
    EXPECT_EQ(CoinTriangles(dir / "c.wrl"), 12);
    Pieces colours = ReadVrml(dir / "c.wrl");
    ASSERT_EQ(colours.Count(), 1u);
    // Each vertex is compared with the colour that follows from its own position, so the check
    // holds even if the reader changes the order of the vertices.
    for (unsigned long i = 0; i < colours[0].m_Vertices.GetCount(); ++i) {
        const GVertex1* v = colours[0].m_Vertices[i];
        long r = 0, g = 0, b = 0;
        v->color.GetRGB(r, g, b);
        EXPECT_EQ(r, static_cast<long>(v->x * 255)) << i;
        EXPECT_EQ(g, static_cast<long>(v->y * 255)) << i;
    }
}

TEST(VrmlFile, InventorWrittenByCoinAndHandWrittenVrml1FanTriangulate)
{
    TempFolder dir("vrml-v1");
    {
        SoDB::init();
        SoSeparator* root = new SoSeparator;
        root->ref();
        SoCoordinate3* coords = new SoCoordinate3;
        const float pts[6][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 1.5f, 0}, {-0.5f, 0.5f, 0}};
        coords->point.setValues(0, 6, pts);
        root->addChild(coords);
        SoIndexedFaceSet* faces = new SoIndexedFaceSet;
        // Each -1 ends a face: five corners, then three. A face with n corners gives n - 2
        // triangles, so 3 + 1 = 4 in all, in a single mesh because there is one face set.
        const int32_t index[] = {0, 1, 2, 4, 3, -1, 0, 3, 5, -1};
        faces->coordIndex.setValues(0, 10, index);
        root->addChild(faces);
        SoOutput out;
        ASSERT_TRUE(out.openFile((dir / "coin.iv").c_str()));
        SoWriteAction write(&out);
        write.apply(root);
        // Closes the file before it is read back below, so that its whole text is on disk.
        out.closeFile();
        root->unref();
    }
    ASSERT_EQ(Slurp(dir / "coin.iv").rfind("#Inventor V2.1 ascii", 0), 0u);
    Pieces coin = ReadVrml(dir / "coin.iv");
    EXPECT_EQ(coin.Triangles(), 4u);  // a pentagon as three, a triangle
    EXPECT_EQ(coin.Count(), 1u);

    // The comma after the closing -1 and the point list spread over several lines are deliberate:
    // both must be accepted. The square gives two triangles, the other two lists one each.
    Spit(dir / "hand.wrl",
         "#VRML V1.0 ascii\n"
         "Separator {\n"
         " Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
         " IndexedFaceSet {\n"
         "  coordIndex [\n"
         "   0, 1, 2, 3, -1,\n"
         "  ]\n"
         " }\n"
         " Coordinate3 {\n  point [\n   5 0 0,\n   6 0 0,\n   5 1 0\n  ]\n }\n"
         " IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n"
         " IndexedFaceSet { coordIndex [ 2, 1, 0, -1 ] }\n"
         "}\n");
    Pieces hand = ReadVrml(dir / "hand.wrl");
    // The second coordinate list serves both index lists after it.
    ASSERT_EQ(hand.Count(), 3u);
    EXPECT_EQ(hand[0].m_Triangles.GetCount(), 2u);
    EXPECT_EQ(hand[1].m_Triangles.GetCount(), 1u);
    EXPECT_EQ(hand[2].m_Triangles.GetCount(), 1u);
    EXPECT_EQ(CoinTriangles(dir / "hand.wrl"), 2 + 1 + 1);
}

TEST(VrmlFile, VrmlTwoListsWithoutCommasAndModesAndBadFiles)
{
    TempFolder dir("vrml-v2");
    // The points have no commas, and a line break falls in the middle of the list.
    Spit(dir / "nc.wrl",
         "#VRML V2.0 utf8\n"
         "Shape { geometry IndexedFaceSet {\n"
         "  coord Coordinate { point [ 0 0 0  1 0 0\n 1 1 0  0 1 0 ] }\n"
         "  coordIndex [ 0 1 2 3 -1 ]\n"
         "} }\n");
    Pieces p = ReadVrml(dir / "nc.wrl");
    EXPECT_EQ(p.Triangles(), 2u);
    EXPECT_EQ(CoinTriangles(dir / "nc.wrl"), 2);
    // An index beyond the points drops its triangle, nothing else.
    Spit(dir / "far.wrl", "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n"
                          " coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                          " coordIndex [ 0, 1, 2, -1, 0, 2, 2147483647, -1, 0, 1, 99999999999, -1 ] } }\n");
    EXPECT_EQ(ReadVrml(dir / "far.wrl").Triangles(), 1u);

    Spit(dir / "unknown.wrl", "#X3D V3.0 utf8\n");
    // An unknown header is answered with null, a file that cannot be opened with an exception.
    EXPECT_EQ(GPolyhedron::ReadVrml(V(dir / "unknown.wrl"), nullptr), nullptr);
    EXPECT_THROW(GPolyhedron::ReadVrml(V(dir / "none.wrl"), nullptr), E_ImpossibleToOpenFile);
    // The file ends inside the point list, after an index list that was complete. The indices then
    // have no full set of points to refer to, so no triangle results and nothing is thrown.
    Spit(dir / "cut.wrl", "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n coordIndex [ 0 1 2 -1 ]\n"
                          " coord Coordinate { point [ 0 0 0 1 0");
    Pieces cut = ReadVrml(dir / "cut.wrl");
    EXPECT_EQ(cut.Triangles(), 0u);

    std::unique_ptr<GPolyhedron> cube(Cube());
    // Only modes 0 and 1 are used for saving; 2 is refused as inconsistent.
    EXPECT_THROW(cube->SaveVrml2(V(dir / "m.wrl"), 2, nullptr, V("x")), E_InconsistentValue);
    ASSERT_EQ(cube->SaveVrml2(V(dir / "m.wrl"), 0, nullptr, V("x")), 0);
    const std::string before = Slurp(dir / "m.wrl");
    EXPECT_THROW(cube->SaveVrml2(V("/dev/full"), 0, nullptr, V("x")), E_FileError);
    // The failed save went to another path, and the scene written before must still be the same.
    EXPECT_EQ(Slurp(dir / "m.wrl"), before);
}

// A face-set node is read by its braces, whatever the line breaks: on one
// line, cut at odd places (with braces in comments and in a url), and as
// Coin's VRML 2 writer lays it out ("geometry" and the node on two lines).
TEST(VrmlFile, ShapesAreReadByTheirBracesWhateverTheLineBreaks)
{
    TempFolder dir("vrml-braces");
    {
        SoDB::init();
        SoVRMLGroup* root = new SoVRMLGroup;
        // Holds the whole scene: the shapes added below belong to root, and the final unref frees
        // them with it.
        root->ref();
        const float quad[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        const float pentagon[5][3] = {{3, 0, 0}, {4, 0, 0}, {4.5f, 1, 0}, {3.5f, 2, 0}, {2.5f, 1, 0}};
        const int32_t quadIndex[] = {0, 1, 2, 3, -1};
        const int32_t pentagonIndex[] = {0, 1, 2, 3, 4, -1};
        auto shape = [&](const float (*points)[3], int count, const int32_t* index, int indices) {
            SoVRMLCoordinate* coord = new SoVRMLCoordinate;
            coord->point.setValues(0, count, points);
            SoVRMLIndexedFaceSet* faces = new SoVRMLIndexedFaceSet;
            faces->coord = coord;
            faces->coordIndex.setValues(0, indices, index);
            SoVRMLShape* s = new SoVRMLShape;
            s->geometry = faces;
            root->addChild(s);
        };
        shape(quad, 4, quadIndex, 5);
        shape(pentagon, 5, pentagonIndex, 6);
        SoOutput out;
        ASSERT_TRUE(out.openFile((dir / "coin.wrl").c_str()));
        // Set before the write action runs, since the header goes out with the first data. Without
        // it Coin would write its own Inventor header, as in the test above, and the file would be
        // read as another format.
        out.setHeaderString("#VRML V2.0 utf8");
        SoWriteAction write(&out);
        write.apply(root);
        out.closeFile();
        root->unref();
    }
    ASSERT_EQ(Slurp(dir / "coin.wrl").rfind("#VRML V2.0 utf8", 0), 0u);
    // The meshes and triangles are counted separately because two shapes merged into one would
    // still give the right number of triangles.
    struct Case {
        std::string path;
        unsigned long meshes;
        unsigned long triangles;
    };
    const Case cases[] = {
        {DataFile("shape-one-line.wrl"), 1, 2},
        {DataFile("shape-odd-breaks.wrl"), 2, 4 + 1},
        {dir / "coin.wrl", 2, 2 + 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CoinTriangles(c.path), static_cast<int>(c.triangles)) << c.path;
        Pieces p = ReadVrml(c.path);
        EXPECT_EQ(p.Count(), c.meshes) << c.path;
        EXPECT_EQ(p.Triangles(), c.triangles) << c.path;
    }
}

namespace {

// Every triangle corner of a scene file where Coin places it, model
// matrices applied.
std::vector<SbVec3f> CoinCorners(const std::string& path)
{
    SoDB::init();
    std::vector<SbVec3f> corners;
    SoInput in;
    if (!in.openFile(path.c_str()))
        return corners;
    SoSeparator* root = SoDB::readAll(&in);
    if (!root)
        return corners;
    root->ref();
    SoCallbackAction action;
    action.addTriangleCallback(
        SoShape::getClassTypeId(),
        [](void* data, SoCallbackAction* a, const SoPrimitiveVertex* v1, const SoPrimitiveVertex* v2,
           const SoPrimitiveVertex* v3) {
            auto* out = static_cast<std::vector<SbVec3f>*>(data);
            for (const SoPrimitiveVertex* v : {v1, v2, v3}) {
                SbVec3f world;
                // The callback gives points in the shape's own coordinates; the model matrix
                // gathers the transforms above it and takes them to world space.
                a->getModelMatrix().multVecMatrix(v->getPoint(), world);
                out->push_back(world);
            }
        },
        &corners);
    action.apply(root);
    root->unref();
    return corners;
}

}  // namespace

// Real files place their parts with Transform nodes (fields before or after
// the children, nested): the meshes come back where a scene reader puts them.
TEST(VrmlFile, TransformNodesPlaceTheirShapes)
{
    TempFolder dir("vrml-transform");
    // The same triangle is used four times, so any difference in position comes from the Transform
    // nodes alone.
    const std::string shape = "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }"
                              " coordIndex [ 0, 1, 2, -1 ] } }\n";
    // The second shape checks the order of the steps. Its corner (0, 0, 0) is scaled about (1, 1,
    // 0) to (-1, -2, 0), turned a quarter about z to (2, -1, 0) and lifted to (2, -1, 5). The
    // outer node gives its fields after its children, so they cannot be applied while the children
    // are being read in file order.
    Spit(dir / "t.wrl",
         "#VRML V2.0 utf8\n"
         "Transform { translation 10 0 0 children [ " + shape + " ] }\n"
         "DEF Turned Transform {\n children [\n  Transform { scale 2 3 4 center 1 1 0 children [ " + shape +
             " ] }\n ]\n rotation 0 0 1 1.5707963267948966\n translation 0 0 5\n}\n" +
             "Transform { rotation 1 0 0 0.5 scaleOrientation 0 0 1 0.7 scale 1 2 1 children [ " + shape + " ] }\n" +
             shape);
    const std::vector<SbVec3f> coin = CoinCorners(dir / "t.wrl");
    // Four shapes with three corners each. The loop below takes corners 3 * i to 3 * i + 2 for
    // shape i, which needs both readers to keep the order of the file.
    ASSERT_EQ(coin.size(), 12u);
    Pieces ours = ReadVrml(dir / "t.wrl");
    ASSERT_EQ(ours.Count(), 4u);
    for (unsigned long i = 0; i < 4; ++i) {
        const GPolyhedron& m = ours[i];
        ASSERT_EQ(m.m_Vertices.GetCount(), 3u);
        // Each of our vertices is one of the corners of the same shape in Coin.
        for (unsigned long k = 0; k < 3; ++k) {
            const GVertex1* v = m.m_Vertices[k];
            double nearest = 1e30;
            for (unsigned long c = 3 * i; c < 3 * i + 3; ++c)
                nearest = std::min(nearest, std::hypot(v->x - coin[c][0], v->y - coin[c][1], v->z - coin[c][2]));
            // Coin works in single precision, hence the wide tolerance. Taking the nearest corner
            // leaves the order of corners within a shape free.
            EXPECT_LT(nearest, 1e-5) << "shape " << i << " corner " << k;
        }
    }
}

// The VRML 1 reader takes its lists as they stand: a file that moves its
// parts with placement nodes is refused with a message, never misplaced.
TEST(VrmlFile, Vrml1PlacementNodesAreRefusedWithAMessage)
{
    TempFolder dir("vrml1-transform");
    // The five nodes cover the ways of moving a part in VRML 1, and each is tried in a file that
    // could otherwise be read.
    for (const char* node : {"Transform { translation 1 0 0 }", "Translation { translation 0 2 0 }",
                             "Rotation { rotation 0 0 1 1 }", "Scale { scaleFactor 2 2 2 }",
                             "MatrixTransform { matrix 1 0 0 0 0 1 0 0 0 0 1 0 5 0 0 1 }"}) {
        Spit(dir / "t.wrl", std::string("#VRML V1.0 ascii\nSeparator {\n ") + node +
                                "\n Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
                                " IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }\n}\n");
        try {
            Pieces p = ReadVrml(dir / "t.wrl");
            // Reached only when no exception came, which would mean that the placement was
            // silently ignored or applied.
            ADD_FAILURE() << node << " read as " << p.Count() << " meshes";
        } catch (const E_Exception& e) {
            // The type alone could come from some other error, so the message must name the cause
            // as well.
            EXPECT_NE(std::string(e.m_Message).find("transformation nodes"), std::string::npos) << e.m_Message;
        }
    }
}
