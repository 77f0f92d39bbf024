// Meshing along a direction: the shuffle, the enclosing rectangle, the
// Delaunay property against CGAL's 2D triangulation of the projected
// points, constraint polylines and their regions, and the point insertion's
// refusals.
#include <gtest/gtest.h>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Projection_traits_xy_3.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshing/VoroRunContext.h"
#include "core/meshing/VtnShuffle.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnString.h"
#include "core/runtime/VtnThreadFunc.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

namespace {

// Tests meshing in the plane across a direction, from point order and single insertions up to
// whole runs with polylines. Most tests build a jittered cloud with HeightField, mesh it, put
// polylines in as constraints and then judge the result by area, by chains of flagged edges and by
// the empty-circle rule. Points of a polyline are inserted as vertices before the constraints that
// join them, and region labels are set before triangles are removed. Tables of polylines hold
// plain pointers, while the lines themselves stay with their smart pointers. Meshes are released
// through Destroy(), and a mesh passed into a run can come back in the result, so ownership has to
// be followed with care.
struct MeshDeleter {
    void operator()(GPolyhedron* m) const { m->Destroy(); }
};
typedef std::unique_ptr<GPolyhedron, MeshDeleter> MeshPtr;

// Each coordinate moves by at most 0.3 of a step, so points of neighbouring rows or columns stay
// at least 0.4 of a step apart and no two coincide in XY. The jitter also avoids the co-circular
// squares of an exact grid, and the seed makes the cloud repeatable.
std::unique_ptr<GCloud> HeightField(int n, double step, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-0.3 * step, 0.3 * step);
    std::unique_ptr<GCloud> cloud(new GCloud);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double x = i * step + jitter(rng), y = j * step + jitter(rng);
            cloud->AddPointInMemory(GPointDouble(x, y, std::sin(x * 0.3) + std::cos(y * 0.2)));
        }
    return cloud;
}

// A closed line repeats its first point at the end, so four corners give five elements. Code that
// walks the segments can then run to the last pair without wrapping round.
std::unique_ptr<GMultiLine> Polygon(const std::vector<GPointDouble>& points, bool closed)
{
    std::unique_ptr<GMultiLine> line(new GMultiLine);
    for (const GPointDouble& p : points)
        line->InsertLast(p, -1.0f);
    if (closed)
        line->InsertLast(points.front(), 0.0f);
    return line;
}

// The sum keeps its sign: a counter-clockwise triangle adds its area and one turned over subtracts
// it. Comparing the total with a known area therefore catches flipped triangles as well as gaps,
// which a sum of absolute areas could hide.
double AreaXY(GPolyhedron& mesh)
{
    double a = 0;
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = mesh.m_Triangles.GetAt(i);
        const GVertex1 &p = *t->m_Vertex[0], &q = *t->m_Vertex[1], &r = *t->m_Vertex[2];
        a += 0.5 * ((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x));
    }
    return a;
}

// Looks for the edge in either direction and compares x and y only. The flag is read from the
// first triangle found, and it is left untouched when there is no such edge, so the caller sets a
// start value.
bool HasEdge(GPolyhedron& mesh, const GPointDouble& a, const GPointDouble& b, bool* flagged)
{
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
        GTriangle1* t = mesh.m_Triangles.GetAt(i);
        for (int e = 0; e < 3; ++e) {
            const GVertex1& p = *t->m_Vertex[e];
            const GVertex1& q = *t->m_Vertex[(e + 1) % 3];
            auto same = [](const GPointDouble& u, const GPointDouble& v) {
                return std::fabs(u.x - v.x) < 1e-9 && std::fabs(u.y - v.y) < 1e-9;
            };
            if ((same(p, a) && same(q, b)) || (same(p, b) && same(q, a))) {
                *flagged = t->GetEdgeFlag(static_cast<short>(e)) == 1;
                return true;
            }
        }
    }
    return false;
}

// Every segment of the line is a chain of edges flagged on both sides: the
// mesh edges on the segment's line cover it exactly.
void ExpectConstraintChain(GPolyhedron& mesh, const GMultiLine& line)
{
    // Adding one to k, instead of taking one from the count, keeps the unsigned comparison right
    // for an empty line.
    for (unsigned long k = 0; k + 1 < line.GetNumber(); ++k) {
        const GPointDouble a = *line.GetElm(k), b = *line.GetElm(k + 1);
        const double len = std::hypot(b.x - a.x, b.y - a.y);
        double covered = 0;
        // An interior edge is met from both of its triangles but may add its length once. A
        // segment of length 10 split at 4 must cover 4 + 6 = 10, not 20.
        std::set<std::pair<const GVertex1*, const GVertex1*>> seen;
        for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
            GTriangle1* t = mesh.m_Triangles.GetAt(i);
            for (int e = 0; e < 3; ++e) {
                const GVertex1* p = t->m_Vertex[e];
                const GVertex1* q = t->m_Vertex[(e + 1) % 3];
                auto onSeg = [&](const GPointDouble& v) {
                    // The cross product is the distance from the segment's line times len, so the
                    // test below allows a distance of 1e-7 whatever the length. The dot product
                    // keeps the vertex between the two ends.
                    const double cross = (b.x - a.x) * (v.y - a.y) - (b.y - a.y) * (v.x - a.x);
                    const double dot = (v.x - a.x) * (b.x - a.x) + (v.y - a.y) * (b.y - a.y);
                    return std::fabs(cross) < 1e-7 * len && dot >= -1e-9 && dot <= len * len + 1e-9;
                };
                if (!onSeg(*p) || !onSeg(*q))
                    continue;
                EXPECT_EQ(t->GetEdgeFlag(static_cast<short>(e)), 1) << "segment " << k << " edge not flagged";
                // An edge on the border has no neighbour to check. Elsewhere the neighbour numbers
                // the same edge differently, so its own index has to be looked up.
                if (GTriangle1* n = t->m_Neighbour[e]) {
                    EXPECT_EQ(n->GetEdgeFlag(static_cast<short>(n->GetNeighbourIndex(t))), 1);
                }
                auto key = p < q ? std::make_pair(p, q) : std::make_pair(q, p);
                if (seen.insert(key).second)
                    covered += std::hypot(q->x - p->x, q->y - p->y);
            }
        }
        // A gap, or a piece that crosses the segment instead of following it, makes the sum too
        // small; overlapping edges make it too large.
        EXPECT_NEAR(covered, len, 1e-9 * len) << "segment " << k;
    }
}

// Interior edges, not flagged, whose far vertex lies strictly inside the
// circle of the triangle in front (exact predicate; co-circular points are
// not violations).
long EmptyCircleViolations(GPolyhedron& mesh)
{
    typedef CGAL::Exact_predicates_inexact_constructions_kernel K;
    typedef CGAL::Projection_traits_xy_3<K> Gt;
    // These traits use x and y and ignore z, so heights do not affect the circle test.
    auto sideOfCircle = Gt().side_of_oriented_circle_2_object();
    auto P = [](const GVertex1* v) { return K::Point_3(v->x, v->y, v->z); };
    long violations = 0;
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = mesh.m_Triangles.GetAt(i);
        for (int e = 0; e < 3; ++e) {
            const GTriangle1* nb = t->m_Neighbour[e];
            // A constraint may break the rule by right, so its edges are left out. The test with
            // the kept diagonal relies on this: flagging a breaking edge lowers the count.
            if (!nb || t->GetEdgeFlag(static_cast<short>(e)) == 1)
                continue;
            const GVertex1* o = nb->OtherVertex(t->m_Vertex[e], t->m_Vertex[(e + 1) % 3]);
            // The positive side is the inside of the circle only if the triangle runs
            // counter-clockwise in XY. An edge can be reported from each of its two triangles, so
            // the result is not a plain number of edges; zero is what the tests look for.
            if (o && sideOfCircle(P(t->m_Vertex[0]), P(t->m_Vertex[1]), P(t->m_Vertex[2]), P(o)) ==
                         CGAL::ON_POSITIVE_SIDE)
                ++violations;
        }
    }
    return violations;
}

}  // namespace

TEST(VtnShuffle, FixedPermutationForACount)
{
    // The two states start differently and the results must still be equal, so the order depends
    // on the count alone.
    uint32_t s1 = 7, s2 = 99;
    const std::vector<uint32_t> a = VtnShuffle::Permutation(1000, s1);
    const std::vector<uint32_t> b = VtnShuffle::Permutation(1000, s2);
    EXPECT_EQ(a, b);
    // Sorted, the values must be 0 to 999, which shows that none is missing or repeated.
    std::vector<uint32_t> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    for (uint32_t i = 0; i < 1000; ++i)
        ASSERT_EQ(sorted[i], i);
    // A random permutation leaves about one element in place on average, so the limit of 50 is
    // generous while the identity, with 1000, fails.
    unsigned long inPlace = 0;
    for (uint32_t i = 0; i < 1000; ++i)
        inPlace += a[i] == i;
    EXPECT_LT(inPlace, 50u) << "not shuffled";
    EXPECT_TRUE(VtnShuffle::Permutation(0, s1).empty());
}

TEST(VtnShuffle, RoundsAreSortedAlongTheCurveWithTiesAndNonFinitePointsInTheirOrder)
{
    // Points on a coarse lattice (many equal keys), a few with a NaN or an
    // infinite coordinate; each round must come out as a stable sort by the
    // Z-order key, the non-finite points last.
    const unsigned long n = 5000;
    std::vector<double> x(n), y(n);
    uint32_t state = 0;
    std::vector<uint32_t> order = VtnShuffle::Permutation(n, state);
    for (unsigned long i = 0; i < n; ++i) {
        // The residues give 23 by 17 = 391 places for 5000 points, so equal keys are plentiful. x
        // runs from 0 to 22 and y from 0 to 8, the ranges that the scale factors in the key below
        // depend on.
        x[i] = static_cast<double>((i * 7919) % 23);
        y[i] = static_cast<double>((i * 104729) % 17) * 0.5;
    }
    x[11] = std::nan("");
    y[400] = HUGE_VAL;
    x[3999] = -HUGE_VAL;
    const std::vector<uint32_t> shuffled = order;
    // The first round has 100 points and the end doubles after it: 0 to 100, 100 to 200, 200 to
    // 400 and so on, with the last cut short at 3200 to 5000.
    VtnShuffle::SortRounds(order, x, y, 100);

    auto key = [&](uint32_t i) -> uint64_t {
        // The key of a finite point fits in 32 bits, so this value sorts after all of them.
        // Non-finite points tie with each other and keep their order.
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]))
            return ~0ull;
        const auto qx = static_cast<uint64_t>(x[i] * (65535.0 / 22.0));
        const auto qy = static_cast<uint64_t>(y[i] * (65535.0 / 8.0));
        // Interleaves the bits, x in the even places and y in the odd ones. For qx = 3 and qy = 1
        // the first pass sets bits 0 and 1 and the second sets bit 2, which gives 7.
        uint64_t k = 0;
        for (int b = 0; b < 16; ++b)
            k |= ((qx >> b) & 1) << (2 * b) | ((qy >> b) & 1) << (2 * b + 1);
        return k;
    };
    // Starts from the same shuffled order that SortRounds received. Since ties must keep that
    // order, the two results can be compared element by element.
    std::vector<uint32_t> expected = shuffled;
    for (unsigned long begin = 0, end = 100; begin < n; begin = end, end = std::min(n, 2 * end))
        std::stable_sort(expected.begin() + static_cast<long>(begin), expected.begin() + static_cast<long>(end),
                         [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
    EXPECT_EQ(order, expected);
}

TEST(DirectionMesh, EmptyCloudWithoutPolylinesGivesAnEmptyMesh)
{
    GCloud cloud;
    // Having nothing to mesh is not an error: the caller gets a real mesh without triangles or
    // vertices, not a null pointer.
    MeshPtr mesh(GPolyhedron::DirectionMeshContour(cloud, nullptr, nullptr, 0.0f, nullptr));
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->m_Triangles.GetCount(), 0u);
    EXPECT_EQ(mesh->m_Vertices.GetCount(), 0u);
}

TEST(DirectionMesh, FinishModeFiveReturnsTheRectangle)
{
    auto cloud = HeightField(5, 1.0, 1);
    MeshPtr mesh(GPolyhedron::DirectionMeshCore(cloud.get(), nullptr, nullptr, nullptr, 0.0f, 1, 1, 5, 1, 1,
                                                nullptr));
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->m_Triangles.GetCount(), 2u);
    ASSERT_EQ(mesh->m_Vertices.GetCount(), 4u);
    // The corners carry the mark that RemoveOuterTriangles uses to tell outer vertices, so an
    // ordinary finish can strip the rectangle again.
    for (unsigned long i = 0; i < 4; ++i)
        EXPECT_EQ(mesh->m_Vertices.GetAt(i)->GetAttribBit1(), 1u);
    GPointDouble lo = cloud->m_Header.GetLowerPoint(), hi = cloud->m_Header.GetUpperPoint();
    // Each side is 1.05 times that of the cloud's box, so the area grows by 1.1025.
    EXPECT_NEAR(AreaXY(*mesh), 1.05 * (hi.x - lo.x) * 1.05 * (hi.y - lo.y), 1e-9);
}

// A jittered height field meshed along Z (and along (0, 0, 2), through the
// frame) is Delaunay in XY: away from the outer border its triangles are
// CGAL's.
TEST(DirectionMesh, HeightFieldMatchesCgalDelaunayAwayFromTheBorder)
{
    typedef CGAL::Exact_predicates_inexact_constructions_kernel K;
    typedef CGAL::Projection_traits_xy_3<K> Gt;
    typedef CGAL::Delaunay_triangulation_2<Gt> Delaunay;
    const int n = 30;
    auto cloud = HeightField(n, 1.0, 7);
    Delaunay dt;
    for (unsigned long i = 0; i < cloud->GetNumber(); ++i) {
        const GPointDouble p = cloud->GetPoint(i);
        dt.insert(K::Point_3(p.x, p.y, p.z));
    }
    // Whole numbers of millionths can be compared exactly and absorb small rounding differences,
    // such as those from a run through a frame. The points are far enough apart not to share a
    // key.
    auto key = [](double x, double y) { return std::make_pair(std::llround(x * 1e6), std::llround(y * 1e6)); };
    typedef std::array<std::pair<long long, long long>, 3> Tri;
    // Sorting the corners makes the same triangle equal whichever vertex it starts from.
    auto sorted = [](Tri t) {
        std::sort(t.begin(), t.end());
        return t;
    };
    // With n = 30 this keeps x and y between 3 and 26. Nearer the hull the two meshes may differ,
    // so a triangle counts only if its three corners are inside, and the same filter is applied to
    // both sets.
    auto inside = [&](double x, double y) { return x > 3 && y > 3 && x < n - 4 && y < n - 4; };
    std::set<Tri> reference;
    for (auto f = dt.finite_faces_begin(); f != dt.finite_faces_end(); ++f) {
        Tri t;
        bool in = true;
        for (int k = 0; k < 3; ++k) {
            const auto& p = f->vertex(k)->point();
            t[k] = key(p.x(), p.y());
            in = in && inside(p.x(), p.y());
        }
        if (in)
            reference.insert(sorted(t));
    }
    // The second direction is the same one at twice the length, so its length must not affect the
    // result.
    for (const GVector3& dir : {GVector3(0, 0, 1), GVector3(0, 0, 2)}) {
        GVector3 d = dir;
        MeshPtr mesh(GPolyhedron::DirectionMeshContour(*cloud, &d, nullptr, 0.0f, nullptr));
        ASSERT_TRUE(mesh);
        EXPECT_EQ(mesh->BadIntegrity(nullptr, nullptr, nullptr, 0), 0);
        // No cloud point may be lost and no corner of the rectangle may remain.
        EXPECT_EQ(mesh->m_Vertices.GetCount(), cloud->GetNumber());
        std::set<Tri> ours;
        for (unsigned long i = 0; i < mesh->m_Triangles.GetCount(); ++i) {
            const GTriangle1* t = mesh->m_Triangles.GetAt(i);
            Tri k;
            bool in = true;
            for (int c = 0; c < 3; ++c) {
                k[c] = key(t->m_Vertex[c]->x, t->m_Vertex[c]->y);
                in = in && inside(t->m_Vertex[c]->x, t->m_Vertex[c]->y);
            }
            // Every triangle faces the direction.
            const GVertex1 &p = *t->m_Vertex[0], &q = *t->m_Vertex[1], &r = *t->m_Vertex[2];
            EXPECT_GT((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x), 0);
            if (in)
                ours.insert(sorted(k));
        }
        EXPECT_EQ(ours, reference) << "direction z " << dir.z;
    }
}

TEST(DirectionMesh, AClosedPolylineEnclosesAMeshOfItsArea)
{
    auto cloud = HeightField(20, 1.0, 3);
    const std::vector<GPointDouble> square = {GPointDouble(4.25, 4.5, 1), GPointDouble(14.5, 4.25, 1),
                                              GPointDouble(15.25, 14.5, 1), GPointDouble(4.5, 13.75, 1)};
    auto line = Polygon(square, true);
    // Four corners and the repeated first one, which the run without a cloud must not turn into a
    // fifth vertex.
    ASSERT_EQ(line->GetNumber(), 5u);
    TableSimpleOf<GMultiLine> lines;
    lines.RecordNewElm_I(line.get());
    MeshPtr mesh(GPolyhedron::DirectionMeshContour(*cloud, nullptr, &lines, 0.0f, nullptr));
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->BadIntegrity(nullptr, nullptr, nullptr, 0), 0);
    double area = 0;
    // The corners run counter-clockwise, so the shoelace sum is positive and can be compared
    // directly with the signed area of the mesh.
    for (int i = 0; i < 4; ++i) {
        const GPointDouble &a = square[i], &b = square[(i + 1) % 4];
        area += 0.5 * (a.x * b.y - b.x * a.y);
    }
    EXPECT_NEAR(AreaXY(*mesh), area, 1e-9 * area);
    ExpectConstraintChain(*mesh, *line);

    // Without a cloud the four corners alone make the mesh: the closed
    // polyline gives four points, not five.
    GCloud empty;
    MeshPtr bare(GPolyhedron::DirectionMeshContour(empty, nullptr, &lines, 0.0f, nullptr));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->m_Vertices.GetCount(), 4u);
    EXPECT_EQ(bare->m_Triangles.GetCount(), 2u);
    EXPECT_NEAR(AreaXY(*bare), area, 1e-9 * area);
}

TEST(Constraints, RegionModeOneMarksTheRightOfAClosedPolyline)
{
    auto cloud = HeightField(20, 1.0, 3);
    std::vector<GPointDouble> square = {GPointDouble(4.25, 4.5, 1), GPointDouble(14.5, 4.25, 1),
                                        GPointDouble(15.25, 14.5, 1), GPointDouble(4.5, 13.75, 1)};
    // The sum comes to 102.25. It is taken from the original corner order, so it stays positive
    // for the clockwise pass too.
    double inside = 0;
    for (int i = 0; i < 4; ++i)
        inside += 0.5 * (square[i].x * square[(i + 1) % 4].y - square[(i + 1) % 4].x * square[i].y);
    // Counter-clockwise, the outside is on the right; clockwise, the inside.
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "clockwise" : "counter-clockwise");
        // Each pass needs a fresh mesh, because the constraints and the removal change it.
        MeshPtr mesh(GPolyhedron::DirectionMeshContour(*cloud, nullptr, nullptr, 0.0f, nullptr));
        ASSERT_TRUE(mesh);
        // Taken before anything is removed; the clockwise case is checked against this total.
        const double total = AreaXY(*mesh);
        std::vector<GPointDouble> corners = square;
        if (reversed)
            std::reverse(corners.begin(), corners.end());
        auto line = Polygon(corners, true);
        GVector3 z(0, 0, 1);
        // Four insertions are enough, since the fifth element repeats the first corner.
        for (unsigned long i = 0; i < 4; ++i)
            mesh->AddPointVoro2D(6, line->GetElm(i), nullptr, &z, 1, 1, 0.0);
        TableSimpleOf<GMultiLine> lines;
        lines.RecordNewElm_I(line.get());
        // The last argument is the region mode. This step only marks triangles;
        // RemoveOuterTriangles then deletes the marked ones, so the order of the two calls
        // matters.
        EXPECT_EQ(mesh->InsertConstraintContours(&lines, &z, nullptr, 1, 1, 1), 0);
        mesh->RemoveOuterTriangles(1, nullptr);
        EXPECT_EQ(mesh->BadIntegrity(nullptr, nullptr, nullptr, 0), 0);
        // Counter-clockwise, the outside is marked and 102.25 remains; clockwise, the inside goes
        // and the total less 102.25 remains.
        EXPECT_NEAR(AreaXY(*mesh), reversed ? total - inside : inside, 1e-9 * total);
    }
}

TEST(ContourRegions, OneContourNoneAndTwo)
{
    auto cloud = HeightField(24, 1.0, 5);
    auto inner1 = Polygon({GPointDouble(3.2, 3.3, 0), GPointDouble(8.4, 3.1, 0), GPointDouble(8.2, 9.3, 0),
                           GPointDouble(3.1, 8.6, 0)},
                          true);
    auto inner2 = Polygon({GPointDouble(13.2, 13.3, 0), GPointDouble(19.4, 13.1, 0), GPointDouble(19.2, 19.3, 0),
                           GPointDouble(13.1, 18.6, 0)},
                          true);
    TableSimpleOf<GMultiLine> two;
    two.RecordNewElm_I(inner1.get());
    two.RecordNewElm_I(inner2.get());
    // Finish mode 3 labels the regions and removes nothing but the outside.
    MeshPtr labelled(GPolyhedron::DirectionMeshCore(cloud.get(), nullptr, nullptr, &two, 0.0f, 1, 1, 3, 1, 1,
                                                    nullptr));
    ASSERT_TRUE(labelled);
    // After this run the link of a triangle holds a small region number stored as a pointer. It
    // must be read as an integer and not followed.
    std::set<intptr_t> labels;
    for (unsigned long i = 0; i < labelled->m_Triangles.GetCount(); ++i)
        labels.insert(reinterpret_cast<intptr_t>(labelled->m_Triangles.GetAt(i)->m_Link));
    EXPECT_EQ(labels.size(), 3u) << "outer area and two insides";
    // Zero is the value of a null link, so no triangle may be left without a region.
    EXPECT_EQ(labels.count(0), 0u);
    // The links held numbers, so they are set back to null before the mesh goes on to be
    // destroyed.
    for (unsigned long i = 0; i < labelled->m_Triangles.GetCount(); ++i)
        labelled->m_Triangles.GetAt(i)->m_Link = nullptr;

    // Mode 0 with two contours keeps the area outside both (marked on the
    // finished mesh: during the run, points that land outside the regions
    // kept are not inserted).
    MeshPtr outer(GPolyhedron::DirectionMeshCore(cloud.get(), nullptr, nullptr, &two, 0.0f, 1, 1, 3, 0, 1, nullptr));
    ASSERT_TRUE(outer);
    // The run may have left labels, and the marking that follows needs to start from null links.
    for (unsigned long i = 0; i < outer->m_Triangles.GetCount(); ++i)
        outer->m_Triangles.GetAt(i)->m_Link = nullptr;
    EXPECT_EQ(outer->MarkContourRegions(0), 2);
    outer->RemoveOuterTriangles(1, nullptr);
    // The same cloud without polylines gives the whole area. The contours lie well inside it, so
    // the part kept plus the two polygons must add up to this.
    MeshPtr all(GPolyhedron::DirectionMeshContour(*cloud, nullptr, nullptr, 0.0f, nullptr));
    auto polyArea = [](const GMultiLine& l) {
        double a = 0;
        for (unsigned long i = 0; i + 1 < l.GetNumber(); ++i)
            a += 0.5 * (l.GetElm(i)->x * l.GetElm(i + 1)->y - l.GetElm(i + 1)->x * l.GetElm(i)->y);
        return a;
    };
    EXPECT_NEAR(AreaXY(*outer) + polyArea(*inner1) + polyArea(*inner2), AreaXY(*all), 1e-6);

    // One contour: the inside stays.
    TableSimpleOf<GMultiLine> one;
    one.RecordNewElm_I(inner1.get());
    // With finish mode 2 the run also removes what is outside, so no separate call is needed and
    // the mesh left is the polygon itself.
    MeshPtr in(GPolyhedron::DirectionMeshCore(cloud.get(), nullptr, nullptr, &one, 0.0f, 1, 1, 2, 1, 1, nullptr));
    EXPECT_NEAR(AreaXY(*in), polyArea(*inner1), 1e-9);
}

// Labelling every region: a label crosses no constraint edge and stops at
// none that is not one, and each region holds exactly its contour's area
// (a nested contour's region is cut out of the one around it).
TEST(ContourRegions, LabelsAreTheRegionsBetweenConstraintEdges)
{
    // The finer cloud gives a mesh that the workers label in several slices.
    for (double step : {1.0, 0.125}) {
        SCOPED_TRACE(testing::Message() << "spacing " << step);
        // Both clouds cover about 30 by 30 units: spacing 1 gives 900 points and spacing 0.125
        // gives 240 by 240 = 57600. The same contours fit both.
        auto cloud = HeightField(static_cast<int>(30 / step), step, 9);
        auto big = Polygon({GPointDouble(2.2, 2.3, 0), GPointDouble(14.4, 2.1, 0), GPointDouble(14.2, 15.3, 0),
                            GPointDouble(2.1, 14.6, 0)},
                           true);
        auto nested =
            Polygon({GPointDouble(5.3, 5.2, 0), GPointDouble(9.6, 5.4, 0), GPointDouble(9.1, 10.2, 0)}, true);
        auto apart = Polygon({GPointDouble(18.2, 18.3, 0), GPointDouble(26.4, 18.1, 0), GPointDouble(26.2, 25.3, 0),
                              GPointDouble(18.1, 25.6, 0)},
                             true);
        TableSimpleOf<GMultiLine> lines;
        for (GMultiLine* l : {big.get(), nested.get(), apart.get()})
            lines.RecordNewElm_I(l);
        MeshPtr mesh(
            GPolyhedron::DirectionMeshCore(cloud.get(), nullptr, nullptr, &lines, 0.0f, 1, 1, 3, 1, 1, nullptr));
        ASSERT_TRUE(mesh);
        auto label = [](const GTriangle1* t) { return reinterpret_cast<intptr_t>(t->m_Link); };
        // Adds up signed areas by label, so the map ends with one entry for each region found.
        std::map<intptr_t, double> area;
        for (unsigned long i = 0; i < mesh->m_Triangles.GetCount(); ++i) {
            const GTriangle1* t = mesh->m_Triangles.GetAt(i);
            const GVertex1 &p = *t->m_Vertex[0], &q = *t->m_Vertex[1], &r = *t->m_Vertex[2];
            area[label(t)] += 0.5 * ((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x));
            for (short e = 0; e < 3; ++e) {
                const GTriangle1* n = t->m_Neighbour[e];
                if (!n)
                    continue;
                // Checked from both sides of an edge. Different labels across a flagged edge show
                // that no flood leaked, and equal ones across a plain edge show that none stopped
                // early.
                if (t->GetEdgeFlag(e) == 1)
                    EXPECT_NE(label(t), label(n)) << "triangle " << i << " edge " << e;
                else
                    EXPECT_EQ(label(t), label(n)) << "triangle " << i << " edge " << e;
            }
        }
        auto polyArea = [](const GMultiLine& l) {
            double a = 0;
            for (unsigned long i = 0; i + 1 < l.GetNumber(); ++i)
                a += 0.5 * (l.GetElm(i)->x * l.GetElm(i + 1)->y - l.GetElm(i + 1)->x * l.GetElm(i)->y);
            return a;
        };
        // The outer area first, then the regions behind the outer contours, then
        // the nested one.
        ASSERT_EQ(area.size(), 4u);
        // Four labels with 1 the smallest and 4 the largest must be 1, 2, 3 and 4, so no number is
        // skipped.
        EXPECT_EQ(area.begin()->first, 1);
        EXPECT_EQ(area.rbegin()->first, 4);
        EXPECT_NEAR(area[4], polyArea(*nested), 1e-9);
        // Labels 2 and 3 may fall to the two outer contours in either order, so their areas are
        // compared as a set, rounded to millionths.
        std::multiset<long> got, want;
        for (intptr_t k : {2, 3})
            got.insert(std::lround(area[k] * 1e6));
        // The nested triangle is a region of its own, so its area is taken off the contour around
        // it.
        for (double a : {polyArea(*big) - polyArea(*nested), polyArea(*apart)})
            want.insert(std::lround(a * 1e6));
        EXPECT_EQ(got, want);
    }
}

// A flood crosses an edge unless the triangle it leaves flags it: with the
// flag on one side only, the regions depend on which triangle floods first
// (the table order), as where the flag is on both sides or on neither.
TEST(ContourRegions, OneSidedConstraintFlagsFollowTheTableOrder)
{
    struct Case {
        bool firstFlags, secondFlags;
        intptr_t first, second;
        int answer;
    };
    // The third and fourth cases differ only in the side that has the flag. If t0 has it, the
    // flood from t0 stops and t1 gets label 2. If t1 has it, t0 leaves by its unflagged side and
    // labels both 1. The answer is one more than the highest label.
    for (const Case& c : {Case{false, false, 1, 1, 2}, Case{true, true, 1, 2, 3}, Case{true, false, 1, 2, 3},
                          Case{false, true, 1, 1, 2}}) {
        SCOPED_TRACE(testing::Message() << "flags " << c.firstFlags << c.secondFlags);
        GPolyhedron mesh;
        GVertex1* p[4] = {new GVertex1(0, 0, 0), new GVertex1(1, 0, 0), new GVertex1(1, 1, 0), new GVertex1(0, 1, 0)};
        for (GVertex1* v : p)
            mesh.RegisterVertex(v);
        // The shared diagonal runs from p[0] to p[2]: it is edge 0 of t0 and edge 2 of t1. The
        // neighbour links and the flags below must use those same indices.
        auto* t0 = new GTriangle1(&mesh, p[0], p[2], p[3]);
        auto* t1 = new GTriangle1(&mesh, p[0], p[1], p[2]);
        t0->SetNeighbourLinks(t1, nullptr, nullptr);
        t1->SetNeighbourLinks(nullptr, nullptr, t0);
        // The order of registration is the table order, so the flood starts at t0.
        mesh.RegisterTriangle(t0);
        mesh.RegisterTriangle(t1);
        // Gives each vertex a triangle that uses it. The two on the diagonal are written twice and
        // end at t1, which is as valid as t0.
        for (GTriangle1* t : {t0, t1})
            for (GVertex1* v : t->m_Vertex)
                v->m_Triangle = t;
        if (c.firstFlags)
            t0->SetEdgeFlag(0, 1);
        if (c.secondFlags)
            t1->SetEdgeFlag(2, 1);
        EXPECT_EQ(mesh.MarkContourRegions(1), c.answer);
        EXPECT_EQ(reinterpret_cast<intptr_t>(t0->m_Link), c.first);
        EXPECT_EQ(reinterpret_cast<intptr_t>(t1->m_Link), c.second);
    }
}

TEST(Constraints, CrossingPolylinesByOption)
{
    auto cloud = HeightField(16, 1.0, 11);
    // The lines cross near (7.4, 7.4), away from the ends of both, so neither has a vertex at the
    // crossing.
    auto h = Polygon({GPointDouble(2.1, 7.3, 0), GPointDouble(12.7, 7.6, 0)}, false);
    auto v = Polygon({GPointDouble(7.2, 2.4, 0), GPointDouble(7.6, 12.2, 0)}, false);
    TableSimpleOf<GMultiLine> lines;
    lines.RecordNewElm_I(h.get());
    lines.RecordNewElm_I(v.get());
    for (long crossing : {0L, 1L, 2L}) {
        // A new mesh for each option, since flags and crossing vertices from one pass would change
        // the next.
        MeshPtr mesh(GPolyhedron::DirectionMeshCore(cloud.get(), nullptr, nullptr, nullptr, 0.0f, 1, 1, 3, 0, 1,
                                                    nullptr));
        ASSERT_TRUE(mesh);
        // Insert the polyline points, then the constraints.
        GVector3 z(0, 0, 1);
        for (GMultiLine* l : {h.get(), v.get()})
            for (unsigned long i = 0; i < l->GetNumber(); ++i)
                mesh->AddPointVoro2D(6, l->GetElm(i), nullptr, &z, 1, 1, 0.0);
        // The lines go in by table order, so h meets no constraint and must succeed under each
        // option; only v has to cross one.
        const long r = mesh->InsertConstraintContours(&lines, &z, nullptr, static_cast<short>(crossing), 1, 0);
        EXPECT_EQ(mesh->BadIntegrity(nullptr, nullptr, nullptr, 0), 0) << crossing;
        ExpectConstraintChain(*mesh, *h);
        if (crossing == 0) {
            EXPECT_EQ(r, 1) << "the second line cannot cross the first";
        } else {
            EXPECT_EQ(r, 0);
            ExpectConstraintChain(*mesh, *v);
        }
    }
}

TEST(Constraints, ExistingEdgesAreOnlyFlagged)
{
    GCloud cloud;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            cloud.AddPointInMemory(GPointDouble(i + 0.01 * j, j + 0.013 * i * i, 0));
    MeshPtr mesh(GPolyhedron::DirectionMeshContour(cloud, nullptr, nullptr, 0.0f, nullptr));
    ASSERT_TRUE(mesh);
    // The line takes its ends from edge 0 of an existing triangle, so the coordinates match
    // exactly and nothing has to be cut or swapped.
    const GTriangle1* t = mesh->m_Triangles.GetAt(3);
    auto line = Polygon({*t->m_Vertex[0], *t->m_Vertex[1]}, false);
    TableSimpleOf<GMultiLine> lines;
    lines.RecordNewElm_I(line.get());
    const unsigned long triangles = mesh->m_Triangles.GetCount();
    GVector3 z(0, 0, 1);
    EXPECT_EQ(mesh->InsertConstraintContours(&lines, &z, nullptr, 1, 1, 0), 0);
    // An equal count shows that no vertex was added to the mesh along the way.
    EXPECT_EQ(mesh->m_Triangles.GetCount(), triangles);
    // HasEdge does not write the flag when it finds no edge, so it starts as false.
    bool flagged = false;
    ASSERT_TRUE(HasEdge(*mesh, *line->GetElm(0), *line->GetElm(1), &flagged));
    EXPECT_TRUE(flagged);
}

TEST(Constraints, SegmentThroughAVertexByCollinearOption)
{
    GCloud cloud;
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j)
            cloud.AddPointInMemory(GPointDouble(i + 0.07 * std::sin(i * 3.1 + j), j + 0.07 * std::cos(j * 1.7 + i), 0));
    // (3, 3) lies exactly on the segment.
    cloud.AddPointInMemory(GPointDouble(3.5, 3.5, 0));
    for (short collinear : {0, 1, 2}) {
        MeshPtr mesh(GPolyhedron::DirectionMeshContour(cloud, nullptr, nullptr, 0.0f, nullptr));
        ASSERT_TRUE(mesh);
        GVector3 z(0, 0, 1);
        // The segment follows x = y and its middle is (3.5, 3.5), the point added to the cloud
        // last. It therefore meets that vertex exactly.
        auto line = Polygon({GPointDouble(1.25, 1.25, 0), GPointDouble(5.75, 5.75, 0)}, false);
        for (unsigned long i = 0; i < 2; ++i)
            mesh->AddPointVoro2D(6, line->GetElm(i), nullptr, &z, 1, 1, 0.0);
        TableSimpleOf<GMultiLine> lines;
        lines.RecordNewElm_I(line.get());
        const long r = mesh->InsertConstraintContours(&lines, &z, nullptr, 1, collinear, 0);
        EXPECT_EQ(mesh->BadIntegrity(nullptr, nullptr, nullptr, 0), 0);
        // Option 0 refuses a segment that runs through a vertex. The others accept it, and the
        // chain is then made of pieces that meet at vertices.
        if (collinear == 0) {
            EXPECT_EQ(r, 1);
        } else {
            EXPECT_EQ(r, 0) << collinear;
            ExpectConstraintChain(*mesh, *line);
        }
    }
}

TEST(AddPointVoro2D, Refusals)
{
    auto cloud = HeightField(6, 1.0, 2);
    MeshPtr mesh(GPolyhedron::DirectionMeshCore(cloud.get(), nullptr, nullptr, nullptr, 0.0f, 1, 1, 3, 0, 1,
                                                nullptr));
    ASSERT_TRUE(mesh);
    GVector3 z(0, 0, 1);
    const unsigned long vertices = mesh->m_Vertices.GetCount();
    // A contour point over a cloud point coincides with a vertex in the plane.
    GPointDouble above = cloud->GetPoint(7);
    above.z += 5;
    // The answer tells why a point was refused: 4 if it falls on a vertex or a constraint edge, 2
    // if it is too near the plane of its triangle, 1 if no triangle is hit, and 0 if it went in.
    // Here z differs by 5 but the place in the plane is the same.
    EXPECT_EQ(mesh->AddPointVoro2D(6, &above, nullptr, &z, 1, 1, 0.0), 4);
    // A cloud point within the distance of the receiving plane.
    const GTriangle1* t = mesh->m_Triangles.GetAt(mesh->m_Triangles.GetCount() / 2);
    // The centroid lies in the triangle's plane, so its distance is zero and below the 0.5 passed.
    // It is also away from the corners, which would give another answer.
    GPointDouble centre = (*t->m_Vertex[0] + *t->m_Vertex[1] + *t->m_Vertex[2]) * (1.0 / 3);
    EXPECT_EQ(mesh->AddPointVoro2D(6, &centre, nullptr, &z, 1, 0, 0.5), 2);
    // Neither refusal may leave a vertex behind.
    EXPECT_EQ(mesh->m_Vertices.GetCount(), vertices);
    // A point on a constraint edge.
    GTriangle1* f = mesh->m_Triangles.GetAt(5);
    f->SetEdgeFlag(0, 1);
    // The flag goes on both sides, as a constraint edge has it, so the answer does not depend on
    // which triangle receives the point.
    if (GTriangle1* n = f->m_Neighbour[0])
        n->SetEdgeFlag(static_cast<short>(n->GetNeighbourIndex(f)), 1);
    GPointDouble mid = (*f->m_Vertex[0] + *f->m_Vertex[1]) * 0.5;
    EXPECT_EQ(mesh->AddPointVoro2D(6, &mid, nullptr, &z, 1, 1, 0.0), 4);
    // Outside the rectangle nothing is hit.
    GPointDouble far(1000, 1000, 0);
    EXPECT_EQ(mesh->AddPointVoro2D(6, &far, nullptr, &z, 1, 1, 0.0), 1);
    char text[GPolyhedron::BadIntegrityTextSize] = {0};
    EXPECT_EQ(mesh->BadIntegrity(nullptr, text, nullptr, 0), 0) << text;
}

// Each insertion digs the whole cavity of its point: with points in
// general position the mesh is Delaunay after every point, before any
// final swap pass.
TEST(AddPointVoro2D, EveryInsertionLeavesEmptyCircles)
{
    GPointDouble lower(0, 0, -1), upper(100, 100, 1);
    MeshPtr mesh(GPolyhedron::EnclosingRectangle(lower, upper));
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 100);
    GVector3 z(0, 0, 1);
    // Kept across the calls and passed by address, so an insertion can start from where the last
    // one ended. The first call has to manage with null.
    GTriangle1* hint = nullptr;
    for (int i = 0; i < 3000; ++i) {
        GPointDouble p(u(rng), u(rng), u(rng) * 0.01);
        ASSERT_EQ(mesh->AddPointVoro2D(6, &p, nullptr, &z, 1, 1, 0.0, &hint), 0);
        // The check goes through the whole mesh, so it runs for the first 40 points, where the
        // rectangle's corners matter most, and then for one in 250. The last points are covered by
        // the check after the loop.
        if (i % 250 == 0 || i < 40) {
            ASSERT_EQ(EmptyCircleViolations(*mesh), 0) << "after point " << i;
        }
    }
    EXPECT_EQ(EmptyCircleViolations(*mesh), 0);
    // The 3000 points and the four corners of the rectangle, which are not removed here. A refused
    // point would lower the count.
    EXPECT_EQ(mesh->m_Vertices.GetCount(), 3004u);
    char text[GPolyhedron::BadIntegrityTextSize] = {0};
    EXPECT_EQ(mesh->BadIntegrity(nullptr, text, nullptr, 0), 0) << text;
}

// A square grid (every four neighbours co-circular) with repeated points
// and polylines running through grid points and along grid lines: the
// repeats are refused, the chains are flagged, and no edge away from them
// breaks the empty-circle rule.
TEST(DirectionMesh, CocircularGridWithRepeatsAndPolylinesThroughItsPoints)
{
    const int n = 40;
    GCloud cloud;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const GPointDouble p(i, j, 0.01 * ((i * 7 + j * 3) % 5));
            cloud.AddPointInMemory(p);
            // Repeats one grid point in seven a unit higher, 229 in all. Seen along Z they
            // coincide with the first ones and must not become vertices.
            if ((i * n + j) % 7 == 0)
                cloud.AddPointInMemory(GPointDouble(p.x, p.y, p.z + 1));
        }
    // A closed square on grid points and a diagonal through grid points,
    // with a point between two grid points.
    auto square = Polygon({GPointDouble(5, 5, 0), GPointDouble(30, 5, 0), GPointDouble(30, 30, 0),
                           GPointDouble(5, 30, 0)},
                          true);
    // Of its three points only (20.5, 20) is off the grid. The first part runs from (8, 8) to it
    // and the second goes on to (27, 27).
    auto diagonal = Polygon({GPointDouble(8, 8, 0), GPointDouble(20.5, 20, 0), GPointDouble(27, 27, 0)}, false);
    TableSimpleOf<GMultiLine> lines;
    lines.RecordNewElm_I(square.get());
    lines.RecordNewElm_I(diagonal.get());
    MeshPtr mesh(GPolyhedron::DirectionMeshCore(&cloud, nullptr, nullptr, &lines, 0.0f, 1, 1, 3, 1, 1, nullptr));
    ASSERT_TRUE(mesh);
    char text[GPolyhedron::BadIntegrityTextSize] = {0};
    EXPECT_EQ(mesh->BadIntegrity(nullptr, text, nullptr, 0), 0) << text;
    // Grid points once each, and the one contour point off the grid; the 96
    // grid points inside the square's sides come after the constraint step
    // and lie on constraint edges, which refuses them.
    EXPECT_EQ(mesh->m_Vertices.GetCount(), static_cast<unsigned long>(n * n + 1 - 4 * 24));
    // The grid runs from 0 to 39, so its area is 39 by 39 = 1521. The whole of it must remain,
    // since finish mode 3 removes nothing inside the hull.
    EXPECT_NEAR(AreaXY(*mesh), (n - 1.0) * (n - 1.0), 1e-9);
    EXPECT_EQ(EmptyCircleViolations(*mesh), 0);
    ExpectConstraintChain(*mesh, *square);
    ExpectConstraintChain(*mesh, *diagonal);
}

namespace {

// Keeps the highest accuracy seen during a run. Starting below zero makes the comparison fail if
// the callback was not called.
float g_SeenAccuracy = -1;
void RecordAccuracy(Thermometer&) { g_SeenAccuracy = std::max(g_SeenAccuracy, Util1::AbsoluteAccuracyGet()); }

}  // namespace

// A cloud 10 units wide asks for an accuracy of 1e-5: the run uses it, the
// library-wide value never changes (during the call, after it, and after
// an error).
TEST(MeshContour, GlobalAccuracyNeverChanges)
{
    const float before = Util1::AbsoluteAccuracyGet();
    // Well below the 1e-5 that this cloud asks for, so a run that raised the shared value would
    // show up in the recorded maximum.
    Util1::AbsoluteAccuracySet(1e-7f);
    auto cloud = HeightField(11, 1.0, 4);
    GVector3 z(0, 0, 1);
    // The progress object carries the callback, which reads the shared accuracy while the run is
    // still under way.
    Thermometer progress(100, VtnString("t"), nullptr, &RecordAccuracy, true);
    g_SeenAccuracy = -1;
    TableSimpleOf<GPolyhedron>* meshes =
        GPolyhedron::MeshContour(cloud.get(), &z, nullptr, nullptr, 0.0f, 1, 0, &progress, nullptr, 1, 0.0f);
    ASSERT_TRUE(meshes);
    EXPECT_EQ(meshes->m_Count, 1u);
    GPolyhedron::DestroyTable(meshes, 1);
    EXPECT_EQ(g_SeenAccuracy, 1e-7f);
    EXPECT_EQ(Util1::AbsoluteAccuracyGet(), 1e-7f);
    // The 3D variant without a mesh refuses: the error goes to the buffer.
    char error[E_Exception::MessageSize] = {0};
    // With neither a direction nor a mesh there is nothing to work on. Given a buffer, the call
    // returns null and writes the text; without one, the same error is thrown, as the second call
    // shows.
    EXPECT_EQ(GPolyhedron::MeshContour(cloud.get(), nullptr, nullptr, nullptr, 0.0f, 1, 0, nullptr, error, 1, 0.0f),
              nullptr);
    EXPECT_STREQ(error, E_FreePoly().m_Message);
    EXPECT_EQ(Util1::AbsoluteAccuracyGet(), 1e-7f);
    EXPECT_THROW(
        GPolyhedron::MeshContour(cloud.get(), nullptr, nullptr, nullptr, 0.0f, 1, 0, nullptr, nullptr, 1, 0.0f),
        E_FreePoly);
    // The accuracy is shared by the whole process, so the value found at the start is put back for
    // the tests that follow.
    Util1::AbsoluteAccuracySet(before);
}

TEST(MeshContour, RaisedAccuracyDecidesWhichPointsAreOne)
{
    // 10,000 wide: the run's accuracy is the diagonal / 1e6 (about 0.014),
    // far above the library's, so the last point is the one 0.005 from it.
    GCloud cloud;
    // Point (1, 1) of the grid is at (2537, 2511), and the one added after the loop is 0.005 to
    // its right: closer than the run's accuracy of about 0.014, but farther than the library's.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            cloud.AddPointInMemory(GPointDouble(i * 2500.0 + 37 * j, j * 2500.0 + 11 * i, 0));
    cloud.AddPointInMemory(GPointDouble(2500.0 + 37 + 0.005, 2500.0 + 11, 0));
    GVector3 z(0, 0, 1);
    TableSimpleOf<GPolyhedron>* meshes =
        GPolyhedron::MeshContour(&cloud, &z, nullptr, nullptr, 0.0f, 1, 0, nullptr, nullptr, 1, 0.0f);
    ASSERT_TRUE(meshes);
    ASSERT_EQ(meshes->m_Count, 1u);
    // The close pair counts as one point, so 26 points give 25 vertices.
    EXPECT_EQ(meshes->GetAt(0)->m_Vertices.GetCount(), 25u);
    GPolyhedron::DestroyTable(meshes, 1);
    // At the library's accuracy the two points stay apart.
    MeshPtr alone(GPolyhedron::DirectionMeshContour(cloud, &z, nullptr, 0.0f, nullptr));
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->m_Vertices.GetCount(), 26u);
}

TEST(MeshContour, RegionModes)
{
    auto cloud = HeightField(24, 1.0, 9);
    auto small = Polygon({GPointDouble(3.2, 3.3, 0), GPointDouble(6.4, 3.1, 0), GPointDouble(6.2, 6.3, 0),
                          GPointDouble(3.1, 6.6, 0)},
                         true);
    auto large = Polygon({GPointDouble(10.2, 10.3, 0), GPointDouble(20.4, 10.1, 0), GPointDouble(20.2, 20.3, 0),
                          GPointDouble(10.1, 19.6, 0)},
                         true);
    TableSimpleOf<GMultiLine> lines;
    lines.RecordNewElm_I(small.get());
    lines.RecordNewElm_I(large.get());
    GVector3 z(0, 0, 1);
    // Mode 1: one mesh per region, largest first, the mesh passed first.
    MeshPtr base(GPolyhedron::DirectionMeshContour(*cloud, &z, nullptr, 0.0f, nullptr));
    ASSERT_TRUE(base);
    // The mesh passed in becomes the first piece, while base goes on owning it.
    GPolyhedron* passed = base.get();
    TableSimpleOf<GPolyhedron>* pieces =
        GPolyhedron::MeshContour(nullptr, &z, passed, &lines, 0.0f, 1, 1, nullptr, nullptr, 1, 0.0f);
    ASSERT_TRUE(pieces);
    // The area outside the contours and the inside of each one.
    ASSERT_EQ(pieces->m_Count, 3u);
    EXPECT_EQ(pieces->GetAt(0), passed);
    for (unsigned long i = 1; i < pieces->m_Count; ++i)
        EXPECT_GE(pieces->GetAt(i - 1)->m_Triangles.GetCount(), pieces->GetAt(i)->m_Triangles.GetCount());
    // Starts at 1 because base destroys piece 0; taking it here as well would destroy it twice.
    // Deleting the table then frees the table alone.
    for (unsigned long i = 1; i < pieces->m_Count; ++i)
        pieces->GetAt(i)->Destroy();
    delete pieces;

    // Mode 3 returns the start mesh: the rectangle when no mesh is given.
    TableSimpleOf<GPolyhedron>* start =
        GPolyhedron::MeshContour(cloud.get(), &z, nullptr, &lines, 0.0f, 1, 3, nullptr, nullptr, 1, 0.0f);
    ASSERT_TRUE(start);
    ASSERT_EQ(start->m_Count, 1u);
    // Two triangles show that neither the cloud nor the lines went in.
    EXPECT_EQ(start->GetAt(0)->m_Triangles.GetCount(), 2u);
    GPolyhedron::DestroyTable(start, 1);

    // Mode 0 without a cloud or polylines leaves nothing: an empty table.
    TableSimpleOf<GPolyhedron>* none =
        GPolyhedron::MeshContour(nullptr, &z, nullptr, nullptr, 0.0f, 1, 0, nullptr, nullptr, 1, 0.0f);
    ASSERT_TRUE(none);
    // Having nothing to return is not a failure: the table exists, is empty and is the caller's to
    // delete.
    EXPECT_EQ(none->m_Count, 0u);
    delete none;

    // Mode 1 on a mesh left without a labelled triangle: empty table, the
    // caller's mesh alive and empty.
    MeshPtr emptyOut(GPolyhedron::DirectionMeshContour(*cloud, &z, nullptr, 0.0f, nullptr));
    // The cloud ends near 23, so this contour encloses no part of the mesh.
    auto faraway = Polygon({GPointDouble(100, 100, 0), GPointDouble(101, 100, 0), GPointDouble(101, 101, 0)}, true);
    TableSimpleOf<GMultiLine> farLines;
    farLines.RecordNewElm_I(faraway.get());
    // Low bit 5 marks a triangle for the outer removal, so with the bit on all of them nothing can
    // survive.
    for (unsigned long i = 0; i < emptyOut->m_Triangles.GetCount(); ++i)
        emptyOut->m_Triangles.GetAt(i)->SetLowBit(5, 1);
    TableSimpleOf<GPolyhedron>* nothing =
        GPolyhedron::MeshContour(nullptr, &z, emptyOut.get(), &farLines, 0.0f, 1, 1, nullptr, nullptr, 1, 0.0f);
    ASSERT_TRUE(nothing);
    EXPECT_EQ(nothing->m_Count, 0u);
    EXPECT_EQ(emptyOut->m_Triangles.GetCount(), 0u);
    delete nothing;
}

// Vertices near a polyline: on an end point snapped exactly, near the line
// removed by a collapse (or pushed away when no collapse is possible).
TEST(MeshContour, ClearContourZoneSnapsAndClears)
{
    auto cloud = HeightField(12, 1.0, 21);
    GVector3 z(0, 0, 1);
    MeshPtr mesh(GPolyhedron::DirectionMeshContour(*cloud, &z, nullptr, 0.0f, nullptr));
    ASSERT_TRUE(mesh);
    const float acc = Util1::AbsoluteAccuracyGet();
    GVertex1* onEnd = mesh->m_Vertices.GetAt(10);
    GVertex1* nearLine = mesh->m_Vertices.GetAt(40);
    // The line's end is 0.3 accuracies from the vertex, near enough to count as the same point.
    // The vertex must then take the end's coordinates exactly, which is why the checks below
    // compare without a tolerance.
    const GPointDouble end(onEnd->x + 0.3 * acc, onEnd->y, onEnd->z);
    // A segment from that end passing 10 accuracies from the other vertex.
    const GPointDouble through(nearLine->x, nearLine->y + 10 * acc, nearLine->z);
    // Carries the segment half its length past that place, so the vertex lies beside the line and
    // not at its end, where it would be snapped.
    const GPointDouble beyond = through + (through - end) * 0.5;
    auto line = Polygon({end, beyond}, false);
    TableSimpleOf<GMultiLine> lines;
    lines.RecordNewElm_I(line.get());
    const unsigned long before = mesh->m_Vertices.GetCount();
    // A copy, because the call may move the vertex or delete it.
    const GPointDouble nearPosition = *nearLine;
    mesh->ClearContourZone(&lines, 0.0f);
    EXPECT_EQ(onEnd->x, end.x);
    EXPECT_EQ(onEnd->y, end.y);
    // Compares addresses only, since the vertex may be gone by now. Its coordinates are read just
    // when it was found in the table.
    bool stillThere = false;
    for (unsigned long i = 0; i < mesh->m_Vertices.GetCount(); ++i)
        stillThere = stillThere || mesh->m_Vertices.GetAt(i) == nearLine;
    if (stillThere)
        EXPECT_GT(std::hypot(nearLine->x - nearPosition.x, nearLine->y - nearPosition.y), 5 * acc);
    else
        EXPECT_EQ(mesh->m_Vertices.GetCount(), before - 1);
    EXPECT_EQ(mesh->BadIntegrity(nullptr, nullptr, nullptr, 0), 0);
}

// The 3D variant inserts the polyline into the surface of a mesh and keeps
// what it encloses.
TEST(MeshContour, SurfaceVariantKeepsTheEnclosedRegion)
{
    auto cloud = HeightField(16, 1.0, 13);
    for (unsigned long i = 0; i < cloud->GetNumber(); ++i) {
        // The heights are set to zero in place before the mesh is made, so the polyline at z = 0
        // lies in the surface and areas in XY are true areas.
        GPointSimple* p = cloud->GetPointPtr(i);
        p->z = 0;
    }
    GVector3 z(0, 0, 1);
    MeshPtr flat(GPolyhedron::DirectionMeshContour(*cloud, &z, nullptr, 0.0f, nullptr));
    ASSERT_TRUE(flat);
    const std::vector<GPointDouble> square = {GPointDouble(4.3, 4.4, 0), GPointDouble(10.6, 4.2, 0),
                                              GPointDouble(10.4, 10.7, 0), GPointDouble(4.1, 10.3, 0)};
    auto line = Polygon(square, true);
    TableSimpleOf<GMultiLine> lines;
    lines.RecordNewElm_I(line.get());
    char error[E_Exception::MessageSize] = {0};
    // The null direction selects the 3D variant, which needs the mesh passed in.
    TableSimpleOf<GPolyhedron>* result =
        GPolyhedron::MeshContour(nullptr, nullptr, flat.get(), &lines, 0.0f, 1, 0, nullptr, error, 1, 0.0f);
    ASSERT_TRUE(result) << error;
    ASSERT_EQ(result->m_Count, 1u);
    // Frees the table alone: the mesh was cut in place and flat still owns it, as the checks on
    // flat below show.
    delete result;
    double area = 0;
    for (int i = 0; i < 4; ++i)
        area += 0.5 * (square[i].x * square[(i + 1) % 4].y - square[(i + 1) % 4].x * square[i].y);
    EXPECT_NEAR(AreaXY(*flat), area, 1e-9 * area);
    ExpectConstraintChain(*flat, *line);
}

// A segment leaving the mesh through its free border: with a crossing
// option a vertex is made on the border and the part inside becomes a
// constraint; without one the segment fails and nothing changes.
TEST(Constraints, SegmentLeavingThroughAFreeBorder)
{
    GCloud cloud;
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            cloud.AddPointInMemory(GPointDouble(i + 0.05 * std::sin(7.0 * i + j), j + 0.05 * std::cos(3.0 * j + i), 0));
    GVector3 z(0, 0, 1);
    // The cloud ends near x = 9, so the segment leaves through the right border about halfway
    // along.
    const GPointDouble inside(4.3, 4.6, 0), outside(14.1, 4.9, 0);
    for (short crossing : {0, 1}) {
        MeshPtr mesh(GPolyhedron::DirectionMeshContour(cloud, &z, nullptr, 0.0f, nullptr));
        ASSERT_TRUE(mesh);
        GPointDouble p = inside;
        // Only the inner end goes in as a vertex; the outer one has no triangle to receive it.
        ASSERT_EQ(mesh->AddPointVoro2D(6, &p, nullptr, &z, 1, 1, 0.0), 0);
        auto line = Polygon({inside, outside}, false);
        TableSimpleOf<GMultiLine> lines;
        lines.RecordNewElm_I(line.get());
        const unsigned long vertices = mesh->m_Vertices.GetCount();
        // The answer is 1 with either option, because the part beyond the border cannot be made.
        // What differs is whether the inner part is kept.
        EXPECT_EQ(mesh->InsertConstraintContours(&lines, &z, nullptr, crossing, 1, 0), 1);
        char text[GPolyhedron::BadIntegrityTextSize] = {0};
        EXPECT_EQ(mesh->BadIntegrity(nullptr, text, nullptr, 0), 0) << text;
        if (crossing == 0) {
            EXPECT_EQ(mesh->m_Vertices.GetCount(), vertices);
            continue;
        }
        ASSERT_EQ(mesh->m_Vertices.GetCount(), vertices + 1);
        // A new vertex is appended, so its index is the old count.
        const GVertex1* border = mesh->m_Vertices.GetAt(vertices);
        // The cross product is zero when the new vertex lies on the segment's line, and the x test
        // below places it at the right border instead of somewhere inside.
        EXPECT_NEAR((border->y - inside.y) * (outside.x - inside.x) - (border->x - inside.x) * (outside.y - inside.y),
                    0, 1e-9);
        EXPECT_GT(border->x, 8.5);
        auto part = Polygon({inside, *border}, false);
        ExpectConstraintChain(*mesh, *part);
    }
}

// The outer removal judges the triangles and vertices on the workers, then
// deletes in table order: the tables must end as the plain one-by-one
// removal leaves them, also where a deletion moved a doomed record into a
// slot already judged.
TEST(RemoveOuterTriangles, LeavesTheTablesAsTheOneByOneRemovalDoes)
{
    // The fixed seed and the same order of draws give both meshes the same marks. About one
    // triangle in 16 gets bit 5 and as many get bit 4, which counts only when removal marks are
    // asked for; about one vertex in 64 is marked as outer.
    auto mark = [](topotest::Mesh& m) {
        std::mt19937 rng(11);
        for (GTriangle1* t : m.t) {
            const unsigned r = rng() % 16;
            if (r == 0)
                t->SetLowBit(5, 1);
            else if (r == 1)
                t->SetLowBit(4, 1);
        }
        for (GVertex1* v : m.v)
            if (rng() % 64 == 0)
                v->SetAttribBit1(1);
    };
    auto oneByOne = [](GPolyhedron& mesh, long removalMarks) {
        for (unsigned long i = 0; i < mesh.m_Triangles.GetCount();) {
            GTriangle1* t = mesh.m_Triangles.GetAt(i);
            if (t->m_Vertex[0]->GetAttribBit1() || t->m_Vertex[1]->GetAttribBit1() ||
                t->m_Vertex[2]->GetAttribBit1() || t->GetLowBit(5) || (removalMarks && t->GetLowBit(4))) {
                // The index stays where it is after a deletion, because another triangle may now
                // be in this slot and has to be judged too.
                mesh.DeleteTriangle(t);
                continue;
            }
            // A link to itself serves as a plain sign that a kept triangle uses the vertex. This
            // relies on the links being null at the start.
            for (GVertex1* v : t->m_Vertex)
                v->m_WorkPtr = v;
            ++i;
        }
        for (unsigned long i = 0; i < mesh.m_Vertices.GetCount();) {
            GVertex1* v = mesh.m_Vertices.GetAt(i);
            // Drops vertices that no kept triangle uses as well as the marked ones. The vertex
            // leaves the table before it is deleted, and again the index does not move on.
            if (!v->m_WorkPtr || v->GetAttribBit1()) {
                mesh.m_Vertices.RemoveElm(v, 0);
                delete v;
                continue;
            }
            v->m_WorkPtr = nullptr;
            ++i;
        }
    };
    // The two meshes have different vertex objects, so the order is compared by coordinates and
    // not by address.
    auto vertexOrder = [](const GPolyhedron& mesh) {
        std::vector<std::array<double, 2>> out;
        for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i)
            out.push_back({mesh.m_Vertices.GetAt(i)->x, mesh.m_Vertices.GetAt(i)->y});
        return out;
    };
    const unsigned int before = VtnThreadFunc::GetNbParallel();
    // Several workers are asked for so that the judging is really split; the old number is put
    // back at the end for later tests.
    VtnThreadFunc::SetNbParallel(4);
    for (long removalMarks : {0l, 1l}) {
        SCOPED_TRACE(removalMarks);
        topotest::Mesh ours, reference;
        topotest::Grid(ours, 130);
        topotest::Grid(reference, 130);
        mark(ours);
        mark(reference);
        ours.poly->RemoveOuterTriangles(removalMarks, nullptr);
        oneByOne(*reference.poly, removalMarks);
        ASSERT_GT(ours.poly->m_Triangles.GetCount(), 20000u);
        EXPECT_EQ(ours.poly->m_Triangles.GetCount(), reference.poly->m_Triangles.GetCount());
        EXPECT_EQ(topotest::Fingerprint(*ours.poly), topotest::Fingerprint(*reference.poly));
        EXPECT_EQ(vertexOrder(*ours.poly), vertexOrder(*reference.poly));
        // A link left behind would look like a sign of use to the next step that reads these
        // links.
        bool clean = true;
        for (unsigned long i = 0; i < ours.poly->m_Vertices.GetCount(); ++i)
            clean &= ours.poly->m_Vertices.GetAt(i)->m_WorkPtr == nullptr;
        EXPECT_TRUE(clean) << "work links are left null";
    }
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
}

// The final swap pass on a caller's mesh whose diagonals were turned the
// wrong way: every edge breaking the empty-circle rule is swapped, except
// the one flagged as a constraint, which stays.
TEST(DirectionMesh, FinalPassSwapsWrongDiagonalsButNotConstraints)
{
    auto cloud = HeightField(21, 5.0, 5);
    GVector3 z(0, 0, 1);
    MeshPtr mesh(GPolyhedron::DirectionMeshCore(cloud.get(), &z, nullptr, nullptr, 0.0f, 1, 1, 0, 0, 0, nullptr));
    ASSERT_TRUE(mesh);
    // The mesh must start without a violation, so that those counted later come from the swaps
    // alone.
    ASSERT_EQ(EmptyCircleViolations(*mesh), 0);
    // Turns the diagonal at edge 0 of every third triangle, where there is a neighbour.
    for (unsigned long i = 0; i < mesh->m_Triangles.GetCount(); i += 3) {
        GTriangle1* t = mesh->m_Triangles.GetAt(i);
        if (GTriangle1* n = t->m_Neighbour[i % 3 == 0 ? 0 : 1])
            GPolyhedron::SwapDiagonal(t, n, 0);
    }
    const long wrong = EmptyCircleViolations(*mesh);
    // Makes sure the final pass has real work to do; with few wrong edges the test would show
    // little.
    ASSERT_GT(wrong, 50);
    // Flag one breaking edge on both sides.
    GTriangle1* kept = nullptr;
    int keptEdge = -1;
    for (unsigned long i = 0; i < mesh->m_Triangles.GetCount() && !kept; ++i) {
        GTriangle1* t = mesh->m_Triangles.GetAt(i);
        for (int e = 0; e < 3 && !kept; ++e) {
            GTriangle1* n = t->m_Neighbour[e];
            if (!n)
                continue;
            t->SetEdgeFlag(static_cast<short>(e), 1);
            n->SetEdgeFlag(static_cast<short>(n->GetNeighbourIndex(t)), 1);
            // Flagged edges are left out of the count, so it drops only if this edge was breaking
            // the rule. If it does not drop, the flags are cleared and the next edge is tried. The
            // mesh was made without polylines, so no older flag is lost.
            const long flagged = EmptyCircleViolations(*mesh);
            if (flagged < wrong) {
                kept = t;
                keptEdge = e;
            } else {
                t->SetEdgeFlag(static_cast<short>(e), 0);
                n->SetEdgeFlag(static_cast<short>(n->GetNeighbourIndex(t)), 0);
            }
        }
    }
    ASSERT_TRUE(kept);
    // Remembers the edge by its end vertices, because the swaps give triangles other corners and a
    // triangle with an index would no longer name it.
    GVertex1* a = kept->m_Vertex[keptEdge];
    GVertex1* b = kept->m_Vertex[(keptEdge + 1) % 3];
    // No cloud is given, so the run only finishes the mesh passed in and returns that same
    // pointer. The smart pointer remains its one owner.
    GPolyhedron* same = GPolyhedron::DirectionMeshCore(nullptr, &z, mesh.get(), nullptr, 0.0f, 1, 1, 0, 0, 0, nullptr);
    ASSERT_EQ(same, mesh.get());
    // Zero although the kept edge still breaks the rule, since flagged edges are not counted. The
    // loop below shows that it is still there and still flagged.
    EXPECT_EQ(EmptyCircleViolations(*mesh), 0);
    bool stays = false;
    for (unsigned long i = 0; i < mesh->m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = mesh->m_Triangles.GetAt(i);
        // Looks for the edge from a to b in that direction only: the triangle on that side has it
        // so, however the others were swapped.
        for (int e = 0; e < 3; ++e)
            if (t->m_Vertex[e] == a && t->m_Vertex[(e + 1) % 3] == b && t->GetEdgeFlag(static_cast<short>(e)) == 1)
                stays = true;
    }
    EXPECT_TRUE(stays);
    char text[GPolyhedron::BadIntegrityTextSize] = {0};
    EXPECT_EQ(mesh->BadIntegrity(nullptr, text, nullptr, 0), 0) << text;
}
