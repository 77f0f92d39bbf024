#pragma once
// SolidCheck: whether closed meshes bound a solid, and on which side: each
// mesh's closedness (IsClosed) and the sign of its volume (GetVolume), for
// several meshes at once, in one round of slices on the worker pool.
#include <cstddef>

#include "core/runtime/VtnCoreApi.h"

class GPolyhedron;

class VTNCORE_API SolidCheck {
public:
    struct Result {
        bool closed = false;
        // Of a closed mesh, GetVolume's value, or a value within its
        // rounding of GetVolume's (the slices add their terms in another
        // order) that has its sign and stays nonzero as a float exactly when
        // it does; 0 for a mesh that is not closed.
        double volume = 0.0;
    };

    // results[k] for meshes[k]; the meshes are only read.
    static void Run(const GPolyhedron* const* meshes, std::size_t count, Result* results);

private:
    // Raises std::bad_alloc when its slices find no memory (Run then checks
    // one mesh after the other).
    static void RunOnWorkers(const GPolyhedron* const* meshes, std::size_t count, Result* results);
};
