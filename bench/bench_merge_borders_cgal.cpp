// The merge of the merge command with "Merge parallel borders": two wavy
// halves of 1 million triangles each sharing a border (the same vertices
// twice along it), against CGAL's stitch_borders on one mesh made of both
// halves' vertex and face arrays joined. Ours builds a new merged mesh from
// the two, so CGAL's time is the join and the stitch (the stitch alone is
// printed beside it). Ours and CGAL alternate; one line per pair with the
// load average, then the goal (ours 2 times faster).
// "rebuild" times our merge rebuilding both halves as a soup (the way
// before the border weld), for comparison.
//   bench_merge_borders_cgal [quick] [pairs=3] [rebuild]
#include <CGAL/Polygon_mesh_processing/stitch_borders.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/BenchTiming.h"
#include "core/mesh/GPolyhedron.h"
#include "core/meshedit/FusionBorderWeld.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

namespace {

typedef CGAL::Simple_cartesian<double> K;
typedef CGAL::Surface_mesh<K::Point_3> Mesh;

// A wavy grid of w x h unit cells from x = x0, two triangles a cell.
void Half(int x0, int w, int h, std::vector<std::array<double, 3>>& pts, std::vector<topotest::Tri>& tris)
{
    for (int j = 0; j <= h; ++j)
        for (int i = 0; i <= w; ++i) {
            const double x = x0 + i, y = j;
            pts.push_back({x, y, 0.3 * std::sin(0.37 * x) * std::cos(0.23 * y)});
        }
    auto id = [w](int i, int j) { return j * (w + 1) + i; };
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            tris.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            tris.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
        }
}

}  // namespace

int main(int argc, char** argv)
{
    bool quick = false;
    int pairs = 3;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "quick"))
            quick = true;
        else if (!std::strcmp(argv[i], "rebuild"))
            FusionBorderWeld::SetEnabled(false);
        else if (!std::strncmp(argv[i], "pairs=", 6))
            pairs = std::max(1, std::atoi(argv[i] + 6));
    }
    // Two halves of 2 w h triangles, side by side along x = w.
    const int w = quick ? 100 : 500, h = 2 * w;
    std::vector<std::array<double, 3>> pa, pb;
    std::vector<topotest::Tri> ta, tb;
    Half(0, w, h, pa, ta);
    Half(w, w, h, pb, tb);
    topotest::Mesh a, b;
    topotest::Build(a, pa, ta);
    topotest::Build(b, pb, tb);
    TableSimpleOf<GPolyhedron> meshes;
    meshes.RecordNewElm_I(a.poly);
    meshes.RecordNewElm_I(b.poly);

    std::printf("merge of two halves of %zu and %zu triangles sharing a border of %d edges (ours: %s)\n", ta.size(),
                tb.size(), h, FusionBorderWeld::Enabled() ? "border weld" : "soup rebuild");

    const float tolerance = 0.01f, distance = 0.01f;
    std::vector<double> oursTimes, peerTimes;
    for (int pair = 0; pair < pairs; ++pair) {
        long count = 0;
        char error[256] = {0};
        auto t0 = BenchClock::now();
        TableSimpleOf<GPolyhedron>* merged =
            GPolyhedron::Fusion(meshes, 1, nullptr, count, nullptr, error, tolerance, distance);
        oursTimes.push_back(Seconds(t0));
        if (!merged) {
            std::printf("ours failed: %s\n", error);
            return 1;
        }
        const unsigned long parts = merged->m_Count;
        const unsigned long oursVertices = parts ? merged->GetAt(0)->m_Vertices.GetCount() : 0;
        const unsigned long oursTriangles = parts ? merged->GetAt(0)->m_Triangles.GetCount() : 0;
        GPolyhedron::DestroyTable(merged, 1);

        t0 = BenchClock::now();
        Mesh peer;
        peer.reserve(Mesh::size_type(pa.size() + pb.size()), Mesh::size_type(3 * (ta.size() + tb.size()) / 2 + h),
                     Mesh::size_type(ta.size() + tb.size()));
        std::vector<Mesh::Vertex_index> v;
        v.reserve(pa.size() + pb.size());
        for (const auto* p : {&pa, &pb})
            for (const auto& q : *p)
                v.push_back(peer.add_vertex(K::Point_3(q[0], q[1], q[2])));
        for (const auto& t : ta)
            peer.add_face(v[size_t(t[0])], v[size_t(t[1])], v[size_t(t[2])]);
        for (const auto& t : tb)
            peer.add_face(v[pa.size() + size_t(t[0])], v[pa.size() + size_t(t[1])], v[pa.size() + size_t(t[2])]);
        const auto t1 = BenchClock::now();
        const std::size_t stitched = CGAL::Polygon_mesh_processing::stitch_borders(peer);
        const double stitchOnly = Seconds(t1);
        peerTimes.push_back(Seconds(t0));
        std::printf("  pair %d: ours %.3f s (%lu piece(s), %lu vertices, %lu triangles), CGAL join and stitch_borders %.3f s "
                    "(stitch alone %.3f s, %zu edges stitched, %zu vertices), ratio %.2f, load %.1f\n",
                    pair, oursTimes.back(), parts, oursVertices, oursTriangles, peerTimes.back(), stitchOnly, stitched,
                    size_t(peer.number_of_vertices()), peerTimes.back() / oursTimes.back(), LoadAverage());
    }
    const double ratio = Median(peerTimes) / Median(oursTimes);
    std::printf("goal merge_borders: %.2f %s\n", ratio, ratio >= 2.0 ? "met" : "not met");
    return 0;
}
