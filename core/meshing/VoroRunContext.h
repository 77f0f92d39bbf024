#pragma once
// VoroRunContext: the values one meshing run reads while it builds, carried
// down the calls instead of read from library-wide words, so that runs on
// several threads never see each other's limits. A run takes its copy when
// it starts; the library-wide tolerances are only its defaults.
#include <cstdint>

#include "core/runtime/VtnCoreApi.h"

struct VTNCORE_API VoroRunContext {
    // Squared largest edge of the triangles built; 1e38 for no limit.
    double sizeLimit2 = 1e38;
    // Depth limit of the recursive point insertions.
    unsigned long recursionLimit = 6;
    // Absolute accuracy: two points closer than this on every axis are one.
    double accuracy = 1e-5;
    // Below this a plane distance counts as zero.
    double nullThreshold = 1e-100;
    // About how many points the run will insert, 0 when not known: a small
    // run keeps its cells and locator nodes on pages its size, not on
    // pages of 2 MiB each (the peak memory of a small scan).
    unsigned long expectedPoints = 0;

    // Direction meshing: the insertion-order generator (reset to its seed
    // before each permutation, see VtnShuffle).
    uint32_t shuffleState = 125698458u;
    // A cut along constraint lines run again: 0 the first run, in the fixed
    // order; each further round inserts the lines' points in another fixed
    // order (see VtnShuffle::Permutation).
    unsigned orderRound = 0;

    // What the run reports back: 1 when a cut along constraint lines left
    // some segment unmade (the regions on its two sides then meet), else 0.
    long constraintResult = 0;

    // The library's current tolerances and the calling thread's recursion
    // limit.
    static VoroRunContext FromLibrary();
};
