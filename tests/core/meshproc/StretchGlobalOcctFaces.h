#pragma once
// The faces of a lattice rebuilt as OpenCASCADE B-spline surfaces from its
// control points, with the lattice's own knot rule (clamped uniform knots,
// degree min(n - 1, 3)): the reference of the lattice tests and benchmark.
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Pnt.hxx>

#include <algorithm>

#include "core/meshproc/StretchGlobal.h"

namespace lattice_occt {

inline int Degree(long n) { return static_cast<int>(std::min<long>(n - 1, 3)); }

// Distinct knots 0, 1 / (n - p), ..., 1; the end ones repeated p + 1 times.
inline void ClampedUniform(long n, TColStd_Array1OfReal& knots, TColStd_Array1OfInteger& mults)
{
    const int p = Degree(n);
    const int spans = static_cast<int>(n) - p;
    knots.Resize(1, spans + 1, false);
    mults.Resize(1, spans + 1, false);
    for (int i = 0; i <= spans; ++i) {
        knots(i + 1) = static_cast<double>(i) / spans;
        mults(i + 1) = (i == 0 || i == spans) ? p + 1 : 1;
    }
}

// Face 0 to 5 (U low, U high, V low, V high, W low, W high): its grid size
// and the grid point (i, j, k) at row r, column c.
inline void FaceGrid(const StretchGlobal& s, int face, long& rows, long& cols)
{
    long nu, nv, nw;
    s.GetCounts(nu, nv, nw);
    rows = face < 2 ? nv : nu;
    cols = face < 4 ? nw : nv;
}

inline void FacePoint(const StretchGlobal& s, int face, long r, long c, long& i, long& j, long& k)
{
    long nu, nv, nw;
    s.GetCounts(nu, nv, nw);
    switch (face) {
    case 0: i = 0, j = r, k = c; break;
    case 1: i = nu - 1, j = r, k = c; break;
    case 2: i = r, j = 0, k = c; break;
    case 3: i = r, j = nv - 1, k = c; break;
    case 4: i = r, j = c, k = 0; break;
    default: i = r, j = c, k = nw - 1; break;
    }
}

inline Handle(Geom_BSplineSurface) Face(const StretchGlobal& s, int face)
{
    long rows, cols;
    FaceGrid(s, face, rows, cols);
    TColgp_Array2OfPnt poles(1, static_cast<int>(rows), 1, static_cast<int>(cols));
    for (long r = 0; r < rows; ++r)
        for (long c = 0; c < cols; ++c) {
            long i, j, k;
            FacePoint(s, face, r, c, i, j, k);
            GPointDouble p;
            s.GetControlPoint(i, j, k, p);
            poles(static_cast<int>(r) + 1, static_cast<int>(c) + 1) = gp_Pnt(p.x, p.y, p.z);
        }
    TColStd_Array1OfReal uKnots(1, 2), vKnots(1, 2);
    TColStd_Array1OfInteger uMults(1, 2), vMults(1, 2);
    ClampedUniform(rows, uKnots, uMults);
    ClampedUniform(cols, vKnots, vMults);
    return new Geom_BSplineSurface(poles, uKnots, vKnots, uMults, vMults, Degree(rows), Degree(cols));
}

}  // namespace lattice_occt
