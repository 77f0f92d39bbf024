// Circle extraction on polylines, meshes and surface sets, and the entry
// point that dispatches by entity and refines from an approximate circle.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/cloud/GCloud.h"
#include "core/measure/GSurf.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// n vertices on the circle of centre c and radius r in the plane spanned
// by u and v (unit, orthogonal), open.
GMultiLine* CircleLine(int n, const GPointDouble& c, double r, const GVector3& u, const GVector3& v)
{
    auto* line = new GMultiLine();
    for (int i = 0; i < n; ++i) {
        const double a = 2 * kPi * i / n;
        line->InsertLast(GVertex(c + u * (r * std::cos(a)) + v * (r * std::sin(a))), -1);
    }
    return line;
}

// An open tube of radius r about the z axis: sectors around, rows of unit
// height from z = 0; both ends are circular borders.
void Tube(topotest::Mesh& m, int sectors, int rows, double r)
{
    std::vector<std::array<double, 3>> pts;
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i < sectors; ++i) {
            const double a = 2 * kPi * i / sectors;
            pts.push_back({r * std::cos(a), r * std::sin(a), double(j)});
        }
    std::vector<topotest::Tri> tris;
    auto id = [sectors](int i, int j) { return j * sectors + (i % sectors); };
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < sectors; ++i) {
            tris.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
            tris.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
        }
    topotest::Build(m, pts, tris);
}

TEST(CircleExtract, PolylineOfTwentyVerticesGivesItsCircle)
{
    const double s = 1 / std::sqrt(2.0);
    const GPointDouble c(1, 2, 3);
    std::unique_ptr<GMultiLine> line(CircleLine(20, c, 3, GVector3(1, 0, 0), GVector3(0, s, s)));
    for (int k : {2, 7, 10, 17}) {
        GPointDouble centre;
        double radius = 0;
        GVector3 axis;
        ASSERT_EQ(line->CircleExtract(*line->GetElm(k) + GVector3(0.01, 0, 0), centre, radius, axis, nullptr), 0) << k;
        EXPECT_LT(GPointDouble::Distance(centre, c), 3e-3);
        EXPECT_NEAR(radius, 3, 3e-3);
        EXPECT_NEAR(std::fabs(axis * GVector3(0, -s, s)), 1, 1e-9);
    }
}

TEST(CircleExtract, PolylineWithoutAGroupOrOffACircle)
{
    GPointDouble centre(7, 7, 7);
    double radius = 42;
    GVector3 axis;
    // Too few vertices for two neighbours on each side.
    std::unique_ptr<GMultiLine> four(CircleLine(4, GPointDouble(0, 0, 0), 1, GVector3(1, 0, 0), GVector3(0, 1, 0)));
    EXPECT_EQ(four->CircleExtract(GPointDouble(1, 0, 0), centre, radius, axis, nullptr), 3);
    // Straight: every group is aligned.
    GMultiLine straight;
    for (int i = 0; i < 10; ++i)
        straight.InsertLast(GVertex(GPointDouble(i, 0, 0)), -1);
    EXPECT_EQ(straight.CircleExtract(GPointDouble(4.2, 0.1, 0), centre, radius, axis, nullptr), 1);
    // A corner between two straight runs: not on one circle.
    GMultiLine corner;
    for (int i = 0; i < 6; ++i)
        corner.InsertLast(GVertex(GPointDouble(i, 0, 0)), -1);
    for (int i = 1; i < 6; ++i)
        corner.InsertLast(GVertex(GPointDouble(5, i, 0)), -1);
    EXPECT_EQ(corner.CircleExtract(GPointDouble(5, 0, 0), centre, radius, axis, nullptr), 1);
    GMultiLine empty;
    EXPECT_EQ(empty.CircleExtract(GPointDouble(0, 0, 0), centre, radius, axis, nullptr), 2);
    // Failures leave the outputs alone.
    EXPECT_EQ(radius, 42);
    EXPECT_EQ(centre.x, 7);
}

TEST(CircleExtract, MeshBorderGivesTheHoleAndAFlatRegionNothing)
{
    topotest::Mesh tube;
    Tube(tube, 24, 4, 5);
    GPointDouble centre;
    double radius = 0;
    GVector3 axis;
    ASSERT_EQ(tube.poly->CircleExtract(GPointDouble(5.05, 0.3, 0.1), centre, radius, axis, nullptr), 0);
    EXPECT_NEAR(radius, 5, 1e-9);
    EXPECT_NEAR(GPointDouble::Distance(centre, GPointDouble(0, 0, 0)), 0, 1e-9);
    EXPECT_NEAR(std::fabs(axis.z), 1, 1e-12);
    // Exactly between two border vertices the nearer vertex is one of
    // them, never the row above (which would give the circle at z = 1).
    const GPointDouble a(5, 0, 0), b(5 * std::cos(kPi / 12), 5 * std::sin(kPi / 12), 0);
    ASSERT_EQ(tube.poly->CircleExtract((a + b) / 2, centre, radius, axis, nullptr), 0);
    EXPECT_NEAR(centre.z, 0, 1e-9);

    topotest::Mesh flat;
    topotest::Grid(flat, 10);
    EXPECT_EQ(flat.poly->CircleExtract(GPointDouble(5.2, 5.3, 0.5), centre, radius, axis, nullptr), 1);
    GPolyhedron empty;
    EXPECT_EQ(empty.CircleExtract(GPointDouble(0, 0, 0), centre, radius, axis, nullptr), 2);
}

TEST(CircleExtract, SurfaceSetBorderGivesItsCircle)
{
    topotest::Mesh tube;
    Tube(tube, 36, 2, 4);
    GSurf set;
    set.Group(GSurf::Faces).m_Children.RecordNewElm_I(tube.poly);
    tube.poly = nullptr;  // the set owns it
    GPointDouble centre;
    double radius = 0;
    GVector3 axis;
    ASSERT_EQ(set.CircleExtract(GPointDouble(0.2, 4.05, 1.9), centre, radius, axis, nullptr), 0);
    EXPECT_NEAR(radius, 4, 1e-6);
    EXPECT_NEAR(GPointDouble::Distance(centre, GPointDouble(0, 0, 2)), 0, 1e-6);
    EXPECT_NEAR(std::fabs(axis.z), 1, 1e-9);
    GSurf none;
    EXPECT_EQ(none.CircleExtract(GPointDouble(0, 0, 0), centre, radius, axis, nullptr), 2);
}

TEST(CircleExtract, EntryPointDispatchesAndChecksItsArguments)
{
    GPointDouble centre;
    double radius = 0;
    GVector3 axis;
    const GPointDouble p(1, 0, 0), c(0, 0, 0);
    GCloud cloud;
    EXPECT_EQ(cloud.CircleExtract(&p, nullptr, nullptr, nullptr, centre, radius, axis, nullptr), 2);
    std::unique_ptr<GMultiLine> line(CircleLine(20, c, 5, GVector3(1, 0, 0), GVector3(0, 1, 0)));
    EXPECT_EQ(line->CircleExtract(&p, &c, nullptr, nullptr, centre, radius, axis, nullptr), 2);
    EXPECT_EQ(line->CircleExtract(nullptr, nullptr, nullptr, nullptr, centre, radius, axis, nullptr), 3);
    ASSERT_EQ(line->CircleExtract(&p, nullptr, nullptr, nullptr, centre, radius, axis, nullptr), 0);
    EXPECT_NEAR(radius, 5, 5e-3);
}

TEST(CircleExtract, ApproximationPicksTheNearestCircleFromItsSeeds)
{
    topotest::Mesh tube;
    Tube(tube, 24, 4, 5);
    GPointDouble centre;
    double radius = 0;
    GVector3 axis;
    // Seeds on an approximate circle a little off the bottom border.
    const GPointDouble approxCentre(0.2, -0.1, 0.1);
    const double approxRadius = 5.3;
    const GVector3 approxAxis(0, 0, 1);
    ASSERT_EQ(tube.poly->CircleExtract(nullptr, &approxCentre, &approxRadius, &approxAxis, centre, radius, axis,
                                       nullptr),
              0);
    EXPECT_NEAR(radius, 5, 1e-9);
    EXPECT_NEAR(centre.z, 0, 1e-9);
    // An approximation far from every circle of the mesh is refused.
    const double tooSmall = 2;
    EXPECT_EQ(tube.poly->CircleExtract(nullptr, &approxCentre, &tooSmall, &approxAxis, centre, radius, axis, nullptr),
              1);
}

}  // namespace
