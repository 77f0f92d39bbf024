/*
 * Runs GSurf::CompareInspect on generated shapes whose deviations are known or can be worked out
 * separately. The mode picks the result: 2 gives a copy of the measured entity with a deviation at
 * each point or vertex, 1 a copy of the reference with the deviations averaged onto its vertices.
 * Values are read back from the colours, where 2e37 stands for no value. The helpers build
 * spheres, sheets and clouds, and the same comparison is often repeated on several worker counts,
 * whose results must be equal to the last bit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>

#include "../mesh/SearchTestMeshes.h"
#include "../mesh/TopologyTestMeshes.h"
#include "core/cloud/GCloud.h"
#include "core/measure/CompareInspectStruct.h"
#include "core/measure/GSurf.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GGroup.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnThreadFunc.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

// A closed UV sphere about the origin, triangles outward.
void Sphere(topotest::Mesh& m, double r, int rings, int sectors)
{
    // Vertex 0 is the north pole, ring i starts at 1 + (i - 1) * sectors, and the south pole comes
    // last. That makes 2 + (rings - 1) * sectors vertices and 2 * sectors * (rings - 1) triangles:
    // 40 rings and 80 sectors give 3122 and 6240.
    std::vector<std::array<double, 3>> p;
    std::vector<topotest::Tri> t;
    p.push_back({0, 0, r});
    for (int i = 1; i < rings; ++i)
        for (int j = 0; j < sectors; ++j) {
            const double th = Pi * i / rings, ph = 2 * Pi * j / sectors;
            p.push_back({r * std::sin(th) * std::cos(ph), r * std::sin(th) * std::sin(ph), r * std::cos(th)});
        }
    p.push_back({0, 0, -r});
    const int south = static_cast<int>(p.size()) - 1;
    // The remainder closes each ring: with 80 sectors, at(1, 80) is at(1, 0), so the last column
    // shares the vertices of the first and leaves no seam.
    auto at = [&](int i, int j) { return 1 + (i - 1) * sectors + (j % sectors); };
    for (int j = 0; j < sectors; ++j) {
        t.push_back({0, at(1, j), at(1, j + 1)});
        // Rings 1 to rings - 1 bound the quads, each cut in two along the same diagonal. The poles
        // take a single triangle per sector, since a quad there would collapse.
        for (int i = 1; i + 1 < rings; ++i) {
            t.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            t.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
        t.push_back({at(rings - 1, j), south, at(rings - 1, j + 1)});
    }
    topotest::Build(m, p, t);
}

// The exact distance from p to the triangle (a, b, c).
double TriangleDistance(const GPointDouble& p, const GPointDouble& a, const GPointDouble& b, const GPointDouble& c)
{
    // Projects p onto the plane as q. If q lies within all three edges, the distance to the plane
    // is the answer, otherwise the nearest edge decides. For (0,0,0), (1,0,0), (0,1,0) and p =
    // (2,0,1), q = (2,0,0) is outside, the first edge clamps 2 to 1, and the result is the
    // distance to (1,0,0), about 1.414. The triangle must have an area, or there is no normal.
    GVector3 n = (b - a) ^ (c - a);
    n.SetNormed();
    const GPointDouble q = p + n * -((p - a) * n);
    auto inside = [&](const GPointDouble& u, const GPointDouble& v) { return ((v - u) ^ (q - u)) * n >= 0; };
    if (inside(a, b) && inside(b, c) && inside(c, a))
        return std::fabs((p - a) * n);
    auto seg = [&](const GPointDouble& u, const GPointDouble& v) {
        const GVector3 d = v - u;
        // The clamp keeps the foot on the segment, so beyond an end the distance is taken to that
        // corner.
        const double s = std::clamp(((p - u) * d) / d.SquareNorm(), 0.0, 1.0);
        return (p - (u + d * s)).Norm();
    };
    return std::min({seg(a, b), seg(b, c), seg(c, a)});
}

// Points in random directions from the origin at 50 +- spread.
void SpherePoints(GCloud& cloud, int count, double spread, unsigned seed)
{
    // The seed fixes the cloud, so repeated runs see the same points. Directions come from a cube
    // and are therefore denser towards its corners, which does no harm where only the radius
    // matters.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> off(-spread, spread), u(0, 1);
    for (int k = 0; k < count; ++k) {
        GVector3 d(u(rng) - 0.5, u(rng) - 0.5, u(rng) - 0.5);
        d.SetNormed();
        cloud.AddPointInMemory(GPointDouble(0, 0, 0) + d * (50 + off(rng)));
    }
}

// Restores the worker count when it goes out of scope, including when a failed ASSERT leaves the
// test early. It reads the count on construction, so it must be declared before the first
// SetNbParallel; otherwise the changed count would be restored and passed on to later tests.
struct Workers {
    unsigned before = VtnThreadFunc::GetNbParallel();
    ~Workers() { VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before)); }
};

}  // namespace

TEST(GSurfCompareInspect, DeviationsAreTheDistancesOnAnyWorkerCount)
{
    topotest::Mesh sphere;
    Sphere(sphere, 50, 40, 80);
    GCloud measured;
    SpherePoints(measured, 5000, 0.5, 1);
    Workers keep;
    std::vector<std::vector<float>> runs;
    std::vector<std::vector<float>> vertexRuns;
    for (unsigned workers : {1u, 2u, 8u}) {
        VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(workers));
        // Fresh output clouds for each run, so that their counts and ranges belong to this worker
        // count alone.
        GCloud projections(1), compensated(1);
        std::unique_ptr<GComp> r(GSurf::CompareInspect(sphere.poly, &measured, 0, 0, 0, 2, nullptr, nullptr,
                                                       &projections, &compensated, 0));
        auto* out = dynamic_cast<GCloud*>(r.get());
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(out->GetNumber(), measured.GetNumber());
        EXPECT_EQ(projections.GetNumber(), measured.GetNumber());
        // A projection's colour is a tag and not a distance: the edge cases below read 3 on points
        // left without a deviation.
        float lo = 0, hi = 0;
        ASSERT_EQ(projections.GetGradientRange(lo, hi), 0);
        EXPECT_EQ(lo, 0.0f);
        EXPECT_EQ(hi, 3.0f);
        std::vector<float> values;
        for (unsigned long i = 0; i < out->GetNumber(); ++i)
            values.push_back(out->GetPoint(i).color.GetValueF());
        runs.push_back(values);
        // The same comparison in mode 1, where points handled by different workers can contribute
        // to one vertex.
        std::unique_ptr<GComp> r1(
            GSurf::CompareInspect(sphere.poly, &measured, 0, 0, 0, 1, nullptr, nullptr, nullptr, nullptr, 0));
        auto* mesh = dynamic_cast<GPolyhedron*>(r1.get());
        ASSERT_NE(mesh, nullptr);
        std::vector<float> vv;
        for (unsigned long i = 0; i < mesh->m_Vertices.GetCount(); ++i)
            vv.push_back(mesh->m_Vertices.GetAt(i)->color.GetValueF());
        vertexRuns.push_back(vv);
    }
    // Floats are compared exactly. Floating-point addition depends on its order, so the means at
    // the vertices can agree only if the order of summing does not change with the number of
    // workers.
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(runs[0], runs[2]);
    EXPECT_EQ(vertexRuns[0], vertexRuns[1]);
    EXPECT_EQ(vertexRuns[0], vertexRuns[2]);
    // Without vertex normals the unsigned deviations are the distances to
    // the triangles (brute force), signed by the outward side.
    for (unsigned long i = 0; i < measured.GetNumber(); i += 7) {
        // One point in seven keeps the brute force affordable: 715 points against 6240 triangles
        // are about 4.5 million distances. Result i belongs to measured point i, so the order must
        // be kept.
        const GPointDouble p = measured.GetPoint(i);
        double best = 1e300;
        for (GTriangle1* t : sphere.t)
            best = std::min(best, TriangleDistance(p, *t->m_Vertex[0], *t->m_Vertex[1], *t->m_Vertex[2]));
        EXPECT_NEAR(std::fabs(runs[0][i]), best, 1e-5) << i;
    }
}

// Without output clouds the points are matched in space order rather than
// their own: the values, the ranges and the reference's vertex values
// must be those of a run with output clouds, on one worker and on several
// (enough points for several ranges), also for points beyond the maximum
// distance and with a probe offset.
TEST(GSurfCompareInspect, ValuesDoNotDependOnTheOutputClouds)
{
    topotest::Mesh sphere;
    Sphere(sphere, 50, 30, 60);
    GCloud measured;
    SpherePoints(measured, 40000, 1.5, 3);
    Workers keep;
    for (unsigned workers : {1u, 8u}) {
        VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(workers));
        for (long mode : {1L, 2L}) {
            std::vector<float> values[2];
            float range[2][2];
            // Index 0 holds the run without output clouds, index 1 the run with them; all other
            // arguments are the same.
            for (int clouds = 0; clouds < 2; ++clouds) {
                GCloud projections(1), compensated(1);
                std::unique_ptr<GComp> r(GSurf::CompareInspect(sphere.poly, &measured, 0.25f, 1.0f, 0, mode, nullptr,
                                                               nullptr, clouds ? &projections : nullptr,
                                                               clouds ? &compensated : nullptr, 0));
                ASSERT_NE(r, nullptr);
                // The result's type follows the mode: a cloud in mode 2, otherwise a mesh, whose
                // values and range are read from its own members.
                if (auto* out = dynamic_cast<GCloud*>(r.get())) {
                    for (unsigned long i = 0; i < out->GetNumber(); ++i)
                        values[clouds].push_back(out->GetPoint(i).color.GetValueF());
                    out->GetGradientRange(range[clouds][0], range[clouds][1]);
                } else {
                    auto* mesh = dynamic_cast<GPolyhedron*>(r.get());
                    ASSERT_NE(mesh, nullptr);
                    for (unsigned long i = 0; i < mesh->m_Vertices.GetCount(); ++i)
                        values[clouds].push_back(mesh->m_Vertices.GetAt(i)->color.GetValueF());
                    range[clouds][0] = mesh->m_GradientMin;
                    range[clouds][1] = mesh->m_GradientMax;
                }
            }
            const char* what = mode == 1 ? "mode 1" : "mode 2";
            EXPECT_EQ(values[0], values[1]) << what << ", " << workers << " workers";
            EXPECT_EQ(range[0][0], range[1][0]) << what;
            EXPECT_EQ(range[0][1], range[1][1]) << what;
            // The points spread 1.5 about the radius and the limit is 1, so roughly a third should
            // be out of reach, some 13,000 of 40,000. The bound is loose and only shows that both
            // cases occur. Mode 1 has vertices instead of points, so the count does not apply
            // there.
            if (mode == 2) {
                // Some points lie beyond the maximum distance, others within.
                EXPECT_GT(std::count(values[0].begin(), values[0].end(), 2e37f), 1000) << workers;
            }
        }
    }
}

TEST(GSurfCompareInspect, ModeOneGivesEachVertexItsPointsWeightedMean)
{
    // The diagonal from vertex 0 to vertex 2 splits the square. Both points have x > y and so lie
    // over the first triangle, which leaves vertex 3 without a contribution.
    topotest::Mesh square;
    topotest::Build(square, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
    GCloud measured;
    // Two points over the first triangle at heights 0.1 and 0.3.
    measured.AddPointInMemory(GPointDouble(0.75, 0.25, 0.1));
    measured.AddPointInMemory(GPointDouble(0.5, 0.1, 0.3));
    std::unique_ptr<GComp> r(
        GSurf::CompareInspect(square.poly, &measured, 0, 0, 0, 1, nullptr, nullptr, nullptr, nullptr, 0));
    auto* mesh = dynamic_cast<GPolyhedron*>(r.get());
    ASSERT_NE(mesh, nullptr);
    const GPointDouble q[2] = {GPointDouble(0.75, 0.25, 0), GPointDouble(0.5, 0.1, 0)};
    const double dev[2] = {0.1, 0.3};
    // Each vertex gathers weight times deviation and the weights apart, then divides. Weights of
    // 0.5 and 0.25 for the deviations 0.1 and 0.3 would give (0.05 + 0.075) / 0.75, about 0.167.
    double sum[4] = {}, weight[4] = {};
    for (int k = 0; k < 2; ++k) {
        double b[3];
        // The weights come from the function under test's own helper, so what is checked here is
        // the averaging and not the weights.
        CompareInspectStruct::Weights(*square.t[0], q[k], b);
        const int idx[3] = {0, 1, 2};
        for (int j = 0; j < 3; ++j)
            if (b[j] > 0)
                sum[idx[j]] += b[j] * dev[k], weight[idx[j]] += b[j];
    }
    for (int v = 0; v < 3; ++v)
        EXPECT_NEAR(mesh->m_Vertices.GetAt(v)->color.GetValueF(), sum[v] / weight[v], 1e-6) << v;
    // Vertex 3 is reached by neither.
    EXPECT_EQ(mesh->m_Vertices.GetAt(3)->color.GetValueF(), 2e37f);

    // Nothing reached: the range stays empty.
    GCloud far;
    // The point is 10 above the square and the maximum distance is 1, so no vertex receives a
    // value.
    far.AddPointInMemory(GPointDouble(0.5, 0.5, 10));
    std::unique_ptr<GComp> r2(
        GSurf::CompareInspect(square.poly, &far, 0, 1, 0, 1, nullptr, nullptr, nullptr, nullptr, 0));
    float lo = 0, hi = 0;
    dynamic_cast<GPolyhedron*>(r2.get())->GetGradientRange(lo, hi);
    // An empty range has its minimum above its maximum. A measured mesh differs: there the same
    // situation gives (0, 0).
    EXPECT_EQ(lo, 2e37f);
    EXPECT_EQ(hi, -2e37f);
}

TEST(GSurfCompareInspect, EdgeCases)
{
    topotest::Mesh square;
    topotest::Build(square, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
    GCloud measured;
    measured.AddPointInMemory(GPointDouble(0.6, 0.3, 0));    // on the surface
    measured.AddPointInMemory(GPointDouble(-0.5, -0.5, 0.2));  // nearest a corner
    measured.AddPointInMemory(GPointDouble(0.3, 0.6, -4));   // beyond 1
    measured.AddPointInMemory(GPointDouble(0.3, 0.6, 0.5));  // below the side the normal points to? above
    GCloud projections(1), compensated(1);
    // Offset 0.25, maximum distance 1, border ignored, mode 2. The results below follow the order
    // in which the four points were added.
    std::unique_ptr<GComp> r(GSurf::CompareInspect(square.poly, &measured, 0.25f, 1.0f, 1, 2, nullptr, nullptr,
                                                   &projections, &compensated, 0));
    auto* out = dynamic_cast<GCloud*>(r.get());
    ASSERT_NE(out, nullptr);
    // On the surface: -offset, the compensated point moved by -offset along
    // the unit normal.
    EXPECT_FLOAT_EQ(out->GetPoint(0).color.GetValueF(), -0.25f);
    // A deviation of 0 less the offset gives -0.25, and the compensated point has to move by that
    // signed amount along the normal, not merely by its size.
    GVector3 n = square.t[0]->GetNormal(1);
    const GVector3 moved = compensated.GetPoint(0) - GPointDouble(0.6, 0.3, 0);
    EXPECT_NEAR((moved - n * -0.25).Norm(), 0, 1e-6);
    // A corner with the border ignored, and a point beyond the distance: none.
    EXPECT_EQ(out->GetPoint(1).color.GetValueF(), 2e37f);
    EXPECT_EQ(out->GetPoint(2).color.GetValueF(), 2e37f);
    EXPECT_FLOAT_EQ(projections.GetPoint(1).color.GetValueF(), 3.0f);
    // The compensated cloud marks a missing value with 1e37, unlike the 2e37 of the result, so
    // code reading both must not test for one constant.
    EXPECT_FLOAT_EQ(compensated.GetPoint(1).color.GetValueF(), 1e37f);
    // The point is 0.5 above on the normal's side: 0.5 - 0.25 = 0.25. Taken for the other side it
    // would read -0.75, so the check also settles the side despite the absolute value.
    EXPECT_NEAR(std::fabs(out->GetPoint(3).color.GetValueF()), 0.25f, 1e-6);

    // Wrong kinds and modes: the fixed text, at most 199 characters.
    char error[200];
    // Filled without a terminator, so the comparison below holds only if the call wrote the whole
    // text and its closing zero.
    std::memset(error, 'x', sizeof error);
    // With an error buffer a failure gives a null result and the text; with a null buffer, as
    // further down, the same failure is thrown as E_InconsistentValue.
    EXPECT_EQ(GSurf::CompareInspect(&measured, &measured, 0, 0, 0, 2, nullptr, error, nullptr, nullptr, 0), nullptr);
    EXPECT_STREQ(error, "E_InconsistentValue ERROR! Inconsistent value!");
    EXPECT_EQ(GSurf::CompareInspect(square.poly, &measured, 0, 0, 0, 3, nullptr, error, nullptr, nullptr, 0),
              nullptr);
    EXPECT_THROW(GSurf::CompareInspect(square.poly, &measured, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, 0),
                 E_InconsistentValue);
}

TEST(GSurfCompareInspect, VertexNormalsFollowTheCurvedSurfaceOnAnyWorkerCount)
{
    // About 200,000 triangles of radius 50 with their exact normals.
    topotest::Mesh sphere;
    Sphere(sphere, 50, 250, 400);
    // 250 rings and 400 sectors make 2 * 400 * 249 = 199200 triangles.
    ASSERT_GT(sphere.poly->m_Triangles.GetCount(), 199000UL);
    // The sphere is centred on the origin, so a vertex's position, normalised, is its exact
    // normal. These normals let the projection follow the sphere instead of the flat triangles.
    for (GVertex1* v : sphere.v) {
        GVector3 n = *v - GPointDouble(0, 0, 0);
        n.SetNormed();
        v->NormalCompressedSet(n, 0);
    }
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> off(-0.5, 0.5), u(-1, 1);
    GCloud measured;
    std::vector<double> offsets;
    while (offsets.size() < 50000) {
        GVector3 d(u(rng), u(rng), u(rng));
        // Keeping the draws inside the unit ball makes the directions even, and dropping the very
        // short ones avoids normalising a vector near zero.
        if (d.SquareNorm() > 1 || d.SquareNorm() < 1e-6)
            continue;
        d.SetNormed();
        // Recorded only once the direction is accepted, so that offsets[i] stays the offset of
        // point i.
        offsets.push_back(off(rng));
        measured.AddPointInMemory(GPointDouble(0, 0, 0) + d * (50 + offsets.back()));
    }
    Workers keep;
    std::vector<std::vector<float>> points, vertices;
    for (unsigned workers : {1u, 2u, 8u}) {
        VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(workers));
        std::unique_ptr<GComp> r(
            GSurf::CompareInspect(sphere.poly, &measured, 0.1f, 0, 0, 2, nullptr, nullptr, nullptr, nullptr, 0));
        auto* out = dynamic_cast<GCloud*>(r.get());
        ASSERT_NE(out, nullptr);
        std::vector<float> values;
        for (unsigned long i = 0; i < out->GetNumber(); ++i)
            values.push_back(out->GetPoint(i).color.GetValueF());
        points.push_back(values);
        std::unique_ptr<GComp> r1(
            GSurf::CompareInspect(sphere.poly, &measured, 0.1f, 0, 0, 1, nullptr, nullptr, nullptr, nullptr, 0));
        auto* mesh = dynamic_cast<GPolyhedron*>(r1.get());
        ASSERT_NE(mesh, nullptr);
        std::vector<float> vv;
        for (unsigned long i = 0; i < mesh->m_Vertices.GetCount(); ++i)
            vv.push_back(mesh->m_Vertices.GetAt(i)->color.GetValueF());
        vertices.push_back(vv);
    }
    int within = 0;
    double worst = 0;
    for (size_t i = 0; i < offsets.size(); ++i) {
        // The probe's offset of 0.1 is taken off: a point 0.3 outside reads 0.2. The tolerance
        // needs the curved projection: near the equator a triangle's longest edge is about 1.006,
        // and its middle lies 1.006 squared over 8 * 50, about 0.0025, below the sphere.
        const double e = std::fabs(points[0][i] - (offsets[i] - 0.1));
        worst = std::max(worst, e);
        within += e < 1e-3;
    }
    EXPECT_EQ(within, 50000) << "worst " << worst;
    EXPECT_EQ(points[0], points[1]);
    EXPECT_EQ(points[0], points[2]);
    EXPECT_EQ(vertices[0], vertices[1]);
    EXPECT_EQ(vertices[0], vertices[2]);
}

namespace {

// A grid of n x n unit squares at height z, scaled by size / n.
GPolyhedron* Sheet(int n, double size, double z)
{
    // Scales the grid's coordinates, which run from 0 to n, to the range 0 to size. Sheet(3, 1.0,
    // z) thus has a spacing of 1/3 and 4 x 4 vertices.
    topotest::Mesh m;
    topotest::Grid(m, n);
    for (GVertex1* v : m.v) {
        v->x *= size / n;
        v->y *= size / n;
        v->z = z;
    }
    GPolyhedron* poly = m.poly;
    // Taking the pointer out of the local mesh hands the polyhedron to the caller, who must keep
    // it in an owner; left in place, it would stay tied to an object that ends here.
    m.poly = nullptr;
    return poly;
}

// Returns the vertex values in vertex order. Null or anything but a mesh gives an empty vector, so
// the callers' size checks also catch a result of the wrong kind.
std::vector<float> VertexValues(GComp* c)
{
    auto* mesh = dynamic_cast<GPolyhedron*>(c);
    std::vector<float> out;
    if (mesh)
        for (unsigned long i = 0; i < mesh->m_Vertices.GetCount(); ++i)
            out.push_back(mesh->m_Vertices.GetAt(i)->color.GetValueF());
    return out;
}

}  // namespace

TEST(GSurfCompareInspect, MeasuredMeshCarriesItsOffsetInBothModes)
{
    // The grids have 16 and 64 vertices that mostly do not line up, so the two results can be told
    // apart by their counts.
    std::unique_ptr<GPolyhedron> reference(Sheet(3, 1.0, 0.0)), measured(Sheet(7, 1.0, 0.25));
    GCloud projections(1), compensated(1);
    // Mode 2: a copy of the measured sheet, every vertex at 0.25 - offset.
    std::unique_ptr<GComp> r2(GSurf::CompareInspect(reference.get(), measured.get(), 0.05f, 0, 0, 2, nullptr,
                                                    nullptr, &projections, &compensated, 0));
    const std::vector<float> v2 = VertexValues(r2.get());
    ASSERT_EQ(v2.size(), measured->m_Vertices.GetCount());
    for (float v : v2)
        EXPECT_NEAR(v, 0.2f, 1e-6);
    // The result has type 1 while both inputs must still have type 0 at the end, so the call has
    // to work on copies.
    EXPECT_EQ(dynamic_cast<GPolyhedron*>(r2.get())->m_Type, 1);
    // Samples on shared edges and corners are compared once.
    EXPECT_EQ(projections.GetNumber(), compensated.GetNumber());
    // GetUnique merges points closer than the tolerance into a new cloud, which is deleted here.
    // An unchanged count means that no sample was recorded twice.
    GCloud* unique = projections.GetUnique(1e-6f);
    EXPECT_EQ(unique->GetNumber(), projections.GetNumber());
    delete unique;
    float lo = 0, hi = 0;
    compensated.GetGradientRange(lo, hi);
    EXPECT_NEAR(lo, 0.2f, 1e-6);
    EXPECT_NEAR(hi, 0.2f, 1e-6);
    projections.GetGradientRange(lo, hi);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 3.0f);
    // The compensated points lie on the probe's centre side: 0.05 lower.
    for (unsigned long i = 0; i < compensated.GetNumber(); ++i)
        EXPECT_NEAR(compensated.GetPoint(i).z, 0.2, 1e-6);

    // Mode 1: a copy of the reference, each vertex the mean around it.
    std::unique_ptr<GComp> r1(GSurf::CompareInspect(reference.get(), measured.get(), 0.05f, 0, 0, 1, nullptr,
                                                    nullptr, nullptr, nullptr, 0));
    const std::vector<float> v1 = VertexValues(r1.get());
    ASSERT_EQ(v1.size(), reference->m_Vertices.GetCount());
    // The deviation is the same all over the sheet, so a weighted mean gives 0.25 - 0.05 = 0.2
    // whatever the weights are.
    for (float v : v1)
        EXPECT_NEAR(v, 0.2f, 1e-6);
    // The entities compared are left as they were.
    EXPECT_EQ(reference->m_Type, 0);
    EXPECT_EQ(measured->m_Type, 0);

    // A surface set measured: its faces' compound.
    GSurf set;
    // The new sheet is recorded in the set's face group and is not deleted here.
    set.Group(GSurf::Faces).m_Children.RecordNewElm_I(Sheet(4, 1.0, -0.5));
    std::unique_ptr<GComp> rs(
        GSurf::CompareInspect(reference.get(), &set, 0, 0, 0, 2, nullptr, nullptr, nullptr, nullptr, 0));
    const std::vector<float> vs = VertexValues(rs.get());
    // One sheet of 4 x 4 squares has 25 vertices. It lies below the reference, against the normal,
    // hence the negative deviations.
    ASSERT_EQ(vs.size(), 25u);
    for (float v : vs)
        EXPECT_NEAR(v, -0.5f, 1e-6);
}

TEST(GSurfCompareInspect, MeshPathEdgeCases)
{
    // The sheets are 5 apart, against a maximum distance of 1.
    std::unique_ptr<GPolyhedron> reference(Sheet(2, 1.0, 0.0)), far(Sheet(2, 1.0, 5.0));
    // Nothing within the maximum distance: every vertex without value, the
    // range (0, 0) in either mode.
    for (long mode : {1L, 2L}) {
        GCloud projections(1), compensated(1);
        std::unique_ptr<GComp> r(GSurf::CompareInspect(reference.get(), far.get(), 0, 1.0f, 0, mode, nullptr,
                                                       nullptr, &projections, &compensated, 0));
        auto* mesh = dynamic_cast<GPolyhedron*>(r.get());
        ASSERT_NE(mesh, nullptr) << mode;
        for (float v : VertexValues(mesh))
            EXPECT_EQ(v, 2e37f) << mode;
        // Starting at 1 shows that the zeros are written by the call and not left over.
        float lo = 1, hi = 1;
        mesh->GetGradientRange(lo, hi);
        EXPECT_EQ(lo, 0.0f) << mode;
        EXPECT_EQ(hi, 0.0f) << mode;
        for (unsigned long i = 0; i < projections.GetNumber(); ++i)
            EXPECT_EQ(projections.GetPoint(i).color.GetValueF(), 3.0f);
    }
    // A measured sheet larger than the reference with the border ignored:
    // its points beyond the reference's edges take no part, so the outer
    // vertices stay without value while the inner ones read the height.
    std::unique_ptr<GPolyhedron> wide(Sheet(4, 3.0, 0.1));
    // Moves the sheet from 0..3 to -1..2, centred over the unit square. With a spacing of 0.75 the
    // coordinates are -1, -0.25, 0.5, 1.25 and 2, so just the vertex at (0.5, 0.5) is inside.
    for (unsigned long i = 0; i < wide->m_Vertices.GetCount(); ++i) {
        GVertex1* v = wide->m_Vertices.GetAt(i);
        v->x -= 1.0;
        v->y -= 1.0;
    }
    std::unique_ptr<GComp> r(
        GSurf::CompareInspect(reference.get(), wide.get(), 0, 0, 1, 2, nullptr, nullptr, nullptr, nullptr, 0));
    auto* mesh = dynamic_cast<GPolyhedron*>(r.get());
    ASSERT_NE(mesh, nullptr);
    for (unsigned long i = 0; i < mesh->m_Vertices.GetCount(); ++i) {
        const GVertex1* v = mesh->m_Vertices.GetAt(i);
        const bool inside = v->x > 0 && v->x < 1 && v->y > 0 && v->y < 1;
        // The vertices at -0.25 and 1.25 are in neither branch: their triangles reach over the
        // reference, so they may or may not get a value. Those at -1 and 2 touch only triangles
        // wholly off it.
        if (inside) {
            EXPECT_NEAR(v->color.GetValueF(), 0.1f, 1e-6);
        } else if (v->x < -0.5 || v->x > 1.5 || v->y < -0.5 || v->y > 1.5) {
            EXPECT_EQ(v->color.GetValueF(), 2e37f);
        }
    }
    // Wrong kinds: a cloud as reference, a group as measured.
    char error[200];
    GCloud cloud;
    cloud.AddPointInMemory(GPointDouble(0, 0, 0));
    // Here the measured entity is a valid mesh, so the reference's kind alone is refused. The two
    // calls after it, given no buffer, throw for the measured kind and for the mode.
    EXPECT_EQ(GSurf::CompareInspect(&cloud, far.get(), 0, 0, 0, 2, nullptr, error, nullptr, nullptr, 0), nullptr);
    EXPECT_STREQ(error, "E_InconsistentValue ERROR! Inconsistent value!");
    GGroup group(1);
    EXPECT_THROW(GSurf::CompareInspect(reference.get(), &group, 0, 0, 0, 2, nullptr, nullptr, nullptr, nullptr, 0),
                 E_InconsistentValue);
    EXPECT_THROW(GSurf::CompareInspect(reference.get(), far.get(), 0, 0, 0, 3, nullptr, nullptr, nullptr, nullptr, 0),
                 E_InconsistentValue);
}

TEST(GSurfCompareInspect, MeasuredSphereMeshFollowsTheCurvedReference)
{
    topotest::Mesh reference, measured;
    Sphere(reference, 50, 90, 180);
    for (GVertex1* v : reference.v) {
        GVector3 n = *v - GPointDouble(0, 0, 0);
        n.SetNormed();
        v->NormalCompressedSet(n, 0);
    }
    // Different ring and sector counts keep the two meshes from matching vertex for vertex, so the
    // even gap of 0.3 has to come from the projection.
    Sphere(measured, 50.3, 31, 57);
    // Its samples follow the curved patches of its own normals.
    for (GVertex1* v : measured.v) {
        GVector3 n = *v - GPointDouble(0, 0, 0);
        n.SetNormed();
        v->NormalCompressedSet(n, 0);
    }
    std::unique_ptr<GComp> r(
        GSurf::CompareInspect(reference.poly, measured.poly, 0, 0, 0, 2, nullptr, nullptr, nullptr, nullptr, 0));
    const std::vector<float> values = VertexValues(r.get());
    ASSERT_EQ(values.size(), measured.poly->m_Vertices.GetCount());
    for (float v : values)
        EXPECT_NEAR(v, 0.3f, 2e-3);
}

// On a reference whose triangles lie on the faces of its search cells, with
// equally near twins of opposite normals (the deviation's sign is the
// choice between them), the deviations are, bit for bit, those matched
// through an octree filled by inserting each cell's triangles in turn, on
// one worker and on eight.
TEST(GSurfCompareInspect, DeviationsAreThoseOfTheOctreeFilledInTurnOnAnyWorkerCount)
{
    topotest::Mesh sheet;
    searchtest::CellFaceSheet(sheet);
    GCloud measured;
    // Each chosen triangle gives a point near its middle, one near a corner and one near the
    // middle of an edge; at the last two, neighbouring triangles can be equally near. The step of
    // 3 makes i alternate between even and odd, so the middle points lie below and above in turn.
    for (size_t i = 0; i < sheet.t.size(); i += 3) {
        const GTriangle1* t = sheet.t[i];
        // The height is taken from the first corner alone, which relies on the triangle being
        // level.
        const GPointDouble c((t->m_Vertex[0]->x + t->m_Vertex[1]->x + t->m_Vertex[2]->x) / 3,
                             (t->m_Vertex[0]->y + t->m_Vertex[1]->y + t->m_Vertex[2]->y) / 3, t->m_Vertex[0]->z);
        measured.AddPointInMemory(c + GVector3(0, 0, i % 2 ? 0.02 : -0.03));
        measured.AddPointInMemory(*t->m_Vertex[1] + GVector3(0, 0, 0.01));
        measured.AddPointInMemory((*t->m_Vertex[0] + *t->m_Vertex[1]) * 0.5 + GVector3(0, 0, -0.015));
    }
    const unsigned long n = measured.GetNumber();
    Workers keep;
    VtnThreadFunc::SetNbParallel(1);
    std::vector<float> inTurn;
    {
        // The pending cells are filled before the job runs, so the matching finds a complete
        // octree and does not influence the order in which it is filled.
        GTriangle1SearchOctree octree;
        octree.BuildOverBoxOnDemand(sheet.poly);
        octree.BuildPendingCells();
        // The job writes its deviations into the cloud it is given, so it gets a copy and the
        // measured points stay as they are for the later runs.
        GCloud working(1L);
        working += measured;
        // (The reach of an unlimited distance, as the entry works it out.)
        const float reach = 1e19f;
        CompareInspectStruct job(&working, &octree, reach, reach * reach, 0, 2, 0.0f, reach, nullptr, nullptr, nullptr);
        job.Run(nullptr);
        for (unsigned long i = 0; i < n; ++i)
            inTurn.push_back(working.GetPoint(i).color.GetValueF());
    }
    // Each sign must hold more than a tenth of the points. If nearly all fell on one side, a wrong
    // choice between twins could go unnoticed.
    size_t below = 0, above = 0;
    for (float v : inTurn) {
        below += v < 0.0f;
        above += v > 0.0f;
    }
    EXPECT_GT(below, n / 10);
    EXPECT_GT(above, n / 10);
    // These runs go through the public entry, which builds its own search structure; one worker is
    // included to separate a difference in filling from one in threading.
    for (unsigned workers : {1u, 8u}) {
        VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(workers));
        std::unique_ptr<GComp> r(
            GSurf::CompareInspect(sheet.poly, &measured, 0, 0, 0, 2, nullptr, nullptr, nullptr, nullptr, 0));
        auto* out = dynamic_cast<GCloud*>(r.get());
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(out->GetNumber(), n);
        for (unsigned long i = 0; i < n; ++i)
            ASSERT_EQ(out->GetPoint(i).color.GetValueF(), inTurn[i]) << workers << " workers, point " << i;
    }
}
