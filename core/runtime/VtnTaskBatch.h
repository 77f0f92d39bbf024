#pragma once
// Runs a batch of tasks on the worker pool: each is submitted (or run in the
// calling thread when the pool refuses it), and every one is waited for
// before any can be freed. A task that ended with an error can only have
// lacked memory, which is raised once all are done.
#include <memory>
#include <vector>

#include "core/runtime/E_Exception.h"
#include "core/runtime/VtnThreadFunc.h"

template <class Task>
void VtnRunTaskBatch(std::vector<std::unique_ptr<Task>>& tasks)
{
    for (auto& task : tasks)
        if (task->Submit(0) != 0)
            task->Run();
    bool failed = false;
    for (auto& task : tasks) {
        task->Wait(-1, 0);
        failed = failed || task->GetReturn() != 0;
    }
    if (failed)
        throw E_NotEnoughMemory();
}
