#pragma once
// The residual functions of the photo calibration and the least-squares
// driver that minimises them. Each data row gives one residual value; the
// driver minimises the sum of their squares.
#include <functional>

#include "core/runtime/GPointDouble.h"
#include "core/runtime/Matrix3x4.h"

// Forward lens rows: x, y (undistorted position relative to the principal
// point), dx, dy (observed displacement), a (aspect factor).
enum { LensForwardRowSize = 5 };
// p holds n coefficients; S = p0 r + p1 r^2 + ... + p(n-1) r^n with
// r = sqrt(x^2 + a y^2); the value is the squared gap between the radial
// displacement S and (dx, dy).
double LensForwardResidual(const double* row, const double* p, int n);
// p0, p1: a centre (cx', cy') about which the radial displacement is
// measured and which is added to it; the n - 2 coefficients follow.
double LensForwardResidualCentred(const double* row, const double* p, int n);

// Inverse lens rows: a reference point seen by a camera whose frame F maps
// normalised image coordinates into the scene and whose centre is C.
struct LensInverseRow {
    GPointDouble P;   // scene position
    double du, dv;    // observed image position minus 0.5
    double a;         // aspect factor
    Matrix3x4 F;
    GPointDouble C;
};
// The kind 1 model of the n coefficients corrects (du, dv); the value is the
// squared distance from its image-plane point to the line through P and C.
double LensInverseResidual(const LensInverseRow& row, const double* p, int n);
// p0, p1 are carried along but not used; the coefficients follow.
double LensInverseResidualCentred(const LensInverseRow& row, const double* p, int n);

// Spherical rows: x, y, z, target azimuth, target elevation. p: translation
// p0 - p2, angles p3 - p5 of Rz(p3) Ry(p4) Rx(p5).
enum { SphericalRowSize = 5 };
// The azimuth and elevation gaps of the row's point, the azimuth gap
// wrapped into [-pi, pi].
void SphericalResidual(const double* row, const double* p, double& azimuth, double& elevation);
double SphericalResidualSquared(const double* row, const double* p, int n);

// Minimises the sum of squares of m residual values over the n parameters p
// (updated in place) by Levenberg-Marquardt with forward-difference
// derivatives: tolerances 30 machine epsilons, step bound 100, at most
// 100 (n + 1) evaluations. With fewer rows than parameters nothing is
// fitted and p stays as it was.
void LeastSquaresFit(int n, double* p, int m, const std::function<double(int row, const double* p)>& residual);
// The sum of the m residual values at p.
double ResidualSum(int n, const double* p, int m, const std::function<double(int row, const double* p)>& residual);

// Starting coefficients c0 ... c(k-1) of a radial model S(r) = c0 r + c1 r^2
// + ..., solved one at a time: coefficient i from the sample taken next,
// evenly along the m samples (sorted by radius), as the part of its gap that
// the coefficients before it leave unexplained.
void RadialStartingCoefficients(const double* radius, const double* gap, int m, int k, double* c);
