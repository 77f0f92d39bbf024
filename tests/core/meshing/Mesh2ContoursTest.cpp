// Lofting between two polylines: strip shape, pass and offset choice, and
// refused input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "tests/core/meshing/LoftTestLines.h"

namespace {

using lofttest::Circle;
using lofttest::Open;

struct MeshDeleter {
    void operator()(GPolyhedron* m) const { delete m; }
};
typedef std::unique_ptr<GPolyhedron, MeshDeleter> MeshPtr;

bool IsA(const GTriangle1* t, unsigned long leadVertices)
{
    // A moves have two corners on the lead polyline.
    int onLead = 0;
    for (const GVertex1* v : t->m_Vertex)
        onLead += v->m_Index < leadVertices;
    return onLead == 2;
}

void ExpectSound(const GPolyhedron& mesh)
{
    char text[GPolyhedron::BadIntegrityTextSize] = {};
    EXPECT_EQ(mesh.BadIntegrity(nullptr, text, nullptr, 0), 0) << text;
}

}  // namespace

TEST(Mesh2Contours, IdenticalClosedContoursGiveAlternatingStrip)
{
    const int n = 12;
    GMultiLine a = Circle(n, 5.0, 0.0), b = Circle(n, 5.0, 3.0);
    MeshPtr mesh(GPolyhedron::Mesh2Contours(a, b, nullptr, nullptr, -1));
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->m_Vertices.GetCount(), 2u * n);
    ASSERT_EQ(mesh->m_Triangles.GetCount(), 2u * n);
    // Equal progressions tie, and a tie advances the second contour first.
    for (unsigned long i = 0; i < mesh->m_Triangles.GetCount(); ++i)
        EXPECT_EQ(IsA(mesh->m_Triangles.GetAt(i), n), i % 2 == 1) << i;
    // Offset 0: the first rung joins the two first points.
    const GTriangle1* t0 = mesh->m_Triangles.GetAt(0);
    EXPECT_EQ(t0->m_Vertex[1]->m_Index, static_cast<unsigned long>(n));
    EXPECT_EQ(t0->m_Vertex[2]->m_Index, 0u);
    ExpectSound(*mesh);
    EXPECT_EQ(mesh->IsClosed(), 0);
    std::unique_ptr<TableSimpleOf<GMultiLine>> borders(mesh->ContourPolyhedron());
    ASSERT_TRUE(borders);
    EXPECT_EQ(borders->m_Count, 2u);
    for (unsigned long i = 0; i < borders->m_Count; ++i)
        delete borders->GetAt(i);
}

TEST(Mesh2Contours, ContourTurningTheOtherWayAndShiftedStartStillMatches)
{
    const int n = 16;
    GMultiLine a = Circle(n, 5.0, 0.0);
    GMultiLine b = Circle(n, 5.0, 2.0, 2.0 * M_PI * 5 / n, true);
    MeshPtr same(GPolyhedron::Mesh2Contours(a, Circle(n, 5.0, 2.0), nullptr, nullptr, -1));
    MeshPtr mesh(GPolyhedron::Mesh2Contours(a, b, nullptr, nullptr, -1));
    ASSERT_TRUE(mesh && same);
    ExpectSound(*mesh);
    EXPECT_EQ(mesh->m_Triangles.GetCount(), 2u * n);
    // Every rung is vertical: the matched points lie above each other.
    for (unsigned long i = 0; i < mesh->m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = mesh->m_Triangles.GetAt(i);
        GVector3 nt = (*t->m_Vertex[1] - *t->m_Vertex[0]) ^ (*t->m_Vertex[2] - *t->m_Vertex[1]);
        GVector3 ns = (*same->m_Triangles.GetAt(0)->m_Vertex[1] - *same->m_Triangles.GetAt(0)->m_Vertex[0]) ^
                      (*same->m_Triangles.GetAt(0)->m_Vertex[2] - *same->m_Triangles.GetAt(0)->m_Vertex[1]);
        // Same winding as the loft of two contours turning the same way:
        // normals point the same side of the axis.
        const GPointDouble c = (*t->m_Vertex[0] + *t->m_Vertex[1] + *t->m_Vertex[2]) / 3.0;
        const GPointDouble cs = (*same->m_Triangles.GetAt(0)->m_Vertex[0] + *same->m_Triangles.GetAt(0)->m_Vertex[1] +
                                 *same->m_Triangles.GetAt(0)->m_Vertex[2]) / 3.0;
        EXPECT_EQ(nt * GVector3(c.x, c.y, 0) > 0, ns * GVector3(cs.x, cs.y, 0) > 0) << i;
    }
}

TEST(Mesh2Contours, LeadAboveOrBelowKeepsTheOutsideOutwards)
{
    GMultiLine low = Circle(10, 5.0, 0.0), high = Circle(10, 5.0, 4.0);
    MeshPtr up(GPolyhedron::Mesh2Contours(low, high, nullptr, nullptr, -1));
    MeshPtr down(GPolyhedron::Mesh2Contours(high, low, nullptr, nullptr, -1));
    ASSERT_TRUE(up && down);
    auto outward = [](const GPolyhedron& m) {
        const GTriangle1* t = m.m_Triangles.GetAt(0);
        const GVector3 n = (*t->m_Vertex[1] - *t->m_Vertex[0]) ^ (*t->m_Vertex[2] - *t->m_Vertex[1]);
        const GPointDouble c = (*t->m_Vertex[0] + *t->m_Vertex[1] + *t->m_Vertex[2]) / 3.0;
        return n * GVector3(c.x, c.y, 0) > 0;
    };
    // The lead above the other lists its triangles the other way round, so
    // the band faces the same side whichever contour leads.
    EXPECT_TRUE(outward(*up));
    EXPECT_TRUE(outward(*down));
}

TEST(Mesh2Contours, OppositeOpenPolylinesWinInTheSecondPass)
{
    GMultiLine a = Open({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    GMultiLine b = Open({{3, 1, 0}, {2, 1, 0}, {1, 1, 0}, {0, 1, 0}});
    MeshPtr mesh(GPolyhedron::Mesh2Contours(a, b, nullptr, nullptr, -1));
    ASSERT_TRUE(mesh);
    ExpectSound(*mesh);
    ASSERT_EQ(mesh->m_Triangles.GetCount(), 6u);
    // The strip starts with the rung from a's start to b's end: (0,0)-(0,1).
    const GTriangle1* t0 = mesh->m_Triangles.GetAt(0);
    bool startRung = false;
    for (const GVertex1* v : t0->m_Vertex)
        startRung |= v->x == 0.0 && v->y == 1.0;
    EXPECT_TRUE(startRung);
    // No triangle crosses the band: every rung is short.
    for (unsigned long i = 0; i < mesh->m_Triangles.GetCount(); ++i)
        EXPECT_LT(mesh->m_Triangles.GetAt(i)->GetMaxSquareEdge(), 2.0 + 1e-9);
}

TEST(Mesh2Contours, OneOpenOneClosedAndReorganisation)
{
    GMultiLine open = Open({{5, 0, 1}, {0, 5, 1}, {-5, 0, 1}});
    GMultiLine closed = Circle(8, 5.0, 0.0);
    for (long reorganise : {-1L, 0L}) {
        MeshPtr mesh(GPolyhedron::Mesh2Contours(closed, open, nullptr, nullptr, reorganise));
        ASSERT_TRUE(mesh);
        ExpectSound(*mesh);
        // The open polyline leads (3 vertices first); no closing link.
        EXPECT_EQ(mesh->m_Vertices.GetCount(), 3u + 8u);
        EXPECT_EQ(mesh->m_Triangles.GetCount(), 2u + 8u);
    }
}

TEST(Mesh2Contours, RefusesDegenerateInput)
{
    GMultiLine single = Open({{0, 0, 0}});
    GMultiLine repeated = Open({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    GMultiLine line = Open({{0, 1, 0}, {1, 1, 0}, {2, 1, 0}});
    struct Case {
        const GMultiLine& a;
        const GMultiLine& b;
    } cases[] = {{single, line}, {line, single}, {repeated, line}};
    for (const Case& c : cases) {
        char error[200] = {};
        EXPECT_EQ(GPolyhedron::Mesh2Contours(c.a, c.b, nullptr, error, -1), nullptr);
        EXPECT_NE(std::strlen(error), 0u);
        EXPECT_THROW(GPolyhedron::Mesh2Contours(c.a, c.b, nullptr, nullptr, -1), E_InconsistentValue);
    }
}
