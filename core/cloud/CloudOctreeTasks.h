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
    MergeOctreePtSimple(CloudOctree& target, const short* cancel);
    ~MergeOctreePtSimple() override;
    void Run() override;

    VtnThreadQueue m_Inserts;               // the insertion tasks it waits for
    std::vector<CloudOctree*> m_Partials;   // owned
    std::atomic<short> m_Cancel;

private:
    CloudOctree& m_Target;
    const short* m_OuterCancel;
};
