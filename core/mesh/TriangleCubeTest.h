#pragma once
// TriangleCubeTest: whether one triangle meets closed cubes, for the many
// cubes an octree insertion, removal or query tries it against. What
// depends on the triangle alone (its corners, edges, normal and box) is
// worked out once; Meets gives, bit for bit, the answer of the test made
// from scratch (a corner inside the cube, with differences in float; else
// the box clip, the plane and the enumeration of the corners of the region
// in the triangle's parameters), trying first the corners where an edge
// crosses a face and ruling out clearly separated cubes.
#include <algorithm>
#include <cmath>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnCoreApi.h"

class GTriangle1;

class VTNCORE_API TriangleCubeTest {
public:
    explicit TriangleCubeTest(const GTriangle1* t);

    // False only when the cube lies clear of the triangle's box by more than
    // the rounding of either test, so that Meets would say 0: a quick
    // rejection of most cubes, which cannot change any answer.
    bool MayMeet(double h, const GPointDouble& c) const
    {
        const double cc[3] = {c.x, c.y, c.z};
        for (int a = 0; a < 3; ++a) {
            const double m = 1e-6 * h + 1e-12 * (std::fabs(cc[a]) + h + m_Scale[a]);
            if (m_Lo[a] > cc[a] + h + m || m_Hi[a] < cc[a] - h - m)
                return false;
        }
        return true;
    }

    // MayMeet(q, child centre) for the eight children of the cell of centre
    // c, child i centred at c + (i & 4 ? q : -q, i & 2 ? q : -q, i & 1 ? q :
    // -q) as an octree places it: bit i of the result. Each axis is worked
    // out once for both halves, with MayMeet's own arithmetic, so every bit
    // is MayMeet's answer.
    unsigned ChildrenMayMeet(double q, const GPointDouble& c) const
    {
        const double cc[3] = {c.x, c.y, c.z};
        unsigned half[3][2];
        for (int a = 0; a < 3; ++a)
            for (int up = 0; up < 2; ++up) {
                const double x = cc[a] + (up ? q : -q);
                const double m = 1e-6 * q + 1e-12 * (std::fabs(x) + q + m_Scale[a]);
                half[a][up] = !(m_Lo[a] > x + q + m || m_Hi[a] < x - q - m);
            }
        // The children of each half as bit sets: x splits on bit 2 of the
        // index, y on bit 1, z on bit 0.
        const unsigned x = (half[0][0] ? 0x0Fu : 0u) | (half[0][1] ? 0xF0u : 0u);
        const unsigned y = (half[1][0] ? 0x33u : 0u) | (half[1][1] ? 0xCCu : 0u);
        const unsigned z = (half[2][0] ? 0x55u : 0u) | (half[2][1] ? 0xAAu : 0u);
        return x & y & z;
    }

    // Whether the triangle meets the closed cube of half edge h around c.
    bool Meets(double h, const GPointDouble& c) const
    {
        const float hf = static_cast<float>(h);
        for (const GPointDouble& p : m_P)
            if (std::fabs(static_cast<float>(p.x - c.x)) <= hf && std::fabs(static_cast<float>(p.y - c.y)) <= hf &&
                std::fabs(static_cast<float>(p.z - c.z)) <= hf)
                return true;
        return MeetsWithNoCornerInside(h, c);
    }

private:
    bool MeetsWithNoCornerInside(double h, const GPointDouble& c) const;
    // Whether the crossing of boundary lines j < i satisfies the seven other
    // rows, within the slack; R holds the rows' bounds.
    bool PairInside(int j, int i, const double* R) const;
    // Whether a plane along an edge of the triangle and an axis separates
    // it from the box [L, U] (relative to the third corner) by a clear gap.
    bool Separated(const double* L, const double* U) const;
    // Whether every pair of the enumeration's rows is well conditioned:
    // worked out the first time a cube reaches the shortcut that needs it
    // (most tests, and most triangles, never get that far).
    bool WellConditioned() const;

    // Works out what only the tests with no corner inside read: most
    // tests, and most of the tests an insertion makes, never need it.
    void Prepare() const;

    GPointDouble m_P[3];
    double m_Lo[3];  // the triangle's box
    double m_Hi[3];
    double m_Scale[3];  // the largest magnitude of a corner coordinate
    // Set by Prepare:
    mutable double m_E1[3];
    mutable double m_E2[3];
    mutable double m_N[3];
    mutable double m_Tmin[3];  // the triangle's extent relative to its third corner
    mutable double m_Tmax[3];
    mutable double m_A[9];  // the rows a s + b t of the enumeration
    mutable double m_B[9];
    mutable bool m_Prepared = false;
    mutable signed char m_WellConditioned = -1;  // -1 not worked out yet
};
