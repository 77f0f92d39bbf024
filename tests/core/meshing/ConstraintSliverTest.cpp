// Constraint edges meeting a sliver: the edge to a vertex met on the
// segment whose triangles are nearly flat (their third vertices in line
// with it) is not flagged; its far vertex goes into the current one, unless
// it is a point of a polyline.
#include <gtest/gtest.h>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshing/ConstraintEdges.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

namespace {

// c (0, 0), t (1, 0), w (2, wy) beyond t, w2 (-2, -0.1) beyond c, e (3, -1):
// the triangles (c, t, w) and (t, c, w2) lie on the edge c-t, and t is an
// interior vertex whose collapse onto c turns no triangle over.
void Strip(topotest::Mesh& m, double wy)
{
    topotest::Build(m, {{0, 0, 0}, {1, 0, 0}, {2, wy, 0}, {-2, -0.1, 0}, {3, -1, 0}},
                    {{0, 1, 2}, {1, 0, 3}, {1, 3, 4}, {1, 4, 2}});
}

bool EdgeFlagged(GPolyhedron& mesh, const GVertex1* a, const GVertex1* b)
{
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
        GTriangle1* t = mesh.m_Triangles.GetAt(i);
        const long e = t->GetEdge(a, b);
        if (e >= 0)
            return t->GetEdgeFlag(static_cast<short>(e)) == 1;
    }
    return false;
}

}  // namespace

TEST(MarkConstraintEdge, SliverCollapsesOrIsFlagged)
{
    struct Case {
        const char* name;
        double wy;
        long expected;
        unsigned long triangles;
    } cases[] = {
        {"both triangles nearly flat: t goes into c", 0.01, 1, 2},
        {"third vertex well off the line: flagged", 0.5, 0, 4},
    };
    GVector3 z(0, 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        topotest::Mesh m;
        Strip(m, c.wy);
        GVertex1* from = m.v[0];
        GVertex1* to = m.v[1];
        {
            ConstraintEdges edges(*m.poly, &z, nullptr, 1, 1, 1e-6);
            EXPECT_EQ(edges.MarkConstraintEdge(from, to), c.expected);
        }
        EXPECT_EQ(m.poly->m_Triangles.GetCount(), c.triangles);
        EXPECT_EQ(m.poly->BadIntegrity(nullptr, nullptr, nullptr, 0), 0);
        if (c.expected == 0)
            EXPECT_TRUE(EdgeFlagged(*m.poly, from, to));
        else
            EXPECT_EQ(m.poly->m_Vertices.GetCount(), 4u);
    }
}

TEST(MarkConstraintEdge, PolylinePointIsNeverCollapsed)
{
    topotest::Mesh m;
    Strip(m, 0.01);
    GMultiLine line;
    line.InsertLast(GPointDouble(0, 0, 0), -1.0f);
    line.InsertLast(GPointDouble(1, 0, 0), -1.0f);
    TableSimpleOf<GMultiLine> lines;
    lines.RecordNewElm_I(&line);
    GVector3 z(0, 0, 1);
    EXPECT_EQ(m.poly->InsertConstraintContours(&lines, &z, nullptr, 1, 1, 0), 0);
    EXPECT_EQ(m.poly->m_Triangles.GetCount(), 4u);
    EXPECT_TRUE(EdgeFlagged(*m.poly, m.v[0], m.v[1]));
}
