// Binary STL import, side by side with three common readers: our soup
// rebuild (read, weld, link, orient, split), assimp's import with the
// post-processing of its documented usage example (which does not weld STL
// corners, since each corner carries its facet's normal), assimp set up to
// weld (the normals removed, then JoinIdenticalVertices: the same vertices
// as ours, the like-for-like figure), admesh's open + exact
// facet check + shared vertices, and CGAL's soup-to-mesh (its STL reader,
// repair_polygon_soup, orient_polygon_soup, polygon_soup_to_polygon_mesh
// into a Surface_mesh; it does not split pieces).
//
// The file is a scan-like closed surface (a bumpy torus, rotated off the
// axes) of about N triangles in shuffled order, written to $TMPDIR. Every
// reader runs in a process of its own, started afresh (fork and exec, so
// that it has its own worker pool), and its peak resident memory
// (ru_maxrss) is its own; the figure of an idle process is printed as the
// floor all of them share.
//
// Environment:
//   VTN_STL_TRIANGLES  comma-separated triangle counts (default 1000000)
//   VTN_STL_READERS    comma-separated subset of
//                      raw,ours,assimp,assimp-weld,admesh,cgal (default: all)
//   VTN_STL_REPEAT     rounds of the readers, alternated (default 1); the
//                      medians are printed with the ratios against ours
//   VTN_STL_KEEP       when set, the generated files are kept (their names
//                      are printed), for profiling runs.
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <admesh/stl.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/IO/STL.h>
#include <CGAL/Polygon_mesh_processing/orient_polygon_soup.h>
#include <CGAL/Polygon_mesh_processing/polygon_soup_to_polygon_mesh.h>
#include <CGAL/Polygon_mesh_processing/repair_polygon_soup.h>
#include <CGAL/Surface_mesh.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchChildProcess.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/SoupParser.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnString.h"

namespace {

struct Result {
    double seconds = 0.0;
    long triangles = 0;  // triangles of the result (all pieces)
    long vertices = 0;   // vertices of the result, where the reader says
    long pieces = 0;
    long dropped = 0;
    // ours: FNV-1a over every piece in order, its vertices' coordinates in
    // table order, then its triangles' corner positions in table order (the
    // output the import must keep).
    unsigned long long fingerprint = 0;
};

std::vector<std::string> Split(const char* text, const char* fallback)
{
    std::vector<std::string> out;
    std::stringstream in(text && *text ? text : fallback);
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty())
            out.push_back(item);
    return out;
}

void PutFloat(unsigned char*& p, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    for (int i = 0; i < 4; ++i)
        *p++ = static_cast<unsigned char>(bits >> (8 * i));
}

// A torus of nu x nv quads (two triangles each) with bumps on its surface,
// turned by a fixed rotation, written in shuffled triangle order with a
// random first corner per triangle (orientation kept).
void WriteSurface(const std::string& path, long wanted)
{
    const long quads = std::max(wanted / 2, 8L);
    const long nv = std::max(4L, static_cast<long>(std::sqrt(static_cast<double>(quads) / 2.0)));
    const long nu = std::max(4L, quads / nv);
    const double pi = 3.14159265358979323846;
    const double major = 100.0, minor = 40.0;

    const double ax = 0.3, ay = 0.5, az = 0.7;
    const double rx[3][3] = {{1, 0, 0}, {0, std::cos(ax), -std::sin(ax)}, {0, std::sin(ax), std::cos(ax)}};
    const double ry[3][3] = {{std::cos(ay), 0, std::sin(ay)}, {0, 1, 0}, {-std::sin(ay), 0, std::cos(ay)}};
    const double rz[3][3] = {{std::cos(az), -std::sin(az), 0}, {std::sin(az), std::cos(az), 0}, {0, 0, 1}};
    double r[3][3] = {}, t[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                t[i][j] += ry[i][k] * rx[k][j];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r[i][j] += rz[i][k] * t[k][j];

    std::vector<float> xyz(static_cast<std::size_t>(nu * nv * 3));
    for (long i = 0; i < nu; ++i) {
        const double u = 2.0 * pi * static_cast<double>(i) / static_cast<double>(nu);
        for (long j = 0; j < nv; ++j) {
            const double v = 2.0 * pi * static_cast<double>(j) / static_cast<double>(nv);
            const double bump = 1.5 * std::sin(7.0 * u) * std::sin(5.0 * v) + 0.4 * std::sin(31.0 * u + 17.0 * v);
            const double rr = minor + bump;
            const double p[3] = {(major + rr * std::cos(v)) * std::cos(u), (major + rr * std::cos(v)) * std::sin(u),
                                 rr * std::sin(v)};
            float* out = &xyz[static_cast<std::size_t>((i * nv + j) * 3)];
            for (int a = 0; a < 3; ++a)
                out[a] = static_cast<float>(r[a][0] * p[0] + r[a][1] * p[1] + r[a][2] * p[2]);
        }
    }
    auto id = [nu, nv](long i, long j) { return ((i + nu) % nu) * nv + (j + nv) % nv; };
    std::vector<uint32_t> tri;
    tri.reserve(static_cast<std::size_t>(quads * 2 * 3 + 6));
    for (long i = 0; i < nu; ++i)
        for (long j = 0; j < nv; ++j) {
            const uint32_t a = static_cast<uint32_t>(id(i, j)), b = static_cast<uint32_t>(id(i + 1, j)),
                           c = static_cast<uint32_t>(id(i + 1, j + 1)), d = static_cast<uint32_t>(id(i, j + 1));
            tri.insert(tri.end(), {a, b, c, a, c, d});
        }
    const std::size_t count = tri.size() / 3;
    std::vector<uint32_t> order(count);
    for (std::size_t k = 0; k < count; ++k)
        order[k] = static_cast<uint32_t>(k);
    std::mt19937_64 rng(20261214u);
    std::shuffle(order.begin(), order.end(), rng);

    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::exit(2);
    }
    unsigned char head[84] = {};
    std::memcpy(head, "bumpy torus for the import benchmark", 36);
    const uint32_t n = static_cast<uint32_t>(count);
    for (int i = 0; i < 4; ++i)
        head[80 + i] = static_cast<unsigned char>(n >> (8 * i));
    bool ok = std::fwrite(head, 1, sizeof head, f) == sizeof head;
    std::vector<unsigned char> block(50 * 8192);
    std::size_t used = 0;
    for (std::size_t k = 0; k < count && ok; ++k) {
        const uint32_t* c = &tri[3 * order[k]];
        const unsigned first = static_cast<unsigned>(rng() % 3);
        const float* p[3];
        for (unsigned m = 0; m < 3; ++m)
            p[m] = &xyz[3 * static_cast<std::size_t>(c[(first + m) % 3])];
        const double e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
        const double e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
        double nn[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const double len = std::sqrt(nn[0] * nn[0] + nn[1] * nn[1] + nn[2] * nn[2]);
        unsigned char* w = block.data() + used;
        for (double x : nn)
            PutFloat(w, static_cast<float>(len > 0 ? x / len : 0.0));
        for (const float* q : p)
            for (int a = 0; a < 3; ++a)
                PutFloat(w, q[a]);
        *w++ = 0;
        *w++ = 0;
        used += 50;
        if (used == block.size()) {
            ok = std::fwrite(block.data(), 1, used, f) == used;
            used = 0;
        }
    }
    if (ok && used)
        ok = std::fwrite(block.data(), 1, used, f) == used;
    if (std::fclose(f) != 0 || !ok) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(2);
    }
}

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Result ReadRaw(const std::string& path)
{
    Result r;
    const double t0 = Now();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return r;
    std::vector<unsigned char> buffer(1 << 20);
    std::size_t total = 0;
    for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), f)) > 0;)
        total += got;
    std::fclose(f);
    r.seconds = Now() - t0;
    r.triangles = static_cast<long>((total - 84) / 50);
    return r;
}

Result ReadOurs(const std::string& path)
{
    Result r;
    long suppressed = 0;
    const double t0 = Now();
    TableSimpleOf<GPolyhedron>* pieces = GPolyhedron::ReadExplodedPoly(VtnString(path.c_str()), VtnString(""),
                                                                       suppressed, nullptr, SoupStlUnknown, 0.0f);
    r.seconds = Now() - t0;
    r.dropped = suppressed;
    r.pieces = static_cast<long>(pieces->m_Count);
    uint64_t h = 1469598103934665603ull;
    auto add = [&h](const void* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
    };
    for (unsigned long i = 0; i < pieces->m_Count; ++i) {
        GPolyhedron* mesh = (*pieces)[i];
        r.triangles += static_cast<long>(mesh->m_Triangles.GetCount());
        r.vertices += static_cast<long>(mesh->m_Vertices.GetCount());
        for (unsigned long v = 0; v < mesh->m_Vertices.GetCount(); ++v) {
            const GVertex1* p = mesh->m_Vertices[v];
            const double xyz[3] = {p->x, p->y, p->z};
            add(xyz, sizeof xyz);
        }
        for (unsigned long t = 0; t < mesh->m_Triangles.GetCount(); ++t)
            for (const GVertex1* c : mesh->m_Triangles[t]->m_Vertex) {
                const uint32_t at = c->m_Index;
                add(&at, sizeof at);
            }
    }
    r.fingerprint = h;
    return r;  // the child exits: freeing the meshes is not part of the import
}

// weld: the normals removed first, so that JoinIdenticalVertices merges the
// corners that share a position (the vertices ours keeps); otherwise the
// post-processing of assimp's documented usage example.
Result ReadAssimp(const std::string& path, bool weld)
{
    Result r;
    Assimp::Importer importer;
    if (weld)
        importer.SetPropertyInteger(AI_CONFIG_PP_RVC_FLAGS, aiComponent_NORMALS);
    const unsigned flags = weld ? aiProcess_RemoveComponent | aiProcess_JoinIdenticalVertices
                                : aiProcess_CalcTangentSpace | aiProcess_Triangulate | aiProcess_JoinIdenticalVertices |
                                      aiProcess_SortByPType;
    const double t0 = Now();
    const aiScene* scene = importer.ReadFile(path, flags);
    r.seconds = Now() - t0;
    if (scene) {
        r.pieces = scene->mNumMeshes;
        for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
            r.triangles += scene->mMeshes[m]->mNumFaces;
            r.vertices += scene->mMeshes[m]->mNumVertices;
        }
    }
    return r;
}

Result ReadAdmesh(const std::string& path)
{
    Result r;
    stl_file stl;
    std::memset(&stl, 0, sizeof stl);
    std::vector<char> name(path.begin(), path.end());
    name.push_back('\0');
    const double t0 = Now();
    stl_open(&stl, name.data());
    if (!stl.error) {
        stl_check_facets_exact(&stl);
        stl_generate_shared_vertices(&stl);
    }
    r.seconds = Now() - t0;
    r.triangles = stl.error ? 0 : stl.stats.number_of_facets;
    r.pieces = stl.stats.number_of_parts;
    return r;
}

Result ReadCgal(const std::string& path)
{
    typedef CGAL::Exact_predicates_inexact_constructions_kernel Kernel;
    typedef Kernel::Point_3 Point;
    Result r;
    std::vector<Point> points;
    std::vector<std::vector<std::size_t>> polygons;
    CGAL::Surface_mesh<Point> mesh;
    const double t0 = Now();
    if (CGAL::IO::read_STL(path, points, polygons, CGAL::parameters::verbose(false))) {
        CGAL::Polygon_mesh_processing::repair_polygon_soup(points, polygons);
        CGAL::Polygon_mesh_processing::orient_polygon_soup(points, polygons);
        CGAL::Polygon_mesh_processing::polygon_soup_to_polygon_mesh(points, polygons, mesh);
    }
    r.seconds = Now() - t0;
    r.triangles = static_cast<long>(mesh.number_of_faces());
    return r;
}

Result ReadWith(const std::string& reader, const std::string& path)
{
    if (reader == "raw")
        return ReadRaw(path);
    if (reader == "ours")
        return ReadOurs(path);
    if (reader == "assimp" || reader == "assimp-weld")
        return ReadAssimp(path, reader == "assimp-weld");
    if (reader == "admesh")
        return ReadAdmesh(path);
    if (reader == "cgal")
        return ReadCgal(path);
    return Result();
}

// Runs a reader in a new process (this program started again with
// --child); its result comes back through a pipe, its peak resident set
// (KiB) and processor time through wait4.
bool RunReader(const std::string& reader, const std::string& path, Result& result, long& peakKiB,
               double* cpu = nullptr)
{
    return RunChildProcess(
        [&](int fd) {
            const std::string text = std::to_string(fd);
            execl("/proc/self/exe", "bench_stl_import", "--child", reader.c_str(), path.c_str(), text.c_str(),
                  static_cast<char*>(nullptr));
        },
        &result, sizeof result, peakKiB, cpu);
}

}  // namespace

// Runs fn in a forked child (no worker pool needed); true when it ended well.
bool RunForked(const std::function<void()>& fn)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        fn();
        _exit(0);
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) {
        const Result r = ReadWith(argv[2], argv[3]);
        const int fd = std::atoi(argv[4]);
        return write(fd, &r, sizeof r) == static_cast<ssize_t>(sizeof r) ? 0 : 1;
    }
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = tmp && *tmp ? tmp : "/tmp";
    const std::vector<std::string> sizes = Split(std::getenv("VTN_STL_TRIANGLES"), "1000000");
    const std::vector<std::string> readers =
        Split(std::getenv("VTN_STL_READERS"), "raw,ours,assimp,assimp-weld,admesh,cgal");
    const bool keep = std::getenv("VTN_STL_KEEP") != nullptr;
    const int rounds = std::getenv("VTN_STL_REPEAT") ? std::max(1, std::atoi(std::getenv("VTN_STL_REPEAT"))) : 1;

    Result idle;
    long idleKiB = 0;
    RunReader("idle", "", idle, idleKiB);
    std::printf("idle child peak: %.1f MB\n\n", static_cast<double>(idleKiB) / 1024.0);
    std::printf("%-11s %10s %10s %10s %10s %8s %8s %12s %12s\n", "reader", "triangles", "wall s", "child cpu s",
                "peak MB", "pieces", "dropped", "result tris", "result verts");

    for (const std::string& size : sizes) {
        const long wanted = std::strtol(size.c_str(), nullptr, 10);
        if (wanted <= 0)
            continue;
        const std::string path = folder + "/bench_stl_import_" + std::to_string(wanted) + ".stl";
        if (!RunForked([&] { WriteSurface(path, wanted); })) {
            std::fprintf(stderr, "cannot generate %s\n", path.c_str());
            return 2;
        }
        std::vector<std::vector<double>> seconds(readers.size());
        std::vector<long> peaks(readers.size(), 0);
        for (int round = 0; round < rounds; ++round)
            for (std::size_t k = 0; k < readers.size(); ++k) {
                const std::string& reader = readers[k];
                Result r;
                long peak = 0;
                double cpu = 0.0;
                const bool ok = RunReader(reader, path, r, peak, &cpu);
                std::printf("%-11s %10ld %10.3f %10.3f %10.1f %8ld %8ld %12ld %12ld%s", reader.c_str(), wanted,
                            r.seconds, cpu, static_cast<double>(peak) / 1024.0, r.pieces, r.dropped, r.triangles,
                            r.vertices, ok ? "" : "  (failed)");
                if (r.fingerprint)
                    std::printf("  fingerprint %016llx", r.fingerprint);
                std::printf("\n");
                std::fflush(stdout);
                if (ok) {
                    seconds[k].push_back(r.seconds);
                    peaks[k] = std::max(peaks[k], peak);
                }
            }
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v.empty() ? 0.0 : v[v.size() / 2];
        };
        const auto oursAt = std::find(readers.begin(), readers.end(), "ours");
        if (oursAt != readers.end() && !seconds[std::size_t(oursAt - readers.begin())].empty()) {
            const double ours = median(seconds[std::size_t(oursAt - readers.begin())]);
            std::printf("medians of %d round(s), %ld triangles:\n", rounds, wanted);
            for (std::size_t k = 0; k < readers.size(); ++k)
                if (!seconds[k].empty())
                    std::printf("  %-11s %8.3f s  peak %8.1f MB  ratio %s/ours %.2fx\n", readers[k].c_str(),
                                median(seconds[k]), static_cast<double>(peaks[k]) / 1024.0, readers[k].c_str(),
                                median(seconds[k]) / ours);
        }
        if (keep)
            std::printf("kept %s\n", path.c_str());
        else
            std::remove(path.c_str());
    }
    return 0;
}
