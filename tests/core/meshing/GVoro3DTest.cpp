// The Delaunay cells of the cloud mesher: the shell they start from, the
// offer rules, and the cells after many insertions checked against CGAL's
// Delaunay triangulation of the same points; the locator's nearest point.
#include <gtest/gtest.h>

#include <CGAL/Delaunay_triangulation_3.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "core/meshing/GVoro3D.h"
#include "core/meshing/GVoroCell.h"
#include "core/meshing/GVoroLocator.h"
#include "core/meshing/GVoroPoint.h"
#include "core/meshing/GContTri.h"
#include "core/meshing/GVoroTriSet.h"
#include "tests/core/meshing/MeshingTestClouds.h"

namespace {

// Links reciprocal, every cell with its faces pointing out, points linked
// to a cell that holds them.
void ExpectSoundCells(const GVoro3D& voro)
{
    for (unsigned long i = 0; i < voro.GetCellCount(); ++i) {
        const GVoroCell* c = voro.GetCell(i);
        ASSERT_EQ(c->m_Index, i);
        const GVector3 n = c->FaceNormal(0);
        EXPECT_LT(n * (*c->m_Point[3] - *c->m_Point[0]), 0.0) << "cell " << i;
        for (long f = 0; f < 4; ++f) {
            const GVoroCell* nb = c->m_Neighbour[f];
            if (!nb)
                continue;
            ASSERT_EQ(nb->m_Neighbour[c->m_NbFace[f]], c);
            std::array<const GVoroPoint*, 3> a{c->FacePoint(f, 0), c->FacePoint(f, 1), c->FacePoint(f, 2)};
            std::array<const GVoroPoint*, 3> b{nb->FacePoint(c->m_NbFace[f], 0), nb->FacePoint(c->m_NbFace[f], 1),
                                               nb->FacePoint(c->m_NbFace[f], 2)};
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            EXPECT_EQ(a, b);
        }
        // A point's cell, where the location walks start, is a live cell
        // that holds it (never one an insertion dropped).
        for (const GVoroPoint* p : c->m_Point) {
            ASSERT_NE(p->m_Cell, nullptr);
            ASSERT_LT(p->m_Cell->m_Index, voro.GetCellCount());
            ASSERT_EQ(voro.GetCell(p->m_Cell->m_Index), p->m_Cell);
            ASSERT_GE(p->m_Cell->IndexOf(p), 0);
        }
    }
}

// No stored point lies inside the circumsphere of a cell of four real
// points (band 1e-10).
void ExpectEmptySpheres(const GVoro3D& voro)
{
    std::set<const GVoroPoint*> points;
    for (unsigned long i = 0; i < voro.GetCellCount(); ++i)
        for (const GVoroPoint* p : voro.GetCell(i)->m_Point)
            if (!p->IsShell())
                points.insert(p);
    for (unsigned long i = 0; i < voro.GetCellCount(); ++i) {
        const GVoroCell* c = voro.GetCell(i);
        if (c->HasShellPoint())
            continue;
        for (const GVoroPoint* p : points) {
            if (c->IndexOf(p) >= 0)
                continue;
            const double d2 = (*p - c->m_Centre).SquareNorm();
            ASSERT_GE(d2 * (1 + 1e-10), c->m_Radius2) << "cell " << i;
        }
    }
}

GVoro3D MakeVoro(double lo, double hi)
{
    return GVoro3D(lo, lo, lo, hi, hi, hi, 1e30);
}

}  // namespace

TEST(GVoro3D, ShellOfTheGrownBoxHasItsCapsOnTheCornerSphere)
{
    // A cloud box 0..10 grows to -6..16 (twice the extent plus one unit).
    GVoro3D voro = MakeVoro(-6, 16);
    const GPointDouble centre(5, 5, 5);
    const double r = 11 * std::sqrt(3.0);
    for (int i = 0; i < 14; ++i) {
        EXPECT_TRUE(voro.GetShellPoint(i)->IsShell());
        EXPECT_NEAR((*voro.GetShellPoint(i) - centre).Norm(), r, 1e-9) << i;
    }
    EXPECT_NEAR(voro.GetShellPoint(8)->x, 5 + r, 1e-9);
    EXPECT_NEAR(voro.GetShellPoint(13)->z, 5 - r, 1e-9);
    ExpectSoundCells(voro);
    // The cells fill the hull of the shell: every inner point lies in one.
    double volume = 0;
    for (unsigned long i = 0; i < voro.GetCellCount(); ++i) {
        const GVoroCell* c = voro.GetCell(i);
        volume += std::fabs(((*c->m_Point[1] - *c->m_Point[0]) ^ (*c->m_Point[2] - *c->m_Point[0])) *
                            (*c->m_Point[3] - *c->m_Point[0])) / 6;
    }
    // Cube of side 22 plus six pyramids of base 22 x 22 and height r - 11.
    EXPECT_NEAR(volume, 22.0 * 22 * 22 + 6 * (22.0 * 22 * (r - 11) / 3), 1e-6);
}

TEST(GVoro3D, RandomPointsGiveCgalsDelaunayCells)
{
    GVoro3D voro = MakeVoro(-11, 21);
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(0.0, 10.0);
    GVoro3D::ResetWalkCounters();
    int inserted = 0;
    for (int i = 0; i < 2000; ++i)
        if (voro.OfferPoint(GPointDouble(u(rng), u(rng), u(rng)), 0, 0, 0) == GVoro3D::Inserted)
            ++inserted;
    EXPECT_EQ(inserted, 2000);
    EXPECT_EQ(GVoro3D::GetWalkCounters().fallbacks, 0u);
    ExpectSoundCells(voro);

    typedef CGAL::Exact_predicates_inexact_constructions_kernel K;
    typedef CGAL::Triangulation_vertex_base_with_info_3<int, K> Vb;
    typedef CGAL::Triangulation_data_structure_3<Vb> Tds;
    typedef CGAL::Delaunay_triangulation_3<K, Tds> Delaunay;
    std::map<const GVoroPoint*, int> ids;
    std::vector<std::pair<K::Point_3, int>> points;
    for (unsigned long i = 0; i < voro.GetCellCount(); ++i)
        for (const GVoroPoint* p : voro.GetCell(i)->m_Point)
            if (!p->IsShell() && ids.emplace(p, static_cast<int>(ids.size())).second)
                points.emplace_back(K::Point_3(p->x, p->y, p->z), ids[p]);
    ASSERT_EQ(points.size(), 2000u);
    Delaunay dt(points.begin(), points.end());
    std::set<std::array<int, 4>> reference;
    for (auto c = dt.finite_cells_begin(); c != dt.finite_cells_end(); ++c) {
        std::array<int, 4> k{c->vertex(0)->info(), c->vertex(1)->info(), c->vertex(2)->info(),
                             c->vertex(3)->info()};
        std::sort(k.begin(), k.end());
        reference.insert(k);
    }
    long realCells = 0;
    for (unsigned long i = 0; i < voro.GetCellCount(); ++i) {
        const GVoroCell* c = voro.GetCell(i);
        if (c->HasShellPoint())
            continue;
        ++realCells;
        std::array<int, 4> k{ids[c->m_Point[0]], ids[c->m_Point[1]], ids[c->m_Point[2]], ids[c->m_Point[3]]};
        std::sort(k.begin(), k.end());
        EXPECT_TRUE(reference.count(k)) << "cell " << i << " is not Delaunay";
    }
    EXPECT_GT(realCells, 10000);
    ExpectEmptySpheres(voro);
}

namespace {
// n points on a sphere of centre (5, 5, 5) (radii a little apart, so that
// no five points share a sphere), then its centre, whose cavity holds every
// inner cell, then `after` random points of the cube lo..hi, each inserted;
// the cells are then checked.
void SphereThenCentreStaysDelaunay(int n, int after, double lo, double hi, unsigned seed)
{
    GVoro3D voro = MakeVoro(-11, 21);
    const double golden = M_PI * (3.0 - std::sqrt(5.0));
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> radius(3.8, 4.2);
    for (int i = 0; i < n; ++i) {
        const double z = 1.0 - 2.0 * (i + 0.5) / n;
        const double r = std::sqrt(1.0 - z * z), k = radius(rng);
        const GPointDouble p(5 + k * r * std::cos(golden * i), 5 + k * r * std::sin(golden * i), 5 + k * z);
        ASSERT_EQ(voro.OfferPoint(p, 0, 0, 0), GVoro3D::Inserted) << i;
    }
    ASSERT_EQ(voro.OfferPoint(GPointDouble(5, 5, 5), 0, 0, 0), GVoro3D::Inserted);
    std::uniform_real_distribution<double> u(lo, hi);
    for (int i = 0; i < after; ++i)
        ASSERT_EQ(voro.OfferPoint(GPointDouble(u(rng), u(rng), u(rng)), 0, 0, 0), GVoro3D::Inserted) << i;
    ExpectSoundCells(voro);
    ExpectEmptySpheres(voro);
}
}  // namespace

TEST(GVoro3D, SmallCavitiesAfterALargeOneStayDelaunay)
{
    // The centre's cavity grows the insertion's buffers and point numbers
    // to its size; the small cavities of the points that follow use only
    // their first entries, where the large cavity's are still lying.
    SphereThenCentreStaysDelaunay(400, 300, 2.5, 7.5, 3);
}

TEST(GVoro3D, CavitiesAroundTheSizeOfTheEdgeTableStayDelaunay)
{
    // The centre of n points on a sphere has a cavity whose surface holds
    // about n points: the insertion pairs the edges of up to 64 points in a
    // table by their numbers and those of more in lists. Sizes on both
    // sides, each followed by small cavities.
    for (int n : {40, 60, 63, 64, 65, 68, 90}) {
        SCOPED_TRACE(n);
        SphereThenCentreStaysDelaunay(n, 50, 3.0, 7.0, static_cast<unsigned>(n));
    }
}

TEST(GVoroCell, SpheresFourAtATimeAreThoseOfOneAtATime)
{
    // Cells near the origin and far from it, some flat (four points of one
    // height, whose stand-in sphere is the centroid's), in every lane.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<std::unique_ptr<GVoroPoint>> points;
    auto point = [&](double offset, double z) {
        points.emplace_back(new GVoroPoint(GPointDouble(offset + u(rng), offset + u(rng), z)));
        return points.back().get();
    };
    for (int round = 0; round < 300; ++round) {
        const double offset = round % 3 == 0 ? 0.0 : round % 3 == 1 ? 1e6 : 1e-3;
        GVoroCell four[4]{}, one[4]{};
        for (int j = 0; j < 4; ++j) {
            const bool flat = (round + j) % 7 == 0;
            for (int k = 0; k < 4; ++k)
                four[j].m_Point[k] = one[j].m_Point[k] = point(offset, flat ? offset : offset + u(rng));
            one[j].SetSphere();
        }
        GVoroCell* cells[4] = {&four[0], &four[1], &four[2], &four[3]};
        GVoroCell::SetSpheres4(cells);
        for (int j = 0; j < 4; ++j) {
            ASSERT_EQ(four[j].m_Centre.x, one[j].m_Centre.x) << round << " " << j;
            ASSERT_EQ(four[j].m_Centre.y, one[j].m_Centre.y) << round << " " << j;
            ASSERT_EQ(four[j].m_Centre.z, one[j].m_Centre.z) << round << " " << j;
            ASSERT_EQ(four[j].m_Radius2, one[j].m_Radius2) << round << " " << j;
        }
    }
}

TEST(GVoro3D, OfferRefusesCoincidentAndTooClosePoints)
{
    GVoro3D voro = MakeVoro(-11, 21);
    EXPECT_EQ(voro.OfferPoint(GPointDouble(5, 5, 5), 0, 0, 0), GVoro3D::Inserted);
    // Within the absolute accuracy: one point in the locator.
    EXPECT_EQ(voro.OfferPoint(GPointDouble(5 + 1e-7, 5, 5), 0, 0, 0), GVoro3D::Refused);
    EXPECT_EQ(voro.GetLocator().GetPointCount(), 1u);
    EXPECT_EQ(voro.OfferPoint(GPointDouble(1, 2, 3), 0, 0, 1.0), GVoro3D::Inserted);
    // With spacing2 1, a point 0.8 from a real point is refused.
    EXPECT_EQ(voro.OfferPoint(GPointDouble(5.8, 5, 5), 0, 0, 1.0), GVoro3D::Refused);
    EXPECT_EQ(voro.OfferPoint(GPointDouble(5, 5, 6.2), 0, 0, 1.0), GVoro3D::Inserted);
    // Non-finite points are never offered to the locator.
    EXPECT_EQ(voro.OfferPoint(GPointDouble(NAN, 5, 5), 0, 0, 0), GVoro3D::Refused);
    EXPECT_EQ(voro.OfferPoint(GPointDouble(INFINITY, 5, 5), 0, 0, 0), GVoro3D::Refused);
    EXPECT_EQ(voro.GetLocator().GetPointCount(), 3u);
    ExpectSoundCells(voro);
}

// The locator emptied for the triangle building holds nothing, and a later
// insertion starts again from the root's cube, growing it as before.
TEST(GVoro3D, AReleasedLocatorIsEmptyAndTakesPointsAgain)
{
    std::vector<std::unique_ptr<GVoroPoint>> points;
    auto point = [&](double x, double y, double z) {
        points.emplace_back(new GVoroPoint(GPointDouble(x, y, z)));
        return points.back().get();
    };
    GVoroLocator locator(GPointDouble(0, 0, 0), 10, 1e-6, 100);
    for (double x : {-4.0, -1.0, 2.0, 3.5})
        ASSERT_TRUE(locator.Insert(point(x, x / 2, 1)));
    ASSERT_TRUE(locator.Insert(point(40, 0, 0)));  // the root grows
    locator.Release();
    EXPECT_EQ(locator.GetPointCount(), 0u);
    EXPECT_EQ(locator.GetNodeCount(), 0u);
    EXPECT_EQ(locator.Nearest(GPointDouble(1, 1, 1)), nullptr);
    GVoroPoint* far = point(-90, 5, 5);
    GVoroPoint* near = point(1, 1, 1);
    ASSERT_TRUE(locator.Insert(far));
    ASSERT_TRUE(locator.Insert(near));
    EXPECT_FALSE(locator.Insert(point(1 + 1e-7, 1, 1)));
    EXPECT_EQ(locator.GetPointCount(), 2u);
    EXPECT_EQ(locator.Nearest(GPointDouble(1.5, 1, 1)), near);
    EXPECT_EQ(locator.Nearest(GPointDouble(-80, 0, 0)), far);
}

TEST(GVoro3D, PointTooNearAFacePlaneIsRefusedButGivesItsNormal)
{
    GVoro3D voro = MakeVoro(-11, 21);
    const GPointDouble corners[4] = {GPointDouble(0, 0, 0), GPointDouble(4, 0, 0), GPointDouble(0, 4, 0),
                                     GPointDouble(1, 1, 3)};
    for (const GPointDouble& p : corners)
        ASSERT_EQ(voro.OfferPoint(p, 0, 0, 0), GVoro3D::Inserted);
    GVoroPoint* face[3];
    GVector3 before[3];
    for (int k = 0; k < 3; ++k) {
        face[k] = voro.GetLocator().Nearest(corners[k]);
        ASSERT_NE(face[k], nullptr);
        before[k] = face[k]->m_Normal;
    }
    long code, nearFace;
    double d2;
    const GPointDouble p(1, 1, 0.01);
    GVoroCell* cell = voro.Locate(p, 0, 0, code, d2, nearFace);
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(code, 0);
    EXPECT_NEAR(d2, 1e-4, 1e-12);
    // Deviation 0.2: minFace2 0.01 above the squared distance 1e-4.
    EXPECT_EQ(voro.OfferPoint(p, 0.01, 0, 0), GVoro3D::Refused);
    for (int k = 0; k < 3; ++k) {
        const GVector3 d = face[k]->m_Normal - before[k];
        EXPECT_NEAR(d.x, 0, 1e-12);
        EXPECT_NEAR(d.y, 0, 1e-12);
        EXPECT_NEAR(std::fabs(d.z), 1, 1e-12) << k;
    }
    // Far enough from the plane, the same rule inserts.
    EXPECT_EQ(voro.OfferPoint(GPointDouble(1, 1, 0.5), 0.01, 0, 0), GVoro3D::Inserted);
}

// The walk's start: the exact nearest stored point, whatever hint is given,
// over clustered points whose octree is deep and a root grown by far ones.
namespace {
// The grown surface's triangles in the order they were made, each by the
// coordinates of its points in its ring's order.
std::vector<std::array<double, 9>> GrownTriangles(GVoro3D& voro)
{
    std::unique_ptr<GVoroTriSet> set(voro.BuildTriangles(0, -1.0, nullptr));
    std::vector<std::array<double, 9>> out;
    for (unsigned long i = 0; i < set->m_Triangles.GetCount(); ++i) {
        const GContTri* t = static_cast<const GContTri*>(set->m_Triangles[i]);
        std::array<double, 9> a;
        for (int k = 0; k < 3; ++k) {
            a[3 * k] = t->m_Nodes[k].m_Point->x;
            a[3 * k + 1] = t->m_Nodes[k].m_Point->y;
            a[3 * k + 2] = t->m_Nodes[k].m_Point->z;
        }
        out.push_back(a);
    }
    return out;
}
}  // namespace

// The surface is read off the cells alone: listing the same cells in
// another order, or each cell's points in another (even) order, leaves
// every triangle and the order they are made in as they were. The clouds
// are rich in ties: points on one sphere (many of them with no normal
// evidence at all), a torus and a noisy bumpy sphere in random order.
TEST(GVoro3D, TheGrownSurfaceDoesNotDependOnHowTheCellsAreListed)
{
    const double golden = M_PI * (3.0 - std::sqrt(5.0));
    auto sphere = [&](int n, double bumps, double noise) {
        std::mt19937 rng(3);
        std::normal_distribution<double> jitter(0.0, noise);
        std::vector<GPointDouble> out;
        for (int i = 0; i < n; ++i) {
            const double z = 1.0 - 2.0 * (i + 0.5) / n, r = std::sqrt(1.0 - z * z), a = golden * i;
            const double x = r * std::cos(a), y = r * std::sin(a);
            const double k = 10 * (1 + bumps * std::sin(5 * x) * std::sin(5 * y) * std::sin(5 * z));
            out.emplace_back(k * x + jitter(rng), k * y + jitter(rng), k * z + jitter(rng));
        }
        return out;
    };
    const std::vector<GPointDouble> torus = meshing_test::RandomTorus(3000);
    const struct {
        const char* name;
        std::vector<GPointDouble> points;
    } clouds[] = {{"sphere", sphere(3000, 0, 0)}, {"torus", torus}, {"bumpy+noise", sphere(3000, 0.1, 0.01)}};
    for (const auto& cloud : clouds) {
        SCOPED_TRACE(cloud.name);
        auto build = [&](int seed) {
            GVoro3D voro = MakeVoro(-25, 25);
            for (const GPointDouble& p : cloud.points)
                voro.OfferPoint(p, 0, 0, 0);
            if (seed) {
                voro.Reshuffle(static_cast<unsigned>(seed));
                ExpectSoundCells(voro);
            }
            return GrownTriangles(voro);
        };
        const std::vector<std::array<double, 9>> plain = build(0);
        ASSERT_GT(plain.size(), 4000u);
        for (int seed : {1, 2, 3})
            EXPECT_TRUE(build(seed) == plain) << "seed " << seed;
    }
}

