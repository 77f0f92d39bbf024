// Start-up and shut-down of the core library.
//
// The block pools come first: each is a function-local static touched by an
// early initialiser, so it exists before any other static object of the
// library allocates and is destroyed after all of them. The trace-log
// registry is created the same way on first use. This object then sets the
// global state every computation relies on, and at unload stops the worker
// pool before the pools release their blocks.
#include "core/runtime/Util1.h"
#include "core/runtime/VtnLibraryVersion.h"
#include "core/runtime/VtnThreadPool.h"
#include "platform/system/VtnVersionBlock.h"

VTN_VERSION_BLOCK(VTNCORE_VERSION_MAJOR, VTNCORE_VERSION_MINOR, VTNCORE_VERSION_PATCH, VTNCORE_VERSION_TWEAK);

namespace {

class VtnCoreLibrary {
public:
    VtnCoreLibrary()
    {
        // Default tolerances, before any geometry runs.
        Util1::AbsoluteAccuracySet(1e-5f);
        Util1::RelativeAccuracySet(1e-12f);
        Util1::RelativeAccuracyFloatSet(1e-5f);
        Util1::NullThresholdSet(1e-100);
        Util1::NullThresholdFloatSet(1e-30f);

        VtnLibraryVersionLoad();

        // 0: one worker per logical processor, at most 8.
        VtnThreadPool::CreateGlobal(0);
    }

    ~VtnCoreLibrary()
    {
        // Joins every worker: no thread may outlive the pools it allocates from.
        VtnThreadPool::DestroyGlobal();
    }

    VtnCoreLibrary(const VtnCoreLibrary&) = delete;
    VtnCoreLibrary& operator=(const VtnCoreLibrary&) = delete;
};

VtnCoreLibrary s_VtnCoreLibrary;

}  // namespace
