// Mesh reduction against the peers Debian packages: our reduction to a
// vertex count (Reduce, which keeps input vertices) against OpenMesh's
// quadric decimater, CGAL's edge_collapse, meshoptimizer's meshopt_simplify
// and, when meshlabserver and xvfb-run are installed, MeshLab's quadric edge
// collapse (VTN_BENCH_NO_MESHLAB=1 leaves it out) at the same vertex count; and our reduction to a
// deviation (ReduceDeviation) against CGAL's edge_collapse with a bounded
// distance placement at the same bound. Printed: time, symmetric Hausdorff
// distance (CGAL, sampled), smallest angle, triangles, and the ratios.
// Ours and the peers run alternately, pairs times, and the medians are
// compared, so that a change of the machine's load touches all alike; the
// fingerprint of our result shows whether a change of the code kept it.
//   bench_reduce_cgal [icosphere level=8] [height-field triangles=2000000] [armadillo.off] [pairs=1]
//                     [inputs: any of s h a, default sha] [goals: any of 10 1 d, default "10 1 d"]
//                     [workers: 0 = one per logical processor]
#include <CGAL/Polygon_mesh_processing/distance.h>
#include <CGAL/Simple_cartesian.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/Surface_mesh_simplification/Edge_collapse_visitor_base.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/Bounded_distance_placement.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/Count_ratio_stop_predicate.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/Count_stop_predicate.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/GarlandHeckbert_policies.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/LindstromTurk_cost.h>
#include <CGAL/Surface_mesh_simplification/Policies/Edge_collapse/LindstromTurk_placement.h>
#include <CGAL/Surface_mesh_simplification/edge_collapse.h>
#include <meshoptimizer.h>

#if __has_include(<OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>) && defined(VTN_BENCH_OPENMESH)
#include <OpenMesh/Core/Mesh/TriMesh_ArrayKernelT.hh>
#include <OpenMesh/Tools/Decimater/DecimaterT.hh>
#include <OpenMesh/Tools/Decimater/ModQuadricT.hh>
#define VTN_HAVE_OPENMESH 1
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "core/mesh/GPolyhedron.h"
#include "tests/core/mesh/TopologyTestMeshes.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/VtnString.h"
#include "core/runtime/VtnThreadFunc.h"
#include "tests/core/meshedit/MeshEditTestMeshes.h"

namespace {

using K = CGAL::Simple_cartesian<double>;
using Surface = CGAL::Surface_mesh<K::Point_3>;
namespace SMS = CGAL::Surface_mesh_simplification;
namespace PMP = CGAL::Polygon_mesh_processing;

// A plain indexed triangle list: what every peer reads.
struct Soup {
    std::vector<double> xyz;
    std::vector<unsigned> tri;
    size_t Vertices() const { return xyz.size() / 3; }
    size_t Triangles() const { return tri.size() / 3; }
};

Soup FromMesh(const GPolyhedron& poly)
{
    Soup s;
    std::map<const GVertex1*, unsigned> index;
    for (unsigned long i = 0; i < poly.m_Vertices.GetCount(); ++i) {
        const GVertex1* v = poly.m_Vertices.GetAt(i);
        index[v] = unsigned(i);
        s.xyz.insert(s.xyz.end(), {v->x, v->y, v->z});
    }
    for (unsigned long i = 0; i < poly.m_Triangles.GetCount(); ++i)
        for (const GVertex1* c : poly.m_Triangles.GetAt(i)->m_Vertex)
            s.tri.push_back(index[c]);
    return s;
}

std::unique_ptr<GPolyhedron> ToMesh(const Soup& s)
{
    topotest::Mesh m;
    std::vector<std::array<double, 3>> pts;
    for (size_t i = 0; i < s.Vertices(); ++i)
        pts.push_back({s.xyz[3 * i], s.xyz[3 * i + 1], s.xyz[3 * i + 2]});
    std::vector<topotest::Tri> tris;
    for (size_t i = 0; i < s.Triangles(); ++i)
        tris.push_back({int(s.tri[3 * i]), int(s.tri[3 * i + 1]), int(s.tri[3 * i + 2])});
    topotest::Build(m, pts, tris);
    std::unique_ptr<GPolyhedron> out(m.poly);
    m.poly = nullptr;
    return out;
}

Surface ToSurface(const Soup& s)
{
    Surface sm;
    std::vector<Surface::Vertex_index> v;
    for (size_t i = 0; i < s.Vertices(); ++i)
        v.push_back(sm.add_vertex(K::Point_3(s.xyz[3 * i], s.xyz[3 * i + 1], s.xyz[3 * i + 2])));
    for (size_t i = 0; i < s.Triangles(); ++i)
        sm.add_face(v[s.tri[3 * i]], v[s.tri[3 * i + 1]], v[s.tri[3 * i + 2]]);
    return sm;
}

Soup FromSurface(const Surface& sm)
{
    Soup s;
    std::map<Surface::Vertex_index, unsigned> index;
    for (auto v : sm.vertices()) {
        index[v] = unsigned(index.size());
        const auto& p = sm.point(v);
        s.xyz.insert(s.xyz.end(), {p.x(), p.y(), p.z()});
    }
    for (auto f : sm.faces())
        for (auto v : CGAL::vertices_around_face(sm.halfedge(f), sm))
            s.tri.push_back(index[v]);
    return s;
}

double SmallestAngleDegrees(const Soup& s)
{
    double best = 180.0;
    for (size_t t = 0; t < s.Triangles(); ++t)
        for (int k = 0; k < 3; ++k) {
            const double* a = &s.xyz[3 * s.tri[3 * t + k]];
            const double* b = &s.xyz[3 * s.tri[3 * t + (k + 1) % 3]];
            const double* c = &s.xyz[3 * s.tri[3 * t + (k + 2) % 3]];
            double u[3], w[3];
            for (int i = 0; i < 3; ++i) {
                u[i] = b[i] - a[i];
                w[i] = c[i] - a[i];
            }
            const double d = std::sqrt((u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) * (w[0] * w[0] + w[1] * w[1] + w[2] * w[2]));
            if (d > 0.0)
                best = std::min(best, std::acos(std::clamp((u[0] * w[0] + u[1] * w[1] + u[2] * w[2]) / d, -1.0, 1.0)) *
                                          180.0 / M_PI);
        }
    return best;
}

double Hausdorff(const Soup& a, const Soup& b)
{
    const Surface sa = ToSurface(a), sb = ToSurface(b);
    return PMP::approximate_symmetric_Hausdorff_distance<CGAL::Sequential_tag>(
        sa, sb, PMP::parameters::number_of_points_per_area_unit(0), PMP::parameters::number_of_points_per_area_unit(0));
}

struct Result {
    const char* who;
    double seconds;
    Soup mesh;
    double cpu = 0.0;  // CPU seconds of the process over the timed part
};

// Vertices on a free border or joined by an edge to one: the reduction to a
// count never removes them.
size_t NearBorder(const Soup& s)
{
    std::map<std::pair<unsigned, unsigned>, int> edges;
    for (size_t t = 0; t < s.Triangles(); ++t)
        for (int k = 0; k < 3; ++k) {
            const unsigned a = s.tri[3 * t + k], b = s.tri[3 * t + (k + 1) % 3];
            ++edges[{std::min(a, b), std::max(a, b)}];
        }
    std::vector<char> border(s.Vertices(), 0), near(s.Vertices(), 0);
    for (const auto& [e, n] : edges)
        if (n == 1)
            border[e.first] = border[e.second] = 1;
    for (const auto& [e, n] : edges)
        if (border[e.first] || border[e.second])
            near[e.first] = near[e.second] = 1;
    return size_t(std::count(near.begin(), near.end(), 1));
}

// Each runner is called pairs times in turn; the medians are printed with
// the last run's mesh.
void Print(const char* input, const char* goal, const Soup& source,
           const std::vector<Result (*)(const Soup&, size_t)>& runners, size_t target, int pairs)
{
    // VTN_BENCH_OURS_ONLY=1: our run alone, nothing measured (for profiling).
    if (std::getenv("VTN_BENCH_OURS_ONLY")) {
        for (int p = 0; p < pairs; ++p)
            runners.front()(source, target);
        return;
    }
    // CPU seconds beside the wall time: on a crowded machine a run gets a
    // share of a core, and the CPU time varies far less with the load.
    std::vector<std::vector<double>> times(runners.size()), cpus(runners.size());
    std::vector<Result> results(runners.size());
    for (int p = 0; p < pairs; ++p)
        for (size_t r = 0; r < runners.size(); ++r) {
            results[r] = runners[r](source, target);
            times[r].push_back(results[r].seconds);
            cpus[r].push_back(results[r].cpu);
        }
    std::printf("\n%s, %s (%zu vertices, %zu triangles), medians of %d, load average %.1f\n", input, goal,
                source.Vertices(), source.Triangles(), pairs, LoadAverage());
    std::printf("  %-22s %10s %10s %12s %10s %10s %10s %10s\n", "", "seconds", "vertices", "Hausdorff", "min angle",
                "ours/this", "CPU s", "CPU ratio");
    const double ours = Median(times.front()), oursCpu = Median(cpus.front());
    for (size_t r = 0; r < runners.size(); ++r) {
        const double t = Median(times[r]), c = Median(cpus[r]);
        std::printf("  %-22s %10.3f %10zu %12.6f %10.2f %10.2f %10.3f %10.2f\n", results[r].who, t,
                    results[r].mesh.Vertices(), Hausdorff(source, results[r].mesh),
                    SmallestAngleDegrees(results[r].mesh), ours / t, c, oursCpu / c);
        std::fflush(stdout);
    }
    const size_t near = NearBorder(results.front().mesh);
    if (near > 0)
        std::printf("  ours: %zu vertices on or next to a free border (kept by the reduction)\n", near);
}

Result OursToCount(const Soup& s, size_t target)
{
    auto mesh = ToMesh(s);
    const auto start = BenchClock::now();
    const double cpu = ProcessCpuSeconds();
    mesh->Reduce(long(target), nullptr, 0.006, nullptr);
    const double t = Seconds(start);
    const double used = ProcessCpuSeconds() - cpu;
    std::printf("  Reduce %.3f s, fingerprint %016llx\n", t, topotest::Fingerprint(*mesh));
    return {"Reduce", t, FromMesh(*mesh), used};
}

Result CgalToCount(const Soup& s, size_t target)
{
    Surface sm = ToSurface(s);
    const auto start = BenchClock::now();
    const double cpu = ProcessCpuSeconds();
    // Target edges: about three per vertex on a closed mesh.
    SMS::Count_stop_predicate<Surface> stop(3 * target);
    SMS::edge_collapse(sm, stop);
    const double t = Seconds(start);
    const double used = ProcessCpuSeconds() - cpu;
    sm.collect_garbage();
    return {"CGAL edge_collapse", t, FromSurface(sm), used};
}

Result MeshoptToCount(const Soup& s, size_t target)
{
    std::vector<float> xyz(s.xyz.begin(), s.xyz.end());
    std::vector<unsigned> out(s.tri.size());
    const auto start = BenchClock::now();
    const double cpu = ProcessCpuSeconds();
    // Twice the target in triangles, no error bound.
    const size_t n = meshopt_simplify(out.data(), s.tri.data(), s.tri.size(), xyz.data(), s.Vertices(),
                                      3 * sizeof(float), 6 * target, 1.0f, 0, nullptr);
    const double t = Seconds(start);
    const double used = ProcessCpuSeconds() - cpu;
    out.resize(n);
    // Keep only the vertices still used.
    Soup r;
    std::vector<long> remap(s.Vertices(), -1);
    for (unsigned& i : out) {
        if (remap[i] < 0) {
            remap[i] = long(r.Vertices());
            r.xyz.insert(r.xyz.end(), {s.xyz[3 * i], s.xyz[3 * i + 1], s.xyz[3 * i + 2]});
        }
        r.tri.push_back(unsigned(remap[i]));
    }
    return {"meshopt_simplify", t, r, used};
}

// MeshLab's quadric edge collapse, run headless by meshlabserver under
// xvfb-run on the soup written as OFF. Set up for our work: input vertices
// kept (no optimal placement), borders and topology kept, twice the target
// in triangles. Its time is the run's less that of a run that only loads
// the file: the program's start and the reading cost as much as the
// decimation. An empty mesh when it is not installed or gives nothing.
Result MeshLabToCount(const Soup& s, size_t target)
{
    const std::string dir = "/tmp/bench_reduce_meshlab";
    const std::string in = dir + "/in.off", out = dir + "/out.off", script = dir + "/filter.mlx";
    Result none{"MeshLab quadric", 0.0, Soup(), 0.0};
    if (std::system(("mkdir -p " + dir).c_str()) != 0)
        return none;
    {
        std::ofstream o(in);
        o.precision(17);
        o << "OFF\n" << s.Vertices() << ' ' << s.Triangles() << " 0\n";
        for (size_t i = 0; i < s.Vertices(); ++i)
            o << s.xyz[3 * i] << ' ' << s.xyz[3 * i + 1] << ' ' << s.xyz[3 * i + 2] << '\n';
        for (size_t i = 0; i < s.Triangles(); ++i)
            o << "3 " << s.tri[3 * i] << ' ' << s.tri[3 * i + 1] << ' ' << s.tri[3 * i + 2] << '\n';
        std::ofstream m(script);
        m << "<!DOCTYPE FilterScript>\n<FilterScript>\n <filter name=\"Simplification: Quadric Edge Collapse "
             "Decimation\">\n"
          << "  <Param type=\"RichInt\" value=\"" << 2 * target << "\" name=\"TargetFaceNum\"/>\n"
          << "  <Param type=\"RichFloat\" value=\"0\" name=\"TargetPerc\"/>\n"
          << "  <Param type=\"RichFloat\" value=\"0.3\" name=\"QualityThr\"/>\n"
          << "  <Param type=\"RichBool\" value=\"true\" name=\"PreserveBoundary\"/>\n"
          << "  <Param type=\"RichFloat\" value=\"1\" name=\"BoundaryWeight\"/>\n"
          << "  <Param type=\"RichBool\" value=\"false\" name=\"PreserveNormal\"/>\n"
          << "  <Param type=\"RichBool\" value=\"true\" name=\"PreserveTopology\"/>\n"
          << "  <Param type=\"RichBool\" value=\"false\" name=\"OptimalPlacement\"/>\n"
          << "  <Param type=\"RichBool\" value=\"false\" name=\"PlanarQuadric\"/>\n"
          << "  <Param type=\"RichFloat\" value=\"0.001\" name=\"PlanarWeight\"/>\n"
          << "  <Param type=\"RichBool\" value=\"false\" name=\"QualityWeight\"/>\n"
          << "  <Param type=\"RichBool\" value=\"true\" name=\"AutoClean\"/>\n"
          << "  <Param type=\"RichBool\" value=\"false\" name=\"Selected\"/>\n"
          << " </filter>\n</FilterScript>\n";
    }
    std::remove(out.c_str());
    auto run = [](const std::string& cmd, double& seconds) {
        const auto start = BenchClock::now();
        const int status = std::system(("xvfb-run -a meshlabserver " + cmd + " > /dev/null 2>&1").c_str());
        seconds = Seconds(start);
        return status == 0;
    };
    double whole = 0.0, load = 0.0;
    if (!run("-i " + in + " -o " + out + " -s " + script, whole) || !run("-i " + in, load))
        return none;
    // The OFF meshlabserver writes: a header line, the counts, then plain
    // vertex and face lines.
    std::ifstream r(out);
    std::string head;
    size_t nv = 0, nf = 0, ne = 0;
    // A decimation gives no more than it was given.
    if (!(r >> head) || head != "OFF" || !(r >> nv >> nf >> ne) || nv > s.Vertices() || nf > s.Triangles())
        return none;
    Soup result;
    result.xyz.resize(3 * nv);
    for (double& c : result.xyz)
        if (!(r >> c))
            return none;
    for (size_t f = 0; f < nf; ++f) {
        size_t k = 0;
        unsigned a, b, c;
        if (!(r >> k >> a >> b >> c) || k != 3 || a >= nv || b >= nv || c >= nv)
            return none;
        result.tri.insert(result.tri.end(), {a, b, c});
        std::string rest;
        std::getline(r, rest);  // a colour, if any
    }
    std::printf("  MeshLab run %.3f s, a run that only loads %.3f s\n", whole, load);
    return {"MeshLab quadric", std::max(0.0, whole - load), result, 0.0};
}

#ifdef VTN_HAVE_OPENMESH
using OMesh = OpenMesh::TriMesh_ArrayKernelT<>;

Result OpenMeshToCount(const Soup& s, size_t target)
{
    OMesh m;
    std::vector<OMesh::VertexHandle> v;
    for (size_t i = 0; i < s.Vertices(); ++i)
        v.push_back(m.add_vertex(OMesh::Point(float(s.xyz[3 * i]), float(s.xyz[3 * i + 1]), float(s.xyz[3 * i + 2]))));
    for (size_t i = 0; i < s.Triangles(); ++i)
        m.add_face(v[s.tri[3 * i]], v[s.tri[3 * i + 1]], v[s.tri[3 * i + 2]]);
    const auto start = BenchClock::now();
    const double cpu = ProcessCpuSeconds();
    OpenMesh::Decimater::DecimaterT<OMesh> decimater(m);
    OpenMesh::Decimater::ModQuadricT<OMesh>::Handle quadric;
    decimater.add(quadric);
    decimater.initialize();
    decimater.decimate_to(target);
    m.garbage_collection();
    const double t = Seconds(start);
    const double used = ProcessCpuSeconds() - cpu;
    Soup r;
    for (auto vh : m.vertices()) {
        const auto p = m.point(vh);
        r.xyz.insert(r.xyz.end(), {p[0], p[1], p[2]});
    }
    for (auto fh : m.faces())
        for (auto vh : m.fv_range(fh))
            r.tri.push_back(unsigned(vh.idx()));
    return {"OpenMesh ModQuadricT", t, r, used};
}
#endif

void CompareToCount(const char* input, const Soup& s, double share, int pairs)
{
    const size_t target = size_t(double(s.Vertices()) * share);
    std::vector<Result (*)(const Soup&, size_t)> runners = {OursToCount};
#ifdef VTN_HAVE_OPENMESH
    runners.push_back(OpenMeshToCount);
#endif
    runners.push_back(CgalToCount);
    runners.push_back(MeshoptToCount);
    if (!std::getenv("VTN_BENCH_NO_MESHLAB") && std::system("command -v meshlabserver > /dev/null 2>&1") == 0 &&
        std::system("command -v xvfb-run > /dev/null 2>&1") == 0)
        runners.push_back(MeshLabToCount);
    char goal[64];
    std::snprintf(goal, sizeof goal, "to %.0f %% of the vertices", share * 100.0);
    Print(input, goal, s, runners, target, pairs);
}

// The deviation bound travels as the target of the runners.
double g_Bound = 0.0;

Result OursToDeviation(const Soup& s, size_t)
{
    auto mesh = ToMesh(s);
    const auto start = BenchClock::now();
    const double cpu = ProcessCpuSeconds();
    mesh->ReduceDeviation(float(g_Bound), 0x10, nullptr, nullptr, nullptr, nullptr, nullptr);
    const double t = Seconds(start);
    const double used = ProcessCpuSeconds() - cpu;
    return {"ReduceDeviation", t, FromMesh(*mesh), used};
}

Result CgalToDeviation(const Soup& s, size_t)
{
    Surface sm = ToSurface(s);
    const auto start = BenchClock::now();
    const double cpu = ProcessCpuSeconds();
    SMS::Count_stop_predicate<Surface> stop(0);
    using Placement = SMS::Bounded_distance_placement<SMS::LindstromTurk_placement<Surface>, K>;
    Placement placement(g_Bound);
    SMS::edge_collapse(sm, stop, CGAL::parameters::get_cost(SMS::LindstromTurk_cost<Surface>()).get_placement(placement));
    const double t = Seconds(start);
    const double used = ProcessCpuSeconds() - cpu;
    sm.collect_garbage();
    return {"CGAL bounded collapse", t, FromSurface(sm), used};
}

void CompareToDeviation(const char* input, const Soup& s, double bound, int pairs)
{
    g_Bound = bound;
    char goal[64];
    std::snprintf(goal, sizeof goal, "within %g", bound);
    Print(input, goal, s, {OursToDeviation, CgalToDeviation}, 0, pairs);
}

Soup Icosphere(int level)
{
    topotest::Mesh m;
    meshedit_test::Icosphere(m, level);
    return FromMesh(*m.poly);
}

// A noisy height field of about n triangles over a unit square.
Soup HeightField(size_t n)
{
    const int side = int(std::sqrt(double(n) / 2.0));
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(0.0, 0.0005);
    Soup s;
    for (int j = 0; j <= side; ++j)
        for (int i = 0; i <= side; ++i) {
            const double x = double(i) / side, y = double(j) / side;
            s.xyz.insert(s.xyz.end(), {x, y, 0.05 * std::sin(6.0 * x) * std::cos(5.0 * y) + noise(rng)});
        }
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const unsigned a = unsigned(j * (side + 1) + i);
            s.tri.insert(s.tri.end(), {a, a + 1, a + unsigned(side) + 2, a, a + unsigned(side) + 2, a + unsigned(side) + 1});
        }
    return s;
}

Soup ReadOff(const char* path)
{
    long suppressed = 0;
    std::unique_ptr<TableSimpleOf<GPolyhedron>, void (*)(TableSimpleOf<GPolyhedron>*)> meshes(
        nullptr, [](TableSimpleOf<GPolyhedron>* t) { GPolyhedron::DestroyTable(t, 1); });
    try {
        meshes.reset(GPolyhedron::ReadExplodedPoly(VtnString(path), VtnString(""), suppressed, nullptr, 8, 0.0f));
    } catch (const E_Exception&) {
        return {};  // a missing or unreadable file: the input is left out
    }
    if (!meshes || meshes->m_Count == 0)
        return {};
    return FromMesh(*meshes->GetAt(0));
}

}  // namespace

int main(int argc, char** argv)
{
    const int level = argc > 1 ? std::atoi(argv[1]) : 8;
    const size_t field = argc > 2 ? size_t(std::atol(argv[2])) : 2000000;
    const char* armadillo = argc > 3 ? argv[3] : "testdata/armadillo.off";
    const int pairs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 1;
    const std::string which = argc > 5 ? argv[5] : "sha";
    const std::string goals = argc > 6 ? std::string(" ") + argv[6] + " " : " 10 1 d ";
    auto wanted = [&](const char* goal) { return goals.find(std::string(" ") + goal + " ") != std::string::npos; };
    // The result must not depend on the worker count: compare fingerprints.
    if (argc > 7) {
        VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(std::clamp(std::atoi(argv[7]), 0, 8)));
        std::printf("workers %u\n", VtnThreadFunc::GetNbParallel());
    }
#ifndef VTN_HAVE_OPENMESH
    std::printf("OpenMesh is not installed (libopenmesh-dev): its column is left out\n");
#endif
    struct Input {
        std::string name;
        Soup soup;
        double size;
    };
    std::vector<Input> inputs;
    if (which.find('s') != std::string::npos)
        inputs.push_back({"icosphere level " + std::to_string(level), Icosphere(level), 1.0});
    if (which.find('h') != std::string::npos)
        inputs.push_back({"noisy height field", HeightField(field), 1.0});
    if (which.find('a') != std::string::npos) {
        Soup arm = ReadOff(armadillo);
        if (arm.Triangles() > 0)
            inputs.push_back({"armadillo.off", arm, 100.0});
        else
            std::printf("%s not found: the armadillo is left out\n", armadillo);
    }
    for (const Input& in : inputs) {
        if (wanted("10"))
            CompareToCount(in.name.c_str(), in.soup, 0.10, pairs);
        if (wanted("1"))
            CompareToCount(in.name.c_str(), in.soup, 0.01, pairs);
        if (wanted("d"))
            CompareToDeviation(in.name.c_str(), in.soup, 0.001 * in.size, pairs);
    }
    std::printf("\npeak memory %ld MB\n", PeakMegabytes());
    return 0;
}
