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
#include "bench/BenchWavyGrid.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVector3.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<K::Point_3>;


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
    std::unique_ptr<GPolyhedron> scan(WavyScan(side));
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
