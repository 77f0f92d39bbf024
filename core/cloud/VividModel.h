#pragma once
// Turning the polygon models of VIVID camera files into meshes, and moving
// the models of a multi-scan file into the common frame of the scans.
#include "core/runtime/TableSimple.h"

struct VividModel;
struct VividScanTransform;
class GPolyhedron;
class Thermometer;

// The meshes of a model (triangles, and a quadrilateral as two), pieces of
// at most minTriangles triangles deleted except the first; null when the
// model's data is not a polygon mesh. Polygon corners whose vertex index
// lies outside the model's vertices are refused: the polygon gives no
// triangle.
TableSimpleOf<GPolyhedron>* VividModelToMeshes(const VividModel& model, long minTriangles, Thermometer* progress);
// Vertices and both positions of the auxiliary records become R (p - t),
// their directions R d.
void VividModelTransform(VividModel& model, const VividScanTransform& transform);
// v := R v, with R row after row.
void VividRotatePoint(float v[3], const float r[9]);
