// The best fit of two scans (type 0) against Open3D's point-to-plane ICP
// (registration_icp coarse to fine at 0.1, 0.03 and 0.01 x the extent,
// libopen3d-dev, benchmark only) from one start: seven
// views of a procedural surface (200,000 points each, 30 to 70 % overlap
// with the reference view, noise 2e-4 x the extent, start errors of 5 to 10
// degrees and 2 to 5 % of the extent), and two views of CGAL's hippo1
// points when ./test.sh has unpacked them. Both sides start from the raw
// points (their preparation, normals included, is timed), runs alternate
// ours / peer, each time is the best of the rounds.
//
//   bench_bestfit [quick]     quick: three views of 50,000 points, one round
//
// Then (not with quick) type 1 on a ring of eight disc views (200,000
// points each, start errors as above) against Open3D's multiway
// registration (pairwise ICP, pose graph, global optimisation).
//
// Goal (type 0): at least twice Open3D's speed at no larger error,
//   goal type0 speed: ours <s>, open3d <s>, ratio <r> (needs 2): met|not met
//   goal type0 error: ours <deg>, open3d <deg>, ratio <r> (needs <= 1): met|not met
// and (type 1) half Open3D's time at no larger worst angle on the ring,
//   goal type1 ring: ours <s> <deg>, open3d <s> <deg>, ratio <r> (needs 2 and no larger error): met|not met
// with the load average beside. Without Open3D only our figures print.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#ifdef VTN_BENCH_OPEN3D
#include <open3d/geometry/KDTreeSearchParam.h>
#include <open3d/geometry/PointCloud.h>
#include <open3d/pipelines/registration/GlobalOptimization.h>
#include <open3d/pipelines/registration/PoseGraph.h>
#include <open3d/pipelines/registration/Registration.h>
#include <open3d/pipelines/registration/TransformationEstimation.h>
#endif

#include "core/cloud/GCloud.h"
#include "core/measure/Matrix3x4BestFit.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/TableSimple.h"

namespace {

using Points = std::vector<GPointDouble>;

double Height(double x, double y)
{
    return 0.08 * std::sin(5 * x) * std::cos(4 * y) + 0.05 * std::cos(7 * x + 2 * y) + 0.1 * x * x;
}

Matrix3x4 Motion(const GPointDouble& c, const GVector3& axisIn, double degrees, const GVector3& shift)
{
    Matrix3x4 r;
    GVector3 axis = axisIn;
    axis.SetNormed();
    r.InitRot(c, axis, degrees, 1);
    return Matrix3x4(shift) * r;
}

double AngleDegrees(const Matrix3x4& m)
{
    const double tr = m.R.m00 + m.R.m11 + m.R.m22;
    return std::acos(std::clamp((tr - 1) / 2, -1.0, 1.0)) * 57.29577951308232;
}

// Root mean square displacement of the view's own points under m.
double Rms(const Matrix3x4& m, const Points& points)
{
    double s = 0;
    for (const GPointDouble& p : points)
        s += GPointDouble::DistSquare(m * p, p);
    return std::sqrt(s / double(points.size()));
}

struct Pair {
    std::string name;
    Points reference, view;  // view: moved by motion
    Points viewAtRest;       // the view before the motion
    Matrix3x4 motion;
};

struct Result {
    double seconds = 1e300, angle = 0, rms = 0;
};

double Seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Result Ours(const Pair& p)
{
    const auto start = std::chrono::steady_clock::now();
    TableSimpleOf<GComp> list;
    TableSimpleOf<Matrix3x4> matrices;
    auto* a = new GCloud(0);
    auto* b = new GCloud(0);
    for (const GPointDouble& q : p.reference)
        a->AddPointInMemory(q);
    for (const GPointDouble& q : p.view)
        b->AddPointInMemory(q);
    list.RecordNewElm_I(a);
    list.RecordNewElm_I(b);
    const long r = Matrix3x4::BestFitCompute(list, matrices, 0, 0, 0, nullptr, nullptr, 0, 2, nullptr, 1, nullptr);
    Result out;
    out.seconds = Seconds(start);
    if (r == 0 && matrices.m_Count == 2) {
        const Matrix3x4 residual = *matrices[1] * p.motion;
        out.angle = AngleDegrees(residual);
        out.rms = Rms(residual, p.viewAtRest);
    } else {
        out.angle = out.rms = 1e300;
    }
    matrices.DeleteAll();
    list.Empty();
    delete a;
    delete b;
    return out;
}

#ifdef VTN_BENCH_OPEN3D
Matrix3x4 FromEigen(const Eigen::Matrix4d& t)
{
    Matrix3x4 m;
    m.R.m00 = t(0, 0), m.R.m01 = t(0, 1), m.R.m02 = t(0, 2);
    m.R.m10 = t(1, 0), m.R.m11 = t(1, 1), m.R.m12 = t(1, 2);
    m.R.m20 = t(2, 0), m.R.m21 = t(2, 1), m.R.m22 = t(2, 2);
    m.t = GVector3(t(0, 3), t(1, 3), t(2, 3));
    return m;
}

Result Peer(const Pair& p, double extent)
{
    namespace o3 = open3d;
    const auto start = std::chrono::steady_clock::now();
    o3::geometry::PointCloud target, source;
    for (const GPointDouble& q : p.reference)
        target.points_.emplace_back(q.x, q.y, q.z);
    for (const GPointDouble& q : p.view)
        source.points_.emplace_back(q.x, q.y, q.z);
    target.EstimateNormals(o3::geometry::KDTreeSearchParamHybrid(0.02 * extent, 30));
    // Coarse to fine, as partial overlaps need: a wide correspondence
    // distance reaches from the start, the narrow ones keep the points
    // beyond the overlap from pulling on the fit.
    Eigen::Matrix4d t = Eigen::Matrix4d::Identity();
    for (double distance : {0.1, 0.03, 0.01}) {
        const auto reg = o3::pipelines::registration::RegistrationICP(
            source, target, distance * extent, t, o3::pipelines::registration::TransformationEstimationPointToPlane(),
            o3::pipelines::registration::ICPConvergenceCriteria(1e-8, 1e-8, 100));
        t = reg.transformation_;
    }
    Result out;
    out.seconds = Seconds(start);
    const Matrix3x4 residual = FromEigen(t) * p.motion;
    out.angle = AngleDegrees(residual);
    out.rms = Rms(residual, p.viewAtRest);
    return out;
}
#endif

// Views of the height field over [0, 1] x [0, 1]: the reference holds
// x in [0, 0.6], view k a window shifted so that 30 to 70 % of it overlaps.
std::vector<Pair> Surface(int views, long count, unsigned seed)
{
    std::mt19937 rng(seed);
    const double extent = 1.0, noise = 2e-4 * extent;
    std::normal_distribution<double> un(0.0, noise);
    auto scan = [&](double x0, double x1) {
        std::uniform_real_distribution<double> ux(x0, x1), uy(0.0, 1.0);
        Points p;
        p.reserve(size_t(count));
        for (long i = 0; i < count; ++i) {
            const double x = ux(rng), y = uy(rng);
            p.emplace_back(x + un(rng), y + un(rng), Height(x, y) + un(rng));
        }
        return p;
    };
    const Points reference = scan(0.0, 0.6);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<Pair> pairs;
    for (int k = 0; k < views; ++k) {
        const double overlap = 0.3 + 0.4 * double(k) / std::max(1, views - 1);
        const double x0 = 0.6 - overlap * 0.6;
        Pair p;
        p.name = "surface view " + std::to_string(k + 1);
        p.reference = reference;
        p.viewAtRest = scan(x0, x0 + 0.6);
        const double degrees = 5 + 5 * u(rng), shift = (0.02 + 0.03 * u(rng)) * extent;
        GVector3 dir(u(rng) - 0.5, u(rng) - 0.5, 0.2 * (u(rng) - 0.5));
        dir.SetNormed();
        p.motion = Motion(GPointDouble(x0 + 0.3, 0.5, 0.1), GVector3(u(rng) - 0.5, u(rng) - 0.5, u(rng)), degrees,
                          GVector3(dir.x * shift, dir.y * shift, dir.z * shift));
        for (const GPointDouble& q : p.viewAtRest)
            p.view.push_back(p.motion * q);
        pairs.push_back(std::move(p));
    }
    return pairs;
}

// Two views of CGAL's hippo1 points (x y z nx ny nz doubles), each 80 % of
// the longest axis; none when the file is not unpacked.
std::vector<Pair> Hippo()
{
    namespace fs = std::filesystem;
    for (const fs::path& d : {fs::current_path() / "testdata", fs::current_path().parent_path() / "testdata"}) {
        std::ifstream in(d / "hippo1.ply", std::ios::binary);
        if (!in)
            continue;
        std::string line;
        long count = 0;
        while (std::getline(in, line) && line != "end_header")
            if (line.rfind("element vertex ", 0) == 0)
                count = std::stol(line.substr(15));
        Points all;
        double v[6];
        for (long i = 0; i < count && in.read(reinterpret_cast<char*>(v), sizeof v); ++i)
            all.emplace_back(v[0], v[1], v[2]);
        if (all.empty())
            return {};
        GPointDouble lo = all[0], hi = all[0];
        for (const GPointDouble& p : all) {
            lo = GPointDouble(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = GPointDouble(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        const double extent = GPointDouble::Distance(lo, hi);
        std::mt19937 rng(3);
        std::normal_distribution<double> un(0.0, 2e-4 * extent);
        Pair p;
        p.name = "hippo1 two views";
        const GPointDouble c((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
        p.motion = Motion(c, GVector3(0.3, 1.0, 0.5), 7.0, GVector3(0.02 * extent, 0.02 * extent, 0.0));
        for (const GPointDouble& q : all) {
            const double u = (q.x - lo.x) / (hi.x - lo.x);
            const GPointDouble n(q.x + un(rng), q.y + un(rng), q.z + un(rng));
            if (u <= 0.8)
                p.reference.push_back(n);
            if (u >= 0.2) {
                p.viewAtRest.push_back(n);
                p.view.push_back(p.motion * n);
            }
        }
        return {p};
    }
    return {};
}

// A ring of eight disc-shaped views of the height field (radius 0.62, centres
// on the unit circle, so that each overlaps its two neighbours), each moved
// by its own start error; view 0 stays.
struct Ring {
    std::vector<Points> views;
    std::vector<Matrix3x4> motions;
};

Ring MakeRing(long count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> un(0.0, 2e-4 * 3.24);
    std::uniform_real_distribution<double> u(0.0, 1.0), d(-0.62, 0.62);
    Ring ring;
    for (int k = 0; k < 8; ++k) {
        const double a = k * M_PI / 4, cx = std::cos(a), cy = std::sin(a);
        Matrix3x4 motion;
        if (k > 0) {
            const double degrees = 5 + 5 * u(rng), shift = (0.02 + 0.03 * u(rng)) * 1.24;
            GVector3 dir(u(rng) - 0.5, u(rng) - 0.5, 0.2 * (u(rng) - 0.5));
            dir.SetNormed();
            motion = Motion(GPointDouble(cx, cy, 0.1), GVector3(u(rng) - 0.5, u(rng) - 0.5, u(rng)), degrees,
                            GVector3(dir.x * shift, dir.y * shift, dir.z * shift));
        }
        Points view;
        view.reserve(size_t(count));
        while (long(view.size()) < count) {
            const double dx = d(rng), dy = d(rng);
            if (dx * dx + dy * dy > 0.62 * 0.62)
                continue;
            const double x = cx + dx, y = cy + dy;
            view.push_back(motion * GPointDouble(x + un(rng), y + un(rng), Height(x, y) + un(rng)));
        }
        ring.views.push_back(std::move(view));
        ring.motions.push_back(motion);
    }
    return ring;
}

// The worst residual angle over the views: matrix k times motion k is the
// identity for a perfect registration.
double WorstAngle(const std::vector<Matrix3x4>& matrices, const Ring& ring)
{
    double worst = 0;
    for (size_t k = 1; k < ring.views.size(); ++k)
        worst = std::max(worst, AngleDegrees(matrices[k] * ring.motions[k]));
    return worst;
}

Result OursRing(const Ring& ring)
{
    const auto start = std::chrono::steady_clock::now();
    TableSimpleOf<GComp> list;
    TableSimpleOf<Matrix3x4> matrices;
    std::vector<GCloud*> clouds;
    for (const Points& v : ring.views) {
        auto* c = new GCloud(0);
        for (const GPointDouble& q : v)
            c->AddPointInMemory(q);
        clouds.push_back(c);
        list.RecordNewElm_I(c);
    }
    const long r = Matrix3x4::BestFitCompute(list, matrices, 0, 0, 1, nullptr, nullptr, 0, 2, nullptr, 1, nullptr);
    Result out;
    out.seconds = Seconds(start);
    std::vector<Matrix3x4> m;
    for (unsigned long i = 0; i < matrices.m_Count; ++i)
        m.push_back(*matrices[i]);
    out.angle = r == 0 && m.size() == ring.views.size() ? WorstAngle(m, ring) : 1e300;
    matrices.DeleteAll();
    list.Empty();
    for (GCloud* c : clouds)
        delete c;
    return out;
}

#ifdef VTN_BENCH_OPEN3D
// Open3D's multiway registration: pairwise ICP (coarse to fine) between
// neighbours, odometry along the ring, the closing pair as an uncertain
// edge, then the pose graph's global optimisation.
Result PeerRing(const Ring& ring)
{
    namespace o3 = open3d;
    namespace reg = o3::pipelines::registration;
    const auto start = std::chrono::steady_clock::now();
    const size_t n = ring.views.size();
    std::vector<o3::geometry::PointCloud> clouds(n);
    for (size_t k = 0; k < n; ++k) {
        for (const GPointDouble& q : ring.views[k])
            clouds[k].points_.emplace_back(q.x, q.y, q.z);
        clouds[k].EstimateNormals(o3::geometry::KDTreeSearchParamHybrid(0.02 * 1.24, 30));
    }
    auto pairwise = [&](size_t s, size_t t, Eigen::Matrix6d& info) {
        Eigen::Matrix4d m = Eigen::Matrix4d::Identity();
        for (double distance : {0.1, 0.03, 0.01})
            m = reg::RegistrationICP(clouds[s], clouds[t], distance * 1.24, m,
                                     reg::TransformationEstimationPointToPlane(),
                                     reg::ICPConvergenceCriteria(1e-8, 1e-8, 100))
                    .transformation_;
        info = reg::GetInformationMatrixFromPointClouds(clouds[s], clouds[t], 0.01 * 1.24, m);
        return m;
    };
    reg::PoseGraph graph;
    Eigen::Matrix4d odometry = Eigen::Matrix4d::Identity();
    graph.nodes_.emplace_back(odometry);
    for (size_t s = 0; s + 1 < n; ++s) {
        Eigen::Matrix6d info;
        const Eigen::Matrix4d t = pairwise(s, s + 1, info);
        odometry = t * odometry;
        graph.nodes_.emplace_back(odometry.inverse());
        graph.edges_.emplace_back(int(s), int(s + 1), t, info, false);
    }
    {
        Eigen::Matrix6d info;
        const Eigen::Matrix4d t = pairwise(0, n - 1, info);
        graph.edges_.emplace_back(0, int(n - 1), t, info, true);
    }
    reg::GlobalOptimization(graph, reg::GlobalOptimizationLevenbergMarquardt(),
                            reg::GlobalOptimizationConvergenceCriteria(),
                            reg::GlobalOptimizationOption(0.01 * 1.24, 0.25, 1.0, 0));
    Result out;
    out.seconds = Seconds(start);
    std::vector<Matrix3x4> m;
    for (const auto& node : graph.nodes_)
        m.push_back(FromEigen(node.pose_));
    out.angle = WorstAngle(m, ring);
    return out;
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "quick") == 0;
    const int rounds = quick ? 1 : 2;
    std::vector<Pair> pairs = Surface(quick ? 3 : 7, quick ? 50000 : 200000, 5);
    for (Pair& p : Hippo())
        pairs.push_back(std::move(p));
    double oursTotal = 0, peerTotal = 0, oursWorst = 0, peerWorst = 0;
    bool peer = false;
    for (const Pair& p : pairs) {
        Result ours, other;
        for (int r = 0; r < rounds; ++r) {
            const Result o = Ours(p);
            if (o.seconds < ours.seconds)
                ours = o;
#ifdef VTN_BENCH_OPEN3D
            const Result q = Peer(p, 1.0);
            if (q.seconds < other.seconds)
                other = q;
            peer = true;
#endif
        }
        oursTotal += ours.seconds;
        oursWorst = std::max(oursWorst, ours.angle);
        std::printf("%-18s ours   %8.3f s  %8.4f deg  rms %.2e\n", p.name.c_str(), ours.seconds, ours.angle, ours.rms);
        if (peer) {
            peerTotal += other.seconds;
            peerWorst = std::max(peerWorst, other.angle);
            std::printf("%-18s open3d %8.3f s  %8.4f deg  rms %.2e\n", p.name.c_str(), other.seconds, other.angle,
                        other.rms);
        }
    }
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    if (!peer) {
        std::printf("Open3D not built in: ours %.3f s in all, worst %.4f deg (load %.2f)\n", oursTotal, oursWorst,
                    load[0]);
        return 0;
    }
    const double speed = peerTotal / oursTotal;
    std::printf("goal type0 speed: ours %.3f s, open3d %.3f s, ratio %.2f (needs 2): %s (load %.2f)\n", oursTotal,
                peerTotal, speed, speed >= 2 ? "met" : "not met", load[0]);
    const double error = peerWorst > 0 ? oursWorst / peerWorst : (oursWorst > 0 ? 1e300 : 1.0);
    std::printf("goal type0 error: ours %.4f deg, open3d %.4f deg, ratio %.2f (needs <= 1): %s (load %.2f)\n",
                oursWorst, peerWorst, error, error <= 1 ? "met" : "not met", load[0]);
    if (quick)
        return 0;
#ifdef VTN_BENCH_OPEN3D
    // Type 1 on the ring against the pose graph, alternated.
    const Ring ring = MakeRing(200000, 9);
    Result ours, other;
    for (int r = 0; r < rounds; ++r) {
        const Result o = OursRing(ring);
        if (o.seconds < ours.seconds)
            ours = o;
        const Result q = PeerRing(ring);
        if (q.seconds < other.seconds)
            other = q;
    }
    std::printf("ring of eight      ours   %8.3f s  %8.4f deg worst\n", ours.seconds, ours.angle);
    std::printf("ring of eight      open3d %8.3f s  %8.4f deg worst\n", other.seconds, other.angle);
    getloadavg(load, 3);
    const double time = other.seconds / ours.seconds;
    const bool closure = ours.angle <= other.angle;
    std::printf("goal type1 ring: ours %.3f s %.4f deg, open3d %.3f s %.4f deg, ratio %.2f (needs 2 and no larger "
                "error): %s (load %.2f)\n",
                ours.seconds, ours.angle, other.seconds, other.angle, time, time >= 2 && closure ? "met" : "not met",
                load[0]);
#endif
    return 0;
}
