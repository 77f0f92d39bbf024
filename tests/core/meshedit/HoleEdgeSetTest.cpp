#include <gtest/gtest.h>

#include <vector>

#include "MeshEditTestMeshes.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/meshedit/HoleEar.h"
#include "core/meshedit/HoleEdgeSet.h"
#include "core/meshedit/VtnContTriExtList.h"

// The edge set answers as the walk around the corner's vertex does, on the
// loops as collected and after corners are cut: an L-shaped hole (a kept
// cell's diagonal joins two of its border vertices) and two holes touching
// at one vertex (two separate fans around it).
TEST(HoleEdgeSet, GivesTheWalksAnswerAsCornersAreCut)
{
    struct Case {
        const char* what;
        std::initializer_list<std::pair<int, int>> cells;
    };
    const Case cases[] = {{"L-shaped hole", {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {1, 3}}},
                          {"holes touching at a vertex", {{1, 1}, {2, 2}, {3, 2}}}};
    for (const Case& c : cases) {
        topotest::Mesh m;
        topotest::Grid(m, 6);
        meshedit_test::RemoveCells(m, 6, c.cells);
        long existing = 0;
        for (unsigned long i = 0; i < m.poly->m_Triangles.GetCount(); ++i) {
            GTriangle1* t = m.poly->m_Triangles.GetAt(i);
            if (t->m_Neighbour[0] && t->m_Neighbour[1] && t->m_Neighbour[2])
                continue;
            VtnContTriExtList loop;
            meshedit_test::CollectLoop(t, loop);
            HoleEdgeSet edges(loop.GetHead(), loop.GetCount());
            for (int round = 0; round < 4 && loop.GetCount() > 3; ++round) {
                VtnContTriExtNode* cut = nullptr;
                VtnContTriExtNode* p = loop.GetHead();
                do {
                    const long walked = HoleEarDiagonalIsNew(p);
                    EXPECT_EQ(edges.DiagonalIsNew(p), walked) << c.what << " round " << round;
                    existing += walked == 0;
                    if (walked && !cut)
                        cut = p;
                    p = p->m_Next;
                } while (p != loop.GetHead());
                ASSERT_NE(cut, nullptr) << c.what;
                // The filler's cut at that corner.
                VtnContTriExtNode* q = cut->m_Next;
                VtnContTriExtNode* r = q->m_Next;
                GTriangle1* made = NewFillTriangle(*m.poly, cut->m_Vertex, r->m_Vertex, q->m_Vertex, nullptr,
                                                   q->m_Triangle, cut->m_Triangle, 0, nullptr);
                edges.AddTriangle(made);
                cut->m_Triangle = made;
                loop.Remove(q);
            }
        }
        // Edges that exist are met, so both answers are compared.
        EXPECT_GT(existing, 0) << c.what;
    }
}
