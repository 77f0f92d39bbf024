// The noise preview of the filter / explode clouds command on 5 million
// points against PCL's StatisticalOutlierRemoval, when PCL is installed
// (libpcl-dev). Ours is what the dialog's noise preview runs on a cloud the
// first time it shows (the neighbour measures, then the split at the
// default threshold 78); PCL's is the filter on the same points (6
// neighbours, one standard deviation, as the other cloud program's filter
// is usually run), its k-d tree built in the timing. The two alternate, the
// medians of the runs kept.
//   bench_noise_preview_pcl [quick] [pairs=3]
// Per case one line: ours, PCL's, the ratio (PCL / ours) and the load
// average; the last line is the goal (ours at least twice as fast).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#ifdef VTN_BENCH_PCL
#include <pcl/filters/statistical_outlier_removal.h>
#include <pcl/point_cloud.h>
#include <pcl/point_types.h>
#endif

#include "bench/BenchTiming.h"
#include "core/cloud/GCloud.h"

namespace {

// A wavy scan 100 m wide with 1 % outliers above and below it.
std::vector<GPointDouble> Scan(unsigned long n)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(0.0f, 100.0f), h(-10.0f, 10.0f);
    std::normal_distribution<float> noise(0.0f, 0.002f);
    std::vector<GPointDouble> pts;
    pts.reserve(n);
    for (unsigned long i = 0; i < n; ++i) {
        const float x = u(rng), y = u(rng);
        float z = 5.0f * std::sin(x * 0.1f) * std::cos(y * 0.1f) + noise(rng);
        if (i % 100 == 99)
            z += h(rng) > 0 ? 1.0f + h(rng) * h(rng) * 0.05f : -1.0f - h(rng) * h(rng) * 0.05f;
        pts.emplace_back(1000.0 + x, 2000.0 + y, z);
    }
    return pts;
}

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
    const unsigned long n = quick ? 500000ul : 5000000ul;
    const std::vector<GPointDouble> pts = Scan(n);
#ifdef VTN_BENCH_PCL
    pcl::PointCloud<pcl::PointXYZ>::Ptr input(new pcl::PointCloud<pcl::PointXYZ>);
    input->reserve(pts.size());
    for (const GPointDouble& p : pts)
        input->push_back(pcl::PointXYZ(float(p.x), float(p.y), float(p.z)));
#endif
    std::vector<double> ours, peer;
    unsigned long ourNoise = 0, peerNoise = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        {
            GCloud cloud;
            long nearIndex = -1;
            for (const GPointDouble& p : pts)
                cloud.AddPointDensity(p, nearIndex, 0);
            const auto start = BenchClock::now();
            cloud.NoiseReductionInit(nullptr);
            GCloud* kept = nullptr;
            GCloud* noise = nullptr;
            cloud.NoiseReductionSplit(78, kept, noise);
            ours.push_back(Seconds(start));
            ourNoise = noise ? noise->GetNumber() : 0;
            delete kept;
            delete noise;
        }
#ifdef VTN_BENCH_PCL
        {
            pcl::PointCloud<pcl::PointXYZ> kept;
            const auto start = BenchClock::now();
            pcl::StatisticalOutlierRemoval<pcl::PointXYZ> sor;
            sor.setInputCloud(input);
            sor.setMeanK(6);
            sor.setStddevMulThresh(1.0);
            sor.filter(kept);
            peer.push_back(Seconds(start));
            peerNoise = input->size() - kept.size();
        }
#endif
    }
    const double o = Median(ours);
#ifdef VTN_BENCH_PCL
    const double p = Median(peer);
    const double ratio = p / o;
    std::printf("noise preview, %lu points: ours %.3f s (%lu noise), PCL StatisticalOutlierRemoval %.3f s (%lu noise), "
                "ratio %.2f, load %.2f\n",
                n, o, ourNoise, p, peerNoise, ratio, LoadAverage());
    std::printf("goal noise_preview: %.2f %s\n", ratio, ratio >= 2.0 ? "met" : "not met");
#else
    std::printf("noise preview, %lu points: ours %.3f s (%lu noise), PCL not installed: no comparison, load %.2f\n", n,
                o, ourNoise, LoadAverage());
    std::printf("goal noise_preview: 0.00 not met\n");
    (void)peerNoise;
#endif
    return 0;
}
