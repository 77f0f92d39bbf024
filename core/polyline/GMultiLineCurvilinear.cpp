// Points and tangents by curvilinear abscissa, and the restriction of
// polylines to a ball: the services of the sections along a curve.
#include <memory>
#include <vector>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

// Locates points and smoothed tangents along a polyline by segment index and a fraction t within
// the segment, and cuts sets of polylines down to their parts inside a ball. The segment and t
// found from a length can be passed on to the tangent method. Exceptions are caught and turned
// into nonzero return codes.
long GMultiLine::CurvilinearPoint(double abscissa, unsigned start, GPointDouble& point, unsigned& segment,
                                  double& t) const
{
    try {
        const unsigned n = m_Count;
        if (start > n)
            return 1;
        if (start == n)
            return 2;
        if (abscissa < 0.0)
            abscissa = 0.0;
        if (abscissa == 0.0) {
            point = *GetVertex(start);
            segment = start;
            t = 0.0;
            // The last vertex starts no segment, so it is reported as the end of the one before
            // it. A single vertex stays at segment 0 with t 0.
            if (start == n - 1 && n >= 2) {
                segment = start - 1;
                t = 1.0;
            }
            return 0;
        }
        double length = 0.0, before = 0.0;
        unsigned k = start;
        // With vertices at lengths 0, 3 and 7, an abscissa of 5 stops at 7 with before = 3, giving
        // segment 1 and t = 0.5. A length that lands exactly on a vertex gives t = 1 on the
        // segment ending there.
        while (length < abscissa) {
            if (k + 1 >= n)
                return 2;
            before = length;
            length += GPointDouble::Distance(*GetVertex(k), *GetVertex(k + 1));
            ++k;
        }
        const unsigned s = k - 1;
        t = length == before ? 0.0 : (abscissa - before) / (length - before);
        const GPointDouble& a = *GetVertex(s);
        point = a + (*GetVertex(s + 1) - a) * t;
        segment = s;
        return 0;
    } catch (...) {
        return 3;
    }
}

namespace {

// A zero-length segment yields a zero vector, which adds nothing to the mean.
GVector3 UnitDir(const GMultiLine& l, unsigned s)
{
    GVector3 d = *l.GetVertex(s + 1) - *l.GetVertex(s);
    if (d.SquareNorm() > 0.0)
        d.SetNormed();
    return d;
}

}  // namespace

// Blends the directions of segment i and its neighbours so that the tangent turns continuously
// across vertices. It returns 1 without touching tangent when no direction exists.
long GMultiLine::GetTangentMean(GVector3& tangent, unsigned i, double t) const
{
    try {
        const unsigned n = m_Count;
        if (n < 2)
            return 1;
        if (i >= n - 1) {
            if (m_Closed) {
                i %= n - 1;
            } else if (i == n - 1 && t == 0.0 && i > 0) {
                i = n - 2;
                t = 1.0;
            } else {
                return 1;
            }
        }
        GVector3 m;
        if (n == 2) {
            m = *GetVertex(1) - *GetVertex(0);
        } else {
            const unsigned last = n - 2;  // index of the last segment
            const GVector3 b = UnitDir(*this, i);
            GVector3 a = b, c = b;
            if (i > 0)
                a = UnitDir(*this, i - 1);
            else if (m_Closed)
                a = UnitDir(*this, last);
            if (i < last)
                c = UnitDir(*this, i + 1);
            else if (m_Closed)
                c = UnitDir(*this, 0);
            // At t = 0 this is the sum of the previous and current directions, at t = 1 that of
            // the current and next, so adjoining segments agree at their shared vertex. Unit
            // directions keep long segments from outweighing short ones, and at an open end the
            // missing neighbour is replaced by the segment itself.
            m = (a + b) * (1.0 - t) + (b + c) * t;
        }
        if (m.SquareNorm() == 0.0)
            return 1;
        tangent = m.SetNormed();
        return 0;
    } catch (...) {
        return 1;
    }
}

// Keeps runs of consecutive vertices strictly inside the ball and replaces the content of lines
// with them. No point is computed on the sphere, so pieces end at existing vertices. It returns 1
// when nothing is left and 2 after an exception; a zero radius changes nothing.
long GMultiLine::DeletePointFarAway(TableSimpleOf<GMultiLine>& lines, const GPointDouble& centre, double radius)
{
    if (radius == 0.0)
        return 0;
    try {
        const double r2 = radius * radius;
        TableSimpleOf<GMultiLine> pieces;
        try {
            for (unsigned long k = 0; k < lines.m_Count; ++k) {
                const GMultiLine& l = *lines[k];
                std::unique_ptr<GMultiLine> run;
                long runLength = 0;
                auto endRun = [&] {
                    // A lone vertex makes no segment and is discarded.
                    if (run && runLength >= 2)
                        pieces.RecordNewElm_I(run.release());
                    run.reset();
                    runLength = 0;
                };
                for (unsigned long i = 0; i < l.GetNumber(); ++i) {
                    const GVertex& v = *l.GetVertex(i);
                    if (GPointDouble::DistSquare(v, centre) < r2) {
                        if (!run)
                            run.reset(new GMultiLine());
                        run->InsertLast(v, 0.0f);
                        ++runLength;
                    } else {
                        endRun();
                    }
                }
                endRun();
            }
        } catch (...) {
            DestroyTable(&pieces, 0);
            throw;
        }
        // The old lines go only after the pieces have been built from them. A failure before this
        // point leaves lines intact, while one after it returns 2 with the old content gone.
        DestroyTable(&lines, 0);
        if (pieces.m_Count == 0)
            return 1;
        if (pieces.m_Count == 1) {
            lines.RecordNewElm_I(pieces[0]);
            return 0;
        }
        const float a = Util1::AbsoluteAccuracyGet();
        TableSimpleOf<GMultiLine>* chained = nullptr;
        try {
            // A closed line whose first vertex is inside the ball can be split there into two
            // runs, so several pieces go through chaining.
            chained = ChainSegment(pieces, 2, a, a);
        } catch (...) {
            DestroyTable(&pieces, 0);
            throw;
        }
        DestroyTable(&pieces, 0);
        // The chained polylines are handed over to lines by pointer, and the table that held them
        // is then disposed of.
        for (unsigned long k = 0; k < chained->m_Count; ++k)
            lines.RecordNewElm_I((*chained)[k]);
        TableSimple::Destroy(chained);
        return 0;
    } catch (...) {
        return 2;
    }
}
