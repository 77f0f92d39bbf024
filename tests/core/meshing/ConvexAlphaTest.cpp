// Convex contour of a cloud seen along a direction (against CGAL's 2D hull)
// and the alpha shape trimming of a direction mesh.
#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_2_algorithms.h>
#include <CGAL/convex_hull_2.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"

namespace {

// Checks the convex contour of a cloud against CGAL's hull, and the alpha trimming of a mesh
// against itself over several parameter values and both senses of the direction. The contour test
// compares area and corners, since the loop may start anywhere and run either way round. Results
// come back through raw pointers, with 0 as the success code; once that code is asserted, a smart
// pointer takes the object, and meshes are released by Destroy() rather than by plain delete.
// Random input uses fixed seeds, so a failure can be repeated.
struct MeshDeleter {
    void operator()(GPolyhedron* m) const { m->Destroy(); }
};
typedef std::unique_ptr<GPolyhedron, MeshDeleter> MeshPtr;

double LoopArea(const GMultiLine& l)
{
    // Shoelace sum over x and y, closed by the modulo. A last point that repeats the first adds
    // nothing, because its cross term is zero.
    double a = 0;
    const unsigned long n = l.GetNumber();
    for (unsigned long i = 0; i < n; ++i) {
        const GVertex* p = l.GetElm(i);
        const GVertex* q = l.GetElm((i + 1) % n);
        a += 0.5 * (p->x * q->y - q->x * p->y);
    }
    // The sign only tells which way the loop runs, which these tests leave open.
    return std::fabs(a);
}

}  // namespace

TEST(ConvexContour, SquareGridRunsThroughItsCornersWithTheHullArea)
{
    typedef CGAL::Exact_predicates_inexact_constructions_kernel K;
    GCloud cloud;
    std::vector<K::Point_2> points;
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> height(0, 2);
    for (int i = 0; i <= 10; ++i)
        for (int j = 0; j <= 10; ++j) {
            // The random height changes only z, so along Z the hull stays the 10 by 10 square with
            // area 100, while the contour still has to cope with points that are not in one plane.
            cloud.AddPointInMemory(GPointDouble(i, j, height(rng)));
            points.emplace_back(i, j);
        }
    std::vector<K::Point_2> hull;
    CGAL::convex_hull_2(points.begin(), points.end(), std::back_inserter(hull));
    const double hullArea = std::fabs(CGAL::polygon_area_2(hull.begin(), hull.end(), K()));
    const GVector3 z(0, 0, 1);
    for (short type : {0, 1}) {
        GMultiLine* loop = nullptr;
        char error[E_Exception::MessageSize] = {0};
        // A null direction mesh or table is not tested here; what counts is that the loop is read
        // only after the return code says it was made.
        ASSERT_EQ(cloud.ConvexContour(&z, nullptr, type, loop, nullptr, error), 0) << error;
        std::unique_ptr<GMultiLine> owned(loop);
        EXPECT_NEAR(LoopArea(*loop), hullArea, 1e-9);
        for (const GPointDouble& c : {GPointDouble(0, 0, 0), GPointDouble(10, 0, 0), GPointDouble(10, 10, 0),
                                      GPointDouble(0, 10, 0)}) {
            bool found = false;
            for (unsigned long i = 0; i < loop->GetNumber(); ++i)
                found = found || (std::fabs(loop->GetElm(i)->x - c.x) < 1e-9 && std::fabs(loop->GetElm(i)->y - c.y) < 1e-9);
            EXPECT_TRUE(found) << c.x << " " << c.y;
        }
        // Flat: every vertex in the plane through the mean of the points.
        if (type == 0) {
            for (unsigned long i = 1; i < loop->GetNumber(); ++i)
                EXPECT_NEAR(loop->GetElm(i)->z, loop->GetElm(0)->z, 1e-9);
        }
    }
}

TEST(ConvexContour, CollinearPointsGiveTheError)
{
    // The points lie on y = 2x, so their hull has no area. The call must return 1, leave the loop
    // null and put a text in the buffer.
    GCloud cloud;
    for (int i = 0; i < 10; ++i)
        cloud.AddPointInMemory(GPointDouble(i, 2 * i, 0));
    const GVector3 z(0, 0, 1);
    GMultiLine* loop = nullptr;
    char error[E_Exception::MessageSize] = {0};
    EXPECT_EQ(cloud.ConvexContour(&z, nullptr, 0, loop, nullptr, error), 1);
    EXPECT_EQ(loop, nullptr);
    EXPECT_NE(error[0], 0);
}

TEST(AlphaShape, NegativeAlphaRulesAndDirections)
{
    // A dense patch and a sparse fringe: the fringe's long triangles go.
    GCloud cloud;
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 10);
    for (int i = 0; i < 400; ++i)
        cloud.AddPointInMemory(GPointDouble(u(rng), u(rng), 0));
    // The angles are 0 to 5 radians, so x stays between 25 and 35 while y swings from about -8 to
    // 66, well apart from the patch in 0 to 10.
    for (int i = 0; i < 6; ++i)
        cloud.AddPointInMemory(GPointDouble(30 + 5 * std::cos(i), 30 + 40 * std::sin(i), 0));
    GVector3 z(0, 0, 1), down(0, 0, -1);
    MeshPtr mesh(GPolyhedron::DirectionMeshContour(cloud, &z, nullptr, 0.0f, nullptr));
    ASSERT_TRUE(mesh);
    // Zero means not yet known: the first pass, alpha -3 along +Z, sets the count that the other
    // passes must match.
    unsigned long reference = 0;
    for (float alpha : {-3.0f, 0.0f, -0.5f, -1.0f}) {
        for (GVector3* dir : {&z, &down}) {
            // With an output pointer the result is a separate mesh, so the source keeps its
            // triangles and serves the next pass.
            GPolyhedron* out = nullptr;
            char error[E_Exception::MessageSize] = {0};
            ASSERT_EQ(mesh->AlphaShape(dir, alpha, nullptr, &out, nullptr, error), 0) << error;
            MeshPtr owned(out);
            if (!reference)
                reference = out->m_Triangles.GetCount();
            EXPECT_EQ(out->m_Triangles.GetCount(), reference) << alpha;
            EXPECT_LT(out->m_Triangles.GetCount(), mesh->m_Triangles.GetCount());
            EXPECT_EQ(out->BadIntegrity(nullptr, nullptr, nullptr, 0), 0);
        }
    }
    // DirectionMesh with its alpha switch trims by the same rule.
    MeshPtr trimmed(GPolyhedron::DirectionMesh(cloud, &z, 0.0f, nullptr, 1));
    ASSERT_TRUE(trimmed);
    EXPECT_EQ(trimmed->m_Triangles.GetCount(), reference);

    // A large positive alpha removes nothing and gives an empty border table.
    TableSimpleOf<GTriangle1>* border = nullptr;
    // Without an output pointer the call works on the mesh itself, so its triangle count is taken
    // first. The border table belongs to the caller.
    const unsigned long before = mesh->m_Triangles.GetCount();
    ASSERT_EQ(mesh->AlphaShape(&z, 1e9f, nullptr, nullptr, &border, nullptr), 0);
    ASSERT_TRUE(border);
    EXPECT_EQ(border->m_Count, 0u);
    EXPECT_EQ(mesh->m_Triangles.GetCount(), before);
    delete border;
    // A triangle facing away.
    mesh->m_Triangles.GetAt(before / 2)->FlipOrientation();
    EXPECT_THROW(mesh->AlphaShape(&z, -3.0f, nullptr, nullptr, nullptr, nullptr), E_BadDirectionPoly);
}
