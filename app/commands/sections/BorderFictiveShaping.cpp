// Shaping of the cross-sections: the raw walk becomes a section of 51
// points centred on the rounded zone, dense near its middle.
#include <algorithm>
#include <cmath>

#include "app/commands/sections/BorderFictiveData.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/Util1.h"

namespace {

// Builds the cross-section of a step and reshapes it so that the middle of the rounded zone falls
// on its central point. CreateSection drives the work: it takes a raw section from the mesh walk,
// or the one stored by the preparation, and brings it to the wanted extent. It then trims it with
// TrimSection, locates the middle with MiddlePoint and resamples with RebuildSection. GrowSection
// widens a raw section while it still fits a circle, and SampleSide lays out one half of the final
// points. Lines are extended at their last point, so code that works on the start reverses the
// line first.
constexpr auto* Unit = &BorderFictiveData::Unit;
constexpr auto* Acc = &BorderFictiveData::Acc;

GMultiLine Reversed(const GMultiLine& l)
{
    GMultiLine r(l);
    r.Reverse();
    return r;
}

// Angle between two directions, 0 for a null one.
double Angle(const GVector3& a, const GVector3& b)
{
    const double na = std::sqrt(a * a), nb = std::sqrt(b * b);
    if (na == 0.0 || nb == 0.0)
        return 0.0;
    // Rounding can push the cosine of nearly parallel vectors slightly past 1, where acos would
    // give NaN; the clamp prevents that.
    return std::fabs(std::acos(std::clamp((a * b) / (na * nb), -1.0, 1.0)));
}

// The last point of line moved into the plane (centre, normal).
long LastIntoPlane(GMultiLine& line, const GPointDouble& centre, const GVector3& normal)
{
    // An empty line counts as success. When the projection fails the line is left as it was, since
    // the point is replaced only afterwards.
    const unsigned long n = line.GetNumber();
    if (n == 0)
        return 0;
    GPointDouble p = *line.GetElm(n - 1);
    if (p.Projection(centre, normal, nullptr) != 0)
        return 1;
    line.RemoveLast();
    line.InsertLast(p, 0.0f);
    return 0;
}

}  // namespace

// Measures how far the line is from the circle given by its first, middle and last points.
// Dividing by the n - 3 other points and by the length makes sections of different size and
// density comparable: an error of 4.8 over 51 points and a length of 10 gives 0.01. ok stays false
// for fewer than 4 points, a failed circle or a zero length.
double BorderFictiveData::NormalisedCircleError(const GMultiLine& line, bool& ok)
{
    const long n = static_cast<long>(line.GetNumber());
    ok = false;
    if (n < 4)
        return 0.0;
    float err = 0.0f;
    GPointDouble c;
    double r = 0.0;
    if (CircleError(0, n - 1, n / 2, *line.GetElm(0), *line.GetElm(n - 1), *line.GetElm(n / 2), line, &err, &c, &r))
        return 0.0;
    const double len = line.GetPerimeter();
    if (!(len > 0.0))
        return 0.0;
    ok = true;
    return err / static_cast<double>(n - 3) / len;
}

// Returns 0 when the section is not round enough or cannot grow, 1 when it grew, and higher values
// on failure. result is filled only when the section grew and flag is not 0, so a caller has to
// check it for points.
long BorderFictiveData::GrowSection(const GPointDouble& centre, const GVector3& normal, long flag,
                                    const GMultiLine& section, GMultiLine& result)
{
    constexpr double kLimit = 0.0085;
    try {
        bool ok = false;
        const double e0 = NormalisedCircleError(section, ok);
        if (!ok)
            return 2;
        if (e0 > kLimit)
            return 0;
        const double step = section.GetPerimeter() / static_cast<double>(section.GetNumber() - 1);
        // F tries growth at the end, B at the start, and G holds the best section accepted so far.
        GMultiLine F(section), B(section), G(section);
        long rounds = 0;
        for (int round = 0; round < 200; ++round) {
            double eF = -1.0, eB = -1.0;
            unsigned long before = F.GetNumber();
            ExtendSection(1, step, F);
            // The point count, not the returned status, tells whether the extension added
            // anything; eF stays at -1 when it did not.
            if (F.GetNumber() > before) {
                if (LastIntoPlane(F, centre, normal))
                    return 3;
                const double e = NormalisedCircleError(F, ok);
                eF = ok ? e : -1.0;
            }
            // The start becomes the last point for the extension, and the second Reverse restores
            // the common orientation, so that B can be copied to F and G.
            B.Reverse();
            before = B.GetNumber();
            ExtendSection(1, step, B);
            const bool grewB = B.GetNumber() > before;
            if (grewB && LastIntoPlane(B, centre, normal))
                return 3;
            B.Reverse();
            if (grewB) {
                const double e = NormalisedCircleError(B, ok);
                eB = ok ? e : -1.0;
            }
            // The end with the smaller error wins the round, and the other candidate is
            // overwritten with it, so both start the next round from the same section. A tie goes
            // to the start. Growth stops once even the better candidate exceeds kLimit.
            if (eF >= 0.0 && (eB < 0.0 || eB > eF)) {
                if (eF > kLimit)
                    break;
                G = F;
                B = F;
            } else {
                if (eF < 0.0 && eB < 0.0)
                    break;
                if (eB > kLimit)
                    break;
                G = B;
                F = B;
            }
            ++rounds;
        }
        if (rounds == 0)
            return 0;
        if (flag == 0)
            return 1;
        // Flanks are added on both sides of the round part, each a third of its length. If the
        // first one falls short, e is reduced to what was gained, so the second side asks for no
        // more than that.
        double e = G.GetPerimeter() / 3.0;
        double l0 = G.GetPerimeter();
        if (ExtendSection(10, e, G) != 0)
            e = G.GetPerimeter() - l0;
        G.Reverse();
        l0 = G.GetPerimeter();
        const long r = ExtendSection(10, e, G);
        G.Reverse();
        if (r != 0) {
            // When the second flank falls short, the first is cut back to match. A round part of
            // 30 with e = 10 and only 4 gained measures 44; cutting at 44 - 6 = 38 leaves 4 + 30 +
            // 4.
            const double added = G.GetPerimeter() - l0;
            if (CutAt(G, G.GetPerimeter() - (e - added)))
                return 4;
        }
        if (LastIntoPlane(G, centre, normal))
            return 3;
        // k runs from 0 to 50 and the end point follows, which makes 52 points when none is
        // refused.
        ResampleOnMesh(G, 51.0, 51, result);
        return 1;
    } catch (...) {
        Report(IdsExtend);
        return 2;
    }
}

// Mode 2 strips flat ends around the point of index n and does not use centre or r. Other modes
// remove folds and then cut the flanks where another rounded zone begins, and do not use n. n is a
// copy, so after the call the caller must look up its point again.
long BorderFictiveData::TrimSection(long mode, const GPointDouble& centre, long n, double r, GMultiLine& s)
{
    try {
        if (mode == 2) {
            while (s.GetNumber() >= 6 && n >= 0) {
                const long c = static_cast<long>(s.GetNumber());
                if (n >= c)
                    break;
                const GPointDouble& f = *s.GetElm(0);
                const GPointDouble& l = *s.GetElm(c - 1);
                const GVector3 chord = l - f;
                // At each end, the direction to the neighbouring point is compared with the
                // direction to point n, both measured from the chord. If the neighbour is at 11
                // degrees and point n at 45, the end runs flat before the bulge and its point
                // goes. All four angles are taken before a removal shifts the indices.
                const double a1 = Angle(chord, *s.GetElm(1) - f), a2 = Angle(chord, *s.GetElm(n) - f);
                const double b1 = Angle(-chord, *s.GetElm(c - 2) - l), b2 = Angle(-chord, *s.GetElm(n) - l);
                bool any = false;
                if (a2 > a1) {
                    s.RemoveFirst();
                    // Dropping the first point moves point n down by one; dropping the last does
                    // not affect it.
                    --n;
                    any = true;
                }
                if (b2 > b1) {
                    s.RemoveLast();
                    any = true;
                }
                if (!any)
                    break;
            }
            return (n < 0 || n >= static_cast<long>(s.GetNumber())) ? 1 : 0;
        }
        GPointDouble pc;
        double dist = 0.0;
        // h is the index on the section nearest to centre. It separates the two flanks below and
        // has to follow each removal at the start.
        long h = s.GetClosestProjPoint(centre, nullptr, 0.0, &dist, &pc);
        if (h < 0 || h >= static_cast<long>(s.GetNumber()))
            return 2;
        // Folds: points that turn back against the side the zone bulges to.
        for (unsigned long guard = s.GetNumber(); s.GetNumber() > 10 && guard > 0; --guard) {
            const long c = static_cast<long>(s.GetNumber());
            GPointDouble foot;
            Util1::ProjPtLine(foot, pc, *s.GetElm(c / 4), *s.GetElm(3 * c / 4), 0);
            // u points from the chord between the quarter points towards the bulge. If pc lies on
            // that chord u is null, the products below are 0 and nothing is removed.
            const GVector3 u = Unit(pc - foot);
            const double lim = s.GetPerimeter() / 100.0;
            bool removed = false;
            for (long j = 0; j < c && !removed; ++j) {
                GPointDouble fj;
                Util1::ProjPtLine(fj, *s.GetElm(j), *s.GetElm(0), *s.GetElm(c - 1), 0);
                const GVector3 v = *s.GetElm(j) - fj;
                // Offsets up to a hundredth of the length are tolerated as noise. For a larger
                // offset on the wrong side, the end point of that flank is removed rather than
                // point j, so the section stays in one piece; chord and direction are then
                // computed again.
                if (std::sqrt(v * v) > lim && v * u < 0.0) {
                    if (j <= h) {
                        s.RemoveFirst();
                        --h;
                    } else
                        s.RemoveLast();
                    removed = true;
                }
            }
            if (!removed)
                break;
        }
        if (h < 0)
            return 2;
        // Flanks end at the next rounded zone.
        auto scan = [&](long from, long to, long stepDir, long& cut) -> long {
            long runStart = -1, runLast = -1, runLen = 0;
            for (long j = from; stepDir < 0 ? j >= to : j <= to; j += stepDir) {
                GPointDouble q;
                GTriangle1* t = nullptr;
                if (m_Mesh->GetProjPoint(*s.GetElm(j), nullptr, q, t, nullptr, 0, nullptr) != 0 || !t)
                    return 3;
                if (!InMesh(t))
                    return 4;
                float R = 0.0f;
                if (MeshPointRadius(static_cast<long>(t->m_Index), q, &R) != 0) {
                    runLen = 0;
                    continue;
                }
                const bool same = (R > 0.0f && r > 0.0) || (R < 0.0f && r < 0.0);
                if (same) {
                    // A similar curvature of the same sign ends the flank at the first such point.
                    // The opposite sign needs a tighter radius, under 1.25 times r, and seven
                    // consecutive points, and the cut then goes back to the start of that run.
                    if (std::fabs(R) < 1.5 * std::fabs(r)) {
                        cut = j;
                        return 0;
                    }
                    continue;
                }
                if (std::fabs(R) < 1.25 * std::fabs(r)) {
                    // Points of the same sign but larger radius skip the loop without resetting
                    // runLen; the adjacency test is what breaks the run in that case.
                    if (runLen > 0 && j == runLast + stepDir) {
                        if (runLen >= 6) {
                            cut = runStart;
                            return 0;
                        }
                        ++runLen;
                        runLast = j;
                    } else {
                        runStart = runLast = j;
                        runLen = 1;
                    }
                } else
                    runLen = 0;
            }
            return 0;
        };
        long cut = -1;
        // Scanning starts four fifths of the way out, so the rounded zone itself is not taken for
        // its neighbour. With h = 25 points 5 down to 1 are tested; on the other side, with 51
        // points, points 45 to 49.
        long st = scan(h - 4 * h / 5, 1, -1, cut);
        if (st)
            return st;
        if (cut >= 0) {
            // Points 0 to cut are removed, and h moves by the same number: cut = 3 removes four
            // points and turns h = 25 into 21.
            for (long k = 0; k <= cut; ++k)
                s.RemoveFirst();
            h -= cut + 1;
        }
        const long c = static_cast<long>(s.GetNumber());
        cut = -1;
        st = scan((c - h) * 4 / 5 + h, c - 2, 1, cut);
        if (st)
            return st;
        if (cut >= 0)
            while (static_cast<long>(s.GetNumber()) > cut + 1)
                s.RemoveLast();
        return 0;
    } catch (...) {
        Report(IdsTrim);
        return 3;
    }
}

// Finds the centre of the bulge by averaging the feet of the points on the chord, each weighted by
// its height above it. While that centre is off the middle of the chord, the longer side is
// shortened and the average is taken again. Fewer than 2 points is a failure.
long BorderFictiveData::MiddlePoint(const GMultiLine& section, GPointDouble& point)
{
    try {
        GMultiLine L(section);
        for (unsigned long guard = section.GetNumber() + 1; guard > 0; --guard) {
            const long c = static_cast<long>(L.GetNumber());
            if (c < 2)
                return 1;
            const GPointDouble A = *L.GetElm(0), B = *L.GetElm(c - 1);
            const double chord = GPointDouble::Distance(A, B);
            GPointDouble fm;
            Util1::ProjPtLine(fm, *L.GetElm(c / 2), A, B, 0);
            const GVector3 u = Unit(*L.GetElm(c / 2) - fm);
            double sw = 0.0;
            GPointDouble avg(0.0, 0.0, 0.0);
            for (long j = 1; j + 1 < c; ++j) {
                GPointDouble f;
                Util1::ProjPtLine(f, *L.GetElm(j), A, B, 0);
                const float w = static_cast<float>(GPointDouble::Distance(f, *L.GetElm(j)));
                avg += f * static_cast<double>(w);
                sw += w;
            }
            GPointDouble e;
            // A section with no height has no weights; the middle of the chord is used instead,
            // which also avoids dividing by zero.
            if (sw > 0.0)
                Util1::ProjPtLine(e, avg / sw, A, B, 0);
            else
                e = (A + B) / 2.0;
            const double d0 = GPointDouble::Distance(e, A), d1 = GPointDouble::Distance(e, B);
            // The centre is taken back to the section along the bulge direction. A null direction
            // is replaced by nullptr, so the search runs without one.
            const GVector3* dir = u.SquareNorm() > 0.0 ? &u : nullptr;
            auto take = [&]() -> long {
                double d = 0.0;
                if (L.GetClosestProjPoint(e, dir, 0.0, &d, &point) < 0)
                    return 1;
                return 0;
            };
            if (std::fabs(d0 - d1) < chord / 100.0 || c <= 5)
                return take();
            const bool nearFirst = d0 < d1;
            // Reflecting the nearer end through e shows where the other side should stop. With the
            // ends at 0 and 10 and e at 4, the reflection is at 8 and the points beyond it are
            // dropped.
            const GPointDouble reflected = e * 2.0 - (nearFirst ? A : B);
            double d = 0.0;
            GPointDouble proj;
            long l = L.GetClosestProjPoint(reflected, dir, 0.0, &d, &proj);
            if (l < 0 || l >= c)
                return 1;
            if (l + 1 < c && GPointDouble::Distance(*L.GetElm(l + 1), reflected) <=
                                 GPointDouble::Distance(*L.GetElm(l), reflected))
                ++l;
            if (nearFirst) {
                // Shortening goes ahead only if it removes at least one point and leaves three or
                // more; otherwise the current centre is accepted. Each further pass therefore
                // works on fewer points.
                if (l >= c - 1 || l < 2)
                    return take();
                while (static_cast<long>(L.GetNumber()) > l + 1)
                    L.RemoveLast();
            } else {
                if (l <= 0 || l > c - 3)
                    return take();
                for (long k = 0; k < l; ++k)
                    L.RemoveFirst();
            }
        }
        return 1;
    } catch (...) {
        Report(IdsMiddle);
        return 1;
    }
}

// Fills side with the start point and 25 more over the length h. h is both input and output: when
// the mesh border stops the side short and restartOnBorder is set, h is reduced and the sampling
// repeated once.
long BorderFictiveData::SampleSide(const GMultiLine& source, unsigned start, double& h, GMultiLine& side,
                                   bool& border, bool restartOnBorder)
{
    constexpr long kSide = kSectionPoints / 2;  // 25 points per side
    for (int attempt = 0; attempt < 2; ++attempt) {
        side.Clear();
        side.InsertLast(*source.GetElm(start), 0.0f);
        bool complete = true;
        for (long k = 1; k <= kSide; ++k) {
            // 17 points h / 34 apart cover the first half, 8 points h / 16
            // apart the second.
            const double a = k <= 17 ? k * h / 34.0 : h / 2.0 + (k - 17) * h / 16.0;
            // With h = 34 the points are 1 apart up to 17, then 2.125 apart up to 34, so the
            // spacing is finer next to the middle.
            GPointDouble p, q;
            unsigned seg = 0;
            double t = 0.0;
            const long r = source.CurvilinearPoint(a, start, p, seg, t);
            if (r == 0) {
                ProjectOnMesh(p, q);
                side.InsertLast(q, 0.0f);
                continue;
            }
            complete = false;
            // The source ended before h; the points still missing are made by extending the side
            // over the remaining length. At least one is requested even if the count is already
            // full.
            const long missing = kSide + 1 - static_cast<long>(side.GetNumber());
            const long e = ExtendSection(std::max(missing, 1L), std::fabs(h - side.GetPerimeter()), side);
            if (e > 1 || (e == 1 && !restartOnBorder))
                return static_cast<long>(side.GetNumber()) == kSide + 1 ? 0 : 1;
            if (e == 0)
                return 0;
            // The border allows less: both sides get the shorter length.
            const double L = side.GetPerimeter();
            // The new half length stays 5 percent below what was reached, 9.5 for a length of 10,
            // so the second attempt keeps clear of the border.
            h = L - L / 20.0;
            border = true;
            restartOnBorder = false;
            break;
        }
        if (complete)
            return 0;
    }
    return static_cast<long>(side.GetNumber()) == kSide + 1 ? 0 : 1;
}

// fromStart and fromEnd name the same point, counted from either end of S. Both sides are sampled
// outward from it and joined, so the chosen point lands at index 25 of T.
long BorderFictiveData::RebuildSection(long fromStart, long fromEnd, double length, const GMultiLine& S,
                                       GMultiLine& T)
{
    try {
        const long n = static_cast<long>(S.GetNumber());
        if (fromStart < 0 || fromEnd < 0 || fromStart >= n || fromEnd >= n)
            return 2;
        double h = length / 2.0;
        const GMultiLine Sr = Reversed(S);
        GMultiLine forward, backward;
        bool borderF = false, borderB = false;
        if (SampleSide(S, static_cast<unsigned>(fromStart), h, forward, borderF, true))
            return 1;
        if (SampleSide(Sr, static_cast<unsigned>(fromEnd), h, backward, borderB, true))
            return 1;
        // A border met on one side shortens h for both. The sides are sampled again with the final
        // h, since the forward one may have been made with a longer value; no further restart is
        // allowed.
        if (borderB || borderF) {
            bool dummy = false;
            if (SampleSide(S, static_cast<unsigned>(fromStart), h, forward, dummy, false) ||
                SampleSide(Sr, static_cast<unsigned>(fromEnd), h, backward, dummy, false))
                return 1;
        }
        T.Clear();
        // The backward side is written from its far end down to index 1, leaving out the shared
        // start that the forward side supplies: 25 + 26 = 51 points.
        for (unsigned long k = backward.GetNumber(); k-- > 1;)
            T.InsertLast(*backward.GetElm(k), 0.0f);
        for (unsigned long k = 0; k < forward.GetNumber(); ++k)
            T.InsertLast(*forward.GetElm(k), 0.0f);
        return T.GetNumber() == static_cast<unsigned long>(kSectionPoints) ? 0 : 2;
    } catch (...) {
        Report(IdsRebuild);
        return 1;
    }
}

// Type 1 builds a section from the mesh and finds its middle, type 2 builds one around a known
// centre and updates *width, and type 3 reshapes the stored section of step i to *width. middle
// may be null. The normal of step i must already be in m_Normals; the nonzero status tells which
// stage failed.
long BorderFictiveData::CreateSection(long i, long type, double radius, const GPointDouble& centre, double* width,
                                      GPointDouble* middle, GMultiLine& result)
{
    try {
        if (i < 0 || static_cast<unsigned long>(i) >= m_Normals.m_Count || !m_Normals.GetAt(i))
            return 2;
        const GVector3 normal = *m_Normals.GetAt(i);
        GMultiLine section;
        if (type == 1 || type == 2) {
            GPointDouble proj;
            GTriangle1* t = nullptr;
            if (m_Mesh->GetProjPoint(centre, nullptr, proj, t, nullptr, 0, nullptr) != 0 || !t)
                return 1;
            const long b = BuildSection(i, radius, width, proj, t, section);
            if (b > 1)
                return 2;
            // Growth is tried only after a walk that returned 0; with status 1 the section is used
            // as the walk left it.
            if (b == 0) {
                GMultiLine grown;
                const long g = GrowSection(proj, normal, 1, section, grown);
                if (g > 1)
                    return 3;
                if (grown.GetNumber() > 0)
                    section = grown;
            }
            if (type == 2) {
                // A negative width means none is known yet and takes the measured length.
                // Otherwise the old width counts twice: 6 with a new length of 9 gives 7.
                const double len = section.GetPerimeter();
                *width = *width < 0.0 ? len : (len + 2.0 * *width) / 3.0;
                // Like the final sections, 51 points (the growth leaves 52).
                ResampleOnMesh(section, 51.0, 50, result);
            }
        } else {
            if (static_cast<unsigned long>(i) >= m_Sections.m_Count || !m_Sections.GetAt(i))
                return 4;
            const GMultiLine& prep = *m_Sections.GetAt(i);
            GPointDouble proj;
            double d = 0.0;
            const long l = prep.GetClosestProjPoint(centre, nullptr, 0.0, &d, &proj);
            if (l < 0 || l >= static_cast<long>(prep.GetNumber()))
                return 4;
            GMultiLine R, H;  // R from the projection outward, H likewise
            R.InsertLast(proj, 0.0f);
            // l is the segment holding the projection, so points l down to 0 belong to one side
            // and l + 1 onward to the other. Both lines start at the projection and run outward.
            for (long k = l; k >= 0; --k)
                R.InsertLast(*prep.GetElm(k), 0.0f);
            H.InsertLast(proj, 0.0f);
            for (unsigned long k = l + 1; k < prep.GetNumber(); ++k)
                H.InsertLast(*prep.GetElm(k), 0.0f);
            // Brings one side to the length half, by extending or cutting it. A side of zero
            // length is left alone, as the spacing below divides by its length.
            auto fit = [&](GMultiLine& side, double half, bool& shortened) -> long {
                const double len = side.GetPerimeter();
                shortened = false;
                if (len < half) {
                    const double missing = half - len;
                    if (!(len > 0.0))
                        return 0;
                    // The new points keep the average spacing of the side: 20 points over 10 with
                    // 3 missing gives 6 more, and never fewer than 2.
                    const long n = std::max(2L, static_cast<long>(missing * side.GetNumber() / len));
                    if (ExtendSection(n, missing, side) != 0) {
                        // If the side cannot reach half, the whole width shrinks to slightly less
                        // than twice the length reached: L = 10 gives 19.75.
                        const double L = side.GetPerimeter();
                        *width = 2.0 * L - L * 0.5 / 20.0;
                        shortened = true;
                    }
                } else if (len > half && CutAt(side, half))
                    return 5;
                return 0;
            };
            bool shortened = false;
            if (fit(R, *width / 2.0, shortened))
                return 5;
            if (fit(H, *width / 2.0, shortened))
                return 5;
            // R was fitted before H, so a width reduced by H makes R too long and it is cut to the
            // new half. fit resets shortened on entry, so the flag speaks for H here.
            if (shortened && R.GetPerimeter() > *width / 2.0 && CutAt(R, *width / 2.0))
                return 5;
            GMultiLine joined;
            for (unsigned long k = R.GetNumber(); k-- > 0;)
                joined.InsertLast(*R.GetElm(k), 0.0f);
            // H starts at index 1 because the projection is already present as the last point
            // written from R.
            for (unsigned long k = 1; k < H.GetNumber(); ++k)
                joined.InsertLast(*H.GetElm(k), 0.0f);
            if (joined.Projection(centre, normal, nullptr) != 0)
                return 1;
            ResampleOnMesh(joined, 51.0, 50, section);
        }
        if (type == 1 || type == 3) {
            // Trimming and centring run twice: the first pass removes folds and neighbouring
            // zones, which would pull the middle aside, and the second removes the flat ends
            // around that middle.
            GMultiLine first(section);
            if (TrimSection(5, centre, 0, radius, first))
                return 6;
            GPointDouble mid;
            if (MiddlePoint(first, mid))
                return 7;
            double d = 0.0;
            GPointDouble proj;
            const long m = first.GetClosestProjPoint(mid, nullptr, 0.0, &d, &proj);
            if (m < 0 || m >= static_cast<long>(first.GetNumber()))
                return 4;
            GMultiLine second(first);
            if (TrimSection(2, mid, m, 0.0, second))
                return 6;
            if (MiddlePoint(second, mid))
                return 7;
            if (middle)
                *middle = mid;
            // The trimming has shifted the indices, so m no longer applies and the nearest point
            // is searched again.
            const long near = second.GetClosestPoint(mid, nullptr, 0.0, nullptr);
            if (near < 0)
                return 4;
            GMultiLine trimmed;
            long a = near;
            for (unsigned long k = 0; k < second.GetNumber(); ++k) {
                trimmed.InsertLast(*second.GetElm(k), 0.0f);
                // The middle is made a point of the section unless one already lies within Acc()
                // of it, because RebuildSection takes its centre as an index. If the insertion is
                // refused, the nearest point serves.
                if (static_cast<long>(k) == near && GPointDouble::Distance(*second.GetElm(k), mid) > Acc()) {
                    if (trimmed.InsertLast(mid, 0.0f))
                        a = static_cast<long>(trimmed.GetNumber()) - 1;
                }
            }
            // b is the same point counted from the end: with 40 points and a = 15 it is 24.
            const long b = static_cast<long>(trimmed.GetNumber()) - 1 - a;
            if (a < 0 || b < 0)
                return 4;
            if (RebuildSection(a, b, trimmed.GetPerimeter(), trimmed, result))
                return 8;
        }
        // The centre must lie well inside the section.
        const long count = static_cast<long>(result.GetNumber());
        GPointDouble proj;
        double dd = 0.0;
        const long D = result.GetClosestProjPoint(centre, nullptr, 0.0, &dd, &proj);
        // For type 1 a centre close to an end is not an error: the middle found is replaced by the
        // projection of the centre, and the step goes on.
        if (type == 1) {
            if ((D < 8 || D > count - 8) && middle)
                *middle = proj;
            return 0;
        }
        // The other types need the centre between indices 8 and count - 8, 43 for 51 points, and
        // no farther from the section than its mean point spacing. Testing count first prevents a
        // division by zero.
        if (count == 0 || D < 8 || D > count - 8 || std::sqrt(dd) > result.GetPerimeter() / count)
            return 4;
        return 0;
    } catch (...) {
        Report(IdsCreateSection);
        return 2;
    }
}
