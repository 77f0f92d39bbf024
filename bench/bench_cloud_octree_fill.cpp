// The point octree of a cloud filled on one worker and on several (the fill
// the 3D mesher and the cloud searches wait for), on a scan-like cloud of
// 5 million points by default: wall time of each, and the part of the
// parallel fill spent putting the leaves back in the one-worker order
// (OrderLeavesAsStored). The two fills alternate, medians of the pairs.
//   bench_cloud_octree_fill [points=5000000] [pairs=3] [workers=8]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchTiming.h"
#include "core/cloud/CloudOctree.h"
#include "core/cloud/CloudOctreeTasks.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnThreadFunc.h"

int main(int argc, char** argv)
{
    const long n = argc > 1 ? std::atol(argv[1]) : 5000000;
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const int workers = argc > 3 ? std::atoi(argv[3]) : 8;
    // A noisy wavy sheet, 100 x 100, in the random order of a merged scan.
    GCloud cloud;
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(0.0, 100.0);
    std::normal_distribution<double> noise(0.0, 0.02);
    for (long i = 0; i < n; ++i) {
        const double x = u(rng), y = u(rng);
        cloud.AddPointInMemory(GPointDouble(x, y, 2 * std::sin(x / 7) * std::cos(y / 9) + noise(rng)));
    }
    // The cell size the mesher takes: about the mean spacing.
    const double size = 100.0 / std::sqrt(static_cast<double>(n));
    std::vector<double> serial, parallel, order;
    for (int k = 0; k < pairs; ++k) {
        VtnThreadFunc::SetNbParallel(1);
        auto start = BenchClock::now();
        std::unique_ptr<CloudOctree> one(cloud.BuildOctree(size, 20, 4, 1, 0.0, nullptr, nullptr));
        serial.push_back(Seconds(start));
        VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(workers));
        const double before = OrderLeavesSeconds();
        start = BenchClock::now();
        std::unique_ptr<CloudOctree> many(cloud.BuildOctree(size, 20, 4, 1, 0.0, nullptr, nullptr));
        parallel.push_back(Seconds(start));
        order.push_back(OrderLeavesSeconds() - before);
        if (!one || !many || one->CountPoints() != many->CountPoints()) {
            std::printf("the fills differ\n");
            return 1;
        }
    }
    std::printf("%ld points: one worker %.2f s, %d workers %.2f s, of which leaf order %.2f s (%.0f %%); "
                "medians of %d pairs, load %.1f, peak %ld MB\n",
                n, Median(serial), workers, Median(parallel), Median(order), 100 * Median(order) / Median(parallel),
                pairs, LoadAverage(), PeakMegabytes());
    return 0;
}
