/*
 * Evaluates a B-spline curve by collecting the degree + 1 control points that act on one knot span
 * and passing them to the knot vector's DeBoor, one coordinate at a time. Position and Coordinate
 * both find the span first and then share OnSpan, which is why their results agree. Each control
 * point is stored once; the repeats of a loop exist only as wrapped indices.
 */
#include "platform/geomkit/GkBSplineCurve.h"

#include <algorithm>
#include <stdexcept>

namespace geomkit {

int BSplineBasisCount(int count, int degree, bool loop, bool open)
{
    if (!loop)
        return count;
    // With 5 points and degree 3 a periodic loop has 8 basis functions and an open loop has 6.
    return count + (open ? 1 : degree);
}

namespace {

// Validates before the knot vector is built, so that its own message about
// the degree comes first and a null array is never read.
template <typename Real>
KnotVector<Real> CurveKnots(int count, const Real* controls, int degree, bool loop, bool open)
{
    if (!controls)
        throw std::invalid_argument("B-spline without control points");
    if (count < 2)
        throw std::invalid_argument("B-spline needs at least two control points");
    if (degree < 1 || degree > kMaxDegree)
        throw std::invalid_argument("B-spline degree out of range");
    return KnotVector<Real>(BSplineBasisCount(count, degree, loop, open), degree, open);
}

}  // namespace

template <typename Real, int Dim>
BSplineCurve<Real, Dim>::BSplineCurve(int count, const Real* controls, int degree, bool loop,
                                      bool open)
    : m_Knots(CurveKnots(count, controls, degree, loop, open)), m_Count(count), m_Loop(loop)
{
    // Copied in the body because m_Controls is declared before m_Knots: in the initializer list
    // the copy would run before CurveKnots has checked count and controls.
    m_Controls.assign(controls, controls + static_cast<std::size_t>(count) * Dim);
}

template <typename Real, int Dim>
const Real* BSplineCurve<Real, Dim>::ControlPoint(int i) const
{
    if (i < 0 || i >= m_Count)
        throw std::out_of_range("B-spline control point index");
    return m_Controls.data() + static_cast<std::size_t>(i) * Dim;
}

template <typename Real, int Dim>
void BSplineCurve<Real, Dim>::SetControlPoint(int i, const Real* point)
{
    if (i < 0 || i >= m_Count)
        throw std::out_of_range("B-spline control point index");
    // The knots depend only on counts, degree and flags, so nothing needs rebuilding after a move.
    std::copy(point, point + Dim, m_Controls.begin() + static_cast<std::ptrdiff_t>(i) * Dim);
}

template <typename Real, int Dim>
Real BSplineCurve<Real, Dim>::OnSpan(int span, Real t, int c) const
{
    const int p = m_Knots.Degree();
    Real local[kMaxDegree + 1];
    // Only a loop reuses control points; elsewhere the basis index is the
    // control index, and the division of the wrap is saved on a hot path.
    const int first = span - p;
    for (int j = 0; j <= p; ++j) {
        // In a periodic loop of 5 points with degree 3, span 7 gives first = 4 and reads points 4,
        // 0, 1, 2.
        const int index = m_Loop ? BasisControl(first + j) : first + j;
        local[j] = m_Controls[static_cast<std::size_t>(index) * Dim + c];
    }
    return m_Knots.DeBoor(span, t, local);
}

template <typename Real, int Dim>
void BSplineCurve<Real, Dim>::Position(Real t, Real* out) const
{
    const int span = m_Knots.FindSpan(t);
    for (int c = 0; c < Dim; ++c)
        out[c] = OnSpan(span, t, c);
}

template <typename Real, int Dim>
Real BSplineCurve<Real, Dim>::Coordinate(Real t, int c) const
{
    const int span = m_Knots.FindSpan(t);
    return OnSpan(span, t, c);
}

// The member definitions live here, so another Real and Dim pair needs a line both here and among
// the header's extern declarations.
template class BSplineCurve<float, 2>;
template class BSplineCurve<float, 3>;
template class BSplineCurve<double, 2>;
template class BSplineCurve<double, 3>;

}  // namespace geomkit
