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
// Goal (type 0): at least twice Open3D's speed at no larger error,
//   goal type0 speed: ours <s>, open3d <s>, ratio <r> (needs 2): met|not met
//   goal type0 error: ours <deg>, open3d <deg>, ratio <r> (needs <= 1): met|not met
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
    Matrix3x4 m;
    m.R.m00 = t(0, 0), m.R.m01 = t(0, 1), m.R.m02 = t(0, 2);
    m.R.m10 = t(1, 0), m.R.m11 = t(1, 1), m.R.m12 = t(1, 2);
    m.R.m20 = t(2, 0), m.R.m21 = t(2, 1), m.R.m22 = t(2, 2);
    m.t = GVector3(t(0, 3), t(1, 3), t(2, 3));
    const Matrix3x4 residual = m * p.motion;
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
    return 0;
}
