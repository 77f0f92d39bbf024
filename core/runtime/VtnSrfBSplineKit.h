#pragma once
// Shared by the sources of the B-spline wrappers (never by their headers,
// which keep the geometry kit out of the library's interface): the point
// layout that lets control arrays go to the kit as they are, and the
// mapping of the kit's refusals onto the library's exceptions.
#include <cstddef>
#include <stdexcept>
#include <type_traits>

#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GPointSimple.h"

// The kit reads and writes points as three consecutive Reals.
static_assert(std::is_standard_layout_v<GPointDouble> && sizeof(GPointDouble) == 3 * sizeof(double) &&
                  offsetof(GPointDouble, x) == 0 && offsetof(GPointDouble, y) == sizeof(double) &&
                  offsetof(GPointDouble, z) == 2 * sizeof(double),
              "GPointDouble must be laid out as three consecutive doubles");
static_assert(std::is_standard_layout_v<GPointSimple> && sizeof(GPointSimple) == 3 * sizeof(float) &&
                  offsetof(GPointSimple, x) == 0 && offsetof(GPointSimple, y) == sizeof(float) &&
                  offsetof(GPointSimple, z) == 2 * sizeof(float),
              "GPointSimple must be laid out as three consecutive floats");

namespace VtnSrfBSplineKit {

inline const double* Coordinates(const GPointDouble* points)
{
    return reinterpret_cast<const double*>(points);
}

// Runs a kit operation: bad counts, degrees or indices raise
// E_InconsistentValue, a fit that cannot be solved E_ImpossibleOperation;
// an allocation failure passes as it is.
template <typename Operation>
auto Run(Operation&& operation) -> decltype(operation())
{
    try {
        return operation();
    } catch (const std::logic_error&) {
        throw E_InconsistentValue();
    } catch (const std::runtime_error&) {
        throw E_ImpossibleOperation();
    }
}

}  // namespace VtnSrfBSplineKit
