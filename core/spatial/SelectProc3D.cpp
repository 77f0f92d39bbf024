/*
 * Walks an octree subtree depth first and hands its elements to AddResult, passing side and
 * collector through unchanged. A null node, a single-element leaf without an element, or a node of
 * another kind contributes nothing and raises no error.
 */
#include "core/spatial/SelectProc3D.h"

void SelectProc3D::CollectNode(VoxOcUtil3D::Node* node, int side, void* collector)
{
    if (!node)
        return;
    switch (node->kind) {
    case VoxOcUtil3D::Inner:
        for (VoxOcUtil3D::Node* child : node->children)
            if (child)
                CollectNode(child, side, collector);
        break;
    case VoxOcUtil3D::TwoTableLeaf:
    case VoxOcUtil3D::ListLeaf: {
        TableSimple& table = node->TableB();
        for (unsigned long i = 0; i < table.m_Count; ++i)
            AddResult(table.m_Slots[table.m_Start + i], nullptr, side, collector);
        break;
    }
    case VoxOcUtil3D::SingleLeaf:
        if (node->Element())
            AddResult(node->Element(), nullptr, side, collector);
        break;
    default:
        break;
    }
}
