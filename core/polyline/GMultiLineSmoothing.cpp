// Smoothing of a polyline: relaxation of its vertices towards their
// neighbours, or a refit through a Bezier or least-squares B-spline curve.
#include <cmath>
#include <memory>
#include <vector>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/VtnSrfBSpline3DFit.h"
#include "core/runtime/VtnSrfBezier3DCurve.h"

namespace {

// Parameters 0, s, 2s, ... up to 1 (with a margin for the rounding of the
// sums), each handed to emit.
template <typename Emit>
void Sample(double s, Emit&& emit)
{
    // s must be positive, or t never passes 1 and the loop does not end. With s = 0.25, emit gets
    // 0, 0.25, 0.5, 0.75 and 1.
    for (long k = 0;; ++k) {
        const double t = k * s;
        if (t > 1.0000001)
            break;
        emit(t);
    }
}

}  // namespace

// The meaning of strength and count depends on type. For type 3, strength is the number of points
// to produce and count lowers the number of curve coefficients; otherwise strength scales each
// step and count is the number of passes. Too few vertices is a success that changes nothing.
short GMultiLine::Smoothing(float strength, long count, long type, float maxMove, char* error)
{
    try {
        const uint32_t n = m_Count;
        if (type == 3) {
            if (n < 2)
                return 0;
            GMultiLine fitted;
            if (n == 2) {
                // Two samples or fewer would add nothing to a straight segment.
                if (strength <= 2.0f)
                    return 0;
                const GPointDouble a = *m_Vertices[m_Start], b = *m_Vertices[m_Start + 1];
                Sample(1.0 / (strength - 1.0), [&](double t) { fitted.InsertLast(a + (b - a) * t, 0.0f); });
            } else {
                const double s = strength >= 2.0f ? 1.0 / (strength - 1.0) : 1.0 / (n - 1);
                // A larger count gives a smaller L, hence a looser fit: n = 40 and count = 3 give
                // 0.85 * 20 + 0.45 = 17.45, cut to 17, while count = 20 gives 3, raised to 4.
                long L = static_cast<long>((1.0 - count / 20.0) * std::floor(n / 2.0) + 3.0 * count / 20.0);
                if (L < 4)
                    L = 4;
                const short degree = L == 4 ? 2 : 3;
                std::vector<GPointDouble> pts(n);
                for (uint32_t i = 0; i < n; ++i)
                    pts[i] = *m_Vertices[m_Start + i];
                if (n < 7 || L > static_cast<long>(n)) {
                    VtnSrfBezier3DCurve curve(static_cast<short>(n - 1), pts.data());
                    Sample(s, [&](double t) {
                        GPointDouble p;
                        curve.Point(t, p);
                        fitted.InsertLast(p, 0.0f);
                    });
                } else {
                    VtnSrfBSpline3DFit fit(3, static_cast<long>(n), &pts[0].x, degree, static_cast<short>(L));
                    Sample(s, [&](double t) {
                        GPointDouble p;
                        // Sample may pass slightly more than 1, so the parameter is held to the
                        // end of the curve.
                        fit.Point(std::min(t, 1.0), p);
                        fitted.InsertLast(p, 0.0f);
                    });
                }
            }
            Swap(fitted);
            return 0;
        }

        if (n < 3)
            return 0;
        // P holds the moving positions, O the starting ones, D the offset from each vertex to the
        // midpoint of its neighbours, and S the step of the current pass.
        std::vector<GVector3> P(n), O(n), D(n), S(n);
        for (uint32_t i = 0; i < n; ++i)
            O[i] = P[i] = *m_Vertices[m_Start + i];
        const double move2 = static_cast<double>(maxMove) * maxMove;
        for (long pass = 0; pass < count; ++pass) {
            for (uint32_t i = 1; i + 1 < n; ++i)
                D[i] = (P[i - 1] + P[i + 1]) * 0.5 - P[i];
            // A closed polyline repeats its first vertex as its last, so both get the same offset
            // and stay together. Open ends get none.
            if (m_Closed)
                D[0] = D[n - 1] = (P[n - 2] + P[1]) * 0.5 - P[0];
            else
                D[0] = D[n - 1] = GVector3();
            if (type == 1) {
                for (uint32_t i = 0; i < n; ++i)
                    S[i] = D[i] * (strength / 2.0);
            } else {
                // Subtracting the neighbours' mean offset leaves an evenly bent stretch alone,
                // since equal offsets cancel. The first and last vertices do not move in this
                // mode.
                S[0] = S[n - 1] = GVector3();
                for (uint32_t i = 1; i + 1 < n; ++i)
                    S[i] = (D[i] - (D[i - 1] + D[i + 1]) * 0.5) * (strength / 4.0);
            }
            // Positions change only once all of S is known, so the result does not depend on
            // vertex order.
            for (uint32_t i = 0; i < n; ++i) {
                if (maxMove == 0.0f) {
                    P[i] += S[i];
                    continue;
                }
                // The limit applies to the total displacement from O, not to one pass: with
                // maxMove = 2 and W of length 5, the vertex lands at O + 0.4 * W. A maxMove of 0
                // means no limit.
                const GVector3 W = (P[i] - O[i]) + S[i];
                if (static_cast<float>(W.SquareNorm()) > static_cast<float>(move2))
                    P[i] = O[i] + W * (maxMove / W.Norm());
                else
                    P[i] += S[i];
            }
        }
        for (uint32_t i = 0; i < n; ++i) {
            GVertex& v = *m_Vertices[m_Start + i];
            v.x = P[i].x;
            v.y = P[i].y;
            v.z = P[i].z;
        }
        // The vertices left the plane the cached normal described.
        delete m_Normal;
        m_Normal = nullptr;
        return 0;
    } catch (...) {
        return static_cast<short>(E_Exception::CatchToBuffer(error));
    }
}
