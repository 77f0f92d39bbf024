#pragma once
// Runs fn(begin, end) over [0, n) in slices on the worker pool, the calling
// thread taking the first slice and then every slice that no worker has
// started (the workers may be busy with long work of their own, such as a
// search structure built in the background); every slice is done on
// return. fn must not raise. Slices hold at least minSlice items, so small
// ranges stay on the calling thread. Called on a worker, the slices run on
// that worker alone unless fromWorker is set: the calling worker never
// waits for a slice no other worker has started, so it cannot wait on
// itself.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"

template <class Fn>
void VtnParallelSlices(std::size_t n, const Fn& fn, std::size_t minSlice = 16384, bool fromWorker = false)
{
    struct Slice : VtnThreadFunc {
        Slice(const Fn& f, std::size_t b, std::size_t e) : VtnThreadFunc(0.0f, nullptr), fn(f), begin(b), end(e) {}
        void Run() override { fn(begin, end); }
        const Fn& fn;
        std::size_t begin, end;
        bool submitted = false;
    };
    VtnThreadPool* pool = VtnThreadPool::Global();
    const bool nested = fromWorker && pool && pool->IsWorkerThread() && VtnThreadFunc::GetNbParallel() > 1;
    const unsigned workers = VtnThreadFunc::SubmitGain() || nested ? VtnThreadFunc::GetNbParallel() : 0;
    const std::size_t slices =
        workers > 0 ? std::min<std::size_t>(workers + 1, (n + minSlice - 1) / std::max<std::size_t>(minSlice, 1)) : 1;
    std::vector<std::unique_ptr<Slice>> tasks;
    try {
        tasks.reserve(slices > 1 ? slices - 1 : 0);
        for (std::size_t s = 1; s < slices; ++s)
            tasks.emplace_back(new Slice(fn, n * s / slices, n * (s + 1) / slices));
    } catch (const std::bad_alloc&) {
        tasks.clear();
    }
    if (tasks.empty()) {
        fn(0, n);
        return;
    }
    for (auto& t : tasks) {
        t->submitted = (nested ? pool->Enqueue(t.get()) : t->Submit(0)) == 0;
        if (!t->submitted)
            t->Run();
    }
    fn(0, n / slices);
    for (auto& t : tasks) {
        if (!t->submitted)
            continue;
        if (pool && pool->Withdraw(t.get()))
            t->Run();
        else
            t->Wait(-1, 0);
    }
}
