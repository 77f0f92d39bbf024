/*
 * Checks GPolyhedron::Fusion on tables of small hand-built meshes. One test joins two triangles
 * that share no vertex objects, only coordinates; the other feeds it nothing usable and checks
 * both ways the failure is reported.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"

namespace {

// One triangle of its own mesh, corners given by coordinates.
GPolyhedron* Triangle(const double (&p)[3][3])
{
    auto* mesh = new GPolyhedron;
    GVertex1* v[3];
    for (int i = 0; i < 3; ++i) {
        v[i] = new GVertex1(p[i][0], p[i][1], p[i][2]);
        mesh->RegisterVertex(v[i]);
    }
    auto* t = new GTriangle1(mesh, v[0], v[1], v[2]);
    mesh->RegisterTriangle(t);
    // Links each corner back to its triangle, which is possible only once t exists.
    for (GVertex1* c : v)
        c->m_Triangle = t;
    return mesh;
}

}  // namespace

TEST(GPolyhedronFusion, MeshesSharingAnEdgeByCoordinatesBecomeOne)
{
    TableSimpleOf<GPolyhedron> meshes;
    meshes.RecordNewElm_I(Triangle({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    meshes.RecordNewElm_I(Triangle({{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    long count = 0;
    TableSimpleOf<GPolyhedron>* result = GPolyhedron::Fusion(meshes, 0, nullptr, count, nullptr, nullptr, 0, 0);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->m_Count, 1u);
    EXPECT_EQ(result->GetAt(0)->m_Triangles.GetCount(), 2u);
    // Six input corners less the two coinciding pairs, (1,0,0) and (0,1,0), leave four.
    EXPECT_EQ(result->GetAt(0)->m_Vertices.GetCount(), 4u);
    // The inputs are only read.
    EXPECT_EQ(meshes.GetAt(0)->m_Triangles.GetCount(), 1u);
    // Edge 1 runs from corner 1 to corner 2, the shared edge, so a link made in the input would
    // show here.
    EXPECT_EQ(meshes.GetAt(0)->m_Triangles.GetAt(0)->m_Neighbour[1], nullptr);
    GPolyhedron::DestroyTable(result, 1);
    // This table is a local variable, hence 0 where the returned one gets 1.
    GPolyhedron::DestroyTable(&meshes, 0);
}

TEST(GPolyhedronFusion, NothingToMergeIsAFreePolyhedron)
{
    TableSimpleOf<GPolyhedron> meshes;
    long count = 0;
    char error[200] = "";
    EXPECT_EQ(GPolyhedron::Fusion(meshes, 0, nullptr, count, nullptr, error, 0, 0), nullptr);
    EXPECT_STREQ(error, "E_FreePoly ERROR! Polyhedron do not exist or is free!");
    meshes.RecordNewElm_I(new GPolyhedron);
    // Without a text buffer the failure arrives as an exception instead of null.
    EXPECT_THROW(GPolyhedron::Fusion(meshes, 0, nullptr, count, nullptr, nullptr, 0, 0), E_FreePoly);
    GPolyhedron::DestroyTable(&meshes, 0);
}
