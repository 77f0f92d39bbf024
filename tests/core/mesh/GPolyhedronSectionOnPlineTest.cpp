/*
 * Cuts meshes with planes set perpendicular to a guide polyline, at distances measured along it
 * from its first vertex. The distances come either from a constant step or from an array, and the
 * tests check the section loops together with the optional points, guide pieces and plane normals.
 * A box gives sections that can be worked out by hand, and a sphere with a curved guide checks
 * that the planes follow the tangent. The last tests cover the radius limit and the statuses for
 * unusable steps or guides. Results are gathered in one struct that frees them when the test ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnString.h"
#include "tests/core/mesh/SearchTestMeshes.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

namespace {

using topotest::Mesh;

// The box [0, 10] x [-1, 1] x [-1, 1], outward triangles.
void Box(Mesh& m)
{
    // The bits of the index choose the corner: bit 0 sets x, bit 1 sets y and bit 2 sets z. Index
    // 5 is binary 101 and gives (10, -1, 1).
    std::vector<std::array<double, 3>> p;
    for (int i = 0; i < 8; ++i)
        p.push_back({i & 1 ? 10.0 : 0.0, i & 2 ? 1.0 : -1.0, i & 4 ? 1.0 : -1.0});
    // The order of each triple sets the facing. For {0, 2, 3} the edge vectors are (0, 2, 0) and
    // (10, 2, 0), whose cross product is (0, 0, -20), pointing out of the lower face.
    topotest::Build(m, p,
                    {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                     {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}});
}

// Owns what a section call puts in its tables. There is one inner table for each plane cut, and it
// may be empty when that plane misses the mesh.
struct Outputs {
    TableSimpleOf<TableSimpleOf<GMultiLine>> sections;
    TableSimpleOf<GPointDouble> points;
    TableSimpleOf<GMultiLine> pieces;
    TableSimpleOf<GVector3> normals;
    ~Outputs()
    {
        // The inner tables are separate objects and are passed with 1. The tables below are
        // members that go away with the struct, so they are passed with 0 and only their contents
        // are released.
        for (unsigned long i = 0; i < sections.m_Count; ++i)
            GMultiLine::DestroyTable(sections[i], 1);
        GMultiLine::DestroyTable(&pieces, 0);
        GPointDouble::DestroyTable(&points, 0);
        for (unsigned long i = 0; i < normals.m_Count; ++i)
            delete normals[i];
    }
};

GMultiLine Guide(std::initializer_list<std::array<double, 3>> pts)
{
    GMultiLine l;
    for (const auto& p : pts)
        l.InsertLast(GVertex(p[0], p[1], p[2]), 0.0f);
    return l;
}

}  // namespace

TEST(SectionOnPline, StraightGuideAcrossABoxGivesRectanglesAtTheSteps)
{
    Mesh m;
    Box(m);
    // The guide is 12 long and its middle vertex sits at distance 5, between two cuts, so one of
    // the pieces has to bend through it.
    const GMultiLine guide = Guide({{-1, 0, 0}, {4, 0, 0}, {11, 0, 0}});
    Outputs o;
    double step = 3.0;
    ASSERT_EQ(m.poly->SectionOnPline(o.sections, guide, &step, nullptr, 0, 0.0f, &o.points, &o.pieces, &o.normals,
                                     0, 0, nullptr, nullptr),
              0);
    // Abscissae 0, 3, 6, 9, 12: x = -1 and 11 miss the box.
    ASSERT_EQ(o.sections.m_Count, 5u);
    EXPECT_EQ(o.sections[0]->m_Count, 0u);
    EXPECT_EQ(o.sections[4]->m_Count, 0u);
    const double xs[] = {2, 5, 8};
    // Points and normals are recorded only for planes that meet the mesh, while sections has an
    // entry for each plane. Point k therefore belongs to section k + 1 here.
    ASSERT_EQ(o.points.m_Count, 3u);
    ASSERT_EQ(o.normals.m_Count, 3u);
    for (int k = 0; k < 3; ++k) {
        const TableSimpleOf<GMultiLine>& s = *o.sections[k + 1];
        ASSERT_EQ(s.m_Count, 1u) << k;
        EXPECT_TRUE(s[0]->IsClosed());
        // The box is 2 by 2 across, so each loop measures 4 * 2 = 8.
        EXPECT_NEAR(s[0]->GetPerimeter(), 8.0, 1e-9);
        for (unsigned long i = 0; i < s[0]->GetNumber(); ++i)
            EXPECT_NEAR(s[0]->GetVertex(i)->x, xs[k], 1e-9);
        EXPECT_NEAR(o.points[k]->x, xs[k], 1e-12);
        EXPECT_NEAR(o.normals[k]->x, 1.0, 1e-12);
    }
    // Pieces: start to 2 (through no vertex), 2 to 5 through (4, 0, 0), 5 to
    // 8, and the rest to the guide's end.
    ASSERT_EQ(o.pieces.m_Count, 4u);
    EXPECT_EQ(o.pieces[0]->GetNumber(), 2u);
    EXPECT_NEAR(o.pieces[0]->GetVertex(0)->x, -1.0, 1e-12);
    EXPECT_EQ(o.pieces[1]->GetNumber(), 3u);
    EXPECT_NEAR(o.pieces[1]->GetVertex(1)->x, 4.0, 1e-12);
    EXPECT_NEAR(o.pieces[3]->GetVertex(1)->x, 11.0, 1e-12);
}

TEST(SectionOnPline, CurvedGuideCutsPlanesNormalToItsTangent)
{
    Mesh m;
    searchtest::Sphere(m, 24, 48, 2.0);
    GMultiLine arc;
    // Thirteen points 15 degrees apart make a half circle of radius 1, which stays inside the
    // sphere of radius 2.
    for (int k = 0; k <= 12; ++k)
        arc.InsertLast(GVertex(std::cos(k * M_PI / 12), std::sin(k * M_PI / 12), 0), 0.0f);
    Outputs o;
    double step = 0.7;
    ASSERT_EQ(m.poly->SectionOnPline(o.sections, arc, &step, nullptr, 0, 0.0f, &o.points, nullptr, &o.normals, 0, 0,
                                     nullptr, nullptr),
              0);
    ASSERT_GE(o.sections.m_Count, 4u);
    // Each plane passes through a guide point inside the sphere and so cuts it, which lets
    // sections, points and normals share one index in this test.
    ASSERT_EQ(o.normals.m_Count, o.sections.m_Count);
    for (unsigned long k = 0; k < o.sections.m_Count; ++k) {
        const GPointDouble& P = *o.points[k];
        const GVector3& T = *o.normals[k];
        // Within a chord's turn of the arc's own tangent, and horizontal.
        const double radial = T * GVector3(P.x, P.y, P.z) / std::hypot(P.x, P.y);
        EXPECT_LT(std::fabs(radial), std::sin(M_PI / 12)) << k;
        EXPECT_NEAR(T.z, 0.0, 1e-12);
        const TableSimpleOf<GMultiLine>& s = *o.sections[k];
        ASSERT_EQ(s.m_Count, 1u);
        for (unsigned long i = 0; i < s[0]->GetNumber(); ++i)
            EXPECT_NEAR(T * (*s[0]->GetVertex(i) - P), 0.0, 1e-9);
        // A circle of the sphere at the plane's distance from the centre.
        const double d = T * GVector3(P.x, P.y, P.z);
        EXPECT_NEAR(s[0]->GetPerimeter(), 2 * M_PI * std::sqrt(4 - d * d), 0.1);
    }
}

TEST(SectionOnPline, GivenAbscissaeAreSortedAndOverrunStopsWithStatusTwo)
{
    Mesh m;
    Box(m);
    const GMultiLine guide = Guide({{0.5, 0, 0}, {10.5, 0, 0}});
    Outputs o;
    double at[] = {7, 2, 5};
    ASSERT_EQ(m.poly->SectionOnPline(o.sections, guide, nullptr, at, 3, 0.0f, &o.points, nullptr, nullptr, 0, 0,
                                     nullptr, nullptr),
              0);
    // The sort is done in the caller's own array, so its order has changed after the call.
    EXPECT_EQ(at[0], 2);
    EXPECT_EQ(at[1], 5);
    EXPECT_EQ(at[2], 7);
    ASSERT_EQ(o.points.m_Count, 3u);
    // The guide starts at x = 0.5, so the smallest distance, 2, lands at 2.5.
    EXPECT_NEAR(o.points[0]->x, 2.5, 1e-12);

    // A step of 3 on this guide of length 10 cuts at 0, 3, 6 and 9.
    Outputs stepped;
    double step = 3.0;
    ASSERT_EQ(m.poly->SectionOnPline(stepped.sections, guide, &step, nullptr, 0, 0.0f, &stepped.points, nullptr,
                                     nullptr, 0, 0, nullptr, nullptr),
              0);
    ASSERT_EQ(stepped.points.m_Count, 4u);
    EXPECT_NEAR(stepped.points[3]->x, 9.5, 1e-12);

    Outputs over;
    // Distance 12 lies past the guide's length of 10. Unlike a stepped series, which just ends
    // there, this returns 2, and the section already cut at 2 stays in the table for the caller to
    // free.
    double far[] = {2, 12};
    EXPECT_EQ(m.poly->SectionOnPline(over.sections, guide, nullptr, far, 2, 0.0f, nullptr, nullptr, nullptr, 0, 0,
                                     nullptr, nullptr),
              2);
    EXPECT_EQ(over.sections.m_Count, 1u);
}

TEST(SectionOnPline, RadiusKeepsOnlyThePartNearTheGuide)
{
    Mesh m;
    Box(m);
    // The guide runs along a box edge, so the full section at x = 5 is a closed square with one
    // corner on the guide. Its opposite corner is about 2.83 away, so a radius of 1.5 leaves an
    // open line around the near corner.
    const GMultiLine guide = Guide({{0, 1, 1}, {10, 1, 1}});
    Outputs o;
    double at[] = {5};
    ASSERT_EQ(m.poly->SectionOnPline(o.sections, guide, nullptr, at, 1, 1.5f, &o.points, nullptr, nullptr, 0, 0,
                                     nullptr, nullptr),
              0);
    ASSERT_EQ(o.sections.m_Count, 1u);
    ASSERT_EQ(o.sections[0]->m_Count, 1u);
    const GMultiLine& near = *(*o.sections[0])[0];
    EXPECT_FALSE(near.IsClosed());
    for (unsigned long i = 0; i < near.GetNumber(); ++i)
        EXPECT_LT(GPointDouble::DistSquare(*near.GetVertex(i), GPointDouble(5, 1, 1)), 1.5 * 1.5);
}

TEST(SectionOnPline, BadStepsAndShortGuidesReturnTheirStatus)
{
    Mesh m;
    Box(m);
    const GMultiLine guide = Guide({{0.5, 0, 0}, {10.5, 0, 0}});
    Outputs o;
    // NaN is a case of its own because it compares false with every number, so a plain test for
    // step <= 0 would let it through.
    for (double bad : {0.0, -2.0, std::nan("")}) {
        double step = bad;
        EXPECT_EQ(m.poly->SectionOnPline(o.sections, guide, &step, nullptr, 0, 0.0f, nullptr, nullptr, nullptr, 0, 0,
                                         nullptr, nullptr),
                  4)
            << bad;
        EXPECT_EQ(o.sections.m_Count, 0u);
    }
    // With neither a step nor an array there is nothing to place the planes by, which gives the
    // same status as a bad step.
    EXPECT_EQ(m.poly->SectionOnPline(o.sections, guide, nullptr, nullptr, 0, 0.0f, nullptr, nullptr, nullptr, 0, 0,
                                     nullptr, nullptr),
              4);
    double step = 1.0;
    // A single vertex has no length and no direction for a plane to follow.
    const GMultiLine dot = Guide({{1, 0, 0}});
    EXPECT_EQ(m.poly->SectionOnPline(o.sections, dot, &step, nullptr, 0, 0.0f, nullptr, nullptr, nullptr, 0, 0,
                                     nullptr, nullptr),
              2);
}
