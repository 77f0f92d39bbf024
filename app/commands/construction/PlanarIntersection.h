#pragma once
// The planar intersection commands: where the planes of two or three
// selected planar polylines meet (a plane and a two-point line give a point,
// two planes a segment covering both polylines, three planes a point),
// added at once as one undoable component named "Intersection". The toolbar
// form runs the intersection of two meshes when no 2 or 3 polylines are
// selected.
class DComp;
class DCompTree;

// The inserted component, or null when nothing could be computed (told).
DComp* OnPlanarIntersection(DCompTree& doc);
// 2 or 3 polylines: the planar intersection; otherwise the mesh one.
DComp* OnIntersectPlanarOrMeshes(DCompTree& doc);
