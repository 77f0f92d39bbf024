#pragma once
// Helpers shared by the hole and cavity fillers: making a filling triangle,
// the two tests on a corner (ear) of a border loop, and the 3D filler's
// entry for a loop whose edge set is ready.
#include <vector>

#include "core/runtime/VtnCoreApi.h"

class GPolyhedron;
class GTriangle1;
class GTriangle1Search;
class GVertex1;
class HoleEdgeSet;
class HoleLoopGrid;
class HolePinches;
class Thermometer;
class VtnContTriExtList;
struct VtnContTriExtNode;

// A new triangle (a, b, c) of mesh, linked to n0, n1, n2 (each dropped when
// it does not run the shared edge the other way), flag bits 4 and 5 set as
// asked by markBits (0x10, 0x20), registered, and inserted in search when
// that is not already the mesh's own structure. The corners are given the
// new triangle as their triangle link. With unregistered, the triangle is
// appended there instead of being registered or inserted: the caller
// registers it later, in the order it wants the mesh's table in.
VTNCORE_API GTriangle1* NewFillTriangle(GPolyhedron& mesh, GVertex1* a, GVertex1* b, GVertex1* c, GTriangle1* n0,
                                        GTriangle1* n1, GTriangle1* n2, unsigned markBits, GTriangle1Search* search,
                                        std::vector<GTriangle1*>* unregistered = nullptr);
// search->Insert / Remove unless search is null or the mesh's own structure
// (which RegisterTriangle and UnregisterTriangle keep already).
VTNCORE_API void SearchInsert(GPolyhedron& mesh, GTriangle1Search* search, GTriangle1* t);
VTNCORE_API void SearchRemove(GPolyhedron& mesh, GTriangle1Search* search, GTriangle1* t);

// 1 when the closing edge of the corner at p (from p's vertex to the vertex
// two nodes further) is not an edge of the mesh yet, 0 when it is. A node
// without a triangle gives 1.
VTNCORE_API long HoleEarDiagonalIsNew(const VtnContTriExtNode* p);
// 1 when the corner at p may be filled: its closing edge is new and no
// other loop vertex gets in its way (inside its angle, or, with a wall
// thickness w > 0 and a circumcircle radius of at least w, closer than
// sqrt(0.8) w to its triangle). With grid (the loop's nodes, kept in step
// with it), only the nodes near the corner are read; with edges (the loop's
// edge set, kept in step too), the closing edge is mostly known new without
// a walk. The answer is the same.
VTNCORE_API long HoleEarIsClear(const VtnContTriExtNode* p, double wall, const HoleLoopGrid* grid = nullptr,
                                const HoleEdgeSet* edges = nullptr);

// GPolyhedron::FillContourPieces with the edge set of the loop as collected
// (or null), which the filler takes over and keeps up to date instead of
// walking every fan again; it serves only while no piece has been filled.
// With pinches (the mesh's border vertices met more than once), a corner
// whose closing edge exists in a fan that the corner's own walk does not
// reach is refused too. With made, the new triangles go there unregistered
// (see NewFillTriangle), the mesh's table is not read, and curvature must
// be 0: so a loop that shares no vertex with the loops other threads fill
// may be filled on a worker while they are.
VTNCORE_API long FillContourPiecesWithEdges(GPolyhedron& mesh, VtnContTriExtList* loop, double wall,
                                            float limitLength, GTriangle1Search* search, char unconditional,
                                            float curvature, Thermometer* progress, HoleEdgeSet* edges,
                                            const HolePinches* pinches = nullptr,
                                            std::vector<GTriangle1*>* made = nullptr);

// The border loop along the free edges of facet that FillOrSmoothHolesFromFacet
// fills, appended to loop; nothing when facet has no free edge. Raises
// E_Topology on broken links and E_PointNotInFacet on a corrupt fan.
VTNCORE_API void CollectFacetLoop(const GPolyhedron& mesh, GTriangle1* facet, VtnContTriExtList& loop);

// After a filler closed a loop: the triangles registered since position
// `before` of the mesh's table are handed to the curvature shaping when
// curvature is non-zero.
VTNCORE_API void ShapeNewTriangles(GPolyhedron& mesh, unsigned long before, float curvature,
                                   GTriangle1Search* search, Thermometer* progress);
