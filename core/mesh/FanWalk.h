// The walks around a vertex that TriangleAroundVertex and WalkFanToBorder
// make, for callers that act on each triangle as it is met instead of
// collecting the fan first.
#pragma once

#include "core/mesh/GTriangle1.h"
#include "core/mesh/TriangleCorner.h"

// Walks the triangles around v from t: across t's edge a at v first, then,
// after a free edge, from t the other way round; the walk ends back at t or
// at the second free edge. step(n, exit) receives each triangle met and the
// edge it is left by (negative when its links do not go on around v); it
// answers whether to go on.
template <class Step>
inline void WalkAroundVertex(GTriangle1* t, const GVertex1* v, long a, Step&& step)
{
    bool second = false;
    const GTriangle1* from = t;
    GTriangle1* n = t->m_Neighbour[a];
    for (;;) {
        if (n == t)
            return;
        if (!n) {
            if (second)
                return;
            second = true;
            from = t;
            n = t->m_Neighbour[t->EdgeAtVertex(v, a)];
            continue;
        }
        const long exit = n->OtherEdgeAtVertex(v, from);
        if (!step(n, exit))
            return;
        from = n;
        n = n->m_Neighbour[exit];
    }
}

// The walk of GTriangle1::WalkFanToBorder, for callers that look at each
// triangle on the way: from t's edge `edge` at corner `corner`, around that
// corner's vertex to the next free edge. enter(n) receives every triangle
// stepped into after t. The far corner of the free edge reached (with the
// triangle and the edge in the outputs), or -1 when the links are broken:
// no free edge within `bound` steps, or a link not given back.
template <class Enter>
inline long WalkFanToBorderVisiting(GTriangle1* t, long edge, long corner, unsigned long bound,
                                    GTriangle1*& outTriangle, char& outEdge, char& outCorner, Enter&& enter)
{
    if (corner < 0 || corner > 2)
        return -1;
    const GVertex1* v = t->m_Vertex[corner];
    GTriangle1* cur = t;
    long a = edge, i = corner;
    for (unsigned long steps = 0;; ++steps) {
        const long idx = GTriangle1::EdgeOtherAtCorner(a, i);
        if (idx < 0)
            return -1;
        GTriangle1* n = cur->m_Neighbour[idx];
        if (n == nullptr) {
            const long far = GTriangle1::EdgeOtherEnd(idx, i);
            outTriangle = cur;
            outEdge = static_cast<char>(idx);
            outCorner = static_cast<char>(far);
            return far;
        }
        if (steps >= bound)
            return -1;
        a = n->GetNeighbourIndex(cur);
        i = CornerOf(n, v);
        if (a < 0 || i < 0)
            return -1;
        enter(n);
        cur = n;
    }
}
