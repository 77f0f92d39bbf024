#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "core/mesh/CreaseNormals.h"
#include "core/runtime/FloatApprox.h"
#include "core/runtime/GPointDouble.h"

namespace {

// The vertex-cache angles one edge at a time: each edge's float difference
// divided by its length unless zero, the clamped cosine of each corner,
// ApproxAcos, and corner 0 as pi minus the others.
void EdgeByEdge(const GPointDouble& p0, const GPointDouble& p1, const GPointDouble& p2, float angle[3])
{
    const GPointDouble* p[3] = {&p0, &p1, &p2};
    float e[3][3];
    for (int k = 0; k < 3; ++k) {
        const GPointDouble& a = *p[k];
        const GPointDouble& b = *p[(k + 1) % 3];
        e[k][0] = static_cast<float>(b.x - a.x);
        e[k][1] = static_cast<float>(b.y - a.y);
        e[k][2] = static_cast<float>(b.z - a.z);
        const float len = std::sqrt(e[k][0] * e[k][0] + e[k][1] * e[k][1] + e[k][2] * e[k][2]);
        if (len > 0.0f)
            for (float& c : e[k])
                c /= len;
    }
    for (int k = 1; k < 3; ++k) {
        const float* in = e[(k + 2) % 3];
        const float* out = e[k];
        angle[k] = ApproxAcos(std::clamp(-(in[0] * out[0] + in[1] * out[1] + in[2] * out[2]), -1.0f, 1.0f));
    }
    angle[0] = static_cast<float>(M_PI) - angle[1] - angle[2];
}

bool SameFloat(float a, float b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    uint32_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

}  // namespace

// The vertex-cache tables are compared byte for byte between builds: their
// corner angles must be the very floats of the edge-by-edge evaluation,
// whatever the shape (degenerate, flat, obtuse past the clamp, far from the
// origin, tiny, not a number).
TEST(CornerAngles, VertexCacheFormGivesTheFloatsOfTheEdgeByEdgeEvaluation)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<std::array<GPointDouble, 3>> cases = {
        {GPointDouble(0, 0, 0), GPointDouble(1, 0, 0), GPointDouble(0, 1, 0)},
        {GPointDouble(0, 0, 0), GPointDouble(1, 0, 0), GPointDouble(2, 0, 0)},        // flat: a corner of pi
        {GPointDouble(0, 0, 0), GPointDouble(1, 0, 0), GPointDouble(1, 0, 0)},        // a zero edge
        {GPointDouble(3, 3, 3), GPointDouble(3, 3, 3), GPointDouble(3, 3, 3)},        // a point
        {GPointDouble(0, 0, 0), GPointDouble(1, 0, 0), GPointDouble(0.5, 1e-7, 0)},   // needle, obtuse
        {GPointDouble(0, 0, 0), GPointDouble(1e-30, 0, 0), GPointDouble(0, 1e-30, 0)},  // edges underflow
        {GPointDouble(1e6, 1e6, 1e6), GPointDouble(1e6 + 1e-3, 1e6, 1e6), GPointDouble(1e6, 1e6 + 2e-3, 1e6)},
        {GPointDouble(1e30, 0, 0), GPointDouble(-1e30, 0, 0), GPointDouble(0, 1e30, 0)},  // lengths overflow
        {GPointDouble(nan, 0, 0), GPointDouble(1, 0, 0), GPointDouble(0, 1, 0)},
        {GPointDouble(inf, 0, 0), GPointDouble(1, 0, 0), GPointDouble(0, 1, 0)},
    };
    std::mt19937 rng(46);
    std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
    for (int i = 0; i < 20000; ++i) {
        std::array<GPointDouble, 3> t;
        for (GPointDouble& p : t)
            p = GPointDouble(coordinate(rng), coordinate(rng), coordinate(rng));
        // Every fourth one nearly flat, where the cosines reach the clamp.
        if (i % 4 == 0)
            t[2] = GPointDouble(t[0].x + (t[1].x - t[0].x) * 2.5, t[0].y + (t[1].y - t[0].y) * 2.5,
                                t[0].z + (t[1].z - t[0].z) * 2.5 + 1e-9);
        cases.push_back(t);
    }
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const auto& t = cases[c];
        float expected[3], got[3];
        EdgeByEdge(t[0], t[1], t[2], expected);
        CornerAngles(t[0], t[1], t[2], got, CornerAngleForm::VertexCacheTables);
        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(SameFloat(got[k], expected[k]))
                << "case " << c << " corner " << k << ": " << got[k] << " against " << expected[k];
    }
}
