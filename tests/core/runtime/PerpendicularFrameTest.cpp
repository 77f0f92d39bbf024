/*
 * Checks that PerpendicularFrame extends a direction of arbitrary length to a right-handed
 * orthonormal frame, and that the angle turns this frame about the direction.
 */
#include "core/runtime/PerpendicularFrame.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

TEST(PerpendicularFrame, GivesARightHandedFrameForEveryDominantAxis)
{
    // The largest component is x, y or z in turn, followed by a pure axis, a three-way tie and a
    // negative axis.
    const double dirs[][3] = {{5, 1, -1}, {0.1, -3, 1}, {1, 1, 7}, {0, 0, 1}, {1, 1, 1}, {-1, 0, 0}};
    for (const auto& d : dirs) {
        for (double angle : {0.0, 0.8}) {
            double u1[3], u2[3];
            PerpendicularFrame(d, u1, u2, angle);
            const double len = std::sqrt(Dot(d, d));
            const double n[3] = {d[0] / len, d[1] / len, d[2] / len};
            EXPECT_NEAR(Dot(u1, u1), 1.0, 1e-15);
            EXPECT_NEAR(Dot(u2, u2), 1.0, 1e-15);
            EXPECT_NEAR(Dot(u1, n), 0.0, 1e-15);
            EXPECT_NEAR(Dot(u2, n), 0.0, 1e-15);
            EXPECT_NEAR(Dot(u1, u2), 0.0, 1e-15);
            // u2 = n x u1.
            EXPECT_NEAR(u2[0], n[1] * u1[2] - n[2] * u1[1], 1e-15);
            EXPECT_NEAR(u2[1], n[2] * u1[0] - n[0] * u1[2], 1e-15);
            EXPECT_NEAR(u2[2], n[0] * u1[1] - n[1] * u1[0], 1e-15);
        }
    }
}

TEST(PerpendicularFrame, AngleTurnsTheFrameAboutTheDirection)
{
    const double d[3] = {1, 2, 3};
    double a1[3], a2[3], b1[3];
    PerpendicularFrame(d, a1, a2, 0.0);
    // The second output may be null when one vector is enough.
    PerpendicularFrame(d, b1, nullptr, 0.5);
    EXPECT_NEAR(Dot(a1, b1), std::cos(0.5), 1e-15);
    // The sign fixes the sense of turning: b1 = cos(0.5) a1 + sin(0.5) a2, so a1 moves towards a2.
    EXPECT_NEAR(Dot(a2, b1), std::sin(0.5), 1e-15);
}
