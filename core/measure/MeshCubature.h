#pragma once
// MeshCubature: the earthwork volumes between two surfaces seen along one
// direction: how much lies on each side of the other surface (dug out and
// filled in when one surface is to become the other), with a point marking
// each side and a size to draw the markers at.
#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnCoreApi.h"

class GPolyhedron;
class GVector3;
class Thermometer;

class VTNCORE_API MeshCubature {
public:
    enum Result : long {
        Done = 0,
        Closed = 2,          // one surface has no free border
        Failed = 5,          // an exception; its text in the error buffer
        Approximated = 6,    // parts lie outside the other surface's borders,
                             // or a shared contour did not close by fusion
        NotAllVisible = 7    // no direction sees either mesh from one side
    };

    // The volumes between a and b along direction (chosen here when null):
    // lower where the finer surface lies below the coarser one along the
    // direction, upper where it lies above; the axis points below and above
    // both meshes, and a marker size (a tenth of their extent along the
    // direction). The volume over each triangle of the finer surface is the
    // prism down to the coarser one, split into a wedge and its complement
    // where the two cross. When both surfaces share their contour and their
    // fusion closes, the volumes are scaled so that their difference is the
    // enclosed volume. Without an error buffer (200 characters) failures
    // propagate.
    static long Cubature(GPolyhedron& a, GPolyhedron& b, double& lower, double& upper, GPointDouble& lowerPoint,
                         GPointDouble& upperPoint, float& size, Thermometer* progress, char* error,
                         const GVector3* direction);
};
