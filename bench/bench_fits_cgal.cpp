// The robust primitive fits against PCL's SACSegmentation (RANSAC with
// optimizeModelCoefficients) and CGAL's Efficient_RANSAC, and the
// circularity against CGAL's exact smallest enclosing annulus.
//   bench_fits_cgal [quick] [pairs=1] [ours] [shape=sphere|cylinder|circle|circularity]
// ours: our fits alone (for profiling), no goal lines; shape: that case only.
// Shapes: a sphere of radius 50, a cylinder of radius 10 and length 100
// (oblique axis), a circle of radius 20 (oblique plane); 1e3, 1e5 and 1e6
// points (quick: 1e6 only), Gaussian noise of 0.2 % of the radius, 5 % and
// 20 % outliers uniform in the box around the shape. Ours leave out exactly
// the outlier count. The peers' normals (the cylinder's for PCL, all of
// CGAL's) are estimated in their timing. CGAL has no circle in space: the
// circle is measured against PCL alone. Ours and the peers alternate, the
// medians kept. The error of a fit is |radius error| + |centre error| (for
// the cylinder the distance of the true axis's middle from the fitted axis
// plus the axis angle times half the length).
// Circularity: lobed rings of 1e2 to 1e5 points against Min_annulus_d
// (exact arithmetic); its width is the difference of the radii of the
// annulus of least difference of squared radii.
// Each goal ends in one line "goal <name>: ours <s>, <peer> <s>, ratio <r>
// (needs <g>): met|not met", the load average beside.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Gmpzf.h>
#include <CGAL/Homogeneous.h>
#include <CGAL/Min_annulus_d.h>
#include <CGAL/Min_sphere_annulus_d_traits_2.h>
#include <CGAL/Shape_detection/Efficient_RANSAC.h>
#include <CGAL/pca_estimate_normals.h>
#include <CGAL/property_map.h>

#ifdef VTN_BENCH_PCL
#include <pcl/ModelCoefficients.h>
#include <pcl/features/normal_3d.h>
#include <pcl/point_cloud.h>
#include <pcl/point_types.h>
#include <pcl/search/kdtree.h>
#include <pcl/segmentation/sac_segmentation.h>
#endif

#include "bench/BenchTiming.h"
#include "core/cloud/GCloud.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

enum class Kind { Sphere, Cylinder, Circle };

// The axis has to be of unit length, because Frame builds its base from it, Sample scales it by
// lengths along the cylinder and Error reads the sine of an angle from a cross product with it.
// The length counts for the cylinder alone and is 0 in the other shapes.
struct Truth {
    Kind kind;
    GPointDouble centre;  // sphere and circle centre, the cylinder's middle
    GVector3 axis;        // unit; circle normal, cylinder axis
    double radius;
    double length;        // cylinder
};

// A fit starts as failed, and Error turns that into a huge value, so a peer that finds nothing
// needs no special case. The axis need not be of unit length here, and it stays unset for a
// sphere.
struct Fit {
    bool ok = false;
    GPointDouble centre;
    GVector3 axis;
    double radius = 0;
};

// Gives two unit vectors that span the plane across n, which must itself be of unit length.
void Frame(const GVector3& n, GVector3& e1, GVector3& e2)
{
    // The helper direction must not be near parallel to n, or the cross product would shrink
    // toward zero and its direction be lost. X serves while |n.x| < 0.9 and Y otherwise. For n =
    // (1, 2, 2) / 3, n.x is 0.33, so X is taken.
    e1 = std::fabs(n.x) < 0.9 ? GVector3(1, 0, 0) ^ n : GVector3(0, 1, 0) ^ n;
    e1.SetNormed();
    e2 = n ^ e1;
}

// Makes n points of which the rounded share are outliers and the rest lie on the shape with noise.
// The seed fixes the generator, so a case gives the same cloud again on the same build.
std::vector<GPointDouble> Sample(const Truth& t, unsigned long n, double outlierShare, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    // The deviation applies to each coordinate, not to the distance from the surface: 0.1 for the
    // sphere of radius 50 and 0.02 for the cylinder of radius 10. Cgal and Pcl derive their inlier
    // distance from the same 0.002.
    std::normal_distribution<double> g(0, 0.002 * t.radius);
    GVector3 e1, e2;
    Frame(t.axis, e1, e2);
    const auto outliers = static_cast<unsigned long>(std::llround(outlierShare * n));
    std::vector<GPointDouble> pts;
    pts.reserve(n);
    // The box is a cube, so its half side follows the larger extent. For the cylinder of radius 10
    // and length 100 this is 50, and the outliers spread 60 to each side of the middle.
    const double half = t.kind == Kind::Cylinder ? std::max(t.radius, t.length / 2) : t.radius;
    for (unsigned long i = 0; i < n; ++i) {
        if (i < outliers) {
            // Outliers uniform in the box around the shape.
            pts.push_back(t.centre + GVector3((2 * u(rng) - 1) * 1.2 * half, (2 * u(rng) - 1) * 1.2 * half,
                                              (2 * u(rng) - 1) * 1.2 * half));
            continue;
        }
        GPointDouble p;
        if (t.kind == Kind::Sphere) {
            // Dividing by the deviation brings the draws back to unit variance. Three independent
            // normal draws, scaled to length 1, give directions spread evenly over the sphere,
            // which three uniform draws would not.
            GVector3 d(g(rng) / (0.002 * t.radius), g(rng) / (0.002 * t.radius), g(rng) / (0.002 * t.radius));
            d.SetNormed();
            p = t.centre + d * t.radius;
        } else {
            const double a = 2 * Pi * u(rng);
            p = t.centre + e1 * (t.radius * std::cos(a)) + e2 * (t.radius * std::sin(a));
            // The offset along the axis runs from minus half to plus half the length, so the
            // centre stays the cylinder's middle, as Error takes it to be.
            if (t.kind == Kind::Cylinder)
                p = p + t.axis * ((u(rng) - 0.5) * t.length);
        }
        pts.push_back(p + GVector3(g(rng), g(rng), g(rng)));
    }
    // The outliers were all made first. Shuffling keeps a method that depends on the order of the
    // points from gaining or losing by that.
    std::shuffle(pts.begin(), pts.end(), rng);
    return pts;
}

// Returns one length that sums the radius and position errors, so fits of a shape can be compared
// directly. A failed fit gives 1e30, which any real fit beats. The tilt of a circle's plane is not
// part of the sum.
double Error(const Truth& t, const Fit& f)
{
    if (!f.ok)
        return 1e30;
    double e = std::fabs(f.radius - t.radius);
    if (t.kind == Kind::Cylinder) {
        GVector3 a = f.axis;
        a.SetNormed();
        const GVector3 v = t.centre - f.centre;
        // With a of unit length this is the part of v along the fitted axis. Taking its square
        // from that of v leaves the squared distance to the axis, and the clamp at zero keeps a
        // rounding error from reaching the square root.
        const double along = v * a;
        e += std::sqrt(std::max(0.0, v.SquareNorm() - along * along));
        // The norm of the cross product is the sine of the angle, so an axis pointing the other
        // way counts as equal. The clamp to 1 keeps asin within its domain. A tilt of 0.001 rad on
        // a length of 100 adds 0.05.
        e += std::asin(std::min(1.0, (a ^ t.axis).Norm())) * t.length / 2;
    } else {
        e += GPointDouble::Distance(t.centre, f.centre);
    }
    return e;
}

// Runs the fit for the shape on the whole cloud, count being the number of points to leave out. A
// return of 0 is the only answer taken as success.
Fit Ours(const Truth& t, GCloud& cloud, unsigned long count)
{
    Fit f;
    float mx = 0, rms = 0;
    if (t.kind == Kind::Sphere) {
        f.ok = cloud.BestSphere(count, f.centre, f.radius, 0, mx, rms, nullptr, nullptr, nullptr) == 0;
    } else if (t.kind == Kind::Circle) {
        f.ok = cloud.BestCircle(count, f.centre, f.axis, f.radius, 0, false, mx, rms, nullptr, nullptr, nullptr) == 0;
    } else {
        GPointDouble a, b;
        f.ok = cloud.BestCylinder(count, 0, a, b, f.radius, mx, rms, nullptr, nullptr, nullptr) == 0;
        // The cylinder comes back as two points on its axis. Their midpoint and difference bring
        // it to the form that Error expects, and Error scales the axis to length 1 itself.
        f.centre = GPointDouble((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
        f.axis = b - a;
    }
    return f;
}

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using PN = std::pair<K::Point_3, K::Vector_3>;
using PwnVector = std::vector<PN>;
using PointMap = CGAL::First_of_pair_property_map<PN>;
using NormalMap = CGAL::Second_of_pair_property_map<PN>;
using RansacTraits = CGAL::Shape_detection::Efficient_RANSAC_traits<K, PwnVector, PointMap, NormalMap>;
using Ransac = CGAL::Shape_detection::Efficient_RANSAC<RansacTraits>;

// The caller must not pass a circle, as everything but a sphere is searched for as a cylinder.
// Copying the points and estimating the normals happen in here, so both fall within the measured
// time.
Fit Cgal(const Truth& t, const std::vector<GPointDouble>& pts)
{
    PwnVector pwn;
    pwn.reserve(pts.size());
    for (const GPointDouble& p : pts)
        pwn.emplace_back(K::Point_3(p.x, p.y, p.z), K::Vector_3(0, 0, 0));
    CGAL::pca_estimate_normals<CGAL::Sequential_tag>(
        pwn, 12, CGAL::parameters::point_map(PointMap()).normal_map(NormalMap()));
    Ransac ransac;
    ransac.set_input(pwn);
    if (t.kind == Kind::Sphere)
        ransac.add_shape_factory<CGAL::Shape_detection::Sphere<RansacTraits>>();
    else
        ransac.add_shape_factory<CGAL::Shape_detection::Cylinder<RansacTraits>>();
    Ransac::Parameters params;
    params.probability = 0.01;
    // A shape needs at least 2 % of the points: 20 of 1,000, or 20,000 of a million.
    params.min_points = pts.size() / 50;
    // Three deviations, widened by the square root of 3 because the noise acts on three
    // coordinates: about 0.52 for the sphere of radius 50.
    params.epsilon = 3 * 0.002 * t.radius * std::sqrt(3.0);
    const double area = t.kind == Kind::Sphere ? 4 * Pi * t.radius * t.radius : 2 * Pi * t.radius * t.length;
    // The root of area over points is the mean spacing on the surface, and ten times that joins
    // neighbours into one cluster. The sphere of radius 50 with a million points has a spacing of
    // about 0.18, so the value is about 1.8.
    params.cluster_epsilon = 10 * std::sqrt(area / pts.size());
    // This is a cosine: a point's normal may turn from the shape's by up to about 37 degrees.
    params.normal_threshold = 0.8;
    ransac.detect(params);
    // The shape holding most points (a large cloud may come out in pieces).
    Fit f;
    std::size_t most = 0;
    for (const auto& s : ransac.shapes()) {
        const std::size_t held = s->indices_of_assigned_points().size();
        if (held <= most)
            continue;
        if (auto* sp = dynamic_cast<CGAL::Shape_detection::Sphere<RansacTraits>*>(s.get())) {
            most = held;
            f.ok = true;
            f.centre = GPointDouble(sp->center().x(), sp->center().y(), sp->center().z());
            f.radius = sp->radius();
        } else if (auto* cy = dynamic_cast<CGAL::Shape_detection::Cylinder<RansacTraits>*>(s.get())) {
            most = held;
            f.ok = true;
            const K::Line_3 line = cy->axis();
            const K::Point_3 p = line.point(0);
            const K::Vector_3 d = line.to_vector();
            // Any point on the axis will do as the centre, since Error measures only the distance
            // across the axis for a cylinder.
            f.centre = GPointDouble(p.x(), p.y(), p.z());
            f.axis = GVector3(d.x(), d.y(), d.z());
            f.radius = cy->radius();
        }
    }
    return f;
}

#ifdef VTN_BENCH_PCL
// Fits with PCL in single precision, the point type's own. The inlier threshold equals the epsilon
// given to CGAL, so both peers accept points at the same distance.
Fit Pcl(const Truth& t, const std::vector<GPointDouble>& pts)
{
    pcl::PointCloud<pcl::PointXYZ>::Ptr cloud(new pcl::PointCloud<pcl::PointXYZ>);
    cloud->reserve(pts.size());
    for (const GPointDouble& p : pts)
        cloud->push_back(pcl::PointXYZ(float(p.x), float(p.y), float(p.z)));
    pcl::ModelCoefficients coefficients;
    pcl::PointIndices inliers;
    const double threshold = 3 * 0.002 * t.radius * std::sqrt(3.0);
    Fit f;
    if (t.kind == Kind::Cylinder) {
        pcl::NormalEstimation<pcl::PointXYZ, pcl::Normal> ne;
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
        seg.setMaxIterations(10000);
        seg.setDistanceThreshold(threshold);
        // The search is told the true size roughly: radii up to twice the real one are allowed, so
        // 20 for the cylinder of radius 10.
        seg.setRadiusLimits(0, 2 * t.radius);
        seg.setInputCloud(cloud);
        seg.setInputNormals(normals);
        seg.segment(inliers, coefficients);
        // A cylinder model has seven values: a point on the axis, the direction and the radius.
        // When no model is found the count differs and the fit stays failed.
        if (coefficients.values.size() == 7) {
            const auto& c = coefficients.values;
            f.ok = true;
            f.centre = GPointDouble(c[0], c[1], c[2]);
            f.axis = GVector3(c[3], c[4], c[5]);
            f.radius = c[6];
        }
        return f;
    }
    pcl::SACSegmentation<pcl::PointXYZ> seg;
    seg.setOptimizeCoefficients(true);
    seg.setModelType(t.kind == Kind::Sphere ? pcl::SACMODEL_SPHERE : pcl::SACMODEL_CIRCLE3D);
    seg.setMethodType(pcl::SAC_RANSAC);
    seg.setMaxIterations(10000);
    seg.setDistanceThreshold(threshold);
    seg.setInputCloud(cloud);
    seg.segment(inliers, coefficients);
    const auto& c = coefficients.values;
    // A sphere gives four values, the centre and the radius. A circle in space gives seven, the
    // last three being its normal.
    if (c.size() >= 4) {
        f.ok = true;
        f.centre = GPointDouble(c[0], c[1], c[2]);
        f.radius = c[3];
        if (c.size() >= 7)
            f.axis = GVector3(c[4], c[5], c[6]);
    }
    return f;
}
#endif

int g_Met = 0, g_Goals = 0;
bool g_OursOnly = false;
std::string g_Shape;

// Counts and prints one goal. The ratio is the peer's time over ours, so 0.5 s against 1.2 s gives
// 2.4 and meets a need of 2. Speed alone is not enough: alsoOk carries the accuracy condition. A
// time of zero for ours gives ratio 0 and so a goal not met.
void Goal(const std::string& name, double ours, const char* peer, double theirs, double needs, bool alsoOk)
{
    const double ratio = ours > 0 ? theirs / ours : 0.0;
    const bool met = ratio >= needs && alsoOk;
    ++g_Goals;
    g_Met += met;
    std::printf("goal %s: ours %.4f, %s %.4f, ratio %.2f (needs %g%s): %s, load %.2f\n", name.c_str(), ours, peer,
                theirs, ratio, needs, alsoOk ? "" : ", ours failed or less exact", met ? "met" : "not met",
                LoadAverage());
}

const char* KindName(Kind k)
{
    return k == Kind::Sphere ? "sphere" : k == Kind::Cylinder ? "cylinder" : "circle";
}

void RunFits(const std::vector<unsigned long>& sizes, int pairs)
{
    GVector3 oblique(1, 2, 2);
    oblique.SetNormed();
    const Truth shapes[] = {
        {Kind::Sphere, GPointDouble(10, -20, 30), GVector3(0, 0, 1), 50, 0},
        {Kind::Cylinder, GPointDouble(5, 7, -3), oblique, 10, 100},
        {Kind::Circle, GPointDouble(-4, 2, 8), oblique, 20, 0},
    };
    for (const Truth& t : shapes)
        for (unsigned long n : sizes) {
            if (!g_Shape.empty() && g_Shape != KindName(t.kind))
                continue;
            for (double share : {0.05, 0.20}) {
                const std::vector<GPointDouble> pts = Sample(t, n, share, 7);
                // This must round as Sample does, so that our fit leaves out exactly as many
                // points as there are outliers: 50 for 5 % of 1,000.
                const auto count = static_cast<unsigned long>(std::llround(share * n));
                GCloud cloud;
                for (const GPointDouble& p : pts)
                    cloud.AddPointInMemory(p);
                std::vector<double> ours, pcl, cgal;
                // Each pair overwrites these, so the errors printed belong to the last pair while
                // the times are medians over all pairs.
                Fit fo, fp, fc;
                for (int k = 0; k < pairs; ++k) {
                    auto start = BenchClock::now();
                    fo = Ours(t, cloud, count);
                    ours.push_back(Seconds(start));
                    if (g_OursOnly)
                        continue;
#ifdef VTN_BENCH_PCL
                    start = BenchClock::now();
                    fp = Pcl(t, pts);
                    pcl.push_back(Seconds(start));
#endif
                    if (t.kind != Kind::Circle) {
                        start = BenchClock::now();
                        fc = Cgal(t, pts);
                        cgal.push_back(Seconds(start));
                    }
                }
                const double eo = Error(t, fo), ep = Error(t, fp), ec = Error(t, fc);
                std::printf("%s, %lu points, %.0f %% outliers: ours %.4f s error %.3g", KindName(t.kind), n,
                            100 * share, Median(ours), eo);
                if (g_OursOnly) {
                    std::printf("; load %.2f\n", LoadAverage());
                    continue;
                }
#ifdef VTN_BENCH_PCL
                std::printf("; PCL %.4f s error %.3g", Median(pcl), ep);
#endif
                if (t.kind != Kind::Circle)
                    std::printf("; CGAL %.4f s error %.3g", Median(cgal), ec);
                std::printf("; load %.2f\n", LoadAverage());
                std::fflush(stdout);
                if (n >= 1000000) {
                    const std::string name = std::string(KindName(t.kind)) + "_1e6_" +
                                             std::to_string(static_cast<int>(100 * share)) + "pct";
#ifdef VTN_BENCH_PCL
                    // If the peer failed its error is 1e30, so the accuracy condition then rests
                    // on our own fit having succeeded.
                    Goal(name + "_pcl", Median(ours), "PCL", Median(pcl), 2.0, fo.ok && eo <= ep);
#endif
                    if (t.kind != Kind::Circle)
                        Goal(name + "_cgal", Median(ours), "CGAL", Median(cgal), 2.0, fo.ok && eo <= ec);
                }
            }
        }
}

void RunCircularity(const std::vector<unsigned long>& sizes, int pairs)
{
    using HK = CGAL::Homogeneous<double>;
    using Traits = CGAL::Min_sphere_annulus_d_traits_2<HK, CGAL::Gmpzf, double>;
    for (unsigned long n : sizes) {
        // Seeding with the size gives each size its own ring, the same one in every run.
        std::mt19937 rng(static_cast<unsigned>(n));
        std::uniform_real_distribution<double> u(0, 1);
        GCloud cloud;
        std::vector<HK::Point_2> pts;
        double amp[5], phase[5];
        for (int k = 0; k < 5; ++k) {
            amp[k] = 0.02 * u(rng);
            phase[k] = 2 * Pi * u(rng);
        }
        for (unsigned long i = 0; i < n; ++i) {
            const double a = 2 * Pi * u(rng);
            double r = 20;
            // The lobes number 2 to 6 around the ring. One lobe is left out because a small one is
            // nearly a shift of the centre, which a circularity fit would absorb. Each amplitude
            // is below 0.02, so the radius stays within 0.1 of 20.
            for (int k = 0; k < 5; ++k)
                r += amp[k] * std::cos((k + 2) * a + phase[k]);
            cloud.AddPointInMemory(GPointDouble(3 + r * std::cos(a), -1 + r * std::sin(a), 0));
        }
        for (unsigned long i = 0; i < n; ++i) {
            // The points are read back from the cloud, so that the peer works on the coordinates
            // the cloud gives out.
            const GPointDouble p = cloud.GetPoint(i);
            pts.emplace_back(p.x, p.y);
        }
        std::vector<double> ours, theirs;
        double zone = 0, exact = 0;
        for (int k = 0; k < pairs; ++k) {
            auto start = BenchClock::now();
            GPointDouble centre;
            GVector3 axis;
            double v[4];
            cloud.BestCircularity(centre, axis, v, 0, nullptr, nullptr);
            ours.push_back(Seconds(start));
            zone = v[0];
            if (g_OursOnly)
                continue;
            start = BenchClock::now();
            CGAL::Min_annulus_d<Traits> annulus(pts.begin(), pts.end());
            // Both squared radii are exact fractions over this one denominator, so each is divided
            // by it before the root is taken.
            const double d = CGAL::to_double(annulus.squared_radii_denominator());
            exact = std::sqrt(CGAL::to_double(annulus.squared_outer_radius_numerator()) / d) -
                    std::sqrt(CGAL::to_double(annulus.squared_inner_radius_numerator()) / d);
            theirs.push_back(Seconds(start));
        }
        if (g_OursOnly) {
            std::printf("circularity, %lu points: ours %.5f s zone %.6f, load %.2f\n", n, Median(ours), zone,
                        LoadAverage());
            continue;
        }
        std::printf("circularity, %lu points: ours %.5f s zone %.6f, CGAL Min_annulus_d %.5f s width %.6f, "
                    "zone / width %.6f, load %.2f\n",
                    n, Median(ours), zone, Median(theirs), exact, zone / exact, LoadAverage());
        // Speed must be tenfold, and our zone may exceed the peer's width by at most 0.1 %. That
        // annulus is least in squared radii and not in width, so a zone slightly below its width
        // is possible.
        Goal("circularity_" + std::to_string(n), Median(ours), "Min_annulus_d", Median(theirs), 10.0,
             zone <= 1.001 * exact);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    bool quick = false;
    int pairs = 1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "quick"))
            quick = true;
        else if (!std::strncmp(argv[i], "pairs=", 6))
            pairs = std::max(1, std::atoi(argv[i] + 6));
        else if (!std::strcmp(argv[i], "ours"))
            g_OursOnly = true;
        else if (!std::strncmp(argv[i], "shape=", 6))
            g_Shape = argv[i] + 6;
    }
#ifndef VTN_BENCH_PCL
    std::printf("PCL not installed: the fits are compared with CGAL alone\n");
#endif
    // With shape=circularity no shape name matches, so this call goes through its loops without
    // fitting anything.
    RunFits(quick ? std::vector<unsigned long>{1000000} : std::vector<unsigned long>{1000, 100000, 1000000}, pairs);
    if (!g_Shape.empty() && g_Shape != "circularity")
        return 0;
    RunCircularity(quick ? std::vector<unsigned long>{100000} : std::vector<unsigned long>{100, 1000, 10000, 100000},
                   pairs);
    // The exit code stays 0 whether or not the goals are met, so a script has to read the goal
    // lines.
    std::printf("%d of %d goals met\n", g_Met, g_Goals);
    return 0;
}
