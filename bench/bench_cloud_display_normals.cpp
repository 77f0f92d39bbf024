// The normals a cloud component draws its lit points with, on the scan
// cloud of the start-up benchmark (20 million points by default): the
// normal table built on a worker as the component's normals worker does
// (cancellable), the same table built without a stop flag, and the normals
// of the prepared points read from it.
//   bench_cloud_display_normals [points=20000000] [prepared=500000] [runs=3]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "bench/BenchTiming.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/ColorValue.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnThreadFunc.h"

namespace {

// Wraps a callable as a VtnThreadFunc job; Run only forwards to the stored copy of it.
struct OnWorker : VtnThreadFunc {
    template <class Fn>
    explicit OnWorker(Fn f) : VtnThreadFunc(0.0f, nullptr), fn(f) {}
    void Run() override { fn(); }
    std::function<void()> fn;
};

void RunOnWorker(std::function<void()> fn)
{
    // The job lives on this stack frame and the lambdas passed in capture by reference, so Wait
    // has to return before the function does. When Submit gives a nonzero result the work runs on
    // the calling thread instead, so it is done either way.
    OnWorker w(fn);
    if (w.Submit(0) != 0)
        w.Run();
    else
        w.Wait(-1, 0);
}

}  // namespace

int main(int argc, char** argv)
{
    const unsigned long n = argc > 1 ? std::atol(argv[1]) : 20000000;
    const unsigned long d = argc > 2 ? std::atol(argv[2]) : 500000;
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    GCloud cloud(2);
    // The added 1 makes side * side exceed n, which keeps x and y below 1: 20000000 points give
    // side 4473 and a last row of 4471.
    const unsigned long side = static_cast<unsigned long>(std::sqrt(double(n))) + 1;
    for (unsigned long k = 0; k < n; ++k) {
        const double x = double(k % side) / side, y = double(k / side) / side;
        ColorValue col;
        col.SetRGB(static_cast<unsigned char>(x * 255), static_cast<unsigned char>(y * 255), static_cast<unsigned char>(128));
        cloud.AddPointInMemory(
            GPointDoubleCol(GPointDouble(x * 100.0, y * 100.0, 3.0 * std::sin(x * 20.0) * std::cos(y * 17.0)), col));
    }
    const GPointDouble lo = cloud.m_Header.GetLowerPoint(), hi = cloud.m_Header.GetUpperPoint();
    const double dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
    const double D = std::max({dx, dy, dz}), Q = dx * dx + dy * dy + dz * dz;
    // Geometric mean of the longest extent and the diagonal of the other two. Rounding can push Q
    // - D * D below zero for a cloud that is almost a line, hence the max.
    const double A = std::sqrt(D * std::sqrt(std::max(0.0, Q - D * D)));
    const double k = std::clamp(std::trunc(0.3 * std::sqrt(double(n))), 5.0, 70.0);
    // With 20 million points k is clamped from 1341 to 70 and A is about 100, so the cell is about
    // 100 / 70 / 6 = 0.238.
    const float size = float(A / k / (n <= 1000000 ? 30.0 : 6.0));
    // Source points per prepared point: 20000000 / 500000 = 40.
    const float step = float(double(n) / double(d));
    std::vector<double> cancellable, plain, read;
    std::vector<int16_t> a(size_t(d) * 3), b(size_t(d) * 3);
    for (int r = 0; r < runs; ++r) {
        // Stays 0 throughout, so no build is cancelled and the timing covers a complete table.
        short stop = 0;
        auto t = BenchClock::now();
        RunOnWorker([&] { cloud.NormalTableCreate(size, &stop); });
        cancellable.push_back(Seconds(t));
        t = BenchClock::now();
        // Has to come before NormalTableDelete, as the normals are read from the table just built.
        RunOnWorker([&] { cloud.NormalsForDisplay(d, step, a.data(), &stop); });
        read.push_back(Seconds(t));
        cloud.NormalTableDelete();
        t = BenchClock::now();
        RunOnWorker([&] { cloud.NormalTableCreate(size, nullptr); });
        plain.push_back(Seconds(t));
        // Not timed: it fills b from the table built without a flag, for the comparison with a.
        RunOnWorker([&] { cloud.NormalsForDisplay(d, step, b.data(), &stop); });
        cloud.NormalTableDelete();
        if (a != b) {
            std::printf("the normals differ\n");
            return 1;
        }
    }
    std::printf("%lu points, %lu prepared, cell %.3f: table with stop flag %.2f s, without %.2f s, normals read "
                "%.2f s; medians of %d, load %.1f, peak %ld MB\n",
                n, d, size, Median(cancellable), Median(plain), Median(read), runs, LoadAverage(), PeakMegabytes());
    return 0;
}
