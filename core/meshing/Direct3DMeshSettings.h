#pragma once
// Direct3DMeshSettings: the numbers a 3D meshing run derives from its cloud
// and arguments before it offers any point: the shift to origin-relative
// coordinates, the sampling size and rule, the deviation rule, and the
// enclosing box of the Delaunay cells with its radius bound.
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/VtnCoreApi.h"

class GCloudHeader;

struct VTNCORE_API Direct3DMeshSettings {
    GVector3 shift;        // added to every world point taken from the cloud
    double size;           // sampling size
    bool allPoints;        // every cloud point is offered
    double spacing2;       // squared spacing below which a point is refused
    double minFace2;       // squared half deviation
    GPointDouble lower;    // grown box, origin-relative
    GPointDouble upper;
    double radius2;        // squared radius bound of the cells

    // E_InconsistentValue when the cloud's box is not finite or empty.
    static Direct3DMeshSettings Compute(const GCloudHeader& header, float deviation, float tolerance, double size);
};
