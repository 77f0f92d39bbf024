// Load and save of a large NSD cloud and the build of its search octree,
// against the same points read from a binary PLY file (assimp) and indexed
// in a KD-tree (nanoflann, the KD-tree Open3D builds on). Each side runs in
// a process of its own so that its peak memory is its own.
//
//   bench_nsd_cloud [points] [folder]      prepares both files, runs both sides
//   bench_nsd_cloud ours|ply points folder  one side
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <nanoflann.hpp>
#include <sys/resource.h>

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
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(0.0f, 100.0f);
    std::normal_distribution<float> noise(0.0f, 0.001f);
    std::FILE* ply = std::fopen((dir + "/cloud.ply").c_str(), "wb");
    std::fprintf(ply, "ply\nformat binary_little_endian 1.0\nelement vertex %lu\nproperty float x\nproperty float y\n"
                      "property float z\nend_header\n", n);
    GCloud c;
    long nearIndex = -1;
    for (unsigned long i = 0; i < n; ++i) {
        const float x = u(rng), y = u(rng);
        const float p[3] = {1000.0f + x, 2000.0f + y, 5.0f * std::sin(x * 0.1f) * std::cos(y * 0.1f) + noise(rng)};
        std::fwrite(p, sizeof p, 1, ply);
        if (i < 10)
            c.AddPointDensity(GPointDouble(p[0], p[1], p[2]), nearIndex, 0);
        else
            c.AddPointInMemory(GPointSimple(static_cast<float>(p[0] - c.m_Header.m_Origin.x),
                                            static_cast<float>(p[1] - c.m_Header.m_Origin.y),
                                            static_cast<float>(p[2] - c.m_Header.m_Origin.z)));
    }
    std::fclose(ply);
    const auto t0 = Clock::now();
    c.SaveNSD(VtnString::FromUtf8((dir + "/cloud.nsd").c_str()), nullptr);
    std::printf("NSD save of %lu points: %.2f s\n", n, Seconds(t0));
}

void RunOurs(const std::string& dir)
{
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
    const long afterLoad = PeakMegabytes();
    const auto t1 = Clock::now();
    c.OptimStructEnable(1);
    const CloudOctree* o = c.OptimStructGet();
    const double build = Seconds(t1);
    std::printf("ours: NSD load %.2f s (peak %ld MB), octree %.2f s (%d workers, %lu points), total %.2f s, peak %ld MB\n",
                load, afterLoad, build, static_cast<int>(VtnThreadFunc::GetNbParallel()), o ? o->CountPoints() : 0ul,
                load + build, PeakMegabytes());
}

struct PlyPoints {
    std::vector<float> xyz;
    size_t kdtree_get_point_count() const { return xyz.size() / 3; }
    float kdtree_get_pt(size_t i, size_t d) const { return xyz[3 * i + d]; }
    template <class B>
    bool kdtree_get_bbox(B&) const
    {
        return false;
    }
};

void RunPly(const std::string& dir)
{
    const auto t0 = Clock::now();
    PlyPoints pts;
    {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(dir + "/cloud.ply", 0);
        if (!scene || scene->mNumMeshes == 0) {
            std::printf("assimp could not read the PLY file: %s\n", importer.GetErrorString());
            return;
        }
        const aiMesh* m = scene->mMeshes[0];
        pts.xyz.resize(size_t(m->mNumVertices) * 3);
        std::memcpy(pts.xyz.data(), m->mVertices, pts.xyz.size() * sizeof(float));
    }
    const double load = Seconds(t0);
    const auto t1 = Clock::now();
    typedef nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, PlyPoints>, PlyPoints, 3> Tree;
    Tree tree(3, pts, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    tree.buildIndex();
    const double build = Seconds(t1);
    std::printf("reference: PLY load (assimp) %.2f s, KD-tree (nanoflann) %.2f s, total %.2f s, peak %ld MB\n", load,
                build, load + build, PeakMegabytes());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 4) {
        const std::string mode = argv[1];
        if (mode == "ours")
            RunOurs(argv[3]);
        else
            RunPly(argv[3]);
        return 0;
    }
    const unsigned long n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 20000000ul;
    const std::string dir = argc > 2 ? argv[2] : "/tmp";
    Prepare(n, dir);
    for (const char* mode : {"ours", "ply"}) {
        const std::string cmd = std::string(argv[0]) + " " + mode + " " + std::to_string(n) + " " + dir;
        if (std::system(cmd.c_str()) != 0)
            std::printf("%s failed\n", mode);
    }
    return 0;
}
