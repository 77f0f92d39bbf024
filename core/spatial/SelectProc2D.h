#pragma once
// SelectProc2D: the base of every quadtree selection procedure, the partner
// of VoxBaseSegment2D::Explore. The cells it tests carry quadtree nodes.
#include "core/spatial/SelectProc.h"
#include "core/spatial/VoxOcUtil2D.h"
#include "core/spatial/VoxOcUtil3D.h"
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API SelectProc2D : public virtual SelectProc {
public:
    SelectProc2D() = default;
    ~SelectProc2D() override = default;

    // The codes of SelectProc3D::TestCell; the cell's node is node2D.
    virtual int TestCell(VoxOcUtil3D::Cell* cell) = 0;
    // The codes of SelectProc3D::TestElement.
    virtual int TestElement(void* element, SelectHit* best) = 0;
    // Calls AddResult (element, null, side, collector) for every element
    // below the node: children in index order, the table of list leaves in
    // table order, the element of single-element leaves.
    virtual void CollectNode(VoxOcUtil2D::Node* node, int side, void* collector);
};
