#include "core/meshedit/SmoothRecordLog.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <stdexcept>

#include "core/meshedit/SmoothVertexData.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/VtnParallelSlices.h"
#include "core/runtime/VtnThreadFunc.h"

namespace {

thread_local SmoothRecordLog* t_Open = nullptr;

// Below this many changes the application stays on the calling thread:
// every owner goes through the whole log.
constexpr std::size_t LeastForWorkers = 4096;

}  // namespace

SmoothRecordLog::SmoothRecordLog()
{
    t_Open = this;
}

SmoothRecordLog::~SmoothRecordLog()
{
    if (t_Open == this)
        t_Open = nullptr;
}

SmoothRecordLog* SmoothRecordLog::Current()
{
    return t_Open;
}

void SmoothRecordLog::NoteGrowing(SmoothVertexData* d, GTriangle1* t, GVertex1* w, bool gain)
{
    try {
        m_Changes.push_back(Change{d, t, w, gain});
    } catch (const std::bad_alloc&) {
        throw E_NotEnoughMemory();
    }
}

void SmoothRecordLog::Reserve(std::size_t count)
{
    try {
        m_Changes.reserve(count);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
}

void SmoothRecordLog::Apply()
{
    const std::size_t n = m_Changes.size();
    if (n == 0)
        return;
    // Each record belongs to one owner, by the page it lies in (so that an
    // owner's records keep to cache lines of its own); every owner goes
    // through the log in order and applies its records' changes.
    const unsigned owners = n >= LeastForWorkers && VtnThreadFunc::SubmitGain()
                                ? std::min(VtnThreadFunc::GetNbParallel() + 1u, 64u)
                                : 1u;
    std::atomic<bool> noMemory{false};
    auto applyOwned = [&](unsigned owner) {
        for (const Change& c : m_Changes) {
            if (owners > 1 && (reinterpret_cast<std::uintptr_t>(c.d) >> 12) % owners != owner)
                continue;
            try {
                if (c.gain)
                    c.d->Add(c.t, c.w);
                else
                    c.d->Drop(c.t, c.w);
            } catch (const E_NotEnoughMemory&) {
                noMemory.store(true, std::memory_order_relaxed);
                return;
            }
        }
    };
    if (owners == 1)
        applyOwned(0);
    else
        VtnParallelSlices(owners, [&](std::size_t b, std::size_t e) {
            for (std::size_t o = b; o < e; ++o)
                applyOwned(static_cast<unsigned>(o));
        }, 1);
    m_Changes.clear();
    if (noMemory.load())
        throw E_NotEnoughMemory();
}
