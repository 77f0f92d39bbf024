// Meshing a terrain along Z with closed constraint polylines, against
// CGAL's constrained Delaunay triangulation with the XY projection traits,
// then the alpha shape of the result against CGAL's Alpha_shape_2. Prints
// time, peak memory and the empty-circle violations of our mesh away from
// the constraints (there must be none).
//   bench_direction_mesh_cgal [points (1000000)] [alternated pairs (3)] [ours|noalpha]
// With "ours" only our mesher runs (for profiling), and nothing is compared;
// with "noalpha" the alpha shapes are left out.
#include <CGAL/Alpha_shape_2.h>
#include <CGAL/Alpha_shape_face_base_2.h>
#include <CGAL/Alpha_shape_vertex_base_2.h>
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Projection_traits_xy_3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchTiming.h"
#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

namespace {

// Orientation and circle predicates are exact on double coordinates, so rounding cannot produce a
// false violation in the check below.
typedef CGAL::Exact_predicates_inexact_constructions_kernel K;
// Predicates look at x and y only, while z stays in the point, so CGAL triangulates the same 3D
// points as seen along Z.
typedef CGAL::Projection_traits_xy_3<K> Gt;
typedef CGAL::Constrained_Delaunay_triangulation_2<Gt, CGAL::Default, CGAL::Exact_predicates_tag> Cdt;

struct Circle {
    double cx, cy, r;
};

}  // namespace

// Exit status is 1 when the empty-circle check finds a violation and 0 otherwise; "ours" returns 0
// before that check is reached.
int main(int argc, char** argv)
{
    const long n = argc > 1 ? std::atol(argv[1]) : 1000000;
    // At least one pair runs even for "0", because the medians and the check after the loop need a
    // mesh.
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const bool oursOnly = argc > 3 && std::string(argv[3]) == "ours";
    const bool noAlpha = argc > 3 && std::string(argv[3]) == "noalpha";
    // The area equals the point count, so there is one point per unit square on average whatever n
    // is: 1000000 points give a side of 1000. The alpha radius further down relies on this spacing
    // of about 1.
    const double side = std::sqrt(double(n));
    // A fixed seed repeats the same terrain on each run with the same standard library, so times
    // and fingerprints can be compared between runs.
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(0, side);
    auto height = [](double x, double y) { return 3 * std::sin(x * 0.05) * std::cos(y * 0.07); };
    GCloud cloud;
    std::vector<K::Point_3> points;
    points.reserve(n);
    for (long i = 0; i < n; ++i) {
        // Separate declarators fix the order of the draws, x first and then y; as two arguments of
        // one call their order would be unspecified.
        const double x = u(rng), y = u(rng);
        cloud.AddPointInMemory(GPointDouble(x, y, height(x, y)));
        points.emplace_back(x, y, height(x, y));
    }
    // Ten closed polylines: circles spread over the terrain.
    std::vector<Circle> circles;
    // Ownership stays here, and `lines` receives bare pointers. The CGAL constraints are read back
    // from these same polylines.
    std::vector<std::unique_ptr<GMultiLine>> owned;
    TableSimpleOf<GMultiLine> lines;
    for (int c = 0; c < 10; ++c) {
        // (c * 37) % 10 visits the columns 0, 7, 4, 1, 8, 5, 2, 9, 6, 3, so both centre
        // coordinates stay between 0.15 and 0.78 of the side. Circles next to each other in y are
        // at least 0.21 of the side apart in x, and the others at least 0.14 apart in y. With a
        // diameter of 0.10 no two constraints cross.
        Circle k{side * (0.15 + 0.7 * ((c * 37) % 10) / 10.0), side * (0.15 + 0.07 * c), side * 0.05};
        circles.push_back(k);
        owned.emplace_back(new GMultiLine);
        const int m = 60;
        for (int i = 0; i < m; ++i) {
            const double a = 2 * M_PI * i / m + 0.01 * c;
            const double x = k.cx + k.r * std::cos(a), y = k.cy + k.r * std::sin(a);
            owned.back()->InsertLast(GPointDouble(x, y, height(x, y)), -1.0f);
        }
        // Reusing the first vertex closes the ring on its exact coordinates; computing the point
        // at a full turn could differ by rounding.
        owned.back()->InsertLast(*owned.back()->GetElm(0), 0.0f);
        lines.RecordNewElm_I(owned.back().get());
    }

    // Ours and CGAL's constrained Delaunay alternate, so that both meet the
    // same machine load; the last mesh of ours is checked below.
    // CPU seconds of the whole process as well: on a loaded machine they
    // vary less than the wall-clock ones.
    std::vector<double> oursTimes, peerTimes, oursCpu, peerCpu;
    std::unique_ptr<GPolyhedron> mesh;
    long oursPeak = 0;
    size_t peerFaces = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        // Freeing the previous mesh before the clock starts keeps its destructor out of our time,
        // and two of our meshes are never held at once. A plain reset with the new pointer would
        // delete the old mesh inside the timed part.
        mesh.reset();
        auto t0 = BenchClock::now();
        double c0 = ProcessCpuSeconds();
        mesh.reset(GPolyhedron::DirectionMeshCore(&cloud, nullptr, nullptr, &lines, 0.0f, 1, 1, 3, 1, 1, nullptr));
        oursTimes.push_back(Seconds(t0));
        oursCpu.push_back(ProcessCpuSeconds() - c0);
        oursPeak = PeakMegabytes();
        if (oursOnly) {
            std::printf("  ours %.3f s, cpu %.3f s (%lu triangles, fingerprint %016llx, peak %ld MB)\n",
                        oursTimes.back(), oursCpu.back(), mesh->m_Triangles.GetCount(), topotest::Fingerprint(*mesh),
                        oursPeak);
            continue;
        }

        t0 = BenchClock::now();
        c0 = ProcessCpuSeconds();
        Cdt cdt;
        cdt.insert(points.begin(), points.end());
        for (const auto& l : owned)
            for (unsigned long i = 0; i + 1 < l->GetNumber(); ++i) {
                // The bound i + 1 < GetNumber() takes consecutive vertices as segments and gives
                // none for an empty polyline, where subtracting 1 from the count would wrap
                // around.
                const GVertex* a = l->GetElm(i);
                const GVertex* b = l->GetElm(i + 1);
                cdt.insert_constraint(K::Point_3(a->x, a->y, a->z), K::Point_3(b->x, b->y, b->z));
            }
        // `cdt` is destroyed at the end of the iteration, so its release is not timed, just as
        // ours is not.
        peerTimes.push_back(Seconds(t0));
        peerCpu.push_back(ProcessCpuSeconds() - c0);
        peerFaces = cdt.number_of_faces();
        std::printf("  pair %d: ours %.3f s, cpu %.3f s (%lu triangles, fingerprint %016llx), CGAL CDT %.3f s, cpu "
                    "%.3f s (%zu faces)\n",
                    pair + 1, oursTimes.back(), oursCpu.back(), mesh->m_Triangles.GetCount(),
                    topotest::Fingerprint(*mesh), peerTimes.back(), peerCpu.back(), peerFaces);
        std::fflush(stdout);
    }
    if (oursOnly)
        return 0;
    const double ours = Median(oursTimes), peer = Median(peerTimes);

    // Empty-circle test of every interior edge away from the constraints.
    auto nearConstraint = [&](const GVertex1& v) {
        // The band is measured from the ring itself, inside and outside: with a side of 1000 the
        // radius is 50, and vertices between 40 and 60 from the centre count as near. The chords
        // of the 60-sided polygon lie within 0.07 of that circle, well inside the band.
        for (const Circle& c : circles)
            if (std::fabs(std::hypot(v.x - c.cx, v.y - c.cy) - c.r) < side * 0.01)
                return true;
        return false;
    };
    Gt traits;
    auto sideOfCircle = traits.side_of_oriented_circle_2_object();
    long violations = 0, checked = 0;
    for (unsigned long i = 0; i < mesh->m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = mesh->m_Triangles.GetAt(i);
        if (nearConstraint(*t->m_Vertex[0]) || nearConstraint(*t->m_Vertex[1]) || nearConstraint(*t->m_Vertex[2]))
            continue;
        // Edge e joins corners e and (e + 1) % 3, so e = 2 joins 2 and 0. An interior edge is
        // reached from both of its triangles and counts twice in `checked`, unless one of them was
        // left out.
        for (int e = 0; e < 3; ++e) {
            const GTriangle1* nb = t->m_Neighbour[e];
            // Border edges have no opposite vertex to test, and edges with flag 1 are passed over
            // wherever they lie.
            if (!nb || t->GetEdgeFlag(static_cast<short>(e)) == 1)
                continue;
            const GVertex1* o = nb->OtherVertex(t->m_Vertex[e], t->m_Vertex[(e + 1) % 3]);
            if (!o)
                continue;
            auto P = [](const GVertex1* v) { return K::Point_3(v->x, v->y, v->z); };
            ++checked;
            // The positive side is the inside of the circle only for corners counterclockwise in
            // XY; clockwise triangles would invert the result. A fourth point exactly on the
            // circle is no violation, as either diagonal is then Delaunay.
            if (sideOfCircle(P(t->m_Vertex[0]), P(t->m_Vertex[1]), P(t->m_Vertex[2]), P(o)) ==
                CGAL::ON_POSITIVE_SIDE)
                ++violations;
        }
    }

    std::printf("direction mesh, %ld points, 10 closed polylines\n", n);
    std::printf("  median of %d pairs: ours %.3f s (%lu triangles, peak %ld MB), CGAL CDT %.3f s (%zu faces), ratio "
                "%.2f, load average %.1f\n",
                pairs, ours, mesh->m_Triangles.GetCount(), oursPeak, peer, peerFaces, peer / ours,
                LoadAverage());
    // The floor of 1e-9 avoids a division by zero when the CPU clock saw no time pass. Ratios
    // above 1 mean ours is faster: 3 s against 1.5 s prints 2.00.
    std::printf("  cpu medians: ours %.3f s, CGAL CDT %.3f s, ratio %.2f\n", Median(oursCpu), Median(peerCpu),
                Median(peerCpu) / std::max(Median(oursCpu), 1e-9));
    std::printf("  empty-circle violations away from the constraints: %ld of %ld edges checked\n", violations,
                checked);

    if (noAlpha)
        return violations == 0 ? 0 : 1;
    // Alpha shape of the terrain mesh with a radius of twice the spacing.
    const float alpha = 2.0f;
    GVector3 z(0, 0, 1);
    auto t0 = BenchClock::now();
    // AlphaShape hands its result back through this pointer; it is deleted after printing, and a
    // null result prints as 0 triangles.
    GPolyhedron* trimmed = nullptr;
    mesh->AlphaShape(&z, alpha, nullptr, &trimmed, nullptr, nullptr);
    const double oursAlpha = Seconds(t0);
    typedef CGAL::Alpha_shape_vertex_base_2<K> Avb;
    typedef CGAL::Alpha_shape_face_base_2<K> Af;
    typedef CGAL::Triangulation_data_structure_2<Avb, Af> Tds;
    typedef CGAL::Delaunay_triangulation_2<K, Tds> Dt;
    typedef CGAL::Alpha_shape_2<Dt> AlphaShape;
    std::vector<K::Point_2> flat;
    flat.reserve(n);
    for (const K::Point_3& p : points)
        flat.emplace_back(p.x(), p.y());
    // Restarted after the points are flattened, so dropping z is not charged to CGAL.
    t0 = BenchClock::now();
    // CGAL takes the squared radius, so 2.0 is passed as 4.0. The constructor also triangulates
    // the points, whereas ours starts from the finished mesh.
    AlphaShape shape(flat.begin(), flat.end(), K::FT(alpha * alpha), AlphaShape::REGULARIZED);
    long interior = 0;
    for (auto f = shape.finite_faces_begin(); f != shape.finite_faces_end(); ++f)
        interior += shape.classify(f) == AlphaShape::INTERIOR;
    const double peerAlpha = Seconds(t0);
    std::printf("alpha shape, radius %.1f: ours %.3f s (%lu triangles kept, on the mesh above), CGAL Alpha_shape_2 "
                "%.3f s (triangulation included, %ld interior faces), ratio %.2f\n",
                alpha, oursAlpha, trimmed ? trimmed->m_Triangles.GetCount() : 0ul, peerAlpha, interior,
                peerAlpha / oursAlpha);
    delete trimmed;
    std::printf("peak memory %ld MB\n", PeakMegabytes());
    return violations == 0 ? 0 : 1;
}
