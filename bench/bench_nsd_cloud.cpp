// Load and save of a large NSD cloud and the build of its search octree,
// against the same points read from a binary PLY file (assimp) and indexed
// in a KD-tree (nanoflann, the KD-tree Open3D builds on), and the NSD load
// against reading the file's bytes into a freshly allocated buffer (the
// least any reader has to do). Each side runs in a process of its own so
// that its peak memory is its own; the sides alternate, several times, and
// the medians are printed.
//
//   bench_nsd_cloud [points] [folder] [repetitions]  prepares the files, runs every side
//   bench_nsd_cloud ours|ply|bytes points folder      one side
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <nanoflann.hpp>
#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "core/cloud/CloudOctree.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/ReadWrite.h"
#include "core/runtime/VtnThreadFunc.h"

namespace {

using Clock = BenchClock;

// A scan-like cloud: points on a wavy surface 100 m wide, with noise.
void Prepare(unsigned long n, const std::string& dir)
{
    // The fixed seed repeats the same cloud from run to run. Coordinates and noise come from one
    // engine, so a change in the order of the draws changes every later point.
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(0.0f, 100.0f);
    std::normal_distribution<float> noise(0.0f, 0.001f);
    std::FILE* ply = std::fopen((dir + "/cloud.ply").c_str(), "wb");
    // The header announces n vertices of three little-endian floats, and the loop writes its
    // floats in the machine's own byte order, so the two agree on a little-endian machine.
    std::fprintf(ply, "ply\nformat binary_little_endian 1.0\nelement vertex %lu\nproperty float x\nproperty float y\n"
                      "property float z\nend_header\n", n);
    GCloud c;
    long nearIndex = -1;
    for (unsigned long i = 0; i < n; ++i) {
        const float x = u(rng), y = u(rng);
        const float p[3] = {1000.0f + x, 2000.0f + y, 5.0f * std::sin(x * 0.1f) * std::cos(y * 0.1f) + noise(rng)};
        std::fwrite(p, sizeof p, 1, ply);
        // The first ten points are given in full coordinates, the rest as offsets from the cloud's
        // origin, so the origin must already stand when point 10 is added. With an origin at x =
        // 1000, a p[0] of 1042.5 is passed as 42.5.
        if (i < 10)
            c.AddPointDensity(GPointDouble(p[0], p[1], p[2]), nearIndex, 0);
        else
            c.AddPointInMemory(GPointSimple(static_cast<float>(p[0] - c.m_Header.m_Origin.x),
                                            static_cast<float>(p[1] - c.m_Header.m_Origin.y),
                                            static_cast<float>(p[2] - c.m_Header.m_Origin.z)));
    }
    // Closing flushes what is still buffered for the PLY file, which keeps that writing out of the
    // NSD save time taken next.
    std::fclose(ply);
    const auto t0 = Clock::now();
    c.SaveNSD(VtnString::FromUtf8((dir + "/cloud.nsd").c_str()), nullptr);
    std::printf("NSD save of %lu points: %.2f s\n", n, Seconds(t0));
}

void RunOurs(const std::string& dir)
{
    // The load time runs from before the file is opened until after it is closed, as in RunBytes,
    // so the two figures cover the same steps.
    const auto t0 = Clock::now();
    GCloud c;
    std::FILE* f = std::fopen((dir + "/cloud.nsd").c_str(), "rb");
    ReadWrite stream = ReadWrite::OnFile(f);
    char error[200] = "";
    if (c.LoadFromExternalFile(stream, nullptr, error, false) != 0) {
        std::printf("load failed: %s\n", error);
        return;
    }
    std::fclose(f);
    const double load = Seconds(t0);
    // Read before the octree is built, so that the load's peak doesn't include the octree's
    // memory.
    const long afterLoad = PeakMegabytes();
    const auto t1 = Clock::now();
    c.OptimStructEnable(1);
    // Both octree calls lie inside the timing, so the build is counted whichever of them does the
    // work. A null result is printed as 0 points.
    const CloudOctree* o = c.OptimStructGet();
    const double build = Seconds(t1);
    std::printf("ours: NSD load %.3f s (peak %ld MB), octree %.2f s (%d workers, %lu points), total %.2f s, peak %ld MB\n",
                load, afterLoad, build, static_cast<int>(VtnThreadFunc::GetNbParallel()), o ? o->CountPoints() : 0ul,
                load + build, PeakMegabytes());
    // The line main parses: load seconds, total seconds, peak after the load, peak at the end. Its
    // order and the leading "= " must match the sscanf there and the other two sides.
    std::printf("= %f %f %ld %ld\n", load, load + build, afterLoad, PeakMegabytes());
}

// The NSD file's bytes into fresh pages from the system, as a new buffer of
// that size gets them the first time.
void RunBytes(const std::string& dir)
{
    const auto t0 = Clock::now();
    std::FILE* f = std::fopen((dir + "/cloud.nsd").c_str(), "rb");
    if (!f)
        return;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    // Anonymous pages are supplied when first touched, so their cost falls into the fread below
    // and is part of the measured time.
    void* buffer = mmap(nullptr, static_cast<size_t>(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (buffer == MAP_FAILED) {
        std::fclose(f);
        return;
    }
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(size), f);
    std::fclose(f);
    const double load = Seconds(t0);
    munmap(buffer, static_cast<size_t>(size));
    std::printf("bytes: %zu bytes of the NSD file into a fresh buffer %.3f s, peak %ld MB\n", got, load,
                PeakMegabytes());
    // This side has no second step, so load and peak are given twice to fill the four fields main
    // expects.
    std::printf("= %f %f %ld %ld\n", load, load, PeakMegabytes(), PeakMegabytes());
}

// The point source nanoflann calls while it builds its tree. Coordinates lie flat, three per
// point, so coordinate d of point i is at 3 * i + d: the y of point 2 is xyz[7].
struct PlyPoints {
    std::vector<float> xyz;
    size_t kdtree_get_point_count() const { return xyz.size() / 3; }
    float kdtree_get_pt(size_t i, size_t d) const { return xyz[3 * i + d]; }
    template <class B>
    bool kdtree_get_bbox(B&) const
    {
        // False tells nanoflann to work out the bounding box from the points itself.
        return false;
    }
};

void RunPly(const std::string& dir)
{
    const auto t0 = Clock::now();
    PlyPoints pts;
    {
        // The importer owns the scene, so the points are copied out before this block ends.
        // Leaving the block frees the scene before the tree is built, and the load time includes
        // that release.
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(dir + "/cloud.ply", 0);
        if (!scene || scene->mNumMeshes == 0) {
            std::printf("assimp could not read the PLY file: %s\n", importer.GetErrorString());
            return;
        }
        const aiMesh* m = scene->mMeshes[0];
        pts.xyz.resize(size_t(m->mNumVertices) * 3);
        // Copying in one piece relies on aiVector3D being three packed floats, which holds for an
        // assimp built in single precision.
        std::memcpy(pts.xyz.data(), m->mVertices, pts.xyz.size() * sizeof(float));
    }
    const double load = Seconds(t0);
    const auto t1 = Clock::now();
    typedef nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, PlyPoints>, PlyPoints, 3> Tree;
    // The tree refers to pts rather than copying it, so pts must outlive it and stay unchanged.
    // The 10 is the largest number of points in a leaf.
    Tree tree(3, pts, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree.buildIndex();
    const double build = Seconds(t1);
    std::printf("reference: PLY load (assimp) %.2f s, KD-tree (nanoflann) %.2f s, total %.2f s, peak %ld MB\n", load,
                build, load + build, PeakMegabytes());
    std::printf("= %f %f %ld %ld\n", load, load + build, PeakMegabytes(), PeakMegabytes());
}

// One side's results over the repetitions: the times are kept run by run for the median, while the
// peaks keep only the largest value seen.
struct SideFigures {
    std::vector<double> load, total;
    long loadPeak = 0, peak = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    // A child started by the loop below enters here, measures one side and leaves. It takes the
    // folder from argv[3]; the point count in argv[2] only keeps the arguments in place, as the
    // files already exist.
    if (argc >= 4 && (std::strcmp(argv[1], "ours") == 0 || std::strcmp(argv[1], "bytes") == 0 ||
                      std::strcmp(argv[1], "ply") == 0)) {
        const std::string mode = argv[1];
        if (mode == "ours")
            RunOurs(argv[3]);
        else if (mode == "bytes")
            RunBytes(argv[3]);
        else
            RunPly(argv[3]);
        return 0;
    }
    const unsigned long n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20000000ul;
    const std::string dir = argc > 2 ? argv[2] : "/tmp";
    const int repetitions = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    // Written once, so every repetition of every side reads the same files.
    Prepare(n, dir);
    const char* modes[3] = {"ours", "bytes", "ply"};
    SideFigures sides[3];
    // The sides change in the inner loop (ours, bytes, ply, ours, ...), so a slow drift of the
    // machine touches all three rather than one.
    for (int r = 0; r < repetitions; ++r)
        for (int m = 0; m < 3; ++m) {
            const std::string cmd = std::string(argv[0]) + " " + modes[m] + " " + std::to_string(n) + " " + dir;
            std::FILE* child = popen(cmd.c_str(), "r");
            if (!child)
                return 1;
            char line[512];
            while (std::fgets(line, sizeof line, child)) {
                double load = 0.0, total = 0.0;
                long loadPeak = 0, peak = 0;
                // Only a line with all four figures is taken as data: "= 0.8 3.1 900 1500" adds
                // 0.8 to the loads and 3.1 to the totals, and raises the peaks to at least 900 and
                // 1500. Any other line is meant for the reader and is passed on indented.
                if (std::sscanf(line, "= %lf %lf %ld %ld", &load, &total, &loadPeak, &peak) == 4) {
                    sides[m].load.push_back(load);
                    sides[m].total.push_back(total);
                    sides[m].loadPeak = std::max(sides[m].loadPeak, loadPeak);
                    sides[m].peak = std::max(sides[m].peak, peak);
                } else {
                    std::printf("  %s", line);
                }
            }
            if (pclose(child) != 0)
                std::printf("%s failed\n", modes[m]);
        }
    // The indices follow the order of modes: 0 ours, 1 bytes, 2 ply.
    const double ours = Median(sides[0].load), bytes = Median(sides[1].load), oursTotal = Median(sides[0].total),
                 plyTotal = Median(sides[2].total);
    std::printf("NSD cloud of %lu points, median of %d:\n", n, repetitions);
    std::printf("  ours: NSD load %.3f s (peak %ld MB), load + octree %.2f s (peak %ld MB)\n", ours, sides[0].loadPeak,
                oursTotal, sides[0].peak);
    // This ratio is ours over the reference, so lower is better: 0.9 s against 0.6 s gives 1.50x.
    // The next one is turned round, so higher is better: 30 s for the PLY side against our 12 s
    // gives 2.50x. A zero divisor prints 0.
    std::printf("  reference: bytes into a fresh buffer %.3f s; ratio ours/reference %.2fx\n", bytes,
                bytes > 0.0 ? ours / bytes : 0.0);
    std::printf("  reference: PLY load + KD-tree %.2f s (peak %ld MB); ratio reference/ours %.2fx\n", plyTotal,
                sides[2].peak, oursTotal > 0.0 ? plyTotal / oursTotal : 0.0);
    return 0;
}
