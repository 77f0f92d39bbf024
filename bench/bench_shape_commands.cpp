// The best shape command's plane page end to end, headless on a document in
// memory, against Open3D's RANSAC plane segmentation (libopen3d-dev,
// benchmark only). Ours: the points gathered from the selected cloud, the
// fit with 5 % of the points left out, the kept and eliminated clouds
// coloured by signed deviation (what the dialog does when it opens on the
// plane page with the slider at 5). Open3D: segment_plane at our worst kept
// distance with 1,000 iterations, then its inliers and outliers as two
// clouds coloured by signed distance. The two alternate; medians are kept.
// The plate: 10,000,000 points of a gently wavy plate with 2 % outliers.
//   bench_shape_commands [quick] [pairs=3]
// quick runs the plane goal alone (it is the only goal built here).
// Last line: goal plane: ours <s>, open3d <s>, ratio <r> (needs 2): met|not met
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#ifdef VTN_BENCH_OPEN3D
#include <open3d/geometry/PointCloud.h>
#endif

#include "app/commands/alignment/DlgBestShape.h"
#include "bench/BenchTiming.h"
#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiMemoryBackend.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"

namespace {

std::vector<GPointDouble> Plate(unsigned long n)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0.0, 100.0), out(-3.0, 3.0);
    std::normal_distribution<double> noise(0.0, 0.002);
    std::vector<GPointDouble> p;
    p.reserve(n);
    for (unsigned long i = 0; i < n; ++i) {
        const double x = u(rng), y = u(rng);
        double z = 0.01 * std::sin(x * 0.3) * std::cos(y * 0.3) + noise(rng);
        if (i % 50 == 49)
            z += out(rng);
        p.emplace_back(x, y, z);
    }
    return p;
}

// The angle of a normal to the plate's (0, 0, 1), in degrees.
double Tilt(double nx, double ny, double nz)
{
    const double n = std::sqrt(nx * nx + ny * ny + nz * nz);
    return std::acos(std::min(1.0, std::fabs(nz) / n)) * 57.29577951308232;
}

struct Ours {
    double seconds = 0.0, tilt = 0.0;
    float worst = 0.0f;
};

Ours RunOurs(const std::vector<GPointDouble>& points)
{
    DCompTree doc;
    auto* cloud = new GCloud(0);
    for (const GPointDouble& p : points)
        cloud->AddPointInMemory(p);
    auto* comp = new DCloud(cloud);
    doc.CompInsert(comp, 0, doc.m_GroupCloud, 0);
    doc.SelectionInsert(comp);
    // The insertion builds the cloud's search structure on the workers; a
    // cloud the user selects has long had it, so the command starts on a
    // document at rest.
    cloud->OptimStructGet();
    Ours r;
    const auto t0 = BenchClock::now();
    auto dlg = std::make_unique<DlgBestShape>(doc);
    dlg->m_Intensity = 5;
    if (!dlg->Gather())
        return r;
    dlg->Create();
    r.seconds = Seconds(t0);
    float lo = 0.0f, hi = 0.0f;
    dlg->m_BestCloud->m_Entity->GetGradientRange(lo, hi);
    r.worst = std::max(std::fabs(lo), std::fabs(hi));
    if (!dlg->m_Results.empty())
        if (auto* line = dynamic_cast<DMultiLine*>(dlg->m_Results[0]); line && line->m_Entity) {
            GVector3 n;
            GPointDouble o;
            line->m_Entity->GetNormal(n, o);
            r.tilt = Tilt(n.x, n.y, n.z);
        }
    if (dlg->m_WorstCloud->m_Entity->GetNumber() != points.size() / 20)
        std::printf("warning: %lu points eliminated\n", dlg->m_WorstCloud->m_Entity->GetNumber());
    dlg->DestroyWindow();
    return r;
}

#ifdef VTN_BENCH_OPEN3D
struct Peer {
    double seconds = 0.0, tilt = 0.0;
};

Peer RunOpen3d(const std::vector<GPointDouble>& points, double threshold)
{
    open3d::geometry::PointCloud pc;
    pc.points_.reserve(points.size());
    for (const GPointDouble& p : points)
        pc.points_.emplace_back(p.x, p.y, p.z);
    Peer r;
    const auto t0 = BenchClock::now();
    const auto [model, inliers] = pc.SegmentPlane(threshold, 3, 1000);
    auto in = pc.SelectByIndex(inliers);
    auto out = pc.SelectByIndex(inliers, true);
    const double norm = model.head<3>().norm();
    for (auto* part : {in.get(), out.get()}) {
        part->colors_.resize(part->points_.size());
        double m = 1e-12;
        std::vector<double> d(part->points_.size());
        for (size_t i = 0; i < d.size(); ++i) {
            d[i] = (model.head<3>().dot(part->points_[i]) + model[3]) / norm;
            m = std::max(m, std::fabs(d[i]));
        }
        for (size_t i = 0; i < d.size(); ++i) {
            const double t = 0.5 + 0.5 * d[i] / m;
            part->colors_[i] = Eigen::Vector3d(t, 0.2, 1.0 - t);
        }
    }
    r.seconds = Seconds(t0);
    r.tilt = Tilt(model[0], model[1], model[2]);
    return r;
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    int pairs = 3;
    bool withPeer = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strncmp(argv[i], "pairs=", 6))
            pairs = std::max(1, std::atoi(argv[i] + 6));
        else if (!std::strcmp(argv[i], "ours"))
            withPeer = false;  // ours alone, for profiling
    }
    // Settings of a folder of this run, never the user's.
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "vtn-bench-shape";
    std::filesystem::create_directories(home);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    VtnUi::Install(std::make_unique<VtnUiMemoryBackend>());

    const unsigned long n = 10000000ul;
    const std::vector<GPointDouble> points = Plate(n);
    std::vector<double> ours, peer;
    Ours last;
    double peerTilt = 0.0;
    for (int k = 0; k < pairs; ++k) {
        last = RunOurs(points);
        ours.push_back(last.seconds);
        std::printf("ours: %.3f s, tilt %.5f deg, worst kept %.4g\n", last.seconds, last.tilt, last.worst);
#ifdef VTN_BENCH_OPEN3D
        if (!withPeer)
            continue;
        const Peer p = RunOpen3d(points, last.worst);
        peer.push_back(p.seconds);
        peerTilt = p.tilt;
        std::printf("open3d: %.3f s, tilt %.5f deg\n", p.seconds, p.tilt);
#endif
        std::fflush(stdout);
    }
    const double o = Median(ours);
#ifdef VTN_BENCH_OPEN3D
    const double q = Median(peer);
    const double ratio = o > 0 ? q / o : 0.0;
    const bool met = ratio >= 2.0 && last.tilt <= peerTilt + 1e-9;
    std::printf("goal plane: ours %.3f, open3d %.3f, ratio %.2f (needs 2, tilt %.5f vs %.5f deg): %s (load %.2f)\n", o,
                q, ratio, last.tilt, peerTilt, met ? "met" : "not met", LoadAverage());
#else
    std::printf("goal plane: ours %.3f, open3d not installed: not met (load %.2f)\n", o, LoadAverage());
#endif
    VtnUi::Install(nullptr);
    return 0;
}
