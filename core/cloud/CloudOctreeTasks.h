#pragma once
// The worker tasks of a cloud's parallel octree fill: each InsertCloud fills
// one octree from a range of the cloud's points; MergeOctreePtSimple waits
// for them and merges the partial octrees into the target. Tasks left
// running in the background stay on the cloud's entity queue, where the
// cloud finds them by their class to cancel or await them.
#include <atomic>
#include <vector>

#include "core/runtime/VtnCoreApi.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadQueue.h"

class CloudOctree;
class GCloud;
class TableCluster;

// Gives every leaf of an octree filled with all the points of the store
// (in any order, in parts merged afterwards) the list of points that
// inserting them one by one in the store's order makes, as the fill on one
// thread does; without it the walks, the representatives and everything
// built on them (the meshing) would depend on the number of workers. An
// octree that does not hold exactly the store's points is left as it is.
VTNCORE_API void OrderLeavesAsStored(CloudOctree& octree, const TableCluster& points);
// Diagnostic, process-wide: wall seconds spent in OrderLeavesAsStored since
// the process started, so that a benchmark of the fill can tell its share.
VTNCORE_API double OrderLeavesSeconds();

class VTNCORE_API InsertCloud : public VtnThreadFunc {
public:
    // Points first to last - 1 of the cloud go into the octree; an outer
    // cancel flag (may be null) is watched besides the task's own.
    InsertCloud(CloudOctree& octree, GCloud& cloud, unsigned long first, unsigned long last, const short* cancel);
    void Run() override;

    std::atomic<short> m_Cancel;

private:
    CloudOctree& m_Octree;
    GCloud& m_Cloud;
    unsigned long m_First;
    unsigned long m_Last;
    const short* m_OuterCancel;
};

class VTNCORE_API MergeOctreePtSimple : public VtnThreadFunc {
public:
    // The merged leaves are put in the cloud's order (the order of a fill
    // in one go).
    MergeOctreePtSimple(CloudOctree& target, const TableCluster& points, const short* cancel);
    ~MergeOctreePtSimple() override;
    void Run() override;

    VtnThreadQueue m_Inserts;               // the insertion tasks it waits for
    // Owned. A cancelled merge stops at its next node and leaves them to
    // its destructor, so that whoever gave the fill up may free them
    // elsewhere.
    std::vector<CloudOctree*> m_Partials;
    short m_Cancel;                         // set through std::atomic_ref

private:
    CloudOctree& m_Target;
    const TableCluster& m_Points;
    const short* m_OuterCancel;
};
