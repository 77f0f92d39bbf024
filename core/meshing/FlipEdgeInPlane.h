#pragma once
// The edge flip of the point insertion along a direction, where the mesh is
// a Delaunay triangulation in the meshing plane apart from the triangles
// of the vertex being inserted.
class GPolyhedron;
class GTriangle1;
class Matrix3x3;

// GPolyhedron::FlipEdgeVoro3D without a cosine limit or search structure,
// whose cavity search does not follow the circle past a triangle that does
// not conflict: an empty circle there holds the circle's part beyond it, so
// that walk finds nothing. Where an earlier insertion stopped at the depth
// limit and left an edge whose circle is not empty, the edge stays for the
// final swap pass instead. 1 when T and a cavity across its edge e were
// replaced by a fan, 0 when nothing changed.
long FlipEdgeInPlane(GPolyhedron& mesh, GTriangle1* T, long e, Matrix3x3* frame, long depth);
