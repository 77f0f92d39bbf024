// A quadrangular radial grid of polylines laid on a mesh around an axis.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Thermometer.h"
#include "core/runtime/Util1.h"

namespace {

// Returns a reference to the line's own element; i must be below GetNumber(), as the result of
// GetElm is dereferenced untested.
const GPointDouble& V(const GMultiLine& l, unsigned long i) { return *l.GetElm(i); }

// The point of the segment a-b at distance r from c, when there is one.
bool OnSphere(const GPointDouble& a, const GPointDouble& b, const GPointDouble& c, double r, GPointDouble& out)
{
    GPointDouble o1, o2;
    const long n = Util1::IntSphereLine(a, b, 1, c, r, &o1, &o2);
    if (n <= 0)
        return false;
    // Of two hits the one nearer b is taken, which is the one further along the spoke. On a
    // straight line with a = 0, b = 10, c = 4 and r = 3 the hits are 1 and 7, and 7 is returned.
    out = o1;
    if (n == 2 && GPointDouble::Distance(o2, b) < GPointDouble::Distance(o1, b))
        out = o2;
    return true;
}

// Squared distance of the vertices first..last of l to the line a-b.
double ChordDeviation2(const GMultiLine& l, const GPointDouble& a, const GPointDouble& b, long first, long last)
{
    return GMultiLine::MaxDistToChord(l, a, b, first, last);
}

}  // namespace

// Projects a1 along the axis to find the pole, cuts radial sections there, and resamples each into
// a polyline whose points are set ring by ring with one common step. Bad arguments or a failed
// projection give null. The caller owns the returned table and its polylines; the table is empty
// when no section reaches the pole.
TableSimpleOf<GMultiLine>* GPolyhedron::QuadRadialMesh(GPointDouble& a1, GPointDouble& a2, long spokes, float minStep,
                                                       float maxStep, Thermometer* thermo)
{
    if (GPointDouble::Distance(a1, a2) < Util1::AbsoluteAccuracyGet() || spokes < 3 || maxStep < minStep)
        return nullptr;
    GVector3 axis = a2 - a1;
    axis.SetNormed();
    GPointDouble pole;
    GTriangle1* hit = nullptr;
    if (a1.ProjectOnPoly(*this, &axis, pole, hit, nullptr, 0, nullptr) != 0)
        return nullptr;
    const double acc = Util1::AbsoluteAccuracyGet();
    // How far from the pole a section may end and still be a spoke: within
    // the triangle the pole lies in.
    const double reach = std::max(acc, 1.001 * std::sqrt(hit->GetMaxSquareEdge()));

    std::vector<std::unique_ptr<GMultiLine>> spoke;
    {
        std::unique_ptr<Thermometer> sub(thermo ? new Thermometer(0.8f, 1L, thermo) : nullptr);
        std::unique_ptr<TableSimpleOf<GMultiLine>> sections(
            SectionRadial(a1, a2, nullptr, spokes, 6.283185307179586, 0, 0, 0, 0.0f, sub.get(), 0.0));
        if (sections) {
            for (unsigned long i = 0; i < sections->m_Count; ++i) {
                // l owns the polyline, so a section skipped by a continue is destroyed here and a
                // kept one moves into spoke.
                std::unique_ptr<GMultiLine> l(sections->GetAt(i));
                if (l->GetNumber() == 0)
                    continue;
                // Turns a section around when its last point is near the pole and its first is not
                // on it, so that index 0 is the pole end from here on.
                if (GPointDouble::Distance(V(*l, l->GetNumber() - 1), pole) <= reach &&
                    GPointDouble::Distance(V(*l, 0), pole) > acc)
                    l->Reverse();
                if (GPointDouble::Distance(V(*l, 0), pole) > reach)
                    continue;
                // A section stops at the last edge it crosses before the axis:
                // the pole itself starts the spoke.
                if (GPointDouble::Distance(V(*l, 0), pole) > acc)
                    l->InsertFirstPoint(pole, 0.0f);
                spoke.push_back(std::move(l));
            }
        }
    }
    ThermProgress progress(thermo, VtnString("Computing quadrangular radial mesh..."),
                           static_cast<unsigned int>(2 * spokes));
    const size_t n = spoke.size();

    // The tolerated deviation: the mean deviation of the spokes from their
    // chords of the middle step.
    const double mid = (static_cast<double>(minStep) + maxStep) / 2.0;
    double sum = 0.0;
    unsigned long stretches = 0;
    for (const auto& s : spoke) {
        const unsigned long m = s->GetNumber();
        // c is the start of the current chord, from the first vertex after it that the deviation
        // covers, and j the end of the segment where the chord stops.
        GPointDouble c = V(*s, 0);
        unsigned long j = 1;
        long from = 0;
        for (;;) {
            while (j < m - 1 && GPointDouble::Distance(V(*s, j), c) <= mid)
                ++j;
            // A rest shorter than mid is not counted. A straight spoke of length 10 with mid = 3
            // gives chords ending at 3, 6 and 9, so three stretches.
            if (j >= m - 1 && GPointDouble::Distance(V(*s, m - 1), c) <= mid)
                break;
            GPointDouble next;
            if (!OnSphere(V(*s, j - 1), V(*s, j), c, mid, next))
                break;
            sum += std::sqrt(ChordDeviation2(*s, c, next, from, static_cast<long>(j) - 1));
            ++stretches;
            c = next;
            from = static_cast<long>(j);
            if (j >= m - 1 && GPointDouble::Distance(V(*s, m - 1), c) <= mid)
                break;
        }
    }
    // With no full stretch on any spoke the tolerance falls back to 1.0. It is squared because
    // ChordDeviation2 returns squares.
    const double f = stretches ? sum / stretches : 1.0;
    const double f2 = f * f;
    if (n > 0)
        progress.RecalculateRatio(static_cast<unsigned int>(stretches / n + 1));

    auto result = std::make_unique<TableSimpleOf<GMultiLine>>();
    // The spoke segment to search next ends at index[k]. It starts at 1, as vertex 0 is already in
    // the output, and this keeps j - 1 valid when the ring is placed.
    std::vector<unsigned long> index(n, 1);
    std::vector<bool> finished(n, false);
    std::vector<GMultiLine*> out(n);
    try {
        for (size_t k = 0; k < n; ++k) {
            out[k] = new GMultiLine();
            // Recorded before any point is added, so the catch block can reach the polyline if a
            // later call throws.
            result->RecordNewElm_I(out[k]);
            out[k]->InsertLast(V(*spoke[k], 0), 0.0f);
            if (spoke[k]->GetNumber() < 2)
                finished[k] = true;
        }
        const size_t ringLimit = 1000000;
        for (size_t ring = 0; ring < ringLimit; ++ring) {
            bool open = false;
            for (size_t k = 0; k < n; ++k)
                open |= !finished[k];
            if (!open)
                break;
            progress.Progress(1.0, 2);
            // The ring step: the longest chord every spoke follows closely.
            double s = maxStep;
            // s starts at maxStep and each unfinished spoke can only lower it. With steps from 1
            // to 5, spokes that allow 4 and 2.5 give 2.5.
            for (size_t k = 0; k < n; ++k) {
                if (finished[k])
                    continue;
                const GMultiLine& sp = *spoke[k];
                const unsigned long m = sp.GetNumber();
                const GPointDouble c = V(*out[k], out[k]->GetNumber() - 1);
                unsigned long j = index[k];
                // Advances while the vertices passed stay within the tolerance of the chord from c
                // and the chord is shorter than maxStep.
                while (j < m - 1 &&
                       ChordDeviation2(sp, c, V(sp, j), static_cast<long>(index[k]), static_cast<long>(j)) < f2 &&
                       GPointDouble::Distance(V(sp, j), c) < maxStep)
                    ++j;
                // A spoke that follows its chord up to its last vertex sets no limit.
                if (j >= m - 1)
                    continue;
                const double d = GPointDouble::Distance(c, V(sp, j));
                if (d < maxStep) {
                    // minStep is the floor, so no other spoke can change the result and the search
                    // stops, even if this one then exceeds the tolerance.
                    if (d < minStep) {
                        s = minStep;
                        break;
                    }
                    if (d < s)
                        s = d;
                }
            }
            // Placing the ring.
            for (size_t k = 0; k < n; ++k) {
                if (finished[k])
                    continue;
                const GMultiLine& sp = *spoke[k];
                const unsigned long m = sp.GetNumber();
                const GPointDouble c = V(*out[k], out[k]->GetNumber() - 1);
                unsigned long j = index[k];
                // Searches again from index[k], since the common s may be shorter than what this
                // spoke allowed by itself.
                while (j < m - 1 && GPointDouble::Distance(V(sp, j), c) < s)
                    ++j;
                index[k] = j;
                GPointDouble p;
                // InsertLast reports success with a nonzero value here. The new point lies at
                // straight distance s from the previous one, not at s along the spoke.
                if (GPointDouble::Distance(V(sp, j), c) >= s && OnSphere(V(sp, j - 1), V(sp, j), c, s, p) &&
                    out[k]->InsertLast(p, 0.0f) != 0)
                    continue;
                // Reached when the rest of the spoke is shorter than s, or no point could be found
                // or added. The spoke's end is not added: a straight spoke of length 10 with s = 4
                // gets points at 0, 4 and 8.
                finished[k] = true;
            }
        }
    } catch (...) {
        // The polylines were made with plain new, so they are destroyed through the table before
        // result gives it up.
        GMultiLine::DestroyTable(result.get(), 0);
        throw;
    }
    return result.release();
}
