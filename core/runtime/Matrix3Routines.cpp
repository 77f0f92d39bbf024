#include "core/runtime/Matrix3Routines.h"

#include <cmath>
#include <utility>

void Matrix3Product(const double* A, const double* B, double* C)
{
    double r[9];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[3 * i + j] = A[3 * i] * B[j] + A[3 * i + 1] * B[3 + j] + A[3 * i + 2] * B[6 + j];
    for (int k = 0; k < 9; ++k)
        C[k] = r[k];
}

void Matrix3LUDecompose(double* A, int pivots[3])
{
    // Pivots are chosen on magnitudes relative to each row's largest
    // coefficient, so that a row scaled up does not win by its units alone.
    double scale[3];
    for (int i = 0; i < 3; ++i) {
        const double big = std::fmax(std::fabs(A[3 * i]), std::fmax(std::fabs(A[3 * i + 1]), std::fabs(A[3 * i + 2])));
        scale[i] = big > 0.0 ? 1.0 / big : 0.0;
        pivots[i] = i;
    }
    auto swapRows = [&](int r, int s) {
        for (int j = 0; j < 3; ++j)
            std::swap(A[3 * r + j], A[3 * s + j]);
        std::swap(scale[r], scale[s]);
        std::swap(pivots[r], pivots[s]);
    };

    int best = 0;
    double bestMag = std::fabs(A[0]) * scale[0];
    for (int i = 1; i < 3; ++i) {
        const double mag = std::fabs(A[3 * i]) * scale[i];
        if (mag >= bestMag) {
            best = i;
            bestMag = mag;
        }
    }
    if (best != 0)
        swapRows(0, best);
    A[0] = 1.0 / A[0];
    for (int i = 1; i < 3; ++i) {
        A[3 * i] *= A[0];
        A[3 * i + 1] -= A[3 * i] * A[1];
        A[3 * i + 2] -= A[3 * i] * A[2];
    }

    if (std::fabs(A[7]) * scale[2] >= std::fabs(A[4]) * scale[1])
        swapRows(1, 2);
    A[4] = 1.0 / A[4];
    A[7] *= A[4];
    A[8] -= A[7] * A[5];
    A[8] = 1.0 / A[8];
}

void Matrix3InverseLU(const double* A, double* inverse)
{
    double lu[9];
    for (int k = 0; k < 9; ++k)
        lu[k] = A[k];
    int pivots[3];
    Matrix3LUDecompose(lu, pivots);

    double inv[9];
    for (int col = 0; col < 3; ++col) {
        double y[3];
        for (int i = 0; i < 3; ++i)
            y[i] = pivots[i] == col ? 1.0 : 0.0;
        y[1] -= lu[3] * y[0];
        y[2] -= lu[6] * y[0] + lu[7] * y[1];
        const double x2 = y[2] * lu[8];
        const double x1 = (y[1] - lu[5] * x2) * lu[4];
        const double x0 = (y[0] - lu[1] * x1 - lu[2] * x2) * lu[0];
        inv[col] = x0;
        inv[3 + col] = x1;
        inv[6 + col] = x2;
    }
    for (int k = 0; k < 9; ++k)
        inverse[k] = inv[k];
}
