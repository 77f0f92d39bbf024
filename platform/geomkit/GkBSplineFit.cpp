/*
 * Fits control points to samples by least squares: the constructor adds each sample into a banded
 * normal matrix and a right-hand side, solves them with a sparse Cholesky factorization and stores
 * the result as Real. All coordinates share the one matrix, so a further dimension only adds a
 * right-hand column. Position afterwards needs just the stored control points and knots.
 */
#include "platform/geomkit/GkBSplineFit.h"

#include <cmath>
#include <stdexcept>

#include <Eigen/Dense>
#include <Eigen/Sparse>

namespace geomkit {

namespace {

template <typename Real>
KnotVector<Real> FitKnots(int dimension, long sampleCount, const Real* samples, int degree,
                          int controlCount)
{
    if (!samples)
        throw std::invalid_argument("B-spline fit without samples");
    if (dimension < 1)
        throw std::invalid_argument("B-spline fit dimension below 1");
    if (degree < 1 || degree > kMaxDegree)
        throw std::invalid_argument("B-spline degree out of range");
    if (controlCount <= degree)
        throw std::invalid_argument("B-spline needs more control points than its degree");
    // With the checks above this gives sampleCount > degree >= 1, so there are at least two
    // samples and the constructor's division by sampleCount - 1 is never by zero.
    if (sampleCount < controlCount)
        throw std::invalid_argument("B-spline fit needs at least as many samples as control points");
    return KnotVector<Real>(controlCount, degree, true);
}

}  // namespace

template <typename Real>
BSplineFit<Real>::BSplineFit(int dimension, long sampleCount, const Real* samples, int degree,
                             int controlCount)
    : m_Knots(FitKnots(dimension, sampleCount, samples, degree, controlCount)),
      m_Dimension(dimension)
{
    // A double twin of m_Knots for the assembly; the Real one serves evaluation.
    const KnotVector<double> knots(controlCount, degree, true);
    const int width = degree + 1;

    // Basis function i is non-zero only on degree + 1 spans, so the normal
    // matrix is a band: row i keeps the columns i ... i + degree.
    std::vector<double> band(static_cast<std::size_t>(controlCount) * width, 0.0);
    Eigen::MatrixXd rhs = Eigen::MatrixXd::Zero(controlCount, dimension);
    double basis[kMaxDegree + 1];
    const double step = 1.0 / static_cast<double>(sampleCount - 1);
    for (long k = 0; k < sampleCount; ++k) {
        // The last parameter is set to 1 exactly, since k * step can round to a value beside it.
        double t = (k == sampleCount - 1) ? 1.0 : static_cast<double>(k) * step;
        const int span = knots.FindSpan(t);
        knots.Basis(span, t, basis);
        const int first = span - degree;
        const Real* sample = samples + static_cast<std::size_t>(k) * dimension;
        for (int a = 0; a <= degree; ++a) {
            const int row = first + a;
            // The matrix is symmetric, so only b >= a is stored. For degree 3 and span 5, first is
            // 2; a = 1 and b = 3 add to entry (3, 5), kept at band[3 * 4 + 2].
            for (int b = a; b <= degree; ++b)
                band[static_cast<std::size_t>(row) * width + (b - a)] += basis[a] * basis[b];
            for (int c = 0; c < dimension; ++c)
                rhs(row, c) += basis[a] * static_cast<double>(sample[c]);
        }
    }

    std::vector<Eigen::Triplet<double>> entries;
    entries.reserve(band.size());
    // The last rows have band slots beyond the matrix edge, which are skipped: with 6 control
    // points and degree 3, row 4 keeps offsets 0 and 1. Row and column are swapped here, giving
    // the lower triangle that the solver is told to read.
    for (int i = 0; i < controlCount; ++i)
        for (int off = 0; off < width && i + off < controlCount; ++off)
            entries.emplace_back(i + off, i, band[static_cast<std::size_t>(i) * width + off]);
    Eigen::SparseMatrix<double> normal(controlCount, controlCount);
    normal.setFromTriplets(entries.begin(), entries.end());

    Eigen::SimplicialLLT<Eigen::SparseMatrix<double>, Eigen::Lower> solver(normal);
    if (solver.info() != Eigen::Success)
        throw std::runtime_error("B-spline fit equations cannot be solved");
    const Eigen::MatrixXd solution = solver.solve(rhs);
    // Sample values enter only the right-hand side, so a NaN among them passes the factorization
    // and shows up first in the solution.
    if (solver.info() != Eigen::Success || !solution.allFinite())
        throw std::runtime_error("B-spline fit equations cannot be solved");

    m_Controls.resize(static_cast<std::size_t>(controlCount) * dimension);
    // Eigen stores a MatrixXd column by column, while m_Controls keeps the coordinates of a point
    // together, hence the copy by element.
    for (int i = 0; i < controlCount; ++i)
        for (int c = 0; c < dimension; ++c)
            m_Controls[static_cast<std::size_t>(i) * dimension + c] =
                static_cast<Real>(solution(i, c));
}

template <typename Real>
void BSplineFit<Real>::Position(Real t, Real* out) const
{
    const int p = m_Knots.Degree();
    const int span = m_Knots.FindSpan(t);
    Real local[kMaxDegree + 1];
    for (int c = 0; c < m_Dimension; ++c) {
        // The fit is never a loop, so the indices span - p ... span need no wrapping.
        for (int j = 0; j <= p; ++j)
            local[j] = m_Controls[static_cast<std::size_t>(span - p + j) * m_Dimension + c];
        out[c] = m_Knots.DeBoor(span, t, local);
    }
}

template class BSplineFit<float>;
template class BSplineFit<double>;

}  // namespace geomkit
