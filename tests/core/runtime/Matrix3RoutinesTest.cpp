/*
 * Checks the array-based 3x3 routines, with rows stored one after another, against the Matrix3x3
 * inverse and by multiplying factors back together, including calls whose output is also their
 * input.
 */
#include "core/runtime/Matrix3Routines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/runtime/Matrix3x3.h"

TEST(Matrix3Routines, InverseLUMatchesTheEliminationInverse)
{
    std::mt19937 rng(41);
    std::uniform_real_distribution<double> d(-10.0, 10.0);
    // Rows of very different magnitudes exercise the scaled pivoting.
    const double fixed[][9] = {{0, 1, 0, 0, 0, 1, 1, 0, 0},
                               {1e6, 2e6, 0, 1, 0, 3, 0, 1e-3, 1e-3},
                               {1, 1, 1, 1, 1, 2, 1, 2, 1}};
    for (int trial = 0; trial < 53; ++trial) {
        double a[9];
        for (int k = 0; k < 9; ++k)
            a[k] = trial < 3 ? fixed[trial][k] : d(rng);
        const Matrix3x3 m(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
        Matrix3x3 ref;
        ASSERT_EQ(ref.InitInverse(m), 1);
        // In place: the inverse overwrites its input.
        Matrix3InverseLU(a, a);
        const double r[9] = {ref.m00, ref.m01, ref.m02, ref.m10, ref.m11, ref.m12, ref.m20, ref.m21, ref.m22};
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(a[k], r[k], 1e-9 * (1.0 + std::fabs(r[k]))) << trial;
    }
}

TEST(Matrix3Routines, LUFactorsRebuildThePermutedMatrix)
{
    const double a[9] = {1, 10, 1, 4, -2, 0, -2, 7, 2};
    double lu[9];
    for (int k = 0; k < 9; ++k)
        lu[k] = a[k];
    int piv[3];
    Matrix3LUDecompose(lu, piv);
    const double l[9] = {1, 0, 0, lu[3], 1, 0, lu[6], lu[7], 1};
    // The decomposition keeps the reciprocals of U's diagonal on the diagonal and L's factors
    // below it, with L's unit diagonal left out. Row i of L x U is row piv[i] of the input.
    const double u[9] = {1 / lu[0], lu[1], lu[2], 0, 1 / lu[4], lu[5], 0, 0, 1 / lu[8]};
    double p[9];
    Matrix3Product(l, u, p);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(p[3 * i + j], a[3 * piv[i] + j], 1e-12);
    // Row 1 (4, -2, 0) has the largest first coefficient relative to its row.
    EXPECT_EQ(piv[0], 1);
}

TEST(Matrix3Routines, ProductMayOverwriteAnOperand)
{
    double a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10};
    const double b[9] = {0, 1, 0, 1, 0, 0, 0, 0, 2};
    // Storing results straight into a would lose a value still needed: the first row (1, 2, 3)
    // gives 2 at place 0, while place 1 needs the old 1 from there.
    Matrix3Product(a, b, a);
    const double expect[9] = {2, 1, 6, 5, 4, 12, 8, 7, 20};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(a[k], expect[k]);
}
