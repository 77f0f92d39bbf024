/*
 * Hands BestCircle a centre, an axis and a radius together, so that nothing is left to fit, and
 * checks what it gives back. The inputs must return unchanged, the outline must be closed and lie
 * on the given circle, and the deviations must be filled in. The same call is then expected to
 * return 1 for a null axis and for a zero radius.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"

TEST(GCloudBestCircle, EverythingGivenGivesTheCircleOutline)
{
    GCloud cloud;
    cloud.AddPointInMemory(GPointDouble(1.0, 2.0, 3.0));
    cloud.AddPointInMemory(GPointDouble(0.0, 0.0, 0.0));
    GPointDouble centre(1.0, 2.0, 3.0);
    GVector3 axis(0.0, 3.0, 4.0);
    double radius = 2.5;
    GMultiLine outline;
    float maxDeviation = -1.0f, rms = -1.0f;
    ASSERT_EQ(cloud.BestCircle(centre, axis, radius, 7, true, &outline, &maxDeviation, &rms), 0);
    // Nothing given is changed.
    EXPECT_EQ(radius, 2.5);
    EXPECT_EQ(axis.y, 3.0);
    ASSERT_EQ(outline.GetNumber(), 73u);
    EXPECT_TRUE(outline.IsClosed());
    // The axis (0, 3, 4) has length 5, so its unit vector is (0, 3/5, 4/5).
    const GVector3 n(0.0, 0.6, 0.8);
    for (unsigned long i = 0; i < outline.GetNumber(); ++i) {
        const GVector3 d = *outline.GetElm(i) - centre;
        EXPECT_NEAR(d.Norm(), 2.5, 1e-12);
        EXPECT_NEAR(d * n, 0.0, 1e-12);
    }
    // Turning about the axis by the right-hand rule.
    const GVector3 turn = (*outline.GetElm(0) - centre) ^ (*outline.GetElm(1) - centre);
    EXPECT_GT(turn * n, 0.0);
    // The centre itself lies a radius off the circle.
    EXPECT_GT(maxDeviation, 2.49f);
    EXPECT_GT(rms, 0.0f);

    GVector3 none(0, 0, 0);
    EXPECT_EQ(cloud.BestCircle(centre, none, radius, 7, true, &outline, nullptr, nullptr), 1);
    double zero = 0.0;
    EXPECT_EQ(cloud.BestCircle(centre, axis, zero, 7, true, &outline, nullptr, nullptr), 1);
}
