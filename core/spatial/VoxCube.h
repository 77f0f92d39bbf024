#pragma once
// Cube and square helpers shared by the octrees and quadtrees of the library:
// containment of a point in a cell (with the child index a grown root takes)
// and the squared distance from a point to a cell, the priority of nearest
// searches. Differences are taken in float and bounds are closed, so that
// every index agrees on which cell holds a point lying on a face.
#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnCoreApi.h"

// 1 (code -1) when |p - c| <= h on the three axes; otherwise 0 with code =
// 4 (p.x <= c.x) + 2 (p.y <= c.y) + (p.z <= c.z): the child index of the
// present cell inside a root grown towards p.
VTNCORE_API int VoxCubeContains(const GPointDouble& p, double h, const GPointDouble& c, int* code);
// The same in x and y, code 2 (p.x <= c.x) + (p.y <= c.y).
VTNCORE_API int VoxSquareContains(const GPointDouble& p, double h, const GPointDouble& c, int* code);
// Squared distance from p to the cube of half edge h around c (0 inside).
VTNCORE_API float VoxCubeSquareDist(const GPointDouble& p, float h, const GPointDouble& c);
VTNCORE_API float VoxSquareSquareDist(const GPointDouble& p, float h, const GPointDouble& c);

// How far p lies beyond [c - h, c + h] on one axis, signed, in float: the
// axis term of VoxCubeSquareDist.
inline float VoxAxisExcess(double p, double c, float h)
{
    const float d = static_cast<float>(p - c);
    if (d > h)
        return d - h;
    if (d < -h)
        return d + h;
    return 0.0f;
}

// VoxCubeSquareDist(p, h, child centre) for each of the eight children of a
// cell centred on c, child i centred at c + (i & 4 ? q : -q, i & 2 ? q : -q,
// i & 1 ? q : -q): the same values, with each axis worked out once. Inline:
// the nearest searches call it for every cell they open.
[[gnu::always_inline]] inline void VoxChildrenSquareDist(const GPointDouble& p, float h, const GPointDouble& c,
                                                         double q, float out[8])
{
    float x[2] = {VoxAxisExcess(p.x, c.x - q, h), VoxAxisExcess(p.x, c.x + q, h)};
    float y[2] = {VoxAxisExcess(p.y, c.y - q, h), VoxAxisExcess(p.y, c.y + q, h)};
    float z[2] = {VoxAxisExcess(p.z, c.z - q, h), VoxAxisExcess(p.z, c.z + q, h)};
    for (int k = 0; k < 2; ++k) {
        x[k] *= x[k];
        y[k] *= y[k];
        z[k] *= z[k];
    }
    // Summed x, then y, then z, as VoxCubeSquareDist sums them.
    const float xy[4] = {x[0] + y[0], x[0] + y[1], x[1] + y[0], x[1] + y[1]};
    out[0] = xy[0] + z[0];
    out[1] = xy[0] + z[1];
    out[2] = xy[1] + z[0];
    out[3] = xy[1] + z[1];
    out[4] = xy[2] + z[0];
    out[5] = xy[2] + z[1];
    out[6] = xy[3] + z[0];
    out[7] = xy[3] + z[1];
}
