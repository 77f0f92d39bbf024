#pragma once
// SelectProc3D: the base of every octree selection procedure, the partner
// of VoxOcUtil3D::Explore.
#include "core/spatial/SelectProc.h"
#include "core/spatial/VoxOcUtil3D.h"
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API SelectProc3D : public virtual SelectProc {
public:
    SelectProc3D() = default;
    ~SelectProc3D() override = default;

    // Classifies a cell and may write its priority: 0 explore it, 3 all of it
    // inside, 4 all of it outside, 1 or 2 stop the exploration with that
    // code; any other value skips the cell.
    virtual int TestCell(VoxOcUtil3D::Cell* cell) = 0;
    // Classifies one element and may update the best hit (null in tasks):
    // 1 found and stop, 2 stop without result, 3 inside, 4 outside; any
    // other value ignores the element.
    virtual int TestElement(void* element, SelectHit* best) = 0;
    // Calls AddResult (element, null, side, collector) for every element
    // below the node: children in index order, table B of two-table and list
    // leaves in table order, the element of single-element leaves.
    virtual void CollectNode(VoxOcUtil3D::Node* node, int side, void* collector);
};
