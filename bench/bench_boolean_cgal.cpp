// Boolean operations of closed meshes against CGAL's corefinement: two unit
// icospheres whose centres are 1 apart, their union (BooleanAdd against
// corefine_and_compute_union) and their intersection (BooleanCommon against
// corefine_and_compute_intersection), on the same meshes, and the
// intersection lines alone (Intersect against surface_intersection). Ours and CGAL run
// alternately, pair after pair, and the medians are compared, so that a
// change of the machine's load touches both sides alike. Printed: the
// median seconds, the ratio, and each result's volume and triangle count.
// Ours is timed twice a pair: on inputs without a search structure (the
// operation builds one over each input's copy) and on inputs that have one,
// as every mesh on screen has (the display builds it); the inputs' own
// builds are not timed. The result is the same either way and on every
// worker count: the fingerprints may be compared across them.
// Given a closed mesh file (armadillo.off of libcgal-demo's data), the
// operations run on it and an icosphere of the level whose radius is a
// third of the mesh's box half-diagonal, centred off the box centre so that
// it cuts through the surface: at 1.3, 1.1 and 0.9 half-box sizes from the
// box's low corner, or where VTN_BENCH_BALL_AT="fx,fy,fz" says. Level 0
// takes a copy of the mesh itself instead, moved by (fx - 1, fy - 1, fz - 1)
// half-box sizes: two overlapping scans of one object.
//   bench_boolean_cgal [icosphere level=6] [pairs=5] [workers=0, all processors] [closed mesh.off]
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/intersection.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Surface_mesh.h>
#include <CGAL/boost/graph/helpers.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/BenchCgalMesh.h"
#include "bench/BenchTiming.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/VtnString.h"
#include "core/runtime/VtnThreadFunc.h"
#include "tests/core/mesh/TopologyTestMeshes.h"
#include "tests/core/meshedit/MeshEditTestMeshes.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

using Table = std::unique_ptr<TableSimpleOf<GPolyhedron>, void (*)(TableSimpleOf<GPolyhedron>*)>;

Table Own(TableSimpleOf<GPolyhedron>* t)
{
    return Table(t, [](TableSimpleOf<GPolyhedron>* p) { GPolyhedron::DestroyTable(p, 1); });
}

struct Outcome {
    double volume = 0.0;
    size_t triangles = 0;
    unsigned long long fingerprint = 0;  // ours: shows whether a change kept the result
    bool closed = false;
};

Outcome Measure(const TableSimpleOf<GPolyhedron>* t)
{
    Outcome o;
    o.closed = t && t->m_Count > 0;
    for (unsigned long i = 0; t && i < t->m_Count; ++i) {
        o.closed = o.closed && t->GetAt(i)->IsClosed();
        o.volume += t->GetAt(i)->GetVolume(nullptr);
        o.triangles += t->GetAt(i)->m_Triangles.GetCount();
        o.fingerprint = o.fingerprint * 31 + topotest::Fingerprint(*t->GetAt(i));
    }
    return o;
}

Outcome Measure(const SurfaceMesh& m)
{
    Outcome o;
    o.volume = PMP::volume(m);
    o.triangles = m.number_of_faces();
    o.closed = CGAL::is_closed(m);
    return o;
}

// One operation, pairs times ours then CGAL's.
void Compare(const char* what, GPolyhedron& a, GPolyhedron& b, bool unite, int pairs)
{
    SurfaceMesh ca, cb;
    ToSurfaceMesh(a, ca);
    ToSurfaceMesh(b, cb);
    // CPU seconds beside the wall time: steadier on a crowded machine. Ours
    // counts both split tasks' threads.
    std::vector<double> ours, cgal, oursCpu, cgalCpu, kept, keptCpu;
    Outcome o, c, k;
    for (int p = 0; p < pairs; ++p) {
        a.OptimStruct(0, 0, nullptr);
        b.OptimStruct(0, 0, nullptr);
        auto start = BenchClock::now();
        double cpu = ProcessCpuSeconds();
        Table r = Own(unite ? GPolyhedron::BooleanAdd(a, b, nullptr) : GPolyhedron::BooleanCommon(a, b, nullptr));
        ours.push_back(Seconds(start));
        oursCpu.push_back(ProcessCpuSeconds() - cpu);
        o = Measure(r.get());
        r.reset();

        // Built as the display builds them: on the workers.
        long pending = 0;
        a.OptimStruct(1, 1, &pending);
        b.OptimStruct(1, 1, &pending);
        a.OptimStruct(2, 1, nullptr);
        b.OptimStruct(2, 1, nullptr);
        start = BenchClock::now();
        cpu = ProcessCpuSeconds();
        r = Own(unite ? GPolyhedron::BooleanAdd(a, b, nullptr) : GPolyhedron::BooleanCommon(a, b, nullptr));
        kept.push_back(Seconds(start));
        keptCpu.push_back(ProcessCpuSeconds() - cpu);
        k = Measure(r.get());

        // VTN_BENCH_OURS_ONLY=1: ours alone (for profiling).
        if (std::getenv("VTN_BENCH_OURS_ONLY"))
            continue;
        SurfaceMesh x = ca, y = cb, out;
        start = BenchClock::now();
        cpu = ProcessCpuSeconds();
        const bool done = unite ? PMP::corefine_and_compute_union(x, y, out)
                                : PMP::corefine_and_compute_intersection(x, y, out);
        cgal.push_back(Seconds(start));
        cgalCpu.push_back(ProcessCpuSeconds() - cpu);
        if (done)
            c = Measure(out);
    }
    a.OptimStruct(0, 0, nullptr);
    b.OptimStruct(0, 0, nullptr);
    const double mo = Median(ours), mc = Median(cgal), mk = Median(kept);
    std::printf("  %-12s ours %8.3f s  CGAL %8.3f s  ours/CGAL %5.2f  (CGAL/ours %5.2fx)\n", what, mo, mc,
                mo / std::max(mc, 1e-12), mc / std::max(mo, 1e-12));
    std::printf("  %-12s inputs with their search structures (as on screen): ours %8.3f s  ours/CGAL %5.2f%s\n", "",
                mk, mk / std::max(mc, 1e-12), k.fingerprint == o.fingerprint ? "" : "  RESULT DIFFERS");
    std::printf("  %-12s CPU  ours %8.3f s (with structures %.3f s)  CGAL %8.3f s  ours/CGAL %5.2f\n", "",
                Median(oursCpu), Median(keptCpu), Median(cgalCpu), Median(oursCpu) / std::max(Median(cgalCpu), 1e-12));
    std::printf("  %-12s volume ours %.5f (%zu triangles, %s, fingerprint %016llx), CGAL %.5f (%zu triangles, %s)\n",
                "", o.volume, o.triangles, o.closed ? "closed" : "open", o.fingerprint, c.volume, c.triangles,
                c.closed ? "closed" : "open");
}

struct Lines {
    size_t lines = 0, closed = 0, points = 0;
    double length = 0.0;
};

// The intersection lines alone: ours as the intersect command asks for them
// (plain mode, search structures built by the call) against CGAL's
// surface_intersection, which also chains its polylines.
void CompareLines(GPolyhedron& a, GPolyhedron& b, int pairs)
{
    SurfaceMesh ca, cb;
    ToSurfaceMesh(a, ca);
    ToSurfaceMesh(b, cb);
    std::vector<double> ours, cgal;
    Lines o, c;
    using Polyline = std::vector<Kernel::Point_3>;
    for (int p = 0; p < pairs; ++p) {
        a.OptimStruct(0, 0, nullptr);
        b.OptimStruct(0, 0, nullptr);
        auto start = BenchClock::now();
        TableSimpleOf<GMultiLine>* found = GPolyhedron::Intersect(a, b, 0, nullptr);
        ours.push_back(Seconds(start));
        o = Lines();
        for (unsigned long i = 0; found && i < found->m_Count; ++i) {
            const GMultiLine* l = found->GetAt(i);
            ++o.lines;
            o.closed += l->IsClosed() ? 1 : 0;
            o.points += l->GetNumber();
            const unsigned long n = l->GetNumber();
            for (unsigned long k = 0; k + 1 < n + (l->IsClosed() ? 1 : 0); ++k) {
                const GVertex* u = l->GetElm(k);
                const GVertex* w = l->GetElm((k + 1) % n);
                o.length += std::sqrt(GPointDouble::DistSquare(*u, *w));
            }
        }
        if (found) {
            for (unsigned long i = 0; i < found->m_Count; ++i)
                delete found->GetAt(i);
            delete found;
        }
        if (std::getenv("VTN_BENCH_OURS_ONLY"))
            continue;
        std::vector<Polyline> polylines;
        start = BenchClock::now();
        PMP::surface_intersection(ca, cb, std::back_inserter(polylines));
        cgal.push_back(Seconds(start));
        c = Lines();
        for (const Polyline& l : polylines) {
            ++c.lines;
            const bool closed = l.size() > 2 && l.front() == l.back();
            c.closed += closed ? 1 : 0;
            c.points += closed ? l.size() - 1 : l.size();
            for (size_t k = 0; k + 1 < l.size(); ++k)
                c.length += std::sqrt(CGAL::to_double(CGAL::squared_distance(l[k], l[k + 1])));
        }
    }
    a.OptimStruct(0, 0, nullptr);
    b.OptimStruct(0, 0, nullptr);
    const double mo = Median(ours), mc = Median(cgal);
    std::printf("  %-12s ours %8.3f s  CGAL %8.3f s  ours/CGAL %5.2f  (CGAL/ours %5.2fx)\n", "lines", mo, mc,
                mo / std::max(mc, 1e-12), mc / std::max(mo, 1e-12));
    std::printf("  %-12s ours %zu lines (%zu closed), %zu points, length %.6g; CGAL %zu lines (%zu closed), %zu "
                "points, length %.6g\n",
                "", o.lines, o.closed, o.points, o.length, c.lines, c.closed, c.points, c.length);
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int level = argc > 1 ? std::atoi(argv[1]) : 6;
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const int workers = argc > 3 ? std::clamp(std::atoi(argv[3]), 0, 64) : 0;
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(workers));
    if (argc > 4) {
        long suppressed = 0;
        Table read = Own(nullptr);
        try {
            read.reset(GPolyhedron::ReadExplodedPoly(VtnString(argv[4]), VtnString(""), suppressed, nullptr, 8, 0.0f));
        } catch (const E_Exception&) {
        }
        if (!read || read->m_Count == 0) {
            std::printf("%s: no mesh read\n", argv[4]);
            return 1;
        }
        GPolyhedron& mesh = *read->GetAt(0);
        GPointDouble lo, hi;
        mesh.GetBoundingBox(lo, hi, 0);
        const GVector3 half((hi.x - lo.x) / 2, (hi.y - lo.y) / 2, (hi.z - lo.z) / 2);
        topotest::Mesh ball;
        if (level > 0)
            meshedit_test::Icosphere(ball, level, half.Norm() / 3);
        double at[3] = {1.3, 1.1, 0.9};
        if (const char* given = std::getenv("VTN_BENCH_BALL_AT"))
            if (std::sscanf(given, "%lf,%lf,%lf", &at[0], &at[1], &at[2]) != 3) {
                std::printf("VTN_BENCH_BALL_AT: three fractions fx,fy,fz expected\n");
                return 1;
            }
        if (level > 0) {
            *ball.poly += GVector3(lo.x + half.x * at[0], lo.y + half.y * at[1], lo.z + half.z * at[2]);
            std::printf("%s (%lu triangles, %s) and an icosphere of level %d (%lu triangles); medians of %d pairs; "
                        "%u workers; load average %.1f\n",
                        argv[4], mesh.m_Triangles.GetCount(), mesh.IsClosed() ? "closed" : "open", level,
                        ball.poly->m_Triangles.GetCount(), pairs, VtnThreadFunc::GetNbParallel(), LoadAverage());
        } else {
            ball.poly = new GPolyhedron(mesh);
            *ball.poly += GVector3(half.x * (at[0] - 1), half.y * (at[1] - 1), half.z * (at[2] - 1));
            std::printf("%s (%lu triangles, %s) and its copy moved by (%.2f, %.2f, %.2f) half-box sizes; medians of "
                        "%d pairs; %u workers; load average %.1f\n",
                        argv[4], mesh.m_Triangles.GetCount(), mesh.IsClosed() ? "closed" : "open", at[0] - 1,
                        at[1] - 1, at[2] - 1, pairs, VtnThreadFunc::GetNbParallel(), LoadAverage());
        }
        Compare("union", mesh, *ball.poly, true, pairs);
        Compare("intersection", mesh, *ball.poly, false, pairs);
        CompareLines(mesh, *ball.poly, pairs);
        std::printf("load average at the end %.1f; peak memory %ld MB\n", LoadAverage(), PeakMegabytes());
        return 0;
    }
    topotest::Mesh a, b;
    meshedit_test::Icosphere(a, level);
    meshedit_test::Icosphere(b, level);
    *b.poly += GVector3(1.0, 0.0, 0.0);
    std::printf("Two unit icospheres of level %d (%lu triangles each), centres 1 apart; medians of %d pairs; "
                "%u workers; load average %.1f\n",
                level, a.poly->m_Triangles.GetCount(), pairs, VtnThreadFunc::GetNbParallel(), LoadAverage());
    Compare("union", *a.poly, *b.poly, true, pairs);
    Compare("intersection", *a.poly, *b.poly, false, pairs);
    CompareLines(*a.poly, *b.poly, pairs);
    std::printf("load average at the end %.1f; peak memory %ld MB\n", LoadAverage(), PeakMegabytes());
    return 0;
}
