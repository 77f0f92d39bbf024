#include "platform/geomkit/GkBSplineSurface.h"

#include <algorithm>
#include <stdexcept>
#include <type_traits>

#include "platform/geomkit/GkBSplineCurve.h"
#include "platform/geomkit/GkFloatLanes.h"

namespace geomkit {

namespace {

template <typename Real>
KnotVector<Real> DirectionKnots(int count, int degree, bool loop, bool open)
{
    if (count < 2)
        throw std::invalid_argument("B-spline needs at least two control points");
    if (degree < 1 || degree > kMaxDegree)
        throw std::invalid_argument("B-spline degree out of range");
    return KnotVector<Real>(BSplineBasisCount(count, degree, loop, open), degree, open);
}

// The sums of Position for two float surfaces of one shape, whose first
// acting control points are p and q; PU and PV fix the degrees (cubic
// surfaces, fully unrolled), 0 leaves them to pu and pv.
template <int PU, int PV>
void PairSums(const float* p, const float* q, std::size_t rowStep, const float* bu, const float* bv, int pu, int pv,
              FloatLanes& sum, FloatLanes& otherSum)
{
    const int nu = PU ? PU : pu, nv = PV ? PV : pv;
#pragma GCC unroll 4
    for (int a = 0; a <= nu; ++a, p += rowStep, q += rowStep) {
        FloatLanes row{}, otherRow{};
#pragma GCC unroll 4
        for (int b = 0; b <= nv; ++b) {
            row += bv[b] * LoadLanes(p + 3 * b);
            otherRow += bv[b] * LoadLanes(q + 3 * b);
        }
        sum += bu[a] * row;
        otherSum += bu[a] * otherRow;
    }
}

}  // namespace

template <typename Real>
BSplineSurface<Real>::BSplineSurface(int countU, int countV, const Real* const* rows, int degreeU,
                                     int degreeV, bool loopU, bool loopV, bool openU, bool openV)
    : m_KnotsU(DirectionKnots<Real>(countU, degreeU, loopU, openU)),
      m_KnotsV(DirectionKnots<Real>(countV, degreeV, loopV, openV)),
      m_CountU(countU),
      m_CountV(countV),
      m_LoopU(loopU),
      m_LoopV(loopV)
{
    if (!rows)
        throw std::invalid_argument("B-spline surface without control points");
    // One float more than the grid: a point is read as four floats at once,
    // the last one too.
    m_Controls.resize(static_cast<std::size_t>(countU) * static_cast<std::size_t>(countV) * 3 + 1);
    for (int i = 0; i < countU; ++i) {
        if (!rows[i])
            throw std::invalid_argument("B-spline surface without control points");
        std::copy(rows[i], rows[i] + static_cast<std::size_t>(countV) * 3,
                  m_Controls.begin() + static_cast<std::ptrdiff_t>(Offset(i, 0)));
    }
}

template <typename Real>
const Real* BSplineSurface<Real>::ControlPoint(int i, int j) const
{
    if (i < 0 || i >= m_CountU || j < 0 || j >= m_CountV)
        throw std::out_of_range("B-spline surface control point index");
    return m_Controls.data() + Offset(i, j);
}

template <typename Real>
void BSplineSurface<Real>::SetControlPoint(int i, int j, const Real* point)
{
    if (i < 0 || i >= m_CountU || j < 0 || j >= m_CountV)
        throw std::out_of_range("B-spline surface control point index");
    std::copy(point, point + 3, m_Controls.begin() + static_cast<std::ptrdiff_t>(Offset(i, j)));
}

template <typename Real>
void BSplineSurface<Real>::Position(Real u, Real v, Real* out) const
{
    SurfaceBasis<Real> basis;
    Locate(u, v, basis);
    Position(basis, out);
}

template <typename Real>
void BSplineSurface<Real>::Locate(Real u, Real v, SurfaceBasis<Real>& basis) const
{
    basis.countU = m_CountU;
    basis.countV = m_CountV;
    basis.degreeU = m_KnotsU.Degree();
    basis.degreeV = m_KnotsV.Degree();
    basis.spanU = m_KnotsU.FindSpan(u);
    basis.spanV = m_KnotsV.FindSpan(v);
    m_KnotsU.Basis(basis.spanU, u, basis.valuesU);
    m_KnotsV.Basis(basis.spanV, v, basis.valuesV);
}

template <typename Real>
void BSplineSurface<Real>::CheckBasis(const SurfaceBasis<Real>& basis) const
{
    const int pu = m_KnotsU.Degree();
    const int pv = m_KnotsV.Degree();
    // The spans index the control rows, so a basis of another shape would
    // read outside them.
    if (basis.countU != m_CountU || basis.countV != m_CountV || basis.degreeU != pu || basis.degreeV != pv)
        throw std::invalid_argument("B-spline surface basis of another shape");
    // A span beyond this surface's basis (one located on a loop, handed to
    // a surface that is none) would read past the last control row.
    if (basis.spanU < pu || basis.spanU >= m_KnotsU.ControlCount() || basis.spanV < pv ||
        basis.spanV >= m_KnotsV.ControlCount())
        throw std::invalid_argument("B-spline surface basis of another shape");
}

template <typename Real>
void BSplineSurface<Real>::Positions(const SurfaceBasis<Real>& basis, const BSplineSurface& other, Real* out,
                                     Real* otherOut) const
{
    CheckBasis(basis);
    other.CheckBasis(basis);
    if constexpr (std::is_same_v<Real, float>) {
        if (!m_LoopU && !m_LoopV && !other.m_LoopU && !other.m_LoopV) {
            // Both surfaces' sums side by side, with the index arithmetic
            // and the basis values shared: each the sum Position makes.
            const int pu = m_KnotsU.Degree();
            const int pv = m_KnotsV.Degree();
            const float* bu = basis.valuesU;
            const float* bv = basis.valuesV;
            const std::size_t first = Offset(basis.spanU - pu, basis.spanV - pv);
            const std::size_t rowStep = static_cast<std::size_t>(m_CountV) * 3;
            FloatLanes sum{}, otherSum{};
            const float* p = m_Controls.data() + first;
            const float* q = other.m_Controls.data() + first;
            if (pu == 3 && pv == 3)
                PairSums<3, 3>(p, q, rowStep, bu, bv, pu, pv, sum, otherSum);
            else
                PairSums<0, 0>(p, q, rowStep, bu, bv, pu, pv, sum, otherSum);
            for (int c = 0; c < 3; ++c) {
                out[c] = sum[c];
                otherOut[c] = otherSum[c];
            }
            return;
        }
    }
    Position(basis, out);
    other.Position(basis, otherOut);
}

template <typename Real>
void BSplineSurface<Real>::Position(const SurfaceBasis<Real>& basis, Real* out) const
{
    CheckBasis(basis);
    const int pu = m_KnotsU.Degree();
    const int pv = m_KnotsV.Degree();
    const Real* bu = basis.valuesU;
    const Real* bv = basis.valuesV;
    if constexpr (std::is_same_v<Real, float>) {
        // The three coordinates in the lanes of one vector (the fourth reads
        // the next point and is dropped): the same sums in the same order as
        // below, a third of the instructions.
        FloatLanes sum{};
        for (int a = 0; a <= pu; ++a) {
            const int i = m_LoopU ? (basis.spanU - pu + a) % m_CountU : basis.spanU - pu + a;
            FloatLanes row{};
            if (m_LoopV) {
                for (int b = 0; b <= pv; ++b)
                    row += bv[b] * LoadLanes(m_Controls.data() + Offset(i, (basis.spanV - pv + b) % m_CountV));
            } else {
                const float* p = m_Controls.data() + Offset(i, basis.spanV - pv);
                for (int b = 0; b <= pv; ++b, p += 3)
                    row += bv[b] * LoadLanes(p);
            }
            sum += bu[a] * row;
        }
        out[0] = sum[0];
        out[1] = sum[1];
        out[2] = sum[2];
        return;
    }
    Real sum[3] = {Real(0), Real(0), Real(0)};
    for (int a = 0; a <= pu; ++a) {
        const int i = (basis.spanU - pu + a) % m_CountU;
        Real row[3] = {Real(0), Real(0), Real(0)};
        for (int b = 0; b <= pv; ++b) {
            const Real* p = m_Controls.data() + Offset(i, (basis.spanV - pv + b) % m_CountV);
            row[0] += bv[b] * p[0];
            row[1] += bv[b] * p[1];
            row[2] += bv[b] * p[2];
        }
        sum[0] += bu[a] * row[0];
        sum[1] += bu[a] * row[1];
        sum[2] += bu[a] * row[2];
    }
    out[0] = sum[0];
    out[1] = sum[1];
    out[2] = sum[2];
}

template class BSplineSurface<float>;
template class BSplineSurface<double>;

}  // namespace geomkit
