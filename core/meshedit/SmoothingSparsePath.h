#pragma once
// SmoothingSparsePath: when a smoothing call selects few vertices of a large
// mesh (the smoothing brush marks a few dozen at a mouse move), the call
// works from the fans of the selected vertices alone instead of walking the
// whole mesh's tables at each stage. The outcome is the same, bit for bit.
#include <atomic>

#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API SmoothingSparsePath {
public:
    // At most one vertex in this many selected: below that share the set-up
    // and release passes over the whole tables cost more than the smoothing.
    static constexpr unsigned long kShare = 16;

    // Whether a call with selected of vertices selected takes the sparse
    // path (when its fans allow it).
    static bool Chosen(unsigned long selected, unsigned long vertices)
    {
        return Enabled() && selected > 0 && selected <= vertices / kShare;
    }
    // On by default; off makes every call walk the whole mesh (to compare).
    static bool Enabled();
    static void SetEnabled(bool on);
    // The calls that took the sparse path since the program started.
    static unsigned long Taken();
    static void NoteTaken();

private:
    static std::atomic<bool> s_Enabled;
    static std::atomic<unsigned long> s_Taken;
};
