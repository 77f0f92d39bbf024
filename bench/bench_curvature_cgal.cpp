// Mesh curvature tables beside CGAL's Monge jet fitting on the same meshes:
// a torus (R 3, r 1) and a sphere (radius 2), regular grids of about the
// given vertex count. Ours: CurvatureGetTable with the Gaussian, mean and
// both principal curvatures in one call. The peer: a degree-2 jet fitted at
// every vertex to its two rings of neighbours (gathered from the same
// triangles, timed with the fit). Printed for each: the median wall time of
// the pairs (ours and the peer alternated, so that both see the same load
// on a shared machine), the mean absolute error of K and of |H| against the
// exact values, the time ratio and the load average. Then the errors of
// MeshLab's discrete curvature on the same surfaces, when meshlabserver and
// xvfb-run are installed (VTN_BENCH_NO_MESHLAB=1 leaves it out).
// Ours runs on the worker pool and again on one worker, the peer on one
// thread. With 0 pairs only ours runs, once on each surface, on the given
// workers (for a profiler).
//   bench_curvature_cgal [vertices=250000] [pairs=3] [workers=8]
#include <CGAL/Monge_via_jet_fitting.h>
#include <CGAL/Simple_cartesian.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"
#include "tests/core/mesh/TopologyTestMeshes.h"
#include "core/runtime/TableCluster.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"

namespace {

using K = CGAL::Simple_cartesian<double>;
using Monge = CGAL::Monge_via_jet_fitting<K>;

struct Surface {
    std::vector<std::array<double, 3>> points;
    std::vector<std::array<int, 3>> faces;
    std::vector<double> gauss, mean;  // exact, per vertex (|H| compared)
};

Surface Torus(int nu, int nv, double R, double r)
{
    const double pi = std::acos(-1.0);
    Surface s;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            const double u = 2 * pi * i / nu, v = 2 * pi * j / nv, c = std::cos(u);
            s.points.push_back({(R + r * c) * std::cos(v), (R + r * c) * std::sin(v), r * std::sin(u)});
            const double k2 = c / (R + r * c);
            s.gauss.push_back(k2 / r);
            s.mean.push_back(std::fabs((1.0 / r + k2) / 2.0));
        }
    auto id = [nu, nv](int i, int j) { return ((j + nv) % nv) * nu + (i + nu) % nu; };
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            s.faces.push_back({id(i, j), id(i, j + 1), id(i + 1, j + 1)});
            s.faces.push_back({id(i, j), id(i + 1, j + 1), id(i + 1, j)});
        }
    return s;
}

// A latitude-longitude sphere with one vertex at each pole.
Surface Sphere(int rings, int sectors, double radius)
{
    const double pi = std::acos(-1.0);
    Surface s;
    s.points.push_back({0, 0, radius});
    for (int i = 1; i < rings; ++i)
        for (int j = 0; j < sectors; ++j) {
            const double t = pi * i / rings, p = 2 * pi * j / sectors;
            s.points.push_back(
                {radius * std::sin(t) * std::cos(p), radius * std::sin(t) * std::sin(p), radius * std::cos(t)});
        }
    s.points.push_back({0, 0, -radius});
    const int south = int(s.points.size()) - 1;
    auto id = [sectors](int ring, int j) { return 1 + (ring - 1) * sectors + (j + sectors) % sectors; };
    for (int j = 0; j < sectors; ++j) {
        s.faces.push_back({0, id(1, j), id(1, j + 1)});
        s.faces.push_back({south, id(rings - 1, j + 1), id(rings - 1, j)});
    }
    for (int i = 1; i + 1 < rings; ++i)
        for (int j = 0; j < sectors; ++j) {
            s.faces.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            s.faces.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
        }
    s.gauss.assign(s.points.size(), 1.0 / (radius * radius));
    s.mean.assign(s.points.size(), 1.0 / radius);
    return s;
}

// Our mesh from the lists, neighbours linked.
GPolyhedron* Ours(const Surface& s)
{
    topotest::Mesh m;
    topotest::Build(m, s.points, s.faces);
    GPolyhedron* mesh = m.poly;
    m.poly = nullptr;
    return mesh;
}

struct Errors {
    double seconds = 0, gauss = 0, mean = 0;
    unsigned long long print = 0;  // of the four tables' bits
};

Errors RunOurs(GPolyhedron& mesh, const Surface& s)
{
    const unsigned long n = mesh.m_Vertices.GetCount();
    TableCluster tk(4, 2000, n, true), th(4, 2000, n, true), t3(4, 2000, n, true), t4(4, 2000, n, true);
    TableCluster* tables[4] = {&tk, &th, &t3, &t4};
    long methods[4] = {1, 2, 3, 4};
    long smoothing[4] = {0, 0, 0, 0};
    float* none[4] = {nullptr, nullptr, nullptr, nullptr};
    long useMean[4] = {0, 0, 1, 1};
    char error[200] = "";
    const auto start = BenchClock::now();
    const long r = mesh.CurvatureGetTable(4, methods, tables, smoothing, none, none, nullptr, useMean, nullptr, error);
    Errors e;
    e.seconds = Seconds(start);
    if (r != 0) {
        std::fprintf(stderr, "CurvatureGetTable: %ld %s\n", r, error);
        std::exit(1);
    }
    // Vertices are numbered in the order of the lists.
    e.print = 1469598103934665603ull;
    for (const TableCluster* t : tables)
        for (unsigned long i = 0; i < n; ++i) {
            uint32_t bits;
            std::memcpy(&bits, t->GetElm(i), sizeof bits);
            e.print = (e.print ^ bits) * 1099511628211ull;
        }
    for (unsigned long i = 0; i < n; ++i) {
        e.gauss += std::fabs(*static_cast<float*>(tk.GetElm(i)) - s.gauss[i]);
        e.mean += std::fabs(std::fabs(*static_cast<float*>(th.GetElm(i))) - s.mean[i]);
    }
    e.gauss /= double(n);
    e.mean /= double(n);
    return e;
}

Errors RunPeer(const Surface& s)
{
    const auto start = BenchClock::now();
    const size_t n = s.points.size();
    std::vector<std::vector<int>> ring(n);
    for (const auto& f : s.faces)
        for (int k = 0; k < 3; ++k) {
            ring[f[k]].push_back(f[(k + 1) % 3]);
            ring[f[k]].push_back(f[(k + 2) % 3]);
        }
    for (auto& r : ring) {
        std::sort(r.begin(), r.end());
        r.erase(std::unique(r.begin(), r.end()), r.end());
    }
    Errors e;
    std::vector<int> near;
    std::vector<K::Point_3> pts;
    for (size_t i = 0; i < n; ++i) {
        near.assign(1, int(i));
        for (int a : ring[i]) {
            near.push_back(a);
            near.insert(near.end(), ring[a].begin(), ring[a].end());
        }
        std::sort(near.begin(), near.end());
        near.erase(std::unique(near.begin(), near.end()), near.end());
        pts.clear();
        for (int q : near)
            pts.emplace_back(s.points[q][0], s.points[q][1], s.points[q][2]);
        Monge fit;
        const auto form = fit(pts.begin(), pts.end(), 2, 2);
        const double k1 = form.principal_curvatures(0), k2 = form.principal_curvatures(1);
        e.gauss += std::fabs(k1 * k2 - s.gauss[i]);
        e.mean += std::fabs(std::fabs((k1 + k2) / 2.0) - s.mean[i]);
    }
    e.seconds = Seconds(start);
    e.gauss /= double(n);
    e.mean /= double(n);
    return e;
}

// MeshLab's discrete curvature (type 0 mean, 1 Gaussian) per vertex, run
// headless by meshlabserver under xvfb-run on the surface written as OFF;
// empty when it is not installed or its output does not match the vertices.
std::vector<float> MeshLabCurvature(const Surface& s, int type, double& seconds)
{
    const std::string dir = "/tmp/bench_curvature_meshlab";
    const std::string off = dir + "/in.off", ply = dir + "/out.ply", script = dir + "/filter.mlx";
    if (std::system(("mkdir -p " + dir).c_str()) != 0)
        return {};
    {
        std::ofstream o(off);
        o.precision(17);
        o << "OFF\n" << s.points.size() << ' ' << s.faces.size() << " 0\n";
        for (const auto& p : s.points)
            o << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
        for (const auto& f : s.faces)
            o << "3 " << f[0] << ' ' << f[1] << ' ' << f[2] << '\n';
        std::ofstream m(script);
        m << "<!DOCTYPE FilterScript>\n<FilterScript>\n <filter name=\"Discrete Curvatures\">\n"
          << "  <Param type=\"RichEnum\" value=\"" << type << "\" name=\"CurvatureType\" enum_val0=\"Mean Curvature\" "
          << "enum_val1=\"Gaussian Curvature\" enum_val2=\"RMS Curvature\" enum_val3=\"ABS Curvature\" "
          << "enum_cardinality=\"4\"/>\n </filter>\n</FilterScript>\n";
    }
    std::remove(ply.c_str());
    const auto start = BenchClock::now();
    const std::string cmd =
        "xvfb-run -a meshlabserver -i " + off + " -o " + ply + " -m vq -s " + script + " > /dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    seconds = Seconds(start);
    if (status != 0)
        return {};
    // Binary PLY: x, y, z and quality as floats per vertex.
    std::ifstream in(ply, std::ios::binary);
    std::string line, header;
    while (std::getline(in, line) && line != "end_header")
        header += line + "\n";
    const std::string expected = "element vertex " + std::to_string(s.points.size()) +
                                 "\nproperty float x\nproperty float y\nproperty float z\nproperty float quality\n";
    if (header.find("binary_little_endian") == std::string::npos || header.find(expected) == std::string::npos)
        return {};
    std::vector<float> q(s.points.size());
    for (size_t i = 0; i < q.size(); ++i) {
        float rec[4];
        if (!in.read(reinterpret_cast<char*>(rec), sizeof rec))
            return {};
        const auto& p = s.points[i];
        if (std::fabs(rec[0] - p[0]) > 1e-5 || std::fabs(rec[1] - p[1]) > 1e-5 || std::fabs(rec[2] - p[2]) > 1e-5)
            return {};
        q[i] = rec[3];
    }
    return q;
}

void PrintMeshLab(const char* name, const Surface& s)
{
    double tm = 0, tg = 0;
    const std::vector<float> h = MeshLabCurvature(s, 0, tm), k = MeshLabCurvature(s, 1, tg);
    if (h.empty() || k.empty()) {
        std::printf("%-6s MeshLab discrete curvature: not available\n", name);
        return;
    }
    double eh = 0, ek = 0;
    for (size_t i = 0; i < s.points.size(); ++i) {
        eh += std::fabs(std::fabs(h[i]) - s.mean[i]);
        ek += std::fabs(k[i] - s.gauss[i]);
    }
    const double n = double(s.points.size());
    std::printf("%-6s MeshLab discrete curvature: |K| err %.2e  |H| err %.2e  (two runs of meshlabserver, load and "
                "save included: %.1f s)\n",
                name, ek / n, eh / n, tm + tg);
}

void Compare(const char* name, const Surface& s, int pairs, unsigned workers)
{
    std::unique_ptr<GPolyhedron> mesh(Ours(s));
    if (pairs == 0) {
        VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(workers));
        const Errors e = RunOurs(*mesh, s);
        std::printf("%-6s %8zu vertices  ours %.3f s (%u workers)  |K| err %.2e  |H| err %.2e  values %016llx\n", name,
                    s.points.size(), e.seconds, workers, e.gauss, e.mean, e.print);
        return;
    }
    std::vector<double> ours, single, peer;
    Errors eo, ep;
    for (int p = 0; p < pairs; ++p) {
        VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(workers));
        eo = RunOurs(*mesh, s);
        ep = RunPeer(s);
        VtnThreadFunc::SetNbParallel(1);
        const Errors e1 = RunOurs(*mesh, s);
        if (e1.print != eo.print)
            std::printf("%s: the values differ between %u workers and one\n", name, workers);
        ours.push_back(eo.seconds);
        peer.push_back(ep.seconds);
        single.push_back(e1.seconds);
    }
    const double to = Median(ours), tp = Median(peer), t1 = Median(single);
    std::printf("%-6s %8zu vertices  ours %.3f s (%u workers; one worker %.3f s)  |K| err %.2e  |H| err %.2e   "
                "jet fitting %.3f s  |K| err %.2e  |H| err %.2e   %.1fx (one worker %.1fx)  values %016llx\n",
                name, s.points.size(), to, workers, t1, eo.gauss, eo.mean, tp, ep.gauss, ep.mean, tp / to, tp / t1,
                eo.print);
}

}  // namespace

int main(int argc, char** argv)
{
    const long vertices = argc > 1 ? std::atol(argv[1]) : 250000;
    const int pairs = argc > 2 ? std::max(0, std::atoi(argv[2])) : 3;
    const unsigned workers = argc > 3 ? static_cast<unsigned>(std::clamp(std::atoi(argv[3]), 1, 64)) : 8;
    VtnThreadPool::CreateGlobal(static_cast<unsigned char>(workers));
    // Torus: three times as many vertices around the axis as around the tube
    // (R / r = 3 keeps the cells square on average).
    const int nu = std::max(8, int(std::sqrt(vertices / 3.0)));
    const int nv = 3 * nu;
    const int rings = std::max(8, int(std::sqrt(vertices / 2.0)));
    std::printf("load average before: %.1f\n", LoadAverage());
    const Surface torus = Torus(nu, nv, 3.0, 1.0), sphere = Sphere(rings, 2 * rings, 2.0);
    Compare("torus", torus, pairs, workers);
    Compare("sphere", sphere, pairs, workers);
    if (!std::getenv("VTN_BENCH_NO_MESHLAB")) {
        PrintMeshLab("torus", torus);
        PrintMeshLab("sphere", sphere);
    }
    std::printf("load average after: %.1f\n", LoadAverage());
    return 0;
}
