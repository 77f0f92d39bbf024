// The comparison report of 10^6 compared points, as CSV and as HTML,
// against PCL's ASCII cloud writer (savePCDFileASCII of the measured points
// with their deviation as intensity), alternated, medians of the pairs; and
// the peak memory the report adds, at 10^5 and 10^6 rows.
//   bench_inspection_report [quick] [pairs=3] [dir=/tmp]
// quick: the CSV goal alone; dir: the folder the files are written in
// (another device, or memory, to see what the disk's share is). Each goal ends in
// "goal <name>: ours <s>, pcl <s>, ratio <r> (needs 2): met|not met".
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/commands/inspection/InspectionReport.h"
#include "bench/BenchTiming.h"
#include "core/cloud/GCloud.h"
#include "core/runtime/GPointDoubleCol.h"
#include "platform/ui/VtnUiIds.h"

#ifdef VTN_BENCH_PCL_IO
#include <pcl/io/pcd_io.h>
#include <pcl/point_types.h>
#endif

namespace {

void Fill(GCloud& a, GCloud& b, unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i) {
        const double x = double(i % 1000) * 0.1, y = double(i / 1000) * 0.1;
        const double z = 0.05 * std::sin(x) * std::cos(y);
        const float dev = float(0.01 * std::sin(0.37 * double(i)));
        ColorValue kind, value;
        kind.SetValue(i % 97 == 0 ? 3.0f : 0.0f);
        value.SetValue(i % 97 == 0 ? 1e37f : dev);
        a.AddPointInMemory(GPointDoubleCol(GPointDouble(x, y, z), kind));
        b.AddPointInMemory(GPointDoubleCol(GPointDouble(x, y, z + dev), value));
    }
}

double Ours(GCloud& a, GCloud& b, const std::string& path)
{
    const InspectionReport::Layout layout;
    const auto t0 = BenchClock::now();
    const auto r = InspectionReport::Write(a, b, path, true, 0, layout, [] { return IDIGNORE; });
    const double s = Seconds(t0);
    if (r != InspectionReport::Ok)
        std::printf("report failed: %d\n", int(r));
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    bool quick = false;
    int pairs = 3;
    std::string base = "/tmp";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "quick"))
            quick = true;
        else if (!std::strncmp(argv[i], "pairs=", 6))
            pairs = std::max(1, std::atoi(argv[i] + 6));
        else if (!std::strncmp(argv[i], "dir=", 4) && argv[i][4] == '/')
            base = argv[i] + 4;
    }
    const std::string dir = base + "/bench_inspection_report_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);

    // Peak memory the report adds: the clouds are made first.
    long added[2] = {0, 0};
    const unsigned long sizes[2] = {100000ul, 1000000ul};
    for (int k = 0; k < 2; ++k) {
        GCloud a(0), b(0);
        Fill(a, b, sizes[k]);
        const long before = PeakMegabytes();
        Ours(a, b, dir + "/mem.csv");
        Ours(a, b, dir + "/mem.html");
        added[k] = PeakMegabytes() - before;
    }

    const unsigned long n = 1000000ul;
    GCloud a(0), b(0);
    Fill(a, b, n);
#ifdef VTN_BENCH_PCL_IO
    pcl::PointCloud<pcl::PointXYZI> peerCloud;
    peerCloud.resize(n);
    for (unsigned long i = 0; i < n; ++i) {
        const GPointDoubleCol p = b.GetPoint(i);
        peerCloud[i].x = float(p.x);
        peerCloud[i].y = float(p.y);
        peerCloud[i].z = float(p.z);
        peerCloud[i].intensity = p.color.GetValueF();
    }
#endif
    const char* kinds[2] = {"csv", "html"};
    for (int f = 0; f < (quick ? 1 : 2); ++f) {
        std::vector<double> ours, peer;
        for (int p = 0; p < pairs; ++p) {
            ours.push_back(Ours(a, b, dir + "/report." + kinds[f]));
#ifdef VTN_BENCH_PCL_IO
            const auto t0 = BenchClock::now();
            pcl::io::savePCDFileASCII(dir + "/peer.pcd", peerCloud);
            peer.push_back(Seconds(t0));
#endif
        }
        const double o = Median(ours), q = Median(peer);
        std::printf("%s report of %lu rows: ours %.3f s, pcl %.3f s (load %.2f)\n", kinds[f], n, o, q, LoadAverage());
#ifdef VTN_BENCH_PCL_IO
        const double ratio = o > 0 ? q / o : 0;
        std::printf("goal report_%s: ours %.3f, pcl %.3f, ratio %.2f (needs 2): %s (load %.2f)\n", kinds[f], o, q,
                    ratio, ratio >= 2.0 ? "met" : "not met", LoadAverage());
#else
        std::printf("goal report_%s: ours %.3f, pcl -, ratio 0 (needs 2): not met (PCL's writer not built)\n",
                    kinds[f], o);
#endif
    }
    if (!quick) {
        const bool flat = added[1] <= added[0] + 16;
        std::printf("peak memory added by the reports: %ld MB at %lu rows, %ld MB at %lu rows\n", added[0], sizes[0],
                    added[1], sizes[1]);
        std::printf("goal report_memory: ours %ld MB, %ld MB at 10x rows (needs flat, within 16 MB): %s (load %.2f)\n",
                    added[0], added[1], flat ? "met" : "not met", LoadAverage());
    }
    std::filesystem::remove_all(dir);
    return 0;
}
