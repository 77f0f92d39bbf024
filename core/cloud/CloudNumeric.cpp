#include "core/cloud/CloudNumeric.h"

#include <cstdint>
#include <cstring>

int CompareFloatAscending(const void* a, const void* b)
{
    float x, y;
    std::memcpy(&x, a, sizeof x);
    std::memcpy(&y, b, sizeof y);
    if (x < y)
        return -1;
    if (x > y)
        return 1;
    return 0;
}

double PowInt(double x, long n)
{
    // |n| as an unsigned 32-bit number, so that the most negative long works.
    uint32_t m = n < 0 ? static_cast<uint32_t>(0u - static_cast<uint32_t>(n)) : static_cast<uint32_t>(n);
    double r = 1.0, p = x;
    for (;;) {
        if (m & 1u)
            r *= p;
        m >>= 1;
        if (m == 0)
            break;
        p *= p;
    }
    return n >= 0 ? r : 1.0 / r;
}
