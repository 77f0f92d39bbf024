#pragma once
// GContNode: a node of a ring of the surface map that the 3D mesher grows.
// A node stands for the directed edge from its point to the point of the
// next node of its ring; its twin is the node of the ring on the other side
// of that edge, running the other way. Triangle rings embed their three
// nodes; border-ring nodes are pooled records of their own.
#include "core/runtime/BlockPool.h"
#include "core/runtime/VtnCoreApi.h"

class GContour;
class GVoroPoint;

class VTNCORE_API GContNode {
    VTN_BLOCKPOOL_CLASS(GContNode)
public:
    GContNode() : m_Point(nullptr), m_Twin(nullptr), m_Ring(nullptr), m_Next(nullptr), m_Prev(nullptr) {}
    // A border node of point p in ring, inserted after 'after' (or forming a
    // ring of one when null); the point gains a use and the ring's count grows.
    GContNode(GVoroPoint* p, GContour* ring, GContNode* after);
    GContNode(const GContNode&) = delete;
    GContNode& operator=(const GContNode&) = delete;

    // Leaves its border ring (the ring's first node moves on, its count
    // falls) and releases its point.
    void Unlink();
    // Takes a use from the point (deleted when none is left).
    void ReleasePoint();

    GVoroPoint* m_Point;
    GContNode* m_Twin;
    GContour* m_Ring;
    GContNode* m_Next;
    GContNode* m_Prev;
};
