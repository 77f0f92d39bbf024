#include "core/meshedit/FreeEdgePass.h"

#include <algorithm>
#include <new>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/VtnThreadFunc.h"
#include "core/runtime/VtnThreadPool.h"

namespace {

constexpr unsigned long kChunk = 16384;
// Records asked for this many places ahead of the test: a thread then has
// more reads in flight than the processor's own prefetching gives it
// (about a tenth off the pass on the 15-core virtual machine).
constexpr unsigned long kAhead = 32;

}  // namespace

class FreeEdgePass::Task : public VtnThreadFunc {
public:
    explicit Task(FreeEdgePass& pass) : VtnThreadFunc(0.0f, nullptr), m_Pass(pass) {}
    void Run() override { m_Pass.Claim(); }

private:
    FreeEdgePass& m_Pass;
};

FreeEdgePass::FreeEdgePass(const GPolyhedron& mesh) : m_Mesh(mesh) {}

FreeEdgePass::~FreeEdgePass()
{
    Release();
}

void FreeEdgePass::Claim()
{
    for (std::size_t c = m_Claimed.fetch_add(1, std::memory_order_relaxed); c < m_Chunks;
         c = m_Claimed.fetch_add(1, std::memory_order_relaxed)) {
        try {
            const unsigned long begin = c * kChunk, end = std::min(m_Count, begin + kChunk);
            std::vector<unsigned long>& out = m_Finds[c];
            out.reserve(256);
            // The slots page run by page run, as plain arrays, and the three
            // links tested together: one branch a triangle, and that one
            // almost never taken.
            auto test = [&](unsigned long i, void* const* slot) {
                const GTriangle1* t = static_cast<const GTriangle1*>(*slot);
                if ((t->m_Neighbour[0] == nullptr) | (t->m_Neighbour[1] == nullptr) | (t->m_Neighbour[2] == nullptr))
                    out.push_back(i);
            };
            for (unsigned long i = begin; i < end;) {
                unsigned long run = 0;
                void* const* slot = m_Mesh.m_Triangles.GetSlotRun(i, run);
                const unsigned long last = std::min(end, i + run);
                // The links (bytes 32 to 56) may lie across two lines.
                for (const unsigned long ahead = last > i + kAhead ? last - kAhead : i; i < ahead; ++i, ++slot) {
                    const char* record = static_cast<const char*>(slot[kAhead]);
                    __builtin_prefetch(record + 32);
                    __builtin_prefetch(record + 55);
                    test(i, slot);
                }
                for (; i < last; ++i, ++slot)
                    test(i, slot);
            }
        } catch (const std::bad_alloc&) {
            m_Refused.store(true, std::memory_order_relaxed);
        }
        // Counted even when refused, so that Find never waits for ever.
        if (m_Read.fetch_add(1, std::memory_order_acq_rel) + 1 == m_Chunks)
            m_AllRead.Set();
    }
}

std::vector<unsigned long> FreeEdgePass::Find(unsigned long n)
{
    m_Count = n;
    m_Chunks = (n + kChunk - 1) / kChunk;
    m_Finds.resize(m_Chunks);
    // As many tasks as the worker pool's slices would have: one a worker,
    // the caller being the last reader, and none from a worker (it would
    // wait for tasks queued behind itself).
    const unsigned workers = VtnThreadFunc::SubmitGain() ? VtnThreadFunc::GetNbParallel() : 0;
    const std::size_t tasks = m_Chunks > 1 ? std::min<std::size_t>(workers, m_Chunks - 1) : 0;
    try {
        m_Tasks.reserve(tasks);
        for (std::size_t k = 0; k < tasks; ++k) {
            std::unique_ptr<Task> task(new Task(*this));
            if (task->Submit(0) == 0)
                m_Tasks.push_back(std::move(task));
        }
    } catch (const std::bad_alloc&) {
        // The caller reads whatever no submitted task takes.
    }
    Claim();
    // Only chunks that another thread has claimed are left, each a fraction
    // of a millisecond of reading: spin a little, then sleep until the last
    // one is read (its reader may have lost its processor).
    for (unsigned spin = 0; m_Read.load(std::memory_order_acquire) < m_Chunks; ++spin) {
        if (spin < 4096) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        } else {
            m_AllRead.Wait(-1);
        }
    }
    if (m_Refused.load(std::memory_order_relaxed))
        throw E_NotEnoughMemory();
    std::size_t count = 0;
    for (const auto& f : m_Finds)
        count += f.size();
    std::vector<unsigned long> found;
    found.reserve(count);
    for (const auto& f : m_Finds)
        found.insert(found.end(), f.begin(), f.end());
    return found;
}

void FreeEdgePass::Release()
{
    VtnThreadPool* pool = VtnThreadPool::Global();
    for (auto& task : m_Tasks)
        if (!pool || !pool->Withdraw(task.get()))
            task->Wait(-1, 0);
    m_Tasks.clear();
}
