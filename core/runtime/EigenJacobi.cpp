/*
 * Diagonalises a symmetric matrix by sweeping over the elements above the diagonal and rotating
 * each to zero, while the same rotations build up the eigenvectors. Sweeps repeat until those
 * elements are exactly zero; then the pairs are sorted and the signs fixed.
 */
#include "core/runtime/EigenJacobi.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr int kMaxSweeps = 20;

inline void Rotate(double& x, double& y, double s, double tau)
{
    // Both old values are needed for both results. With tau = s / (1 + c) this equals x = c*x -
    // s*y, y = s*x + c*y, written as small corrections to limit rounding.
    const double gx = x, gy = y;
    x = gx - s * (gy + tau * gx);
    y = gy + s * (gx - tau * gy);
}

}  // namespace

int EigenJacobi(double** a, int n, double* values, double** vectors)
{
    if (n <= 0)
        return 1;
    // The 4 x 4 case of the best fit runs without touching the heap.
    double smallB[4], smallZ[4];
    std::vector<double> heap;
    double* b = smallB;
    double* z = smallZ;
    if (n > 4) {
        heap.assign(2 * static_cast<std::size_t>(n), 0.0);
        b = heap.data();
        z = b + n;
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            vectors[i][j] = i == j ? 1.0 : 0.0;
        // b keeps the diagonal from the start of the sweep and z sums its changes, while values is
        // updated at every rotation.
        b[i] = values[i] = a[i][i];
        z[i] = 0.0;
    }

    bool converged = false;
    for (int sweep = 0; sweep < kMaxSweeps; ++sweep) {
        double sm = 0.0;
        for (int p = 0; p < n - 1; ++p)
            for (int q = p + 1; q < n; ++q)
                sm += std::fabs(a[p][q]);
        if (sm == 0.0) {
            converged = true;
            break;
        }
        // The first three sweeps skip small elements: n = 4 and sm = 8 give a threshold of 0.1.
        const double threshold = sweep < 3 ? 0.2 * sm / (static_cast<double>(n) * n) : 0.0;
        for (int p = 0; p < n - 1; ++p) {
            for (int q = p + 1; q < n; ++q) {
                const double g = 100.0 * std::fabs(a[p][q]);
                // An element too small to change either diagonal entry is
                // dropped once the early sweeps have done the bulk.
                if (sweep >= 4 && std::fabs(values[p]) + g == std::fabs(values[p]) &&
                    std::fabs(values[q]) + g == std::fabs(values[q])) {
                    a[p][q] = 0.0;
                    continue;
                }
                // Also skips exact zeros, which would otherwise divide by zero in theta.
                if (!(std::fabs(a[p][q]) > threshold))
                    continue;
                double h = values[q] - values[p];
                double t;
                if (std::fabs(h) + g == std::fabs(h)) {
                    t = a[p][q] / h;
                } else {
                    const double theta = 0.5 * h / a[p][q];
                    // Taking the smaller root keeps the rotation within 45 degrees. For rows (2,
                    // 1) and (1, 2), theta = 0 and t = 1, so the values become 1 and 3.
                    t = 1.0 / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                    if (theta < 0.0)
                        t = -t;
                }
                const double c = 1.0 / std::sqrt(t * t + 1.0);
                const double s = t * c;
                const double tau = s / (1.0 + c);
                h = t * a[p][q];
                z[p] -= h;
                z[q] += h;
                values[p] -= h;
                values[q] += h;
                a[p][q] = 0.0;
                // Three loops, because only elements above the diagonal are kept up to date; the
                // index order changes as j passes p and q.
                for (int j = 0; j < p; ++j)
                    Rotate(a[j][p], a[j][q], s, tau);
                for (int j = p + 1; j < q; ++j)
                    Rotate(a[p][j], a[j][q], s, tau);
                for (int j = q + 1; j < n; ++j)
                    Rotate(a[p][j], a[q][j], s, tau);
                for (int j = 0; j < n; ++j)
                    Rotate(vectors[j][p], vectors[j][q], s, tau);
            }
        }
        // Refresh the diagonal from the accumulated updates, which keeps the
        // rounding of many small corrections out of it.
        for (int i = 0; i < n; ++i) {
            b[i] += z[i];
            values[i] = b[i];
            z[i] = 0.0;
        }
    }
    if (!converged)
        return 0;

    for (int i = 0; i < n - 1; ++i) {
        int best = i;
        for (int j = i + 1; j < n; ++j)
            if (values[j] >= values[best])
                best = j;
        if (best != i) {
            std::swap(values[i], values[best]);
            for (int j = 0; j < n; ++j)
                std::swap(vectors[j][i], vectors[j][best]);
        }
    }
    // Rounded up: with n = 3, a column with one non-negative component is flipped.
    const int half = (n + 1) / 2;
    for (int col = 0; col < n; ++col) {
        int nonNegative = 0;
        for (int j = 0; j < n; ++j)
            if (vectors[j][col] >= 0.0)
                ++nonNegative;
        if (nonNegative < half)
            for (int j = 0; j < n; ++j)
                vectors[j][col] = -vectors[j][col];
    }
    return 1;
}
