// The border and fictive lines of the feature line tool on a filleted box
// edge of about a million triangles: our engine's Prepare plus Compute from
// a 2,000-point feature line along the fillet (one step per two points, the
// tool's count; variable width at 50 %), against CGAL's region growing on
// planes (Shape_detection, seeds sorted by their plane fit), whose two
// flank regions give the fictive edge where their fitted planes meet and
// the border lines along their boundaries toward the fillet. Each side's
// largest deviation from the analytic lines (the tangency lines and the
// sharp edge) is printed; ours and CGAL alternate, one line per pair with
// the load average, then the goal: 2 times faster at no larger deviation.
// The curvature the tool computes before its first step is timed apart.
//   bench_feature_lines_cgal [quick] [pairs=3]
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Shape_detection/Region_growing/Region_growing.h>
#include <CGAL/Shape_detection/Region_growing/Region_growing_on_polygon_mesh.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/linear_least_squares_fitting_3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "app/commands/sections/VtnBorderFictive.h"
#include "bench/BenchTiming.h"
#include "core/mesh/GPolyhedron.h"
#include "core/runtime/TableSimple.h"
#include "scene/components/DMultiLine.h"
#include "tests/app/commands/sections/FilletedBox.h"

namespace {

typedef CGAL::Exact_predicates_inexact_constructions_kernel K;
typedef CGAL::Surface_mesh<K::Point_3> Mesh;
typedef Mesh::Face_range Faces;
namespace RG = CGAL::Shape_detection::Polygon_mesh;
typedef RG::One_ring_neighbor_query<Mesh> Neighbors;
typedef RG::Least_squares_plane_fit_region<K, Mesh> PlaneRegion;
typedef RG::Least_squares_plane_fit_sorting<K, Mesh, Neighbors> PlaneSorting;
typedef CGAL::Shape_detection::Region_growing<Faces, Neighbors, PlaneRegion, PlaneSorting::Seed_map> Growing;

const double kX0 = 2.0, kX1 = 38.0;  // the feature line's extent along the edge

// Distance of p to the line along x through (y, z).
double Off(double py, double pz, double y, double z) { return std::hypot(py - y, pz - z); }

struct Deviation {
    double border = 0.0, fictive = 0.0;
    double Worst() const { return std::max(border, fictive); }
};

// Ours: the worst distance of the lines' points (inside the line's extent)
// to their analytic lines.
Deviation OursDeviation(const fillet_test::FilletedBox& b, const TableSimpleOf<DMultiLine>& s1,
                        const TableSimpleOf<DMultiLine>& s2, const TableSimpleOf<DMultiLine>& fictive)
{
    Deviation d;
    auto walk = [&](const TableSimpleOf<DMultiLine>& t, auto&& off, double& worst) {
        for (unsigned long k = 0; k < t.m_Count; ++k)
            for (unsigned long j = 0; j < t.GetAt(k)->m_Entity->GetNumber(); ++j) {
                const GPointDouble& p = *t.GetAt(k)->m_Entity->GetElm(j);
                worst = std::max(worst, off(p.y, p.z));
            }
    };
    // Each side follows whichever tangency line is nearer.
    auto border = [&](double y, double z) { return std::min(Off(y, z, -b.r, 0.0), Off(y, z, 0.0, -b.r)); };
    walk(s1, border, d.border);
    walk(s2, border, d.border);
    walk(fictive, [](double y, double z) { return Off(y, z, 0.0, 0.0); }, d.fictive);
    return d;
}

struct CgalResult {
    Deviation deviation;
    size_t regions = 0;
    size_t borderPoints = 0;
};

// CGAL: region growing, the two largest regions as the flanks, their planes
// fitted, the edge where they meet sampled along the line's extent, and the
// boundary vertices of each flank region toward the fillet.
CgalResult RunCgal(const Mesh& mesh, const fillet_test::FilletedBox& b, double maxDistance, double maxAngle)
{
    CgalResult out;
    const Faces faces = mesh.faces();
    Neighbors neighbors(mesh);
    PlaneRegion region(mesh, maxDistance, maxAngle, 100, mesh.points());
    PlaneSorting sorting(mesh, neighbors, mesh.points());
    sorting.sort();
    Growing growing(faces, neighbors, region, sorting.seed_map());
    std::vector<std::vector<std::size_t>> regions;
    growing.detect(std::back_inserter(regions));
    out.regions = regions.size();
    std::sort(regions.begin(), regions.end(), [](const auto& a, const auto& c) { return a.size() > c.size(); });
    if (regions.size() < 2)
        return out;
    std::vector<int> owner(mesh.number_of_faces(), -1);
    K::Plane_3 planes[2];
    for (int r = 0; r < 2; ++r) {
        std::vector<K::Point_3> pts;
        pts.reserve(regions[r].size() * 3);
        for (std::size_t f : regions[r]) {
            owner[f] = r;
            for (auto v : CGAL::vertices_around_face(mesh.halfedge(Mesh::Face_index(static_cast<Mesh::size_type>(f))),
                                                     mesh))
                pts.push_back(mesh.point(v));
        }
        CGAL::linear_least_squares_fitting_3(pts.begin(), pts.end(), planes[r], CGAL::Dimension_tag<0>());
    }
    // The fictive edge.
    auto meet = CGAL::intersection(planes[0], planes[1]);
    if (const K::Line_3* line = meet ? boost::get<K::Line_3>(&*meet) : nullptr) {
        const K::Vector_3 dir = line->to_vector();
        for (int k = 0; k <= 100; ++k) {
            const double x = kX0 + (kX1 - kX0) * k / 100.0;
            if (std::fabs(dir.x()) < 1e-12)
                break;
            const double t = (x - line->point(0).x()) / dir.x();
            const K::Point_3 p = line->point(0) + t * dir;
            out.deviation.fictive = std::max(out.deviation.fictive, Off(p.y(), p.z(), 0.0, 0.0));
        }
    } else {
        out.deviation.fictive = 1e30;
    }
    // Border points: vertices of a flank face across an edge from a face of
    // no flank, inside the line's extent.
    for (auto h : mesh.halfedges()) {
        const auto f = mesh.face(h), g = mesh.face(mesh.opposite(h));
        if (f == Mesh::null_face() || g == Mesh::null_face())
            continue;
        if (owner[f] < 0 || owner[g] >= 0)
            continue;
        for (auto v : {mesh.source(h), mesh.target(h)}) {
            const K::Point_3& p = mesh.point(v);
            if (p.x() < kX0 || p.x() > kX1)
                continue;
            ++out.borderPoints;
            const double off = std::min(Off(p.y(), p.z(), -b.r, 0.0), Off(p.y(), p.z(), 0.0, -b.r));
            out.deviation.border = std::max(out.deviation.border, off);
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv)
{
    const BenchArgs args = ParseBenchArgs(argc, argv);
    const int pairs = args.pairs;

    fillet_test::FilletedBox box;
    box.spacing = 0.055;
    box.arcSegments = static_cast<int>(std::lround(M_PI / 2.0 * box.r / box.spacing));
    topotest::Mesh ours;
    fillet_test::BuildFilletedBox(ours, box, 1.0, false);
    const auto curvatureStart = BenchClock::now();
    char error[256] = {0};
    if (!fillet_test::WriteToolCurvature(*ours.poly, error)) {
        std::fprintf(stderr, "curvature failed: %s\n", error);
        return 1;
    }
    const double curvature = Seconds(curvatureStart);
    const GMultiLine line = fillet_test::MiddleLine(box, kX0, kX1, 2000);

    Mesh cgal;
    {
        std::unordered_map<const GVertex1*, Mesh::Vertex_index> index;
        index.reserve(ours.v.size());
        for (GVertex1* v : ours.v)
            index[v] = cgal.add_vertex(K::Point_3(v->x, v->y, v->z));
        for (GTriangle1* t : ours.t)
            cgal.add_face(index[t->m_Vertex[0]], index[t->m_Vertex[1]], index[t->m_Vertex[2]]);
    }
    std::printf("filleted box: %zu triangles, %zu vertices, fillet radius %.1f; feature line of %lu points\n",
                ours.t.size(), ours.v.size(), box.r, line.GetNumber());
    std::printf("our curvature (computed once before the first step, not in the pair): %.3f s\n", curvature);
    const double maxDistance = 0.02, maxAngle = 2.0;
    std::printf("CGAL region growing: distance %.3f, angle %.1f degrees, at least 100 faces a region\n",
                maxDistance, maxAngle);

    std::vector<double> oursTimes, cgalTimes;
    Deviation oursDev;
    CgalResult cgalResult;
    for (int p = 0; p < pairs; ++p) {
        VtnBorderFictive engine;
        int32_t count = static_cast<int32_t>(line.GetNumber() / 2);
        float mean = 0.0f;
        TableSimpleOf<DMultiLine> s1, s2, fictive;
        const auto start = BenchClock::now();
        const int32_t prepared = engine.Prepare(0, ours.poly, &line, &count, &mean, 0, nullptr);
        const int32_t computed =
            prepared == 0 ? engine.Compute(0, 50.0f, 1, 1, &s1, &s2, &fictive, 0, nullptr) : -1;
        const double t = Seconds(start);
        if (prepared != 0 || computed != 0) {
            std::fprintf(stderr, "ours failed: prepare %d, compute %d: %s\n", prepared, computed,
                         engine.MessageText().c_str());
            return 1;
        }
        oursDev = OursDeviation(box, s1, s2, fictive);
        s1.DeleteAll();
        s2.DeleteAll();
        fictive.DeleteAll();
        oursTimes.push_back(t);

        const auto cgalStart = BenchClock::now();
        cgalResult = RunCgal(cgal, box, maxDistance, maxAngle);
        cgalTimes.push_back(Seconds(cgalStart));
        std::printf("pair %d: ours %.3f s (%d steps), CGAL %.3f s (%zu regions, %zu border points), load %.2f\n", p,
                    t, count, cgalTimes.back(), cgalResult.regions, cgalResult.borderPoints, LoadAverage());
    }
    const double o = Median(oursTimes), c = Median(cgalTimes);
    std::printf("deviation: ours border %.4f fictive %.4f; CGAL border %.4f fictive %.4f\n", oursDev.border,
                oursDev.fictive, cgalResult.deviation.border, cgalResult.deviation.fictive);
    std::printf("with our curvature counted: ours %.3f s, ratio %.2f\n", o + curvature, c / (o + curvature));
    const double ratio = c / o;
    const bool met = ratio >= 2.0 && oursDev.Worst() <= cgalResult.deviation.Worst();
    std::printf("goal border_fictive_lines: ours %.3f, CGAL %.3f, ratio %.2f (needs 2, no larger deviation): %s  "
                "load %.2f\n",
                o, c, ratio, met ? "met" : "not met", LoadAverage());
    return 0;
}
