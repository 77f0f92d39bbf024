#pragma once
// The split of one triangle at a new vertex inside it, shared by the point
// inserters of both meshing sides.
class GTriangle1;
class GPolyhedron;
class GVertex1;

// Makes the three triangles of T around nv into t: t[i] = (nv, V[i],
// V[i + 1]) with its edge 1 linked to Nb[i], T's neighbour across that edge,
// and its edges 0 and 2 to its two siblings. V[i] and nv point at the new
// triangles. Registering them and retiring T stay with the caller, which
// keeps its own search structures up to date.
void SplitTriangleAtVertex(GPolyhedron& mesh, GVertex1* nv, GVertex1* const V[3], GTriangle1* const Nb[3],
                           GTriangle1* t[3]);
