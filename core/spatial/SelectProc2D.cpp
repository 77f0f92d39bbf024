/*
 * Records everything below a quadtree node without testing it, recursing through inner nodes down
 * to the leaves. Elements held by several leaves are passed on each time, so filtering duplicates
 * is left to an AddResult override.
 */
#include "core/spatial/SelectProc2D.h"

void SelectProc2D::CollectNode(VoxOcUtil2D::Node* node, int side, void* collector)
{
    if (!node)
        return;
    switch (node->kind) {
    case VoxOcUtil2D::Inner:
        for (VoxOcUtil2D::Node* child : node->children)
            if (child)
                CollectNode(child, side, collector);
        break;
    case VoxOcUtil2D::ListLeaf: {
        TableSimple& table = node->Table();
        for (unsigned long i = 0; i < table.m_Count; ++i)
            AddResult(table.m_Slots[table.m_Start + i], nullptr, side, collector);
        break;
    }
    case VoxOcUtil2D::SingleLeaf:
        if (node->Element())
            AddResult(node->Element(), nullptr, side, collector);
        break;
    default:
        break;
    }
}
