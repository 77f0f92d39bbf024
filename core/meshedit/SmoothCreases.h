#pragma once
// The crease refinement of the first smoothing iteration (see
// GPolyhedronSmoothCreases.cpp), called by GPolyhedron::Smoothing with its
// records in place.
#include <unordered_set>
#include <vector>

class GPolyhedron;
class GTriangle1;
class GTriangle1Search;
class GVertex1;
class ThermProgress;

// Splits the edges of the crease band (normals between angleSmooth and
// angleSharp degrees apart) and of the triangles touching it; new vertices
// join records, new triangles taken out of search join outOfSearch.
void RefineSmoothingCreases(GPolyhedron& mesh, float angleSmooth, float angleSharp, std::vector<GVertex1*>& records,
                            GTriangle1Search* search, std::unordered_set<GTriangle1*>& outOfSearch,
                            ThermProgress& progress);
