/*
 * Checks the filling of holes in a triangle mesh, first with a plain contour fill and then with a
 * fan around a new vertex. The contour tests cut triangles out of a small grid or a tetrahedron,
 * gather the hole's border into a circular list with CollectLoop, and pass that list to
 * TriangulateContour, which empties it on success. The fan tests describe the cavity with a table
 * of records instead, and link the fan's two ends themselves afterwards. Success is judged by
 * triangle counts, free edges and Integrity, and the raising cases also check what has been left
 * untouched.
 */
#include <gtest/gtest.h>

#include "MeshEditTestMeshes.h"
#include "core/mesh/TriangleRecordList.h"
#include "core/runtime/E_Exception.h"

using meshedit_test::CollectLoop;
using meshedit_test::FreeEdges;
using meshedit_test::Integrity;

// The list is a ring: a lone node is its own next and previous, and the tail's next is the head.
// After the three inserts the order is c, a, b. Removing the head c must move the head to a and
// close the ring again, so that a's previous is b.
TEST(VtnContTriExtList, CircularLinksAndHeadMoves)
{
    VtnContTriExtList list;
    EXPECT_TRUE(list.IsEmpty());
    VtnContTriExtNode* a = list.InsertLast(nullptr, nullptr);
    EXPECT_EQ(a->m_Next, a);
    EXPECT_EQ(a->m_Prev, a);
    VtnContTriExtNode* b = list.InsertLast(nullptr, nullptr);
    VtnContTriExtNode* c = list.InsertFirst(nullptr, nullptr);
    EXPECT_EQ(list.GetHead(), c);
    EXPECT_EQ(list.GetTail(), b);
    EXPECT_EQ(c->m_Next, a);
    EXPECT_EQ(b->m_Next, c);
    list.Remove(c);
    EXPECT_EQ(list.GetHead(), a);
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(a->m_Prev, b);
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
}

namespace {

// A 4 x 4 grid with the six triangles around the interior vertex (2, 2)
// removed: a hexagonal hole.
void GridWithHexHole(topotest::Mesh& m)
{
    // Vertices are stored row by row, five to a row, so (2, 2) is index 2 * 5 + 2 = 12.
    topotest::Grid(m, 4);
    GVertex1* centre = m.v[2 * 5 + 2];
    std::vector<GTriangle1*> doomed;
    for (GTriangle1* t : m.t)
        if (t->m_Vertex[0] == centre || t->m_Vertex[1] == centre || t->m_Vertex[2] == centre)
            doomed.push_back(t);
    for (GTriangle1* t : doomed)
        m.poly->DeleteTriangle(t);
    // Points every vertex still in use at a surviving triangle, since its link may name one just
    // deleted. With several candidates the last in table order wins. The removed centre belongs to
    // no triangle any more, so this loop leaves its link alone.
    for (unsigned long i = 0; i < m.poly->m_Triangles.GetCount(); ++i)
        for (GVertex1* v : m.poly->m_Triangles.GetAt(i)->m_Vertex)
            v->m_Triangle = m.poly->m_Triangles.GetAt(i);
}

// Returns the first such triangle in table order, or null if there is none. Edge e runs from
// vertex e to vertex (e + 1) % 3.
GTriangle1* TriangleOnHole(topotest::Mesh& m)
{
    // A triangle with a free edge inside the grid (not on its outer border).
    for (unsigned long i = 0; i < m.poly->m_Triangles.GetCount(); ++i) {
        GTriangle1* t = m.poly->m_Triangles.GetAt(i);
        for (int e = 0; e < 3; ++e) {
            if (t->m_Neighbour[e])
                continue;
            const GVertex1* a = t->m_Vertex[e];
            const GVertex1* b = t->m_Vertex[(e + 1) % 3];
            // The hole's six corners have coordinates from 1 to 3, while an outer border vertex
            // has a 0 or a 4, so strict bounds tell the two borders apart.
            auto inner = [](const GVertex1* v) { return v->x > 0 && v->x < 4 && v->y > 0 && v->y < 4; };
            if (inner(a) && inner(b))
                return t;
        }
    }
    return nullptr;
}

}  // namespace

TEST(TriangulateContour, ClosesAHoleWithEitherPlaneChoice)
{
    const GVector3 up(0, 0, 1);
    struct Case {
        const GVector3* direction;
        unsigned char options;
    } cases[] = {{nullptr, 0x2D | 0x10}, {&up, 0x2D | 0x40}, {nullptr, 0x20 | 0x10}, {nullptr, 0x21 | 0x10}};
    for (const Case& c : cases) {
        topotest::Mesh m;
        GridWithHexHole(m);
        const long freeBefore = FreeEdges(*m.poly);
        VtnContTriExtList loop;
        CollectLoop(TriangleOnHole(m), loop);
        ASSERT_EQ(loop.GetCount(), 6u);
        const unsigned long before = m.poly->m_Triangles.GetCount();
        EXPECT_EQ(m.poly->TriangulateContour(&loop, c.direction, c.options, nullptr, 0.0f, nullptr), 0);
        // A successful fill uses up the loop. Six nodes give 6 - 2 = 4 triangles, and the hole's
        // six free edges all gain a neighbour. The new triangles sit at the end of the table,
        // which is why the normal check starts at the old count.
        EXPECT_TRUE(loop.IsEmpty());
        EXPECT_EQ(m.poly->m_Triangles.GetCount(), before + 4);
        EXPECT_EQ(FreeEdges(*m.poly), freeBefore - 6);
        EXPECT_EQ(Integrity(*m.poly), 0);
        // The patch faces the same way as the grid.
        for (unsigned long i = before; i < m.poly->m_Triangles.GetCount(); ++i)
            EXPECT_GT(m.poly->m_Triangles.GetAt(i)->GetNormal(1).z, 0.99);
    }
}

TEST(TriangulateContour, ThreeNodesMakeOneLinkedTriangleAndMarksAreSet)
{
    topotest::Mesh m;
    topotest::Tetrahedron(m);
    // Leaves three faces with one free edge each, so starting from any of them finds the same loop
    // of three nodes.
    m.poly->DeleteTriangle(m.t[3]);
    VtnContTriExtList loop;
    CollectLoop(m.t[0], loop);
    ASSERT_EQ(loop.GetCount(), 3u);
    // Neither a direction nor a plane is needed for three nodes.
    EXPECT_EQ(m.poly->TriangulateContour(&loop, nullptr, 0x20 | 0x40 | 0x80 | 0x02, nullptr, 0.0f, nullptr), 0);
    ASSERT_EQ(m.poly->m_Triangles.GetCount(), 4u);
    GTriangle1* t = m.poly->m_Triangles.GetAt(3);
    EXPECT_EQ(t->GetLowBit(4), 1u);
    EXPECT_EQ(t->GetLowBit(5), 1u);
    EXPECT_EQ(m.poly->IsClosed(), 1);
    EXPECT_EQ(Integrity(*m.poly), 0);
}

TEST(TriangulateContour, ReversedDirectionWithoutDirectionRaisesBeforeAnyChange)
{
    topotest::Mesh m;
    GridWithHexHole(m);
    VtnContTriExtList loop;
    CollectLoop(TriangleOnHole(m), loop);
    const unsigned long before = m.poly->m_Triangles.GetCount();
    // The same options with a direction succeed in the hole test above. For more than three nodes,
    // 0x40 needs one, and the check must come before the mesh or the loop is altered.
    EXPECT_THROW(m.poly->TriangulateContour(&loop, nullptr, 0x2D | 0x40, nullptr, 0.0f, nullptr), E_BadDirectionPoly);
    EXPECT_EQ(m.poly->m_Triangles.GetCount(), before);
    EXPECT_EQ(loop.GetCount(), 6u);
}

TEST(TriangulateContour, FoldedProjectionFailsQuietlyOrRaises)
{
    // Seen along x the hexagonal hole collapses onto a line: no ear passes.
    const GVector3 side(1, 0, 0);
    // Bit 0x08 selects how failure is reported: with it the call returns 1 and leaves nodes in the
    // loop, without it the call raises. Either way the mesh must remain consistent.
    for (unsigned char quiet : {0x08, 0x00}) {
        topotest::Mesh m;
        GridWithHexHole(m);
        VtnContTriExtList loop;
        CollectLoop(TriangleOnHole(m), loop);
        if (quiet) {
            EXPECT_EQ(m.poly->TriangulateContour(&loop, &side, 0x25 | quiet, nullptr, 0.0f, nullptr), 1);
            EXPECT_FALSE(loop.IsEmpty());
        } else {
            EXPECT_THROW(m.poly->TriangulateContour(&loop, &side, 0x25, nullptr, 0.0f, nullptr),
                         E_ImpossibleOperation);
        }
        EXPECT_EQ(Integrity(*m.poly), 0);
    }
}

TEST(TriangulateContour, QuadHoleGetsTwoTriangles)
{
    topotest::Mesh m;
    // Cells are numbered row by row with two triangles each, so cell (1,1) is number 1 * 3 + 1 = 4
    // and owns triangles 8 and 9.
    topotest::Grid(m, 3);
    // Remove the two triangles of the middle cell (1,1)-(2,2).
    std::vector<GTriangle1*> doomed = {m.t[2 * (1 * 3 + 1)], m.t[2 * (1 * 3 + 1) + 1]};
    for (GTriangle1* t : doomed)
        m.poly->DeleteTriangle(t);
    for (unsigned long i = 0; i < m.poly->m_Triangles.GetCount(); ++i)
        for (GVertex1* v : m.poly->m_Triangles.GetAt(i)->m_Vertex)
            v->m_Triangle = m.poly->m_Triangles.GetAt(i);
    VtnContTriExtList loop;
    GTriangle1* start = nullptr;
    // Looks for a free edge whose two ends both have coordinates 1 or 2, which only the hole's
    // border offers; edges of the outer border touch 0 or 3.
    for (unsigned long i = 0; i < m.poly->m_Triangles.GetCount() && !start; ++i) {
        GTriangle1* t = m.poly->m_Triangles.GetAt(i);
        for (int e = 0; e < 3; ++e)
            if (!t->m_Neighbour[e] && t->m_Vertex[e]->x > 0.5 && t->m_Vertex[e]->x < 2.5 &&
                t->m_Vertex[e]->y > 0.5 && t->m_Vertex[e]->y < 2.5 && t->m_Vertex[(e + 1) % 3]->x > 0.5 &&
                t->m_Vertex[(e + 1) % 3]->x < 2.5 && t->m_Vertex[(e + 1) % 3]->y > 0.5 &&
                t->m_Vertex[(e + 1) % 3]->y < 2.5)
                start = t;
    }
    ASSERT_NE(start, nullptr);
    CollectLoop(start, loop);
    ASSERT_EQ(loop.GetCount(), 4u);
    EXPECT_EQ(m.poly->TriangulateContour(&loop, nullptr, 0x2D | 0x10, nullptr, 0.0f, nullptr), 0);
    EXPECT_EQ(m.poly->IsClosed(), 0);  // the outer border stays
    // The grid's own border: four sides of three edges.
    EXPECT_EQ(FreeEdges(*m.poly), 12);
    EXPECT_EQ(Integrity(*m.poly), 0);
}

namespace {

// A cell's two triangles as a cavity and the records around it, closing on
// the first vertex; fan flags as given for records 1..4.
struct CellCavity {
    // The records hold plain pointers into this mesh, so the mesh has to live as long as they do.
    topotest::Mesh m;
    std::vector<TriangleRecord*> records;
    TableSimpleOf<TriangleRecord> table;
    GVertex1* centre = nullptr;

    explicit CellCavity(std::array<int, 4> fan)
    {
        topotest::Grid(m, 3);
        GTriangle1* lower = m.t[2 * 4];      // (1,1) (2,1) (2,2)
        GTriangle1* upper = m.t[2 * 4 + 1];  // (1,1) (2,2) (1,2)
        GVertex1* a = m.v[5];
        GVertex1* b = m.v[6];
        GVertex1* c = m.v[10];
        GVertex1* d = m.v[9];
        // Each record stands for the ring edge from its vertex to the next record's vertex, with
        // the cavity triangle inside that edge and the neighbour outside it. The diagonal shared
        // by the two cavity triangles (edge 2 of lower, edge 0 of upper) gets no record.
        auto add = [&](GVertex1* v, int f, GTriangle1* cavity, GTriangle1* outer) {
            TriangleRecord* r = TriangleRecordList::NewRecord();
            r->m_Vertex = v;
            r->m_Fan = f;
            r->m_Object = cavity;
            r->m_OuterTriangle = outer;
            table.RecordNewElm_I(r);
        };
        add(a, 1, lower, lower->m_Neighbour[0]);
        add(b, fan[0], lower, lower->m_Neighbour[1]);
        add(c, fan[1], upper, upper->m_Neighbour[1]);
        add(d, fan[2], upper, upper->m_Neighbour[2]);
        // Repeats the first vertex so that the edge from d has an end. No edge starts here, hence
        // no triangles.
        add(a, fan[3], nullptr, nullptr);
        // Lies inside the cell and on a's side of the line from b to d (1.4 + 1.4 is below 3), so
        // a fan triangle that skips c still faces up.
        centre = new GVertex1(1.4, 1.4, 0.0);
        m.poly->RegisterVertex(centre);
    }
    ~CellCavity()
    {
        // Records come from NewRecord and are handed back one by one here, before the table itself
        // is destroyed.
        for (unsigned long i = 0; i < table.m_Count; ++i)
            TriangleRecordList::FreeRecord(table.GetAt(i));
    }
};

}  // namespace

TEST(FanFillCavity, ReplacesTheCavityByAFan)
{
    CellCavity cav({1, 1, 1, 1});
    GTriangle1 *first = nullptr, *last = nullptr;
    const GVector3 up(0, 0, 1);
    cav.m.poly->FanFillCavity(&cav.table, cav.centre, &first, &last, &up, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    // The two cavity triangles go and each of the four ring edges gets one, making 20.
    EXPECT_EQ(cav.m.poly->m_Triangles.GetCount(), 18u - 2 + 4);
    // The caller closes the fan.
    first->LinkNeighbour(2, last, true, 1);
    EXPECT_EQ(FreeEdges(*cav.m.poly), 12);
    EXPECT_EQ(Integrity(*cav.m.poly), 0);
}

TEST(FanFillCavity, HiddenStretchGoesToTheContourFill)
{
    // Clears the flag of c only, so the stretch from b over c to d cannot be fanned from the
    // centre. The free edge count shows that it was closed all the same.
    CellCavity cav({1, 0, 1, 1});
    GTriangle1 *first = nullptr, *last = nullptr;
    const GVector3 up(0, 0, 1);
    cav.m.poly->FanFillCavity(&cav.table, cav.centre, &first, &last, &up, nullptr);
    first->LinkNeighbour(2, last, true, 1);
    EXPECT_EQ(FreeEdges(*cav.m.poly), 12);
    EXPECT_EQ(Integrity(*cav.m.poly), 0);
}

TEST(FanFillCavity, NoFanRecordRaisesBeforeAnyChange)
{
    // The first record still carries flag 1, as the constructor fixes it, so that flag alone does
    // not prevent the exception.
    CellCavity cav({0, 0, 0, 0});
    GTriangle1 *first = nullptr, *last = nullptr;
    const GVector3 up(0, 0, 1);
    EXPECT_THROW(cav.m.poly->FanFillCavity(&cav.table, cav.centre, &first, &last, &up, nullptr),
                 E_ImpossibleOperation);
    EXPECT_EQ(cav.m.poly->m_Triangles.GetCount(), 18u);
    EXPECT_EQ(FreeEdges(*cav.m.poly), 12);
    EXPECT_EQ(Integrity(*cav.m.poly), 0);
}
