#include "core/mesh/TriangleCubeTest.h"

#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"

namespace {

// The separating-axis shortcut below may answer for the enumeration only
// when every crossing of two boundary lines is computed to a few parts in
// 1e11: the pairs' determinants must not be small against their rows.
constexpr double WorstConditioning = 1e5;
// Far above what the enumeration's slack and rounding can bridge, far below
// any gap that matters.
constexpr double SeparationMargin = 1e-8;

}  // namespace

TriangleCubeTest::TriangleCubeTest(const GTriangle1* t)
{
    for (int k = 0; k < 3; ++k)
        m_P[k] = *t->m_Vertex[k];
    const GPointDouble &p0 = m_P[0], &p1 = m_P[1], &p2 = m_P[2];
    const double c0[3] = {p0.x, p0.y, p0.z}, c1[3] = {p1.x, p1.y, p1.z}, c2[3] = {p2.x, p2.y, p2.z};
    for (int a = 0; a < 3; ++a) {
        m_Lo[a] = std::min(c0[a], std::min(c1[a], c2[a]));
        m_Hi[a] = std::max(c0[a], std::max(c1[a], c2[a]));
        m_Scale[a] = std::max(std::fabs(m_Lo[a]), std::fabs(m_Hi[a]));
    }
}

void TriangleCubeTest::Prepare() const
{
    if (m_Prepared)
        return;
    m_Prepared = true;
    const GPointDouble &p0 = m_P[0], &p1 = m_P[1], &p2 = m_P[2];
    const double c0[3] = {p0.x, p0.y, p0.z}, c1[3] = {p1.x, p1.y, p1.z}, c2[3] = {p2.x, p2.y, p2.z};
    for (int a = 0; a < 3; ++a) {
        m_E1[a] = c0[a] - c2[a];
        m_E2[a] = c1[a] - c2[a];
        m_Tmin[a] = std::min(0.0, std::min(m_E1[a], m_E2[a]));
        m_Tmax[a] = std::max(0.0, std::max(m_E1[a], m_E2[a]));
    }
    m_N[0] = m_E1[1] * m_E2[2] - m_E1[2] * m_E2[1];
    m_N[1] = m_E1[2] * m_E2[0] - m_E1[0] * m_E2[2];
    m_N[2] = m_E1[0] * m_E2[1] - m_E1[1] * m_E2[0];

    // Rows of the enumeration that depend on the triangle alone.
    for (int a = 0; a < 3; ++a) {
        m_A[a] = m_A[4 + a] = m_E1[a];
        m_B[a] = m_B[4 + a] = m_E2[a];
    }
    m_A[3] = 1.0, m_B[3] = 1.0;
    m_A[7] = 0.0, m_B[7] = 1.0;
    m_A[8] = 1.0, m_B[8] = 0.0;
}

bool TriangleCubeTest::WellConditioned() const
{
    if (m_WellConditioned < 0) {
        // Rows 4 to 6 repeat rows 0 to 2, and a pair's test is the same
        // either way round (the determinant changes sign exactly), so the
        // pairs of the six distinct rows 0, 1, 2, 3, 7 and 8 decide for all
        // pairs of the nine. Rows 3 (1, 1), 7 (0, 1) and 8 (1, 0) are
        // constants: their three pairs among themselves always pass, and a
        // pair with one of them is written with the constant in place, the
        // same expressions, so the same bits.
        auto fails = [](double aj, double bj, double ai, double bi) {
            const double det = aj * bi - ai * bj;
            if (det == 0.0)
                return false;
            const double rows = (std::fabs(aj) + std::fabs(bj)) * (std::fabs(ai) + std::fabs(bi));
            return !(rows <= WorstConditioning * std::fabs(det));
        };
        bool bad = fails(m_A[0], m_B[0], m_A[1], m_B[1]) || fails(m_A[0], m_B[0], m_A[2], m_B[2]) ||
                   fails(m_A[1], m_B[1], m_A[2], m_B[2]);
        for (int j = 0; j < 3 && !bad; ++j)
            bad = fails(m_A[j], m_B[j], 1.0, 1.0) || fails(m_A[j], m_B[j], 0.0, 1.0) ||
                  fails(m_A[j], m_B[j], 1.0, 0.0);
        m_WellConditioned = bad ? 0 : 1;
    }
    return m_WellConditioned != 0;
}

bool TriangleCubeTest::PairInside(int j, int i, const double* R) const
{
    // Rows 0 to 3 are upper bounds, 4 to 8 lower ones.
    const double* A = m_A;
    const double* B = m_B;
    const double det = A[j] * B[i] - A[i] * B[j];
    if (det == 0.0)
        return false;
    const double s = (R[j] * B[i] - R[i] * B[j]) / det;
    const double tt = (A[j] * R[i] - A[i] * R[j]) / det;
    for (int k = 0; k < 9; ++k) {
        if (k == i || k == j)
            continue;
        const double v = A[k] * s + B[k] * tt;
        const double slack = 1e-12 * (std::fabs(R[k]) + std::fabs(A[k] * s) + std::fabs(B[k] * tt));
        if (k < 4 ? v > R[k] + slack : v < R[k] - slack)
            return false;
    }
    return true;
}

bool TriangleCubeTest::Separated(const double* L, const double* U) const
{
    // The clipped box's centre and half sizes, relative to the third corner.
    double c[3], r[3];
    double scale = 0.0;
    for (int a = 0; a < 3; ++a) {
        c[a] = 0.5 * (L[a] + U[a]);
        r[a] = 0.5 * (U[a] - L[a]);
        scale += std::fabs(L[a]) + std::fabs(U[a]) + std::fabs(m_E1[a]) + std::fabs(m_E2[a]);
    }
    const double e3[3] = {m_E2[0] - m_E1[0], m_E2[1] - m_E1[1], m_E2[2] - m_E1[2]};
    const double* edges[3] = {m_E1, m_E2, e3};
    for (const double* f : edges) {
        // The box axes crossed with the edge.
        const double axes[3][3] = {{0.0, -f[2], f[1]}, {f[2], 0.0, -f[0]}, {-f[1], f[0], 0.0}};
        for (const double* ax : axes) {
            const double p0 = ax[0] * m_E1[0] + ax[1] * m_E1[1] + ax[2] * m_E1[2];
            const double p1 = ax[0] * m_E2[0] + ax[1] * m_E2[1] + ax[2] * m_E2[2];
            const double lo = std::min(0.0, std::min(p0, p1)), hi = std::max(0.0, std::max(p0, p1));
            const double norm = std::fabs(ax[0]) + std::fabs(ax[1]) + std::fabs(ax[2]);
            const double centre = ax[0] * c[0] + ax[1] * c[1] + ax[2] * c[2];
            const double radius = std::fabs(ax[0]) * r[0] + std::fabs(ax[1]) * r[1] + std::fabs(ax[2]) * r[2];
            const double margin = SeparationMargin * norm * scale;
            if (lo > centre + radius + margin || hi < centre - radius - margin)
                return true;
        }
    }
    return false;
}

bool TriangleCubeTest::MeetsWithNoCornerInside(double h, const GPointDouble& c) const
{
    Prepare();
    // Work relative to the third corner: the cube becomes a box, clipped to
    // the triangle's extent.
    const GPointDouble& p2 = m_P[2];
    const double lo0[3] = {c.x - h - p2.x, c.y - h - p2.y, c.z - h - p2.z};
    const double hi0[3] = {c.x + h - p2.x, c.y + h - p2.y, c.z + h - p2.z};
    double L[3], U[3];
    for (int a = 0; a < 3; ++a) {
        L[a] = std::max(lo0[a], m_Tmin[a]);
        U[a] = std::min(hi0[a], m_Tmax[a]);
        if (L[a] > U[a])
            return false;
    }

    // The triangle's plane must cross the box: a cheap rejection before the
    // vertex enumeration below, which it cannot change.
    double dmin = 0.0, dmax = 0.0;
    for (int a = 0; a < 3; ++a) {
        const double u = m_N[a] * lo0[a], v = m_N[a] * hi0[a];
        dmin += std::min(u, v);
        dmax += std::max(u, v);
    }
    if (dmin > 0.0 || dmax < 0.0)
        return false;

    // Half-planes a s + b t <= r (rows 0 to 3) or >= r (rows 4 to 8) in the
    // triangle's parameters (s, t): x, y, z below U, s + t <= 1, x, y, z
    // above L, t >= 0, s >= 0. A point of all nine is where the triangle
    // meets the box, and if there is one there is one at a corner of that
    // convex region, i.e. at the crossing of two boundary lines.
    const double R[9] = {U[0], U[1], U[2], 1.0, L[0], L[1], L[2], 0.0, 0.0};

    // Where an edge of the triangle enters or leaves the box, the edge's row
    // and the face's row cross at a corner of the region: tried first, with
    // the enumeration's own arithmetic, so a yes is the enumeration's yes.
    const double zero[3] = {0.0, 0.0, 0.0};
    const double* from[3] = {zero, zero, m_E1};
    const double* to[3] = {m_E1, m_E2, m_E2};
    const int edgeRow[3] = {7, 8, 3};
    for (int e = 0; e < 3; ++e) {
        double enter = 0.0, leave = 1.0;
        int enterRow = -1, leaveRow = -1;
        for (int a = 0; a < 3 && enter <= leave; ++a) {
            const double d = to[e][a] - from[e][a];
            if (d == 0.0)
                continue;
            double tl = (L[a] - from[e][a]) / d, tu = (U[a] - from[e][a]) / d;
            int rl = 4 + a, ru = a;
            if (tl > tu) {
                std::swap(tl, tu);
                std::swap(rl, ru);
            }
            if (tl > enter)
                enter = tl, enterRow = rl;
            if (tu < leave)
                leave = tu, leaveRow = ru;
        }
        if (enter > leave)
            continue;
        for (const int face : {enterRow, leaveRow})
            if (face >= 0 && PairInside(std::min(face, edgeRow[e]), std::max(face, edgeRow[e]), R))
                return true;
    }

    // A plane between them, by a clear gap: no corner of the enumeration
    // could pass, as the triangle's rows are well conditioned.
    if (WellConditioned() && Separated(L, U))
        return false;

    for (int j = 0; j < 9; ++j)
        for (int i = j + 1; i < 9; ++i)
            if (PairInside(j, i, R))
                return true;
    return false;
}
