#pragma once
// VtnThreadQueue: tasks submitted to the pool and awaited together. The
// queue does not own its tasks.
#include "core/runtime/TableSimple.h"
#include "core/runtime/VtnCoreApi.h"
#include "core/runtime/VtnThreadFunc.h"

class VTNCORE_API VtnThreadQueue : public TableSimpleOf<VtnThreadFunc> {
public:
    VtnThreadQueue() = default;

    // Submits the task to the pool and keeps it in the queue; returns the
    // result of VtnThreadFunc::Submit.
    long Submit(VtnThreadFunc* task);
    // 3 when every task is done, 2 when the timeout ran out first, 0 when a
    // task was never submitted, 4 when a task was destroyed. With rethrow,
    // the exception of a failed task is raised again (E_Escape for a
    // cancelled one). A cancelled task cancels every task of the queue that
    // reports into the same parent thermometer.
    long Wait(long timeout, short rethrow);
};
