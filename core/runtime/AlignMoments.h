#pragma once
// AlignMoments: the least-squares alignment of one iteration of the circle,
// sphere and cylinder fits, summed straight from the samples without
// keeping the pairs. A first sweep counts the pairs and sums their
// centroids, a second sums the centred products; each pair is made again
// where it is needed, so pair(k, ...) must give the same pair every time.
// Both sweeps add chunks of 65,536 samples on the workers in chunk order:
// the same on any number of workers, and over fewer samples as the pairs
// put in two tables and given to Matrix3x4::InitBestAlign give it.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/VtnCoreApi.h"
#include "core/runtime/VtnParallelSlices.h"

class VTNCORE_API AlignMoments {
public:
    // pair(k, point, target) makes the pair of sample k (k < count) and
    // returns false to leave it out; it must not raise and may run on any
    // thread. extra(point, target) is summed over the pairs as well.
    template <class Pair, class Extra>
    void Sweep(unsigned long count, const Pair& pair, const Extra& extra)
    {
        constexpr std::size_t chunk = std::size_t(1) << 16;
        const std::size_t chunks = (count + chunk - 1) / chunk;
        // Per chunk: the first two and the last sample that made a pair.
        std::vector<long long> first(2 * chunks, -1), last(chunks, -1);
        double s[8];
        VtnParallelChunkSums(count, 8, [&](std::size_t b, std::size_t e, double* out) {
            double px = 0, py = 0, pz = 0, tx = 0, ty = 0, tz = 0, x = 0, used = 0;
            long long* f = &first[2 * (b / chunk)];
            for (std::size_t k = b; k < e; ++k) {
                GPointDouble p, t;
                if (!pair(static_cast<unsigned long>(k), p, t))
                    continue;
                px += p.x;
                py += p.y;
                pz += p.z;
                tx += t.x;
                ty += t.y;
                tz += t.z;
                x += extra(p, t);
                if (f[0] < 0)
                    f[0] = static_cast<long long>(k);
                else if (f[1] < 0)
                    f[1] = static_cast<long long>(k);
                last[b / chunk] = static_cast<long long>(k);
                used += 1.0;
            }
            const double v[8] = {px, py, pz, tx, ty, tz, x, used};
            std::copy(v, v + 8, out);
        }, s);
        m_Sums = Matrix3x4::AlignSums();
        m_Sums.n = static_cast<unsigned long>(s[7]);
        m_Extra = s[6];
        m_Last = -1;
        for (std::size_t c = chunks; c-- > 0 && m_Last < 0;)
            m_Last = last[c];
        if (m_Sums.n == 0)
            return;
        const double n = static_cast<double>(m_Sums.n);
        // Matrix3x4::InitBestAlign maps the sources (the targets on the
        // shape) onto its targets (the measured points).
        const GPointDouble ct(s[0] / n, s[1] / n, s[2] / n), cs(s[3] / n, s[4] / n, s[5] / n);
        m_Sums.ct = ct;
        m_Sums.cs = cs;
        {
            GPointDouble* toT[2] = {&m_Sums.t0, &m_Sums.t1};
            GPointDouble* toS[2] = {&m_Sums.s0, &m_Sums.s1};
            int got = 0;
            for (std::size_t c = 0; c < chunks && got < 2; ++c)
                for (int j = 0; j < 2 && got < 2; ++j)
                    if (first[2 * c + j] >= 0) {
                        pair(static_cast<unsigned long>(first[2 * c + j]), *toT[got], *toS[got]);
                        ++got;
                    }
        }
        GPointDouble lp;
        pair(static_cast<unsigned long>(m_Last), lp, m_LastTarget);
        double c[11];
        VtnParallelChunkSums(count, 11, [&](std::size_t b, std::size_t e, double* out) {
            double sxx = 0, sxy = 0, sxz = 0, syx = 0, syy = 0, syz = 0, szx = 0, szy = 0, szz = 0;
            double qa = 0, qb = 0;
            for (std::size_t k = b; k < e; ++k) {
                GPointDouble p, t;
                if (!pair(static_cast<unsigned long>(k), p, t))
                    continue;
                const double ax = p.x - ct.x, ay = p.y - ct.y, az = p.z - ct.z;
                const double bx = t.x - cs.x, by = t.y - cs.y, bz = t.z - cs.z;
                sxx += bx * ax; sxy += bx * ay; sxz += bx * az;
                syx += by * ax; syy += by * ay; syz += by * az;
                szx += bz * ax; szy += bz * ay; szz += bz * az;
                qa += ax * ax + ay * ay + az * az;
                qb += bx * bx + by * by + bz * bz;
            }
            const double v[11] = {sxx, sxy, sxz, syx, syy, syz, szx, szy, szz, qa, qb};
            std::copy(v, v + 11, out);
        }, c);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                m_Sums.s[i][j] = c[3 * i + j];
        m_Sums.qa = c[9];
        m_Sums.qb = c[10];
    }

    // The number of pairs of the last sweep.
    unsigned long Count() const { return m_Sums.n; }
    // The sum of extra over them.
    double Extra() const { return m_Extra; }
    // The target of the pair of the last sample that made one (Count() > 0).
    const GPointDouble& LastTarget() const { return m_LastTarget; }
    // The transform that best maps the targets onto the points: mode 0
    // rigid, any other with a uniform scale.
    long Align(Matrix3x4& t, long mode) const { return t.InitBestAlign(m_Sums, mode == 2 ? 1 : mode); }

private:
    Matrix3x4::AlignSums m_Sums;
    double m_Extra = 0.0;
    long long m_Last = -1;
    GPointDouble m_LastTarget;
};
