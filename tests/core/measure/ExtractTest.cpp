// Plane and cylinder extraction around picked points: on a sampled box with a
// cylindrical boss and a coplanar island, on box, tetrahedron and cylinder
// meshes; failures, cancels and the marks left in the mesh.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/TopologyTestMeshes.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/Util1.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

// A box [0, 40] x [0, 40] x [0, 10] sampled every 0.5 on its top and sides,
// a boss of radius 5 on the top face around (20, 20) up to z = 20 (its
// side and its top), and an island of the top face's plane 5 units beyond
// the box (x in [45, 55]).
struct BossBox {
    GCloud cloud;
    BossBox()
    {
        // The grid has 81 by 81 points and leaves out the boss's footprint. Points at exactly
        // radius 5, such as (25, 20, 10) and (23, 24, 10), stay in, so the face reaches the foot
        // of the boss. Of the 6561 grid points 305 lie inside the circle, which leaves 6256 on the
        // face.
        for (int i = 0; i <= 80; ++i)
            for (int j = 0; j <= 80; ++j) {
                const double x = 0.5 * i, y = 0.5 * j;
                if (std::hypot(x - 20, y - 20) >= 5.0)
                    cloud.AddPointInMemory(GPointDouble(x, y, 10));
            }
        // The sides stop at z = 9.5, so the rim at z = 10 comes from the top grid alone and the
        // once-only check on the top face holds. The four vertical edges are sampled twice, by the
        // two sides that meet there: s = 0 gives (0, 0, z) from both the first and the third call.
        for (int i = 0; i <= 80; ++i)
            for (int k = 0; k < 20; ++k) {
                const double s = 0.5 * i, z = 0.5 * k;
                cloud.AddPointInMemory(GPointDouble(s, 0, z));
                cloud.AddPointInMemory(GPointDouble(s, 40, z));
                cloud.AddPointInMemory(GPointDouble(0, s, z));
                cloud.AddPointInMemory(GPointDouble(40, s, z));
            }
        // Rows run from z = 10.5 to z = 20. Starting at k = 0 would add (25, 20, 10) a second
        // time, since the top grid already holds it.
        for (int a = 0; a < 64; ++a)
            for (int k = 1; k <= 20; ++k) {
                const double t = 2 * Pi * a / 64;
                cloud.AddPointInMemory(GPointDouble(20 + 5 * std::cos(t), 20 + 5 * std::sin(t), 10 + 0.5 * k));
            }
        for (int i = 0; i <= 20; ++i)
            for (int j = 0; j <= 20; ++j) {
                const double x = 15 + 0.5 * i, y = 15 + 0.5 * j;
                // The disc stops short of radius 5 because the ring at z = 20 already comes from
                // the last row of the side.
                if (std::hypot(x - 20, y - 20) < 4.9)
                    cloud.AddPointInMemory(GPointDouble(x, y, 20));
                // This stands outside the condition on purpose of shape: the island is the full 21
                // by 21 square, x from 45 to 55 and y from 0 to 10, not a disc.
                cloud.AddPointInMemory(GPointDouble(45 + x - 15, 0.5 * j, 10));
            }
    }
};

TableSimpleOf<GPointDouble> Seeds(std::vector<GPointDouble>& points)
{
    // The table holds the addresses of the caller's points, so the vector must outlive it and must
    // not grow while the table is in use. The non-const reference keeps a temporary vector from
    // being passed.
    TableSimpleOf<GPointDouble> t;
    for (GPointDouble& p : points)
        t.RecordNewElm(&p);
    return t;
}

double RadialDistance(const GPointDouble& p, const GPointDouble& a, const GPointDouble& b)
{
    // Distance from p to the infinite line through a and b, by Pythagoras: the squared length of p
    // - a less the square of its part along the line. With a = (0, 0, 0), b = (0, 0, 2) and p =
    // (3, 4, 7) that is 74 - 49 = 25, so 5. The points a and b must differ, or the line has no
    // direction.
    GVector3 u = b - a;
    u.SetNormed();
    const GVector3 v = p - a;
    const double along = v * u;
    // For a point on the line, rounding can make the difference slightly negative; the clamp keeps
    // the square root from giving NaN.
    return std::sqrt(std::max(0.0, v.SquareNorm() - along * along));
}

void CancelAtOnce(Thermometer& t)
{
    t.m_Cancel = 1;
}

}  // namespace

TEST(ExtractPlane, ASeedOnTheTopFaceTakesItButNotTheIslandBeyondTheGap)
{
    BossBox box;
    std::vector<GPointDouble> at{GPointDouble(5, 5, 10)};
    TableSimpleOf<GPointDouble> seeds = Seeds(at);
    GPointDouble point;
    GVector3 normal;
    // Both start at 1 so that the small limits checked below can only be met if the call writes
    // them.
    float mx = 1, rms = 1;
    GCloud extracted;
    GMultiLine outline;
    ASSERT_EQ(box.cloud.ExtractPlane(0.05f, seeds, 0, point, normal, mx, rms, &extracted, &outline, nullptr,
                                     nullptr),
              0);
    EXPECT_NEAR(std::fabs(normal.z), 1.0, 1e-9);
    EXPECT_NEAR(point.z, 10.0, 1e-6);
    EXPECT_LT(mx, 1e-5f);
    EXPECT_LT(rms, 1e-5f);
    // Every point of the top face (and the ring of boss points at its
    // height), none of the island, each once.
    unsigned long expected = 0;
    // Only the top face and the island pass the height test, as the sides end at 9.5 and the boss
    // starts at 10.5. The limit on x then drops the island, which begins at 45, and 6256 points
    // remain.
    for (unsigned long i = 0; i < box.cloud.GetNumber(); ++i) {
        const GPointDouble p = box.cloud.GetPoint(i);
        expected += std::fabs(p.z - 10) <= 0.05 && p.x <= 40.0;
    }
    ASSERT_EQ(extracted.GetNumber(), expected);
    EXPECT_EQ(extracted.GetType(), 1);
    std::map<std::array<float, 3>, int> seen;
    for (unsigned long i = 0; i < extracted.GetNumber(); ++i) {
        const GPointDoubleCol p = extracted.GetPoint(i);
        EXPECT_LE(p.x, 40.0);
        EXPECT_NEAR(p.z, 10.0, 1e-5);
        EXPECT_NEAR(p.color.GetValueF(), 0.0f, 1e-5f);
        // A new key starts at 0, so the first sight of a point gives 1 and a repeat gives 2 and
        // fails. The extra parentheses keep the commas inside the braces from splitting the
        // macro's arguments.
        EXPECT_EQ((++seen[{float(p.x), float(p.y), float(p.z)}]), 1);
    }
    EXPECT_GT(outline.GetNumber(), 1u);
}

TEST(ExtractPlane, CloudFailuresAndCancel)
{
    BossBox box;
    GPointDouble point;
    GVector3 normal;
    float mx = 0, rms = 0;
    char error[E_Exception::MessageSize];
    std::vector<GPointDouble> none;
    TableSimpleOf<GPointDouble> noSeeds = Seeds(none);
    EXPECT_EQ(box.cloud.ExtractPlane(0.05f, noSeeds, 0, point, normal, mx, rms, nullptr, nullptr, nullptr, nullptr), 1);
    std::vector<GPointDouble> bad{GPointDouble(std::nan(""), 0, 0)};
    TableSimpleOf<GPointDouble> badSeeds = Seeds(bad);
    EXPECT_EQ(box.cloud.ExtractPlane(0.05f, badSeeds, 0, point, normal, mx, rms, nullptr, nullptr, nullptr, nullptr),
              1);
    std::vector<GPointDouble> at{GPointDouble(5, 5, 10)};
    TableSimpleOf<GPointDouble> seeds = Seeds(at);
    EXPECT_EQ(box.cloud.ExtractPlane(std::nanf(""), seeds, 0, point, normal, mx, rms, nullptr, nullptr, nullptr,
                                     nullptr),
              1);
    // The seeds are valid here, so the refusal is due to the cloud: two points leave a plane free
    // to turn about the line through them.
    GCloud two;
    two.AddPointInMemory(GPointDouble(0, 0, 0));
    two.AddPointInMemory(GPointDouble(1, 0, 0));
    EXPECT_EQ(two.ExtractPlane(0.05f, seeds, 0, point, normal, mx, rms, nullptr, nullptr, nullptr, nullptr), 1);
    // A far seed: the neighbourhood widens until it reaches the cloud.
    std::vector<GPointDouble> far{GPointDouble(5, 5, 1e6)};
    TableSimpleOf<GPointDouble> farSeeds = Seeds(far);
    EXPECT_EQ(box.cloud.ExtractPlane(0.05f, farSeeds, 0, point, normal, mx, rms, nullptr, nullptr, nullptr, error),
              0);

    // The flag is raised before the call, so the cancel is already pending when the extraction
    // starts and does not depend on the display being shown. It stays raised for the second call
    // below.
    Thermometer cancelled(100, VtnString("t"), nullptr, &CancelAtOnce, true);
    cancelled.m_Cancel = 1;
    // Without an error buffer the cancel leaves the call as an exception; with one, the same
    // cancel becomes the return value 1 and its message is copied into the buffer.
    EXPECT_THROW(
        box.cloud.ExtractPlane(0.05f, seeds, 0, point, normal, mx, rms, nullptr, nullptr, &cancelled, nullptr),
        E_Escape);
    // Filled with non-zero bytes, the buffer can hold a proper text and its terminator only if the
    // call wrote them.
    std::memset(error, 'x', sizeof error);
    EXPECT_EQ(box.cloud.ExtractPlane(0.05f, seeds, 0, point, normal, mx, rms, nullptr, nullptr, &cancelled, error),
              1);
    EXPECT_EQ(std::string(error), std::string(E_Escape().m_Message));
    EXPECT_LT(std::strlen(error), size_t(E_Exception::MessageSize));
}

TEST(ExtractCylinder, SeedsOnTheBossGiveItsCylinder)
{
    BossBox box;
    // The seeds coincide with samples of the boss's side at 0, 90 and 180 degrees and at three
    // different heights.
    std::vector<GPointDouble> at{GPointDouble(25, 20, 15), GPointDouble(20, 25, 17), GPointDouble(15, 20, 13)};
    TableSimpleOf<GPointDouble> seeds = Seeds(at);
    GPointDouble first, second;
    double radius = 0;
    float mx = 1, rms = 1;
    GCloud extracted;
    GMultiLine outline;
    ASSERT_EQ(box.cloud.ExtractCylinder(0.05f, seeds, 0, first, second, radius, mx, rms, &extracted, &outline,
                                        nullptr, nullptr),
              0);
    EXPECT_NEAR(radius, 5.0, 0.01);
    GVector3 axis = second - first;
    axis.SetNormed();
    EXPECT_NEAR(std::fabs(axis.z), 1.0, 1e-4);
    // The two returned points may lie anywhere along the axis, so the test measures how far the
    // boss's centre is from the line through them instead of comparing coordinates.
    EXPECT_NEAR(RadialDistance(GPointDouble(20, 20, 0), first, second), 0.0, 0.01);
    EXPECT_EQ(outline.GetNumber(), 364u);
    // The whole side of the boss, every point once and within the
    // tolerance; the few points of the two faces at the boss's radius may
    // join it.
    unsigned long side = 0;
    std::map<std::array<float, 3>, int> seen;
    for (unsigned long i = 0; i < extracted.GetNumber(); ++i) {
        const GPointDoubleCol p = extracted.GetPoint(i);
        const double d = std::hypot(p.x - 20, p.y - 20) - 5.0;
        EXPECT_LE(std::fabs(d), 0.05 + 1e-4);
        // The colour carries the signed distance from the cylinder, negative inside. Here d is
        // taken from the nominal axis and radius, so the margin of 0.01 leaves room for the fitted
        // ones to differ a little.
        EXPECT_NEAR(p.color.GetValueF(), d, 0.01);
        // Counts the rows from z = 10.5 to z = 19.5, which is 19 rows of 64 points. The limits
        // shut out both flat faces and the ring at z = 20, whose points may or may not be taken.
        side += p.z > 10.25 && p.z < 19.75;
        EXPECT_EQ((++seen[{float(p.x), float(p.y), float(p.z)}]), 1);
    }
    EXPECT_EQ(side, 64u * 19u);
    // Few other points can join: 64 on the ring at z = 20, and 20 of the top face at radius 5 or
    // about 5.025. That makes at most 1300, well under the limit of 1416.
    EXPECT_LT(extracted.GetNumber(), 64u * 19u + 200u);
}

TEST(ExtractCylinder, StartingRadiusIsHeldThenFreed)
{
    BossBox box;
    std::vector<GPointDouble> at{GPointDouble(25, 20, 15), GPointDouble(15, 20, 13)};
    TableSimpleOf<GPointDouble> seeds = Seeds(at);
    GPointDouble first, second;
    // The radius is read as well as written. 4.98 is within the tolerance of 0.05 but outside the
    // 0.01 allowed at the end, so handing the starting value back unchanged would fail.
    double radius = 4.98;
    float mx = 1, rms = 1;
    ASSERT_EQ(box.cloud.ExtractCylinder(0.05f, seeds, 0x2, first, second, radius, mx, rms, nullptr, nullptr,
                                        nullptr, nullptr),
              0);
    EXPECT_NEAR(radius, 5.0, 0.01);
}

TEST(ExtractCylinder, FailuresAndCancel)
{
    BossBox box;
    GPointDouble first, second;
    double radius = 0;
    float mx = 0, rms = 0;
    std::vector<GPointDouble> none;
    TableSimpleOf<GPointDouble> noSeeds = Seeds(none);
    EXPECT_EQ(box.cloud.ExtractCylinder(0.05f, noSeeds, 0, first, second, radius, mx, rms, nullptr, nullptr, nullptr,
                                        nullptr),
              1);
    // Three points on one straight line do not determine a cylinder, however good the seed is.
    GCloud three;
    for (int k = 0; k < 3; ++k)
        three.AddPointInMemory(GPointDouble(k, 0, 0));
    std::vector<GPointDouble> at{GPointDouble(25, 20, 15)};
    TableSimpleOf<GPointDouble> seeds = Seeds(at);
    EXPECT_EQ(three.ExtractCylinder(0.05f, seeds, 0, first, second, radius, mx, rms, nullptr, nullptr, nullptr,
                                    nullptr),
              1);
    Thermometer cancelled(100, VtnString("t"), nullptr, &CancelAtOnce, true);
    cancelled.m_Cancel = 1;
    EXPECT_THROW(box.cloud.ExtractCylinder(0.05f, seeds, 0, first, second, radius, mx, rms, nullptr, nullptr,
                                           &cancelled, nullptr),
                 E_Escape);
    char error[E_Exception::MessageSize];
    EXPECT_EQ(box.cloud.ExtractCylinder(0.05f, seeds, 0, first, second, radius, mx, rms, nullptr, nullptr,
                                        &cancelled, error),
              1);
    EXPECT_EQ(std::string(error), std::string(E_Escape().m_Message));
}

namespace {

// A box [0, n]^3 meshed as unit squares cut in two, faces outward.
void BoxMesh(topotest::Mesh& m, int n)
{
    // Maps a lattice point to its vertex number so that neighbouring faces share the vertices
    // along their common edges. Without it the box would be six separate sheets. For n = 4 it
    // yields 98 vertices for 192 triangles.
    std::map<std::array<int, 3>, int> index;
    std::vector<std::array<double, 3>> pts;
    std::vector<topotest::Tri> tris;
    auto vertex = [&](std::array<int, 3> p) {
        auto it = index.find(p);
        if (it != index.end())
            return it->second;
        // The number is taken before the point is appended, so it equals the point's position in
        // pts.
        index[p] = static_cast<int>(pts.size());
        pts.push_back({double(p[0]), double(p[1]), double(p[2])});
        return static_cast<int>(pts.size()) - 1;
    };
    // origin, u and v of each face, u x v outward.
    const std::array<std::array<std::array<int, 3>, 3>, 6> faces{{
        {{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}}},
        {{{0, 0, n}, {1, 0, 0}, {0, 1, 0}}},
        {{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}},
        {{{0, n, 0}, {0, 0, 1}, {1, 0, 0}}},
        {{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
        {{{n, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    }};
    for (const auto& f : faces)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                // Goes a steps along u and b along v from the face's origin. On the second face
                // with n = 4, at(1, 2) is the vertex at (1, 2, 4).
                auto at = [&](int a, int b) {
                    return vertex({f[0][0] + a * f[1][0] + b * f[2][0], f[0][1] + a * f[1][1] + b * f[2][1],
                                   f[0][2] + a * f[1][2] + b * f[2][2]});
                };
                // Both triangles share the diagonal from (i, j) to (i + 1, j + 1) and turn from u
                // towards v, so their normals point along u x v, out of the box.
                tris.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
                tris.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
            }
    topotest::Build(m, pts, tris);
}

// An open cylinder of radius r along Z, k facets round and h rows.
void CylinderMesh(topotest::Mesh& m, double r, int k, int h)
{
    std::vector<std::array<double, 3>> pts;
    std::vector<topotest::Tri> tris;
    for (int j = 0; j <= h; ++j)
        for (int i = 0; i < k; ++i)
            pts.push_back({r * std::cos(2 * Pi * i / k), r * std::sin(2 * Pi * i / k), double(j)});
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < k; ++i) {
            // The modulo closes the tube: with k = 64 the last facet of row 0 joins vertex 63 to
            // vertex 0. Adding k to an index moves one row up in the same column.
            const int a = j * k + i, b = j * k + (i + 1) % k;
            tris.push_back({a, b, b + k});
            tris.push_back({a, b + k, a + k});
        }
    topotest::Build(m, pts, tris);
}

void ExpectNoMarks(const GPolyhedron& poly)
{
    // The extraction must hand the mesh back with these work fields cleared, whether it succeeds,
    // fails or is cancelled. A failed ASSERT leaves only this helper; the calling test runs on.
    for (unsigned long i = 0; i < poly.m_Triangles.GetCount(); ++i)
        ASSERT_EQ(poly.m_Triangles.GetAt(i)->m_Link, nullptr) << "triangle " << i;
    for (unsigned long i = 0; i < poly.m_Vertices.GetCount(); ++i)
        ASSERT_EQ(poly.m_Vertices.GetAt(i)->m_WorkInt, 0) << "vertex " << i;
}

}  // namespace

TEST(ExtractPlane, ABoxMeshGivesItsFacePlaneAndTriangles)
{
    topotest::Mesh m;
    BoxMesh(m, 4);
    GPointDouble point;
    GVector3 normal;
    float mx = 1, rms = 1;
    GCloud extracted;
    GMultiLine outline;
    TableSimpleOf<GTriangle1> tris;
    // The picked point floats 0.2 above the top face, far more than the tolerance of 0.01, so the
    // tolerance limits the region and not the distance of the pick.
    ASSERT_EQ(m.poly->ExtractPlane(0.01f, GPointDouble(1.3, 2.6, 4.2), point, normal, mx, rms, &extracted, &outline,
                                   &tris, nullptr, nullptr),
              0);
    ExpectNoMarks(*m.poly);
    EXPECT_NEAR(std::fabs(normal.z), 1.0, 1e-12);
    EXPECT_NEAR(point.z, 4.0, 1e-12);
    // Exact zeros can be asked for because the box has whole-number coordinates.
    EXPECT_EQ(mx, 0.0f);
    EXPECT_EQ(rms, 0.0f);
    // One face has 16 squares of two triangles. Its 25 points below are the 5 by 5 vertices, each
    // given once although the triangles have 96 corners between them.
    EXPECT_EQ(tris.m_Count, 32u);
    for (unsigned long i = 0; i < tris.m_Count; ++i)
        for (GVertex1* v : tris[i]->m_Vertex)
            EXPECT_EQ(v->z, 4.0);
    EXPECT_EQ(extracted.GetNumber(), 25u);
    for (unsigned long i = 0; i < extracted.GetNumber(); ++i)
        EXPECT_EQ(extracted.GetPoint(i).color.GetValueF(), 0.0f);
    EXPECT_GT(outline.GetNumber(), 1u);

    // A tolerance of 0 is the absolute accuracy: the same face.
    ASSERT_EQ(m.poly->ExtractPlane(0.0f, GPointDouble(2.2, 0.0, 1.4), point, normal, mx, rms, nullptr, nullptr, &tris,
                                   nullptr, nullptr),
              0);
    ExpectNoMarks(*m.poly);
    EXPECT_NEAR(std::fabs(normal.y), 1.0, 1e-12);
    // The table still held the 32 triangles of the first call. A count of 32 again shows that the
    // call replaces the contents and does not append to them.
    EXPECT_EQ(tris.m_Count, 32u);
}

TEST(ExtractPlane, ATriangleWhoseNeighboursAllBendAwayIsItsOwnPlane)
{
    topotest::Mesh m;
    topotest::Tetrahedron(m);
    GPointDouble point;
    GVector3 normal;
    float mx = 1, rms = 1;
    GCloud extracted;
    GMultiLine outline;
    TableSimpleOf<GTriangle1> tris;
    GTriangle1* t = m.t[0];
    const GVertex1 &a = *t->m_Vertex[0], &b = *t->m_Vertex[1], &c = *t->m_Vertex[2];
    // The centroid lies strictly inside the triangle, so no neighbour across an edge is equally
    // near and the pick is unambiguous.
    const GPointDouble inside((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3);
    ASSERT_EQ(m.poly->ExtractPlane(0.01f, inside, point, normal, mx, rms, &extracted, &outline, &tris, nullptr,
                                   nullptr),
              0);
    ExpectNoMarks(*m.poly);
    ASSERT_EQ(tris.m_Count, 1u);
    EXPECT_EQ(tris[0], t);
    EXPECT_EQ(extracted.GetNumber(), 3u);
    GVector3 tn = t->GetNormal(1);
    // The sign is ignored because the plane's normal may point to either side.
    EXPECT_NEAR(std::fabs(normal * tn), 1.0, 1e-9);
    EXPECT_LT(mx, 1e-9f);
}

TEST(ExtractPlane, OnACylinderMeshTheRegionStopsNearTheSeed)
{
    topotest::Mesh m;
    CylinderMesh(m, 10.0, 64, 6);
    GPointDouble point;
    GVector3 normal;
    float mx = 1, rms = 1;
    TableSimpleOf<GTriangle1> tris;
    // The pick is 0.5 outside the tube, beside the facet next to the +x axis.
    ASSERT_EQ(m.poly->ExtractPlane(0.05f, GPointDouble(10.5, 0.3, 3.2), point, normal, mx, rms, nullptr, nullptr,
                                   &tris, nullptr, nullptr),
              0);
    ExpectNoMarks(*m.poly);
    EXPECT_GE(tris.m_Count, 2u);
    // Each of the 64 facets is a column of 12 triangles, so the limit of 96 means less than eight
    // facets, an eighth of the way round. The normal's x above 0.99 keeps the plane within about 8
    // degrees of the +x or -x direction.
    EXPECT_LT(tris.m_Count, 64u * 6u / 4u);
    EXPECT_LE(mx, 0.05f);
    EXPECT_GT(std::fabs(normal.x), 0.99);
}

TEST(ExtractPlane, MeshFailuresAndACancelLeaveNoMarks)
{
    topotest::Mesh m;
    BoxMesh(m, 3);
    GPointDouble point;
    GVector3 normal;
    float mx = 0, rms = 0;
    TableSimpleOf<GTriangle1> tris;
    Thermometer cancelled(100, VtnString("t"), nullptr, &CancelAtOnce, true);
    cancelled.m_Cancel = 1;
    EXPECT_THROW(m.poly->ExtractPlane(0.01f, GPointDouble(1, 1, 3), point, normal, mx, rms, nullptr, nullptr, &tris,
                                      &cancelled, nullptr),
                 E_Escape);
    // The exception must not skip the clean-up, and the next call runs on the same mesh.
    ExpectNoMarks(*m.poly);
    char error[E_Exception::MessageSize];
    EXPECT_EQ(m.poly->ExtractPlane(0.01f, GPointDouble(1, 1, 3), point, normal, mx, rms, nullptr, nullptr, &tris,
                                   &cancelled, error),
              1);
    EXPECT_EQ(std::string(error), std::string(E_Escape().m_Message));
    ExpectNoMarks(*m.poly);

    EXPECT_EQ(m.poly->ExtractPlane(0.01f, GPointDouble(std::nan(""), 1, 3), point, normal, mx, rms, nullptr, nullptr,
                                   nullptr, nullptr, nullptr),
              1);
    // A negative tolerance is refused, while 0 is accepted, as the box test shows.
    EXPECT_EQ(m.poly->ExtractPlane(-1.0f, GPointDouble(1, 1, 3), point, normal, mx, rms, nullptr, nullptr, nullptr,
                                   nullptr, nullptr),
              1);
    ExpectNoMarks(*m.poly);
    GPolyhedron empty;
    EXPECT_EQ(empty.ExtractPlane(0.01f, GPointDouble(0, 0, 0), point, normal, mx, rms, nullptr, nullptr, nullptr,
                                 nullptr, nullptr),
              1);
}
