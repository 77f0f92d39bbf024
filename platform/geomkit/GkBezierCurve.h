#pragma once
// A Bezier curve of degree d in Dim dimensions over d + 1 control points,
// on the parameter range [0, 1]. Control points are Dim consecutive Reals
// each and are copied.
#include "platform/geomkit/GkKnotVector.h"

#include <vector>

namespace geomkit {

template <typename Real, int Dim>
class BezierCurve {
public:
    // Throws std::invalid_argument for a null array or a degree outside
    // [1, kMaxDegree].
    BezierCurve(int degree, const Real* controls);

    int Degree() const { return m_Degree; }
    const Real* ControlPoint(int i) const;

    // Position and first derivative (d/dt) at t, clamped to [0, 1]; each
    // writes Dim values.
    void Position(Real t, Real* out) const;
    void Derivative(Real t, Real* out) const;

private:
    std::vector<Real> m_Controls;
    int m_Degree;
};

extern template class BezierCurve<float, 3>;
extern template class BezierCurve<double, 2>;
extern template class BezierCurve<double, 3>;

}  // namespace geomkit
