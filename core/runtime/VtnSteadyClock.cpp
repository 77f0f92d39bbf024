/*
 * Reads time through one atomic function pointer, so SetSource can swap it while other threads
 * call NowMs; the acquire load pairs with the exchange's release.
 */
#include "core/runtime/VtnSteadyClock.h"

#include <atomic>
#include <chrono>

namespace {

int64_t SystemNow()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::atomic<VtnSteadyClock::Source> s_Source{&SystemNow};

}  // namespace

int64_t VtnSteadyClock::NowMs()
{
    return s_Source.load(std::memory_order_acquire)();
}

VtnSteadyClock::Source VtnSteadyClock::SetSource(Source source)
{
    return s_Source.exchange(source ? source : &SystemNow, std::memory_order_acq_rel);
}
