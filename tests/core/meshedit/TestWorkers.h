#pragma once
// Running a piece of a test with the worker pool at a given size.
#include "core/runtime/VtnThreadFunc.h"

namespace meshedit_test {

// Runs f with the pool at the given worker count, then puts the count back.
template <class F>
void WithWorkers(unsigned char workers, const F& f)
{
    const unsigned int before = VtnThreadFunc::GetNbParallel();
    VtnThreadFunc::SetNbParallel(workers);
    f();
    VtnThreadFunc::SetNbParallel(static_cast<unsigned char>(before));
}

}  // namespace meshedit_test
