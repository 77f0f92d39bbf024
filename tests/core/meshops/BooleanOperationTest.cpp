// Boolean operations of closed meshes: volumes of the union and the common
// part of two spheres (against the exact lens and against CGAL's
// corefinement), closedness, orientation handling, null results, coplanar
// faces, and the open cuts.
#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/self_intersections.h>
#include <CGAL/Surface_mesh.h>

#include <array>
#include <functional>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "../meshedit/MeshEditTestMeshes.h"
#include "../meshproc/MeshReduceTestUtil.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/BlockPool.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnString.h"
#include "core/runtime/VtnThreadPool.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using SurfaceMesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

struct Result {
    std::unique_ptr<TableSimpleOf<GPolyhedron>, void (*)(TableSimpleOf<GPolyhedron>*)> table{
        nullptr, [](TableSimpleOf<GPolyhedron>* t) { GPolyhedron::DestroyTable(t, 1); }};
    Result() = default;
    explicit Result(TableSimpleOf<GPolyhedron>* t) { table.reset(t); }
    double Volume() const
    {
        double v = 0.0;
        for (unsigned long i = 0; i < table->m_Count; ++i)
            v += table->GetAt(i)->GetVolume(nullptr);
        return v;
    }
    bool Closed() const
    {
        for (unsigned long i = 0; i < table->m_Count; ++i)
            if (!table->GetAt(i)->IsClosed() || meshedit_test::Integrity(*table->GetAt(i)) != 0)
                return false;
        return true;
    }
};

SurfaceMesh ToCgal(const GPolyhedron& poly)
{
    SurfaceMesh out;
    std::map<const GVertex1*, SurfaceMesh::Vertex_index> index;
    for (unsigned long i = 0; i < poly.m_Vertices.GetCount(); ++i) {
        const GVertex1* v = poly.m_Vertices.GetAt(i);
        index[v] = out.add_vertex(Kernel::Point_3(v->x, v->y, v->z));
    }
    for (unsigned long i = 0; i < poly.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = poly.m_Triangles.GetAt(i);
        out.add_face(index[t->m_Vertex[0]], index[t->m_Vertex[1]], index[t->m_Vertex[2]]);
    }
    return out;
}

// Two unit spheres of the given level, their centres 1 apart along x, or
// the second moved by shift.
struct SpherePair {
    topotest::Mesh a, b;
    explicit SpherePair(int level, double dx = 1.0) : SpherePair(level, GVector3(dx, 0.0, 0.0)) {}
    SpherePair(int level, const GVector3& shift)
    {
        meshedit_test::Icosphere(a, level);
        meshedit_test::Icosphere(b, level);
        *b.poly += shift;
    }
};

enum class Operation { Union, Common, Difference };

TableSimpleOf<GPolyhedron>* Ours(Operation op, GPolyhedron& a, GPolyhedron& b)
{
    switch (op) {
    case Operation::Union: return GPolyhedron::BooleanAdd(a, b, nullptr);
    case Operation::Common: return GPolyhedron::BooleanCommon(a, b, nullptr);
    default: return GPolyhedron::BooleanSub(a, b, nullptr);
    }
}

// The volume of CGAL's corefinement of the same operation; false when
// CGAL gives none.
bool CgalVolume(Operation op, const GPolyhedron& a, const GPolyhedron& b, double& volume)
{
    SurfaceMesh ca = ToCgal(a), cb = ToCgal(b), reference;
    const bool made = op == Operation::Union    ? PMP::corefine_and_compute_union(ca, cb, reference)
                      : op == Operation::Common ? PMP::corefine_and_compute_intersection(ca, cb, reference)
                                                : PMP::corefine_and_compute_difference(ca, cb, reference);
    volume = made ? PMP::volume(reference) : 0.0;
    return made;
}

// An axis-aligned box from lo to hi, faces outward.
void Box(topotest::Mesh& m, std::array<double, 3> lo, std::array<double, 3> hi)
{
    std::vector<std::array<double, 3>> p;
    for (int k = 0; k < 8; ++k)
        p.push_back({(k & 1) ? hi[0] : lo[0], (k & 2) ? hi[1] : lo[1], (k & 4) ? hi[2] : lo[2]});
    topotest::Build(m, p,
                    {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                     {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}});
}

}  // namespace

TEST(BooleanOperation, UnionAndCommonPartOfTwoSpheresMatchTheLensAndCgal)
{
    SpherePair s(5);
    // Exact solids: the lens of two unit balls at distance 1 is 5 pi / 12.
    const double lens = 5.0 * M_PI / 12.0;
    const double ball = 4.0 * M_PI / 3.0;
    Result add(GPolyhedron::BooleanAdd(*s.a.poly, *s.b.poly, nullptr));
    Result common(GPolyhedron::BooleanCommon(*s.a.poly, *s.b.poly, nullptr));
    ASSERT_NE(add.table, nullptr);
    ASSERT_NE(common.table, nullptr);
    EXPECT_EQ(add.table->m_Count, 1u);
    EXPECT_TRUE(add.Closed());
    EXPECT_TRUE(common.Closed());
    EXPECT_NEAR(add.Volume(), 2.0 * ball - lens, 0.01 * (2.0 * ball - lens));
    EXPECT_NEAR(common.Volume(), lens, 0.01 * lens);

    // CGAL's corefinement on the same polyhedra.
    SurfaceMesh ca = ToCgal(*s.a.poly), cb = ToCgal(*s.b.poly), cu, ci;
    ASSERT_TRUE(PMP::corefine_and_compute_union(ca, cb, cu));
    ca = ToCgal(*s.a.poly);
    cb = ToCgal(*s.b.poly);
    ASSERT_TRUE(PMP::corefine_and_compute_intersection(ca, cb, ci));
    EXPECT_NEAR(add.Volume(), PMP::volume(cu), 0.002 * PMP::volume(cu));
    EXPECT_NEAR(common.Volume(), PMP::volume(ci), 0.002 * PMP::volume(ci));
    for (auto* r : {&add, &common})
        EXPECT_FALSE(PMP::does_self_intersect(ToCgal(*r->table->GetAt(0))));
    // The inputs are untouched.
    EXPECT_NEAR(s.a.poly->GetVolume(nullptr), meshedit_test::SignedVolume(*s.a.poly), 1e-12);
    EXPECT_EQ(meshedit_test::Integrity(*s.a.poly), 0);
}

// The scanned armadillo and an icosphere of the given level cutting it, its
// centre at the given fractions of the half-box from the box's low corner;
// null armadillo when the file was not fetched.
struct ArmadilloAndBall {
    Result read;
    topotest::Mesh ball;
    GPolyhedron* armadillo = nullptr;

    explicit ArmadilloAndBall(int level, const GVector3& at = GVector3(1.3, 1.1, 0.9))
    {
        const auto file = reduce_test::TestData("armadillo.off");
        if (file.empty())
            return;
        long suppressed = 0;
        read = Result(GPolyhedron::ReadExplodedPoly(VtnString(file.string().c_str()), VtnString(""), suppressed,
                                                    nullptr, 8, 0.0f));
        if (!read.table || read.table->m_Count == 0)
            return;
        armadillo = read.table->GetAt(0);
        GPointDouble lo, hi;
        if (armadillo->GetBoundingBox(lo, hi, 0) != 0) {
            armadillo = nullptr;
            return;
        }
        const GVector3 half((hi.x - lo.x) / 2, (hi.y - lo.y) / 2, (hi.z - lo.z) / 2);
        meshedit_test::Icosphere(ball, level, half.Norm() / 3);
        *ball.poly += GVector3(lo.x + half.x * at.x, lo.y + half.y * at.y, lo.z + half.z * at.z);
    }
};

TEST(BooleanOperation, AnEdgeTheOtherMeshOnlyTouchesDoesNotDecideWhichPiecesStay)
{
    // A fine sphere cutting the scanned armadillo grazes one of its creases:
    // at that cut edge both sides of the armadillo make the tightest pair.
    // Decided first, that edge kept the whole armadillo as the common part.
    ArmadilloAndBall scene(8);
    if (!scene.armadillo)
        GTEST_SKIP() << "armadillo.off is fetched by ./test.sh";
    Result common(GPolyhedron::BooleanCommon(*scene.armadillo, *scene.ball.poly, nullptr));
    ASSERT_NE(common.table, nullptr);
    EXPECT_TRUE(common.Closed());
    // CGAL's corefinement of the same meshes: 71059.052.
    EXPECT_NEAR(common.Volume(), 71059.052, 1e-4 * 71059.052);
}

TEST(BooleanOperation, ACutThatLeavesASegmentUnmadeIsMadeAgainInAnotherOrder)
{
    // In both cases the line runs within 0.002 of one of the armadillo's
    // edges, across which its faces bend by 1.2 degrees; the cut points on
    // either side, inserted in the fixed order, folded the triangles around
    // one of them, a segment could not be made, and the two sides of the
    // cut stayed one piece: no result. Volumes: CGAL's corefinement.
    struct Case {
        int level;
        bool unite;
        double volume;
    };
    for (const Case& c : {Case{7, false, 71057.409}, Case{8, true, 399072.101}}) {
        SCOPED_TRACE(c.level);
        ArmadilloAndBall scene(c.level);
        if (!scene.armadillo)
            GTEST_SKIP() << "armadillo.off is fetched by ./test.sh";
        Result r(c.unite ? GPolyhedron::BooleanAdd(*scene.armadillo, *scene.ball.poly, nullptr)
                         : GPolyhedron::BooleanCommon(*scene.armadillo, *scene.ball.poly, nullptr));
        ASSERT_NE(r.table, nullptr);
        EXPECT_EQ(r.table->m_Count, 1u);
        EXPECT_TRUE(r.Closed());
        EXPECT_NEAR(r.Volume(), c.volume, 1e-4 * c.volume);
    }
}

TEST(BooleanOperation, KnotsAndShortSideLinesOfTheIntersectionDoNotLeaveHoles)
{
    // Where an edge of one mesh grazes the other surface, the intersection
    // can come with a two-point line beside the closed one (level 7), with
    // a knot of points closer than two accuracies just before the end of a
    // closed line (level 8), or with a knot twice as wide (2.07e-5, last
    // case). Cut along as they came, all three left a three-edge hole
    // between the two meshes' parts. Volumes: CGAL's corefinement.
    struct Case {
        int level;
        GVector3 at;
        double volume;
    };
    for (const Case& c : {Case{7, GVector3(0.6, 1.0, 1.0), 62885.931}, Case{8, GVector3(1.25, 1.05, 0.95), 75311.669},
                          Case{8, GVector3(0.65, 1.35, 0.85), 83966.136}}) {
        SCOPED_TRACE(c.level);
        ArmadilloAndBall scene(c.level, c.at);
        if (!scene.armadillo)
            GTEST_SKIP() << "armadillo.off is fetched by ./test.sh";
        Result common(GPolyhedron::BooleanCommon(*scene.armadillo, *scene.ball.poly, nullptr));
        ASSERT_NE(common.table, nullptr);
        EXPECT_TRUE(common.Closed());
        EXPECT_NEAR(common.Volume(), c.volume, 1e-4 * c.volume);
    }
}

TEST(BooleanOperation, ContactsAlongEdgesFacesAndVerticesMatchCgal)
{
    // Solids whose surfaces meet along shared lines and planes, through
    // each other's vertices, or at every triangle (a sphere and a turned
    // copy of it): each union and common part is one closed solid of CGAL's
    // volume.
    auto turned = [](topotest::Mesh& m, double degrees) {
        const double c = std::cos(degrees * M_PI / 180.0), s = std::sin(degrees * M_PI / 180.0);
        for (unsigned long i = 0; i < m.poly->m_Vertices.GetCount(); ++i) {
            GVertex1* v = m.poly->m_Vertices.GetAt(i);
            const double x = v->x, y = v->y;
            v->x = c * x - s * y;
            v->y = s * x + c * y;
        }
    };
    struct Case {
        const char* name;
        std::function<void(topotest::Mesh&, topotest::Mesh&)> make;
    };
    const Case cases[] = {
        {"boxes crossing", [](topotest::Mesh& a, topotest::Mesh& b) {
             Box(a, {0, 0, 0}, {2, 2, 2});
             Box(b, {1, 0.5, 0.3}, {3, 2.5, 2.3});
         }},
        {"boxes sharing two planes and a line", [](topotest::Mesh& a, topotest::Mesh& b) {
             Box(a, {0, 0, 0}, {2, 2, 2});
             Box(b, {1, 1, 0}, {3, 3, 2});
         }},
        {"box inside, one face on the other's", [](topotest::Mesh& a, topotest::Mesh& b) {
             Box(a, {0, 0, 0}, {2, 2, 2});
             Box(b, {0.5, 0.5, 1}, {1.5, 1.5, 2});
         }},
        {"box through the sphere's vertex", [](topotest::Mesh& a, topotest::Mesh& b) {
             meshedit_test::Icosphere(a, 4);
             Box(b, {0.0, -0.3, -0.3}, {2, 0.3, 0.3});
         }},
        {"sphere and its turned copy", [&](topotest::Mesh& a, topotest::Mesh& b) {
             meshedit_test::Icosphere(a, 4);
             meshedit_test::Icosphere(b, 4);
             turned(b, 10.0);
             *b.poly += GVector3(0.01, 0.0, 0.0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        topotest::Mesh a, b;
        c.make(a, b);
        for (Operation op : {Operation::Union, Operation::Common}) {
            Result r(Ours(op, *a.poly, *b.poly));
            double reference = 0.0;
            ASSERT_TRUE(CgalVolume(op, *a.poly, *b.poly, reference));
            ASSERT_NE(r.table, nullptr) << (op == Operation::Union ? "union" : "common part");
            EXPECT_EQ(r.table->m_Count, 1u);
            EXPECT_TRUE(r.Closed());
            EXPECT_NEAR(r.Volume(), reference, 1e-5 * reference);
        }
    }
}

TEST(BooleanOperation, NearlyCoincidentSurfacesGiveNoResultRatherThanAWrongOne)
{
    // Level-5 spheres a few thousandths apart: their surfaces cross at a
    // fraction of a degree, and the intersection can come in open pieces
    // with gaps up to an edge long. Cut along, they gave a whole sphere as
    // the union and as the common part. Each result is now either CGAL's
    // solid or none; the first two shifts give none for both operations.
    struct Case {
        GVector3 shift;
        bool none;
    };
    for (const Case& c : {Case{GVector3(0.003, 0.002, 0.001), true}, Case{GVector3(0.008, 0.005, 0.003), true},
                          Case{GVector3(0.003, 0.0, 0.0), false}}) {
        SCOPED_TRACE(c.shift.x + c.shift.y);
        SpherePair s(5, c.shift);
        for (Operation op : {Operation::Union, Operation::Common}) {
            Result r(Ours(op, *s.a.poly, *s.b.poly));
            if (c.none) {
                EXPECT_EQ(r.table, nullptr);
            }
            if (!r.table)
                continue;
            double reference = 0.0;
            ASSERT_TRUE(CgalVolume(op, *s.a.poly, *s.b.poly, reference));
            EXPECT_TRUE(r.Closed());
            EXPECT_NEAR(r.Volume(), reference, 1e-4 * reference);
        }
    }
}

TEST(BooleanOperation, SurfacesCrossingAtASmallAngleGiveEveryOperationAsCgal)
{
    // Spheres a few hundredths of their radius apart cross at a degree or
    // two. The common part turns both copies, and the contact rules, which
    // read the sides of the planes, lost pieces of its line there, where
    // the union's copies kept them: it gave no result.
    struct Case {
        int level;
        GVector3 shift;
    };
    for (const Case& c : {Case{5, GVector3(0.03, 0.0, 0.0)}, Case{5, GVector3(0.03, 0.02, 0.01)},
                          Case{4, GVector3(0.03, 0.0, 0.0)}, Case{3, GVector3(0.0037, 0.0, 0.0)}}) {
        SCOPED_TRACE(c.level * 1000 + c.shift.y * 100);
        SpherePair s(c.level, c.shift);
        for (Operation op : {Operation::Union, Operation::Common, Operation::Difference}) {
            SCOPED_TRACE(static_cast<int>(op));
            Result r(Ours(op, *s.a.poly, *s.b.poly));
            ASSERT_NE(r.table, nullptr);
            double reference = 0.0;
            ASSERT_TRUE(CgalVolume(op, *s.a.poly, *s.b.poly, reference));
            EXPECT_TRUE(r.Closed());
            EXPECT_NEAR(r.Volume(), reference, 1e-4 * reference);
        }
    }
}

TEST(BooleanOperation, AnInvertedInputGivesTheSameSolidTurnedAsItWasPassed)
{
    SpherePair s(4);
    Result plain(GPolyhedron::BooleanSub(*s.a.poly, *s.b.poly, nullptr));
    s.a.poly->Invert(3);
    Result turned(GPolyhedron::BooleanSub(*s.a.poly, *s.b.poly, nullptr));
    ASSERT_NE(plain.table, nullptr);
    ASSERT_NE(turned.table, nullptr);
    EXPECT_GT(plain.Volume(), 0.0);
    EXPECT_NEAR(turned.Volume(), -plain.Volume(), 1e-9);
}

TEST(BooleanOperation, OpenOrDisjointInputsGiveNothing)
{
    SpherePair apart(3, 5.0);
    EXPECT_EQ(Result(GPolyhedron::BooleanAdd(*apart.a.poly, *apart.b.poly, nullptr)).table, nullptr);
    EXPECT_EQ(Result(GPolyhedron::BooleanCommon(*apart.a.poly, *apart.b.poly, nullptr)).table, nullptr);

    SpherePair open(3);
    meshedit_test::PunchCap(open.a, GVector3(-1.0, 0.0, 0.0), 0.5);
    EXPECT_EQ(Result(GPolyhedron::BooleanAdd(*open.a.poly, *open.b.poly, nullptr)).table, nullptr);
    EXPECT_EQ(Result(GPolyhedron::BooleanCutIn(*open.b.poly, *open.a.poly, nullptr)).table, nullptr);
}

TEST(BooleanOperation, CubesSharingCoplanarFacesMakeOneBox)
{
    topotest::Mesh a, b;
    Box(a, {0.0, 0.0, 0.0}, {2.0, 2.0, 2.0});
    Box(b, {1.0, 0.0, 0.0}, {3.0, 2.0, 2.0});
    Result add(GPolyhedron::BooleanAdd(*a.poly, *b.poly, nullptr));
    ASSERT_NE(add.table, nullptr);
    ASSERT_EQ(add.table->m_Count, 1u);
    EXPECT_TRUE(add.Closed());
    EXPECT_NEAR(add.Volume(), 12.0, 1e-9);
    Result common(GPolyhedron::BooleanCommon(*a.poly, *b.poly, nullptr));
    ASSERT_NE(common.table, nullptr);
    EXPECT_TRUE(common.Closed());
    EXPECT_NEAR(common.Volume(), 4.0, 1e-9);
}

TEST(BooleanOperation, CutsReturnOpenSurfacesOfTheFirstMesh)
{
    SpherePair s(4);
    Result in(GPolyhedron::BooleanCutIn(*s.a.poly, *s.b.poly, nullptr));
    Result out(GPolyhedron::BooleanCutOut(*s.a.poly, *s.b.poly, nullptr));
    ASSERT_NE(in.table, nullptr);
    ASSERT_NE(out.table, nullptr);
    for (auto* r : {&in, &out}) {
        ASSERT_EQ(r->table->m_Count, 1u);
        const GPolyhedron& part = *r->table->GetAt(0);
        EXPECT_FALSE(part.IsClosed());
        // Every vertex lies on the first sphere.
        for (unsigned long i = 0; i < part.m_Vertices.GetCount(); ++i) {
            const GVertex1* v = part.m_Vertices.GetAt(i);
            EXPECT_NEAR(std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z), 1.0, 1e-2);
        }
    }
    // Inside the second sphere lies the cap beyond x = 0.5; outside the rest.
    const GVertex1* v = in.table->GetAt(0)->m_Vertices.GetAt(0);
    EXPECT_GE(v->x, 0.5 - 1e-6);
}

// The result may depend on the meshes only: the same common part is asked
// for again after other meshes took records from the pools (some given back,
// leaving holes) and after plain heap blocks, which moves every address the
// operation works with. Each run must give the same triangles in the same
// order.
TEST(BooleanOperation, SameResultWhateverTheMemoryHandedOutBefore)
{
    SpherePair s(5);
    topotest::Mesh small;
    meshedit_test::Icosphere(small, 2);
    std::vector<std::unique_ptr<GPolyhedron>> held;
    std::vector<std::unique_ptr<char[]>> blocks;
    unsigned long long first = 0;
    for (int run = 0; run < 6; ++run) {
        for (int k = 0; k < 1 + 3 * run; ++k)
            held.push_back(std::make_unique<GPolyhedron>(*small.poly));
        for (size_t k = 0; k < held.size(); k += 2)
            held[k].reset();
        blocks.push_back(std::make_unique<char[]>(40 + 4000 * run));
        Result common(GPolyhedron::BooleanCommon(*s.a.poly, *s.b.poly, nullptr));
        ASSERT_NE(common.table, nullptr);
        unsigned long long print = 0;
        for (unsigned long i = 0; i < common.table->m_Count; ++i)
            print = print * 31 + topotest::Fingerprint(*common.table->GetAt(i));
        if (run == 0)
            first = print;
        EXPECT_EQ(print, first) << "run " << run;
    }
}

// The mirrored vertex pairs of two equal spheres: with the centres set so
// that one vertex of the first sphere lies a few millionths past the mirror
// plane, its mirror image in the second lies as far before it. Each vertex is
// then within the accuracy of the other surface while the two are farther
// apart than the accuracy, the configuration that left the cut lines of
// finely meshed spheres open or folded back on themselves.
TEST(BooleanOperation, VerticesWithinTheAccuracyOfTheOtherSurfaceStillCutCleanly)
{
    const double x = meshedit_test::IcosphereVertexNearHalf(4);
    for (double past : {3e-6, 8e-6, 5.78e-6, -3e-6, -8e-6}) {
        SpherePair s(4, 2.0 * (x - past));
        Result add(GPolyhedron::BooleanAdd(*s.a.poly, *s.b.poly, nullptr));
        Result common(GPolyhedron::BooleanCommon(*s.a.poly, *s.b.poly, nullptr));
        ASSERT_NE(add.table, nullptr) << past;
        ASSERT_NE(common.table, nullptr) << past;
        EXPECT_TRUE(add.Closed()) << past;
        EXPECT_TRUE(common.Closed()) << past;
        SurfaceMesh ca = ToCgal(*s.a.poly), cb = ToCgal(*s.b.poly), cu, ci;
        ASSERT_TRUE(PMP::corefine_and_compute_union(ca, cb, cu));
        ca = ToCgal(*s.a.poly);
        cb = ToCgal(*s.b.poly);
        ASSERT_TRUE(PMP::corefine_and_compute_intersection(ca, cb, ci));
        EXPECT_NEAR(add.Volume(), PMP::volume(cu), 1e-4 * PMP::volume(cu)) << past;
        EXPECT_NEAR(common.Volume(), PMP::volume(ci), 1e-4 * PMP::volume(ci)) << past;
    }
}

// An input's search structure, where it has one, does not change the
// result: for copies as they are (union), turned (intersection), and
// repaired first (a short edge beside the cut, which the repair collapses).
TEST(BooleanOperation, InputsSearchStructuresGiveTheResultOfTheCopiesOwn)
{
    auto print = [](const Result& r, bool turn) {
        unsigned long long p = 0;
        for (unsigned long i = 0; r.table && i < r.table->m_Count; ++i) {
            if (turn)
                r.table->GetAt(i)->Invert(3);
            p = p * 31 + topotest::Fingerprint(*r.table->GetAt(i));
        }
        return p;
    };
    for (bool shortEdge : {false, true}) {
        SCOPED_TRACE(shortEdge ? "short edge" : "sound");
        SpherePair s(4);
        if (shortEdge) {
            // Beside the cut, so that the cut reads the cells of the
            // collapsed triangles.
            GVertex1* v = s.a.poly->m_Vertices.GetAt(0);
            for (unsigned long i = 1; i < s.a.poly->m_Vertices.GetCount(); ++i)
                if (std::fabs(s.a.poly->m_Vertices.GetAt(i)->x - 0.47) < std::fabs(v->x - 0.47))
                    v = s.a.poly->m_Vertices.GetAt(i);
            const GTriangle1* t = v->m_Triangle;
            const GVertex1* n = t->m_Vertex[0] == v ? t->m_Vertex[1] : t->m_Vertex[0];
            v->x = n->x + 1e-7;
            v->y = n->y;
            v->z = n->z;
            GPolyhedron probe(*s.a.poly);
            const unsigned long before = probe.m_Triangles.GetCount();
            probe.FlatTriangleRepair(0.0f);
            ASSERT_LT(probe.m_Triangles.GetCount(), before);
        }
        ASSERT_EQ(s.a.poly->m_Search, nullptr);
        GPolyhedron ta(*s.a.poly), tb(*s.b.poly);
        ta.Invert(3);
        tb.Invert(3);
        const Result plain(GPolyhedron::BooleanOperation(*s.a.poly, *s.b.poly, nullptr, 0));
        const Result turned(GPolyhedron::BooleanOperation(ta, tb, nullptr, 0));
        ASSERT_NE(plain.table, nullptr);
        ASSERT_NE(turned.table, nullptr);
        const unsigned long long plainPrint = print(plain, false), turnedPrint = print(turned, true);

        EXPECT_EQ(s.a.poly->m_Search, nullptr) << "an input without a structure is left without one";
        // Built as the display builds them: on the workers.
        long pending = 0;
        s.a.poly->OptimStruct(1, 1, &pending);
        s.b.poly->OptimStruct(1, 1, &pending);
        s.a.poly->OptimStruct(2, 1, nullptr);
        s.b.poly->OptimStruct(2, 1, nullptr);
        ASSERT_NE(s.a.poly->m_Search, nullptr);
        ASSERT_NE(s.b.poly->m_Search, nullptr);
        const Result add(GPolyhedron::BooleanAdd(*s.a.poly, *s.b.poly, nullptr));
        const Result common(GPolyhedron::BooleanCommon(*s.a.poly, *s.b.poly, nullptr));
        const Result again(GPolyhedron::BooleanOperation(*s.a.poly, *s.b.poly, nullptr, 0));
        EXPECT_EQ(print(add, false), plainPrint);
        EXPECT_EQ(print(common, false), turnedPrint);
        EXPECT_EQ(print(again, false), plainPrint);
    }
}

// One result on every worker count, with or without the inputs' own search
// structures built on the workers as the display builds them (in ranges
// merged at the end, whose leaves keep another order on several workers).
// Level-5 spheres: their common part came out otherwise on eight workers
// than on one while the copies' octrees were built that way.
TEST(BooleanOperation, OneResultOnEveryWorkerCountWithOrWithoutTheInputsStructures)
{
    const unsigned char workersBefore = static_cast<unsigned char>(VtnThreadFunc::GetNbParallel());
    SpherePair s(5);
    unsigned long long reference[2] = {0, 0};
    bool first = true;
    for (unsigned char workers : {1, 2, 8}) {
        VtnThreadFunc::SetNbParallel(workers);
        for (bool withStructures : {false, true}) {
            s.a.poly->OptimStruct(0, 0, nullptr);
            s.b.poly->OptimStruct(0, 0, nullptr);
            if (withStructures) {
                long pending = 0;
                s.a.poly->OptimStruct(1, 1, &pending);
                s.b.poly->OptimStruct(1, 1, &pending);
                s.a.poly->OptimStruct(2, 1, nullptr);
                s.b.poly->OptimStruct(2, 1, nullptr);
            }
            for (int op = 0; op < 2; ++op) {
                SCOPED_TRACE(testing::Message() << int(workers) << " workers, "
                                                << (withStructures ? "with" : "without") << " structures, "
                                                << (op == 0 ? "union" : "intersection"));
                const Result r(op == 0 ? GPolyhedron::BooleanAdd(*s.a.poly, *s.b.poly, nullptr)
                                       : GPolyhedron::BooleanCommon(*s.a.poly, *s.b.poly, nullptr));
                ASSERT_NE(r.table, nullptr);
                EXPECT_TRUE(r.Closed());
                unsigned long long print = 0;
                for (unsigned long i = 0; i < r.table->m_Count; ++i)
                    print = print * 31 + topotest::Fingerprint(*r.table->GetAt(i));
                if (first)
                    reference[op] = print;
                else
                    EXPECT_EQ(print, reference[op]);
            }
            first = false;
            EXPECT_EQ(s.a.poly->m_Search != nullptr, withStructures) << "the inputs' structures are left as they are";
        }
    }
    VtnThreadFunc::SetNbParallel(workersBefore);
}

// The pieces and copies of the work go back to their pools on the workers
// while the result is finished: by the time the operation returns, the
// triangle and vertex pools hold only the inputs' and the result's records,
// and nothing more once the result is gone, on one worker and on several.
TEST(BooleanOperation, TheWorkGivesEveryRecordBackBeforeItReturns)
{
    VtnThreadPool::CreateGlobal(2);
    const unsigned char workersBefore = static_cast<unsigned char>(VtnThreadFunc::GetNbParallel());
    BlockPool& triangles = GTriangle1::GetBlockPool();
    BlockPool& vertices = GVertex1::GetBlockPool();
    for (unsigned char workers : {1, 4}) {
        VtnThreadFunc::SetNbParallel(workers);
        SpherePair s(4);
        for (bool unite : {true, false}) {
            SCOPED_TRACE(testing::Message() << int(workers) << " workers, " << (unite ? "union" : "intersection"));
            const unsigned long trianglesBefore = triangles.GetUsedCount(), verticesBefore = vertices.GetUsedCount();
            {
                const Result r(unite ? GPolyhedron::BooleanAdd(*s.a.poly, *s.b.poly, nullptr)
                                     : GPolyhedron::BooleanCommon(*s.a.poly, *s.b.poly, nullptr));
                ASSERT_NE(r.table, nullptr);
                unsigned long resultTriangles = 0, resultVertices = 0;
                for (unsigned long i = 0; i < r.table->m_Count; ++i) {
                    resultTriangles += r.table->GetAt(i)->m_Triangles.GetCount();
                    resultVertices += r.table->GetAt(i)->m_Vertices.GetCount();
                }
                EXPECT_EQ(triangles.GetUsedCount(), trianglesBefore + resultTriangles);
                EXPECT_EQ(vertices.GetUsedCount(), verticesBefore + resultVertices);
            }
            EXPECT_EQ(triangles.GetUsedCount(), trianglesBefore);
            EXPECT_EQ(vertices.GetUsedCount(), verticesBefore);
        }
    }
    VtnThreadFunc::SetNbParallel(workersBefore);
}

// The two copies are made side by side, and each copy sets its source's
// search structure aside while it runs: one mesh passed as both inputs is
// copied once after the other, gives what it gives against a copy of
// itself, and keeps its own structure, on one worker and on several.
TEST(BooleanOperation, OneMeshPassedTwiceIsCopiedAsTwoMeshesWouldBe)
{
    VtnThreadPool::CreateGlobal(2);
    const unsigned char workersBefore = static_cast<unsigned char>(VtnThreadFunc::GetNbParallel());
    topotest::Mesh sphere, twin;
    meshedit_test::Icosphere(sphere, 3);
    meshedit_test::Icosphere(twin, 3);
    auto print = [](const Result& r) {
        unsigned long long p = 0;
        for (unsigned long i = 0; r.table && i < r.table->m_Count; ++i)
            p = p * 31 + topotest::Fingerprint(*r.table->GetAt(i));
        return p;
    };
    for (unsigned char workers : {1, 4}) {
        VtnThreadFunc::SetNbParallel(workers);
        sphere.poly->OptimStruct(1, 1, nullptr);
        void* const own = sphere.poly->OptimStruct(2, 1, nullptr);
        ASSERT_NE(own, nullptr);
        for (bool unite : {true, false}) {
            SCOPED_TRACE(testing::Message() << int(workers) << " workers, " << (unite ? "union" : "intersection"));
            const Result alone(unite ? GPolyhedron::BooleanAdd(*sphere.poly, *sphere.poly, nullptr)
                                     : GPolyhedron::BooleanCommon(*sphere.poly, *sphere.poly, nullptr));
            const Result pair(unite ? GPolyhedron::BooleanAdd(*sphere.poly, *twin.poly, nullptr)
                                    : GPolyhedron::BooleanCommon(*sphere.poly, *twin.poly, nullptr));
            EXPECT_EQ(alone.table == nullptr, pair.table == nullptr);
            EXPECT_EQ(print(alone), print(pair));
            EXPECT_EQ(sphere.poly->m_Search, own);
        }
    }
    VtnThreadFunc::SetNbParallel(workersBefore);
}
