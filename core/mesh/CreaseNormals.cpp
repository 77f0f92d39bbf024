#include "core/mesh/CreaseNormals.h"

#include <algorithm>

#include "core/runtime/FloatApprox.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace {

// The vertex-cache form with the three edges side by side in the lanes of
// one register (lane k edge k, lane 3 unused): every lane takes the
// operations of the one-edge-at-a-time form in the same order, each
// rounded to float the same way, so the angles are the same floats. It runs
// once per triangle of every mesh drawn, and its divisions and roots, three
// of each, then cost one each.
void CornerAnglesSideBySide(const GPointDouble& p0, const GPointDouble& p1, const GPointDouble& p2, float angle[3])
{
    const __m128 x = _mm_set_ps(0.0f, static_cast<float>(p0.x - p2.x), static_cast<float>(p2.x - p1.x),
                                static_cast<float>(p1.x - p0.x));
    const __m128 y = _mm_set_ps(0.0f, static_cast<float>(p0.y - p2.y), static_cast<float>(p2.y - p1.y),
                                static_cast<float>(p1.y - p0.y));
    const __m128 z = _mm_set_ps(0.0f, static_cast<float>(p0.z - p2.z), static_cast<float>(p2.z - p1.z),
                                static_cast<float>(p1.z - p0.z));
    auto select = [](__m128 mask, __m128 yes, __m128 no) {
        return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
    };
    // Divided by their lengths unless zero (or not a number).
    const __m128 length =
        _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
    const __m128 nonZero = _mm_cmpgt_ps(length, _mm_setzero_ps());
    const __m128 ux = select(nonZero, _mm_div_ps(x, length), x);
    const __m128 uy = select(nonZero, _mm_div_ps(y, length), y);
    const __m128 uz = select(nonZero, _mm_div_ps(z, length), z);
    // Lane k: the edge arriving at corner k (edge k + 2), against edge k.
    const __m128 ix = _mm_shuffle_ps(ux, ux, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 iy = _mm_shuffle_ps(uy, uy, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 iz = _mm_shuffle_ps(uz, uz, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(ix, ux), _mm_mul_ps(iy, uy)), _mm_mul_ps(iz, uz));
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 minusOne = _mm_set1_ps(-1.0f);
    __m128 c = _mm_xor_ps(dot, _mm_set1_ps(-0.0f));
    // std::clamp: below -1 gives -1, above 1 gives 1, anything else (a
    // not-a-number too) stays.
    c = select(_mm_cmplt_ps(c, minusOne), minusOne, select(_mm_cmplt_ps(one, c), one, c));
    // ApproxAcos, its sum in the order written there.
    const __m128 poly = _mm_sub_ps(
        _mm_add_ps(_mm_sub_ps(_mm_set1_ps(1.5707288f), _mm_mul_ps(_mm_set1_ps(0.2121144f), c)),
                   _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.0742610f), c), c)),
        _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(0.0187293f), c), c), c));
    const __m128 acos = _mm_mul_ps(_mm_sqrt_ps(_mm_sub_ps(one, c)), poly);
    float lanes[4];
    _mm_storeu_ps(lanes, acos);
    angle[1] = lanes[1];
    angle[2] = lanes[2];
    angle[0] = static_cast<float>(M_PI) - angle[1] - angle[2];
}

}  // namespace
#endif

void CornerAngles(const GPointDouble& p0, const GPointDouble& p1, const GPointDouble& p2, float angle[3],
                  CornerAngleForm form)
{
#if defined(__SSE2__)
    if (form == CornerAngleForm::VertexCacheTables) {
        CornerAnglesSideBySide(p0, p1, p2, angle);
        return;
    }
#endif
    const GPointDouble* p[3] = {&p0, &p1, &p2};
    // Edge k runs from corner k to corner k + 1.
    float e[3][3];
    for (int k = 0; k < 3; ++k) {
        const GPointDouble& a = *p[k];
        const GPointDouble& b = *p[(k + 1) % 3];
        e[k][0] = static_cast<float>(b.x - a.x);
        e[k][1] = static_cast<float>(b.y - a.y);
        e[k][2] = static_cast<float>(b.z - a.z);
        if (form == CornerAngleForm::DisplayArrays)
            GVector3::SetNormed(e[k]);
        else
            NormaliseNonZero(e[k]);
    }
    // The angle at corner k lies between the edge arriving there, reversed,
    // and the edge leaving it.
    auto cosAt = [&e](int k) {
        const float* in = e[(k + 2) % 3];
        const float* out = e[k];
        return std::clamp(-(in[0] * out[0] + in[1] * out[1] + in[2] * out[2]), -1.0f, 1.0f);
    };
    if (form == CornerAngleForm::DisplayArrays) {
        angle[1] = ApproxAcosHorner(cosAt(1));
        angle[2] = ApproxAcosHorner(cosAt(2));
    } else {
        angle[1] = ApproxAcos(cosAt(1));
        angle[2] = ApproxAcos(cosAt(2));
    }
    angle[0] = static_cast<float>(M_PI) - angle[1] - angle[2];
}
