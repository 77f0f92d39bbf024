// The walk around a vertex that TriangleAroundVertex makes, for callers that
// act on each triangle as it is met instead of collecting the fan first.
#pragma once

#include "core/mesh/GTriangle1.h"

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
