// Noise reduction and spatial reduction of a large scan, timed against the
// statistical outlier removal and the spatial subsampling of a widely used
// point cloud program run from its command line (when it is installed).
//
//   bench_cloud_filters [points] [folder] [other program: 1 run, 0 skip]
//
// The scan: a wavy surface 100 m wide with 1 % outliers. Our side times the
// two noise reduction calls and the reduction to a tenth of the points on a
// cloud already in memory; the other program's times are its run with the
// filter less its run that only loads the same binary PLY file.
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "bench/BenchTiming.h"
#include "core/cloud/GCloud.h"

namespace {

using Clock = BenchClock;

void Prepare(GCloud& c, unsigned long n, const std::string& ply)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(0.0f, 100.0f), h(-10.0f, 10.0f);
    std::normal_distribution<float> noise(0.0f, 0.002f);
    std::FILE* f = std::fopen(ply.c_str(), "wb");
    if (f)
        std::fprintf(f, "ply\nformat binary_little_endian 1.0\nelement vertex %lu\nproperty float x\n"
                        "property float y\nproperty float z\nend_header\n", n);
    long nearIndex = -1;
    for (unsigned long i = 0; i < n; ++i) {
        const float x = u(rng), y = u(rng);
        float z = 5.0f * std::sin(x * 0.1f) * std::cos(y * 0.1f) + noise(rng);
        if (i % 100 == 99)
            z += h(rng) > 0 ? 1.0f + h(rng) * h(rng) * 0.05f : -1.0f - h(rng) * h(rng) * 0.05f;
        const float p[3] = {1000.0f + x, 2000.0f + y, z};
        if (f)
            std::fwrite(p, sizeof p, 1, f);
        c.AddPointDensity(GPointDouble(p[0], p[1], p[2]), nearIndex, 0);
    }
    if (f)
        std::fclose(f);
}

// Seconds of one headless run of the other program, or -1.
double RunOther(const std::string& ply, const std::string& filter)
{
    const std::string cmd = "QT_QPA_PLATFORM=offscreen CloudCompare -SILENT -NO_TIMESTAMP -AUTO_SAVE OFF -O '" + ply +
                            "' " + filter + " > /dev/null 2>&1";
    const auto t = Clock::now();
    const int status = std::system(cmd.c_str());
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    return Seconds(t);
}

}  // namespace

int main(int argc, char** argv)
{
    const unsigned long n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000000ul;
    const std::string dir = argc > 2 ? argv[2] : "/tmp";
    const std::string ply = dir + "/bench_cloud_filters.ply";

    auto cloud = std::make_unique<GCloud>();
    Prepare(*cloud, n, ply);
    std::printf("scan: %lu points\n", cloud->GetNumber());

    auto t = Clock::now();
    cloud->NoiseReductionInit(nullptr);
    const double init = Seconds(t);
    t = Clock::now();
    GCloud* kept = nullptr;
    GCloud* noise = nullptr;
    cloud->NoiseReductionSplit(80, kept, noise);
    const double split = Seconds(t);
    std::printf("ours  noise reduction: %.2f s (measures %.2f s, split %.2f s), %lu kept, %lu noise\n", init + split,
                init, split, kept->GetNumber(), noise->GetNumber());
    delete kept;
    delete noise;

    cloud->OptimStructDisable();
    t = Clock::now();
    GCloud* reduced = nullptr;
    cloud->Reduce(n / 10, reduced);
    const double reduction = Seconds(t);
    std::printf("ours  reduction to %lu points: %.2f s (search octree built inside)\n",
                reduced ? reduced->GetNumber() : 0ul, reduction);
    delete reduced;
    cloud.reset();

    if (argc > 3 && std::atoi(argv[3]) == 0) {
        std::printf("other program skipped; load average %.1f\n", LoadAverage());
        std::remove(ply.c_str());
        return 0;
    }
    const double load = RunOther(ply, "");
    if (load < 0) {
        std::printf("other program not available: no comparison\n");
        return 0;
    }
    const double sor = RunOther(ply, "-SOR 6 1.0");
    // Spacing of a tenth of the points on the 100 m square.
    const double ss = RunOther(ply, "-SS SPATIAL " + std::to_string(100.0 / std::sqrt(n / 10.0)));
    std::printf("other load only: %.2f s\n", load);
    std::printf("other statistical outlier removal: %.2f s; ours %.2f s: %.2fx\n", sor - load, init + split,
                (sor - load) / (init + split));
    std::printf("other spatial subsampling: %.2f s; ours %.2f s: %.2fx\n", ss - load, reduction,
                (ss - load) / reduction);
    std::printf("load average %.1f\n", LoadAverage());
    std::remove(ply.c_str());
    return 0;
}
