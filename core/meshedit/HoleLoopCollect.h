#pragma once
// Collecting one free-border loop of a mesh, with the edges met on the way.
// Header-only so that the hole driver's walk stays inline in its loop.
#include <vector>

#include "core/mesh/FanWalk.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/TriangleCorner.h"
#include "core/meshedit/HoleEdgeSet.h"
#include "core/meshedit/VtnContTriExtList.h"
#include "core/runtime/E_Exception.h"

// The loop through the first free edge of start, in the direction of the
// triangles' own edges, appended to loop; visit(t) receives start and every
// triangle that owns a node. Broken links raise E_Topology rather than loop.
// The walk around each node's end vertex v, from the node's triangle to the
// next node's, steps on every triangle of the mesh around v between the two
// border edges: the pair (v, c) of each corner c of those triangles goes to
// fans, so that the 3D filler's edge set needs no second walk. Missing one
// (the walk's first triangle is the easiest to forget, since the steps only
// add the corners a triangle does not share with the one before) would let
// the filler close a corner on an edge the mesh already has. triangles: the
// mesh's count, which bounds each walk.
template <class Visit>
inline void CollectHoleLoop(GTriangle1* start, unsigned long triangles, VtnContTriExtList& loop,
                            std::vector<HoleFanEdge>& fans, Visit&& visit)
{
    const unsigned long bound = 3 * triangles + 3;
    long k = 0;
    while (start->m_Neighbour[k])
        ++k;
    const long startEdge = k;
    GTriangle1* cur = start;
    visit(start);
    for (unsigned long steps = 0;; ++steps) {
        if (steps > bound)
            throw E_Topology();
        loop.InsertLast(cur->m_Vertex[k], cur);
        const long corner = (k + 1) % 3;
        const GVertex1* v = cur->m_Vertex[corner];
        for (const GVertex1* c : cur->m_Vertex)
            if (c != v)
                fans.push_back(HoleFanEdge{v, c});
        const GTriangle1* from = cur;
        GTriangle1* next = nullptr;
        char nextEdge = 0, farCorner = 0;
        // Corners a stepped-on triangle shares with the one before are in.
        if (WalkFanToBorderVisiting(cur, k, corner, triangles + 1, next, nextEdge, farCorner, [&](const GTriangle1* n) {
                for (const GVertex1* c : n->m_Vertex)
                    if (CornerOf(from, c) < 0)
                        fans.push_back(HoleFanEdge{v, c});
                from = n;
            }) < 0)
            throw E_Topology();
        cur = next;
        k = nextEdge;
        if (cur == start && k == startEdge)
            break;
        visit(cur);
    }
}
