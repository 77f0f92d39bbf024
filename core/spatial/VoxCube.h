#pragma once
// Cube and square helpers shared by the octrees and quadtrees of the library:
// containment of a point in a cell (with the child index a grown root takes)
// and the squared distance from a point to a cell, the priority of nearest
// searches. Differences are taken in float and bounds are closed, so that
// every index agrees on which cell holds a point lying on a face.
#include "core/runtime/VtnCoreApi.h"

class GPointDouble;

// 1 (code -1) when |p - c| <= h on the three axes; otherwise 0 with code =
// 4 (p.x <= c.x) + 2 (p.y <= c.y) + (p.z <= c.z): the child index of the
// present cell inside a root grown towards p.
VTNCORE_API int VoxCubeContains(const GPointDouble& p, double h, const GPointDouble& c, int* code);
// The same in x and y, code 2 (p.x <= c.x) + (p.y <= c.y).
VTNCORE_API int VoxSquareContains(const GPointDouble& p, double h, const GPointDouble& c, int* code);
// Squared distance from p to the cube of half edge h around c (0 inside).
VTNCORE_API float VoxCubeSquareDist(const GPointDouble& p, float h, const GPointDouble& c);
VTNCORE_API float VoxSquareSquareDist(const GPointDouble& p, float h, const GPointDouble& c);
// VoxCubeSquareDist(p, h, child centre) for each of the eight children of a
// cell centred on c, child i centred at c + (i & 4 ? q : -q, i & 2 ? q : -q,
// i & 1 ? q : -q): the same values, with each axis worked out once.
VTNCORE_API void VoxChildrenSquareDist(const GPointDouble& p, float h, const GPointDouble& c, double q,
                                       float out[8]);
