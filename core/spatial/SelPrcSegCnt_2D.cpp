/*
 * Selects segments by their position against a closed contour. Cells are settled through the side
 * and squared distance of their centre, segments through those of their middle, and a segment
 * whose middle is outside is searched for a contact with the contour by SelPrcSegLin_2D. Two
 * consecutive stamps follow each segment, the first set when it is tested and the second when it
 * is recorded.
 */
#include "core/spatial/SelPrcSegCnt_2D.h"

#include "core/spatial/ContourSideOfPoint.h"
#include "core/spatial/SelPrcSegLin_2D.h"
#include "core/spatial/SelectHit.h"
#include "core/spatial/VoxBaseSegment2D.h"
#include "core/spatial/VoxSeg2D.h"
#include "core/runtime/Util1.h"

namespace {

// Two consecutive stamps, so that the second marks what the first tested.
uint32_t StampPair()
{
    // A stamp drawn by another thread between the two calls, or a wrap of the counter, breaks the
    // succession, and the pair is drawn again.
    for (;;) {
        const uint32_t first = SelectProc::NewStamp();
        if (SelectProc::NewStamp() == first + 1 && first + 1 != 0)
            return first;
    }
}

}  // namespace

SelPrcSegCnt_2D::SelPrcSegCnt_2D(const VoxBaseSegment2D* contourIndex, VoxSeg2D* const* contour, long count,
                                 int32_t mode)
    : m_ContourIndex(contourIndex), m_Contour(contour), m_Count(count), m_Stamp(StampPair()),
      m_StampNext(m_Stamp + 1), m_Mode(mode)
{
}

bool SelPrcSegCnt_2D::UseIndex() const { return m_ContourIndex && m_Count >= 400; }

int SelPrcSegCnt_2D::Side(const GPointDouble& p, double* squared) const
{
    if (UseIndex())
        return ContourSideOfPoint(p, *m_ContourIndex, squared, nullptr);
    return ContourSideOfPoint(m_Contour, m_Count, p, squared, nullptr);
}

int SelPrcSegCnt_2D::TestCell(VoxOcUtil3D::Cell* cell)
{
    const double a = Util1::AbsoluteAccuracyGet();
    double q = 0.0;
    const int side = Side(cell->centre, &q);
    // Half the diagonal of the cell, less the accuracy. With edge 10, r is about 7.07, so a centre
    // 8 away from the contour (q = 64 against 50) settles the whole cell.
    const double r = (cell->edge * 0.5 - a) * 1.4142135623730951;
    if (side == 2) {
        if (r * r < q) {
            cell->priority = 0.0;
            return 3;
        }
        cell->priority = cell->edge;
        return 0;
    }
    if (side == 3) {
        if (r * r < q)
            return 4;
        cell->priority = cell->edge;
        return 0;
    }
    return 0;
}

int SelPrcSegCnt_2D::TestElement(void* element, SelectHit* best)
{
    auto* s = static_cast<VoxSeg2D*>(element);
    {
        // Check and mark share one lock, or two parallel leaves holding the same segment could
        // both pass.
        VtnLock lock(m_Lock);
        if (s->m_Stamp == m_Stamp || s->m_Stamp == m_StampNext)
            return 4;
        s->m_Stamp = m_Stamp;
    }
    if (best)
        best->value = 1e38f;
    const double a = Util1::AbsoluteAccuracyGet();
    const GPointDouble middle((s->m_Start.x + s->m_End.x) * 0.5, (s->m_Start.y + s->m_End.y) * 0.5,
                              (s->m_Start.z + s->m_End.z) * 0.5);
    double q = 0.0;
    if (Side(middle, &q) == 3) {
        // No point of the segment is farther from its middle than half its length. A segment of
        // length 6 reaches 3 plus the accuracy, so a contour 4 away (q = 16) cannot touch it.
        const double reach = s->m_Length * 0.5 + a;
        if (reach * reach <= q)
            return 4;
        SelPrcSegLin_2D crossing(s, 1);
        if (UseIndex()) {
            VoxOcUtil3D::Cell root;
            m_ContourIndex->RootCell(root);
            VoxBaseSegment2D::Explore(&root, &crossing, nullptr, nullptr, nullptr);
        } else {
            for (long i = 0; i < m_Count; ++i)
                crossing.TestElement(m_Contour[i], nullptr);
        }
        if (crossing.m_Found.m_Count == 0)
            return 4;
        // Only a contact flagged both as a crossing and at an end is dropped here; a collinear
        // contact without the crossing flag is kept in mode 0 too.
        if (m_Mode == 0) {
            SegContact contact;
            const long flags = s->Intersect(*crossing.m_Found[0], &contact);
            if ((flags & VoxSeg2D::ContactCrossing) && (flags & (VoxSeg2D::ContactAtStart | VoxSeg2D::ContactAtEnd)))
                return 4;
        }
    }
    if (best)
        best->element = s;
    return 3;
}

int SelPrcSegCnt_2D::AddResult(void* element, const SelectHit* hit, int side, void* collector)
{
    auto* s = static_cast<VoxSeg2D*>(element);
    {
        // Segments of a wholly accepted cell arrive without passing TestElement, so duplicates are
        // told by the recorded stamp. The scope ends before the base call because that takes
        // m_Lock itself.
        VtnLock lock(m_Lock);
        if (s->m_Stamp == m_StampNext)
            return 1;
        s->m_Stamp = m_StampNext;
    }
    return SelectProc::AddResult(element, hit, side, collector);
}
