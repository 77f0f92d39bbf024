// The diagonal swap of two adjacent triangles: the one topological edit that
// orientation repair, flat-triangle repair and remeshing share.
#include <cstdint>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"

namespace {

// The swap tolerance: a new triangle whose two sides at the moved corner are
// this close to parallel (squared sine, single precision) is flat.
bool Parallel(const GVector3& u, const GVector3& w)
{
    GVector3 cross;
    return cross.VectProdParal(u, w, 0.0001f) != 0;
}

} // namespace

// Refuses with 1 for a null triangle or two that are not neighbours, 2 for a flagged shared edge
// or a diagonal that already exists, 3 for a flat result and 4 when the walk around p1 fails.
// These tests come before the first write, so a refused swap changes neither triangle.
long GPolyhedron::SwapDiagonal(GTriangle1* t1, GTriangle1* t2, long flags)
{
    if (!t1 || !t2)
        return 1;
    const long a = t1->GetNeighbourIndex(t2);
    const long b = t2->GetNeighbourIndex(t1);
    if (a < 0 || b < 0)
        return 1;
    if (t1->GetEdgeFlag(static_cast<short>(a)) || t2->GetEdgeFlag(static_cast<short>(b)))
        return 2;

    // Edge i runs from corner i to corner i + 1, so a2 and b2 lie off the shared edge. Both
    // triangles must run the same way round: corner a of t1 is then corner b1 of t2.
    const long a1 = (a + 1) % 3, a2 = (a + 2) % 3;
    const long b1 = (b + 1) % 3, b2 = (b + 2) % 3;
    GVertex1* p1 = t1->m_Vertex[a2];
    GVertex1* p2 = t2->m_Vertex[b2];

    TableSimpleOf<GTriangle1> fan;
    if (t1->TriangleAroundVertex(p1, fan, false, 0) != 0)
        return 4;
    // A third triangle holding both p1 and p2 means an edge already joins them, and the swap would
    // put more than two triangles on it.
    for (unsigned long i = 0; i < fan.m_Count; ++i) {
        const GTriangle1* f = fan.GetAt(i);
        if (f != t1 && f != t2 && (f->m_Vertex[0] == p2 || f->m_Vertex[1] == p2 || f->m_Vertex[2] == p2))
            return 2;
    }

    const GVector3 diagonal = *p1 - *p2;
    if (Parallel(*p2 - *t1->m_Vertex[a], diagonal) || Parallel(*p1 - *t2->m_Vertex[b], diagonal))
        return 3;

    GPolyhedron* mesh = t1->m_Poly;
    GTriangle1Search* search = nullptr;
    if ((flags & 1) && mesh) {
        search = static_cast<GTriangle1Search*>(mesh->OptimStruct(2, 1, nullptr));
        if (search) {
            search->Remove(t1);
            search->Remove(t2);
        }
    }

    GTriangle1* outer1 = t1->m_Neighbour[a1];  // becomes t2's across b
    GTriangle1* outer2 = t2->m_Neighbour[b1];  // becomes t1's across a
    const unsigned short flag1 = t1->GetEdgeFlag(static_cast<short>(a1));
    const unsigned short flag2 = t2->GetEdgeFlag(static_cast<short>(b1));

    // With a = 0 and b = 1, t1 = (A, B, p1) and t2 = (p2, B, A) become (A, p2, p1) and (p2, B,
    // p1); edges a1 and b1 are then the diagonal.
    t1->m_Vertex[a1] = p2;
    t2->m_Vertex[b1] = p1;
    t1->SetEdgeFlag(static_cast<short>(a), flag2);
    t2->SetEdgeFlag(static_cast<short>(b), flag1);
    t1->SetEdgeFlag(static_cast<short>(a1), 0);
    t2->SetEdgeFlag(static_cast<short>(b1), 0);
    // Each of these two vertices has just lost one of the triangles and might still name it as its
    // own.
    t1->m_Vertex[a]->m_Triangle = t1;
    t2->m_Vertex[b]->m_Triangle = t2;

    t1->m_Neighbour[a] = outer2;
    if (outer2)
        for (GTriangle1*& slot : outer2->m_Neighbour)
            if (slot == t2)
                slot = t1;
    t1->m_Neighbour[a1] = t2;
    t2->m_Neighbour[b] = outer1;
    if (outer1)
        for (GTriangle1*& slot : outer1->m_Neighbour)
            if (slot == t1)
                slot = t2;
    t2->m_Neighbour[b1] = t1;

    if (search) {
        search->Insert(t1);
        search->Insert(t2);
    }
    if (mesh) {
        for (GTriangle1* t : {t1, t2}) {
            if ((flags & 2) && mesh->m_NewTriangles)
                mesh->m_NewTriangles->insert(t);
            if ((flags & 4) && mesh->m_ReleasedLinks && t->m_Link)
                mesh->m_ReleasedLinks->insert(t->m_Link);
            // The entry is the table position cast to a pointer, not an address, so the triangle
            // must be in the table.
            if ((flags & 8) && mesh->m_ReleasedPositions && mesh->m_Triangles.IsPresent(t))
                mesh->m_ReleasedPositions->insert(reinterpret_cast<void*>(static_cast<std::uintptr_t>(t->m_Index)));
        }
    }
    return 0;
}
