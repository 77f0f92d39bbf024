/*
 * Samples a known curve of degree 3 and fits the samples, expecting the six original control
 * points back, then checks which arguments and values raise.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/VtnSrfBSpline3DCurve.h"
#include "core/runtime/VtnSrfBSpline3DFit.h"

TEST(VtnSrfBSpline3DFit, ControlDataReproducesASampledCurve)
{
    const GPointDouble known[] = {{0, 0, 0}, {1, 3, -1}, {2, -1, 2}, {4, 2, 0}, {5, 0, 1}, {7, 1, 1}};
    const VtnSrfBSpline3DCurve curve(6, known, 3, false, true);
    std::vector<GPointDouble> samples(40);
    for (std::size_t k = 0; k < samples.size(); ++k)
        curve.Point(static_cast<double>(k) / 39.0, samples[k]);

    // The fit takes plain doubles, so this relies on GPointDouble keeping x, y and z adjacent and
    // unpadded.
    VtnSrfBSpline3DFit fit(3, 40, &samples[0].x, 3, 6);
    const GPointDouble* ctrl = fit.GetControlData();
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(ctrl[i].x, known[i].x, 1e-9) << i;
        EXPECT_NEAR(ctrl[i].y, known[i].y, 1e-9) << i;
        EXPECT_NEAR(ctrl[i].z, known[i].z, 1e-9) << i;
    }
}

TEST(VtnSrfBSpline3DFit, RefusedArgumentsAndUnsolvableSamplesRaise)
{
    std::vector<double> samples(3 * 10, 1.0);
    // Ten samples cannot fix 11 control points, and 3 are too few for degree 3.
    EXPECT_THROW(VtnSrfBSpline3DFit(3, 10, samples.data(), 3, 11), E_InconsistentValue);
    EXPECT_THROW(VtnSrfBSpline3DFit(3, 10, samples.data(), 3, 3), E_InconsistentValue);
    EXPECT_THROW(VtnSrfBSpline3DFit(0, 10, samples.data(), 3, 4), E_InconsistentValue);
    // Index 4 is 3 * 1 + 1, the y of the second sample.
    samples[4] = std::numeric_limits<double>::infinity();
    EXPECT_THROW(VtnSrfBSpline3DFit(3, 10, samples.data(), 3, 4), E_ImpossibleOperation);
}
