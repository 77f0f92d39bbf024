#pragma once
// VoxOcUtil2D: the quadtree nodes of the planar indexes, their pool, the node
// operations the index builders call and the worker tasks of the quadtree
// exploration (VoxBaseSegment2D::Explore). A scope: it has no instances.
#include <atomic>
#include <cstdint>

#include "core/runtime/BlockPool.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"
#include "core/runtime/VtnThreadFunc.h"

class SelectProc2D;

class VTNCORE_API VoxOcUtil2D {
public:
    VoxOcUtil2D() = delete;

    // Kinds of a quadtree node.
    enum : uint8_t { Inner = 0, ListLeaf = 1, SingleLeaf = 2 };

    // A quadtree node. The four child slots of an inner node hold, in a leaf,
    // its payload: the table of elements of a list leaf, or the element of a
    // single-element leaf in the first slot. Zero bytes are a valid empty
    // table, so a zero-filled node is an empty inner node and a zero-filled
    // node of kind ListLeaf an empty list leaf.
    class VTNCORE_API Node {
        VTN_BLOCKPOOL_CLASS(VoxOcUtil2D::Node)

    public:
        Node() : children{}, kind(Inner) {}

        union {
            Node* children[4];
            void* slots[4];
        };
        uint8_t kind;

        TableSimple& Table() { return *reinterpret_cast<TableSimple*>(slots); }
        void*& Element() { return slots[0]; }
    };

    // A zero-filled node from the node pool; E_NotEnoughMemory when the pool
    // cannot grow.
    static Node* NodeAlloc();
    // Gives the node back to its pool; its children are not touched.
    static void NodeFree(Node* node);
    // Inner node: frees its four subtrees; list leaf: clears its table. The
    // node itself stays.
    static void NodeDeleteChildren(Node* node);

    // Collects a whole quadtree subtree for an exploration.
    class VTNCORE_API VtnAddInList : public VtnThreadFunc {
    public:
        VtnAddInList(Node* node, SelectProc2D* proc, int side, void* collector);
        void Run() override;

    private:
        Node* m_Node;
        SelectProc2D* m_Proc;
        int m_Side;
        void* m_Collector;
    };

    // Tests the elements of one list leaf for an exploration.
    class VTNCORE_API VtnExplorContent : public VtnThreadFunc {
    public:
        VtnExplorContent(Node* leaf, SelectProc2D* proc, void* inside, void* outside,
                         std::atomic<int>* accepted, std::atomic<int>* rejected);
        void Run() override;

    private:
        Node* m_Leaf;
        SelectProc2D* m_Proc;
        void* m_Inside;
        void* m_Outside;
        std::atomic<int>* m_Accepted;
        std::atomic<int>* m_Rejected;
    };
};
