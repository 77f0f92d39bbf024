/*
 * Checks a box-shaped lattice of surface control points that deforms whatever lies in it, from its
 * construction to whole meshes. A test builds a lattice from extents and a centre, or around
 * meshes, may move control points, then compares face points, single deformed points or a deformed
 * mesh with values worked out by hand, with the unmoved state or with recorded bits. Random input
 * comes from fixed seeds, so runs repeat. The worker count is shared by the process, so the test
 * that changes it also restores it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/TopologyTestMeshes.h"
#include "core/meshproc/StretchGlobal.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The three extents differ, so code that mixes up two axes gives wrong numbers. With no axes
// given, the box spans x from -1 to 3, y from -3.5 to -0.5 and z from -0.5 to 1.5.
std::unique_ptr<StretchGlobal> Box(unsigned int nu, unsigned int nv, unsigned int nw, GVector3** axes = nullptr)
{
    unsigned int counts[3] = {nu, nv, nw};
    float extents[3] = {4.0f, 3.0f, 2.0f};
    GPointDouble centre(1.0, -2.0, 0.5);
    return std::make_unique<StretchGlobal>(extents, counts, centre, axes);
}

// Vertices of free edges, by table position.
std::set<unsigned long> BorderVertices(const GPolyhedron& mesh)
{
    // A set, because neighbouring free edges share a vertex, which would otherwise be listed
    // twice.
    std::set<unsigned long> out;
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = mesh.m_Triangles.GetAt(i);
        for (int e = 0; e < 3; ++e)
            if (!t->m_Neighbour[e]) {
                // Edge e runs from corner e to corner (e + 1) % 3, so edge 2 closes the triangle
                // from corner 2 back to corner 0. The stored index serves as the table position,
                // so the mesh must be numbered in table order.
                out.insert(t->m_Vertex[e]->m_Index);
                out.insert(t->m_Vertex[(e + 1) % 3]->m_Index);
            }
    }
    return out;
}

}  // namespace

TEST(StretchGlobal, UnmovedLatticeIsTheIdentityInsideTheBox)
{
    // Neither unit length nor perpendicular (their dot product is 0.8), so the lattice has to
    // derive its own orthonormal frame from them.
    GVector3 a(1.0, 1.0, 0.2), b(-0.3, 1.0, 0.5);
    GVector3* tilted[2] = {&a, &b};
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> unit(-0.5, 0.5);
    for (GVector3** axes : {static_cast<GVector3**>(nullptr), tilted})
        for (unsigned int n : {2u, 3u, 5u, 8u}) {
            // The counts tried are (2, 2, 6), (3, 3, 3), (5, 5, 5) and (8, 4, 8), so equal and
            // mixed counts are both covered.
            auto lattice = Box(n, n == 8 ? 4 : n, n == 2 ? 6 : n, axes);
            const GPointDouble& c = lattice->GetCentre();
            for (int sample = 0; sample < 300; ++sample) {
                GPointDouble p = c;
                // The point is built along the lattice's own axes, at most half an extent from the
                // centre, which keeps it inside the box even when the box is tilted.
                for (int axis = 0; axis < 3; ++axis)
                    p = p + lattice->GetAxis(axis) * (unit(rng) * lattice->GetExtent(axis));
                GPointDouble out;
                lattice->GetDeform(p, out);
                // The parameter inversion stops within 1e-5 of the normalised coordinate.
                EXPECT_LT(GPointDouble::Distance(p, out), 1.5e-5 * 4.0) << "counts " << n;
            }
        }
}

TEST(StretchGlobal, CountsBelowTwoBecomeTwo)
{
    auto lattice = Box(0, 1, 7);
    long nu, nv, nw;
    lattice->GetCounts(nu, nv, nw);
    EXPECT_EQ(nu, 2);
    EXPECT_EQ(nv, 2);
    EXPECT_EQ(nw, 7);
    // The flag is 0 when no grid point lies inside; the 3 x 3 x 3 lattice in the next test has one
    // and reports 1.
    EXPECT_EQ(lattice->GetShellFlag(), 0);
    EXPECT_EQ(lattice->GetCtrlPointNumber(), 28);  // every grid point is on the surface
}

TEST(StretchGlobal, ControlPointNumbering)
{
    auto two = Box(2, 2, 2);
    EXPECT_EQ(two->GetCtrlPointNumber(), 8);
    for (long j = 0; j < 2; ++j)
        for (long k = 0; k < 2; ++k) {
            // On two points per axis nothing is skipped, so the index is plainly 4i + 2j + k, with
            // k running fastest.
            EXPECT_EQ(two->GetCtrlPointIndex(0, j, k), k + 2 * j);
            EXPECT_EQ(two->GetCtrlPointIndex(1, j, k), 4 + 2 * j + k);
        }

    auto three = Box(3, 3, 3);
    EXPECT_EQ(three->GetShellFlag(), 1);
    // 27 grid points less the one in the middle. Slice 0 takes indices 0 to 8, the middle slice 9
    // to 16 and the last slice starts at 17.
    EXPECT_EQ(three->GetCtrlPointNumber(), 26);
    // An interior point and a position off the grid give the same -1, so a caller can't tell them
    // apart by the result.
    EXPECT_EQ(three->GetCtrlPointIndex(1, 1, 1), -1);
    EXPECT_EQ(three->GetCtrlPointIndex(3, 0, 0), -1);
    EXPECT_EQ(three->GetCtrlPointIndex(0, -1, 0), -1);
    // The middle slice: row 0, the two ends of row 1, then row 2.
    EXPECT_EQ(three->GetCtrlPointIndex(1, 0, 2), 11);
    EXPECT_EQ(three->GetCtrlPointIndex(1, 1, 0), 12);
    EXPECT_EQ(three->GetCtrlPointIndex(1, 1, 2), 13);
    EXPECT_EQ(three->GetCtrlPointIndex(1, 2, 0), 14);
    EXPECT_EQ(three->GetCtrlPointIndex(2, 0, 0), 17);
}

TEST(StretchGlobal, GetCtrlPointUVWInvertsTheNumbering)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<unsigned int> count(0, 7);
    for (int trial = 0; trial < 40; ++trial) {
        auto lattice = Box(count(rng), count(rng), count(rng));
        long nu, nv, nw;
        // The counts are read back because a drawn 0 or 1 has been raised to 2; looping over the
        // drawn values would miss points.
        lattice->GetCounts(nu, nv, nw);
        const long total = lattice->GetCtrlPointNumber();
        std::set<long> seen;
        for (long i = 0; i < nu; ++i)
            for (long j = 0; j < nv; ++j)
                for (long k = 0; k < nw; ++k) {
                    const long index = lattice->GetCtrlPointIndex(i, j, k);
                    const bool surface = i == 0 || j == 0 || k == 0 || i == nu - 1 || j == nv - 1 || k == nw - 1;
                    ASSERT_EQ(index >= 0, surface);
                    if (index < 0)
                        continue;
                    ASSERT_LT(index, total);
                    EXPECT_TRUE(seen.insert(index).second) << "index " << index << " given twice";
                    long ri, rj, rk;
                    ASSERT_EQ(lattice->GetCtrlPointUVW(index, ri, rj, rk), 0);
                    EXPECT_EQ(ri, i);
                    EXPECT_EQ(rj, j);
                    EXPECT_EQ(rk, k);
                }
        // With every index below the total and none given twice, equal sizes prove that the
        // numbering leaves no gap.
        EXPECT_EQ(static_cast<long>(seen.size()), total);
        long i, j, k;
        // One step outside either end of the range must be reported by a return of 1.
        EXPECT_EQ(lattice->GetCtrlPointUVW(-1, i, j, k), 1);
        EXPECT_EQ(lattice->GetCtrlPointUVW(total, i, j, k), 1);
    }
}

TEST(StretchGlobal, MovingACornerChangesItsThreeFaces)
{
    auto lattice = Box(4, 3, 5);
    GPointDouble before[6], after[6];
    // Taken before the move, since the high faces are later compared with these points.
    for (int f = 0; f < 6; ++f)
        lattice->GetFacePoint(f, 0.0f, 0.0f, before[f]);
    GPointDouble corner;
    ASSERT_EQ(lattice->GetControlPoint(0, 0, 0, corner), 0);
    GPointDouble moved = corner + GVector3(0.5, -0.25, 0.75);
    ASSERT_EQ(lattice->SetControlPoint(0, 0, 0, moved), 0);
    for (int f = 0; f < 6; ++f)
        lattice->GetFacePoint(f, 0.0f, 0.0f, after[f]);
    // U low, V low and W low hold (0, 0, 0) at their parameter origin.
    for (int f : {0, 2, 4})
        EXPECT_LT(GPointDouble::Distance(after[f], moved), 1e-6) << "face " << f;
    // The high faces don't contain the moved control point, so their points must stay exactly
    // equal, with no tolerance.
    for (int f : {1, 3, 5})
        EXPECT_EQ(GPointDouble::Distance(after[f], before[f]), 0.0) << "face " << f;
    GPointDouble read;
    ASSERT_EQ(lattice->GetControlPoint(0, 0, 0, read), 0);
    EXPECT_LT(GPointDouble::Distance(read, moved), 1e-6);
    // The deformation follows the corner there.
    GPointDouble out;
    lattice->GetDeform(corner, out);
    // Looser than the face checks because GetDeform must first invert the parameters, and that
    // search stops at a small error.
    EXPECT_LT(GPointDouble::Distance(out, moved), 1e-4);
}

TEST(StretchGlobal, BoxAroundMeshes)
{
    topotest::Mesh flat;
    topotest::Grid(flat, 4);  // 4 x 4 in z = 0
    auto& v = *flat.poly->m_Vertices.GetAt(0);
    v.x = -6.0;  // the box spans x in [-6, 4]
    unsigned int counts[3] = {3, 3, 3};
    // The extents come from x in [-6, 4] and y in [0, 4], and the centre is the middle of those
    // ranges, not the mean of the vertices.
    StretchGlobal box(*flat.poly, 0, 1.0f, counts, nullptr);
    EXPECT_DOUBLE_EQ(box.GetExtent(0), 10.0);
    EXPECT_DOUBLE_EQ(box.GetExtent(1), 4.0);
    EXPECT_DOUBLE_EQ(box.GetExtent(2), 10.0);  // the thin extent takes the largest
    EXPECT_LT(GPointDouble::Distance(box.GetCentre(), GPointDouble(-1.0, 2.0, 0.0)), 1e-12);

    // With the second argument set to 1 every axis takes the largest extent, here 10, times the
    // scale: 10 * 1.5 = 15.
    StretchGlobal cube(*flat.poly, 1, 1.5f, counts, nullptr);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_DOUBLE_EQ(cube.GetExtent(axis), 15.0);

    topotest::Mesh other;
    topotest::Tetrahedron(other);
    TableSimpleOf<GPolyhedron> meshes;
    meshes.RecordNewElm_I(flat.poly);
    meshes.RecordNewElm_I(other.poly);
    StretchGlobal both(meshes, 0, 0.5f, counts, nullptr);  // a scale below 1 counts as 1
    // The grid is flat, so this depth comes from the tetrahedron. Being a real thickness it is
    // kept, unlike the zero depth above that was replaced by 10.
    EXPECT_DOUBLE_EQ(both.GetExtent(2), 1.0);
    EXPECT_DOUBLE_EQ(both.GetExtent(0), 10.0);
    meshes.Clear();
}

TEST(StretchGlobal, AxesGiveTheFrameAndParallelAxesTheWorldFrame)
{
    // b leans 45 degrees away from a. Axis 0 follows the first vector, axis 2 is the normal of the
    // plane of both, and axis 1 completes the frame, which straightens b to (0, 1, 0).
    GVector3 a(2.0, 0.0, 0.0), b(1.0, 1.0, 0.0), parallel(-4.0, 0.0, 0.0);
    GVector3* axes[2] = {&a, &b};
    auto lattice = Box(2, 2, 2, axes);
    EXPECT_LT((lattice->GetAxis(0) - GVector3(1, 0, 0)).Norm(), 1e-12);
    EXPECT_LT((lattice->GetAxis(2) - GVector3(0, 0, 1)).Norm(), 1e-12);
    EXPECT_LT((lattice->GetAxis(1) - GVector3(0, 1, 0)).Norm(), 1e-12);

    GVector3 c(0.0, 1.0, 0.0), d(0.0, 0.0, 1.0);
    GVector3* turned[2] = {&c, &d};
    auto other = Box(2, 2, 2, turned);
    // First vector y and second vector z give the normal y x z = x for axis 2, and then x x y = z
    // for axis 1.
    EXPECT_LT((other->GetAxis(0) - GVector3(0, 1, 0)).Norm(), 1e-12);
    EXPECT_LT((other->GetAxis(2) - GVector3(1, 0, 0)).Norm(), 1e-12);
    EXPECT_LT((other->GetAxis(1) - GVector3(0, 0, 1)).Norm(), 1e-12);

    // Opposite directions are parallel too: their cross product is zero and defines no plane, so
    // the given axes can't make a frame.
    GVector3* flat[2] = {&a, &parallel};
    auto world = Box(2, 2, 2, flat);
    EXPECT_LT((world->GetAxis(1) - GVector3(0, 1, 0)).Norm(), 1e-12);
}

TEST(StretchGlobal, InverseParameterReachesTheCoordinate)
{
    auto lattice = Box(6, 2, 4);
    for (int axis = 0; axis < 3; ++axis)
        for (float x = 0.0f; x <= 1.0f; x += 0.0625f) {
            const float t = lattice->InverseParameter(x, axis);
            EXPECT_GE(t, 0.0f);
            EXPECT_LE(t, 1.0f);
            // The unmoved face is linear in the coordinate the curve maps t to.
            GPointDouble p;
            // Face 4 is the low W face, whose parameters run along U and V. It can't show a W
            // coordinate, so for axis 2 only the range of t is checked.
            lattice->GetFacePoint(4, axis == 0 ? t : 0.0f, axis == 1 ? t : 0.0f, p);
            if (axis < 2) {
                const double along = (p - lattice->GetCentre()) * lattice->GetAxis(axis);
                // Dividing by the extent and adding 0.5 brings the offset from the centre back to
                // the 0 to 1 scale of x.
                EXPECT_NEAR(along / lattice->GetExtent(axis) + 0.5, x, 2e-5) << "axis " << axis;
            }
        }
}

TEST(StretchGlobal, DeformedPointsKeepTheirFloats)
{
    // Every control point moved, points inside and around the box: the hash of
    // the results' bits pins the floats the inversion and the faces have always
    // given, so a faster evaluation that rounds differently fails here. Mixed
    // degrees (3, 3, 2) and one degree on every axis (3, or 2) take different
    // paths.
    struct Case {
        unsigned int nu, nv, nw;
        unsigned long long hash;
    };
    for (const Case& c : {Case{5, 4, 3, 0x104439b7412e7003ull}, Case{5, 7, 4, 0xbece9b1a01660003ull},
                          Case{3, 3, 3, 0xf4045c35b4908c03ull}}) {
        auto lattice = Box(c.nu, c.nv, c.nw);
        // The seed, the jitter range and the order of the draws all feed the hash, so changing one
        // of them calls for new expected values.
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> jitter(-0.4, 0.4);
        for (long i = 0; i < lattice->GetCtrlPointNumber(); ++i) {
            GPointDouble p;
            ASSERT_EQ(lattice->GetControlPoint(i, p), 0);
            p = p + GVector3(jitter(rng), jitter(rng), jitter(rng));
            ASSERT_EQ(lattice->SetControlPoint(i, p), 0);
        }
        // Scaled by full extents, 0.6 reaches a tenth of an extent past each side: in x, 2.4 from
        // the centre where the box ends at 2.
        std::uniform_real_distribution<double> inside(-0.6, 0.6);
        unsigned long long h = 1469598103934665603ull;
        for (int i = 0; i < 20000; ++i) {
            const GPointDouble p(1.0 + 4.0 * inside(rng), -2.0 + 3.0 * inside(rng), 0.5 + 2.0 * inside(rng));
            GPointDouble out;
            lattice->GetDeform(p, out);
            for (double v : {out.x, out.y, out.z}) {
                // The raw bits are hashed, so even 0.0 and -0.0 count as different. Multiplying
                // after each xor makes the order of the values matter, and unsigned overflow
                // simply wraps.
                unsigned long long bits = 0;
                std::memcpy(&bits, &v, sizeof bits);
                h = (h ^ bits) * 1099511628211ull;
            }
        }
        EXPECT_EQ(h, c.hash) << "counts " << c.nu << ", " << c.nv << ", " << c.nw;
    }
}

TEST(StretchGlobal, DeformPolyKeepsTheBorderOnRequest)
{
    topotest::Mesh grid;
    topotest::Grid(grid, 6);
    unsigned int counts[3] = {3, 3, 3};
    // The grid covers 0 to 6 and the box -1 to 7, so the border lies strictly inside the box and
    // does move unless it is held.
    float extents[3] = {8.0f, 8.0f, 2.0f};
    GPointDouble centre(3.0, 3.0, 0.0);
    StretchGlobal lattice(extents, counts, centre, nullptr);
    GPointDouble top;
    // With three points per axis, (1, 1, 2) is the middle of the high W face, so lifting it
    // affects the inside of the box without moving a corner.
    ASSERT_EQ(lattice.GetControlPoint(1, 1, 2, top), 0);
    top.z += 1.0;
    ASSERT_EQ(lattice.SetControlPoint(1, 1, 2, top), 0);

    const std::set<unsigned long> border = BorderVertices(*grid.poly);
    for (long moveBorder : {0L, 1L}) {
        // DeformPoly returns a new mesh that the caller must delete.
        std::unique_ptr<GPolyhedron> out(lattice.DeformPoly(*grid.poly, moveBorder));
        ASSERT_EQ(out->m_Vertices.GetCount(), grid.poly->m_Vertices.GetCount());
        ASSERT_EQ(out->m_Triangles.GetCount(), grid.poly->m_Triangles.GetCount());
        bool borderMoved = false;
        for (unsigned long i = 0; i < out->m_Vertices.GetCount(); ++i) {
            const GVertex1& o = *out->m_Vertices.GetAt(i);
            const GVertex1& s = *grid.poly->m_Vertices.GetAt(i);
            // No vertex of the result may be left with a work pointer set.
            EXPECT_EQ(o.m_WorkPtr, nullptr);
            const double moved = GPointDouble::Distance(o, s);
            if (border.count(i)) {
                if (moveBorder == 0) {
                    EXPECT_EQ(moved, 0.0) << "border vertex " << i;
                }
                // One border vertex moving by more than 1e-3 is enough; the check after the loop
                // then expects this exactly when moving the border was allowed.
                borderMoved = borderMoved || moved > 1e-3;
            } else {
                EXPECT_GT(o.z, 1e-3) << "interior vertex " << i;  // the lifted top pulls the inside up
            }
        }
        EXPECT_EQ(borderMoved, moveBorder != 0);
    }
    // The source mesh is only read.
    for (unsigned long i = 0; i < grid.poly->m_Vertices.GetCount(); ++i)
        EXPECT_EQ(grid.poly->m_Vertices.GetAt(i)->z, 0.0);
}

// The vertices are shared out among the workers in runs: on one worker or on
// eight, every vertex lands where GetDeform puts it, to the bit.
TEST(StretchGlobal, DeformPolyGivesTheSameBitsOnOneWorkerAndOnEight)
{
    VtnThreadPool::CreateGlobal(8);
    const unsigned int before = VtnThreadFunc::GetNbParallel();
    topotest::Mesh grid;
    topotest::Grid(grid, 120);  // 14,641 vertices: several runs
    unsigned int counts[3] = {4, 4, 4};
    float extents[3] = {130.0f, 130.0f, 10.0f};
    GPointDouble centre(60.0, 60.0, 0.0);
    StretchGlobal lattice(extents, counts, centre, nullptr);
    GPointDouble p;
    ASSERT_EQ(lattice.GetControlPoint(1, 2, 3, p), 0);
    p = p + GVector3(7.0, -3.0, 12.0);
    ASSERT_EQ(lattice.SetControlPoint(1, 2, 3, p), 0);
    std::unique_ptr<GPolyhedron> results[2];
    const unsigned char workers[2] = {1, 8};
    for (int k = 0; k < 2; ++k) {
        VtnThreadFunc::SetNbParallel(workers[k]);
        results[k].reset(lattice.DeformPoly(*grid.poly, 1));
    }
    // Restored before the comparisons, because a failing ASSERT leaves the test at once and later
    // tests would inherit eight workers.
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
    for (unsigned long i = 0; i < grid.poly->m_Vertices.GetCount(); ++i) {
        GPointDouble expected;
        lattice.GetDeform(*grid.poly->m_Vertices.GetAt(i), expected);
        for (const auto& r : results) {
            const GVertex1& v = *r->m_Vertices.GetAt(i);
            ASSERT_TRUE(v.x == expected.x && v.y == expected.y && v.z == expected.z) << "vertex " << i;
        }
    }
}

TEST(StretchGlobal, RefusesNonFiniteInput)
{
    unsigned int counts[3] = {3, 3, 3};
    float extents[3] = {1.0f, 1.0f, 1.0f};
    float badExtents[3] = {1.0f, std::numeric_limits<float>::infinity(), 1.0f};
    GPointDouble centre(0, 0, 0), badCentre(kNaN, 0, 0);
    EXPECT_THROW(StretchGlobal(badExtents, counts, centre, nullptr), E_InconsistentValue);
    EXPECT_THROW(StretchGlobal(extents, counts, badCentre, nullptr), E_InconsistentValue);
    GVector3 a(1, 0, 0), b(0, kNaN, 0);
    GVector3* axes[2] = {&a, &b};
    EXPECT_THROW(StretchGlobal(extents, counts, centre, axes), E_InconsistentValue);
    // These counts are finite but ask for about 2e10 surface points, and 100000 * 100000 alone
    // exceeds 32 bits. They are refused with the same exception as non-finite values.
    unsigned int huge[3] = {100000, 100000, 3};
    EXPECT_THROW(StretchGlobal(extents, huge, centre, nullptr), E_InconsistentValue);

    topotest::Mesh grid;
    topotest::Grid(grid, 2);
    EXPECT_THROW(StretchGlobal(*grid.poly, 0, kNaN, counts, nullptr), E_InconsistentValue);
    // A single bad coordinate in the mesh is enough for the box to be refused.
    grid.poly->m_Vertices.GetAt(4)->z = kNaN;
    EXPECT_THROW(StretchGlobal(*grid.poly, 0, 1.0f, counts, nullptr), E_InconsistentValue);

    StretchGlobal lattice(extents, counts, centre, nullptr);
    GPointDouble before, after, bad(0.5, kNaN, 0.5);
    lattice.GetControlPoint(0, 0, 0, before);
    EXPECT_EQ(lattice.SetControlPoint(0, 0, 0, bad), 1);
    EXPECT_EQ(lattice.SetControlPoint(1, 1, 1, before), 1);  // inside the box
    // The 26 control points are numbered 0 to 25, so 26 is the first index past the end.
    EXPECT_EQ(lattice.SetControlPoint(26, before), 1);
    lattice.GetControlPoint(0, 0, 0, after);
    // Refused calls must leave the lattice untouched, so the corner reads back exactly as before.
    EXPECT_EQ(GPointDouble::Distance(before, after), 0.0);
    GPointDouble out;
    // Unlike the constructors, GetDeform doesn't throw on a non-finite point: the NaN shows up in
    // the result, and the caller has to look for it.
    lattice.GetDeform(bad, out);
    EXPECT_TRUE(std::isnan(out.y));
}
