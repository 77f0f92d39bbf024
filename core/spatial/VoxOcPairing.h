#pragma once
// VoxOcPairing: the pairing of the overlapping cells of two octrees (each
// leaf cell of the first with the smallest cell of the second that covers
// the part of it near that leaf), with a test of the caller's that drops a
// cell of the first tree together with its subtree. A scope: it has no
// instances.
#include "core/runtime/VtnCoreApi.h"
#include "core/spatial/VoxOcUtil3D.h"

class GVector3;
class TableCluster;

class VTNCORE_API VoxOcPairing {
public:
    VoxOcPairing() = delete;

    using Cell = VoxOcUtil3D::Cell;
    using CellPair = VoxOcUtil3D::CellPair;
    // Asked about every pair on the way down, an inner cell of the first
    // tree with its cover as much as a leaf: true drops the pair and, for an
    // inner cell, every pair below it. It must then hold for every cell
    // inside one it held for, or the pairs of those cells are lost.
    using Skip = bool (*)(const CellPair& pair, const void* context);

    // The pairs of VoxOcUtil3D::IntersectOctrees (cells overlap when on each
    // axis |(centre b + offset) - centre a| < edge a / 2 + edge b / 2 +
    // tolerance), less those skip drops (none when skip is null), in the
    // same order: a new TableCluster of CellPair, or null when no pair is
    // left.
    static TableCluster* Pairs(Cell* a, Cell* b, const GVector3* offset, float tolerance, Skip skip,
                               const void* context);
};
