// Reading a large column text cloud (".xyz", "x y z" lines) with the column
// detection, against CloudCompare's command line loading the same file when
// it is installed. The other program's time is its run on the file less its
// run on a three-point file (start-up and plug-in loading).
//
//   bench_ascii_cloud [points] [folder]    prepares a file, runs both sides
//   bench_ascii_cloud file.xyz              reads that file only
//   bench_ascii_cloud pipeline [points] [folder] [pairs]
//       read, noise reduction, reduction to a tenth and write of the same
//       file, each side a process of its own, alternated: time and peak
//       memory (the other program: -SOR, -SS SPATIAL and an ASCII save);
//       VTN_BENCH_PHASES=1 prints our time and peak after each step
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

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

// The pipeline on our side, in this process.
void PipelineOurs(const std::string& file, const std::string& out)
{
    GCloud c;
    // VTN_BENCH_PHASES set: the time and peak memory after each step, on
    // standard error.
    const bool phases = std::getenv("VTN_BENCH_PHASES") != nullptr;
    const auto t0 = Clock::now();
    auto phase = [&](const char* what) {
        if (phases)
            std::fprintf(stderr, "%s: %.1f s, peak %ld MB\n", what, Seconds(t0), PeakMegabytes());
    };
    c.LoadCloudAscii(VtnString::FromUtf8(file.c_str()), nullptr, 0, nullptr);
    phase("read");
    const unsigned long n = c.GetNumber();
    c.NoiseReductionInit(nullptr);
    phase("init");
    GCloud* kept = nullptr;
    GCloud* noise = nullptr;
    c.NoiseReductionSplit(80, kept, noise);
    phase("split");
    delete noise;
    c.OptimStructDisable();
    GCloud* reduced = nullptr;
    kept->Reduce(n / 10, reduced);
    phase("reduce");
    delete kept;
    if (reduced)
        reduced->SaveAscii(VtnString::FromUtf8(out.c_str()), ' ', nullptr);
    delete reduced;
}

// Seconds and peak megabytes of a shell command run as a child process, or
// -1 when it fails. (A fork without exec would lose the worker threads.)
double InChild(const std::string& command, long& peak)
{
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage u{};
    if (pid < 0 || wait4(pid, &status, 0, &u) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1.0;
    peak = u.ru_maxrss / 1024;
    return Seconds(start);
}

int Pipeline(int argc, char** argv)
{
    const unsigned long n = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 10000000ul;
    const std::string dir = argc > 3 ? argv[3] : "/tmp";
    const int pairs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
    const std::string file = dir + "/bench_pipeline.xyz";
    const std::string out = dir + "/bench_pipeline_out.xyz";
    Prepare(n, file);
    const bool other = std::system("command -v CloudCompare > /dev/null 2>&1") == 0;
    // A tenth of the points on the 100 m square.
    const std::string spacing = std::to_string(100.0 / std::sqrt(n / 10.0));
    const std::string command = "QT_QPA_PLATFORM=offscreen CloudCompare -SILENT -NO_TIMESTAMP -AUTO_SAVE OFF -O '" +
                                file + "' -SOR 6 1.0 -SS SPATIAL " + spacing +
                                " -C_EXPORT_FMT ASC -SAVE_CLOUDS FILE '" + dir +
                                "/bench_pipeline_other.xyz' > /dev/null 2>&1";
    std::vector<double> ours, theirs;
    long ourPeak = 0, theirPeak = 0;
    for (int k = 0; k < pairs; ++k) {
        long peak = 0;
        ours.push_back(InChild("exec /proc/" + std::to_string(getpid()) + "/exe pipeline-run '" + file + "' '" + out + "'", peak));
        ourPeak = std::max(ourPeak, peak);
        if (other) {
            theirs.push_back(InChild(command, peak));
            theirPeak = std::max(theirPeak, peak);
        }
    }
    std::printf("pipeline of %lu points (read, noise reduction, reduction to a tenth, write), medians of %d:\n", n,
                pairs);
    std::printf("ours:  %.2f s, peak %ld MB\n", Median(ours), ourPeak);
    if (other)
        std::printf("other: %.2f s, peak %ld MB; time ratio %.2fx, memory ratio %.2f\n", Median(theirs), theirPeak,
                    Median(theirs) / Median(ours), static_cast<double>(ourPeak) / std::max(1L, theirPeak));
    else
        std::printf("other: CloudCompare is not installed\n");
    std::printf("load average %.1f\n", LoadAverage());
    std::remove(file.c_str());
    std::remove(out.c_str());
    std::remove((dir + "/bench_pipeline_other.xyz").c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string(argv[1]) == "pipeline")
        return Pipeline(argc, argv);
    if (argc == 4 && std::string(argv[1]) == "pipeline-run") {
        PipelineOurs(argv[2], argv[3]);
        return 0;
    }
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
