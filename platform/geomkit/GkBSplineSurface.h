#pragma once
// A tensor-product B-spline surface in 3D over a rectangular grid of
// countU x countV control points, on the parameter square [0, 1] x [0, 1].
//
// Each direction has its own degree, loop and knot kind, with the meaning
// they have for BSplineCurve: along U the surface through the control
// points (i, j) for a fixed j behaves like that curve, and likewise along V.
#include "platform/geomkit/GkKnotVector.h"

#include <vector>

namespace geomkit {

// The basis functions of a surface at one (u, v): their spans and values.
// Surfaces with the same counts, degrees and knot kinds share it, so a
// family of faces evaluated at one parameter pair computes it once.
template <typename Real>
struct SurfaceBasis {
    int countU = 0;
    int countV = 0;
    int degreeU = 0;
    int degreeV = 0;
    int spanU = 0;
    int spanV = 0;
    Real valuesU[kMaxDegree + 1];
    Real valuesV[kMaxDegree + 1];
};

template <typename Real>
class BSplineSurface {
public:
    // rows[i] holds the countV points (i, 0) ... (i, countV - 1), three
    // Reals each. Throws std::invalid_argument for a null array or row, and
    // for counts or degrees that a curve of the same direction refuses.
    BSplineSurface(int countU, int countV, const Real* const* rows, int degreeU, int degreeV,
                   bool loopU, bool loopV, bool openU, bool openV);

    int ControlCountU() const { return m_CountU; }
    int ControlCountV() const { return m_CountV; }
    const KnotVector<Real>& KnotsU() const { return m_KnotsU; }
    const KnotVector<Real>& KnotsV() const { return m_KnotsV; }

    // Indices outside the grid throw std::out_of_range.
    const Real* ControlPoint(int i, int j) const;
    void SetControlPoint(int i, int j, const Real* point);

    // Position at (u, v), each clamped to [0, 1]; writes three values.
    void Position(Real u, Real v, Real* out) const;

    // The basis of this surface at (u, v), each clamped to [0, 1].
    void Locate(Real u, Real v, SurfaceBasis<Real>& basis) const;
    // Position from a basis located on a surface of the same shape (counts,
    // degrees, knots); another shape throws std::invalid_argument.
    void Position(const SurfaceBasis<Real>& basis, Real* out) const;
    // Position(basis, out) of this surface and Position(basis, otherOut) of
    // other, which has the same shape (its basis is checked alike), in one
    // pass: for pairs of surfaces always evaluated together.
    void Positions(const SurfaceBasis<Real>& basis, const BSplineSurface& other, Real* out, Real* otherOut) const;

private:
    // Throws std::invalid_argument for a basis of another shape.
    void CheckBasis(const SurfaceBasis<Real>& basis) const;
    std::size_t Offset(int i, int j) const
    {
        return (static_cast<std::size_t>(i) * m_CountV + static_cast<std::size_t>(j)) * 3;
    }

    std::vector<Real> m_Controls;  // row by row, U outer
    KnotVector<Real> m_KnotsU;
    KnotVector<Real> m_KnotsV;
    int m_CountU;
    int m_CountV;
    bool m_LoopU;
    bool m_LoopV;
};

extern template class BSplineSurface<float>;
extern template class BSplineSurface<double>;

}  // namespace geomkit
