#pragma once
// Runs fn(begin, end) over [0, n) in slices on the worker pool, the calling
// thread taking the first slice and then every slice that no worker has
// started (the workers may be busy with long work of their own, such as a
// search structure built in the background); every slice is done on
// return. fn must not raise. With urgent, the caller vouches that fn waits
// for nothing (no lock another task may hold, no other task): its slices are
// urgent tasks (VtnThreadFunc::m_Urgent), which a worker busy with a search
// structure built in the background runs between the build's steps instead
// of leaving them behind it. Slices hold at least minSlice items, so small
// ranges stay on the calling thread. Called on a worker, the slices run on
// that worker alone unless fromWorker is set: the calling worker never
// waits for a slice no other worker has started, so it cannot wait on
// itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"

template <class Fn>
void VtnParallelSlices(std::size_t n, const Fn& fn, std::size_t minSlice = 16384, bool fromWorker = false,
                       bool urgent = false)
{
    struct Slice : VtnThreadFunc {
        Slice(const Fn& f, std::size_t b, std::size_t e, bool urgent)
            : VtnThreadFunc(0.0f, nullptr), fn(f), begin(b), end(e)
        {
            m_Urgent = urgent ? 1 : 0;
        }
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
            tasks.emplace_back(new Slice(fn, n * s / slices, n * (s + 1) / slices, urgent));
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

// Running sums over n items, in chunks of 65,536 on the workers (each chunk a
// slice of its own): count(b, e) gives
// what items b to e - 1 add, then emit(b, e, sum) walks them again with the
// sum of the items before b. The sum of all items.
template <class Count, class Emit>
uint32_t VtnParallelRunningSums(std::size_t n, const Count& count, const Emit& emit)
{
    const std::size_t chunk = 1 << 16;
    const std::size_t chunks = (n + chunk - 1) / chunk;
    std::vector<uint32_t> base(chunks + 1, 0);
    VtnParallelSlices(chunks, [&](std::size_t b, std::size_t e) {
        for (std::size_t k = b; k < e; ++k)
            base[k + 1] = count(k * chunk, std::min(n, (k + 1) * chunk));
    }, 1);
    for (std::size_t k = 0; k < chunks; ++k)
        base[k + 1] += base[k];
    VtnParallelSlices(chunks, [&](std::size_t b, std::size_t e) {
        for (std::size_t k = b; k < e; ++k)
            emit(k * chunk, std::min(n, (k + 1) * chunk), base[k]);
    }, 1);
    return base[chunks];
}

// Sums of width values over n items, the same on any number of workers:
// fn(b, e, out) adds what items b to e - 1 give to out[0 .. width - 1]
// (zeroed), one call per chunk of 65,536 items, the chunks on the workers;
// the chunks' sums are then added in chunk order in long double into
// sums[0 .. width - 1].
template <class Fn>
void VtnParallelChunkSums(std::size_t n, std::size_t width, const Fn& fn, double* sums)
{
    const std::size_t chunk = 1 << 16;
    const std::size_t chunks = (n + chunk - 1) / chunk;
    std::vector<double> part(chunks * width, 0.0);
    VtnParallelSlices(chunks, [&](std::size_t b, std::size_t e) {
        for (std::size_t k = b; k < e; ++k)
            fn(k * chunk, std::min(n, (k + 1) * chunk), part.data() + k * width);
    }, 1);
    for (std::size_t w = 0; w < width; ++w) {
        long double total = 0.0L;
        for (std::size_t k = 0; k < chunks; ++k)
            total += part[k * width + w];
        sums[w] = static_cast<double>(total);
    }
}

// Sorts v by less on the workers: slices sorted each on its own, then
// merged pairwise round by round. Elements that less leaves equal must be
// alike (keys of their own, such as numbers with an index in their low
// bits), so the result is that of one sort on any number of workers.
template <class T, class Less>
void VtnParallelSort(std::vector<T>& v, const Less& less)
{
    const std::size_t minSlice = 1 << 16;
    const unsigned workers = VtnThreadFunc::SubmitGain() ? VtnThreadFunc::GetNbParallel() : 0;
    const std::size_t parts = std::min<std::size_t>(workers + 1, (v.size() + minSlice - 1) / minSlice);
    if (parts < 2) {
        std::sort(v.begin(), v.end(), less);
        return;
    }
    std::vector<std::size_t> edge(parts + 1);
    for (std::size_t k = 0; k <= parts; ++k)
        edge[k] = v.size() * k / parts;
    VtnParallelSlices(parts, [&](std::size_t b, std::size_t e) {
        for (std::size_t k = b; k < e; ++k)
            std::sort(v.begin() + edge[k], v.begin() + edge[k + 1], less);
    }, 1);
    std::vector<T> other(v.size());
    std::vector<T>* from = &v;
    std::vector<T>* to = &other;
    while (edge.size() > 2) {
        const std::size_t runs = edge.size() - 1;
        VtnParallelSlices((runs + 1) / 2, [&](std::size_t b, std::size_t e) {
            for (std::size_t k = b; k < e; ++k) {
                const std::size_t lo = edge[2 * k], mid = edge[std::min(2 * k + 1, runs)],
                                  hi = edge[std::min(2 * k + 2, runs)];
                std::merge(from->begin() + lo, from->begin() + mid, from->begin() + mid, from->begin() + hi,
                           to->begin() + lo, less);
            }
        }, 1);
        std::vector<std::size_t> next;
        for (std::size_t k = 0; k < edge.size(); k += 2)
            next.push_back(edge[k]);
        if (next.back() != edge.back())
            next.push_back(edge.back());
        edge.swap(next);
        std::swap(from, to);
    }
    if (from != &v)
        v.swap(other);
}

// Sorts v by the high 32 bits of its elements, stably: elements whose high
// halves are equal keep their order. A radix sort of three digits, each
// counted and scattered by slices on the workers in slice order, so the
// result is that of one stable sort on any number of workers.
inline void VtnParallelStableSortHigh32(std::vector<uint64_t>& v)
{
    const std::size_t n = v.size();
    if (n < 2)
        return;
    const unsigned workers = VtnThreadFunc::SubmitGain() ? VtnThreadFunc::GetNbParallel() : 0;
    const std::size_t parts = std::max<std::size_t>(1, std::min<std::size_t>(workers + 1, n >> 16));
    std::vector<std::size_t> edge(parts + 1);
    for (std::size_t p = 0; p <= parts; ++p)
        edge[p] = n * p / parts;
    constexpr std::size_t digits = 2048;
    std::vector<std::size_t> at(parts * digits);
    std::vector<uint64_t> other(n);
    uint64_t* from = v.data();
    uint64_t* to = other.data();
    for (const unsigned shift : {32u, 43u, 54u}) {
        const auto digit = [shift](uint64_t x) { return static_cast<std::size_t>((x >> shift) & (digits - 1)); };
        std::fill(at.begin(), at.end(), 0);
        VtnParallelSlices(parts, [&](std::size_t b, std::size_t e) {
            for (std::size_t p = b; p < e; ++p) {
                std::size_t* count = &at[p * digits];
                for (std::size_t i = edge[p]; i < edge[p + 1]; ++i)
                    ++count[digit(from[i])];
            }
        }, 1);
        // Where each slice writes each digit: the digits in order, and
        // within a digit the slices in order.
        std::size_t running = 0;
        bool single = false;
        for (std::size_t d = 0; d < digits; ++d) {
            const std::size_t start = running;
            for (std::size_t p = 0; p < parts; ++p) {
                const std::size_t c = at[p * digits + d];
                at[p * digits + d] = running;
                running += c;
            }
            single = single || running - start == n;
        }
        if (single)
            continue;
        VtnParallelSlices(parts, [&](std::size_t b, std::size_t e) {
            for (std::size_t p = b; p < e; ++p) {
                std::size_t* place = &at[p * digits];
                for (std::size_t i = edge[p]; i < edge[p + 1]; ++i)
                    to[place[digit(from[i])]++] = from[i];
            }
        }, 1);
        std::swap(from, to);
    }
    if (from != v.data())
        v.swap(other);
}
