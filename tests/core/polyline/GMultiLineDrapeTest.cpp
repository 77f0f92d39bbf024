/*
 * Projects polylines onto a flat grid mesh and checks how the result is divided into pieces. A
 * line that leaves the mesh comes back as several polylines with return value 1, one that stays
 * over it as a single piece with 0.
 */
#include <gtest/gtest.h>

#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"
#include "tests/core/mesh/TopologyTestMeshes.h"

namespace {

// Owns the table that ProjectOnPoly hands back through its reference parameter, so a failed ASSERT
// still frees it. The pointer may stay null, which DestroyTable accepts.
struct Out {
    TableSimpleOf<GMultiLine>* table = nullptr;
    ~Out() { GMultiLine::DestroyTable(table, 1); }
};

}  // namespace

TEST(GMultiLineProjectOnPoly, VerticesOffTheMeshSplitTheProjectedLine)
{
    topotest::Mesh m;
    topotest::Grid(m, 4);  // [0, 4] x [0, 4], z = 0
    GMultiLine l;
    for (double x : {0.5, 1.5, 2.5, 3.5})
        l.InsertLast(GVertex(x, x < 2 ? 1.0 : 9.0, 2.0), 0.0f);
    for (double x : {3.5, 2.5})
        l.InsertLast(GVertex(x, 3.0, 2.0), 0.0f);
    const GVector3 down(0, 0, -1);
    Out o;
    EXPECT_EQ(l.ProjectOnPoly(*m.poly, &down, o.table, nullptr, 0, 0), 1);
    ASSERT_TRUE(o.table);
    // The vertices at y = 9 miss the grid, so the two at y = 1 and the two at y = 3 form separate
    // pieces.
    ASSERT_EQ(o.table->m_Count, 2u);
    for (unsigned long k = 0; k < 2; ++k) {
        const GMultiLine& piece = *(*o.table)[k];
        EXPECT_EQ(piece.GetNumber(), 2u);
        for (unsigned long i = 0; i < piece.GetNumber(); ++i)
            EXPECT_NEAR(piece.GetVertex(i)->z, 0.0, 1e-12);
    }

    // Entirely over the mesh: one piece, result 0; the table is reused.
    GMultiLine inside;
    inside.InsertLast(GVertex(0.5, 0.5, 1.0), 0.0f);
    inside.InsertLast(GVertex(3.5, 0.5, 1.0), 0.0f);
    Out whole;
    EXPECT_EQ(inside.ProjectOnPoly(*m.poly, nullptr, whole.table, nullptr, 0, 0), 0);
    ASSERT_EQ(whole.table->m_Count, 1u);
    EXPECT_NEAR((*whole.table)[0]->GetVertex(1)->x, 3.5, 1e-12);
}
