// Matrix3x4::InitBestAlign: least-squares fit of a transform to paired
// points. The rigid fit is the closed-form unit-quaternion method: the
// rotation is the eigenvector of the largest eigenvalue of a symmetric 4 x 4
// matrix built from the cross-covariance of the two centred sets.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/runtime/EigenJacobi.h"
#include "core/runtime/Matrix3Routines.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/PerpendicularFrame.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnParallelSlices.h"

namespace {

// Below this ratio of smallest to largest eigenvalue the source scatter is
// taken as flat: the affine map is then undetermined across the thin
// direction. Rounding in the accumulated scatter of a truly coplanar set
// stays far below it even for millions of points.
constexpr double kFlatScatterRatio = 1e-10;

struct PairSums {
    double s[3][3] = {};   // s[j][k] = sum of b_i[j] a_i[k]
    double qa = 0.0;       // sum of |a_i|^2
    double qb = 0.0;       // sum of |b_i|^2
    double p[3][3] = {};   // sum of b_i b_i^T (affine mode only)
};

// Centroid of the n points of a table, read straight from its slots. The
// sums run over chunks of 65,536 pairs on the workers, added in chunk order,
// so a fit of millions of pairs comes out the same on any number of workers
// (and one of fewer pairs as one sweep gives it).
GPointDouble Centroid(void* const* slots, unsigned long n)
{
    double sum[3];
    VtnParallelChunkSums(n, 3, [&](std::size_t b, std::size_t e, double* out) {
        double x = 0.0, y = 0.0, z = 0.0;
        for (std::size_t i = b; i < e; ++i) {
            const GPointDouble* p = static_cast<const GPointDouble*>(slots[i]);
            x += p->x;
            y += p->y;
            z += p->z;
        }
        out[0] = x;
        out[1] = y;
        out[2] = z;
    }, sum);
    const double dn = static_cast<double>(n);
    return GPointDouble(sum[0] / dn, sum[1] / dn, sum[2] / dn);
}

// One pass over the centred pairs b to e - 1, into out[0 .. 16]: the nine
// cross sums, the two squared norms, the six scatter sums (affine mode
// only). Every sum lives in a local so that the loop keeps them in
// registers.
template <bool Affine>
void AccumulateRange(void* const* target, void* const* source, std::size_t b, std::size_t e, const GPointDouble& ct,
                     const GPointDouble& cs, double* out)
{
    double sxx = 0, sxy = 0, sxz = 0, syx = 0, syy = 0, syz = 0, szx = 0, szy = 0, szz = 0;
    double qa = 0, qb = 0;
    double pxx = 0, pxy = 0, pxz = 0, pyy = 0, pyz = 0, pzz = 0;
    for (std::size_t i = b; i < e; ++i) {
        const GPointDouble* t = static_cast<const GPointDouble*>(target[i]);
        const GPointDouble* s = static_cast<const GPointDouble*>(source[i]);
        const double ax = t->x - ct.x, ay = t->y - ct.y, az = t->z - ct.z;
        const double bx = s->x - cs.x, by = s->y - cs.y, bz = s->z - cs.z;
        sxx += bx * ax; sxy += bx * ay; sxz += bx * az;
        syx += by * ax; syy += by * ay; syz += by * az;
        szx += bz * ax; szy += bz * ay; szz += bz * az;
        qa += ax * ax + ay * ay + az * az;
        qb += bx * bx + by * by + bz * bz;
        if constexpr (Affine) {
            pxx += bx * bx; pxy += bx * by; pxz += bx * bz;
            pyy += by * by; pyz += by * bz; pzz += bz * bz;
        }
    }
    const double v[17] = {sxx, sxy, sxz, syx, syy, syz, szx, szy, szz, qa, qb, pxx, pxy, pxz, pyy, pyz, pzz};
    std::copy(v, v + (Affine ? 17 : 11), out);
}

// The centred sums of the n pairs, in chunks as the centroids.
template <bool Affine>
void Accumulate(void* const* target, void* const* source, unsigned long n, const GPointDouble& ct,
                const GPointDouble& cs, PairSums& out)
{
    double v[17] = {};
    VtnParallelChunkSums(n, Affine ? 17 : 11, [&](std::size_t b, std::size_t e, double* part) {
        AccumulateRange<Affine>(target, source, b, e, ct, cs, part);
    }, v);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.s[i][j] = v[3 * i + j];
    out.qa = v[9];
    out.qb = v[10];
    out.p[0][0] = v[11]; out.p[0][1] = v[12]; out.p[0][2] = v[13];
    out.p[1][0] = v[12]; out.p[1][1] = v[14]; out.p[1][2] = v[15];
    out.p[2][0] = v[13]; out.p[2][1] = v[15]; out.p[2][2] = v[16];
}

bool ScatterIsFlat(const double p[3][3])
{
    double rows[3][3], vec[3][3], values[3];
    double* a[3] = {rows[0], rows[1], rows[2]};
    double* v[3] = {vec[0], vec[1], vec[2]};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rows[i][j] = p[i][j];
    EigenJacobi(a, 3, values, v);
    const double largest = std::fmax(values[0], std::fmax(values[1], values[2]));
    const double smallest = std::fmin(values[0], std::fmin(values[1], values[2]));
    // Negated so that non-finite sums count as flat too.
    return !(largest > 0.0 && smallest > kFlatScatterRatio * largest);
}

}  // namespace

long Matrix3x4::InitBestAlign(TableSimpleOf<GPointDouble>& target, TableSimpleOf<GPointDouble>& source,
                              long mode)
{
    InitIdentity();
    const unsigned long n = target.m_Count;
    if (n == 0 || n != source.m_Count)
        return 1;
    void* const* ts = target.m_Slots + target.m_Start;
    void* const* ss = source.m_Slots + source.m_Start;

    const GPointDouble ct = Centroid(ts, n);
    const GPointDouble cs = Centroid(ss, n);
    if (n == 1) {
        t = ct - cs;
        return 0;
    }

    PairSums sums;
    if (mode == 2)
        Accumulate<true>(ts, ss, n, ct, cs, sums);
    else
        Accumulate<false>(ts, ss, n, ct, cs, sums);

    if (mode == 2) {
        // A flat or collinear source leaves P singular and the fit without
        // meaning; refuse it rather than return non-finite coefficients.
        if (ScatterIsFlat(sums.p))
            return 1;
        // R = (P^-1·S)^T = (sum a_i b_i^T)·P^-1.
        double pInv[9], sFlat[9], m[9];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                pInv[3 * i + j] = sums.p[i][j];
                sFlat[3 * i + j] = sums.s[i][j];
            }
        Matrix3InverseLU(pInv, pInv);
        Matrix3Product(pInv, sFlat, m);
        R = Matrix3x3(m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]);
        t = ct - R * cs;
        return 0;
    }

    Matrix3x4::AlignSums a;
    a.n = n;
    a.ct = ct;
    a.cs = cs;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            a.s[i][j] = sums.s[i][j];
    a.qa = sums.qa;
    a.qb = sums.qb;
    a.s0 = *static_cast<const GPointDouble*>(ss[0]);
    a.s1 = *static_cast<const GPointDouble*>(ss[1]);
    a.t0 = *static_cast<const GPointDouble*>(ts[0]);
    a.t1 = *static_cast<const GPointDouble*>(ts[1]);
    return InitBestAlign(a, mode);
}

long Matrix3x4::InitBestAlign(const AlignSums& a, long mode)
{
    InitIdentity();
    const unsigned long n = a.n;
    if (n == 0)
        return 1;
    const GPointDouble &ct = a.ct, &cs = a.cs;
    if (n == 1) {
        t = ct - cs;
        return 0;
    }
    const double null = Util1::NullThresholdGet();
    if (std::fabs(a.qa) < null || std::fabs(a.qb) < null) {
        t = ct - cs;
        return 0;
    }
    const double f = std::sqrt(a.qa / a.qb);

    const double sxx = a.s[0][0], sxy = a.s[0][1], sxz = a.s[0][2];
    const double syx = a.s[1][0], syy = a.s[1][1], syz = a.s[1][2];
    const double szx = a.s[2][0], szy = a.s[2][1], szz = a.s[2][2];
    double nm[4][4] = {
        {sxx + syy + szz, syz - szy, szx - sxz, sxy - syx},
        {syz - szy, sxx - syy - szz, sxy + syx, szx + sxz},
        {szx - sxz, sxy + syx, -sxx + syy - szz, syz + szy},
        {sxy - syx, szx + sxz, syz + szy, -sxx - syy + szz},
    };
    double vec[4][4], values[4];
    double* rows[4] = {nm[0], nm[1], nm[2], nm[3]};
    double* v[4] = {vec[0], vec[1], vec[2], vec[3]};
    EigenJacobi(rows, 4, values, v);

    double qw, qx, qy, qz;
    if (values[0] == values[1] || n == 2) {
        // The fit leaves the turn undetermined: take the smallest rotation
        // turning the first source segment onto the first target segment.
        GVector3 vs = a.s1 - a.s0;
        GVector3 wt = a.t1 - a.t0;
        const double lv = vs * vs, lw = wt * wt;
        if (lv < null || lw < null) {
            t = ct - cs;
            return 0;
        }
        vs /= std::sqrt(lv);
        wt /= std::sqrt(lw);
        GVector3 axis(vs, wt);
        const double s = std::sqrt(axis * axis);
        const double h = std::atan2(s, vs * wt) / 2.0;
        if (s == 0.0) {
            const double d[3] = {vs.x, vs.y, vs.z};
            double u1[3];
            PerpendicularFrame(d, u1, nullptr, 0.0);
            axis = GVector3(u1[0], u1[1], u1[2]);
        } else {
            axis /= s;
        }
        const double sh = std::sin(h);
        qw = std::cos(h);
        qx = sh * axis.x;
        qy = sh * axis.y;
        qz = sh * axis.z;
    } else {
        qw = vec[0][0];
        qx = vec[1][0];
        qy = vec[2][0];
        qz = vec[3][0];
    }

    const double ww = qw * qw, xx = qx * qx, yy = qy * qy, zz = qz * qz;
    R = Matrix3x3(ww + xx - yy - zz, 2.0 * (qx * qy - qw * qz), 2.0 * (qx * qz + qw * qy),
                  2.0 * (qx * qy + qw * qz), ww - xx + yy - zz, 2.0 * (qy * qz - qw * qx),
                  2.0 * (qx * qz - qw * qy), 2.0 * (qy * qz + qw * qx), ww - xx - yy + zz);
    if (mode != 0) {
        R.m00 *= f; R.m01 *= f; R.m02 *= f;
        R.m10 *= f; R.m11 *= f; R.m12 *= f;
        R.m20 *= f; R.m21 *= f; R.m22 *= f;
    }
    t = ct - R * cs;
    return 0;
}
