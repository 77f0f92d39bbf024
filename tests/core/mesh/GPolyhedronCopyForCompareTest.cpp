/*
 * Checks CopyForCompare, which returns a separate mesh owned by the caller, hence the unique_ptr
 * in each test. Depending on the input and on the angle and edge length passed, the copy is split
 * along creases, refined to shorter edges or left as it is. A cube without normals covers the
 * first case, and spheres with stored normals cover the other two.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "tests/core/mesh/SearchTestMeshes.h"

namespace {

void Cube(topotest::Mesh& m)
{
    topotest::Build(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                    {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                     {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}});
}

// Compares squared edges and takes a single root at the end; a mesh without triangles gives 0.
double LongestEdge(const GPolyhedron& mesh)
{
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
        GVector3 n(v->x, v->y, v->z);
        n.SetNormed();
        v->NormalCompressedSet(n, 0);
    }
}

}  // namespace

TEST(CopyForCompare, CubeWithoutNormalsIsSplitAlongItsCreases)
{
    topotest::Mesh m;
    Cube(m);
    std::unique_ptr<GPolyhedron> copy(m.poly->CopyForCompare(0.0f, 0.0f, nullptr, nullptr));
    ASSERT_TRUE(copy);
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
        ASSERT_EQ(m.poly->IsClosed(), 1);
        // Run before copying, so that the source has a search structure for the last check of the
        // loop to find.
        m.poly->OptimStruct(1, 0, nullptr);
        char error[200] = {};
        std::unique_ptr<GPolyhedron> copy(m.poly->CopyForCompare(0.2618f, maxEdge, nullptr, error));
        ASSERT_TRUE(copy) << error;
        // A positive length is the limit itself. A negative one asks for a fortieth of the mesh's
        // largest dimension, about 0.05 for this sphere.
        const double limit = maxEdge > 0 ? maxEdge : m.poly->GetMaxDimension() / 40.0;
        EXPECT_LE(LongestEdge(*copy), limit * (1.0 + 1e-9));
        EXPECT_GT(copy->m_Triangles.GetCount(), m.poly->m_Triangles.GetCount());
        char text[GPolyhedron::BadIntegrityTextSize] = {};
        EXPECT_EQ(copy->BadIntegrity(nullptr, text, nullptr, 0), 0) << text;
        // Counts triangle sides without a neighbour. The source is closed, so splitting an edge in
        // only one of its two triangles would leave a gap that shows up here.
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
    topotest::Mesh m;
    searchtest::Sphere(m, 6, 8, 1.0);
    SetSphereNormals(*m.poly);
    // A length of 0 turns refinement off, unlike the negative value above, and the stored normals
    // make a crease split unnecessary.
    std::unique_ptr<GPolyhedron> copy(m.poly->CopyForCompare(0.0f, 0.0f, nullptr, nullptr));
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->m_Vertices.GetCount(), m.poly->m_Vertices.GetCount());
    ASSERT_EQ(copy->m_Triangles.GetCount(), m.poly->m_Triangles.GetCount());
    // Vertices are compared by index and for a distance of exactly 0, so the copy must keep both
    // their order and their coordinates.
    for (unsigned long i = 0; i < copy->m_Vertices.GetCount(); ++i)
        EXPECT_EQ(GPointDouble::DistSquare(*copy->m_Vertices.GetAt(i), *m.poly->m_Vertices.GetAt(i)), 0.0);
}
