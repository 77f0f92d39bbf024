// Lattice deformation of a large mesh against OpenCASCADE's B-spline faces.
//
// A wavy height field of about two million vertices inside a lattice of
// 5 x 5 x 5 control points, every control point moved. Ours:
// StretchGlobal::DeformPoly (the copy of the mesh included) and the point
// deformation alone (GetDeform on every vertex). The peer: the same blend of
// the six faces, each evaluated with Geom_BSplineSurface::D0 on faces built
// from the same control points and knots, at the same parameters. Prints the
// times per point and the ratios, the time of the mesh copy alone, and the
// largest distance between the two results, and a fingerprint of the deformed
// mesh (its bits, so any change of a float shows).
// Ours and the peer alternate in each round; the figures are medians.
//   bench_stretch_global_occt [points per side=1415] [rounds=3]
//   (VTN_BENCH_WORKERS=n sets the number of workers of DeformPoly)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "bench/BenchTiming.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshproc/StretchGlobal.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/VtnThreadFunc.h"
#include "tests/core/mesh/TopologyTestMeshes.h"
#include "tests/core/meshproc/StretchGlobalOcctFaces.h"

namespace {

GPolyhedron* WavyGrid(int n)
{
    auto* mesh = new GPolyhedron();
    std::vector<GVertex1*> v;
    v.reserve(static_cast<std::size_t>(n) * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            v.push_back(new GVertex1(i, j, 0.02 * n * std::sin(0.01 * i) * std::cos(0.013 * j)));
            mesh->RegisterVertex(v.back());
        }
    auto id = [n](int i, int j) { return static_cast<std::size_t>(j) * n + i; };
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            auto* a = new GTriangle1(mesh, v[id(i, j)], v[id(i + 1, j)], v[id(i + 1, j + 1)]);
            auto* b = new GTriangle1(mesh, v[id(i, j)], v[id(i + 1, j + 1)], v[id(i, j + 1)]);
            mesh->RegisterTriangle(a);
            mesh->RegisterTriangle(b);
            for (GVertex1* c : a->m_Vertex)
                c->m_Triangle = a;
            b->m_Vertex[2]->m_Triangle = b;
        }
    return mesh;
}

// The lattice's blend with OpenCASCADE's faces.
struct PeerLattice {
    const StretchGlobal& lattice;
    Handle(Geom_BSplineSurface) faces[6];

    explicit PeerLattice(const StretchGlobal& s) : lattice(s)
    {
        for (int f = 0; f < 6; ++f)
            faces[f] = lattice_occt::Face(s, f);
    }

    static double Weight(double s)
    {
        const double m = std::min(s, 1.0 - s);
        return m < 1e-5 ? 100000.0 : 1.0 / m;
    }

    GPointDouble Deform(const GPointDouble& p) const
    {
        const GVector3 d = p - lattice.GetCentre();
        double s[3], t[3];
        for (int a = 0; a < 3; ++a) {
            s[a] = std::clamp(d * lattice.GetAxis(a) / lattice.GetExtent(a) + 0.5, 0.0, 1.0);
            t[a] = lattice.InverseParameter(static_cast<float>(s[a]), a);
        }
        gp_Pnt f[6];
        faces[0]->D0(t[1], t[2], f[0]);
        faces[1]->D0(t[1], t[2], f[1]);
        faces[2]->D0(t[0], t[2], f[2]);
        faces[3]->D0(t[0], t[2], f[3]);
        faces[4]->D0(t[0], t[1], f[4]);
        faces[5]->D0(t[0], t[1], f[5]);
        const double w[3] = {Weight(s[0]), Weight(s[1]), Weight(s[2])};
        gp_XYZ sum(0, 0, 0);
        for (int a = 0; a < 3; ++a)
            sum += (f[2 * a].XYZ() * (1.0 - s[a]) + f[2 * a + 1].XYZ() * s[a]) * w[a];
        sum /= (w[0] + w[1] + w[2]);
        return GPointDouble(sum.X(), sum.Y(), sum.Z());
    }
};

}  // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::max(2, std::atoi(argv[1])) : 1415;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::unique_ptr<GPolyhedron> mesh(WavyGrid(n));
    const unsigned long count = mesh->m_Vertices.GetCount();

    unsigned int counts[3] = {5, 5, 5};
    StretchGlobal lattice(*mesh, 0, 1.05f, counts, nullptr);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> jitter(-0.05 * n, 0.05 * n);
    for (long i = 0; i < lattice.GetCtrlPointNumber(); ++i) {
        GPointDouble p;
        lattice.GetControlPoint(i, p);
        p = p + GVector3(jitter(rng), jitter(rng), jitter(rng));
        lattice.SetControlPoint(i, p);
    }

    if (const char* w = std::getenv("VTN_BENCH_WORKERS"))
        VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(std::atoi(w)));
    PeerLattice peer(lattice);
    std::vector<GPointDouble> ours(count), theirs(count);
    std::unique_ptr<GPolyhedron> deformed;
    // Ours and the peer alternate, so that both see the same load.
    std::vector<double> polyTimes, copyTimes, pointTimes, peerTimes;
    for (int round = 0; round < rounds; ++round) {
        deformed.reset();  // the last round's result is not freed on the clock
        auto start = BenchClock::now();
        deformed.reset(lattice.DeformPoly(*mesh, 1));
        polyTimes.push_back(Seconds(start));

        start = BenchClock::now();
        for (unsigned long i = 0; i < count; ++i)
            theirs[i] = peer.Deform(*mesh->m_Vertices.GetAt(i));
        peerTimes.push_back(Seconds(start));

        // The share of the mesh copy in DeformPoly.
        start = BenchClock::now();
        std::unique_ptr<GPolyhedron> copy(GPolyhedron::Copy(*mesh));
        copyTimes.push_back(Seconds(start));
        copy.reset();

        start = BenchClock::now();
        for (unsigned long i = 0; i < count; ++i)
            lattice.GetDeform(*mesh->m_Vertices.GetAt(i), ours[i]);
        pointTimes.push_back(Seconds(start));
    }
    const double polySeconds = Median(polyTimes), copySeconds = Median(copyTimes);
    const double pointSeconds = Median(pointTimes), peerSeconds = Median(peerTimes);

    double largest = 0.0;
    for (unsigned long i = 0; i < count; ++i)
        largest = std::max(largest, GPointDouble::Distance(ours[i], theirs[i]));
    for (unsigned long i = 0; i < count; ++i)
        largest = std::max(largest, GPointDouble::Distance(*deformed->m_Vertices.GetAt(i), ours[i]));

    const double perPoint = 1e9 / static_cast<double>(count);
    std::printf("%lu vertices, %lu triangles, counts 5 x 5 x 5, box extent %.1f, %u workers, "
                "medians of %d alternated rounds, load %.1f\n",
                count, mesh->m_Triangles.GetCount(), lattice.GetExtent(0), VtnThreadFunc::GetNbParallel(), rounds,
                LoadAverage());
    std::printf("DeformPoly (with the copy): %8.3f s, %7.1f ns a point\n", polySeconds, polySeconds * perPoint);
    std::printf("  the mesh copy alone:      %8.3f s\n", copySeconds);
    std::printf("GetDeform, one thread:      %8.3f s, %7.1f ns a point\n", pointSeconds, pointSeconds * perPoint);
    std::printf("Geom_BSplineSurface faces:  %8.3f s, %7.1f ns a point\n", peerSeconds, peerSeconds * perPoint);
    std::printf("ratio (OpenCASCADE / DeformPoly): %.2f\n", peerSeconds / std::max(polySeconds, 1e-9));
    std::printf("ratio (OpenCASCADE / GetDeform):  %.2f\n", peerSeconds / std::max(pointSeconds, 1e-9));
    std::printf("largest distance between the results: %.3g (peak %ld MB)\n", largest, PeakMegabytes());
    std::printf("fingerprint of the deformed mesh: %016llx\n", topotest::Fingerprint(*deformed));
    return 0;
}
