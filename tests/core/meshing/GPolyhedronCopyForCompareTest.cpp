/*
 * Checks the copy a polyhedron makes of itself for comparison, on four small meshes built in code:
 * a cube, two spheres and a flat quadrangle. The tests set whether the vertices carry stored
 * normals and whether an edge length is asked for, then measure the copy against the source. The
 * helpers build the cube, store normals, find the longest edge and count edges that break the
 * Delaunay rule. Each test holds the copy in a unique_ptr, which deletes it, while the source
 * stays with its own mesh object.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "tests/core/mesh/SearchTestMeshes.h"

namespace {

// The faces share their eight corners and no normals are stored, so each corner stands for three
// different face directions.
void Cube(topotest::Mesh& m)
{
    topotest::Build(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                    {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                     {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}});
}

double LongestEdge(const GPolyhedron& mesh)
{
    // Squares are compared and one root is taken at the end; a mesh without triangles gives 0.
    double best = 0.0;
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i)
        best = std::max(best, mesh.m_Triangles.GetAt(i)->GetMaxSquareEdge());
    return std::sqrt(best);
}

// Stored normals of a unit sphere around the origin.
void SetSphereNormals(GPolyhedron& mesh)
{
    for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i) {
        GVertex1* v = mesh.m_Vertices.GetAt(i);
        // On a sphere around the origin the position is also the direction of the normal. A vertex
        // at the origin itself would have none.
        GVector3 n(v->x, v->y, v->z);
        n.SetNormed();
        v->NormalCompressedSet(n, 0);
    }
}

// Interior edges whose two opposite angles add up to more than pi: the
// edges a Delaunay re-fill would have flipped.
unsigned long NonDelaunayEdges(const GPolyhedron& mesh)
{
    auto angle = [](const GPointDouble& at, const GPointDouble& p, const GPointDouble& q) {
        const GVector3 u = p - at, v = q - at;
        // Rounding can push the cosine just past 1 or -1, where acos gives NaN; every comparison
        // with NaN is false, so the edge would go uncounted.
        return std::acos(std::max(-1.0, std::min(1.0, u * v / std::sqrt(u.SquareNorm() * v.SquareNorm()))));
    };
    unsigned long bad = 0;
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
        GTriangle1* t = mesh.m_Triangles.GetAt(i);
        for (int k = 0; k < 3; ++k) {
            GTriangle1* n = t->m_Neighbour[k];
            // Border edges have no second angle. An interior edge is seen from both sides and is
            // handled from the triangle with the lower index, so it counts once; this needs
            // m_Index to be up to date.
            if (!n || n->m_Index < t->m_Index)
                continue;
            const GVertex1* a = t->m_Vertex[k];
            const GVertex1* b = t->m_Vertex[(k + 1) % 3];
            const GVertex1* c = t->m_Vertex[(k + 2) % 3];
            const GVertex1* d = nullptr;
            // The corner of the neighbour that is not on the shared edge a-b lies opposite it, as
            // c does on this side.
            for (GVertex1* v : n->m_Vertex)
                if (v != a && v != b)
                    d = v;
            // Four points on one circle add up to exactly pi, as in a square with 90 + 90 degrees,
            // and either diagonal is then valid. The tolerance keeps rounding from counting those.
            if (angle(*c, *a, *b) + angle(*d, *a, *b) > M_PI + 1e-9)
                ++bad;
        }
    }
    return bad;
}

}  // namespace

TEST(CopyForCompare, CubeWithoutNormalsIsSplitAlongItsCreases)
{
    topotest::Mesh m;
    Cube(m);
    std::unique_ptr<GPolyhedron> copy(m.poly->CopyForCompare(0.0f, 0.0f, nullptr, nullptr));
    ASSERT_TRUE(copy);
    // Each of the 6 faces needs its own 4 corners, so 8 shared vertices become 24, while the
    // triangles stay at 12.
    EXPECT_EQ(copy->m_Vertices.GetCount(), 24u);
    EXPECT_EQ(copy->m_Triangles.GetCount(), 12u);
    EXPECT_EQ(m.poly->m_Vertices.GetCount(), 8u);
}

TEST(CopyForCompare, RefinesEveryEdgeWithinTheLengthAndStaysSound)
{
    for (float maxEdge : {0.1f, -1.0f}) {
        topotest::Mesh m;
        searchtest::Sphere(m, 8, 12, 1.0);
        SetSphereNormals(*m.poly);
        // A closed source is what allows the test to demand further down that the copy has no free
        // edge.
        ASSERT_EQ(m.poly->IsClosed(), 1);
        m.poly->OptimStruct(1, 0, nullptr);
        char error[200] = {};
        std::unique_ptr<GPolyhedron> copy(m.poly->CopyForCompare(0.2618f, maxEdge, nullptr, error));
        ASSERT_TRUE(copy) << error;
        // A negative length makes the limit depend on the size of the mesh: a largest dimension of
        // 2 gives 2 / 40 = 0.05.
        const double limit = maxEdge > 0 ? maxEdge : m.poly->GetMaxDimension() / 40.0;
        EXPECT_LE(LongestEdge(*copy), limit * (1.0 + 1e-9));
        EXPECT_GT(copy->m_Triangles.GetCount(), m.poly->m_Triangles.GetCount());
        char text[GPolyhedron::BadIntegrityTextSize] = {};
        EXPECT_EQ(copy->BadIntegrity(nullptr, text, nullptr, 0), 0) << text;
        // An empty neighbour slot is an open edge. Splitting an edge in one triangle but not in
        // the one beside it would leave such a gap.
        unsigned long free = 0;
        for (unsigned long i = 0; i < copy->m_Triangles.GetCount(); ++i)
            for (GTriangle1* n : copy->m_Triangles.GetAt(i)->m_Neighbour)
                free += n ? 0 : 1;
        EXPECT_EQ(free, 0u);
        EXPECT_NE(copy->m_Search, nullptr);
        // New points lie on the smooth surface through the normals: close to
        // the sphere, not on the flat facets.
        double worst = 0.0;
        for (unsigned long i = 0; i < copy->m_Vertices.GetCount(); ++i) {
            const GVertex1* v = copy->m_Vertices.GetAt(i);
            worst = std::max(worst, std::fabs(std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z) - 1.0));
        }
        EXPECT_LT(worst, 0.05);
        // The source keeps its search structure.
        EXPECT_NE(m.poly->m_Search, nullptr);
    }
}

TEST(CopyForCompare, MeshWithNormalsAndNoRefinementIsCopiedAsIs)
{
    // Unlike the cube, this mesh brings its own normals, so no vertex has to be split.
    topotest::Mesh m;
    searchtest::Sphere(m, 6, 8, 1.0);
    SetSphereNormals(*m.poly);
    std::unique_ptr<GPolyhedron> copy(m.poly->CopyForCompare(0.0f, 0.0f, nullptr, nullptr));
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->m_Vertices.GetCount(), m.poly->m_Vertices.GetCount());
    ASSERT_EQ(copy->m_Triangles.GetCount(), m.poly->m_Triangles.GetCount());
    // Vertices are paired by index, so their order must survive too, and the distance must be
    // exactly zero because nothing has to be recomputed.
    for (unsigned long i = 0; i < copy->m_Vertices.GetCount(); ++i)
        EXPECT_EQ(GPointDouble::DistSquare(*copy->m_Vertices.GetAt(i), *m.poly->m_Vertices.GetAt(i)), 0.0);
}

TEST(CopyForCompare, RefinementKeepsAFlatMeshDelaunay)
{
    // Four long, thin triangles around an inner point of a flat quadrangle.
    topotest::Mesh m;
    // The bottom edge is 3 long, so a limit of 0.25 forces at least 12 pieces along it, next to
    // much shorter edges.
    topotest::Build(m, {{0, 0, 0}, {3, 0, 0}, {2.6, 1, 0}, {0.2, 0.8, 0}, {1.4, 0.35, 0}},
                    {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}});
    char error[200] = {};
    std::unique_ptr<GPolyhedron> copy(m.poly->CopyForCompare(0.0f, 0.25f, nullptr, error));
    ASSERT_TRUE(copy) << error;
    EXPECT_LE(LongestEdge(*copy), 0.25 * (1.0 + 1e-9));
    char text[GPolyhedron::BadIntegrityTextSize] = {};
    EXPECT_EQ(copy->BadIntegrity(nullptr, text, nullptr, 0), 0) << text;
    EXPECT_EQ(NonDelaunayEdges(*copy), 0u);
    // A gap would lower the summed area and an overlap would raise it, so equal sums show that the
    // pieces still cover the quadrangle, here 2.44.
    double area = 0.0;
    for (unsigned long i = 0; i < copy->m_Triangles.GetCount(); ++i)
        area += copy->m_Triangles.GetAt(i)->GetSurface();
    double source = 0.0;
    for (unsigned long i = 0; i < m.poly->m_Triangles.GetCount(); ++i)
        source += m.poly->m_Triangles.GetAt(i)->GetSurface();
    EXPECT_NEAR(area, source, 1e-9);
    for (unsigned long i = 0; i < copy->m_Vertices.GetCount(); ++i)
        EXPECT_EQ(copy->m_Vertices.GetAt(i)->z, 0.0);
}
