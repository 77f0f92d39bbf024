#include "platform/geomkit/GkKnotVector.h"

#include <stdexcept>

namespace geomkit {

template <typename Real>
KnotVector<Real>::KnotVector(int count, int degree, bool open)
    : m_Count(count), m_Degree(degree), m_Open(open)
{
    if (degree < 1 || degree > kMaxDegree)
        throw std::invalid_argument("B-spline degree out of range");
    if (count <= degree)
        throw std::invalid_argument("B-spline needs more control points than its degree");

    const int knotCount = count + degree + 1;
    m_Knots.resize(static_cast<std::size_t>(knotCount));
    // Knots are computed in double and rounded once, so that float and
    // double vectors of the same shape agree to the float's precision.
    const double step = 1.0 / static_cast<double>(count - degree);
    for (int i = 0; i < knotCount; ++i) {
        double k;
        if (open) {
            if (i <= degree)
                k = 0.0;
            else if (i >= count)
                k = 1.0;
            else
                k = (i - degree) * step;
        } else {
            k = (i == count) ? 1.0 : (i - degree) * step;
        }
        m_Knots[static_cast<std::size_t>(i)] = static_cast<Real>(k);
    }
}

template <typename Real>
int KnotVector<Real>::FindSpan(Real& t) const
{
    // NaN fails both comparisons and is sent to the start like any t < 0.
    if (!(t > Real(0)))
        t = Real(0);
    if (t >= Real(1)) {
        t = Real(1);
        return m_Count - 1;
    }
    int lo = m_Degree;
    int hi = m_Count;
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        if (t < m_Knots[static_cast<std::size_t>(mid)])
            hi = mid;
        else
            lo = mid;
    }
    return lo;
}

template <typename Real>
void KnotVector<Real>::Basis(int span, Real t, Real* values) const
{
    // Builds the degree-0 to degree-p functions of the span in place, from
    // the distances of t to the knots on its left and on its right.
    Real left[kMaxDegree + 1];
    Real right[kMaxDegree + 1];
    const Real* k = m_Knots.data();
    values[0] = Real(1);
    for (int j = 1; j <= m_Degree; ++j) {
        left[j] = t - k[span + 1 - j];
        right[j] = k[span + j] - t;
        Real carried = Real(0);
        for (int r = 0; r < j; ++r) {
            const Real width = right[r + 1] + left[j - r];
            const Real share = values[r] / width;
            values[r] = carried + right[r + 1] * share;
            carried = left[j - r] * share;
        }
        values[j] = carried;
    }
}

template <typename Real>
Real KnotVector<Real>::DeBoor(int span, Real t, Real* local) const
{
    const Real* k = m_Knots.data();
    const int p = m_Degree;
    for (int r = 1; r <= p; ++r) {
        for (int j = p; j >= r; --j) {
            const int i = span - p + j;
            const Real a = (t - k[i]) / (k[i + p + 1 - r] - k[i]);
            local[j] = (Real(1) - a) * local[j - 1] + a * local[j];
        }
    }
    return local[p];
}

template class KnotVector<float>;
template class KnotVector<double>;

}  // namespace geomkit
