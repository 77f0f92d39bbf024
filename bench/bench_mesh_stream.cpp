// Loading a mesh from the system's own binary mesh stream, against reading the
// same bytes into a freshly allocated buffer (the least any reader has to
// do). The mesh is a bumpy torus of N triangles (default 5,242,880) with its
// vertices and triangles in shuffled order, written under code -2 (plain
// coordinates, neighbour positions) to $TMPDIR. Both sides read the file from
// the page cache, alternately, several times; the medians are printed.
//
//   bench_mesh_stream [triangles] [repetitions]
//   (VTN_BENCH_WORKERS=n sets the number of workers; VTN_BENCH_KEEP=1 keeps
//   the file for the next run and uses one a previous run kept, which
//   spares the minutes its generation takes)
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/BenchTiming.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/VtnThreadFunc.h"

namespace {

void Put(std::vector<unsigned char>& out, const void* p, std::size_t n)
{
    const auto* b = static_cast<const unsigned char*>(p);
    out.insert(out.end(), b, b + n);
}

template <class T>
void Put(std::vector<unsigned char>& out, T value)
{
    Put(out, &value, sizeof value);
}

// The stream of a torus of nu x nv quads, two triangles each, vertices and
// triangles shuffled, every edge linked to the triangle across it.
std::vector<unsigned char> TorusStream(long triangles)
{
    const long quads = std::max(triangles / 2, 8L);
    const long nv = std::max(4L, static_cast<long>(std::sqrt(static_cast<double>(quads) / 2.0)));
    const long nu = std::max(4L, quads / nv);
    const double pi = 3.14159265358979323846;
    const long vertexCount = nu * nv;
    std::mt19937_64 rng(20261229u);

    // Vertex (i, j) is written at place[i * nv + j].
    std::vector<int32_t> place(static_cast<std::size_t>(vertexCount));
    for (long k = 0; k < vertexCount; ++k)
        place[static_cast<std::size_t>(k)] = static_cast<int32_t>(k);
    std::shuffle(place.begin(), place.end(), rng);
    std::vector<double> xyz(static_cast<std::size_t>(3 * vertexCount));
    for (long i = 0; i < nu; ++i)
        for (long j = 0; j < nv; ++j) {
            const double u = 2.0 * pi * static_cast<double>(i) / static_cast<double>(nu);
            const double v = 2.0 * pi * static_cast<double>(j) / static_cast<double>(nv);
            const double r = 40.0 + 1.5 * std::sin(7.0 * u) * std::sin(5.0 * v);
            double* p = &xyz[3 * static_cast<std::size_t>(place[static_cast<std::size_t>(i * nv + j)])];
            p[0] = (100.0 + r * std::cos(v)) * std::cos(u);
            p[1] = (100.0 + r * std::cos(v)) * std::sin(u);
            p[2] = r * std::sin(v);
        }

    auto id = [&](long i, long j) { return place[static_cast<std::size_t>(((i + nu) % nu) * nv + (j + nv) % nv)]; };
    std::vector<int32_t> corners;
    corners.reserve(static_cast<std::size_t>(6 * quads));
    for (long i = 0; i < nu; ++i)
        for (long j = 0; j < nv; ++j) {
            const int32_t a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
            corners.insert(corners.end(), {a, b, c, a, c, d});
        }
    const std::size_t count = corners.size() / 3;
    std::vector<int32_t> order(count);
    for (std::size_t k = 0; k < count; ++k)
        order[k] = static_cast<int32_t>(k);
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<int32_t> tri(corners.size());
    for (std::size_t k = 0; k < count; ++k)
        std::copy_n(&corners[3 * static_cast<std::size_t>(order[k])], 3, &tri[3 * k]);

    // Neighbour j of a triangle runs its edge (j, j + 1) the other way.
    std::unordered_map<uint64_t, int32_t> edges;
    edges.reserve(3 * count);
    auto key = [](int32_t a, int32_t b) { return (static_cast<uint64_t>(a) << 32) | static_cast<uint32_t>(b); };
    for (std::size_t k = 0; k < count; ++k)
        for (int e = 0; e < 3; ++e)
            edges[key(tri[3 * k + e], tri[3 * k + (e + 1) % 3])] = static_cast<int32_t>(k);

    std::vector<unsigned char> out;
    out.reserve(16 + static_cast<std::size_t>(vertexCount) * 24 + count * 24);
    Put<int32_t>(out, -2);
    Put<int32_t>(out, static_cast<int32_t>(vertexCount));
    Put(out, xyz.data(), xyz.size() * sizeof(double));
    Put<int32_t>(out, static_cast<int32_t>(count));
    for (std::size_t k = 0; k < count; ++k) {
        Put(out, &tri[3 * k], 3 * sizeof(int32_t));
        for (int e = 0; e < 3; ++e) {
            const auto across = edges.find(key(tri[3 * k + (e + 1) % 3], tri[3 * k + e]));
            Put<int32_t>(out, across == edges.end() ? -1 : across->second);
        }
    }
    Put<int32_t>(out, 1);  // one piece
    return out;
}

double LoadOurs(const std::string& path, unsigned long& triangles)
{
    const auto t0 = BenchClock::now();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return -1.0;
    ReadWrite stream = ReadWrite::OnFile(f);
    char error[256] = "";
    GPolyhedron* mesh = GPolyhedron::LoadFromExternalFile(stream, nullptr, error);
    std::fclose(f);
    const double seconds = Seconds(t0);
    if (!mesh) {
        std::printf("load failed: %s\n", error);
        return -1.0;
    }
    triangles = mesh->m_Triangles.GetCount();
    delete mesh;
    return seconds;
}

double ReadBytes(const std::string& path, std::size_t& bytes)
{
    const auto t0 = BenchClock::now();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return -1.0;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    // Fresh pages from the system, as a new buffer of that size gets them
    // the first time (the C heap would hand back the previous run's pages).
    void* buffer = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                        -1, 0);
    if (buffer == MAP_FAILED) {
        std::fclose(f);
        return -1.0;
    }
    bytes = std::fread(buffer, 1, static_cast<std::size_t>(size), f);
    std::fclose(f);
    const double seconds = Seconds(t0);
    munmap(buffer, static_cast<std::size_t>(size));
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    const long triangles = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 5242880L;
    const int repetitions = argc > 2 ? std::atoi(argv[2]) : 5;
    const char* tmp = std::getenv("TMPDIR");
    const bool keep = std::getenv("VTN_BENCH_KEEP") != nullptr;
    const std::string path =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_mesh_stream_" + std::to_string(triangles) + ".bin";
    // Written by a child process, so that the loads start on a heap that
    // the generator's many small blocks never touched.
    const bool kept = keep && access(path.c_str(), R_OK) == 0;
    const pid_t writer = kept ? 0 : fork();
    if (writer == 0 && !kept) {
        const std::vector<unsigned char> bytes = TorusStream(triangles);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            _exit(2);
        }
        _exit(0);
    }
    int status = 0;
    if (!kept && (writer < 0 || waitpid(writer, &status, 0) != writer || !WIFEXITED(status) || WEXITSTATUS(status) != 0))
        return 2;
    if (const char* w = std::getenv("VTN_BENCH_WORKERS"))
        VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(std::atoi(w)));
    std::vector<double> ours, reference;
    unsigned long loaded = 0;
    std::size_t bytes = 0;
    for (int r = 0; r < repetitions; ++r) {
        reference.push_back(ReadBytes(path, bytes));
        ours.push_back(LoadOurs(path, loaded));
        if (ours.back() < 0)
            return 1;
        std::printf("  run %d: ours %.3f s, reference %.3f s\n", r + 1, ours.back(), reference.back());
    }
    if (!keep)
        std::remove(path.c_str());
    const double a = Median(ours), b = Median(reference);
    std::printf("mesh stream of %lu triangles (%.0f MB), median of %d:\n", loaded, static_cast<double>(bytes) / 1e6,
                repetitions);
    std::printf("  ours: load %.3f s\n  reference: bytes into a fresh buffer %.3f s\n  ratio ours/reference %.1fx, "
                "peak %ld MB\n",
                a, b, a / b, PeakMegabytes());
    return 0;
}
