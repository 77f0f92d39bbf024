#pragma once
// The normals worker of a cloud component: for each prepared point it
// stores the point's normal (three 16-bit components, the unit normal
// times 32767) into a buffer of its own. It reads the cloud, which must not
// change until the normals are finished; the component stops it through the
// job's flag and waits for it before any change. Once finished, it only
// frees the normal table it made for itself (no longer the cloud's).
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/runtime/VtnThreadFunc.h"
#include "platform/system/VtnEvent.h"

class CloudOctree;
class DCompTree;
class GCloud;

// What the worker and the component share.
struct DCloudNormalsJob {
    // 0 go on; set by the component. A plain short read and written through
    // std::atomic_ref, as the normal-table construction polls it.
    short stop = 0;
    void Stop() { std::atomic_ref<short>(stop).store(2); }
    bool Stopped() const { return std::atomic_ref<const short>(stop).load() != 0; }
    std::atomic<bool> finished{false};   // the buffer is complete
    VtnEvent ready;                      // set with finished
    std::vector<int16_t> normals;        // written by the worker only until finished
    std::atomic<DCompTree*> document{nullptr};  // repainted once finished; cleared by the component
    // Started by the project's read: the first still paint may wait for it
    // once. The component's alone (the worker never reads it).
    bool holdFirstPaint = false;
};

class DCloudDisplayListCreate : public VtnThreadFunc {
public:
    DCloudDisplayListCreate(GCloud& cloud, unsigned long count, float step, std::shared_ptr<DCloudNormalsJob> job);
    ~DCloudDisplayListCreate() override;
    void Run() override;

private:
    void Compute();

    GCloud& m_Cloud;
    unsigned long m_Count;
    float m_Step;
    std::shared_ptr<DCloudNormalsJob> m_Job;
    // The normal table made for the drawing alone, taken from the cloud once
    // the normals are read from it, and freed after they are handed over.
    std::unique_ptr<CloudOctree> m_OwnTable;
};
