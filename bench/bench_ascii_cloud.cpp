// Reading a large column text cloud (".xyz", "x y z" lines) with the column
// detection, against CloudCompare's command line loading the same file when
// it is installed. The other program's time is its run on the file less its
// run on a three-point file (start-up and plug-in loading).
//
//   bench_ascii_cloud [points] [folder]    prepares a file, runs both sides
//   bench_ascii_cloud file.xyz              reads that file only
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "bench/BenchTiming.h"
#include "core/cloud/GCloud.h"

namespace {

using Clock = BenchClock;

// A scan-like cloud: points on a wavy surface 100 m wide, millimetre digits.
void Prepare(unsigned long n, const std::string& path)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> u(0.0, 100.0);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    for (unsigned long i = 0; i < n; ++i) {
        const double x = u(rng), y = u(rng);
        std::fprintf(f, "%.3f %.3f %.3f\n", 1000.0 + x, 2000.0 + y, 5.0 * std::sin(x * 0.1) * std::cos(y * 0.1));
    }
    std::fclose(f);
}

double RunOther(const std::string& file)
{
    const std::string command =
        "QT_QPA_PLATFORM=offscreen CloudCompare -SILENT -AUTO_SAVE OFF -O '" + file + "' > /dev/null 2>&1";
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0)
        return -1.0;
    return Seconds(start);
}

double ReadOurs(const std::string& file)
{
    const auto start = Clock::now();
    GCloud c;
    c.LoadCloudAscii(VtnString::FromUtf8(file.c_str()), nullptr, 0, nullptr);
    const double ours = Seconds(start);
    std::printf("ours:  %lu points in %.2f s (%.1f M points/s), peak %ld MB\n", c.GetNumber(), ours,
                c.GetNumber() / ours / 1e6, PeakMegabytes());
    return ours;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strtoul(argv[1], nullptr, 10) == 0) {
        ReadOurs(argv[1]);
        return 0;
    }
    const unsigned long n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000000ul;
    const std::string dir = argc > 2 ? argv[2] : "/tmp";
    const std::string file = dir + "/bench_cloud.xyz";
    const std::string tiny = dir + "/bench_tiny.xyz";
    Prepare(n, file);
    Prepare(3, tiny);

    const double ours = ReadOurs(file);
    if (std::system("command -v CloudCompare > /dev/null 2>&1") == 0) {
        const double base = RunOther(tiny);
        const double other = RunOther(file);
        if (base >= 0.0 && other >= 0.0)
            std::printf("other: %.2f s loading (%.2f s run, %.2f s start-up); ours is %.1fx faster\n", other - base,
                        other, base, (other - base) / ours);
    } else {
        std::printf("other: CloudCompare is not installed\n");
    }
    std::remove(file.c_str());
    std::remove(tiny.c_str());
    return 0;
}
