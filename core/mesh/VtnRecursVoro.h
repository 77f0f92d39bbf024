#pragma once
// VtnRecursVoro: scoped setter of the library-wide recursion limit of the
// local Voronoi insertion (6 at library start); the destructor puts the
// previous limit back.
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

private:
    long m_Saved;  // -1: nothing to restore
};
