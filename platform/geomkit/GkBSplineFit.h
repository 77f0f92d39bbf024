#pragma once
// Least-squares fit of an open (clamped, uniform knots) B-spline curve of a
// given degree and control-point count to samples taken uniformly in its
// parameter: sample k of n stands for the parameter k / (n - 1).
//
// Samples have any dimension and are stored one after the other, dimension
// Reals each; the control points come out with the same layout. The normal
// equations are assembled and solved in double whatever Real is.
#include "platform/geomkit/GkKnotVector.h"

#include <vector>

namespace geomkit {

template <typename Real>
class BSplineFit {
public:
    // Throws std::invalid_argument for a null array, a dimension below 1, a
    // degree outside [1, kMaxDegree], controlCount <= degree or fewer
    // samples than control points; std::runtime_error when the equations
    // cannot be solved (samples that are not finite, for instance).
    BSplineFit(int dimension, long sampleCount, const Real* samples, int degree, int controlCount);

    int Dimension() const { return m_Dimension; }
    int Degree() const { return m_Knots.Degree(); }
    int ControlCount() const { return m_Knots.ControlCount(); }
    const KnotVector<Real>& Knots() const { return m_Knots; }

    // controlCount x dimension values.
    const Real* ControlData() const { return m_Controls.data(); }
    Real* ControlData() { return m_Controls.data(); }

    // Position of the fitted curve at t, clamped to [0, 1]; writes
    // dimension values.
    void Position(Real t, Real* out) const;

private:
    std::vector<Real> m_Controls;
    KnotVector<Real> m_Knots;
    int m_Dimension;
};

extern template class BSplineFit<float>;
extern template class BSplineFit<double>;

}  // namespace geomkit
