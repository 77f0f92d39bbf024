#pragma once
// Cube and square helpers shared by the octrees and quadtrees of the library:
// containment of a point in a cell (with the child index a grown root takes)
// and the squared distance from a point to a cell, the priority of nearest
// searches. Differences are taken in float and bounds are closed, so that
// every index agrees on which cell holds a point lying on a face.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
#if defined(__SSE2__)
    // Two lanes an axis (the lower and upper children), the same
    // operations: the difference in doubles rounded to float, then the
    // excess as d - h above h, d + h below -h, else 0 (a difference that is
    // not a number gives 0 too: the maximum and minimum take 0 then).
    const __m128d shift = _mm_set_pd(q, -q);
    const __m128 hh = _mm_set1_ps(h), zero = _mm_setzero_ps();
    auto axis = [&](double pa, double ca) {
        const __m128 d = _mm_cvtpd_ps(_mm_sub_pd(_mm_set1_pd(pa), _mm_add_pd(_mm_set1_pd(ca), shift)));
        const __m128 e = _mm_add_ps(_mm_max_ps(_mm_sub_ps(d, hh), zero), _mm_min_ps(_mm_add_ps(d, hh), zero));
        return _mm_mul_ps(e, e);  // lanes 0 and 1
    };
    const __m128 x = axis(p.x, c.x), y = axis(p.y, c.y), z = axis(p.z, c.z);
    // Summed x, then y, then z, as VoxCubeSquareDist sums them: xy holds
    // x0 + y0, x0 + y1, x1 + y0, x1 + y1.
    const __m128 xy = _mm_add_ps(_mm_shuffle_ps(x, x, 0x50), _mm_shuffle_ps(y, y, 0x44));
    const __m128 zz = _mm_shuffle_ps(z, z, 0x44);
    _mm_storeu_ps(out, _mm_add_ps(_mm_shuffle_ps(xy, xy, 0x50), zz));
    _mm_storeu_ps(out + 4, _mm_add_ps(_mm_shuffle_ps(xy, xy, 0xFA), zz));
#else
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
#endif
}
