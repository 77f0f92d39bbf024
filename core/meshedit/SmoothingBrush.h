#pragma once
// SmoothingBrush: one stroke of the smoothing brush. The corners of the
// triangles a mouse move swept are smoothed as GPolyhedron::Smoothing
// smooths selected vertices, found from the swept triangles alone: a stroke
// costs in proportion to the brush, not to the mesh.
#include "core/runtime/VtnCoreApi.h"

class GPolyhedron;
class GTriangle1;
class Thermometer;
template <class T>
class TableSimpleOf;

class VTNCORE_API SmoothingBrush {
public:
    // The corners of swept (triangles of mesh) are selected for the call and
    // deselected after it, also when it throws; the arguments after swept
    // are GPolyhedron::Smoothing's. No other vertex of mesh may be selected:
    // the outcome is then the one Smoothing gives with those corners
    // selected, bit for bit.
    static void Smooth(GPolyhedron& mesh, const TableSimpleOf<GTriangle1>& swept, float weight, unsigned int nbIter,
                       long mode, double maxMove, long reorgBudget, double paralTol, Thermometer* thermo,
                       float angleSmooth, float angleSharp);
};
