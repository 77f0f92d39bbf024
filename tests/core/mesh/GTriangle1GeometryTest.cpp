#include <gtest/gtest.h>

#include "core/mesh/GTriangle1.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"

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
