#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "core/texture/LensDistortion.h"
#include "core/texture/VtnTexture.h"
#include "core/texture/VtnTextureMap.h"
#include "tests/core/texture/PhotoProjection.h"

namespace {

constexpr int Width = 3000, Height = 2000;

std::unique_ptr<VtnTextureMap> OnPhoto()
{
    auto* photo = new VtnTexture;
    photo->m_Width = Width;
    photo->m_Height = Height;
    return std::unique_ptr<VtnTextureMap>(MakeProjection(ProjectionPerspective, photo, GVector3(), Matrix3x4()));
}

// A 50 mm camera with 0.01 mm pixels, slightly turned, 600 mm above a scene
// of 200 x 150 x 60 mm; its principal point is off the sensor's centre by
// (xppa, yppa) mm.
std::unique_ptr<VtnTextureMap> KnownCamera(float xppa = 0.3f, float yppa = -0.2f)
{
    auto map = OnPhoto();
    VtnTextureMap::CamDef& d = map->m_CamDef;
    d.m_Focal = 50;
    d.m_PixelSize = 0.01f;
    d.m_Origin = GPointDouble(100, 75, 600);
    d.m_Unit = 1;
    d.m_Omega = 4;
    d.m_Phi = -3;
    d.m_Kappa = 10;
    d.m_Ppa[0] = xppa;
    d.m_Ppa[1] = yppa;
    GPointDouble origin;
    GVector3 direction;
    EXPECT_EQ(map->ComputeTransformation(origin, direction), 0);
    return map;
}

// A barrel distortion of many pixels at the photograph's corners.
LensDistortion* BarrelLens()
{
    auto* lens = new LensDistortion;
    lens->m_Kind = 1;
    lens->m_Count = 3;
    lens->m_K[2] = -0.15;
    lens->m_Aspect = double(Height * Height) / (Width * Width);
    return lens;
}

// Scene points spread over the box, from a fixed pseudo-random sequence.
std::vector<GPointDouble> ScenePoints(int n, unsigned seed)
{
    std::vector<GPointDouble> points;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24);
    };
    for (int i = 0; i < n; ++i)
        points.emplace_back(10 + 180 * next(), 10 + 130 * next(), 60 * next());
    return points;
}

// A projection to calibrate, with the points as the known camera shows them.
std::unique_ptr<VtnTextureMap> Observed(const VtnTextureMap& truth, const std::vector<GPointDouble>& scene)
{
    auto map = OnPhoto();
    for (const GPointDouble& p : scene) {
        double uv[2];
        EXPECT_TRUE(truth.ProjectPtToImage(p, uv, 0));
        map->m_RefPoints.RecordNewElm_I(new VtnTexRefPoint(VtnString("p"), p.x, p.y, p.z, uv[0], uv[1]));
    }
    return map;
}

// The largest distance in pixels between where two projections put the
// points that the first one sees.
double LargestGap(const VtnTextureMap& a, const VtnTextureMap& b, const std::vector<GPointDouble>& points)
{
    double worst = 0.0;
    for (const GPointDouble& p : points) {
        double ua[2], ub[2] = {-1, -1};
        if (!a.ProjectPtToImage(p, ua, 0))
            continue;
        b.ProjectPtToImage(p, ub, 0);
        worst = std::max(worst, std::hypot((ua[0] - ub[0]) * Width, (ua[1] - ub[1]) * Height));
    }
    return worst;
}

}  // namespace

TEST(PhotoCalibration, TwelvePointsOfAPinholeCameraCalibrateWithinTwoPixels)
{
    auto truth = KnownCamera();
    auto map = Observed(*truth, ScenePoints(12, 7));
    GPointDouble centre;
    GVector3 direction;
    ASSERT_EQ(map->ComputeTransformation(centre, direction), 0);
    EXPECT_EQ(map->m_ProjectionType, ProjectionPerspective);
    EXPECT_LT(map->PixelError(), 2.0);
    // Points the calibration never saw land near where the camera puts them.
    EXPECT_LT(LargestGap(*truth, *map, ScenePoints(30, 99)), 6.0);
    EXPECT_LT((centre - GPointDouble(100, 75, 600)).Norm(), 50.0);
    EXPECT_LT(direction.z, -0.99);
    // The derived definition describes the same camera.
    VtnTextureMap fromDefinition(*map);
    fromDefinition.m_RefPoints.DeleteAll();
    GPointDouble o;
    GVector3 d;
    ASSERT_EQ(fromDefinition.ComputeTransformation(o, d), 0);
    EXPECT_LT(LargestGap(*map, fromDefinition, ScenePoints(30, 99)), 1.0);
}

TEST(PhotoCalibration, KnownRadialDistortionIsRecovered)
{
    // Ten points fit five coefficients, twenty points seven about a fitted
    // centre; neither bends the points between them away from the lens.
    struct Case {
        int points;
        float ppa;  // principal point offset along both axes, mm
        int coefficients;
        double seen, unseen;  // largest gaps in pixels
    };
    const Case cases[] = {{10, 0.3f, 5, 2.0, 5.0}, {10, 0.0f, 5, 2.0, 5.0}, {20, 0.3f, 7, 1.0, 2.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " points, offset " << c.ppa);
        auto truth = KnownCamera(c.ppa, -c.ppa);
        const std::vector<GPointDouble> scene = ScenePoints(c.points, 3), unseen = ScenePoints(30, 99);
        auto pinhole = Observed(*truth, scene);
        truth->m_Lens = BarrelLens();
        auto map = Observed(*truth, scene);
        // The distortion moves points by many pixels.
        EXPECT_GT(LargestGap(*truth, *pinhole, scene), 10.0);

        GPointDouble centre;
        GVector3 direction;
        ASSERT_EQ(map->ComputeTransformation(centre, direction), 0);
        EXPECT_EQ(map->m_ProjectionType, ProjectionPerspective);
        ASSERT_NE(map->m_Lens, nullptr);
        EXPECT_EQ(map->m_Lens->m_Kind, 1);
        EXPECT_EQ(map->m_Lens->m_Count, c.coefficients);
        EXPECT_LT(map->PixelError(), 1.0);
        EXPECT_LT(LargestGap(*truth, *map, scene), c.seen);
        EXPECT_LT(LargestGap(*truth, *map, unseen), c.unseen);
        // The camera definition carries the distortion as a table.
        EXPECT_EQ(map->m_CamDef.m_Distortion.GetNumber(), static_cast<unsigned long>(c.points + 1));
    }
}

TEST(PhotoCalibration, PinholePointsCalibrateWithinTwoPixels)
{
    for (int n : {6, 12, 20}) {
        SCOPED_TRACE(n);
        auto truth = KnownCamera();
        auto map = Observed(*truth, ScenePoints(n, 7));
        GPointDouble centre;
        GVector3 direction;
        ASSERT_EQ(map->ComputeTransformation(centre, direction), 0);
        EXPECT_EQ(map->m_ProjectionType, ProjectionPerspective);
        EXPECT_LT(map->PixelError(), 2.0);
    }
}

TEST(PhotoCalibration, CalibratingAgainGivesTheSameCamera)
{
    // Texture mapping calibrates every projection twice: the lens model of
    // the first run must not steer the second.
    auto truth = KnownCamera();
    truth->m_Lens = BarrelLens();
    auto map = Observed(*truth, ScenePoints(8, 3));
    GPointDouble first, second;
    GVector3 direction;
    ASSERT_EQ(map->ComputeTransformation(first, direction), 0);
    ASSERT_NE(map->m_Lens, nullptr);
    const VtnTextureMap once(*map);
    ASSERT_EQ(map->ComputeTransformation(second, direction), 0);
    EXPECT_EQ((first - second).Norm(), 0.0);
    EXPECT_EQ(LargestGap(once, *map, ScenePoints(30, 99)), 0.0);
}

TEST(PhotoCalibration, FivePointsKeepThePerspectiveCamera)
{
    auto truth = KnownCamera();
    auto map = Observed(*truth, ScenePoints(5, 11));
    map->m_ProjectionType = ProjectionSpherical;
    GPointDouble centre;
    GVector3 direction;
    ASSERT_EQ(map->ComputeTransformation(centre, direction), 0);
    EXPECT_EQ(map->m_ProjectionType, ProjectionPerspective);
    EXPECT_LT(map->PixelError(), 1.0);
}

TEST(PhotoCalibration, FourPointsAttemptNoDistortionCorrection)
{
    auto truth = KnownCamera();
    truth->m_Lens = new LensDistortion;
    truth->m_Lens->m_Kind = 1;
    truth->m_Lens->m_Count = 3;
    truth->m_Lens->m_K[2] = -0.3;
    auto map = Observed(*truth, ScenePoints(4, 5));
    GPointDouble centre;
    GVector3 direction;
    ASSERT_EQ(map->ComputeTransformation(centre, direction), 0);
    EXPECT_EQ(map->m_Lens, nullptr);
    EXPECT_EQ(map->m_ProjectionType, ProjectionPerspective);
    TableSimpleOf<VtnTexRefPoint> corrected;
    EXPECT_EQ(map->CorrectRefPoints(corrected, Matrix3x4(), centre), 1e38f);
    EXPECT_EQ(corrected.m_Count, 0u);
}

TEST(PhotoCalibration, PanoramaPointsChooseTheSphericalCameraComparedInPixels)
{
    // A panoramic camera in the middle of a room whose coordinates are all
    // positive: the fit works about the room's centre and keeps that shift.
    auto truth = OnPhoto();
    truth->m_ProjectionType = ProjectionSpherical;
    truth->m_CameraMatrix.InitRotZYX(0.3, 0.05, -0.02);
    truth->m_CameraMatrix.t = truth->m_CameraMatrix.R * GVector3(-5, -4, -1.5);
    const std::vector<GPointDouble> room = {{0.5, 0.5, 0.2}, {9.5, 0.5, 2.5}, {9.5, 7.5, 0.4}, {0.5, 7.5, 2.8},
                                            {5, 0.2, 1.0},   {9.8, 4, 1.5},   {5, 7.8, 2.0},   {0.2, 4, 0.7},
                                            {3, 2, 0.0},     {7, 6, 3.0}};
    auto map = OnPhoto();
    for (const GPointDouble& p : room) {
        double uv[2];
        truth->ProjectPtToImage(p, uv, 0);
        // Spherical positions wrap: the photograph's v is one more.
        map->m_RefPoints.RecordNewElm_I(new VtnTexRefPoint(VtnString("r"), p.x, p.y, p.z, uv[0], uv[1] + 1.0));
    }
    GPointDouble centre;
    GVector3 direction;
    ASSERT_EQ(map->ComputeTransformation(centre, direction), 0);
    EXPECT_EQ(map->m_ProjectionType, ProjectionSpherical);
    EXPECT_NEAR(map->m_Shift.x, -5.0, 1e-12);
    EXPECT_NEAR(map->m_Shift.z, -1.5, 1e-12);
    EXPECT_LT((centre - GPointDouble(5, 4, 1.5)).Norm(), 1e-3);
    for (const GPointDouble& p : room) {
        double a[2], b[2];
        truth->ProjectPtToImage(p, a, 0);
        map->ProjectPtToImage(p, b, 0);
        EXPECT_NEAR(a[0], b[0], 1e-4);
        EXPECT_NEAR(a[1], b[1], 1e-4);
    }
    // The reference points are back where the user put them.
    EXPECT_EQ(map->m_RefPoints.GetAt(0)->x, 0.5);
}

TEST(PhotoCalibration, TwelvePointsFitFourCoefficientsAboutAFittedCentre)
{
    auto truth = KnownCamera();
    truth->m_Lens = new LensDistortion;
    truth->m_Lens->m_Kind = 1;
    truth->m_Lens->m_Count = 3;
    truth->m_Lens->m_K[2] = 0.1;
    auto map = Observed(*truth, ScenePoints(12, 3));
    GPointDouble centre;
    GVector3 direction;
    ASSERT_EQ(map->ComputeTransformation(centre, direction), 0);
    ASSERT_NE(map->m_Lens, nullptr);
    EXPECT_EQ(map->m_Lens->m_Count, 4);
    EXPECT_LT(map->PixelError(), 1.0);
}

TEST(PhotoCalibration, FewOrCoincidentPointsGiveAFiniteCamera)
{
    struct Case {
        const char* name;
        int count;
        bool together;
    };
    const Case cases[] = {
        {"one point with its direction", 1, false},
        {"two points with their directions", 2, false},
        {"three points", 3, false},
        {"six points at one position", 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = OnPhoto();
        for (int i = 0; i < c.count; ++i) {
            const double s = c.together ? 0.0 : i;
            auto* r = new VtnTexRefPoint(VtnString("q"), 10 + 20 * s, 5 + 7 * s * s, 3 * s, 0.2 + 0.1 * i, 0.6 - 0.05 * i);
            r->m_Direction = GVector3(0, 0, -50);
            map->m_RefPoints.RecordNewElm_I(r);
        }
        GPointDouble centre;
        GVector3 direction;
        EXPECT_EQ(map->ComputeTransformation(centre, direction), 0);
        const Matrix3x4& m = map->m_CameraMatrix;
        for (double v : {m.R.m00, m.R.m11, m.R.m22, m.t.x, m.t.y, m.t.z, map->m_Cx, map->m_Cy})
            EXPECT_TRUE(std::isfinite(v));
        EXPECT_EQ(map->m_RefPoints.m_Count, unsigned(c.count));
    }
}

TEST(PhotoCalibration, TrianglesProjectWhenAllTheirCornersDo)
{
    auto truth = KnownCamera();
    GVertex1 a(100, 75, 0), b(120, 75, 0), c(100, 95, 0), far(5000, 75, 0);
    EXPECT_TRUE(truth->ProjectTriToImage(a, b, c));
    EXPECT_FALSE(truth->ProjectTriToImage(a, b, far));
}
