#pragma once
// PointOctree: keeps one point of every group of points lying within a
// tolerance of each other on every axis. Built on the vertex-merging octree;
// it stores pointers to the caller's points, which must outlive it.
#include <deque>

#include "core/spatial/VertexOctree.h"
#include "core/runtime/VtnCoreApi.h"

class GPointSimple;

class VTNCORE_API PointOctree {
public:
    PointOctree();
    ~PointOctree();
    PointOctree(const PointOctree&) = delete;
    PointOctree& operator=(const PointOctree&) = delete;

    // The earlier point within the tolerance of p (0: the global absolute
    // accuracy), or p itself once inserted.
    GPointSimple* InsertUnique(GPointSimple* p, double tolerance);
    // Empty the tree; DeleteNodes keeps it usable, Destroy as well (both
    // names are used by callers).
    void DeleteNodes();
    void Destroy() { DeleteNodes(); }

private:
    struct Entry : GPointDouble {
        GPointSimple* source = nullptr;
    };
    VertexOctree m_Tree;
    std::deque<Entry> m_Entries;
};
