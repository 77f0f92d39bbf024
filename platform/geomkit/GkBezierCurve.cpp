/*
 * Evaluates a Bezier curve and its first derivative with de Casteljau's repeated interpolation.
 * Both methods clamp t, then fill a stack buffer for each coordinate, which Casteljau overwrites,
 * so the stored control points stay unchanged and no memory is allocated.
 */
#include "platform/geomkit/GkBezierCurve.h"

#include <stdexcept>

namespace geomkit {

namespace {

template <typename Real>
Real ClampUnit(Real t)
{
    // The negated test also sends NaN to 0, which t <= 0 would let through.
    if (!(t > Real(0)))
        return Real(0);
    return t < Real(1) ? t : Real(1);
}

// De Casteljau on count >= 1 coefficients of one coordinate, in place.
template <typename Real>
Real Casteljau(Real* work, int count, Real t)
{
    const Real s = Real(1) - t;
    // Ascending i keeps work[i + 1] at the previous level's value until it has been read. For 0,
    // 2, 2 at t = 0.5 the levels are 1, 2 and then 1.5.
    for (int level = count - 1; level > 0; --level)
        for (int i = 0; i < level; ++i)
            work[i] = s * work[i] + t * work[i + 1];
    return work[0];
}

}  // namespace

template <typename Real, int Dim>
BezierCurve<Real, Dim>::BezierCurve(int degree, const Real* controls) : m_Degree(degree)
{
    if (!controls)
        throw std::invalid_argument("Bezier curve without control points");
    if (degree < 1 || degree > kMaxDegree)
        throw std::invalid_argument("Bezier degree out of range");
    m_Controls.assign(controls, controls + static_cast<std::size_t>(degree + 1) * Dim);
}

template <typename Real, int Dim>
const Real* BezierCurve<Real, Dim>::ControlPoint(int i) const
{
    // i == m_Degree is valid, as there are degree + 1 points.
    if (i < 0 || i > m_Degree)
        throw std::out_of_range("Bezier control point index");
    return m_Controls.data() + static_cast<std::size_t>(i) * Dim;
}

template <typename Real, int Dim>
void BezierCurve<Real, Dim>::Position(Real t, Real* out) const
{
    t = ClampUnit(t);
    Real work[kMaxDegree + 1];
    for (int c = 0; c < Dim; ++c) {
        for (int i = 0; i <= m_Degree; ++i)
            work[i] = m_Controls[static_cast<std::size_t>(i) * Dim + c];
        out[c] = Casteljau(work, m_Degree + 1, t);
    }
}

template <typename Real, int Dim>
void BezierCurve<Real, Dim>::Derivative(Real t, Real* out) const
{
    // The derivative is the Bezier curve of degree d - 1 over the scaled
    // differences d (P(i+1) - P(i)).
    t = ClampUnit(t);
    Real diff[kMaxDegree];
    for (int c = 0; c < Dim; ++c) {
        // Controls 0, 1, 4 of degree 2 give the differences 2 and 6, and so the derivative 4 at t
        // = 0.5.
        for (int i = 0; i < m_Degree; ++i)
            diff[i] = Real(m_Degree) * (m_Controls[static_cast<std::size_t>(i + 1) * Dim + c] -
                                        m_Controls[static_cast<std::size_t>(i) * Dim + c]);
        // For degree 1 the single difference comes back unchanged, a constant derivative.
        out[c] = Casteljau(diff, m_Degree, t);
    }
}

template class BezierCurve<float, 3>;
template class BezierCurve<double, 2>;
template class BezierCurve<double, 3>;

}  // namespace geomkit
