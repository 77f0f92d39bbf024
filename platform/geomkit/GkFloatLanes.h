#pragma once
// Four floats worked on lane by lane (GCC's vector extension), for
// evaluations that run several independent sums or searches side by side.
// Each lane's arithmetic is the scalar arithmetic: the same roundings, so
// results match the scalar code's bit for bit.
#include <cstring>

namespace geomkit {

using FloatLanes = float __attribute__((vector_size(16)));

// Four floats from p (any alignment).
inline FloatLanes LoadLanes(const float* p)
{
    FloatLanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace geomkit
