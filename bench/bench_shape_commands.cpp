// The best shape command's plane and cylinder pages end to end, headless on
// a document in memory, against Open3D's RANSAC plane segmentation
// (libopen3d-dev) and PCL's cylinder segmentation from normals (libpcl-dev),
// benchmark only.
// Plane: the points gathered from the selected cloud, the fit with 5 % of
// the points left out, the kept and eliminated clouds coloured by signed
// deviation (what the dialog does when it opens on the plane page with the
// slider at 5), on 10,000,000 points of a gently wavy plate with 2 %
// outliers. Open3D: segment_plane at our worst kept distance with 1,000
// iterations, then its inliers and outliers as two clouds coloured by
// signed distance.
// Cylinder: the gathering and the cylinder tab chosen (its fit at 5 % and
// the coloured clouds; the plane fit of the dialog's opening is not timed),
// on 2,000,000 points of an oblique cylinder of radius 10 with 2 %
// outliers. PCL: the normals (12 neighbours, on every processor) and
// SACSegmentationFromNormals' cylinder at our worst kept distance (1,000
// iterations, coefficients optimised), its inliers and outliers coloured by
// signed distance.
// Ours and the peer alternate; medians are kept. The search structure the
// insertion of a cloud builds is done before the timing starts.
//   bench_shape_commands [quick | cylinder] [pairs=3] [ours]
// quick runs the plane goal alone, cylinder the cylinder goal alone; ours
// leaves the peers out (profiling).
// Each goal ends in one line
//   goal <name>: ours <s>, <peer> <s>, ratio <r> (needs 2, ...): met|not met (load <l>)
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
#ifdef VTN_BENCH_PCL
#include <pcl/ModelCoefficients.h>
#include <pcl/features/normal_3d_omp.h>
#include <pcl/filters/extract_indices.h>
#include <pcl/point_cloud.h>
#include <pcl/point_types.h>
#include <pcl/search/kdtree.h>
#include <pcl/segmentation/sac_segmentation.h>
#endif

#include "app/commands/alignment/DlgBestCylinderTab.h"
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

// The points as the document's selected cloud. The insertion builds the
// cloud's search structure on the workers; a cloud the user selects has
// long had it, so the command starts on a document at rest.
GCloud* InsertSelectedCloud(DCompTree& doc, const std::vector<GPointDouble>& points)
{
    auto* cloud = new GCloud(0);
    for (const GPointDouble& p : points)
        cloud->AddPointInMemory(p);
    auto* comp = new DCloud(cloud);
    doc.CompInsert(comp, 0, doc.m_GroupCloud, 0);
    doc.SelectionInsert(comp);
    cloud->OptimStructGet();
    return cloud;
}

struct Ours {
    double seconds = 0.0, tilt = 0.0;
    float worst = 0.0f;
};

Ours RunOurs(const std::vector<GPointDouble>& points)
{
    DCompTree doc;
    InsertSelectedCloud(doc, points);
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

// The cylinder: radius 10, length 60, its axis along (1, 0.5, 2) through
// (20, -10, 5); noise 0.01 across the surface, one point in fifty moved
// by up to 3 off it.
constexpr double kRadius = 10.0;

std::vector<GPointDouble> Cylinder(unsigned long n)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0.0, 1.0), out(-3.0, 3.0);
    std::normal_distribution<double> noise(0.0, 0.01);
    GVector3 axis(1.0, 0.5, 2.0);
    axis.SetNormed();
    GVector3 e1 = GVector3(0, 1, 0) ^ axis;
    e1.SetNormed();
    const GVector3 e2 = axis ^ e1;
    const GPointDouble centre(20.0, -10.0, 5.0);
    std::vector<GPointDouble> p;
    p.reserve(n);
    for (unsigned long i = 0; i < n; ++i) {
        const double a = 6.283185307179586 * u(rng), t = (u(rng) - 0.5) * 60.0;
        double r = kRadius + noise(rng);
        if (i % 50 == 49)
            r += out(rng);
        p.push_back(centre + e1 * (r * std::cos(a)) + e2 * (r * std::sin(a)) + axis * t);
    }
    return p;
}

struct OursCylinder {
    double seconds = 0.0, radius = 0.0;
    float worst = 0.0f;
};

OursCylinder RunOursCylinder(const std::vector<GPointDouble>& points)
{
    DCompTree doc;
    InsertSelectedCloud(doc, points);
    OursCylinder r;
    auto dlg = std::make_unique<DlgBestShape>(doc);
    dlg->m_Intensity = 5;
    auto t0 = BenchClock::now();
    if (!dlg->Gather())
        return r;
    r.seconds = Seconds(t0);
    dlg->Create();
    t0 = BenchClock::now();
    dlg->Tabs().SelectTab(DlgBestShape::PageCylinder);
    r.seconds += Seconds(t0);
    auto* page = static_cast<DlgBestCylinderTab*>(dlg->Page(DlgBestShape::PageCylinder));
    if (!page->m_FittedRadius.empty() && !dlg->m_Results.empty())
        r.radius = page->m_FittedRadius[0];
    float lo = 0.0f, hi = 0.0f;
    dlg->m_BestCloud->m_Entity->GetGradientRange(lo, hi);
    r.worst = std::max(std::fabs(lo), std::fabs(hi));
    dlg->DestroyWindow();
    return r;
}

#ifdef VTN_BENCH_PCL
struct PeerCylinder {
    double seconds = 0.0, radius = 0.0;
};

PeerCylinder RunPcl(const std::vector<GPointDouble>& points, double threshold)
{
    pcl::PointCloud<pcl::PointXYZ>::Ptr cloud(new pcl::PointCloud<pcl::PointXYZ>);
    cloud->reserve(points.size());
    for (const GPointDouble& p : points)
        cloud->push_back(pcl::PointXYZ(float(p.x), float(p.y), float(p.z)));
    PeerCylinder r;
    const auto t0 = BenchClock::now();
    pcl::NormalEstimationOMP<pcl::PointXYZ, pcl::Normal> ne;
    pcl::search::KdTree<pcl::PointXYZ>::Ptr tree(new pcl::search::KdTree<pcl::PointXYZ>);
    pcl::PointCloud<pcl::Normal>::Ptr normals(new pcl::PointCloud<pcl::Normal>);
    ne.setSearchMethod(tree);
    ne.setInputCloud(cloud);
    ne.setKSearch(12);
    ne.compute(*normals);
    pcl::SACSegmentationFromNormals<pcl::PointXYZ, pcl::Normal> seg;
    seg.setOptimizeCoefficients(true);
    seg.setModelType(pcl::SACMODEL_CYLINDER);
    seg.setMethodType(pcl::SAC_RANSAC);
    seg.setNormalDistanceWeight(0.1);
    seg.setMaxIterations(1000);
    seg.setDistanceThreshold(threshold);
    seg.setRadiusLimits(0, 2 * kRadius);
    seg.setInputCloud(cloud);
    seg.setInputNormals(normals);
    pcl::PointIndices::Ptr inliers(new pcl::PointIndices);
    pcl::ModelCoefficients coefficients;
    seg.segment(*inliers, coefficients);
    if (coefficients.values.size() != 7)
        return r;
    const auto& c = coefficients.values;
    const Eigen::Vector3f base(c[0], c[1], c[2]), axis = Eigen::Vector3f(c[3], c[4], c[5]).normalized();
    const float radius = c[6];
    pcl::ExtractIndices<pcl::PointXYZ> extract;
    extract.setInputCloud(cloud);
    extract.setIndices(inliers);
    pcl::PointCloud<pcl::PointXYZ> in, out;
    extract.setNegative(false);
    extract.filter(in);
    extract.setNegative(true);
    extract.filter(out);
    for (auto* part : {&in, &out}) {
        pcl::PointCloud<pcl::PointXYZRGB> coloured;
        coloured.resize(part->size());
        std::vector<float> d(part->size());
        float m = 1e-12f;
        for (std::size_t i = 0; i < d.size(); ++i) {
            const Eigen::Vector3f v = (*part)[i].getVector3fMap() - base;
            d[i] = (v - axis * axis.dot(v)).norm() - radius;
            m = std::max(m, std::fabs(d[i]));
        }
        for (std::size_t i = 0; i < d.size(); ++i) {
            auto& q = coloured[i];
            q.x = (*part)[i].x;
            q.y = (*part)[i].y;
            q.z = (*part)[i].z;
            const float t = 0.5f + 0.5f * d[i] / m;
            q.r = static_cast<uint8_t>(255 * t);
            q.g = 51;
            q.b = static_cast<uint8_t>(255 * (1 - t));
        }
    }
    r.seconds = Seconds(t0);
    r.radius = radius;
    return r;
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    int pairs = 3;
    bool withPeer = true, quick = false, plane = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "quick"))
            quick = true;
        else if (!std::strcmp(argv[i], "cylinder"))
            plane = false;
        else if (!std::strncmp(argv[i], "pairs=", 6))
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

    if (plane) {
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
    }
    if (!quick) {
        const std::vector<GPointDouble> tube = Cylinder(2000000ul);
        std::vector<double> oursCyl, peerCyl;
        OursCylinder lastCyl;
        double peerError = 0.0;
        for (int k = 0; k < pairs; ++k) {
            lastCyl = RunOursCylinder(tube);
            oursCyl.push_back(lastCyl.seconds);
            std::printf("ours cylinder: %.3f s, radius %.5f, worst kept %.4g\n", lastCyl.seconds, lastCyl.radius,
                        lastCyl.worst);
#ifdef VTN_BENCH_PCL
            if (withPeer) {
                const PeerCylinder p = RunPcl(tube, lastCyl.worst);
                peerCyl.push_back(p.seconds);
                peerError = std::fabs(p.radius - kRadius);
                std::printf("pcl cylinder: %.3f s, radius %.5f\n", p.seconds, p.radius);
            }
#endif
            std::fflush(stdout);
        }
        const double oc = Median(oursCyl), ourError = std::fabs(lastCyl.radius - kRadius);
#ifdef VTN_BENCH_PCL
        const double qc = peerCyl.empty() ? 0.0 : Median(peerCyl);
        const double ratioCyl = oc > 0 ? qc / oc : 0.0;
        const bool metCyl = ratioCyl >= 2.0 && lastCyl.radius > 0.0 && ourError <= peerError;
        std::printf("goal cylinder: ours %.3f, pcl %.3f, ratio %.2f (needs 2, radius error %.5f vs %.5f): %s (load "
                    "%.2f)\n",
                    oc, qc, ratioCyl, ourError, peerError, metCyl ? "met" : "not met", LoadAverage());
#else
        std::printf("goal cylinder: ours %.3f, pcl not installed: not met (load %.2f)\n", oc, LoadAverage());
#endif
    }
    VtnUi::Install(nullptr);
    return 0;
}
