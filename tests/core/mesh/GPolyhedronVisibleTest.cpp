/*
 * Checks which vertices and triangles of a mesh GetVisiblePart reports for a view direction or an
 * eye point. The mesh is mostly a unit sphere around the origin, where the visible side can be
 * told from z alone. Results are compared as vertex numbers, and they must not change with the
 * number of workers or with the search structure being present. Cancelled and invalid calls are
 * told apart by their return codes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"
#include "tests/core/mesh/SearchTestMeshes.h"

namespace {

using topotest::Mesh;

// Mode 0 takes view as a direction, mode 1 as the position of the eye. Returning m_Index instead
// of pointers lets the results of two separate meshes be compared.
std::vector<unsigned long> VisibleIndices(GPolyhedron& mesh, const double view[3], long mode)
{
    TableSimpleOf<GVertex1> visible;
    EXPECT_EQ(GPolyhedron::GetVisiblePart(&mesh, nullptr, nullptr, nullptr, view, mode, nullptr, &visible, nullptr, 0),
              0);
    std::vector<unsigned long> out;
    for (unsigned long i = 0; i < visible.m_Count; ++i)
        out.push_back(visible.GetAt(i)->m_Index);
    return out;
}

}  // namespace

TEST(GetVisiblePart, SphereShowsTheVerticesFacingTheViewerWithAnyWorkerCount)
{
    VtnThreadPool::CreateGlobal(2);
    // The worker count is shared by the whole process, so it is saved here and restored at the end
    // for the tests that follow.
    const unsigned char before = static_cast<unsigned char>(VtnThreadFunc::GetNbParallel());
    Mesh m;
    searchtest::Sphere(m, 30, 40, 1.0);
    m.poly->OptimStruct(1, 0, nullptr);
    const double down[3] = {0, 0, -1};  // looking down from above
    std::vector<unsigned long> first;
    for (unsigned char workers : {1, 8}) {
        VtnThreadFunc::SetNbParallel(workers);
        const std::vector<unsigned long> seen = VisibleIndices(*m.poly, down, 0);
        // Vertices on the equator may count as visible, so the bound sits just below zero to allow
        // for rounding.
        for (unsigned long i : seen)
            EXPECT_GT(m.poly->m_Vertices.GetAt(i)->z, -1e-9) << i;
        // Every vertex clearly on the upper half is seen.
        unsigned long upper = 0;
        for (GVertex1* v : m.v)
            upper += v->z > 0.05 ? 1 : 0;
        EXPECT_GE(seen.size(), upper);
        if (first.empty())
            first = seen;
        else
            EXPECT_EQ(seen, first);
    }
    VtnThreadFunc::SetNbParallel(before);
}

TEST(GetVisiblePart, EyePointAndTriangleRules)
{
    Mesh m;
    searchtest::Sphere(m, 16, 20, 1.0);
    m.poly->OptimStruct(1, 0, nullptr);
    const double eye[3] = {0, 0, 5};
    const std::vector<unsigned long> seen = VisibleIndices(*m.poly, eye, 1);
    ASSERT_FALSE(seen.empty());
    // From z = 5 a unit sphere shows only the cap above z = 1 / 5 = 0.2, so the bound of 0 leaves
    // room for the coarse mesh.
    for (unsigned long i : seen)
        EXPECT_GT(m.poly->m_Vertices.GetAt(i)->z, 0.0);
    // Triangles: rule 3 needs all corners, rule 1 one.
    TableSimpleOf<GTriangle1> all, some;
    ASSERT_EQ(GPolyhedron::GetVisiblePart(m.poly, nullptr, nullptr, nullptr, eye, 1, nullptr, nullptr, &all, 3), 0);
    ASSERT_EQ(GPolyhedron::GetVisiblePart(m.poly, nullptr, nullptr, nullptr, eye, 1, nullptr, nullptr, &some, 1), 0);
    EXPECT_LT(all.m_Count, some.m_Count);
    // A candidate at the eye is hidden.
    GVertex1 atEye(0, 0, 5);
    TableSimpleOf<GVertex1> candidates, visible;
    candidates.RecordNewElm_I(&atEye);
    ASSERT_EQ(GPolyhedron::GetVisiblePart(m.poly, &candidates, nullptr, nullptr, eye, 1, nullptr, &visible, nullptr, 0),
              0);
    EXPECT_EQ(visible.m_Count, 0u);
    // Invalid arguments.
    EXPECT_EQ(GPolyhedron::GetVisiblePart(m.poly, nullptr, nullptr, nullptr, eye, 1, nullptr, nullptr, nullptr, 0), 1);
}

TEST(GetVisiblePart, CancelReturnsTwoAndLeavesOutputsUntouched)
{
    Mesh m;
    searchtest::Sphere(m, 16, 20, 1.0);
    Thermometer therm(1000, VtnString("visible"), nullptr, [](Thermometer&) {}, true);
    // Cancel is raised before the call, so the outcome does not depend on timing.
    therm.m_Cancel.store(1);
    const double down[3] = {0, 0, -1};
    TableSimpleOf<GVertex1> visible;
    EXPECT_EQ(GPolyhedron::GetVisiblePart(m.poly, nullptr, nullptr, nullptr, down, 0, &therm, &visible, nullptr, 0), 2);
    EXPECT_EQ(visible.m_Count, 0u);
}

TEST(GetVisiblePart, WithoutSearchOctreeGivesTheSameAnswer)
{
    Mesh plain, indexed;
    searchtest::Sphere(plain, 14, 18, 1.0);
    searchtest::Sphere(indexed, 14, 18, 1.0);
    indexed.poly->OptimStruct(1, 0, nullptr);
    // Makes sure the plain mesh really has no search structure; otherwise the comparison would
    // prove nothing.
    ASSERT_EQ(plain.poly->m_Search, nullptr);
    const double view[3] = {0.2, -0.3, -1.0};
    const double eye[3] = {0.5, 0.5, 4.0};
    EXPECT_EQ(VisibleIndices(*plain.poly, view, 0), VisibleIndices(*indexed.poly, view, 0));
    EXPECT_EQ(VisibleIndices(*plain.poly, eye, 1), VisibleIndices(*indexed.poly, eye, 1));
}
