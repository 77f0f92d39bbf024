#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/GTriangle1.h"
#include "core/mesh/VtnTriangleSurf.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"

namespace {

GVector3 Unit(double x, double y, double z)
{
    GVector3 v(x, y, z);
    v.SetNormed();
    return v;
}

double Dist(const GPointDouble& a, const GPointDouble& b)
{
    return GPointDouble::Distance(a, b);
}

// The octant of the unit sphere: corners on the axes, normals radial.
const GPointDouble kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);
VtnTriangleSurf Octant()
{
    return VtnTriangleSurf(kX, kY, kZ, GVector3(1, 0, 0), GVector3(0, 1, 0), GVector3(0, 0, 1));
}

} // namespace

TEST(VtnTriangleSurf, InterpolatesCornersAndBulgesTowardsTheNormals)
{
    const VtnTriangleSurf s = Octant();
    ASSERT_EQ(s.GetState(), 0);
    GPointDouble p;
    ASSERT_EQ(s.EvalPoint(1, 0, 0, &p), 0);
    EXPECT_NEAR(Dist(p, kX), 0.0, 1e-6);
    ASSERT_EQ(s.EvalPoint(0, 1, 0, &p), 0);
    EXPECT_NEAR(Dist(p, kY), 0.0, 1e-6);
    ASSERT_EQ(s.EvalPoint(0, 0, 1, &p), 0);
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.z, 1.0);

    // The centre bulges from the flat centroid towards the sphere the
    // normals describe.
    ASSERT_EQ(s.EvalPoint(1.0 / 3, 1.0 / 3, 1.0 / 3, &p), 0);
    const double r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    EXPECT_GT(r, std::sqrt(1.0 / 3) + 0.3);
    EXPECT_LT(r, 1.1);
}

TEST(VtnTriangleSurf, IsTangentToTheCornerNormals)
{
    const GPointDouble P[3] = {{0, 0, 0}, {2, 0, 0.3}, {0.4, 1.8, -0.2}};
    const GVector3 N[3] = {Unit(-0.3, 0.2, 1), Unit(0.4, -0.1, 1), Unit(0.1, 0.5, 1)};
    const VtnTriangleSurf s(P[0], P[1], P[2], N[0], N[1], N[2]);
    ASSERT_EQ(s.GetState(), 0);

    // Stepping h away from a corner along either edge leaves its tangent
    // plane by O(h^2), while the step itself is O(h).
    for (int c = 0; c < 3; ++c) {
        for (int other = 0; other < 3; ++other) {
            if (other == c)
                continue;
            SCOPED_TRACE(testing::Message() << "corner " << c << " towards " << other);
            for (double h : {1e-2, 1e-3}) {
                double w[3] = {0, 0, 0};
                w[c] = 1 - h;
                w[other] = h;
                GPointDouble q;
                ASSERT_EQ(s.EvalPoint(w[0], w[1], w[2], &q), 0);
                const double off = std::fabs((q - P[c]) * N[c]);
                EXPECT_LT(off, 10 * h * h);
                EXPECT_GT(Dist(q, P[c]), 0.5 * h);
            }
        }
    }
}

TEST(VtnTriangleSurf, CoplanarNormalsGiveTheFlatTriangle)
{
    const GPointDouble A(0, 0, 1), B(3, 0, 1), C(0, 3, 1);
    const GVector3 up(0, 0, 1);
    const VtnTriangleSurf s(A, B, C, up, up, up);
    for (const GPointSimple* b : {&s.m_B210, &s.m_B120, &s.m_B201, &s.m_B102, &s.m_B021, &s.m_B012, &s.m_B111})
        EXPECT_EQ(b->z, 0.0f);  // offsets from the third corner, all in its plane
    EXPECT_FLOAT_EQ(s.m_B210.x, 1.0f);  // the textbook one-third point

    GPointDouble out;
    GVector3 n;
    EXPECT_EQ(s.ProjPtTriSurf({1, 0.5, 4}, out, &n), 0);
    EXPECT_NEAR(Dist(out, {1, 0.5, 1}), 0.0, 1e-4);
    EXPECT_NEAR(n.z, 1.0, 1e-9);

    // Beyond the triangle the foot lies on the plane's extension.
    EXPECT_EQ(s.ProjPtTriSurf({3, 3, -2}, out, &n), 1);
    EXPECT_NEAR(Dist(out, {3, 3, 1}), 0.0, 1e-3);
}

TEST(VtnTriangleSurf, SteepEdgesPushTheTangentPointsOut)
{
    // The edge from P0 to P1 leaves P0's tangent plane at 45 degrees:
    // q = sqrt(1/2), g(q) = 0.646495..., so b210 = P0 + (1 + g)/3 (0.5, 0, 0.5).
    const GPointDouble P0(0, 0, 0), P1(1, 0, 0), P2(0, 1, 0);
    const VtnTriangleSurf s(P0, P1, P2, Unit(-1, 0, 1), GVector3(0, 0, 1), GVector3(0, 0, 1));
    ASSERT_EQ(s.GetState(), 0);
    const double k = (1 + 0.6464950) / 3 * 0.5;
    EXPECT_NEAR(s.m_Base.y + s.m_B210.y, 0 - 1 + 1.0, 1e-6);
    EXPECT_NEAR(s.m_Base.x + s.m_B210.x, k, 1e-5);
    EXPECT_NEAR(s.m_Base.z + s.m_B210.z, k, 1e-5);
}

TEST(VtnTriangleSurf, CentreControlPointFollowsTheSlopes)
{
    // Reference offsets from P2 worked out by hand from the construction:
    // one steep edge (the slope products vanish, k = 1/6, so only the 1.88
    // factor departs from the textbook centre), and the sphere octant where
    // every edge is steep (k = 0.346804).
    struct Case {
        const char* name;
        VtnTriangleSurf patch;
        double b111[3];
    };
    const Case cases[] = {
        {"one steep edge",
         VtnTriangleSurf({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, Unit(-1, 0, 1), GVector3(0, 0, 1), GVector3(0, 0, 1)),
         {0.3182905, -0.6666667, 0.0700636}},
        {"octant", Octant(), {1.4684017, 1.4684017, -1.1873253}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(c.patch.m_B111.x, c.b111[0], 2e-5);
        EXPECT_NEAR(c.patch.m_B111.y, c.b111[1], 2e-5);
        EXPECT_NEAR(c.patch.m_B111.z, c.b111[2], 2e-5);
    }
}

TEST(VtnTriangleSurf, ProjectionOfANearbyPointFollowsThePatchNormal)
{
    const VtnTriangleSurf s = Octant();
    const double params[][3] = {{0.3, 0.3, 0.4}, {0.45, 0.45, 0.1}, {0.6, 0.3, 0.1}};
    for (const auto& w : params) {
        for (double offset : {0.05, -0.05}) {
            SCOPED_TRACE(testing::Message() << w[0] << "," << w[1] << "," << w[2] << " offset " << offset);
            // p stands off the patch point c along the sphere's normal,
            // close to the patch's own.
            GPointDouble c;
            ASSERT_EQ(s.EvalPoint(w[0], w[1], w[2], &c), 0);
            const GVector3 radial = Unit(c.x, c.y, c.z);
            const GPointDouble p = c + radial * offset;

            GPointDouble out;
            GVector3 n;
            ASSERT_EQ(s.ProjPtTriSurf(p, out, &n), 0);
            GVector3 d = p - out;
            EXPECT_LE(d.Norm(), std::fabs(offset) + 1e-9);
            d.SetNormed();
            EXPECT_GT(std::fabs(d * n), 0.9999);
            EXPECT_GT(n * radial, 0.5);  // the patch normal faces outwards
            EXPECT_LT(Dist(out, c), 0.05);
        }
    }
}

TEST(VtnTriangleSurf, APointThatNeverSettlesReportsNoConvergence)
{
    // Far above the strongly curved octant the probe triangles tilt too much
    // for the steps to settle within the 30 iterations; the result is still
    // a point of the patch.
    const VtnTriangleSurf s = Octant();
    GPointDouble out(9, 9, 9);
    GVector3 n;
    EXPECT_EQ(s.ProjPtTriSurf({2, 2, 2}, out, &n), 2);
    EXPECT_LT(std::sqrt(out.x * out.x + out.y * out.y + out.z * out.z), 1.2);
    EXPECT_NEAR(n.Norm(), 1.0, 1e-9);
}

TEST(VtnTriangleSurf, UnusablePatchAnswersEveryQueryWithFailure)
{
    const VtnTriangleSurf s(kX, kY, kZ, GVector3(1, 0, 0), GVector3(0, 0, 0), GVector3(0, 0, 1));
    EXPECT_EQ(s.GetState(), 1);
    GPointDouble p(7, 7, 7);
    EXPECT_EQ(s.EvalPoint(1, 0, 0, &p), 1);
    EXPECT_EQ(p.x, 7.0);
    double u, v, w;
    EXPECT_EQ(s.ProjPointOnPatch({0, 0, 0}, p, &u, &v, &w), 1);
    EXPECT_EQ(s.ProjPtTriSurf({0, 0, 0}, p, nullptr), 3);
}

TEST(VtnTriangleSurf, ProjPointOnPatchGivesTheFlatFootAndItsWeights)
{
    // A triangle standing in the YZ plane, so that the weights come from the
    // YZ coordinates.
    const GVector3 nx(1, 0, 0);
    const VtnTriangleSurf s({0, 0, 0}, {0, 2, 0}, {0, 0, 2}, nx, nx, nx);
    GPointDouble flat;
    double u, v, w;
    ASSERT_EQ(s.ProjPointOnPatch({5, 0.5, 1}, flat, &u, &v, &w), 0);
    EXPECT_NEAR(Dist(flat, {0, 0.5, 1}), 0.0, 1e-6);
    EXPECT_NEAR(u, 0.25, 1e-6);
    EXPECT_NEAR(v, 0.25, 1e-6);
    EXPECT_NEAR(w, 0.5, 1e-6);
}

TEST(GTriangle1ProjPtTriSurf, UsesTheVertexNormals)
{
    GVertex1 a(1, 0, 0), b(0, 1, 0), c(0, 0, 1);
    GTriangle1 t(nullptr, &a, &b, &c);
    GPointDouble out;

    // No normal on a corner.
    a.NormalCompressedSet(GVector3(1, 0, 0), 0);
    b.NormalCompressedSet(GVector3(0, 1, 0), 0);
    EXPECT_EQ(t.ProjPtTriSurf({1, 1, 1}, 0.5f, out, nullptr), 2);

    c.NormalCompressedSet(GVector3(0, 0, 1), 0);
    const VtnTriangleSurf ref = Octant();
    GPointDouble expected;
    ASSERT_EQ(ref.ProjPtTriSurf({1, 1, 1}, expected, nullptr), 0);
    EXPECT_EQ(t.ProjPtTriSurf({1, 1, 1}, 0.5f, out, nullptr), 0);
    EXPECT_NEAR(Dist(out, expected), 0.0, 1e-3);  // the packed normals are approximate

    // Computed normals too far from the face normal give way to it: the
    // patch becomes the flat triangle. Stored ones are always kept.
    for (GVertex1* v : {&a, &b, &c})
        v->NormalCompressedSet(v->NormalCompressedGet(), 1);
    EXPECT_EQ(t.ProjPtTriSurf({1, 1, 1}, 0.9f, out, nullptr), 0);
    const double k = 1.0 / 3;
    EXPECT_NEAR(Dist(out, {k, k, k}), 0.0, 1e-4);
    EXPECT_EQ(t.ProjPtTriSurf({1, 1, 1}, 0.5f, out, nullptr), 0);
    EXPECT_NEAR(Dist(out, expected), 0.0, 1e-3);
}
