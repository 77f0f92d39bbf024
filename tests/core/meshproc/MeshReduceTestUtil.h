/*
 * Hands a GPolyhedron to independent libraries for judgement and reads simple measures straight
 * from its tables. Hausdorff compares two CGAL copies made by ToSurface, while AdmeshManifold goes
 * through a temporary STL file. The remaining mesh helpers walk the triangle or vertex table and
 * return plain values that a test can compare before and after a reduction.
 */
#pragma once
// Checks shared by the reduction tests: CGAL's Hausdorff distance between
// two meshes, manifoldness as CGAL and admesh see it, the smallest corner
// angle, free edges and real meshes fetched by ./test.sh.
#include <CGAL/Polygon_mesh_processing/distance.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <admesh/stl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/VtnString.h"

namespace reduce_test {

using K = CGAL::Simple_cartesian<double>;
using Surface = CGAL::Surface_mesh<K::Point_3>;

// The mesh as a CGAL surface; false when a face cannot be added (not a
// manifold, consistently oriented surface).
inline bool ToSurface(const GPolyhedron& poly, Surface& sm)
{
    // Keyed by address: corners sharing a GVertex1 share a surface vertex, while two vertices at
    // equal coordinates stay apart.
    std::map<const GVertex1*, Surface::Vertex_index> index;
    for (unsigned long i = 0; i < poly.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = poly.m_Triangles.GetAt(i);
        Surface::Vertex_index c[3];
        for (int k = 0; k < 3; ++k) {
            const GVertex1* v = t->m_Vertex[k];
            auto it = index.find(v);
            if (it == index.end())
                it = index.emplace(v, sm.add_vertex(K::Point_3(v->x, v->y, v->z))).first;
            c[k] = it->second;
        }
        // CGAL refuses a face whose directed edge is already taken, such as (a, b, d) after (a, b,
        // c). The surface then holds only the faces added so far.
        if (sm.add_face(c[0], c[1], c[2]) == Surface::null_face())
            return false;
    }
    return true;
}

// Symmetric Hausdorff distance, sampled by CGAL.
inline double Hausdorff(const GPolyhedron& a, const GPolyhedron& b)
{
    namespace PMP = CGAL::Polygon_mesh_processing;
    Surface sa, sb;
    // A mesh that cannot be converted gives a huge distance, so an upper bound on the result
    // fails.
    if (!ToSurface(a, sa) || !ToSurface(b, sb))
        return 1e30;
    return PMP::approximate_symmetric_Hausdorff_distance<CGAL::Sequential_tag>(
        sa, sb, PMP::parameters::number_of_points_per_area_unit(4000), PMP::parameters::number_of_points_per_area_unit(4000));
}

inline bool AdmeshManifold(const GPolyhedron& poly, bool closed)
{
    // The process id keeps test processes running side by side off each other's file.
    const std::filesystem::path p = std::filesystem::temp_directory_path() /
                                    ("vtn-reduce-" + std::to_string(::getpid()) + ".stl");
    if (const_cast<GPolyhedron&>(poly).SaveStlBin(VtnString(p.string().c_str()), nullptr) != GPolyhedron::StlSaved)
        return false;
    stl_file stl;
    std::memset(&stl, 0, sizeof stl);
    std::string name = p.string();
    stl_open(&stl, name.data());
    bool ok = !stl_get_error(&stl);
    if (ok) {
        // STL stores no links between facets, so admesh rebuilds them by matching edges. It drops
        // facets with two identical corners, which leaves the facet count short of the triangle
        // count.
        stl_check_facets_exact(&stl);
        // Every edge shared by at most two facets: each facet's neighbours
        // are distinct and none is counted twice.
        ok = stl.stats.number_of_facets == int(poly.m_Triangles.GetCount());
        // Closed means a neighbour across all three edges of each facet: a tetrahedron gives 4 of
        // 4, but with one face missing 0 of 3.
        if (closed)
            ok = ok && stl.stats.connected_facets_3_edge == stl.stats.number_of_facets;
    }
    stl_close(&stl);
    std::filesystem::remove(p);
    return ok;
}

inline double SmallestAngle(const GPolyhedron& poly)
{
    // In radians; a mesh without triangles keeps this value.
    double best = M_PI;
    for (unsigned long i = 0; i < poly.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = poly.m_Triangles.GetAt(i);
        for (int k = 0; k < 3; ++k) {
            const GVertex1& a = *t->m_Vertex[k];
            const GVertex1& b = *t->m_Vertex[(k + 1) % 3];
            const GVertex1& c = *t->m_Vertex[(k + 2) % 3];
            const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
            const double wx = c.x - a.x, wy = c.y - a.y, wz = c.z - a.z;
            const double d = std::sqrt((ux * ux + uy * uy + uz * uz) * (wx * wx + wy * wy + wz * wz));
            // A corner with a zero-length side is skipped. When just two corners coincide, the
            // third still gives 0, as its two sides are equal. The clamp keeps a cosine rounded
            // past 1 from making acos return NaN.
            if (d > 0.0)
                best = std::min(best, std::acos(std::clamp((ux * wx + uy * wy + uz * wz) / d, -1.0, 1.0)));
        }
    }
    return best;
}

// The free edges as position pairs, to compare borders before and after.
inline std::set<std::tuple<double, double, double, double, double, double>> FreeEdgeSet(const GPolyhedron& poly)
{
    std::set<std::tuple<double, double, double, double, double, double>> out;
    for (unsigned long i = 0; i < poly.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = poly.m_Triangles.GetAt(i);
        for (int k = 0; k < 3; ++k)
            if (!t->m_Neighbour[k]) {
                // The pair follows the triangle's corner order, so the same edge run the other way
                // is a different entry.
                const GVertex1* a = t->m_Vertex[k];
                const GVertex1* b = t->m_Vertex[(k + 1) % 3];
                out.emplace(a->x, a->y, a->z, b->x, b->y, b->z);
            }
    }
    return out;
}

inline std::set<std::tuple<double, double, double>> Positions(const GPolyhedron& poly)
{
    // Vertices at the same position collapse into one entry, so the size can be below the vertex
    // count.
    std::set<std::tuple<double, double, double>> out;
    for (unsigned long i = 0; i < poly.m_Vertices.GetCount(); ++i) {
        const GVertex1* v = poly.m_Vertices.GetAt(i);
        out.emplace(v->x, v->y, v->z);
    }
    return out;
}

inline std::filesystem::path TestData(const char* name)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> dirs;
    if (const char* env = std::getenv("VTN_TEST_DATA"))
        dirs.emplace_back(env);
    dirs.push_back(fs::current_path() / "testdata");
    dirs.push_back(fs::current_path().parent_path() / "testdata");
    dirs.push_back(fs::path(VTN_SOURCE_DIR) / "build" / "testdata");
    // The first directory holding the file wins, with the environment's first. An empty path means
    // it was found nowhere.
    for (const fs::path& d : dirs)
        if (fs::exists(d / name))
            return d / name;
    return {};
}

}  // namespace reduce_test
