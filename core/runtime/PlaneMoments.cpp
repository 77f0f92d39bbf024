#include "core/runtime/PlaneMoments.h"

#include <algorithm>
#include <cmath>

#include "core/runtime/Util1.h"

namespace {

// One regression of the least-squares plane: a coordinate as a linear
// function of the two others (indices f1 and f2) plus a constant, solved on
// the centred moments by Cramer's rule. 1 when the system is singular.
long Regression(const double m[3][3], const double sums[3], unsigned long n, int dep, int f1, int f2,
                GVector3& normal, double& k1, double& k2)
{
    const double a[3][3] = {{m[f1][f1], m[f1][f2], sums[f1]},
                            {m[f1][f2], m[f2][f2], sums[f2]},
                            {sums[f1], sums[f2], static_cast<double>(n)}};
    const double r[3] = {m[f1][dep], m[f2][dep], sums[dep]};
    auto det3 = [](const double x[3][3]) {
        return x[0][0] * (x[1][1] * x[2][2] - x[1][2] * x[2][1]) - x[0][1] * (x[1][0] * x[2][2] - x[1][2] * x[2][0]) +
               x[0][2] * (x[1][0] * x[2][1] - x[1][1] * x[2][0]);
    };
    const double det = det3(a);
    if (std::fabs(det) < Util1::NullThresholdGet())
        return 1;
    double c[3][3];
    for (int col = 0; col < 2; ++col) {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                c[i][j] = j == col ? r[i] : a[i][j];
        (col == 0 ? k1 : k2) = det3(c) / det;
    }
    double comp[3];
    comp[dep] = -1.0;
    comp[f1] = k1;
    comp[f2] = k2;
    normal = GVector3(comp[0], comp[1], comp[2]);
    return 0;
}

}  // namespace

GVector3 PlaneMoments::Solve(const double m[3][3], const double sums[3], unsigned long n, const double extent[3])
{
    int axis = 0;
    for (int i = 1; i < 3; ++i)
        if (extent[i] < extent[axis])
            axis = i;
    double unit[3] = {0.0, 0.0, 0.0};
    unit[axis] = 1.0;
    GVector3 normal(unit[0], unit[1], unit[2]);
    if (extent[axis] == 0.0)
        return normal;
    // Regression r expresses coordinate r through the two others, in
    // increasing order; a steep result (a coefficient above 2) means another
    // coordinate suits better as the dependent one.
    static const int free1[3] = {1, 0, 0};
    static const int free2[3] = {2, 2, 1};
    bool tried[3] = {false, false, false};
    int current = axis;
    while (current >= 0) {
        tried[current] = true;
        double k1 = 0.0, k2 = 0.0;
        GVector3 found;
        int next = -1;
        if (Regression(m, sums, n, current, free1[current], free2[current], found, k1, k2)) {
            for (int i = 0; i < 3 && next < 0; ++i)
                if (!tried[i])
                    next = i;
        } else {
            normal = found;
            if (std::max(std::fabs(k1), std::fabs(k2)) > 2.0) {
                const int o1 = free1[current], o2 = free2[current];
                if (!tried[o1] && std::fabs(k1) > std::fabs(k2))
                    next = o1;
                else if (!tried[o2] && std::fabs(k2) > 2.0)
                    next = o2;
            }
        }
        current = next;
    }
    normal.SetNormed();
    return normal;
}
