/*
 * Steps an atomic counter from a seed drawn once, on the first call, and scrambles each value, so
 * threads may call it concurrently without a lock.
 */
#include "scene/document/VtnUniqueId.h"

#include <atomic>
#include <chrono>
#include <random>

namespace {

uint64_t Seed()
{
    std::random_device device;
    const uint64_t high = static_cast<uint64_t>(device()) << 32;
    // The clock varies the start even where random_device yields a fixed sequence.
    const uint64_t now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return (high | device()) ^ now;
}

}  // namespace

uint64_t VtnNewUniqueId()
{
    static std::atomic<uint64_t> state{Seed()};
    // A bijection of the counter: distinct counters give distinct values.
    uint64_t z = state.fetch_add(0x9E3779B97F4A7C15ull) + 0x9E3779B97F4A7C15ull;
    // Xor-shifts and multiplications by odd constants can each be undone modulo 2^64, so no two
    // counters collide.
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
