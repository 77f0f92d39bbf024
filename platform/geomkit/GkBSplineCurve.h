#pragma once
// A B-spline curve in Dim dimensions on the parameter range [0, 1].
//
// Control points are Dim consecutive coordinates each; arrays are read with
// that layout (so any type of Dim consecutive Reals, with no padding, can be
// handed over as it is) and copied.
//
// A loop closes the curve by reusing the first control points after the
// last, so that moving a control point moves every copy of it:
// - with periodic knots the first `degree` points are reused, and the curve
//   closes with the full smoothness of its degree;
// - with open knots the first point is reused once: the curve starts and
//   ends on it, closed with a corner there.
#include "platform/geomkit/GkKnotVector.h"

#include <vector>

namespace geomkit {

template <typename Real, int Dim>
class BSplineCurve {
public:
    // Throws std::invalid_argument for a null array, fewer than 2 control
    // points, a degree outside [1, kMaxDegree], or (counting reused points)
    // no more control points than the degree.
    BSplineCurve(int count, const Real* controls, int degree, bool loop, bool open);

    int ControlCount() const { return m_Count; }
    int Degree() const { return m_Knots.Degree(); }
    bool IsLoop() const { return m_Loop; }
    bool IsOpen() const { return m_Knots.IsOpen(); }
    const KnotVector<Real>& Knots() const { return m_Knots; }

    // Control points of the spline's basis, reused ones included: the
    // basis function i weighs ControlPoint(BasisControl(i)).
    int BasisCount() const { return m_Knots.ControlCount(); }
    int BasisControl(int i) const { return i % m_Count; }

    // Index outside [0, ControlCount()) throws std::out_of_range.
    const Real* ControlPoint(int i) const;
    void SetControlPoint(int i, const Real* point);

    // Position at t (clamped to [0, 1]); writes Dim values.
    void Position(Real t, Real* out) const;

    // Coordinate c (0 <= c < Dim, unchecked) of Position(t): the same
    // value bit for bit, for callers that need one coordinate (an inverse
    // search on a graph curve) and would pay for the others.
    Real Coordinate(Real t, int c) const;

private:
    // Coordinate c at t on the span FindSpan gave for t.
    Real OnSpan(int span, Real t, int c) const;

    std::vector<Real> m_Controls;
    KnotVector<Real> m_Knots;
    int m_Count;
    bool m_Loop;
};

extern template class BSplineCurve<float, 2>;
extern template class BSplineCurve<float, 3>;
extern template class BSplineCurve<double, 2>;
extern template class BSplineCurve<double, 3>;

// Number of basis functions of a curve of count control points: the
// reused points of a loop included.
int BSplineBasisCount(int count, int degree, bool loop, bool open);

}  // namespace geomkit
