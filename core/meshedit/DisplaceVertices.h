#pragma once
// The safe displacement of a mesh's vertices, shared by the offsets and the
// stretching operations: the interior vertices whose move would turn a
// triangle over are removed first, then every vertex moves.
#include <functional>

#include "core/runtime/VtnCoreApi.h"

class GPointDouble;
class GPolyhedron;
class GVertex1;
class Thermometer;

// Where a vertex goes: writes the place into out and returns out. It reads
// what the operation stored for the vertex, as a rule on its work pointer.
using DisplacementFunction = std::function<GPointDouble&(GPointDouble& out, const GVertex1& vertex)>;

// Repeats removal passes until no interior vertex would turn a triangle
// over, then moves every vertex to f(vertex). 0 done; 1 when a removal
// raised an exception or a pass could remove none of its candidates (the
// removals made so far stay, no vertex is moved).
VTNCORE_API long DisplaceVerticesSafe(GPolyhedron& mesh, const DisplacementFunction& f, Thermometer* progress);

// The safe offset: a copy of source, offset by distance along its vertex
// normals (border normals smoothed), folding vertices removed. false on
// success with the result swapped into result; true when the displacement
// failed (result untouched).
VTNCORE_API bool OffsetPolySafe(const GPolyhedron& source, GPolyhedron& result, long direction, double distance);
