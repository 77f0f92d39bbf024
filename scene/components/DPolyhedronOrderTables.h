#pragma once
// The vertex-cache ordering of a mesh component's display tables, run on a
// worker after a first picture drawn from tables not yet ordered (the
// second step of TipsifyOrdering). The ordered tables replace the first
// ones at the component's next drawing; both draw the same picture. The
// ordering reads nothing of the mesh.
#include <atomic>
#include <memory>

#include "core/mesh/VtnGlSet.h"
#include "core/runtime/VtnThreadFunc.h"

class TipsifyOrdering;

// What the worker and the component share.
struct DPolyhedronOrderJob {
    std::atomic<bool> stop{false};      // set by the component
    std::atomic<bool> finished{false};  // the worker is done with the tables
    bool ordered = false;               // the tables are complete (read once finished)
    VtnGlSet tables;                    // written by the worker only until finished
};

class DPolyhedronOrderTables : public VtnThreadFunc {
public:
    DPolyhedronOrderTables(std::unique_ptr<TipsifyOrdering> ordering, std::shared_ptr<DPolyhedronOrderJob> job);
    ~DPolyhedronOrderTables() override;
    void Run() override;

private:
    std::unique_ptr<TipsifyOrdering> m_Ordering;
    std::shared_ptr<DPolyhedronOrderJob> m_Job;
};
