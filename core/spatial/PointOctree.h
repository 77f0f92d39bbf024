#pragma once
// PointOctree: keeps a set of float points in which no two lie closer than
// a tolerance on every axis. Its root cube doubles towards any point that
// falls outside it; a point is looked for in its own leaf and in the cells
// the tolerance box around it reaches. It holds pointers to the caller's
// points (which must outlive it), or copies when asked, which it deletes
// only when m_OwnsCopies is set.
#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnCoreApi.h"
#include "core/spatial/VoxOcUtil3D.h"

#include <vector>

class GPointSimple;

class VTNCORE_API PointOctree {
public:
    PointOctree() = default;
    ~PointOctree();
    PointOctree(const PointOctree&) = delete;
    PointOctree& operator=(const PointOctree&) = delete;

    // The point that represents p: a held point within the tolerance of p
    // on x, y and z (0: the global absolute accuracy), or the point just
    // stored (p, or a new copy of p when copy is non-zero). inserted (may be
    // null) receives 1 when p was stored, else 0. E_InconsistentValue for a
    // coordinate or a tolerance that is not finite.
    GPointSimple* InsertUnique(GPointSimple* p, double tolerance, long copy = 0, long* inserted = nullptr);
    // From start (null: the root, with its centre and h = edge / 4) towards
    // p: the deepest node reached, with its centre and h (a quarter of its
    // edge) and p's child slot in it; path (may be null) receives every node
    // visited. Null, with the octant code towards p in child, when p lies
    // outside the starting cube.
    VoxOcUtil3D::Node* Descend(const GPointDouble& p, int& child, double& h, GPointDouble& centre,
                               VoxOcUtil3D::Node* start, std::vector<VoxOcUtil3D::Node*>* path) const;
    // Deletes every held point and empties the leaves (the nodes stay).
    void DeleteNodes();
    // DeleteNodes when the octree owns its points, then frees every node.
    void Destroy();

    VoxOcUtil3D::Node* m_Root = nullptr;
    double m_Edge = 0.0;
    unsigned char m_OwnsCopies = 0;
    GPointDouble m_Centre{0.0, 0.0, 0.0};
};
