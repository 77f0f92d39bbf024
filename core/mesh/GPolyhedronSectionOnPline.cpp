// Sections of a mesh by planes set along a guiding polyline, each normal to
// the guide's smoothed tangent at its abscissa.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnString.h"

namespace {

// Destroys the polylines of each recorded section before the outer table is cleared.
void ClearSections(TableSimpleOf<TableSimpleOf<GMultiLine>>& sections)
{
    for (unsigned long i = 0; i < sections.m_Count; ++i)
        GMultiLine::DestroyTable(sections[i], 1);
    sections.Clear();
}

// The guide's vertices after segment `from` up to vertex `to`, between the
// two points given (either may be null).
GMultiLine* GuidePiece(const GMultiLine& guide, const GPointDouble& start, unsigned from, unsigned to,
                       const GPointDouble* end)
{
    // Held by a unique_ptr so that an exception during the inserts, or the null return below,
    // frees the piece.
    std::unique_ptr<GMultiLine> piece(new GMultiLine());
    piece->InsertLast(start, 0.0f);
    // With from 2 and to 4 this adds vertices 3 and 4. When both points lie on one segment, from
    // equals to and no vertex is added.
    for (unsigned v = from + 1; v <= to && v < guide.GetNumber(); ++v)
        piece->InsertLast(*guide.GetVertex(v), 0.0f);
    if (end)
        piece->InsertLast(*end, 0.0f);
    return piece->GetNumber() >= 2 ? piece.release() : nullptr;
}

}  // namespace

// With step set, sections are cut at regular intervals and count is ignored; otherwise the count
// values of abscissae are used. Returns 0 when done, 2 for a guide of fewer than two vertices, 3
// when no tangent is found, 4 for missing abscissae or a refused step, 5 after an exception, or
// else the code of CurvilinearPoint.
long GPolyhedron::SectionOnPline(TableSimpleOf<TableSimpleOf<GMultiLine>>& sections, const GMultiLine& guide,
                                 double* step, double* abscissae, long count, float radius,
                                 TableSimpleOf<GPointDouble>* points, TableSimpleOf<GMultiLine>* guidePieces,
                                 TableSimpleOf<GVector3>* normals, long option1, long option2, Thermometer* progress,
                                 VtnString* error) const
{
    // Comes before the argument checks, so earlier sections are gone even when the call is
    // refused.
    ClearSections(sections);
    try {
        ThermProgress steps(progress, VtnString("Processing sections along curve"), 100);
        const unsigned n = static_cast<unsigned>(guide.GetNumber());
        if (n < 2)
            return 2;
        // The abscissae are produced one by one: a tiny step makes a long
        // run of sections, not a list that exhausts the memory first.
        double a0 = 0.0, stride = 0.0;
        int64_t total = 0;
        if (step) {
            // A step that is not positive would never advance (or divide
            // by zero): refused like missing abscissae.
            if (!(*step > 0.0))
                return 4;
            // In step mode only the first abscissa is read, as the starting point.
            a0 = abscissae ? abscissae[0] : 0.0;
            stride = *step;
            const double span = (guide.GetPerimeter() - a0) / stride;
            // A perimeter of 10 with stride 3 from 0 gives a span of 3.33 and four sections, at 0,
            // 3, 6 and 9. The cap keeps the conversion and the + 1 inside int64_t, and a start
            // beyond the guide's end still gives one attempt.
            total = span >= 1.0 ? static_cast<int64_t>(std::min(span, 9e18)) + 1 : 1;
        } else {
            if (!abscissae)
                return 4;
            // This reorders the caller's own array. Ascending order lets each guide piece run
            // forward from the previous point.
            if (count > 0) {
                // Stable, so equal values keep their order.
                std::stable_sort(abscissae, abscissae + count);
                total = count;
            }
        }
        if (total > 0)
            steps.RecalculateRatio(static_cast<unsigned>(std::min<int64_t>(total, UINT_MAX)));

        const float accuracy = Util1::AbsoluteAccuracyGet();
        GPointDouble current = *guide.GetVertex(0);
        unsigned currentSegment = 0;
        for (int64_t index = 0; index < total; ++index) {
            // Multiplying by the index, rather than adding the stride repeatedly, keeps rounding
            // errors from accumulating.
            const double a = step ? a0 + static_cast<double>(index) * stride : abscissae[index];
            steps.Progress(1, 2);
            GPointDouble P;
            unsigned k = 0;
            double t = 0.0;
            if (const long r = guide.CurvilinearPoint(a, 0, P, k, t); r != 0)
                return r;
            GVector3 T;
            if (guide.GetTangentMean(T, k, t) != 0)
                return 3;
            TableSimpleOf<GMultiLine>* section =
                SectionPlane(T, P, 1, 0.0, option1, option2, 0, 0.0f, nullptr, 0.0);
            if (!section)
                section = new TableSimpleOf<GMultiLine>();
            // Recorded even when empty, so that sections[i] stays matched to abscissa i.
            sections.RecordNewElm_I(section);
            if (radius == 0.0f) {
                if (section->m_Count >= 2) {
                    TableSimpleOf<GMultiLine>* joined = GMultiLine::ChainSegment(*section, 2, accuracy, accuracy);
                    // The section is already recorded, so it is emptied and refilled with the
                    // joined polylines instead of being replaced.
                    GMultiLine::DestroyTable(section, 0);
                    for (unsigned long i = 0; i < joined->m_Count; ++i)
                        section->RecordNewElm_I((*joined)[i]);
                    delete joined;
                }
            } else if (GMultiLine::DeletePointFarAway(*section, P, radius) != 0) {
                GMultiLine::DestroyTable(section, 0);
                continue;
            }
            // An empty section adds nothing to points, guidePieces or normals, whose indices can
            // therefore differ from those of sections. As current does not move either, the next
            // guide piece spans the gap.
            if (section->m_Count == 0)
                continue;
            if (points)
                points->RecordNewElm_I(new GPointDouble(P));
            if (guidePieces) {
                if (GMultiLine* piece = GuidePiece(guide, current, currentSegment, k, &P))
                    guidePieces->RecordNewElm_I(piece);
            }
            current = P;
            currentSegment = k;
            if (normals)
                normals->RecordNewElm_I(new GVector3(T));
        }
        // The tail runs from the last non-empty section to the guide's last vertex; if every
        // section was empty, it is the whole guide.
        if (guidePieces) {
            if (GMultiLine* piece = GuidePiece(guide, current, currentSegment, n - 1, nullptr))
                guidePieces->RecordNewElm_I(piece);
        }
        return 0;
    } catch (...) {
        ClearSections(sections);
        char text[E_Exception::MessageSize] = {0};
        E_Exception::CatchToBuffer(error ? text : nullptr);
        *error = VtnString(text);
        return 5;
    }
}
