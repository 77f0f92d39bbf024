#pragma once
// The normals worker of a cloud component: for each prepared point it
// stores the point's normal (three 16-bit components, the unit normal
// times 32767) into a buffer of its own. It reads the cloud, which must not
// change while it runs; the component stops it through the job's flag and
// waits for it before any change.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/runtime/VtnThreadFunc.h"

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
    std::vector<int16_t> normals;        // written by the worker only until finished
    std::atomic<DCompTree*> document{nullptr};  // repainted once finished; cleared by the component
};

class DCloudDisplayListCreate : public VtnThreadFunc {
public:
    DCloudDisplayListCreate(GCloud& cloud, unsigned long count, float step, std::shared_ptr<DCloudNormalsJob> job);
    void Run() override;

private:
    void Compute();

    GCloud& m_Cloud;
    unsigned long m_Count;
    float m_Step;
    std::shared_ptr<DCloudNormalsJob> m_Job;
};
