#pragma once
// The repair of a mesh read with neighbour links that fail the integrity
// check: its triangles are rebuilt as a soup, and the pieces found take the
// place of the mesh read.
class GPolyhedron;
class Thermometer;

// Returns the repaired mesh (mesh itself or a new object that replaces it;
// mesh is then freed). The pieces of a mesh that falls apart are gathered
// as a compound in one mesh.
GPolyhedron* RebuildLinksThroughSoup(GPolyhedron* mesh, Thermometer* progress);
