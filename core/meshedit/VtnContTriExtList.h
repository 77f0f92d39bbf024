#pragma once
// VtnContTriExtList: a closed chain of (vertex, triangle) nodes, the border
// of a hole or of a cavity handed to the triangulation kernels. Circular and
// doubly linked: the head's previous node is the tail. Each node holds the
// vertex where its chain edge starts, the triangle across that edge (outside
// the chain, or null) and the work fields the ear cutting fills: the
// projected point, the 3D edge vector to the next node and the side vector
// (plane normal x edge vector), and a rank that a filler may use to find
// the node's entry in its own tables. Nodes come from a pool.
#include <cstdint>

#include "core/runtime/BlockPool.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/VtnCoreApi.h"

class GTriangle1;
class GVertex1;

struct VTNCORE_API VtnContTriExtNode {
    VTN_BLOCKPOOL_CLASS(VtnContTriExtNode)

    VtnContTriExtNode(GVertex1* vertex, GTriangle1* triangle)
        : m_Vertex(vertex), m_Triangle(triangle), m_Prev(this), m_Next(this), m_Rank(0)
    {
    }

    GVertex1* m_Vertex;
    GTriangle1* m_Triangle;
    VtnContTriExtNode* m_Prev;
    VtnContTriExtNode* m_Next;
    GPointDouble m_Point;  // projected point
    GVector3 m_Edge;       // to the next node's vertex
    GVector3 m_Side;       // plane normal x edge
    uint32_t m_Rank;       // the node's place in a filler's own tables
};

class VTNCORE_API VtnContTriExtList {
public:
    VtnContTriExtList() : m_Count(0), m_Head(nullptr) {}
    ~VtnContTriExtList() { Clear(); }
    VtnContTriExtList(const VtnContTriExtList&) = delete;
    VtnContTriExtList& operator=(const VtnContTriExtList&) = delete;

    // Appends a node after the tail; returns it.
    VtnContTriExtNode* InsertLast(GVertex1* vertex, GTriangle1* triangle);
    // The same node, which becomes the head.
    VtnContTriExtNode* InsertFirst(GVertex1* vertex, GTriangle1* triangle);
    // Unlinks and frees node (a node of this list); the head moves to the
    // next node when it is removed.
    void Remove(VtnContTriExtNode* node);
    // Unlinks node and appends it to other, without freeing it.
    void MoveLastTo(VtnContTriExtNode* node, VtnContTriExtList& other);
    void Clear();
    bool IsEmpty() const { return m_Count == 0; }
    unsigned long GetCount() const { return m_Count; }
    VtnContTriExtNode* GetHead() const { return m_Head; }
    VtnContTriExtNode* GetTail() const { return m_Head ? m_Head->m_Prev : nullptr; }

private:
    void Link(VtnContTriExtNode* node);
    void Unlink(VtnContTriExtNode* node);

    unsigned long m_Count;
    VtnContTriExtNode* m_Head;
};
