/*
 * Computes how far lens and spherical camera models miss their observations, and fits model
 * parameters to such values. The lens residuals share ForwardGap and InverseGap, and their centred
 * forms step over the two leading parameters. LeastSquaresFit hands any residual to cminpack's
 * lmdif through Evaluate, which calls it once per row. ResidualSum rates a parameter set with the
 * same kind of callback, and RadialStartingCoefficients supplies a first guess for a radial model.
 */
#include "core/texture/CalibrationResiduals.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <vector>

#include <cminpack.h>

#include "core/runtime/Util1.h"

namespace {

// p0 r + p1 r^2 + ... + p(n-1) r^n
double RadialSum(double r, const double* p, int n)
{
    double s = 0.0, power = r;
    for (int i = 0; i < n; ++i) {
        s += p[i] * power;
        power *= r;
    }
    return s;
}

double ForwardGap(double x, double y, double dx, double dy, double a, const double* p, int n)
{
    const double r = std::sqrt(x * x + a * y * y);
    // At the centre the model displacement is zero and S / r undefined, so the whole observed
    // displacement is the gap.
    if (r == 0.0)
        return dx * dx + dy * dy;
    // Scaling (x, y) by S / r gives a displacement of length S when a is 1: for (3, 4) and p0 =
    // 0.1, r is 5, S 0.5 and the displacement (0.3, 0.4).
    const double f = RadialSum(r, p, n) / r;
    const double ex = x * f - dx;
    const double ey = y * f - dy;
    return ex * ex + ey * ey;
}

double InverseGap(const LensInverseRow& row, const double* k, int n)
{
    const double r = std::sqrt(row.du * row.du + row.a * row.dv * row.dv);
    // The power starts at 1, not r, so factor is 1 + k0 + k1 r + ... and already contains the
    // division by r.
    double factor = 1.0, power = 1.0;
    if (r != 0.0)
        for (int i = 0; i < n; ++i) {
            factor += k[i] * power;
            power *= r;
        }
    const GPointDouble image = row.F * GPointDouble(row.du * factor + 0.5, row.dv * factor + 0.5, 0.0);
    return Util1::SquareDistPtInfLine(image, row.P, row.C);
}

struct FitCall {
    const std::function<double(int, const double*)>* residual;
};

int Evaluate(void* data, int m, int, const double* x, double* fvec, int)
{
    const FitCall& call = *static_cast<const FitCall*>(data);
    for (int i = 0; i < m; ++i) {
        fvec[i] = (*call.residual)(i, x);
        // A non-finite value would derail the search: stop it, keeping the
        // best parameters found.
        if (!std::isfinite(fvec[i]))
            return -1;
    }
    return 0;
}

}  // namespace

double LensForwardResidual(const double* row, const double* p, int n)
{
    return ForwardGap(row[0], row[1], row[2], row[3], row[4], p, n);
}

double LensForwardResidualCentred(const double* row, const double* p, int n)
{
    // The centre also stands for a constant shift of the displacements.
    return ForwardGap(row[0] - p[0], row[1] - p[1], row[2] - p[0], row[3] - p[1], row[4], p + 2, n - 2);
}

double LensInverseResidual(const LensInverseRow& row, const double* p, int n) { return InverseGap(row, p, n); }

double LensInverseResidualCentred(const LensInverseRow& row, const double* p, int n)
{
    // n counts the two leading parameters, so it must be at least 2.
    return InverseGap(row, p + 2, n - 2);
}

void SphericalResidual(const double* row, const double* p, double& azimuth, double& elevation)
{
    Matrix3x4 m;
    m.InitRotZYX(p[3], p[4], p[5]);
    m.t = GVector3(p[0], p[1], p[2]);
    GVector3 q = m * GPointDouble(row[0], row[1], row[2]);
    // A point at the camera centre keeps its zero vector, and both angles then come out as 0
    // before the targets are subtracted.
    const double length = q.Norm();
    if (length > 0.0)
        q /= length;
    constexpr double pi = std::numbers::pi;
    // An azimuth of 3.1 against a target of -3.1 differs by 6.2, which the wrap turns into about
    // -0.083.
    azimuth = std::atan2(q.y, q.x) - row[3];
    // Directions either side of the seam of the photograph are neighbours.
    azimuth = std::remainder(azimuth, 2.0 * pi);
    // Rounding can push a unit component just past 1, where asin gives NaN and Evaluate would stop
    // the fit.
    elevation = std::asin(std::clamp(-q.z, -1.0, 1.0)) - row[4];
}

double SphericalResidualSquared(const double* row, const double* p, int)
{
    double a, e;
    SphericalResidual(row, p, a, e);
    return a * a + e * e;
}

void LeastSquaresFit(int n, double* p, int m, const std::function<double(int, const double*)>& residual)
{
    if (n <= 0 || m < n)
        return;
    constexpr double tolerance = 30.0 * DBL_EPSILON;
    std::vector<double> fvec(m), fjac(std::size_t(m) * n), diag(n), qtf(n), wa1(n), wa2(n), wa3(n), wa4(m);
    std::vector<int> ipvt(n);
    // The search runs on a copy, so p changes only if every final parameter is finite.
    std::vector<double> x(p, p + n);
    FitCall call{&residual};
    int nfev = 0;
    // The tolerance passed after the evaluation limit sets the difference step: its square root,
    // about 8e-8, relative to each parameter.
    lmdif(Evaluate, &call, m, n, x.data(), fvec.data(), tolerance, tolerance, tolerance, 100 * (n + 1), tolerance,
          diag.data(), 1, 100.0, 0, &nfev, fjac.data(), m, ipvt.data(), qtf.data(), wa1.data(), wa2.data(),
          wa3.data(), wa4.data());
    bool finite = true;
    for (double v : x)
        finite = finite && std::isfinite(v);
    if (finite)
        std::copy(x.begin(), x.end(), p);
}

double ResidualSum(int, const double* p, int m, const std::function<double(int, const double*)>& residual)
{
    // Values are added as they are, whereas LeastSquaresFit minimises the sum of their squares.
    double sum = 0.0;
    for (int i = 0; i < m; ++i)
        sum += residual(i, p);
    return sum;
}

void RadialStartingCoefficients(const double* radius, const double* gap, int m, int k, double* c)
{
    long h = -1;
    for (int i = 0; i < k; ++i) {
        // Spreads the remaining samples over the remaining coefficients: m = 10 and k = 3 take
        // samples 2, 5 and 9. With fewer samples than coefficients some are taken twice; m must be
        // at least 1.
        h += std::max(0L, (m - h - 1) / (k - i));
        const long s = std::clamp(h, 0L, long(m) - 1);
        const double r = radius[s];
        double explained = 0.0, power = r;
        for (int j = 0; j < i; ++j) {
            explained += c[j] * power;
            power *= r;
        }
        // Here power is r^(i+1); a sample at radius zero determines nothing and gives 0.
        c[i] = power != 0.0 ? (gap[s] - explained) / power : 0.0;
    }
}
