#include <gtest/gtest.h>

#include <memory>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Matrix3x3.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

using topotest::Mesh;

namespace {

// A free-standing triangle on three owned corners.
struct Tri {
    GVertex1 a, b, c;
    GTriangle1 t;
    Tri(const GPointDouble& pa, const GPointDouble& pb, const GPointDouble& pc)
        : a(pa), b(pb), c(pc), t(nullptr, &a, &b, &c)
    {
    }
};

} // namespace

TEST(GTriangle1Geometry, SquareDistanceGivesTheNearestFeature)
{
    Tri tri({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    struct Case {
        GPointDouble p;
        int region;
        double sq;
    };
    const Case cases[] = {
        {{0.2, 0.2, 1}, -1, 1.0},   {{0.5, -1, 0}, 0, 1.0},  {{-1, -1, 0}, 3, 2.0},
        {{2, 0, 0}, 4, 1.0},        {{1, 1, 0}, 1, 0.5},     {{-1, 0.5, 0}, 2, 1.0},
        {{-0.5, 2, 0}, 5, 1.25},    {{0.25, 0.25, 0}, -1, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << "," << c.p.z);
        signed char region = 99;
        GVector3 n;
        EXPECT_NEAR(tri.t.SquareDistPtTri(c.p, region, n, 1e37f), c.sq, 1e-12);
        EXPECT_EQ(region, c.region);
        EXPECT_EQ(n.z, 1.0);
        // A limit above the distance changes nothing.
        EXPECT_NEAR(tri.t.SquareDistPtTri(c.p, region, n, 3.0f), c.sq, 1e-12);
    }

    signed char region;
    GVector3 n;
    EXPECT_EQ(tri.t.SquareDistPtTri({5, 5, 5}, region, n, 1.0f), 1e100);
    // Close in x and y, far along z: the plane test rejects it.
    EXPECT_EQ(tri.t.SquareDistPtTri({0.2, 0.2, 3}, region, n, 4.0f), 1e100);
}

TEST(GTriangle1Geometry, DegenerateTriangleMeasuresToItsEdges)
{
    Tri tri({0, 0, 0}, {1, 0, 0}, {2, 0, 0});
    signed char region = 99;
    GVector3 n(7, 7, 7);
    EXPECT_NEAR(tri.t.SquareDistPtTri({0.5, 1, 0}, region, n, 1e37f), 1.0, 1e-12);
    EXPECT_EQ(region, 0);
    EXPECT_EQ(n.SquareNorm(), 0.0);
    EXPECT_NEAR(tri.t.SquareDistPtTri({3, 0, 0}, region, n, 1e37f), 1.0, 1e-12);
    EXPECT_EQ(region, 5);
}

TEST(GTriangle1Geometry, ProjectionWithoutDirectionIsTheNearestPointWithWeights)
{
    Tri tri({0, 0, 0}, {2, 0, 0}, {0, 2, 0});
    struct Case {
        GPointDouble p;
        int region;
        GPointDouble out;
        double w[3];
    };
    const Case cases[] = {
        {{0.5, 0.5, 3}, -1, {0.5, 0.5, 0}, {0.5, 0.25, 0.25}},
        {{1.5, -1, 0}, 0, {1.5, 0, 0}, {0.25, 0.75, 0}},
        {{2, 2, 1}, 1, {1, 1, 0}, {0, 0.5, 0.5}},
        {{-1, 0.5, 0}, 2, {0, 0.5, 0}, {0.75, 0, 0.25}},
        {{3, -1, 0}, 4, {2, 0, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        GPointDouble out;
        double w[3] = {-1, -1, -1};
        EXPECT_EQ(tri.t.ProjPtTri(c.p, nullptr, out, w), c.region);
        EXPECT_NEAR(GPointDouble::Distance(out, c.out), 0.0, 1e-12);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(w[k], c.w[k], 1e-12);
    }
}

TEST(GTriangle1Geometry, ProjectionAlongDirection)
{
    Tri tri({0, 0, 0}, {2, 0, 0}, {0, 2, 0});
    GPointDouble out;
    double w[3];

    GVector3 slanted(0.5, 0.5, -1);
    EXPECT_EQ(tri.t.ProjPtTri({0, 0, 1}, &slanted, out, w), -1);
    EXPECT_NEAR(GPointDouble::Distance(out, {0.5, 0.5, 0}), 0.0, 1e-12);
    EXPECT_NEAR(w[0] + w[1] + w[2], 1.0, 1e-12);
    EXPECT_NEAR(w[1], 0.25, 1e-12);

    GVector3 down(0, 0, -1);
    EXPECT_EQ(tri.t.ProjPtTri({3, 3, 1}, &down, out, w), 6);

    // A line in the triangle's plane meets it at the edge first reached
    // looking back along the direction.
    GVector3 along(1, 0, 0);
    EXPECT_EQ(tri.t.ProjPtTri({-5, 1, 0}, &along, out, w), 2);
    EXPECT_NEAR(GPointDouble::Distance(out, {0, 1, 0}), 0.0, 1e-9);
    GVector3 back(-1, 0, 0);
    EXPECT_EQ(tri.t.ProjPtTri({5, 1, 0}, &back, out, w), 1);
    EXPECT_NEAR(GPointDouble::Distance(out, {1, 1, 0}), 0.0, 1e-9);
    // In the plane, inside the triangle: the point itself.
    EXPECT_EQ(tri.t.ProjPtTri({0.5, 0.5, 0}, &along, out, w), -1);
    EXPECT_NEAR(GPointDouble::Distance(out, {0.5, 0.5, 0}), 0.0, 1e-12);
}

TEST(GTriangle1Geometry, PrismAndContainmentTests)
{
    Tri tri({0, 0, 0}, {2, 0, 0}, {0, 2, 0});
    struct Case {
        GPointDouble p;
        bool prism;
    };
    const Case cases[] = {
        {{0.5, 0.5, 7}, true}, {{1, 1, -3}, true},   // over the inside; on the hypotenuse plane
        {{0, 0, 1}, true},     {{1.5, 1.5, 0}, false}, {{-0.1, 0.5, 0}, false}, {{0.5, -0.1, 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << "," << c.p.z);
        EXPECT_EQ(tri.t.IsPointInPrism(c.p), c.prism);
        const GVertex1 v(c.p);
        EXPECT_EQ(tri.t.ContainsPoint(&v, true), c.prism);
        EXPECT_EQ(tri.t.ContainsPoint(&v, false), c.prism);
        EXPECT_EQ(tri.t.IsInsideProjected(c.p, Matrix3x3()), c.prism);
    }
    // Seen through a frame that swaps x and y the triangle turns clockwise:
    // no point is on the left of all three edges any more.
    const Matrix3x3 mirror(0, 1, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_FALSE(tri.t.IsInsideProjected({0.5, 0.5, 0}, mirror));
    // A frame whose plane is xz sees the triangle as a segment.
    Tri upright({0, 0, 0}, {2, 0, 0}, {0, 0, 2});
    const Matrix3x3 xz(1, 0, 0, 0, 0, 1, 0, 1, 0);
    EXPECT_TRUE(upright.t.IsInsideProjected({0.5, 9, 0.5}, xz));
    EXPECT_FALSE(upright.t.IsInsideProjected({1.5, 0, 1.5}, xz));
}

TEST(GTriangle1Geometry, LocalNormalAndFrameAreSmoothedWithinTheCone)
{
    Mesh grid;
    topotest::Grid(grid, 3);
    // Lift one vertex of the middle cell: the normals around it tilt.
    grid.v[5]->z = 0.3;
    GTriangle1* t = grid.t[8];  // cell (1, 1), first triangle
    GVector3 n;
    t->GetLocalNormal(n, -0.9f);
    EXPECT_NEAR(n.Norm(), 1.0, 1e-12);
    const GVector3 own = t->GetNormal(1);
    EXPECT_GT(n * GVector3(0, 0, 1), own * GVector3(0, 0, 1));
    // A cone that only allows almost parallel normals keeps the triangle's own.
    t->GetLocalNormal(n, 0.9999f);
    EXPECT_NEAR((n - own).Norm(), 0.0, 1e-12);

    Mesh flat;
    topotest::Grid(flat, 3);
    for (long mode = 0; mode <= 5; ++mode) {
        for (long edge = 0; edge < 3; ++edge) {
            SCOPED_TRACE(testing::Message() << mode << " " << edge);
            Matrix3x3 frame;
            GVector3 normal;
            flat.t[8]->GetLocalFrame(edge, mode, &frame, &normal, -0.5f);
            EXPECT_NEAR(normal.z, 1.0, 1e-12);
            EXPECT_NEAR(frame.m22, 1.0, 1e-12);
        }
    }
    // Mode 0 without a neighbour across the edge gives the (empty) cone.
    GVector3 none(5, 5, 5);
    flat.t[0]->GetLocalFrame(0, 0, nullptr, &none, -0.5f);
    EXPECT_EQ(none.SquareNorm(), 0.0);
}

TEST(GTriangle1Geometry, ExtractFromSeedKeepsTheRegionWithinTheRadius)
{
    Mesh grid;
    topotest::Grid(grid, 3);
    GTriangle1* seed = grid.t[8];  // (5, 6, 10) = (1, 1), (2, 1), (2, 2)
    GPointDouble centre(1.7, 1.3, 0);

    std::unique_ptr<GPolyhedron> alone(seed->ExtractFromSeed(centre, nullptr, 0.5f));
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->m_Triangles.GetCount(), 1u);
    EXPECT_EQ(alone->m_Vertices.GetCount(), 3u);

    std::unique_ptr<GPolyhedron> all(seed->ExtractFromSeed(centre, nullptr, 10.0f));
    EXPECT_EQ(all->m_Triangles.GetCount(), 18u);
    EXPECT_EQ(grid.poly->m_Triangles.GetCount(), 18u);

    // Measured to the line along z through (1.5, 1.5): only the corners of
    // the middle cell lie within 0.75.
    GPointDouble raised(1.5, 1.5, 40);
    GVector3 axis(0, 0, 3);
    std::unique_ptr<GPolyhedron> middle(seed->ExtractFromSeed(raised, &axis, 0.75f));
    EXPECT_EQ(middle->m_Triangles.GetCount(), 2u);
    EXPECT_EQ(middle->m_Vertices.GetCount(), 4u);
    EXPECT_GE(middle->m_Triangles.GetAt(0)->GetNeighbourIndex(middle->m_Triangles.GetAt(1)), 0);

    Tri loose({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    EXPECT_EQ(loose.t.ExtractFromSeed(centre, nullptr, 1.0f), nullptr);
}
