/*
 * Keeps one list of changes per owner and replays them later on the records. The constructor fixes
 * the number of lists and publishes the log in a thread-local pointer, which
 * SmoothVertexData::Change reads through Current to choose between noting and applying at once.
 * Apply calls Add and Drop directly, not Change, so a replay while the log is still open does not
 * note its changes again.
 */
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

// Below this many changes the application stays on the calling thread,
// one owner's list after the other.
constexpr std::size_t LeastForWorkers = 4096;

}  // namespace

SmoothRecordLog::SmoothRecordLog()
{
    const unsigned owners =
        VtnThreadFunc::SubmitGain() ? std::min(VtnThreadFunc::GetNbParallel() + 1u, 64u) : 1u;
    try {
        m_Lists.resize(owners);
    } catch (const std::bad_alloc&) {
        throw E_NotEnoughMemory();
    }
    t_Open = this;
}

SmoothRecordLog::~SmoothRecordLog()
{
    // A log opened later on this thread has replaced the pointer; only the log it names may clear
    // it.
    if (t_Open == this)
        t_Open = nullptr;
}

SmoothRecordLog* SmoothRecordLog::Current()
{
    return t_Open;
}

void SmoothRecordLog::NoteGrowing(std::vector<Change>& list, SmoothVertexData* d, GTriangle1* t, GVertex1* w,
                                  bool gain)
{
    try {
        list.push_back(Change{d, t, w, gain});
    } catch (const std::bad_alloc&) {
        throw E_NotEnoughMemory();
    }
}

std::size_t SmoothRecordLog::Size() const
{
    std::size_t n = 0;
    for (const std::vector<Change>& list : m_Lists)
        n += list.size();
    return n;
}

void SmoothRecordLog::Reserve(std::size_t count)
{
    // An owner's share, with room for pages that do not spread evenly.
    const std::size_t owners = m_Lists.size();
    // Half as much again as an even share, plus 64: 8000 changes over 4 owners reserve 2000 + 1000
    // + 64 = 3064 each.
    const std::size_t share = owners == 1 ? count : count / owners + count / (2 * owners) + 64;
    try {
        for (std::vector<Change>& list : m_Lists)
            list.reserve(share);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
}

void SmoothRecordLog::Apply()
{
    const std::size_t n = Size();
    if (n == 0)
        return;
    std::atomic<bool> noMemory{false};
    // Running out of memory becomes a flag here instead of an exception crossing a worker; the
    // rest of that owner's list is skipped.
    auto applyOwned = [&](std::size_t owner) {
        for (const Change& c : m_Lists[owner]) {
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
    if (n < LeastForWorkers || m_Lists.size() == 1) {
        for (std::size_t o = 0; o < m_Lists.size() && !noMemory.load(std::memory_order_relaxed); ++o)
            applyOwned(o);
    } else {
        VtnParallelSlices(m_Lists.size(), [&](std::size_t b, std::size_t e) {
            for (std::size_t o = b; o < e; ++o)
                applyOwned(o);
        }, 1);
    }
    // Emptied after a failure too, before the throw, so a later Apply cannot replay changes
    // already made.
    for (std::vector<Change>& list : m_Lists)
        list.clear();
    if (noMemory.load())
        throw E_NotEnoughMemory();
}
