#include <gtest/gtest.h>

#include <cmath>

#include "core/runtime/FloatApprox.h"

TEST(FloatApprox, ArcCosineFormsAgreeOnZeroToOneAndDifferOnlyBelowZero)
{
    for (double x = 0.0; x <= 1.0; x += 0.0625) {
        const float xf = static_cast<float>(x);
        EXPECT_NEAR(ApproxAcos(xf), std::acos(x), 1e-4) << x;
        EXPECT_NEAR(ApproxAcosHorner(xf), ApproxAcos(xf), 1e-6) << x;
        EXPECT_NEAR(ApproxAcosHorner(x), std::acos(x), 1e-4) << x;
        EXPECT_EQ(ApproxAcosMirrored(x), ApproxAcosHorner(x)) << x;
    }
    // Below 0 only the mirrored form stays on acos; the others keep the
    // polynomial, which reaches 2.6528 instead of pi at -1.
    for (double x = -1.0; x < 0.0; x += 0.0625) {
        EXPECT_NEAR(ApproxAcosMirrored(x), std::acos(x), 1e-4) << x;
        EXPECT_NEAR(ApproxAcosHorner(x), ApproxAcos(static_cast<float>(x)), 1e-5) << x;
    }
    EXPECT_NEAR(ApproxAcosHorner(-1.0), 2.65283, 1e-5);
    // A cosine rounded just above 1 gives no angle rather than NaN.
    EXPECT_EQ(ApproxAcosHorner(1.0 + 1e-12), 0.0);
    EXPECT_EQ(ApproxAcosHorner(1.0f + 1e-6f), 0.0f);
}
