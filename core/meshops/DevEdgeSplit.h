#pragma once
// DevEdgeSplit: the edge splitting of the deviation-bounded refinement done
// in phases instead of one walk in table order. What each triangle turns
// into (how many of its edges are split, how it is turned, which of its
// split edges it meets first) is read on the workers; running sums give
// every new vertex and triangle its place in the order the walk would have
// made them, and the pool hands them out in that order on the calling
// thread; the workers then build each triangle's pieces, links, edge flags
// and records, and the new elements are registered in order. The mesh ends
// bit for bit as the walk leaves it, before the flips around wide corners.
#include <atomic>

class GPolyhedron;

class DevEdgeSplit {
public:
    // Splits every edge marked on both sides (state 1 or 2 on a record) and
    // returns true; returns false, having changed nothing, when the links
    // around a split triangle are not the plain two-sided ones of a
    // manifold mesh registered in its tables (the walk then runs).
    // E_NotEnoughMemory, with the mesh unchanged, when the pools cannot
    // supply the new elements.
    static bool SplitAll(GPolyhedron& mesh);

    // While false, SplitAll declines at once: lets checks compare it with
    // the walk in turn.
    static std::atomic<bool> s_Allowed;
};
