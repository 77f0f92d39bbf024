#pragma once
// The pairs of triangles an edge collapse joins: the two other neighbours of
// each triangle that disappears (the one at w second), and the two border
// triangles whose free edges become one. A missing member leaves its
// partner's edge free.
#include <vector>

class GTriangle1;

struct CollapsePair {
    struct Side {
        GTriangle1* t;
        long edge;
    };
    GTriangle1* a;
    long edgeA;
    GTriangle1* b;
    long edgeB;
};

class CollapsePairs : public std::vector<CollapsePair> {};
