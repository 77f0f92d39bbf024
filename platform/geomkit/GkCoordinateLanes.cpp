#include "platform/geomkit/GkCoordinateLanes.h"

#include <algorithm>

namespace geomkit {

namespace {

using Mask = decltype(FloatLanes{} < FloatLanes{});

// Floats of a span's row at degree p: a left knot and a knot difference per
// de Boor step, the p + 1 control values, rounded up to whole vectors.
constexpr int StrideOf(int p) { return (p * (p + 1) + p + 1 + 3) / 4 * 4; }

}  // namespace

void CoordinateLanes::Build(const KnotVector<float>* const* knots, const std::vector<float>* values, int count)
{
    m_Degree = knots[0]->Degree();
    for (int l = 1; l < count; ++l)
        if (knots[l]->Degree() != m_Degree)
            throw std::invalid_argument("coordinate lanes of different degrees");
    if (m_Degree > MaxDegree)
        throw std::invalid_argument("coordinate lanes of too high a degree");
    const int p = m_Degree;
    m_Stride = StrideOf(p);
    m_Interior = 0;
    int counts[4];
    for (int l = 0; l < 4; ++l) {
        const int from = l < count ? l : 0;
        const KnotVector<float>& kv = *knots[from];
        const float* k = kv.Knots();
        const int n = kv.ControlCount();
        counts[l] = n;
        m_Interior = std::max(m_Interior, n - 1 - p);
        std::vector<float>& rows = m_Rows[l];
        rows.assign(static_cast<std::size_t>(n - p) * m_Stride, 0.0f);
        for (int span = p; span < n; ++span) {
            float* row = rows.data() + static_cast<std::size_t>(span - p) * m_Stride;
            int e = 0;
            for (int r = 1; r <= p; ++r)
                for (int j = p; j >= r; --j, ++e) {
                    const int i = span - p + j;
                    row[2 * e] = k[i];
                    row[2 * e + 1] = k[i + p + 1 - r] - k[i];
                }
            for (int j = 0; j <= p; ++j)
                row[p * (p + 1) + j] = values[from][static_cast<std::size_t>(span - p + j)];
        }
    }
    m_InteriorKnots.assign(static_cast<std::size_t>(m_Interior), Lanes{});
    for (int l = 0; l < 4; ++l) {
        const KnotVector<float>& kv = *knots[l < count ? l : 0];
        for (int j = 0; j < m_Interior; ++j) {
            const int i = p + 1 + j;
            m_InteriorKnots[static_cast<std::size_t>(j)][l] = i < counts[l] ? kv.Knot(i) : 2.0f;
        }
    }
}

template <int P>
CoordinateLanes::Lanes CoordinateLanes::EvaluateDegree(Lanes t) const
{
    constexpr int MaxTerms = StrideOf(P ? P : MaxDegree);
    const int p = P ? P : m_Degree;
    const int steps = p * (p + 1) / 2;
    const int stride = P ? MaxTerms : m_Stride;
    const Lanes zero{}, one = zero + 1.0f;
    // The clamp of FindSpan: NaN and t <= 0 to 0, t >= 1 to 1.
    t = (t > zero) ? t : zero;
    t = (t >= one) ? one : t;
    // The span holds t: the degree plus the interior knots not above t,
    // as the search finds it (t = 1 counts them all: the last span).
    Mask below{};
    for (int j = 0; j < m_Interior; ++j)
        below += m_InteriorKnots[static_cast<std::size_t>(j)] <= t;
    const float* rows[4];
#pragma GCC unroll 4
    for (int l = 0; l < 4; ++l)
        rows[l] = m_Rows[l].data() + static_cast<std::size_t>(-below[l]) * stride;

    // Each lane's row, turned into one vector per term.
    Lanes terms[MaxTerms];
    if constexpr (P == 0)
        std::fill(terms, terms + MaxTerms, Lanes{});
#pragma GCC unroll 8
    for (int b = 0; b < stride; b += 4) {
        const Lanes a = LoadLanes(rows[0] + b), c = LoadLanes(rows[1] + b), d = LoadLanes(rows[2] + b), e = LoadLanes(rows[3] + b);
        const Lanes ac0 = __builtin_shufflevector(a, c, 0, 4, 1, 5);
        const Lanes ac1 = __builtin_shufflevector(a, c, 2, 6, 3, 7);
        const Lanes de0 = __builtin_shufflevector(d, e, 0, 4, 1, 5);
        const Lanes de1 = __builtin_shufflevector(d, e, 2, 6, 3, 7);
        terms[b] = __builtin_shufflevector(ac0, de0, 0, 1, 4, 5);
        terms[b + 1] = __builtin_shufflevector(ac0, de0, 2, 3, 6, 7);
        terms[b + 2] = __builtin_shufflevector(ac1, de1, 0, 1, 4, 5);
        terms[b + 3] = __builtin_shufflevector(ac1, de1, 2, 3, 6, 7);
    }
    // De Boor's corner cutting, step for step as KnotVector::DeBoor.
    Lanes* local = terms + 2 * steps;
    int e = 0;
#pragma GCC unroll 8
    for (int r = 1; r <= p; ++r)
#pragma GCC unroll 8
        for (int j = p; j >= r; --j, ++e) {
            const Lanes a = (t - terms[2 * e]) / terms[2 * e + 1];
            local[j] = (one - a) * local[j - 1] + a * local[j];
        }
    return local[p];
}

CoordinateLanes::Lanes CoordinateLanes::Evaluate(Lanes t) const
{
    switch (m_Degree) {
    case 1:
        return EvaluateDegree<1>(t);
    case 2:
        return EvaluateDegree<2>(t);
    case 3:
        return EvaluateDegree<3>(t);
    default:
        return EvaluateDegree<0>(t);
    }
}

}  // namespace geomkit
