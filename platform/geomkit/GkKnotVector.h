#pragma once
// Uniform knot vectors of B-splines and the values of their basis functions.
//
// Every curve and surface of the kit is parametrised on [0, 1]. A knot
// vector spans `count` control points of degree `degree` and holds
// count + degree + 1 knots:
// - open (clamped): the first and the last degree + 1 knots are 0 and 1 and
//   the interior knots are evenly spaced, so the curve starts at its first
//   control point and ends at its last;
// - periodic: all knots are evenly spaced, knot i = (i - degree) /
//   (count - degree), so [0, 1] is the span from knot degree to knot count
//   and every piece of the curve is shaped alike.
#include <vector>

namespace geomkit {

// Degrees above this are refused: evaluation keeps its work arrays on the
// stack, and such degrees serve no smooth-curve purpose.
constexpr int kMaxDegree = 64;

template <typename Real>
class KnotVector {
public:
    // Throws std::invalid_argument unless 1 <= degree <= kMaxDegree and
    // count > degree.
    KnotVector(int count, int degree, bool open);

    int Degree() const { return m_Degree; }
    int ControlCount() const { return m_Count; }
    int KnotCount() const { return static_cast<int>(m_Knots.size()); }
    bool IsOpen() const { return m_Open; }
    Real Knot(int i) const { return m_Knots[static_cast<std::size_t>(i)]; }
    const Real* Knots() const { return m_Knots.data(); }

    // Clamps t to [0, 1] and returns the span s, degree <= s < count, with
    // knot s <= t < knot s + 1 (t = 1 belongs to the last span). Only the
    // control points s - degree ... s act on that span.
    int FindSpan(Real& t) const;

    // The degree + 1 basis functions that can be non-zero on span s, at t:
    // values[j] = N(s - degree + j)(t). They are non-negative and sum to 1.
    void Basis(int span, Real t, Real* values) const;

    // One coordinate at t from the degree + 1 coefficients acting on the
    // span (de Boor's corner cutting); local is overwritten.
    Real DeBoor(int span, Real t, Real* local) const;

private:
    std::vector<Real> m_Knots;
    int m_Count;
    int m_Degree;
    bool m_Open;
};

extern template class KnotVector<float>;
extern template class KnotVector<double>;

}  // namespace geomkit
