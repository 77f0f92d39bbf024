#pragma once
// One coordinate of up to four B-spline curves of one degree, each at its
// own parameter, evaluated side by side in the lanes of a vector.
//
// An inverse search on several graph curves (one per axis of a lattice)
// solves independent equations with the same steps; running them in lanes
// overlaps their divisions instead of chaining them. Each lane gives the
// value BSplineCurve::Coordinate gives, bit for bit: the same clamp, span,
// knot differences and de Boor steps in the same order, only with the knot
// differences of each span computed once ahead.
//
// The curves' control points are copied when the lanes are built: later
// changes to a curve are not seen.
#include "platform/geomkit/GkBSplineCurve.h"
#include "platform/geomkit/GkFloatLanes.h"

#include <stdexcept>
#include <vector>

namespace geomkit {

class CoordinateLanes {
public:
    using Lanes = FloatLanes;
    // Higher degrees are refused: a lane evaluation keeps its terms on the
    // stack, and the lattices that use lanes are at most cubic.
    static constexpr int MaxDegree = 7;

    // Coordinate c of curves[0 .. count - 1], 1 <= count <= 4, all of one
    // degree; unused lanes repeat lane 0. Throws std::invalid_argument for
    // another count, a null curve, curves of different degrees or a degree
    // above MaxDegree.
    template <int Dim>
    CoordinateLanes(const BSplineCurve<float, Dim>* const* curves, int count, int c)
    {
        if (count < 1 || count > 4)
            throw std::invalid_argument("coordinate lanes hold one to four curves");
        const KnotVector<float>* knots[4];
        std::vector<float> values[4];
        for (int l = 0; l < count; ++l) {
            if (!curves[l])
                throw std::invalid_argument("coordinate lanes without a curve");
            knots[l] = &curves[l]->Knots();
            for (int i = 0; i < curves[l]->BasisCount(); ++i)
                values[l].push_back(curves[l]->ControlPoint(curves[l]->BasisControl(i))[c]);
        }
        Build(knots, values, count);
    }

    int Degree() const { return m_Degree; }

    // Lane l: Coordinate(t[l], c) of curve l.
    Lanes Evaluate(Lanes t) const;

private:
    void Build(const KnotVector<float>* const* knots, const std::vector<float>* values, int count);
    template <int P>
    Lanes EvaluateDegree(Lanes t) const;

    int m_Degree = 0;
    // Per span, for each de Boor step in its order: the left knot and the
    // knot difference it divides by; then the degree + 1 control values.
    int m_Stride = 0;
    std::vector<float> m_Rows[4];
    // Interior knots, knot degree + 1 onwards, by lane; lanes with fewer
    // are padded past 1, which no clamped parameter reaches.
    int m_Interior = 0;
    std::vector<Lanes> m_InteriorKnots;
};

}  // namespace geomkit
