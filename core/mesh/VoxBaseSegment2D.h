#pragma once
// VoxBaseSegment2D: the quadtree index of planar segments. Here its
// exploration, the quadtree form of VoxOcUtil3D::Explore.
#include "core/mesh/VoxOcUtil3D.h"
#include "core/runtime/VtnCoreApi.h"

class SelectProc2D;
struct SelectHit;

class VTNCORE_API VoxBaseSegment2D {
public:
    // The exploration of a quadtree whose root is root->node2D, with the
    // arguments and results of VoxOcUtil3D::Explore.
    static int Explore(VoxOcUtil3D::Cell* root, SelectProc2D* proc, void* inside, void* outside,
                       SelectHit* bestOut);
};
