/*
 * Checks the eigenvalue solver by the properties its result must have instead of by stored
 * numbers: each pair satisfies A v = lambda v, the values descend, and the vectors are orthonormal
 * columns with a settled sign. A diagonal matrix, which needs no rotation, then shows the sorting
 * alone with exact values.
 */
#include "core/runtime/EigenJacobi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Square matrix in one block with a table of row pointers, the double** form that EigenJacobi
// takes. The pointers refer to data, so data must not be resized after construction.
struct Square {
    explicit Square(int n) : n(n), data(static_cast<std::size_t>(n) * n, 0.0), rows(n)
    {
        for (int i = 0; i < n; ++i)
            rows[i] = data.data() + static_cast<std::size_t>(i) * n;
    }
    double** Rows() { return rows.data(); }
    double& operator()(int i, int j) { return rows[i][j]; }

    int n;
    std::vector<double> data;
    std::vector<double*> rows;
};

}  // namespace

TEST(EigenJacobi, DecomposesRandomSymmetricMatrices)
{
    std::mt19937 rng(31);
    std::uniform_real_distribution<double> d(-5.0, 5.0);
    // 4 runs on the stack work arrays, 7 on the heap ones.
    for (int n : {2, 3, 4, 7}) {
        for (int trial = 0; trial < 20; ++trial) {
            Square a(n), keep(n), vec(n);
            // Draws the upper triangle and mirrors it, since the solver expects a symmetric
            // matrix. keep holds a second copy, so the checks do not depend on what the solver
            // leaves in a.
            for (int i = 0; i < n; ++i)
                for (int j = i; j < n; ++j)
                    a(i, j) = a(j, i) = keep(i, j) = keep(j, i) = d(rng);
            std::vector<double> values(n);
            ASSERT_EQ(EigenJacobi(a.Rows(), n, values.data(), vec.Rows()), 1);
            for (int k = 0; k < n; ++k) {
                if (k > 0) {
                    EXPECT_GE(values[k - 1], values[k]);
                }
                int nonNegative = 0;
                for (int i = 0; i < n; ++i) {
                    double av = 0.0;
                    for (int j = 0; j < n; ++j)
                        av += keep(i, j) * vec(j, k);
                    EXPECT_NEAR(av, values[k] * vec(i, k), 1e-10);
                    nonNegative += vec(i, k) >= 0.0;
                }
                // If v is an eigenvector, so is -v; the solver settles this by having at least
                // half of the components non-negative, for n = 7 at least 4.
                EXPECT_GE(nonNegative, (n + 1) / 2);
                for (int l = 0; l < n; ++l) {
                    double dot = 0.0;
                    for (int i = 0; i < n; ++i)
                        dot += vec(i, k) * vec(i, l);
                    EXPECT_NEAR(dot, k == l ? 1.0 : 0.0, 1e-12);
                }
            }
        }
    }
}

TEST(EigenJacobi, DiagonalMatrixIsOnlySorted)
{
    Square a(4), vec(4);
    const double diag[4] = {2.0, -1.0, 5.0, 2.0};
    for (int i = 0; i < 4; ++i)
        a(i, i) = diag[i];
    double values[4];
    ASSERT_EQ(EigenJacobi(a.Rows(), 4, values, vec.Rows()), 1);
    EXPECT_EQ(values[0], 5.0);
    EXPECT_EQ(values[1], 2.0);
    EXPECT_EQ(values[2], 2.0);
    EXPECT_EQ(values[3], -1.0);
    // Unit vectors permuted: 5 came from row 2; on the tie of the two 2s the
    // later index won the first place.
    EXPECT_EQ(vec(2, 0), 1.0);
    EXPECT_EQ(vec(3, 1), 1.0);
    EXPECT_EQ(vec(0, 2), 1.0);
    EXPECT_EQ(vec(1, 3), 1.0);
}
