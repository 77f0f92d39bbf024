#pragma once
// VtnRecursVoro: scoped override of the calling thread's recursion limit of
// the local Voronoi insertion (6 until a VtnRecursVoro says otherwise); the
// destructor puts the previous limit back. The limit is per thread, so
// meshing runs on several threads never read each other's limits.
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API VtnRecursVoro {
public:
    explicit VtnRecursVoro(unsigned long value);
    ~VtnRecursVoro();
    VtnRecursVoro(const VtnRecursVoro&) = delete;
    VtnRecursVoro& operator=(const VtnRecursVoro&) = delete;

    // The limit as users read it: capped at 6.
    static unsigned long GetLimit();
    // The limit as stored.
    static unsigned long GetRawLimit();
    // The smaller of n and the calling thread's limit.
    static unsigned long Limit(unsigned long n);

private:
    long m_Saved;  // -1: nothing to restore
};
