// The planar sections command's computation against CGAL's
// Polygon_mesh_slicer: 1,000 parallel planes through a 2 million-triangle
// wavy scan, the sections chained into polylines. Ours is the call the
// command makes for a mesh (GPolyhedron::SectionPlane, chaining option 1,
// its search structure dropped before each run so that it is built in the
// timing); CGAL's is the slicer made on the same mesh (its AABB tree of
// edges built in the timing) and cut by the same planes, its polylines
// chained by the slicer. The two alternate, the medians of the runs kept.
//   bench_planar_sections_cgal [quick] [pairs=3]
// Per case one line: ours, CGAL's, the ratio (CGAL / ours) and the load
// average; the last line is the goal (ours at least twice as fast).
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Surface_mesh.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchCgalMesh.h"
#include "bench/BenchTiming.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVector3.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<K::Point_3>;

// The grid of the scenes: cells over 100 x 100 units, waves of height 3.
GPolyhedron* Scan(int side)
{
    GPolyhedron* m = new GPolyhedron();
    std::vector<GVertex1*> v(size_t(side + 1) * (side + 1));
    for (int j = 0; j <= side; ++j)
        for (int i = 0; i <= side; ++i) {
            const double x = double(i) / side, y = double(j) / side;
            auto* p = new GVertex1(x * 100.0, y * 100.0, 3.0 * std::sin(x * 20.0) * std::cos(y * 17.0));
            m->RegisterVertex(p);
            v[size_t(j) * (side + 1) + i] = p;
        }
    auto id = [side](int i, int j) { return size_t(j) * (side + 1) + i; };
    std::vector<GTriangle1*> lower(size_t(side) * side), upper(size_t(side) * side);
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const size_t c = size_t(j) * side + i;
            auto* t0 = new GTriangle1(m, v[id(i, j)], v[id(i + 1, j)], v[id(i + 1, j + 1)]);
            m->RegisterTriangle(t0);
            if (j > 0)
                t0->LinkNeighbour(0, upper[c - side], true, 0);
            auto* t1 = new GTriangle1(m, v[id(i, j)], v[id(i + 1, j + 1)], v[id(i, j + 1)]);
            m->RegisterTriangle(t1);
            t1->LinkNeighbour(0, t0, true, 0);
            if (i > 0)
                t1->LinkNeighbour(2, lower[c - 1], true, 0);
            lower[c] = t0;
            upper[c] = t1;
            for (GVertex1* p : t0->m_Vertex)
                p->m_Triangle = t0;
        }
    return m;
}

}  // namespace

int main(int argc, char** argv)
{
    bool quick = false;
    int pairs = 3;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "quick"))
            quick = true;
        else if (!std::strncmp(argv[i], "pairs=", 6))
            pairs = std::max(1, std::atoi(argv[i] + 6));
    }
    const int side = quick ? 300 : 1000;  // 2 side^2 triangles
    const long planes = quick ? 200 : 1000;
    const double step = 100.0 / double(planes + 1);
    std::unique_ptr<GPolyhedron> scan(Scan(side));
    Mesh sm;
    ToSurfaceMesh(*scan, sm);

    std::vector<double> ours, cgal;
    unsigned long ourLines = 0, cgalLines = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        {
            scan->OptimStruct(0, 1, nullptr);
            GPointDouble origin(step, 0.0, 0.0);
            const auto start = BenchClock::now();
            std::unique_ptr<TableSimpleOf<GMultiLine>> lines(
                scan->SectionPlane(GVector3(1.0, 0.0, 0.0), origin, planes, step, 0, 0, 1, 0.0f, nullptr, 0.0));
            ours.push_back(Seconds(start));
            ourLines = lines ? lines->m_Count : 0;
            for (unsigned long i = 0; lines && i < lines->m_Count; ++i)
                delete lines->GetAt(i);
        }
        {
            const auto start = BenchClock::now();
            CGAL::Polygon_mesh_slicer<Mesh, K> slicer(sm);
            std::vector<std::vector<K::Point_3>> polylines;
            for (long k = 0; k < planes; ++k)
                slicer(K::Plane_3(1.0, 0.0, 0.0, -step * double(k + 1)), std::back_inserter(polylines));
            cgal.push_back(Seconds(start));
            cgalLines = polylines.size();
        }
    }
    const double o = Median(ours), c = Median(cgal);
    const double ratio = c / o;
    std::printf("planar sections, %ld planes, %lu triangles: ours %.3f s (%lu polylines), CGAL Polygon_mesh_slicer "
                "%.3f s (%lu polylines), ratio %.2f, load %.2f\n",
                planes, scan->m_Triangles.GetCount(), o, ourLines, c, cgalLines, ratio, LoadAverage());
    std::printf("goal planar_sections: %.2f %s\n", ratio, ratio >= 2.0 ? "met" : "not met");
    return 0;
}
