// Hole filling on real scanned meshes, checked closed by two independent
// libraries (admesh and CGAL). The meshes are fetched by ./test.sh into the
// build tree: the npm package "bunny" (the Stanford bunny; this release is
// watertight, so the test opens its base and cuts small holes the way a
// scanner leaves them) and mech-holes-shark.off, a scanned part with holes,
// from the data of Debian's libcgal-dev. The tests skip when a file is not
// there.
#include <gtest/gtest.h>

#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/helpers.h>
#include <admesh/stl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "MeshEditTestMeshes.h"
#include "core/runtime/VtnString.h"

namespace fs = std::filesystem;
using meshedit_test::FreeEdges;
using meshedit_test::ReadBunnyModule;
using meshedit_test::Integrity;

namespace {

// Returns the path of the first directory that holds the file, so the order matters: VTN_TEST_DATA
// goes before testdata under the working directory, then beside it, then in the source tree's
// build directory. An empty path means it was found nowhere, which the tests turn into a skip.
fs::path TestData(const char* name)
{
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

using Owned = std::unique_ptr<TableSimpleOf<GPolyhedron>, void (*)(TableSimpleOf<GPolyhedron>*)>;
// Deleter for Owned; unique_ptr calls it only for a non-null table, so a read that returned null
// needs no check here.
void DestroyMeshes(TableSimpleOf<GPolyhedron>* t)
{
    GPolyhedron::DestroyTable(t, 1);
}

// Passes the mesh through a binary STL file, which stores bare corner coordinates. Admesh must
// therefore find the neighbours itself, and the mesh's own links cannot influence the answer. A
// failed save or open counts as not closed.
bool AdmeshSeesClosed(const GPolyhedron& poly)
{
    const fs::path p = fs::temp_directory_path() / "vtn-meshedit-closed.stl";
    if (const_cast<GPolyhedron&>(poly).SaveStlBin(VtnString(p.string().c_str()), nullptr) != GPolyhedron::StlSaved)
        return false;
    stl_file stl;
    std::memset(&stl, 0, sizeof stl);
    std::string name = p.string();
    stl_open(&stl, name.data());
    if (stl_get_error(&stl)) {
        stl_close(&stl);
        return false;
    }
    stl_check_facets_exact(&stl);
    // A facet is counted here when all three of its edges found a partner. A tetrahedron gives 4
    // of 4; without one face, the other three have two partners each, giving 0 of 3.
    const bool closed = stl.stats.connected_facets_3_edge == stl.stats.number_of_facets;
    stl_close(&stl);
    fs::remove(p);
    return closed;
}

// Joins triangles by vertex identity where the STL check goes by coordinates: two separate
// vertices at one place stay separate, so a seam between them counts as open here.
bool CgalSeesClosed(const GPolyhedron& poly)
{
    using K = CGAL::Simple_cartesian<double>;
    CGAL::Surface_mesh<K::Point_3> sm;
    std::map<const GVertex1*, CGAL::Surface_mesh<K::Point_3>::Vertex_index> index;
    for (unsigned long i = 0; i < poly.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = poly.m_Triangles.GetAt(i);
        CGAL::Surface_mesh<K::Point_3>::Vertex_index c[3];
        for (int k = 0; k < 3; ++k) {
            const GVertex1* v = t->m_Vertex[k];
            auto it = index.find(v);
            if (it == index.end())
                it = index.emplace(v, sm.add_vertex(K::Point_3(v->x, v->y, v->z))).first;
            c[k] = it->second;
        }
        // CGAL refuses a face whose directed edge is already taken: after (0,1,2), a face (0,1,3)
        // would use 0 to 1 again.
        if (sm.add_face(c[0], c[1], c[2]) == CGAL::Surface_mesh<K::Point_3>::null_face())
            return false;  // not a manifold, consistently oriented surface
    }
    return CGAL::is_closed(sm);
}

// Opens the base (triangles lying wholly in the lowest 4 % of the height)
// and removes the fans of a few vertices spread over the surface.
void OpenLikeAScan(GPolyhedron& poly)
{
    GPointDouble lo, hi;
    poly.GetBoundingBox(lo, hi, 1);
    const double base = lo.y + 0.04 * (hi.y - lo.y);
    // Triangles are collected first and deleted afterwards, so the table's count and positions
    // hold still while the loops index it.
    std::vector<GTriangle1*> doomed;
    for (unsigned long i = 0; i < poly.m_Triangles.GetCount(); ++i) {
        GTriangle1* t = poly.m_Triangles.GetAt(i);
        if (t->m_Vertex[0]->y < base && t->m_Vertex[1]->y < base && t->m_Vertex[2]->y < base)
            doomed.push_back(t);
    }
    // Picks vertices at sevenths of the table: with 700 vertices, numbers 100, 200 and so on to
    // 600.
    for (unsigned long k = 1; k <= 6; ++k) {
        GVertex1* v = poly.m_Vertices.GetAt(k * poly.m_Vertices.GetCount() / 7);
        for (unsigned long i = 0; i < poly.m_Triangles.GetCount(); ++i) {
            GTriangle1* t = poly.m_Triangles.GetAt(i);
            // A triangle can lie in the base and in a fan, or in two fans; the search keeps it
            // from being listed, and so deleted, twice.
            if ((t->m_Vertex[0] == v || t->m_Vertex[1] == v || t->m_Vertex[2] == v) &&
                std::find(doomed.begin(), doomed.end(), t) == doomed.end())
                doomed.push_back(t);
        }
    }
    for (GTriangle1* t : doomed)
        poly.DeleteTriangle(t);
    // A vertex may still name a deleted triangle, so those in use are pointed at a remaining one
    // before the filling starts.
    for (unsigned long i = 0; i < poly.m_Triangles.GetCount(); ++i)
        for (GVertex1* v : poly.m_Triangles.GetAt(i)->m_Vertex)
            v->m_Triangle = poly.m_Triangles.GetAt(i);
}

// Requires a free edge at the start, since a mesh already closed would pass the later checks
// without any filling.
void FillAndCheck(GPolyhedron& poly)
{
    ASSERT_GT(FreeEdges(poly), 0);
    char error[200] = {};
    EXPECT_EQ(poly.FillOrSmoothHoles(-1.0, -1.0f, 999999, 1, error, nullptr, 0.0f), 0) << error;
    EXPECT_EQ(poly.IsClosed(), 1);
    EXPECT_EQ(Integrity(poly), 0);
    EXPECT_TRUE(AdmeshSeesClosed(poly));
    EXPECT_TRUE(CgalSeesClosed(poly));
}

}  // namespace

TEST(RealMeshHoles, StanfordBunnyClosesCompletely)
{
    const fs::path file = TestData("bunny/index.js");
    if (file.empty())
        GTEST_SKIP() << "the bunny package is fetched by ./test.sh";
    std::vector<double> xyz;
    std::vector<int32_t> cells;
    ASSERT_TRUE(ReadBunnyModule(file, xyz, cells));
    long suppressed = 0;
    Owned meshes(GPolyhedron::ReadGlPoly(xyz.data(), 1, long(xyz.size() / 3), cells.data(), 1,
                                         long(cells.size() / 3), false, static_cast<char*>(nullptr), suppressed,
                                         nullptr, 0.0f),
                 DestroyMeshes);
    ASSERT_TRUE(meshes);
    ASSERT_GE(meshes->m_Count, 1u);
    // Must come before FillAndCheck, which fails on a mesh without free edges.
    OpenLikeAScan(*meshes->GetAt(0));
    FillAndCheck(*meshes->GetAt(0));
}

TEST(RealMeshHoles, ScannedSharkPartClosesCompletely)
{
    const fs::path file = TestData("mech-holes-shark.off");
    if (file.empty())
        GTEST_SKIP() << "mech-holes-shark.off is fetched by ./test.sh";
    long suppressed = 0;
    Owned meshes(GPolyhedron::ReadExplodedPoly(VtnString(file.string().c_str()), VtnString(""), suppressed, nullptr,
                                               8, 0.0f),
                 DestroyMeshes);
    ASSERT_TRUE(meshes);
    // The file may yield several meshes; those already closed are passed over because FillAndCheck
    // demands a hole.
    for (unsigned long i = 0; i < meshes->m_Count; ++i) {
        SCOPED_TRACE(i);
        if (FreeEdges(*meshes->GetAt(i)) > 0)
            FillAndCheck(*meshes->GetAt(i));
    }
}
