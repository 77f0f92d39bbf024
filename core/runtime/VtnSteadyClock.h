#pragma once
// VtnSteadyClock: the one steady millisecond clock that time budgets and
// timeouts read. Tests replace its source with a fake so that budgeted
// computations repeat exactly on any machine and any number of workers.
#include <cstdint>

#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API VtnSteadyClock {
public:
    typedef int64_t (*Source)();
    // Milliseconds since an arbitrary start, never going back.
    static int64_t NowMs();
    // Replaces the source (null: the system's steady clock again); returns
    // the previous one.
    static Source SetSource(Source source);
};
