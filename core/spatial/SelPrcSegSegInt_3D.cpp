/*
 * Collects the segments in contact with a query segment. Cells are kept by their squared distance
 * to the query; segments are then settled by shared ends first and by intersecting the two lines
 * only when no end is shared. The stamp lets a segment through once for each Reset, so every new
 * query has to go through Reset or the constructor, which calls it.
 */
#include "core/spatial/SelPrcSegSegInt_3D.h"

#include <algorithm>

#include "core/spatial/SelectHit.h"
#include "core/spatial/VtnSeg3D.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/Dist.h"
#include "core/runtime/Util1.h"
#include "platform/geomkit/GkBoxDistance.h"

SelPrcSegSegInt_3D::SelPrcSegSegInt_3D(const VtnSeg3D* query, double tolerance)
    : m_Query(nullptr), m_Tolerance(0.0), m_Stamp(0)
{
    Reset(query, tolerance);
}

void SelPrcSegSegInt_3D::Reset(const VtnSeg3D* query, double tolerance)
{
    m_Query = query;
    // The exact value -1 must be caught before the test for non-positive values, which would turn
    // it into the squared accuracy, as happens to -2.
    if (tolerance == -1.0)
        m_Tolerance = -1.0;
    else if (tolerance <= 0.0)
        m_Tolerance = Util1::AbsoluteAccuracyGetSquare();
    else
        m_Tolerance = tolerance;
    m_Stamp = SelectProc::NewStamp();
}

int SelPrcSegSegInt_3D::TestCell(VoxOcUtil3D::Cell* cell)
{
    const double h = cell->edge * 0.5;
    const geomkit::AxisBox box{{cell->centre.x, cell->centre.y, cell->centre.z}, {h, h, h}};
    const GPointDouble& s = m_Query->start;
    const GPointDouble& e = m_Query->end;
    const double start[3] = {s.x, s.y, s.z}, end[3] = {e.x, e.y, e.z};
    const double squared = geomkit::SquareDistSegmentBox(start, end, box);
    double limit = m_Tolerance;
    // A query of length 10 gives t = 2 and the limit 4; a cell at exactly 4 is refused.
    if (limit == -1.0) {
        const double t = 0.2 * m_Query->length;
        limit = t * t;
    }
    cell->priority = squared;
    return squared < limit ? 0 : 4;
}

int SelPrcSegSegInt_3D::TestElement(void* element, SelectHit* best)
{
    auto* s = static_cast<VoxBaseSegment3D::_Seg*>(element);
    if (s->stamp == m_Stamp)
        return 4;
    s->stamp = m_Stamp;
    const VtnSeg3D* q = m_Query;
    // Neighbours share a corner with the query and would otherwise always count as contacts.
    if (s == q || s == q->prev || s == q->next)
        return 4;
    const bool atStart = Cmp::EqualA(q->start, s->start) || Cmp::EqualA(q->start, s->end);
    const bool atEnd = Cmp::EqualA(q->end, s->start) || Cmp::EqualA(q->end, s->end);
    // Both ends shared means the same stretch, in either direction, which is not reported as a
    // contact.
    if (atStart && atEnd)
        return 4;
    auto accept = [&](double value) {
        if (best) {
            best->element = s;
            best->value = static_cast<float>(value);
        }
        return 3;
    };
    // One common end is a contact at distance 0 and needs no intersection.
    if (atStart || atEnd)
        return accept(0.0);

    GPointDouble x;
    const unsigned code = Util1::IntLine3D(x, q->start, q->end, s->start, s->end, 0.0);
    constexpr unsigned onQuery = 0x8 | 0x10 | 0x20, onSegment = 0x100 | 0x200 | 0x400;
    // One bit from each group is required: the point found must lie on the query and on the
    // segment.
    if ((code & 1) && (code & onQuery) && (code & onSegment)) {
        double limit = m_Tolerance;
        if (limit == -1.0) {
            // Lengths 10 and 4 give t = 0.4 and the limit 0.16. The test below takes a quarter of
            // it, 0.04, so the point may be up to 0.2 away from the query.
            const double t = 0.1 * std::min(q->length, s->length);
            limit = t * t;
        }
        const double c = Dist::SquareDistPtSeg3D(x, q->start, q->end);
        // Inside both segments the contact is taken whatever the tolerance,
        // but only when the lines really meet: skew segments passing each
        // other at a distance do not touch.
        if (c <= limit * 0.25 || ((code & 0x2) && (code & 0x10) && (code & 0x200)))
            return accept(c);
        return 4;
    }
    // Beyond an end, closeness is not enough: without both low bits the lines do not count as
    // meeting.
    if ((code & 3) != 3)
        return 4;
    // The lines meet just beyond an end: a touch within the accuracy.
    const bool touches = ((code & 0x4) && (code & onSegment) && Cmp::EqualA(x, q->start)) ||
                         ((code & 0x40) && (code & onSegment) && Cmp::EqualA(x, q->end)) ||
                         ((code & 0x80) && (code & onQuery) && Cmp::EqualA(x, s->start)) ||
                         ((code & 0x800) && (code & onQuery) && Cmp::EqualA(x, s->end));
    if (!touches)
        return 4;
    return accept(Dist::SquareDistPtSeg3D(x, q->start, q->end));
}
