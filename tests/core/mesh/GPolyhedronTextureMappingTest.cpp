#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Thermometer.h"
#include "core/texture/VtnTexture.h"
#include "core/texture/VtnTextureMap.h"
#include "tests/core/mesh/MeshFileTestUtil.h"
#include "tests/core/texture/PhotoProjection.h"

namespace {

constexpr unsigned char None = GTriangle1::NoTexture;

// A perspective photo of 3000 x 2000 pixels of 0.01 (a 30 x 20 sensor)
// taken from origin with a 50 lens; angles in degrees, none: looking down.
VtnTextureMap* Camera(const GPointDouble& origin, double omega = 0.0, double phi = 0.0, bool withPhoto = true)
{
    VtnTexture* photo = nullptr;
    if (withPhoto) {
        photo = new VtnTexture;
        photo->m_Width = 3000;
        photo->m_Height = 2000;
    }
    VtnTextureMap* map = MakeProjection(ProjectionPerspective, photo, GVector3(), Matrix3x4());
    VtnTextureMap::CamDef& d = map->m_CamDef;
    d.m_Origin = origin;
    d.m_Unit = 1;
    d.m_Omega = omega;
    d.m_Phi = phi;
    d.m_Focal = 50;
    d.m_PixelSize = withPhoto ? 0.01f : 0.0f;
    if (!withPhoto) {
        d.m_Sensor[0] = 30;
        d.m_Sensor[1] = 20;
    }
    return map;
}

// A mesh and its projections, which it owns.
struct Textured {
    std::unique_ptr<GPolyhedron> mesh;
    explicit Textured(GPolyhedron* m) : mesh(m) {}
    void Add(VtnTextureMap* map, short occlusion = 2)
    {
        map->m_OcclusionMode = occlusion;
        mesh->m_TextureMaps.RecordNewElm_I(map);
    }
    // The texture numbers of the triangles, in table order.
    std::vector<int> Numbers() const
    {
        std::vector<int> out;
        for (unsigned long i = 0; i < mesh->m_Triangles.GetCount(); ++i)
            out.push_back(mesh->m_Triangles.GetAt(i)->m_TextureNumber);
        return out;
    }
    // The expected number of each triangle from its outward normal.
    std::vector<int> ByNormal(int up, int down, int side) const
    {
        std::vector<int> out;
        for (unsigned long i = 0; i < mesh->m_Triangles.GetCount(); ++i) {
            const GVector3 n = mesh->m_Triangles.GetAt(i)->GetNormal(1);
            out.push_back(n.z > 0.9 ? up : n.z < -0.9 ? down : side);
        }
        return out;
    }
};

GPointDouble Above(double height) { return GPointDouble(0.5, 0.5, height); }

}  // namespace

TEST(TextureMapping, CameraDefinitionsLookWhereTheTestsExpect)
{
    // Looking down with no angles, and along -x after a quarter turn.
    for (double phi : {0.0, 90.0}) {
        std::unique_ptr<VtnTextureMap> map(Camera(GPointDouble(5, 0.5, 0.5), 0.0, phi));
        GPointDouble c;
        GVector3 d;
        ASSERT_EQ(map->ComputeTransformation(c, d), 0);
        EXPECT_NEAR(phi == 0.0 ? -d.z : -d.x, 1.0, 1e-9) << phi;
    }
}

TEST(TextureMapping, CubeSeenFromAboveAndFromTheSideGivesEachPhotoItsFacesOnly)
{
    Textured cube(meshfile::Cube());
    cube.Add(Camera(Above(5)));
    cube.Add(Camera(GPointDouble(5, 0.5, 0.5), 0.0, 90.0));
    EXPECT_EQ(cube.mesh->TextureMapping(nullptr), 0);
    std::vector<int> expected;
    for (unsigned long i = 0; i < cube.mesh->m_Triangles.GetCount(); ++i) {
        const GVector3 n = cube.mesh->m_Triangles.GetAt(i)->GetNormal(1);
        expected.push_back(n.z > 0.9 ? 0 : n.x > 0.9 ? 1 : None);
    }
    EXPECT_EQ(cube.Numbers(), expected);
}

TEST(TextureMapping, TriangleSeenTwiceGoesToTheBetterViewAndTiesStayWithTheLowerNumber)
{
    struct Case {
        const char* name;
        GPointDouble first, second;
        int top;
    };
    const Case cases[] = {
        {"same camera twice: a tie", Above(5), Above(5), 0},
        {"the nearer second camera sees a larger image", Above(5), Above(4), 1},
        {"the nearer first camera keeps it", Above(4), Above(5), 0},
        {"an oblique second camera sees it less frontally", Above(5), GPointDouble(0.9, 0.5, 5), 0},
        {"an oblique first camera loses it", GPointDouble(0.9, 0.5, 5), Above(5), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Textured cube(meshfile::Cube());
        cube.Add(Camera(c.first));
        cube.Add(Camera(c.second));
        EXPECT_EQ(cube.mesh->TextureMapping(nullptr), 0);
        EXPECT_EQ(cube.Numbers(), cube.ByNormal(c.top, None, None));
    }
}

TEST(TextureMapping, OcclusionModeDecidesWhetherHiddenFacesAreTextured)
{
    struct Case {
        short mode;
        int down, side;
    };
    // Without the test every face lies in the picture and in front of the
    // camera; mode 1 keeps triangles with one visible corner, mode 2 those
    // whose centre is seen.
    const Case cases[] = {{0, 0, 0}, {1, None, 0}, {2, None, None}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Textured cube(meshfile::Cube());
        cube.Add(Camera(Above(5)), c.mode);
        EXPECT_EQ(cube.mesh->TextureMapping(nullptr), 0);
        EXPECT_EQ(cube.Numbers(), cube.ByNormal(0, c.down, c.side));
    }
}

TEST(TextureMapping, OnlyTrianglesWhollyInThePictureAndInFrontAreTextured)
{
    // From 10.5 above the middle of a 10 x 10 grid the picture covers
    // x in 5 +- 3.15 and y in 5 +- 2.1.
    Textured grid(meshfile::Grid(10));
    grid.Add(Camera(GPointDouble(5, 5, 10.5)), 0);
    EXPECT_EQ(grid.mesh->TextureMapping(nullptr), 0);
    int textured = 0;
    for (unsigned long i = 0; i < grid.mesh->m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = grid.mesh->m_Triangles.GetAt(i);
        bool inside = true;
        for (const GVertex1* v : t->m_Vertex)
            inside = inside && std::fabs(v->x - 5) <= 3 && std::fabs(v->y - 5) <= 2;
        EXPECT_EQ(t->m_TextureNumber, inside ? 0 : None) << i;
        textured += inside;
    }
    EXPECT_EQ(textured, 6 * 4 * 2);

    // The same camera below the grid looks away from it: every vertex is
    // behind it, whatever its image position.
    Textured away(meshfile::Grid(10));
    away.Add(Camera(GPointDouble(5, 5, -10.5)), 0);
    EXPECT_EQ(away.mesh->TextureMapping(nullptr), 3);
    EXPECT_EQ(away.Numbers(), std::vector<int>(200, None));
}

TEST(TextureMapping, ProjectionsWithoutCameraOrPhotographDoNotStopTheRun)
{
    // A definition without a focal length, and one without photograph whose
    // 30 x 20 sensor cannot have the square pixels of the 1 x 1 stand-in.
    auto noFocal = [] {
        VtnTextureMap* m = Camera(Above(5));
        m->m_CamDef.m_Focal = 0;
        return m;
    };
    auto noPhoto = [] { return Camera(Above(5), 0.0, 0.0, false); };
    for (auto broken : {+noFocal, +noPhoto}) {
        Textured alone(meshfile::Cube());
        alone.Add(broken());
        EXPECT_EQ(alone.mesh->TextureMapping(nullptr), 3);
        EXPECT_EQ(alone.Numbers(), std::vector<int>(12, None));

        Textured mixed(meshfile::Cube());
        mixed.Add(broken());
        mixed.Add(Camera(Above(5)));
        EXPECT_EQ(mixed.mesh->TextureMapping(nullptr), 1);
        EXPECT_EQ(mixed.Numbers(), mixed.ByNormal(1, None, None));
    }
}

TEST(TextureMapping, MeshWithoutProjectionsKeepsItsNumbers)
{
    std::unique_ptr<GPolyhedron> cube(meshfile::Cube());
    cube->TextureNumberSet(7);
    Thermometer progress(100, VtnString(), nullptr, [](Thermometer&) {}, true);
    EXPECT_EQ(cube->TextureMapping(&progress), 2);
    for (unsigned long i = 0; i < cube->m_Triangles.GetCount(); ++i)
        EXPECT_EQ(cube->m_Triangles.GetAt(i)->m_TextureNumber, 7);
    EXPECT_TRUE(progress.GetTitle() == VtnString("Texturing surface..."));
}

TEST(TextureMapping, SphericalPhotoWithoutOcclusionTexturesEverything)
{
    Textured cube(meshfile::Cube());
    VtnTextureMap* map = Camera(GPointDouble(0.5, 0.5, 0.5));
    map->m_ProjectionType = ProjectionSpherical;
    cube.Add(map, 0);
    EXPECT_EQ(cube.mesh->TextureMapping(nullptr), 0);
    EXPECT_EQ(cube.Numbers(), std::vector<int>(12, 0));
}
