// The inspection's distances checked against CGAL's AABB tree, an
// independent nearest-point search, and the deviations of a real scan.
// CGAL is header-heavy: its uses for the inspection stay in this file.
#include <gtest/gtest.h>

#include <CGAL/AABB_face_graph_triangle_primitive.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Surface_mesh.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/measure/GSurf.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Util1.h"
#include "tests/core/meshedit/MeshEditTestMeshes.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<K::Point_3>;
using Primitive = CGAL::AABB_face_graph_triangle_primitive<SurfaceMesh>;
using Tree = CGAL::AABB_tree<CGAL::AABB_traits<K, Primitive>>;

SurfaceMesh ToCgal(const GPolyhedron& mesh)
{
    SurfaceMesh out;
    std::vector<SurfaceMesh::Vertex_index> map;
    for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i) {
        const GVertex1* v = mesh.m_Vertices.GetAt(i);
        map.push_back(out.add_vertex(K::Point_3(v->x, v->y, v->z)));
    }
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = mesh.m_Triangles.GetAt(i);
        out.add_face(map[t->m_Vertex[0]->m_Index], map[t->m_Vertex[1]->m_Index], map[t->m_Vertex[2]->m_Index]);
    }
    return out;
}

std::filesystem::path TestData(const char* name)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> dirs;
    if (const char* env = std::getenv("VTN_TEST_DATA"))
        dirs.emplace_back(env);
    dirs.push_back(fs::current_path() / "testdata");
    dirs.push_back(fs::current_path().parent_path() / "testdata");
    dirs.push_back(fs::path(VTN_SOURCE_DIR) / "build" / "testdata");
    for (const fs::path& d : dirs)
        if (fs::exists(d / name))
            return d / name;
    return {};
}

}  // namespace

TEST(GSurfCompareInspect, UnsignedDeviationsAreTheAabbTreeDistances)
{
    // About 200,000 triangles of radius 50, no vertex normals: flat
    // projections.
    topotest::Mesh sphere;
    meshedit_test::Icosphere(sphere, 7, 50.0);
    ASSERT_GT(sphere.poly->m_Triangles.GetCount(), 200000UL);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> off(-0.5, 0.5), u(-1, 1);
    GCloud measured;
    while (measured.GetNumber() < 50000) {
        GVector3 d(u(rng), u(rng), u(rng));
        if (d.SquareNorm() > 1 || d.SquareNorm() < 1e-6)
            continue;
        d.SetNormed();
        measured.AddPointInMemory(GPointDouble(0, 0, 0) + d * (50 + off(rng)));
    }
    std::unique_ptr<GComp> r(
        GSurf::CompareInspect(sphere.poly, &measured, 0, 0, 0, 2, nullptr, nullptr, nullptr, nullptr, 0));
    auto* out = dynamic_cast<GCloud*>(r.get());
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->GetNumber(), measured.GetNumber());

    const SurfaceMesh theirs = ToCgal(*sphere.poly);
    Tree tree(faces(theirs).first, faces(theirs).second, theirs);
    tree.accelerate_distance_queries();
    double worst = 0;
    for (unsigned long i = 0; i < out->GetNumber(); ++i) {
        // The point as the result cloud holds it (its own float origin).
        const GPointDouble p = out->GetPoint(i);
        const double d = std::sqrt(tree.squared_distance(K::Point_3(p.x, p.y, p.z)));
        // Within the absolute accuracy a point lies on the surface: 0.
        const double expected = d > Util1::AbsoluteAccuracyGet() ? d : 0.0;
        const double e = std::fabs(std::fabs(out->GetPoint(i).color.GetValueF()) - expected);
        worst = std::max(worst, e);
    }
    EXPECT_LT(worst, 1e-6);
}

TEST(GSurfCompareInspect, ScanVerticesMovedAlongTheirNormalsReadTheMove)
{
    const auto file = TestData("bunny/index.js");
    if (file.empty())
        GTEST_SKIP() << "the bunny package is fetched by ./test.sh";
    std::vector<double> xyz;
    std::vector<int32_t> cells;
    ASSERT_TRUE(meshedit_test::ReadBunnyModule(file, xyz, cells));
    std::vector<std::array<double, 3>> points;
    for (size_t i = 0; i + 2 < xyz.size(); i += 3)
        points.push_back({xyz[i], xyz[i + 1], xyz[i + 2]});
    std::vector<topotest::Tri> tris;
    for (size_t i = 0; i + 2 < cells.size(); i += 3)
        tris.push_back({cells[i], cells[i + 1], cells[i + 2]});
    topotest::Mesh bunny;
    topotest::Build(bunny, points, tris);
    // Normals from the triangles around, kept as given normals so that
    // the patches are tangent to them even where they lean far from a face.
    bunny.poly->NormalCompressedUpdate(6);
    GCloud measured;
    for (GVertex1* v : bunny.v) {
        GVector3 n = v->NormalCompressedGet();
        v->NormalCompressedSet(n, 0);
        n = v->NormalCompressedGet();
        n.SetNormed();
        measured.AddPointInMemory(*v + n * 0.001);
    }
    std::unique_ptr<GComp> r(
        GSurf::CompareInspect(bunny.poly, &measured, 0, 0, 0, 2, nullptr, nullptr, nullptr, nullptr, 0));
    auto* out = dynamic_cast<GCloud*>(r.get());
    ASSERT_NE(out, nullptr);
    // The curved projection stops at a thousandth of its patch's
    // parameters (some 4e-4 on these triangles, which tilts the foot and
    // lengthens the distance by up to a quarter of the move at a few
    // vertices); most read the move within 1e-5.
    int close = 0;
    for (unsigned long i = 0; i < out->GetNumber(); ++i) {
        const double e = std::fabs(out->GetPoint(i).color.GetValueF() - 0.001);
        EXPECT_LT(e, 2.5e-4) << i;
        close += e < 1e-5;
    }
    EXPECT_GT(close, 0.93 * out->GetNumber());
}
