// Remeshing against a reference cloud beside CGAL and MeshLab on the same
// work: the scanned bunny of CGAL's demo data (bunny00.off) reduced to 5 %
// of its vertices by our Reduce, once, is the start mesh for every side, and
// the full-resolution vertices are the reference.
//  - ours: RemeshRefineDev against the reference on 1, 2 and 8 workers;
//  - CGAL: isotropic_remeshing of the reduced mesh, its target edge length
//    tuned until its triangle count is within 2 % of ours, then every vertex
//    moved onto its nearest reference point;
//  - MeshLab: its isotropic explicit remeshing run by meshlabserver at the
//    same target length, then the same projection (when installed).
// Printed per side: median wall time over the alternated rounds, triangle
// count, the Hausdorff distance between the result and the full-resolution
// bunny (the larger of: reference vertices to the result's surface, the
// result's vertices and triangle centres to the bunny's surface), the
// fingerprint of our meshes (equal fingerprints: the same mesh bit for bit),
// the ratios, the load average and the peak memory. For ours also the time of
// the comparison with the reference alone (its search structure's building,
// the matching on the workers and the matches' application, summed over the
// passes), on 1, 2 and 8 workers, and its 8-against-1 ratio beside the whole
// run's.
//   bench_remesh_cgal [bunny00.off] [rounds=3] [maxDev=0.0002] [minSize=0.0005] [workers]
// With 0 rounds only ours runs, once, on 1, 2 or 8 workers (the fifth
// argument), for a profiler.
// Without a path the file is taken from the libcgal-demo package; when
// neither exists the benchmark says so and skips.
#include <CGAL/AABB_face_graph_triangle_primitive.h>
#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/Orthogonal_k_neighbor_search.h>
#include <CGAL/Polygon_mesh_processing/IO/polygon_mesh_io.h>
#include <CGAL/Polygon_mesh_processing/remesh.h>
#include <CGAL/Search_traits_3.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchCgalMesh.h"
#include "bench/BenchTiming.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshops/RemeshJob.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/VtnThreadFunc.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

namespace {

using K = CGAL::Simple_cartesian<double>;
using Surface = CGAL::Surface_mesh<K::Point_3>;
using KTree = CGAL::Orthogonal_k_neighbor_search<CGAL::Search_traits_3<K>>::Tree;
using KSearch = CGAL::Orthogonal_k_neighbor_search<CGAL::Search_traits_3<K>>;
using Primitive = CGAL::AABB_face_graph_triangle_primitive<Surface>;
using AabbTree = CGAL::AABB_tree<CGAL::AABB_traits<K, Primitive>>;

const char* const kPackagedData = "/usr/share/doc/libcgal-dev/data.tar.gz";
const char* const kMember = "data/meshes/bunny00.off";

// The bunny's path: the one given, or the package's copy extracted into
// folder (which the caller removes). Empty when neither is there.
std::string FindBunny(int argc, char** argv, std::string& folder)
{
    if (argc > 1)
        return std::filesystem::exists(argv[1]) ? std::string(argv[1]) : std::string();
    if (!std::filesystem::exists(kPackagedData))
        return {};
    char tmpl[] = "/tmp/bench_remesh_XXXXXX";
    if (!mkdtemp(tmpl))
        return {};
    folder = tmpl;
    const std::string cmd = "tar xzf " + std::string(kPackagedData) + " -C " + folder + " " + kMember;
    if (std::system(cmd.c_str()) != 0)
        return {};
    const std::string path = folder + "/" + kMember;
    return std::filesystem::exists(path) ? path : std::string();
}

GPolyhedron* Ours(const Surface& s)
{
    std::vector<std::array<double, 3>> p;
    for (auto v : s.vertices())
        p.push_back({s.point(v).x(), s.point(v).y(), s.point(v).z()});
    std::vector<topotest::Tri> f;
    for (auto face : s.faces()) {
        topotest::Tri t{};
        int k = 0;
        for (auto v : CGAL::vertices_around_face(s.halfedge(face), s))
            if (k < 3)
                t[k++] = int(v);
        f.push_back(t);
    }
    topotest::Mesh m;
    topotest::Build(m, p, f);
    GPolyhedron* mesh = m.poly;
    m.poly = nullptr;
    return mesh;
}

// Symmetric Hausdorff distance between a result and the full-resolution
// bunny: reference vertices to the result's triangles, and the result's
// vertices and triangle centres to the bunny's triangles.
double Hausdorff(const Surface& result, const Surface& bunny, const AabbTree& bunnyTree)
{
    AabbTree tree(faces(result).first, faces(result).second, result);
    tree.accelerate_distance_queries();
    double worst = 0.0;
    for (auto v : bunny.vertices())
        worst = std::fmax(worst, tree.squared_distance(bunny.point(v)));
    for (auto v : result.vertices())
        worst = std::fmax(worst, bunnyTree.squared_distance(result.point(v)));
    for (auto f : result.faces()) {
        double c[3] = {0, 0, 0};
        for (auto v : CGAL::vertices_around_face(result.halfedge(f), result)) {
            c[0] += result.point(v).x() / 3.0;
            c[1] += result.point(v).y() / 3.0;
            c[2] += result.point(v).z() / 3.0;
        }
        worst = std::fmax(worst, bunnyTree.squared_distance(K::Point_3(c[0], c[1], c[2])));
    }
    return std::sqrt(worst);
}

void ProjectOnReference(Surface& sm, const KTree& tree)
{
    for (auto v : sm.vertices()) {
        KSearch search(tree, sm.point(v), 1);
        sm.point(v) = search.begin()->first;
    }
}

struct Side {
    std::string name;
    std::vector<double> times;
    size_t triangles = 0;
    double hausdorff = 0.0;
    bool ran = false;
    std::vector<double> comparison;  // ours: the comparison's share of each run
    std::vector<double> comparisonCpu;  // and its processor time, all threads
};

// CGAL's isotropic remeshing of start to length, then the projection.
Surface RunCgal(const Surface& start, double length, const KTree& tree, double& seconds)
{
    Surface sm = start;
    const auto t0 = BenchClock::now();
    CGAL::Polygon_mesh_processing::isotropic_remeshing(faces(sm), length, sm,
                                                       CGAL::parameters::number_of_iterations(3));
    ProjectOnReference(sm, tree);
    seconds = Seconds(t0);
    return sm;
}

// MeshLab's isotropic explicit remeshing of start to length by
// meshlabserver (process start, load and save included), then the
// projection. False when meshlabserver is missing or fails. Its scripts
// must give every parameter of a filter (it stops on a missing one).
bool RunMeshLab(const std::string& dir, const Surface& start, double length, const KTree& tree, Surface& out,
                double& seconds)
{
    const std::string in = dir + "/ml_in.off", res = dir + "/ml_out.off", script = dir + "/ml_remesh.mlx";
    {
        std::ofstream o(in);
        o.precision(17);
        CGAL::IO::write_OFF(o, start);
        std::ofstream m(script);
        m << "<!DOCTYPE FilterScript>\n<FilterScript>\n"
          << " <filter name=\"Remeshing: Isotropic Explicit Remeshing\">\n"
          << "  <Param type=\"RichInt\" value=\"3\" name=\"Iterations\"/>\n"
          << "  <Param type=\"RichBool\" value=\"false\" name=\"Adaptive\"/>\n"
          << "  <Param type=\"RichBool\" value=\"false\" name=\"SelectedOnly\"/>\n"
          << "  <Param type=\"RichAbsPerc\" value=\"" << length << "\" min=\"0\" max=\"1\" name=\"TargetLen\"/>\n"
          << "  <Param type=\"RichFloat\" value=\"30\" name=\"FeatureDeg\"/>\n"
          << "  <Param type=\"RichBool\" value=\"false\" name=\"CheckSurfDist\"/>\n"
          << "  <Param type=\"RichAbsPerc\" value=\"" << length / 10.0 << "\" min=\"0\" max=\"1\" name=\"MaxSurfDist\"/>\n"
          << "  <Param type=\"RichBool\" value=\"true\" name=\"SplitFlag\"/>\n"
          << "  <Param type=\"RichBool\" value=\"true\" name=\"CollapseFlag\"/>\n"
          << "  <Param type=\"RichBool\" value=\"true\" name=\"SwapFlag\"/>\n"
          << "  <Param type=\"RichBool\" value=\"true\" name=\"SmoothFlag\"/>\n"
          << "  <Param type=\"RichBool\" value=\"true\" name=\"ReprojectFlag\"/>\n"
          << " </filter>\n</FilterScript>\n";
    }
    std::remove(res.c_str());
    const auto t0 = BenchClock::now();
    const std::string cmd = "xvfb-run -a meshlabserver -i " + in + " -o " + res + " -s " + script + " > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0)
        return false;
    out.clear();
    if (!CGAL::IO::read_polygon_mesh(res, out) || out.number_of_faces() == 0)
        return false;
    ProjectOnReference(out, tree);
    seconds = Seconds(t0);
    return true;
}

void Print(const Side& s, double ours)
{
    const double t = Median(s.times);
    std::printf("  %-34s %9.3f s %9zu %12.6f %8.2f\n", s.name.c_str(), t, s.triangles, s.hausdorff, t / ours);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string folder;
    const std::string path = FindBunny(argc, argv, folder);
    if (path.empty()) {
        std::printf("bunny00.off not found (give its path, or install libcgal-demo for %s): skipped\n",
                    kPackagedData);
        if (!folder.empty())
            std::filesystem::remove_all(folder);
        return 0;
    }
    const int rounds = argc > 2 ? std::max(0, std::atoi(argv[2])) : 3;
    const float maxDev = argc > 3 ? float(std::atof(argv[3])) : 0.0002f;
    const float minSize = argc > 4 ? float(std::atof(argv[4])) : 0.0005f;

    Surface bunny;
    if (!CGAL::IO::read_polygon_mesh(path, bunny) || bunny.number_of_faces() == 0) {
        std::printf("%s: not a readable mesh: skipped\n", path.c_str());
        return 0;
    }
    AabbTree bunnyTree(faces(bunny).first, faces(bunny).second, bunny);
    bunnyTree.accelerate_distance_queries();
    GCloud reference;
    std::vector<K::Point_3> refPoints;
    for (auto v : bunny.vertices()) {
        const auto& q = bunny.point(v);
        reference.AddPointInMemory(GPointDouble(q.x(), q.y(), q.z()));
        refPoints.push_back(q);
    }
    const KTree refTree(refPoints.begin(), refPoints.end());

    // The start mesh of every side: the bunny reduced once by our Reduce.
    std::unique_ptr<GPolyhedron> full(Ours(bunny));
    const long target = long(full->m_Vertices.GetCount() / 20);
    full->Reduce(target, nullptr, 0.006, nullptr);
    Surface start;
    ToSurfaceMesh(*full, start);
    std::printf("bunny: %zu vertices, %zu triangles; start (5 %% of the vertices): %zu vertices, %zu triangles\n",
                size_t(bunny.number_of_vertices()), size_t(bunny.number_of_faces()),
                size_t(start.number_of_vertices()), size_t(start.number_of_faces()));
    std::printf("ours: maxDev %g, minSize %g; %d alternated rounds, load average %.1f at start\n", double(maxDev),
                double(minSize), rounds, LoadAverage());

    const unsigned char workerCounts[] = {1, 2, 8};
    std::vector<Side> ours(3);
    for (int w = 0; w < 3; ++w)
        ours[w].name = "ours, " + std::to_string(int(workerCounts[w])) + " worker(s)";
    std::vector<unsigned long long> prints(3, 0);
    double meanEdge = 0.0;
    auto runOurs = [&](int w, bool measure) {
        VtnThreadFunc::SetNbParallel(workerCounts[w]);
        RemeshJob::ResetComparisonSeconds();
        const auto t0 = BenchClock::now();
        std::unique_ptr<GPolyhedron> r(full->RemeshRefineDev(maxDev, minSize, 50000000, 1, 0, &reference, nullptr, 0.0f));
        const double s = Seconds(t0);
        ours[w].times.push_back(s);
        ours[w].comparison.push_back(RemeshJob::ComparisonSeconds());
        ours[w].comparisonCpu.push_back(RemeshJob::ComparisonProcessorSeconds());
        if (measure) {
            Surface sm;
            ToSurfaceMesh(*r, sm);
            ours[w].triangles = r->m_Triangles.GetCount();
            ours[w].hausdorff = Hausdorff(sm, bunny, bunnyTree);
            prints[w] = topotest::Fingerprint(*r);
            if (w == 0)
                meanEdge = r->MeanEdgeLength();
        }
    };
    if (rounds == 0) {
        // Ours alone, once, on the given worker count (for a profiler).
        const int w = argc > 5 && std::atoi(argv[5]) > 1 ? (std::atoi(argv[5]) > 2 ? 2 : 1) : 0;
        runOurs(w, true);
        std::printf("  %s: %.3f s (comparison %.3f s, processor time %.3f s), %zu triangles, Hausdorff %.6f, "
                    "fingerprint %016llx\n",
                    ours[w].name.c_str(), ours[w].times.back(), ours[w].comparison.back(),
                    ours[w].comparisonCpu.back(), ours[w].triangles, ours[w].hausdorff, prints[w]);
        if (!folder.empty())
            std::filesystem::remove_all(folder);
        return 0;
    }
    for (int w = 0; w < 3; ++w)
        runOurs(w, true);

    // CGAL's target length tuned to our triangle count (not timed).
    const size_t wanted = ours[0].triangles;
    double length = meanEdge;
    Side cgal{"CGAL isotropic remeshing + projection", {}, 0, 0.0, true, {}, {}};
    for (int k = 0; k < 8; ++k) {
        double s = 0.0;
        const Surface r = RunCgal(start, length, refTree, s);
        cgal.triangles = r.number_of_faces();
        const double ratio = double(cgal.triangles) / double(wanted);
        if (std::fabs(ratio - 1.0) < 0.02)
            break;
        length *= std::sqrt(ratio);
    }
    {
        double s = 0.0;
        const Surface r = RunCgal(start, length, refTree, s);
        cgal.triangles = r.number_of_faces();
        cgal.hausdorff = Hausdorff(r, bunny, bunnyTree);
    }

    // MeshLab at the same target length, tuned the same way when it runs.
    char mlTmpl[] = "/tmp/bench_remesh_ml_XXXXXX";
    const std::string mlDir = mkdtemp(mlTmpl) ? std::string(mlTmpl) : std::string();
    Side meshlab{"MeshLab isotropic remeshing + proj.", {}, 0, 0.0, false, {}, {}};
    double mlLength = length;
    if (!mlDir.empty()) {
        Surface r;
        double s = 0.0;
        for (int k = 0; k < 6 && RunMeshLab(mlDir, start, mlLength, refTree, r, s); ++k) {
            meshlab.ran = true;
            meshlab.triangles = r.number_of_faces();
            meshlab.hausdorff = Hausdorff(r, bunny, bunnyTree);
            const double ratio = double(meshlab.triangles) / double(wanted);
            if (std::fabs(ratio - 1.0) < 0.03)
                break;
            mlLength *= std::sqrt(ratio);
        }
    }

    // Timed rounds, the sides alternated.
    for (auto& o : ours) {
        o.times.clear();
        o.comparison.clear();
        o.comparisonCpu.clear();
    }
    for (int round = 0; round < rounds; ++round) {
        for (int w = 0; w < 3; ++w)
            runOurs(w, false);
        double s = 0.0;
        RunCgal(start, length, refTree, s);
        cgal.times.push_back(s);
        if (meshlab.ran) {
            Surface r;
            if (RunMeshLab(mlDir, start, mlLength, refTree, r, s))
                meshlab.times.push_back(s);
        }
    }
    if (!mlDir.empty())
        std::filesystem::remove_all(mlDir);
    if (!folder.empty())
        std::filesystem::remove_all(folder);

    const double one = Median(ours[0].times);
    std::printf("  %-34s %11s %9s %12s %8s\n", "side", "time", "triangles", "Hausdorff", "x ours");
    for (const Side& o : ours)
        Print(o, one);
    Print(cgal, one);
    if (meshlab.ran && !meshlab.times.empty())
        Print(meshlab, one);
    else
        std::printf("  MeshLab: meshlabserver not available or its isotropic remeshing failed\n");
    std::printf("ours: fingerprints 1/2/8 workers %016llx %016llx %016llx (%s)\n", prints[0], prints[1], prints[2],
                prints[0] == prints[1] && prints[1] == prints[2] ? "the same" : "different");
    std::printf("speed-up 8 workers against 1: %.2f; CGAL target length %.6g (MeshLab %.6g)\n",
                one / Median(ours[2].times), length, mlLength);
    std::printf("comparison alone (search building, matching, applying): %.3f s on 1 worker, %.3f s on 2, %.3f s on "
                "8; 8 workers against 1: %.2f (whole run %.2f); processor time of all threads %.3f, %.3f, %.3f s\n",
                Median(ours[0].comparison), Median(ours[1].comparison), Median(ours[2].comparison),
                Median(ours[0].comparison) / Median(ours[2].comparison), one / Median(ours[2].times),
                Median(ours[0].comparisonCpu), Median(ours[1].comparisonCpu), Median(ours[2].comparisonCpu));
    std::printf("Hausdorff ours (1 worker) / CGAL: %.3f; time ours (8 workers) / CGAL: %.2f\n",
                ours[0].hausdorff / cgal.hausdorff, Median(ours[2].times) / Median(cgal.times));
    std::printf("load average %.1f at the end; peak memory %ld MB\n", LoadAverage(), PeakMegabytes());
    return 0;
}
