// The two border points of the rounded zone on a 51-point section: searched
// (variable width: a circular arc for the zone, a quadratic Bezier curve for
// each flank, the cheapest pair wins) or placed at half the width on each
// side of the middle (constant width).
#include <algorithm>
#include <cmath>

#include "app/commands/sections/BorderFictiveData.h"
#include "core/runtime/Util1.h"

namespace {

constexpr auto* Unit = &BorderFictiveData::Unit;
constexpr auto* Acc = &BorderFictiveData::Acc;

// No range check is made here: a negative index would turn into a huge unsigned one, so callers
// test their indices first.
const GPointDouble& Pt(const GMultiLine& t, long i) { return *t.GetElm(static_cast<unsigned long>(i)); }

}  // namespace

// Draws the circle through p1, p2 and p3 and measures how far the section points i0 to i1 lie from
// it. The error is the root mean square deviation times the number of points measured: four points
// each 0.1 off give 0.4. Returns 1 for an index out of range or an exception, else 0.
long BorderFictiveData::CircleError(long i0, long i1, long m, const GPointDouble& p1, const GPointDouble& p2,
                                    const GPointDouble& p3, const GMultiLine& t, float* error, GPointDouble* centre,
                                    double* radius)
{
    try {
        const long n = static_cast<long>(t.GetNumber());
        if (i0 < 0 || i1 < 0 || m < 0 || i0 >= n || i1 >= n || m >= n)
            return 1;
        GPointDouble c;
        double sq = 0.0;
        // Points in a line have no circle. They count as a perfect fit with a very large radius,
        // so a flat zone is not rejected. The negated test also catches NaN, and the bound keeps
        // the conversion to float below from overflowing.
        if (Util1::Circle3Points3D(c, sq, p1, p2, p3) != 0 || !(sq < 1e37)) {
            *error = 0.0f;
            *centre = p3;
            *radius = 99999999.0;
            return 0;
        }
        const double r = std::sqrt(static_cast<float>(sq));
        double s = 0.0;
        long count = 0;
        for (long j = i0; j <= i1; ++j) {
            // Point m is left out because the caller has the circle pass through it; its zero
            // deviation would only flatter the result.
            if (j == m)
                continue;
            const double e = GPointDouble::Distance(Pt(t, j), c) - r;
            s += e * e;
            ++count;
        }
        *centre = c;
        *radius = r;
        *error = count ? std::sqrt(static_cast<float>(s / count)) * static_cast<float>(count) : 0.0f;
        return 0;
    } catch (...) {
        Report(IdsCircle);
        return 1;
    }
}

// Measures the points strictly between i0 and i1 against the quadratic Bezier curve from a to b
// with control point c. The error is scaled as in CircleError. Neighbouring indices leave no point
// between them and give 0, while equal indices are refused with 1, so a flank needs at least one
// segment.
long BorderFictiveData::BezierError(const GMultiLine& t, long i0, long i1, const GPointDouble& a,
                                    const GPointDouble& b, const GPointDouble& c, float* error)
{
    try {
        if (i0 > i1)
            std::swap(i0, i1);
        if (i0 == i1 || i0 < 0 || i1 >= static_cast<long>(t.GetNumber()))
            return 1;
        const double chord = GPointDouble::Distance(Pt(t, i0), Pt(t, i1));
        double s = 0.0;
        long n = 0;
        for (long j = i0 + 1; j < i1; ++j) {
            GPointDouble f;
            Util1::ProjPtLine(f, Pt(t, j), Pt(t, i0), Pt(t, i1), 0);
            const double d = GPointDouble::Distance(Pt(t, i0), f);
            // A point whose foot on the chord is this far from the start belongs to a flank too
            // folded for the chord to serve as parameter.
            if (d > 1.2 * chord)
                return 2;
            // The curve parameter is the share of the chord covered by the foot. A foot at 1.1
            // times the chord is still accepted and is clamped to u = 1, the end point b; at u =
            // 0.5 the weights of a, c and b are 0.25, 0.5 and 0.25.
            const double u = std::min(chord > 0.0 ? d / chord : 0.0, 1.0);
            const GPointDouble q = a * ((1 - u) * (1 - u)) + c * (2 * u * (1 - u)) + b * (u * u);
            s += GPointDouble::DistSquare(q, Pt(t, j));
            ++n;
        }
        *error = n ? std::sqrt(static_cast<float>(s / n)) * static_cast<float>(n) : 0.0f;
        return 0;
    } catch (...) {
        Report(IdsBezier);
        return 2;
    }
}

// Fits the whole section for one pair of borders: an arc from i0 to i1 and a Bezier curve on each
// side of it. Returns 1 for a zone that is too short or out of range, 2 when no arc is found, 3
// when a control point cannot be built and 4 when a flank cannot be measured.
long BorderFictiveData::FitZone(const GMultiLine& t, long i0, long i1, const GVector3& normal, float* errL,
                                float* errR, float* errC, double* radius, GPointDouble* centre)
{
    try {
        if (i1 - i0 < 3)
            return 1;
        const long last = static_cast<long>(t.GetNumber()) - 1;
        if (i0 < 0 || i1 > last)
            return 1;
        // The arc passes through both borders and one of nine probe points spread over the zone.
        // For i0 = 5 and i1 = 45 the probes are 25, 11, 18, 14, 20, 38, 31, 28 and 34. Integer
        // division makes some of them coincide in short zones, which only repeats a trial.
        const long m0 = i0 + (i1 - i0) / 2;
        const long v = i0 + (m0 - i0) / 3;
        const long w = v + (m0 - v) / 2;
        const long c = m0 + 2 * (i1 - m0) / 3;
        const long d = m0 + (c - m0) / 2;
        const long probes[9] = {m0, v, w, v + (w - v) / 2, w + (m0 - w) / 3, c, d, m0 + (d - m0) / 2, d + (c - d) / 2};
        long best = -1;
        float bestErr = 0.0f;
        for (int k = 0; k < 9; ++k) {
            const long p = probes[k];
            // A probe on a border would leave just two distinct points for the circle.
            if (p == i0 || p == i1 || (k == 1 && (m0 - i0) / 3 == 0))
                continue;
            float e = 0.0f;
            GPointDouble cc;
            double rr = 0.0;
            if (CircleError(i0, i1, p, Pt(t, i0), Pt(t, i1), Pt(t, p), t, &e, &cc, &rr))
                return 2;
            // The first usable error is taken if it is finite, and later ones must be strictly
            // smaller, so the earlier probe wins a tie.
            if ((best < 0 && e < 1e100) || (best >= 0 && e < bestErr)) {
                best = p;
                bestErr = e;
            }
        }
        if (best < 0)
            return 2;
        // The winning circle is computed again to fill the caller's error, centre and radius, as
        // the loop kept only its index.
        if (CircleError(i0, i1, best, Pt(t, i0), Pt(t, i1), Pt(t, best), t, errC, centre, radius))
            return 2;
        // The section normal crossed with the direction from centre to border gives the arc's
        // tangent at that border.
        const GVector3 a = Unit(normal ^ (Pt(t, i0) - *centre));
        const GVector3 b = Unit(normal ^ (Pt(t, i1) - *centre));
        GPointDouble c1, c2;
        // Each control point is where this tangent meets the plane halfway along the flank's chord
        // and perpendicular to it. The flank curve thus joins the arc without a kink, and its
        // control point is equally far from both flank ends. IntPlaneLine returns 0 when there is
        // no intersection.
        if (Util1::IntPlaneLine(c1, (Pt(t, 0) + Pt(t, i0)) / 2.0, Unit(Pt(t, 0) - Pt(t, i0)), Pt(t, i0),
                                Pt(t, i0) + a, 0) == 0 ||
            Util1::IntPlaneLine(c2, (Pt(t, last) + Pt(t, i1)) / 2.0, Unit(Pt(t, last) - Pt(t, i1)), Pt(t, i1),
                                Pt(t, i1) + b, 0) == 0)
            return 3;
        // The left flank runs from the first point to i0, the right one from i1 to the last. A
        // border on an end of the section has no flank and cannot pass.
        if (BezierError(t, 0, i0, Pt(t, 0), Pt(t, i0), c1, errL) ||
            BezierError(t, i1, last, Pt(t, i1), Pt(t, last), c2, errR))
            return 4;
        return 0;
    } catch (...) {
        Report(IdsImprove);
        return 2;
    }
}

// Compares the circle (p, r) with the one through three section points, seen from k0. Centres on
// the same side score from 1 to 2, with 2 for equal radii; opposite sides score below 1. With r =
// 1 and R = 4 this gives 1.5 on the same side and 0.8 on opposite sides.
long BorderFictiveData::CircleScore(const GPointDouble& p, double r, const GMultiLine& t, long k0, long k1, long k2,
                                    double* score, double* radius, GPointDouble* centre)
{
    try {
        GPointDouble c;
        double sq = 0.0;
        // Three points in a line bend to neither side and score the neutral 1. The centre handed
        // back is p, with a huge radius, so that a further comparison can still use it.
        if (Util1::Circle3Points3D(c, sq, Pt(t, k0), Pt(t, k1), Pt(t, k2)) != 0 || !(sq < 1e37)) {
            *score = 1.0;
            if (radius)
                *radius = 1e30;
            if (centre)
                *centre = p;
            return 0;
        }
        const double R = std::sqrt(static_cast<float>(sq));
        const GVector3 u = Unit(p - Pt(t, k0)), w = Unit(c - Pt(t, k0));
        if (u * w >= 0.0)
            *score = 1.0 + std::sqrt(std::min(r, R) / std::max(r, R));
        else
            *score = 1.0 - r / (R + r);
        if (radius)
            *radius = R;
        if (centre)
            *centre = c;
        return 0;
    } catch (...) {
        Report(IdsScore);
        return 1;
    }
}

// Rates how clearly the curvature changes at both borders; lower is better. With x = 0, as
// VariableWidthBorders passes it, the result is the plain sum of the two border terms; a larger x
// draws it towards 1.
long BorderFictiveData::CompareCircles(double x, const GPointDouble& centre, double radius, const GMultiLine& t,
                                       long i0, long i1, double* result)
{
    try {
        const long n = static_cast<long>(t.GetNumber());
        // Two points are needed on each side of the border without passing the middle. On 51
        // points i0 may run from 2 to 23 and i1 from 27 to 48.
        if (!(i0 + 2 <= n / 2) || !(i0 - 2 >= 0))
            return 1;
        double s1 = 0, s2 = 0, s3 = 0, r1 = 0;
        GPointDouble c1;
        if (CircleScore(centre, radius, t, i0, i0 + 1, i0 + 2, &s1, &r1, &c1) ||
            CircleScore(centre, radius, t, i0, i0 - 1, i0 - 2, &s2, nullptr, nullptr) ||
            CircleScore(c1, r1, t, i0, i0 - 1, i0 - 2, &s3, nullptr, nullptr))
            return 1;
        // s1 compares the reference with the circle just inside the zone, s2 with the one just
        // outside, and s3 compares these two with each other. A border is good when the inside
        // matches and the outside bends away: s1 = 2 with s2 = s3 = 0.5 gives 0.125, while s1 = 1
        // with s2 = s3 = 2 gives 3.
        const double first = (2.0 - s1) + s2 * s3 / 2.0;
        if (!(i1 - 2 >= n / 2) || !(i1 + 2 <= n - 1))
            return 1;
        double s4 = 0, s5 = 0, s6 = 0, r4 = 0;
        GPointDouble c4;
        // The same three comparisons mirrored: for i1 the zone lies at the lower indices and the
        // flank at the higher ones.
        if (CircleScore(centre, radius, t, i1, i1 - 1, i1 - 2, &s4, &r4, &c4) ||
            CircleScore(centre, radius, t, i1, i1 + 1, i1 + 2, &s5, nullptr, nullptr) ||
            CircleScore(c4, r4, t, i1, i1 + 1, i1 + 2, &s6, nullptr, nullptr))
            return 1;
        const double second = (2.0 - s4) + s5 * s6 / 2.0;
        *result = (first + second + x) / (x + 1.0);
        return 0;
    } catch (...) {
        Report(IdsCompare);
        return 1;
    }
}

// Inserts a pair into three parallel lists of k entries sorted by rising cost. With costs 3 and 7,
// a new cost of 5 gives 3 and 5, and the 7 drops out.
void BorderFictiveData::KeepBest(long k, long i0, long i1, double cost, double* costs, long* first, long* second)
{
    long p = 0;
    // Equal costs stay ahead of the newcomer. A NaN cost passes every entry and so is dropped.
    while (p < k && !(costs[p] > cost))
        ++p;
    if (p == k)
        return;
    // Moves from the end towards p, so that no entry is overwritten before it has been copied.
    for (long q = k - 1; q > p; --q) {
        costs[q] = costs[q - 1];
        first[q] = first[q - 1];
        second[q] = second[q - 1];
    }
    costs[p] = cost;
    first[p] = i0;
    second[p] = i1;
}

// On entry M and E hold the widest pair to try, on success the chosen borders. A symmetric scan
// finds a start pair, then a local search moves one border at a time. A pair's cost is the product
// of its fit error g and its curvature rating h. On failure M and E stay as they were.
long BorderFictiveData::VariableWidthBorders(const GMultiLine& t, const GVector3& normal, long* M, long* E)
{
    try {
        const double w = m_WidthParameter;
        const long N = static_cast<long>(t.GetNumber());
        // The cost of a pair from its own zone fit; the comparison of the
        // end circles against ref (the pair's own circle when null).
        auto cost = [&](long l, long r, const GPointDouble* refC, const double* refR, double& g, double& h,
                        GPointDouble& centre, double& radius) -> long {
            float eL = 0, eR = 0, eC = 0;
            if (FitZone(t, l, r, normal, &eL, &eR, &eC, &radius, &centre))
                return 1;
            // The errors carry a point count, so dividing by the number of points makes long and
            // short parts comparable. The width parameter weighs the arc against the flank with
            // the larger error. With eL = 0.6, eR = 0.2 and l = 5, the flank part is 0.1.
            g = eC * w / (r - l + 1) + (eL >= eR ? eL / (l + 1) : eR / (N - r));
            return CompareCircles(0.0, refC ? *refC : centre, refR ? *refR : radius, t, l, r, &h) ? 2 : 0;
        };
        double costs[2] = {1e100, 1e100};
        long first[2] = {0, 0}, second[2] = {0, 0};
        long kept = 0;
        // Both borders close in together. From 5 and 45 on 51 points, the last pair tried is 23
        // and 27, because 24 and 26 are too close.
        for (long i = 0; i <= 20; ++i) {
            const long l = *M + i, r = *E - i;
            if (r - l < 3)
                break;
            double g = 0, h = 0, radius = 0;
            GPointDouble centre;
            const long st = cost(l, r, nullptr, nullptr, g, h, centre, radius);
            // A failed zone fit ends the whole search, unlike a failed comparison, which only
            // loses the pair.
            if (st == 1)
                return 1;
            // A pair whose end circles cannot be compared has no cost.
            if (st == 0) {
                KeepBest(2, l, r, h * g, costs, first, second);
                ++kept;
            }
        }
        long m1 = 5, e1 = 45;
        if (kept >= 2) {
            // The start lies between the two cheapest pairs and stays symmetric: from 5 and 45,
            // best pairs of 10/40 and 13/37 give m1 = 11 and e1 = 39.
            m1 = (first[0] + first[1]) / 2;
            e1 = *E + *M - m1;
        } else if (kept == 1) {
            m1 = first[0];
            e1 = second[0];
        }
        GPointDouble refC;
        double refR = 0, g = 0, h = 0;
        double best = 1e100;
        // The circle fitted here stays the reference for the whole local search, so that
        // neighbouring pairs are rated against the same arc. If the comparison fails, best remains
        // 1e100 and the search does not start.
        const long st = cost(m1, e1, nullptr, nullptr, g, h, refC, refR);
        if (st == 0)
            best = h * g;
        long bi = m1, be = e1;
        long rounds = 0;
        if (st != 1) {
            bool improved = true;
            while (rounds < 15 && (rounds == 0 ? best < 2e10 : improved)) {
                improved = false;
                const long I = bi, J = be;
                // All four neighbours are taken from the pair the round began with, and the
                // cheapest improvement becomes the next start. The search ends after a round
                // without improvement, or after 15 rounds.
                const long tries[4][2] = {{I - 1, J}, {I + 1, J}, {I, J - 1}, {I, J + 1}};
                bool stop = false;
                for (const auto& p : tries) {
                    if (p[0] < 0 || p[1] > N - 1) {
                        stop = true;
                        break;
                    }
                    GPointDouble c;
                    double rr = 0;
                    const long s = cost(p[0], p[1], &refC, &refR, g, h, c, rr);
                    if (s == 1) {
                        stop = true;
                        break;
                    }
                    if (s == 0 && h * g < best) {
                        best = h * g;
                        bi = p[0];
                        be = p[1];
                        improved = true;
                    }
                }
                ++rounds;
                if (stop)
                    break;
            }
        }
        // A moved pair is taken only when a second round has run; otherwise the start pair stands.
        if (rounds > 1) {
            *M = bi;
            *E = be;
        } else {
            *M = m1;
            *E = e1;
        }
        return 0;
    } catch (...) {
        Report(IdsBorders);
        return 1;
    }
}

// Places the borders half the width to either side of the middle, measured along the section. The
// section comes back in result with the borders as points of its own, so M, E and middle are
// indices into result and not into K.
long BorderFictiveData::ConstantWidthBorders(long i, const GMultiLine& K, long* M, long* E, long* middle,
                                             GMultiLine& result)
{
    try {
        *middle = m_SectionPointCount / 2;
        const double W = m_WidthParameter;
        const long N = static_cast<long>(K.GetNumber());
        if (N <= *middle || static_cast<unsigned long>(i) >= m_Normals.m_Count || !m_Normals.GetAt(i))
            return 2;
        // When the section is hardly longer than the width, it is laid on the mesh and lengthened,
        // and its two ends become the borders.
        if (W > 0.9 * K.GetPerimeter()) {
            TableSimpleOf<GMultiLine>* pieces = nullptr;
            char error[256] = {0};
            K.ProjectOnPoly(*m_Mesh, nullptr, pieces, error, 0, 0);
            if (!pieces || pieces->m_Count == 0 || !pieces->GetAt(0)) {
                if (pieces) {
                    pieces->DeleteAll();
                    delete pieces;
                }
                return 1;
            }
            GMultiLine L;
            for (unsigned long k = 0; k < pieces->GetAt(0)->GetNumber(); ++k) {
                GPointDouble q;
                ProjectOnMesh(*pieces->GetAt(0)->GetElm(k), q);
                L.InsertLast(q, 0.0f);
            }
            // Half the missing length goes to each end: a width of 10 on a projected length of 8
            // gives 1 per end.
            const double add = (W - pieces->GetAt(0)->GetPerimeter()) / 2.0;
            pieces->DeleteAll();
            delete pieces;
            if (ExtendSection(10, add, L) > 1)
                return 1;
            L.Reverse();
            // ExtendSection lengthens the end of a line, so the line is reversed to lengthen its
            // start and then turned back. The points gained there shift the middle: ten more in
            // front move index 25 to 35.
            const unsigned long before = L.GetNumber();
            const long r = ExtendSection(10, add, L);
            L.Reverse();
            *middle += static_cast<long>(L.GetNumber() - before);
            L.Projection(Pt(K, m_SectionPointCount / 2), *m_Normals.GetAt(i), nullptr);
            if (r > 1)
                return 1;
            *M = 0;
            *E = static_cast<long>(L.GetNumber()) - 1;
            result = L;
            return 0;
        }
        const long mid = m_SectionPointCount / 2;
        GPointDouble pe, ps;
        unsigned se = 0, sr = 0;
        double te = 0, tr = 0;
        if (K.CurvilinearPoint(W / 2.0, static_cast<unsigned>(mid), pe, se, te) != 0)
            return 2;
        // Walking towards the start is done on a reversed copy, where point j of K is point N - 1
        // - j. With N = 51, a hit on segment 30 lies between points 20 and 19 of K, hence the
        // segment starting at 19.
        GMultiLine Kr(K);
        Kr.Reverse();
        if (Kr.CurvilinearPoint(W / 2.0, static_cast<unsigned>(N - 1 - mid), ps, sr, tr) != 0)
            return 2;
        // In K, Ps lies on the segment that starts at N - 2 - sr.
        const long ss = N - 2 - static_cast<long>(sr);
        result.Clear();
        *M = *E = -1;
        // Copies K and slips each border in behind the start of its segment, reading the index
        // right after insertion because earlier insertions shift it. With ss = 19 and se = 30, M
        // becomes 20 and E becomes 32. When both lie on one segment, the lower border goes in
        // first.
        for (long k = 0; k < N; ++k) {
            result.InsertLast(Pt(K, k), 0.0f);
            if (k == ss) {
                result.InsertLast(ps, 0.0f);
                *M = static_cast<long>(result.GetNumber()) - 1;
            }
            if (k == static_cast<long>(se)) {
                result.InsertLast(pe, 0.0f);
                *E = static_cast<long>(result.GetNumber()) - 1;
            }
        }
        // An index still at -1 means its segment was not met in K.
        return (*M < 0 || *E < 0) ? 2 : 0;
    } catch (...) {
        Report(IdsBorders);
        return 2;
    }
}
