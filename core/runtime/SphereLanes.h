#pragma once
// The circumspheres of several cells at once, one a lane of a GCC vector of
// doubles: Cramer's rule on the bisector planes with the expressions of
// Util1::Sphere4Points, so that each lane rounds exactly as that one-sphere
// code does (a product's operands may swap, nothing else moves). The 3D
// mesher solves the spheres of an insertion's new cells this way.

// The centre (cx, cy, cz) of each lane's sphere through the points
// (x[i], y[i], z[i]), i = 0..3, and the determinant: a lane whose |det| is
// below the null threshold holds four coplanar points and no centre.
template <class V>
struct SphereLanes {
    V cx, cy, cz, det;
};

template <class V>
__attribute__((always_inline)) inline SphereLanes<V> SolveSphereLanes(const V (&x)[4], const V (&y)[4],
                                                                      const V (&z)[4])
{
    V s[4];
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i)
        s[i] = x[i] * x[i] + y[i] * y[i] + z[i] * z[i];
    const V bx = (s[1] - s[0]) / 2.0, by = (s[2] - s[1]) / 2.0, bz = (s[3] - s[2]) / 2.0;
    const V m00 = x[1] - x[0], m01 = y[1] - y[0], m02 = z[1] - z[0];
    const V m10 = x[2] - x[1], m11 = y[2] - y[1], m12 = z[2] - z[1];
    const V m20 = x[3] - x[2], m21 = y[3] - y[2], m22 = z[3] - z[2];
    const V c0 = m11 * m22 - m21 * m12, c1 = m01 * m22 - m21 * m02, c2 = m12 * m01 - m11 * m02;
    const V det = (c0 * m00 - c1 * m10) + c2 * m20;
    const V dx = (c0 * bx - c1 * by) + c2 * bz;
    const V dy = ((by * m22 - bz * m12) * m00 - (m22 * bx - bz * m02) * m10) + (m12 * bx - by * m02) * m20;
    const V dz = ((m11 * bz - m21 * by) * m00 - (bz * m01 - m21 * bx) * m10) + (by * m01 - m11 * bx) * m20;
    return {dx / det, dy / det, dz / det, det};
}
