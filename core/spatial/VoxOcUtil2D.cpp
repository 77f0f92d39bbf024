/*
 * Allocates and frees quadtree nodes and runs an exploration's two kinds of worker task. The tasks
 * only borrow the nodes, procedure, collectors and flags handed to them, so these must stay alive
 * until Run has ended.
 */
#include "core/spatial/VoxOcUtil2D.h"

#include "core/spatial/VoxOcExplore.h"

#include "core/spatial/SelectProc2D.h"

VTN_BLOCKPOOL_DEFINE(VoxOcUtil2D::Node, 1024)

VoxOcUtil2D::Node* VoxOcUtil2D::NodeAlloc()
{
    return new Node();
}

void VoxOcUtil2D::NodeFree(Node* node)
{
    delete node;
}

void VoxOcUtil2D::NodeDeleteChildren(Node* node)
{
    if (!node)
        return;
    if (node->kind == Inner) {
        for (Node*& child : node->children) {
            if (!child)
                continue;
            // Goes depth first, since NodeFree leaves the children of a node alone and would lose
            // them.
            NodeDeleteChildren(child);
            NodeFree(child);
            // Nulling the slot leaves the surviving top node a valid empty inner node, without
            // dangling pointers.
            child = nullptr;
        }
    } else if (node->kind == ListLeaf) {
        node->Table().Clear();
    }
}

VoxOcUtil2D::VtnAddInList::VtnAddInList(Node* node, SelectProc2D* proc, int side, void* collector)
    : VtnThreadFunc(0.0f, nullptr), m_Node(node), m_Proc(proc), m_Side(side), m_Collector(collector)
{
}

void VoxOcUtil2D::VtnAddInList::Run()
{
    m_Proc->CollectNode(m_Node, m_Side, m_Collector);
}

VoxOcUtil2D::VtnExplorContent::VtnExplorContent(Node* leaf, SelectProc2D* proc, void* inside, void* outside,
                                                std::atomic<int>* accepted, std::atomic<int>* rejected)
    : VtnThreadFunc(0.0f, nullptr),
      m_Leaf(leaf),
      m_Proc(proc),
      m_Inside(inside),
      m_Outside(outside),
      m_Accepted(accepted),
      m_Rejected(rejected)
{
}

void VoxOcUtil2D::VtnExplorContent::Run()
{
    VoxOcExplore::TestLeafTable(m_Leaf->Table(), m_Proc, m_Inside, m_Outside, m_Accepted, m_Rejected);
}
