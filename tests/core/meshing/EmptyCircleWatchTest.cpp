// The watch's invariant: every triangle that breaks the empty-circle rule
// carries a link, through insertions of every kind, on a mesh whose circles
// are far from empty (so the insertions' swaps leave breaking edges behind).
#include <gtest/gtest.h>

#include <random>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshing/EmptyCircleWatch.h"
#include "core/runtime/GVertex1.h"

namespace {

// The triangles that break without a link, and (in breaking) those that break.
unsigned long Unreported(GPolyhedron& mesh, unsigned long& breaking)
{
    unsigned long missed = 0;
    breaking = 0;
    for (unsigned long i = 0; i < mesh.m_Triangles.GetCount(); ++i) {
        const GTriangle1* t = mesh.m_Triangles.GetAt(i);
        if (EmptyCircleWatch::BreakingEdge(t, 0, nullptr) >= 0) {
            ++breaking;
            missed += !EmptyCircleWatch::MayBreak(t);
        }
    }
    return missed;
}

}  // namespace

TEST(EmptyCircleWatch, EveryTriangleThatBreaksKeepsALink)
{
    GPointDouble lower(0, 0, -1), upper(100, 100, 1);
    GPolyhedron* mesh = GPolyhedron::EnclosingRectangle(lower, upper);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 100);
    GVector3 z(0, 0, 1);
    GTriangle1* hint = nullptr;
    for (int i = 0; i < 300; ++i) {
        GPointDouble p(u(rng), u(rng), 0);
        mesh->AddPointVoro2D(6, &p, nullptr, &z, 1, 1, 0.0, &hint);
    }
    // Turn the wrong diagonal in one quad of three.
    for (unsigned long i = 0; i < mesh->m_Triangles.GetCount(); i += 3) {
        GTriangle1* t = mesh->m_Triangles.GetAt(i);
        if (GTriangle1* n = t->m_Neighbour[i % 3 == 0 ? 0 : 1])
            GPolyhedron::SwapDiagonal(t, n, 0);
    }
    EmptyCircleWatch::MarkAll(*mesh, nullptr);
    unsigned long breaking = 0, seen = 0;
    EXPECT_EQ(Unreported(*mesh, breaking), 0u);
    ASSERT_GT(breaking, 50u);
    for (int i = 0; i < 1500; ++i) {
        GPointDouble p(u(rng), u(rng), 0);
        if (i % 4 == 0) {
            // On an edge: the split of two triangles and their cavities.
            const GTriangle1* t = mesh->m_Triangles.GetAt(rng() % mesh->m_Triangles.GetCount());
            const GVertex1 &a = *t->m_Vertex[0], &b = *t->m_Vertex[1];
            p = GPointDouble((a.x + b.x) / 2, (a.y + b.y) / 2, 0);
        }
        const unsigned long before = mesh->m_Vertices.GetCount();
        hint = nullptr;
        if (mesh->AddPointVoro2D(6, &p, nullptr, &z, 1, 1, 0.0, &hint) == 0 && mesh->m_Vertices.GetCount() > before) {
            ASSERT_TRUE(EmptyCircleWatch::MarkStar(mesh->m_Vertices.GetAt(before), nullptr));
        }
        if (i % 20 == 0) {
            ASSERT_EQ(Unreported(*mesh, breaking), 0u) << "after point " << i;
            seen += breaking;
        }
    }
    EXPECT_EQ(Unreported(*mesh, breaking), 0u);
    EXPECT_GT(seen, 0u);
    EmptyCircleWatch::ClearAll(*mesh);
    for (unsigned long i = 0; i < mesh->m_Triangles.GetCount(); ++i)
        EXPECT_FALSE(EmptyCircleWatch::MayBreak(mesh->m_Triangles.GetAt(i)));
    mesh->Destroy();
}
