// Block pools against glibc malloc/free: 10 million small objects allocated
// and freed per iteration, shared out among 1 or 8 threads, which all use one
// pool (one lock) while malloc has per-thread arenas.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <numeric>
#include <random>
#include <vector>

#include "core/runtime/BlockPool.h"

namespace {

const long TotalObjects = 10000000;
const unsigned ObjectSize = 24;  // a point of three doubles

BlockPool& SharedPool()
{
    static BlockPool pool(ObjectSize, 1024);
    return pool;
}

struct PoolAlloc {
    static void* Alloc() { return SharedPool().Alloc(); }
    static void Free(void* p) { SharedPool().Free(p); }
};

struct SizeClassAlloc {
    static void* Alloc() { return BlockPoolAlloc(ObjectSize); }
    static void Free(void* p) { BlockPoolFree(ObjectSize, p); }
};

struct MallocAlloc {
    static void* Alloc() { return std::malloc(ObjectSize); }
    static void Free(void* p) { std::free(p); }
};

// Allocates this thread's share, touches each object, frees them in
// allocation order (shuffled = false) or in a random order.
template <class A, bool shuffled>
void AllocThenFree(benchmark::State& state)
{
    const long n = TotalObjects / state.threads();
    std::vector<void*> live(static_cast<size_t>(n));
    std::vector<long> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0L);
    if (shuffled)
        std::shuffle(order.begin(), order.end(), std::mt19937(1234u + state.thread_index()));
    for (auto _ : state) {
        for (long i = 0; i < n; ++i) {
            void* p = A::Alloc();
            *static_cast<long*>(p) = i;
            live[static_cast<size_t>(i)] = p;
        }
        for (long i = 0; i < n; ++i)
            A::Free(live[static_cast<size_t>(shuffled ? order[static_cast<size_t>(i)] : i)]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Short-lived objects: a small working set allocated and freed over and over.
template <class A>
void Churn(benchmark::State& state)
{
    const long n = TotalObjects / state.threads();
    void* ring[64] = {};
    for (auto _ : state) {
        for (long i = 0; i < n; ++i) {
            void*& slot = ring[i & 63];
            if (slot)
                A::Free(slot);
            slot = A::Alloc();
            *static_cast<long*>(slot) = i;
        }
        for (void*& slot : ring) {
            A::Free(slot);
            slot = nullptr;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

#define VTN_BENCH_THREADS(fn) \
    BENCHMARK(fn)->Threads(1)->Threads(8)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3)

VTN_BENCH_THREADS((AllocThenFree<PoolAlloc, false>));
VTN_BENCH_THREADS((AllocThenFree<SizeClassAlloc, false>));
VTN_BENCH_THREADS((AllocThenFree<MallocAlloc, false>));
VTN_BENCH_THREADS((AllocThenFree<PoolAlloc, true>));
VTN_BENCH_THREADS((AllocThenFree<MallocAlloc, true>));
VTN_BENCH_THREADS((Churn<PoolAlloc>));
VTN_BENCH_THREADS((Churn<MallocAlloc>));

}  // namespace

BENCHMARK_MAIN();
