// Our plane sections and nearest-point queries checked against CGAL's slicer
// and AABB tree, an independent implementation. CGAL is header-heavy, so all
// of its uses in the tests stay in this one source file.
#include <gtest/gtest.h>

#include <CGAL/AABB_face_graph_triangle_primitive.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/Surface_mesh/IO/OFF.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/GVertex1.h"
#include "core/mesh/SoupParser.h"
#include "tests/core/mesh/MeshFileTestUtil.h"
#include "tests/core/mesh/SearchTestMeshes.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<K::Point_3>;
using Polyline = std::vector<K::Point_3>;

// Vertices go in by table order and their handles are kept in the same order, so a triangle corner
// is found through its m_Index. This holds only while m_Index equals the vertex's place in
// m_Vertices. The corner order is passed on unchanged, so both meshes have the same orientation.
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

// Returns the smallest squared distance from p to the segments, leaving the root to the caller. An
// empty list gives 1e300, so a section missing on one side shows up as a huge distance.
double SquareDistPointSegments(const GPointDouble& p, const std::vector<std::pair<GPointDouble, GPointDouble>>& segs)
{
    double best = 1e300;
    for (const auto& [a, b] : segs) {
        const GVector3 ab = b - a, ap = p - a;
        const double len = ab.SquareNorm();
        // Projects p onto the line through a and b, then clamps to the segment. With a = (0,0,0),
        // b = (2,0,0) and p = (3,1,0), t is 6 / 4 = 1.5, clamped to 1, so the foot is b and the
        // squared distance is 2. A segment of zero length takes t = 0 and counts as the point a,
        // which avoids dividing by zero.
        double t = len > 0.0 ? (ap * ab) / len : 0.0;
        t = std::min(1.0, std::max(0.0, t));
        const GPointDouble f(a.x + t * ab.x, a.y + t * ab.y, a.z + t * ab.z);
        best = std::min(best, GPointDouble::DistSquare(p, f));
    }
    return best;
}

// A file of the unpacked test meshes (./test.sh), or an empty path.
std::filesystem::path TestMesh(const char* name)
{
    namespace fs = std::filesystem;
    // The order matters, as the first folder holding the file wins: the environment variable comes
    // before the folders around the working directory, and the source tree comes last.
    std::vector<fs::path> dirs;
    if (const char* env = std::getenv("VTN_TEST_DATA"))
        dirs.emplace_back(env);
    dirs.push_back(fs::current_path() / "testdata");
    dirs.push_back(fs::current_path().parent_path() / "testdata");
#ifdef VTN_SOURCE_DIR
    dirs.push_back(fs::path(VTN_SOURCE_DIR) / "build" / "testdata");
#endif
    for (const fs::path& d : dirs)
        if (fs::exists(d / name))
            return d / name;
    return {};
}

}  // namespace

TEST(CgalReference, VolumesMatchPolygonMeshProcessing)
{
    for (const char* name : {"armadillo.off", "sphere.off"}) {
        const auto file = TestMesh(name);
        // The skip leaves the whole test, not just this round of the loop, so a file after the
        // missing one is not compared either.
        if (file.empty())
            GTEST_SKIP() << name << " is unpacked by ./test.sh";
        SurfaceMesh theirs;
        {
            std::ifstream in(file);
            ASSERT_TRUE(CGAL::IO::read_OFF(in, theirs)) << name;
        }
        // CGAL's volume is signed and positive for faces turned outwards. The check that it is
        // above zero therefore covers the orientation, and also keeps the relative tolerance below
        // positive.
        const double expected = CGAL::Polygon_mesh_processing::volume(theirs);
        meshfile::Pieces p;
        p.table = GPolyhedron::ReadSoupFile(meshfile::V(file.string()), meshfile::V(""), p.suppressed, nullptr,
                                            SoupOff, 0.0f);
        ASSERT_EQ(p.Count(), 1u) << name;
        EXPECT_EQ(p.suppressed, 0) << name;
        ASSERT_EQ(p.Triangles(), theirs.number_of_faces()) << name;
        EXPECT_GT(expected, 0.0) << name;
        EXPECT_NEAR(p[0].GetVolume(nullptr), expected, 1e-12 * expected) << name;
    }
}

TEST(CgalReference, PlaneSectionsMatchThePolygonMeshSlicer)
{
    topotest::Mesh m;
    searchtest::Sphere(m, 40, 60, 3.0);
    SurfaceMesh cgalMesh = ToCgal(*m.poly);
    // The slicer refers to cgalMesh and builds its edge tree once, so the mesh must stay alive and
    // unchanged while the five levels are cut.
    CGAL::Polygon_mesh_slicer<SurfaceMesh, K> slicer(cgalMesh);
    // Deliberately not of unit length (about 0.97): SectionPlane receives it as it is, while the
    // point and CGAL's plane are made from the normed copy.
    const GVector3 normal(0.2, -0.3, 0.9);
    GVector3 unit = normal;
    unit.SetNormed();
    for (double level : {-2.5, -1.1, 0.0, 0.7, 2.9}) {
        const GPointDouble through(unit.x * level, unit.y * level, unit.z * level);
        std::unique_ptr<TableSimpleOf<GMultiLine>> ours(
            m.poly->SectionPlane(normal, through, 1, 1.0, 0, 0, 0, 0.0f, nullptr, 1e-12));
        std::vector<Polyline> theirs;
        // CGAL's plane is unit * x + d = 0. Putting in the point unit * level gives level + d = 0,
        // hence d = -level.
        slicer(K::Plane_3(unit.x, unit.y, unit.z, -level), std::back_inserter(theirs));
        ASSERT_TRUE(ours);
        // The distances below could not tell a loop that was returned twice from a single one, so
        // the number of loops is compared first.
        ASSERT_EQ(ours->m_Count, theirs.size()) << level;

        std::vector<std::pair<GPointDouble, GPointDouble>> ourSegs, theirSegs;
        std::vector<GPointDouble> ourPts, theirPts;
        for (unsigned long k = 0; k < ours->m_Count; ++k) {
            const GMultiLine& l = *ours->GetAt(k);
            EXPECT_TRUE(l.IsClosed());
            for (unsigned long i = 0; i < l.GetNumber(); ++i) {
                ourPts.push_back(*l.GetVertex(i));
                if (i + 1 < l.GetNumber())
                    ourSegs.emplace_back(*l.GetVertex(i), *l.GetVertex(i + 1));
            }
        }
        // A closed polyline from the slicer repeats its first point at the end, so pairs of
        // consecutive points already include the closing edge.
        for (const Polyline& pl : theirs)
            for (size_t i = 0; i < pl.size(); ++i) {
                theirPts.emplace_back(pl[i].x(), pl[i].y(), pl[i].z());
                if (i + 1 < pl.size())
                    theirSegs.emplace_back(GPointDouble(pl[i].x(), pl[i].y(), pl[i].z()),
                                           GPointDouble(pl[i + 1].x(), pl[i + 1].y(), pl[i + 1].z()));
            }
        // Both directions are needed: measuring only our points against their segments would miss
        // a stretch that only CGAL found. The value stays squared until the final comparison.
        double hausdorff = 0.0;
        for (const GPointDouble& p : ourPts)
            hausdorff = std::max(hausdorff, SquareDistPointSegments(p, theirSegs));
        for (const GPointDouble& p : theirPts)
            hausdorff = std::max(hausdorff, SquareDistPointSegments(p, ourSegs));
        EXPECT_LT(std::sqrt(hausdorff), 1e-9) << level;
        // The lines are deleted one by one while the table still points to them; the unique_ptr
        // then deletes the table.
        for (unsigned long k = 0; k < ours->m_Count; ++k)
            delete ours->GetAt(k);
    }
}

TEST(CgalReference, NearestPointsMatchTheAabbTree)
{
    topotest::Mesh m;
    searchtest::Waves(m, 80, 2.0);
    SurfaceMesh cgalMesh = ToCgal(*m.poly);
    using Primitive = CGAL::AABB_face_graph_triangle_primitive<SurfaceMesh>;
    using Tree = CGAL::AABB_tree<CGAL::AABB_traits<K, Primitive>>;
    // The tree refers to cgalMesh instead of copying it, so the mesh has to outlive the tree.
    Tree tree(faces(cgalMesh).first, faces(cgalMesh).second, cgalMesh);
    // Affects the speed of the queries only, not the distances they return.
    tree.accelerate_distance_queries();
    GTriangle1SearchOctree octree(m.poly, nullptr);
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(-5.0, 85.0), h(-4.0, 4.0);
    for (int i = 0; i < 3000; ++i) {
        // C++ leaves the order of these three draws open, so compilers may produce different
        // points from the same seed. Both searches get the same p, so the comparison holds either
        // way.
        const GPointDouble p(u(rng), u(rng), h(rng));
        double sq = 0.0;
        long region = 0;
        ASSERT_NE(octree.FindNearest(p, 0.0f, &region, &sq, 1e17), nullptr);
        const double ref = tree.squared_distance(K::Point_3(p.x, p.y, p.z));
        // Squared distances are compared, not triangles, because a point equally far from two
        // triangles may be given either. The tolerance is absolute near the surface and relative
        // further out: 1e-6 at ref = 0, 2.6e-5 at ref = 25.
        EXPECT_NEAR(sq, ref, 1e-6 * (1.0 + ref)) << i;
    }
}

// CGAL's OFF writer puts a blank line after the counts, writes a coloured
// mesh as COFF with colours after the positions and after the face indices,
// and keeps polygons whole: all of it must read as the same closed solid.
TEST(CgalReference, OffWrittenByCgalReadsAsTheSameSolid)
{
    SurfaceMesh prism;
    std::vector<SurfaceMesh::Vertex_index> v;
    // Vertices 0 to 5 form the hexagon at z = 0 and 6 to 11 the one at z = 1, so v[6 + k] lies
    // straight above v[k].
    for (int z = 0; z < 2; ++z)
        for (int k = 0; k < 6; ++k)
            v.push_back(prism.add_vertex(K::Point_3(std::cos(k * M_PI / 3.0), std::sin(k * M_PI / 3.0), z)));
    // The bottom runs backwards so that it faces down. Each edge must be run in opposite
    // directions by its two faces, or add_face refuses the face: the bottom has v[5] to v[4], the
    // side k = 4 has v[4] to v[5].
    prism.add_face(std::vector<SurfaceMesh::Vertex_index>{v[5], v[4], v[3], v[2], v[1], v[0]});
    prism.add_face(std::vector<SurfaceMesh::Vertex_index>{v[6], v[7], v[8], v[9], v[10], v[11]});
    for (int k = 0; k < 6; ++k)
        prism.add_face(v[k], v[(k + 1) % 6], v[6 + (k + 1) % 6], v[6 + k]);
    // CGAL's OFF writer looks the colours up by these property names; under other names it would
    // write a plain OFF file.
    auto vcolour = prism.add_property_map<SurfaceMesh::Vertex_index, CGAL::IO::Color>("v:color").first;
    auto fcolour = prism.add_property_map<SurfaceMesh::Face_index, CGAL::IO::Color>("f:color").first;
    for (auto i : prism.vertices())
        vcolour[i] = CGAL::IO::Color(200, 100, 50);
    for (auto f : prism.faces())
        fcolour[f] = CGAL::IO::Color(10, 20, 30);

    meshfile::TempFolder dir("off-cgal");
    const std::string path = dir / "prism.off";
    {
        // The inner scope closes the stream, so the file is complete before it is read back.
        std::ofstream out(path);
        ASSERT_TRUE(CGAL::IO::write_OFF(out, prism));
    }
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    ASSERT_EQ(meshfile::Slurp(path).rfind("COFF", 0), 0u) << meshfile::Slurp(path);
    meshfile::Pieces p;
    p.table = GPolyhedron::ReadSoupFile(meshfile::V(path), meshfile::V(""), p.suppressed, nullptr, SoupOff, 0.0f);
    ASSERT_EQ(p.Count(), 1u);
    EXPECT_EQ(p.suppressed, 0);
    // Each hexagon gives 4 triangles and each of the 6 side quads gives 2: 2 * 4 + 6 * 2 = 20. The
    // volume below is the hexagon's area, 1.5 * sqrt(3), times the height 1.
    EXPECT_EQ(p.Triangles(), 20u);
    EXPECT_EQ(p[0].IsClosed(), 1);
    // The writer keeps six significant digits of each coordinate.
    EXPECT_NEAR(std::fabs(meshfile::Volume(p[0])), 1.5 * std::sqrt(3.0), 1e-5);
}
