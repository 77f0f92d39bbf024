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

// A pool with per-thread caches from the start, as the mesh records use:
// its one-thread figures are those of the caches, whatever ran before.
struct CachedPoolHolder {
    BlockPool pool{ObjectSize, 1024};
    CachedPoolHolder() { pool.CacheFromStart(); }
};

BlockPool& CachedPool()
{
    static CachedPoolHolder holder;
    return holder.pool;
}

struct CachedPoolAlloc {
    static void* Alloc() { return CachedPool().Alloc(); }
    static void Free(void* p) { CachedPool().Free(p); }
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

// Random alloc/free on a fragmented pool of small blocks: a million live
// objects in about 8000 blocks of 128, half of them freed at random, then
// 200000 steps that each free a random live object and allocate one.
// Each time the current block fills, the pool chooses the fullest block
// with room as the next current one.
BlockPool& SmallBlockPool()
{
    static BlockPool pool(ObjectSize, 128);
    return pool;
}

struct SmallBlockAlloc {
    static void* Alloc() { return SmallBlockPool().Alloc(); }
    static void Free(void* p) { SmallBlockPool().Free(p); }
};

template <class A>
void RandomChurn(benchmark::State& state)
{
    const std::size_t live = 1000000, steps = 200000;
    std::mt19937 rng(77u);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<void*> objects(live);
        for (void*& p : objects)
            p = A::Alloc();
        std::shuffle(objects.begin(), objects.end(), rng);
        for (std::size_t i = live / 2; i < live; ++i)
            A::Free(objects[i]);
        objects.resize(live / 2);
        state.ResumeTiming();
        for (std::size_t s = 0; s < steps; ++s) {
            void*& slot = objects[rng() % objects.size()];
            A::Free(slot);
            slot = A::Alloc();
        }
        state.PauseTiming();
        for (void* p : objects)
            A::Free(p);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(steps));
}

BENCHMARK(RandomChurn<SmallBlockAlloc>)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(RandomChurn<MallocAlloc>)->Unit(benchmark::kMillisecond)->Iterations(2);

#define VTN_BENCH_THREADS(fn) \
    BENCHMARK(fn)->Threads(1)->Threads(8)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3)

VTN_BENCH_THREADS((AllocThenFree<PoolAlloc, false>));
VTN_BENCH_THREADS((AllocThenFree<SizeClassAlloc, false>));
VTN_BENCH_THREADS((AllocThenFree<MallocAlloc, false>));
VTN_BENCH_THREADS((AllocThenFree<PoolAlloc, true>));
VTN_BENCH_THREADS((AllocThenFree<MallocAlloc, true>));
VTN_BENCH_THREADS((Churn<PoolAlloc>));
VTN_BENCH_THREADS((Churn<CachedPoolAlloc>));
VTN_BENCH_THREADS((Churn<SizeClassAlloc>));
VTN_BENCH_THREADS((Churn<MallocAlloc>));

}  // namespace

BENCHMARK_MAIN();
