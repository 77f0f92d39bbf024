// Constraints on the surface of a mesh (no direction): the segment frame
// from the cone of the surface normals, the extra points of a segment that
// cannot be forced, the run's raised accuracy in the surface insertion, and
// the clearing of the zone around many polylines over a large mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/meshing/ConstraintEdges.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnThreadFunc.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

namespace {

struct MeshDeleter {
    void operator()(GPolyhedron* m) const { m->Destroy(); }
};
typedef std::unique_ptr<GPolyhedron, MeshDeleter> MeshPtr;

// A jittered flat n x n grid meshed along Z.
MeshPtr FlatMesh(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    GCloud cloud;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            cloud.AddPointInMemory(GPointDouble(i + jitter(rng), j + jitter(rng), 0));
    GVector3 z(0, 0, 1);
    return MeshPtr(GPolyhedron::DirectionMeshContour(cloud, &z, nullptr, 0.0f, nullptr));
}

std::unique_ptr<GMultiLine> Line(const std::vector<GPointDouble>& points)
{
    std::unique_ptr<GMultiLine> line(new GMultiLine);
    for (const GPointDouble& p : points)
        line->InsertLast(p, -1.0f);
    return line;
}

// count random polylines of n points over [lo, hi]² in z = 0; plant is
// called with each segment's ends and its unit left side.
template <class Plant>
void RandomLines(unsigned seed, double lo, double hi, int count, int n, TableSimpleOf<GMultiLine>& lines,
                 std::vector<std::unique_ptr<GMultiLine>>& owned, Plant plant)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> coord(lo, hi);
    for (int l = 0; l < count; ++l) {
        std::vector<GPointDouble> points;
        for (int k = 0; k < n; ++k)
            points.emplace_back(coord(rng), coord(rng), 0);
        owned.push_back(Line(points));
        lines.RecordNewElm_I(owned.back().get());
        for (int k = 0; k + 1 < n; ++k) {
            const GPointDouble a = points[k], b = points[k + 1];
            GVector3 side(-(b.y - a.y), b.x - a.x, 0);
            side.SetNormed();
            plant(a, b, side);
        }
    }
}

bool HasVertexAt(GPolyhedron& mesh, const GPointDouble& p)
{
    for (unsigned long i = 0; i < mesh.m_Vertices.GetCount(); ++i)
        if (GPointDouble::DistSquare(*mesh.m_Vertices.GetAt(i), p) < 1e-18)
            return true;
    return false;
}

}  // namespace

// A ridge between two planes at 45 degrees, large triangles on one side and
// small ones on the other: the frame of a segment along the ridge stands on
// the bisector of the two planes, whatever the triangles' sizes.
TEST(ConstraintLocalFrame, NormalBisectsTheSurfaceAroundTheSegmentStart)
{
    topotest::Mesh m;
    topotest::Build(m,
                    {{0, 0, 0},                                         // 0 c
                     {2, 0, 0},                                         // 1 ridge ahead
                     {-2, 0, 0},                                        // 2 ridge behind
                     {2, 3, -3},                                        // 3 large side
                     {-2, 3, -3},                                       // 4
                     {1, -0.5, -0.5}, {0, -0.5, -0.5}, {-1, -0.5, -0.5}},  // 5-7 small side
                    {{0, 1, 3}, {0, 3, 4}, {0, 4, 2}, {0, 2, 7}, {0, 7, 6}, {0, 6, 5}, {0, 5, 1}});
    ConstraintEdges edges(*m.poly, nullptr, nullptr, 1, 1, 1e-6);
    long attempt = 1;
    ASSERT_EQ(edges.ConstraintLocalFrame(attempt, *m.v[0], *m.v[1], m.v[0]), 0);
    EXPECT_EQ(attempt, 1);
    const GVector3& n = edges.FrameNormal();
    EXPECT_NEAR(n.x, 0, 1e-12);
    EXPECT_NEAR(n.y, 0, 1e-12);
    EXPECT_NEAR(n.z, 1, 1e-12);
    // Coincident ends give no frame.
    attempt = 1;
    EXPECT_EQ(edges.ConstraintLocalFrame(attempt, *m.v[0], *m.v[0], m.v[0]), 1);
    // Attempt 6 improves the triangles around c by swaps, then the frame
    // comes from attempt 7 on the mesh as the swaps left it.
    attempt = 6;
    ASSERT_EQ(edges.ConstraintLocalFrame(attempt, *m.v[0], *m.v[1], m.v[0]), 0);
    EXPECT_EQ(attempt, 7);
    EXPECT_EQ(m.poly->m_Triangles.GetCount(), 7u);
    char text[GPolyhedron::BadIntegrityTextSize] = {0};
    EXPECT_EQ(m.poly->BadIntegrity(nullptr, text, nullptr, 0), 0) << text;
}

// In 3D a segment that cannot be forced (it crosses a constraint and
// crossings are refused) gets extra points at its middle, then a quarter of
// the way, when the collinear option allows; with option 0 it just fails.
TEST(Constraints, SurfaceSegmentThatCannotBeForcedGetsExtraPoints)
{
    const GPointDouble P(5.13, 2.41, 0), Q(5.61, 8.17, 0);
    for (short collinear : {0, 1}) {
        SCOPED_TRACE(collinear);
        MeshPtr mesh = FlatMesh(12, 31);
        ASSERT_TRUE(mesh);
        // The crossing polyline, then P and Q as mesh vertices.
        auto wall = Line({GPointDouble(2.37, 3.52, 0), GPointDouble(8.71, 3.86, 0)});
        for (const GPointDouble& p : std::vector<GPointDouble>{*wall->GetElm(0), *wall->GetElm(1), P, Q}) {
            GVertex1 v(p);
            ASSERT_EQ(mesh->AddPointVoro3D(6, v, 0.0f, 1e30f, 0.0f, nullptr, 0, 0, nullptr, 2, 0.0f), 0);
        }
        mesh->OptimStruct(0, 0, nullptr);
        auto segment = Line({P, Q});
        TableSimpleOf<GMultiLine> lines;
        lines.RecordNewElm_I(wall.get());
        lines.RecordNewElm_I(segment.get());
        const unsigned long vertices = mesh->m_Vertices.GetCount();
        EXPECT_EQ(mesh->InsertConstraintContours(&lines, nullptr, nullptr, 0, collinear, 0), 1);
        char text[GPolyhedron::BadIntegrityTextSize] = {0};
        EXPECT_EQ(mesh->BadIntegrity(nullptr, text, nullptr, 0), 0) << text;
        const GPointDouble half = P + (Q - P) * 0.5, quarter = P + (Q - P) * 0.25;
        if (collinear == 0) {
            EXPECT_EQ(mesh->m_Vertices.GetCount(), vertices);
        } else {
            EXPECT_TRUE(HasVertexAt(*mesh, half));
            EXPECT_TRUE(HasVertexAt(*mesh, quarter));
        }
    }
}

// Region mode 1 on steep bumps: the closed polyline's outside (its right)
// gets the removal mark and its inside stays, also where segments needed
// extra points (seeds 31 and 19, whose insertions delete triangles the side
// table held) and where a segment frame's normal stood against the surface
// (seed 3, whose re-filled chains lay left of the line): before, all of
// these marked the whole mesh or nothing.
TEST(Constraints, SurfaceRegionModeOneMarksTheOutsideOfAClosedPolyline)
{
    struct Case {
        double amp;
        int seed;
        bool extraPoints;
    };
    for (const Case& c : {Case{3, 31, true}, Case{5, 19, true}, Case{5, 3, false}}) {
        SCOPED_TRACE(c.seed);
        auto height = [&](double x, double y) { return c.amp * std::sin(x * 0.9) * std::cos(y * 0.7); };
        std::mt19937 rng(c.seed);
        std::uniform_real_distribution<double> jitter(-0.3, 0.3);
        GCloud cloud;
        for (int i = 0; i < 14; ++i)
            for (int j = 0; j < 14; ++j) {
                const double x = i + jitter(rng), y = j + jitter(rng);
                cloud.AddPointInMemory(GPointDouble(x, y, height(x, y)));
            }
        GVector3 z(0, 0, 1);
        MeshPtr mesh(GPolyhedron::DirectionMeshContour(cloud, &z, nullptr, 0.0f, nullptr));
        ASSERT_TRUE(mesh);
        // A counter-clockwise polygon seen from above, around the middle.
        const double r = 3 + jitter(rng) * 3;
        const int m = 5 + c.seed % 4;
        std::vector<GPointDouble> points;
        for (int k = 0; k < m; ++k) {
            const double a = 2 * M_PI * k / m + jitter(rng);
            points.emplace_back(6.5 + r * std::cos(a), 6.5 + r * std::sin(a), 0);
            points.back().z = height(points.back().x, points.back().y);
        }
        double inside = 0;
        for (int k = 0; k < m; ++k)
            inside += 0.5 * (points[k].x * points[(k + 1) % m].y - points[(k + 1) % m].x * points[k].y);
        auto line = Line(points);
        line->InsertLast(points.front(), 0.0f);  // closed
        for (int k = 0; k < m; ++k) {
            GVertex1 v(points[k]);
            mesh->AddPointVoro3D(6, v, 0.0f, 1e30f, 0.0f, nullptr, 0, 0, nullptr, 2, 0.0f);
        }
        mesh->OptimStruct(0, 0, nullptr);
        const unsigned long before = mesh->m_Vertices.GetCount();
        TableSimpleOf<GMultiLine> lines;
        lines.RecordNewElm_I(line.get());
        EXPECT_EQ(mesh->InsertConstraintContours(&lines, nullptr, nullptr, 1, 1, 1), 0);
        EXPECT_EQ(mesh->m_Vertices.GetCount() > before, c.extraPoints);
        mesh->RemoveOuterTriangles(1, nullptr);
        char text[GPolyhedron::BadIntegrityTextSize] = {0};
        EXPECT_EQ(mesh->BadIntegrity(nullptr, text, nullptr, 0), 0) << text;
        // What stays is the inside, seen from above: its area is the
        // polygon's, give or take what the chains on the bumps (through
        // extra points on the chords, vertices within tilted segment
        // planes) leave of the straight sides; the whole mesh is 170.
        double kept = 0;
        for (unsigned long i = 0; i < mesh->m_Triangles.GetCount(); ++i) {
            const GTriangle1* t = mesh->m_Triangles.GetAt(i);
            const GVertex1 &p = *t->m_Vertex[0], &q = *t->m_Vertex[1], &s = *t->m_Vertex[2];
            kept += 0.5 * ((q.x - p.x) * (s.y - p.y) - (q.y - p.y) * (s.x - p.x));
        }
        EXPECT_NEAR(kept, inside, 0.2 * inside);
    }
}

// The 3D variant of the contour mesher inserts cloud points at the run's
// raised accuracy (the cloud's diagonal / 1e6): a point 0.005 from a vertex
// of a 10,000-wide mesh is that vertex; at the library's accuracy it is not.
TEST(MeshContour, SurfaceVariantInsertsAtTheRaisedAccuracy)
{
    GCloud cloud, lattice;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            cloud.AddPointInMemory(GPointDouble(i * 2500.0 + 37 * j, j * 2500.0 + 11 * i, 0));
            lattice.AddPointInMemory(cloud.GetPoint(cloud.GetNumber() - 1));
        }
    cloud.AddPointInMemory(GPointDouble(2500.0 + 37 + 0.005, 2500.0 + 11, 0));
    const GPointDouble close = cloud.GetPoint(25);
    // Start from the mesh of the lattice alone. (Removing the close point
    // from the mesh of the whole cloud by a collapse is no start: the
    // lattice's columns are lines, and which triangles a collapse there
    // leaves depends on the mesh's triangle order.)
    GVector3 z(0, 0, 1);
    MeshPtr mesh(GPolyhedron::DirectionMeshContour(lattice, &z, nullptr, 0.0f, nullptr));
    ASSERT_TRUE(mesh);
    ASSERT_EQ(mesh->m_Vertices.GetCount(), 25u);
    MeshPtr copy(new GPolyhedron(*mesh));

    TableSimpleOf<GPolyhedron>* result =
        GPolyhedron::MeshContour(&cloud, nullptr, mesh.get(), nullptr, 0.0f, 1, 0, nullptr, nullptr, 1, 0.0f);
    ASSERT_TRUE(result);
    delete result;
    EXPECT_EQ(mesh->m_Vertices.GetCount(), 25u);
    GVertex1 alone(close);
    EXPECT_EQ(copy->AddPointVoro3D(6, alone, 0.0f, 1e30f, 0.0f, nullptr, 0, 0, nullptr, 2, 0.0f), 0);
    EXPECT_EQ(copy->m_Vertices.GetCount(), 26u);
}

// Many segments over a mesh large enough for its octree to have many
// leaves: every vertex within the zone (those put 10 accuracies off a
// segment and any other) is collapsed or pushed away, every vertex beyond it
// stays where it was.
TEST(MeshContour, ClearContourZoneReachesEveryVertexNearAnySegment)
{
    MeshPtr mesh = FlatMesh(60, 47);
    ASSERT_TRUE(mesh);
    const double acc = Util1::AbsoluteAccuracyGet();
    std::vector<std::unique_ptr<GMultiLine>> owned;
    TableSimpleOf<GMultiLine> lines;
    std::vector<GPointDouble> planted;
    RandomLines(5, 3, 56, 6, 5, lines, owned, [&](const GPointDouble& a, const GPointDouble& b, const GVector3& side) {
        // A vertex 10 accuracies to the left of the segment's middle.
        GPointDouble p = (a + b) * 0.5 + side * (10 * acc);
        GVertex1 v(p);
        if (mesh->AddPointVoro3D(6, v, 0.0f, 1e30f, 0.0f, nullptr, 0, 0, nullptr, 2, 0.0f) == 0)
            planted.push_back(p);
    });
    ASSERT_GE(planted.size(), 20u);
    mesh->OptimStruct(0, 0, nullptr);
    // Every vertex farther than the zone width from all segments.
    auto farFromAll = [&](const GPointDouble& v) {
        for (unsigned long l = 0; l < lines.m_Count; ++l) {
            const GMultiLine& line = *lines.GetAt(l);
            for (unsigned long k = 0; k + 1 < line.GetNumber(); ++k)
                if (Util1::SquareDistPtLine3D(v, *line.GetElm(k), *line.GetElm(k + 1)) <= 1e4 * acc * acc)
                    return false;
        }
        return true;
    };
    std::vector<std::pair<GVertex1*, GPointDouble>> untouched;
    std::vector<GPointDouble> near;  // the planted ones and any other in the zone
    for (unsigned long i = 0; i < mesh->m_Vertices.GetCount(); ++i) {
        GVertex1* v = mesh->m_Vertices.GetAt(i);
        if (farFromAll(*v))
            untouched.emplace_back(v, *v);
        else
            near.push_back(*v);
    }
    ASSERT_GE(near.size(), planted.size());
    mesh->ClearContourZone(&lines, 0.0f);
    for (const GPointDouble& p : near)
        EXPECT_FALSE(HasVertexAt(*mesh, p)) << p.x << " " << p.y;
    for (const auto& [v, p] : untouched) {
        EXPECT_EQ(v->x, p.x);
        EXPECT_EQ(v->y, p.y);
    }
    EXPECT_EQ(mesh->BadIntegrity(nullptr, nullptr, nullptr, 0), 0);
}

// Vertices at the edge of the zone, a hundred accuracies off a segment's
// middle: just inside, they are cleared; just outside, they stay where they
// are. Vertices far from every segment are never searched at all; the
// segments (two units long, along x) lie just below even values of y, so
// a vertex just inside the zone above one may lie across a boundary of
// the cells that decide which vertices are searched.
TEST(MeshContour, ClearContourZoneDecidesAtTheZoneEdge)
{
    MeshPtr mesh = FlatMesh(60, 47);
    ASSERT_TRUE(mesh);
    const double acc = Util1::AbsoluteAccuracyGet();
    const double width = 100 * acc;
    std::vector<std::unique_ptr<GMultiLine>> owned;
    TableSimpleOf<GMultiLine> lines;
    std::vector<GPointDouble> inside, outside;
    for (int k = 2; k < 12; ++k) {
        const double x = 3.0 + 4.1 * k, y = 2.0 * k - 0.95 * width;
        owned.push_back(Line({GPointDouble(x, y, 0), GPointDouble(x + 2.0, y, 0)}));
        lines.RecordNewElm_I(owned.back().get());
        for (const auto& [factor, into] : {std::pair{0.97, &inside}, std::pair{-0.97, &inside},
                                           std::pair{1.03, &outside}, std::pair{-1.03, &outside}}) {
            const GPointDouble p(x + 1.0, y + factor * width, 0);
            GVertex1 v(p);
            if (mesh->AddPointVoro3D(6, v, 0.0f, 1e30f, 0.0f, nullptr, 0, 0, nullptr, 2, 0.0f) == 0)
                into->push_back(p);
        }
    }
    ASSERT_GE(inside.size(), 16u);
    ASSERT_GE(outside.size(), 16u);
    mesh->OptimStruct(0, 0, nullptr);
    mesh->ClearContourZone(&lines, 0.0f);
    for (const GPointDouble& p : inside)
        EXPECT_FALSE(HasVertexAt(*mesh, p)) << p.x << " " << p.y;
    for (const GPointDouble& p : outside)
        EXPECT_TRUE(HasVertexAt(*mesh, p)) << p.x << " " << p.y;
    EXPECT_EQ(mesh->BadIntegrity(nullptr, nullptr, nullptr, 0), 0);
}

// A line just across a face of the mesh's octree cells from vertices 0.8
// of the zone width away: the line's segments lie outside those vertices'
// cells, yet the vertices are in the zone and are cleared. The line lies
// off the middle of the segment index (a far second line sets its root), so
// the vertices' cells are paired with a leaf of it that holds the line.
TEST(MeshContour, ClearContourZoneReachesAcrossACellFace)
{
    const unsigned before = VtnThreadFunc::GetNbParallel();
    VtnThreadFunc::SetNbParallel(4);
    struct Restore {
        unsigned n;
        ~Restore() { VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(n)); }
    } restore{before};
    MeshPtr mesh = FlatMesh(60, 31);
    ASSERT_TRUE(mesh);
    // The middle plane of the octree's root is a face of every cell beside it.
    auto rootCentre = [&]() {
        mesh->OptimStruct(0, 0, nullptr);
        mesh->OptimStruct(1, 1, nullptr);
        auto* octree = dynamic_cast<GTriangle1SearchOctree*>(
            static_cast<GTriangle1Search*>(mesh->OptimStruct(2, 1, nullptr)));
        return octree ? octree->m_Centre.x : std::nan("");
    };
    const double face = rootCentre();
    ASSERT_TRUE(std::isfinite(face));
    const double width = 100 * Util1::AbsoluteAccuracyGet();
    std::vector<GPointDouble> inside;
    for (double y = 21.5; y < 30; y += 1.0) {
        const GPointDouble p(face - 0.4 * width, y, 0);
        GVertex1 v(p);
        if (mesh->AddPointVoro3D(6, v, 0.0f, 1e30f, 0.0f, nullptr, 0, 0, nullptr, 2, 0.0f) == 0)
            inside.push_back(p);
    }
    ASSERT_GE(inside.size(), 5u);
    ASSERT_EQ(rootCentre(), face);
    std::vector<std::unique_ptr<GMultiLine>> owned;
    TableSimpleOf<GMultiLine> lines;
    owned.push_back(Line({GPointDouble(face + 0.4 * width, 20, 0), GPointDouble(face + 0.4 * width, 25, 0),
                          GPointDouble(face + 0.4 * width, 30, 0)}));
    owned.push_back(Line({GPointDouble(55, 55, 0), GPointDouble(56, 56, 0)}));
    for (const auto& line : owned)
        lines.RecordNewElm_I(line.get());
    mesh->ClearContourZone(&lines, 0.0f);
    for (const GPointDouble& p : inside)
        EXPECT_FALSE(HasVertexAt(*mesh, p)) << p.x << " " << p.y;
    EXPECT_EQ(mesh->BadIntegrity(nullptr, nullptr, nullptr, 0), 0);
}

namespace {

// Random lines over [3, hi]² (see RandomLines) with, for each segment, one
// vertex inserted beside its middle (collapsed by the zone clearing) and one
// a tenth of an accuracy from its start (snapped onto it).
void LinesWithVerticesBeside(GPolyhedron& mesh, unsigned seed, double hi, int count, int n,
                             TableSimpleOf<GMultiLine>& lines, std::vector<std::unique_ptr<GMultiLine>>& owned)
{
    const double acc = Util1::AbsoluteAccuracyGet();
    auto plant = [&](const GPointDouble& a, const GPointDouble& b, const GVector3& side) {
        for (const GPointDouble& p : {(a + b) * 0.5 + side * (10 * acc), a + side * (0.1 * acc)}) {
            GVertex1 v(p);
            mesh.AddPointVoro3D(6, v, 0.0f, 1e30f, 0.0f, nullptr, 0, 0, nullptr, 2, 0.0f);
        }
    };
    RandomLines(seed, 3, hi, count, n, lines, owned, plant);
}

}  // namespace

// The nearest segments of the zone's vertices are found on the workers:
// on one octree, four workers leave the mesh exactly as one does (same
// vertices, moved the same way, in the same table order).
TEST(MeshContour, ClearContourZoneOnSeveralWorkersMatchesOneWorker)
{
    const unsigned before = VtnThreadFunc::GetNbParallel();
    VtnThreadFunc::SetNbParallel(1);
    MeshPtr mesh = FlatMesh(60, 23);
    ASSERT_TRUE(mesh);
    std::vector<std::unique_ptr<GMultiLine>> owned;
    TableSimpleOf<GMultiLine> lines;
    LinesWithVerticesBeside(*mesh, 17, 56, 8, 6, lines, owned);
    // One octree for both runs: the copy takes the source's.
    mesh->OptimStruct(0, 0, nullptr);
    mesh->OptimStruct(1, 0, nullptr);
    MeshPtr one(new GPolyhedron(*mesh));
    const unsigned long vertices = mesh->m_Vertices.GetCount();
    one->ClearContourZone(&lines, 0.0f);
    VtnThreadFunc::SetNbParallel(4);
    mesh->ClearContourZone(&lines, 0.0f);
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
    ASSERT_LT(one->m_Vertices.GetCount(), vertices);
    ASSERT_EQ(mesh->m_Vertices.GetCount(), one->m_Vertices.GetCount());
    for (unsigned long i = 0; i < one->m_Vertices.GetCount(); ++i) {
        EXPECT_EQ(mesh->m_Vertices.GetAt(i)->x, one->m_Vertices.GetAt(i)->x);
        EXPECT_EQ(mesh->m_Vertices.GetAt(i)->y, one->m_Vertices.GetAt(i)->y);
    }
    EXPECT_EQ(topotest::Fingerprint(*mesh), topotest::Fingerprint(*one));
}

// The zone clearing moves and collapses vertices with the mesh's search
// structure kept: afterwards it must still answer as a search over the
// triangles themselves, above every triangle's centre.
TEST(MeshContour, ClearContourZoneKeepsTheSearchStructureInStep)
{
    MeshPtr mesh = FlatMesh(40, 11);
    ASSERT_TRUE(mesh);
    std::vector<std::unique_ptr<GMultiLine>> owned;
    TableSimpleOf<GMultiLine> lines;
    LinesWithVerticesBeside(*mesh, 9, 36, 4, 4, lines, owned);
    mesh->OptimStruct(0, 0, nullptr);
    mesh->OptimStruct(1, 1, nullptr);
    const unsigned long before = mesh->m_Vertices.GetCount();
    mesh->ClearContourZone(&lines, 0.0f);
    ASSERT_LT(mesh->m_Vertices.GetCount(), before);
    auto* search = static_cast<GTriangle1Search*>(mesh->OptimStruct(2, 1, nullptr));
    ASSERT_NE(search, nullptr);
    for (unsigned long i = 0; i < mesh->m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = mesh->m_Triangles.GetAt(i);
        GPointDouble p = (*t->m_Vertex[0] + *t->m_Vertex[1] + *t->m_Vertex[2]) / 3.0;
        p.z += 0.01;
        double everywhere = 1e300;
        for (unsigned long k = 0; k < mesh->m_Triangles.GetCount(); ++k) {
            signed char region = 0;
            GVector3 normal;
            everywhere = std::min(everywhere, mesh->m_Triangles.GetAt(k)->SquareDistPtTri(p, region, normal, 1e30f));
        }
        long region = 0;
        double squared = 0.0;
        GTriangle1* found = search->FindNearest(p, 0.0f, &region, &squared, 1e30);
        ASSERT_NE(found, nullptr);
        EXPECT_TRUE(mesh->m_Triangles.IsPresent(found));
        EXPECT_NEAR(squared, everywhere, 1e-6 * everywhere) << "above triangle " << i;
    }
}
