/*
 * Finds what a query segment meets first, measuring each contact as an abscissa from the query's
 * start. TestCell clips the query's line to the square and refuses cells entered too late, and
 * TestElement intersects the segments and keeps the ties. Both work against m_Best, which falls as
 * nearer contacts turn up.
 */
#include "core/spatial/SelPrcSegLin_2D.h"

#include <algorithm>

#include "core/spatial/SelectHit.h"
#include "core/spatial/VoxBaseSegment2D.h"
#include "core/runtime/Util1.h"

SelPrcSegLin_2D::SelPrcSegLin_2D(const GPointDouble& start, const GPointDouble& end, int32_t mode)
    : SelPrcSegLin_2D(new VoxSeg2D(start, end, nullptr, -1, nullptr, -1), mode)
{
    // Set after the delegated constructor, which leaves it 0, so that the destructor frees the
    // segment created here.
    m_OwnsQuery = 1;
}

SelPrcSegLin_2D::SelPrcSegLin_2D(VoxSeg2D* query, int32_t mode)
    : m_Best(1e38), m_Contact(), m_OwnsQuery(0), m_Stamp(SelectProc::NewStamp()),
      m_Limit(query->m_Length + Util1::AbsoluteAccuracyGet()), m_Mode(mode), m_Query(query)
{
}

SelPrcSegLin_2D::~SelPrcSegLin_2D()
{
    if (m_OwnsQuery)
        delete m_Query;
}

int SelPrcSegLin_2D::TestCell(VoxOcUtil3D::Cell* cell)
{
    const double a = Util1::AbsoluteAccuracyGet();
    double t0, t1;
    if (!VoxBaseSegment2D::ClipLineToSquare(*m_Query, cell->centre, cell->edge, t0, t1) || t0 > m_Limit)
        return 4;
    double x;
    if (m_Mode != 0) {
        if (t1 < -a)
            return 4;
        x = std::max(t0, 0.0);
    } else {
        if (t1 < a)
            return 4;
        x = std::max(t0, 2.0 * a);
    }
    // Taking the accuracy off keeps a cell open when its entry ties with the best: the test
    // amounts to x < m_Best + a.
    cell->priority = x - a;
    return cell->priority < m_Best ? 0 : 4;
}

int SelPrcSegLin_2D::TestElement(void* element, SelectHit* best)
{
    auto* s = static_cast<VoxSeg2D*>(element);
    if (s->m_Stamp == m_Stamp)
        return 4;
    s->m_Stamp = m_Stamp;
    if (s == m_Query)
        return 4;
    const double a = Util1::AbsoluteAccuracyGet();
    const long flags = m_Query->Intersect(*s, &m_Contact);
    if (!(flags & (VoxSeg2D::ContactCrossing | VoxSeg2D::ContactCollinear)))
        return 4;
    const bool overlapAtStart = flags & (VoxSeg2D::ContactStartInOther | VoxSeg2D::ContactAtStart);
    double x;
    if (flags & VoxSeg2D::ContactCrossing) {
        x = m_Query->Abscissa(m_Contact.p);
        if (m_Mode == 0 && x <= a)
            return 4;
    } else if (overlapAtStart) {
        x = 0.0;
    } else {
        // A collinear segment ahead of the start counts from its nearer end: lying over 4 to 7 of
        // the query, it gives 4.
        x = std::min(m_Query->Abscissa(s->m_Start), m_Query->Abscissa(s->m_End));
    }
    if (((flags & VoxSeg2D::ContactCrossing) || !overlapAtStart) && x > m_Best + a)
        return 4;
    // With best 5 and accuracy 0.001, 5.0005 joins the list, 4.9 empties it first and 5.2 was
    // refused above.
    if (x < m_Best - a)
        m_Found.Clear();
    m_Found.RecordNewElm_I(s);
    m_Best = x;
    if (best) {
        best->element = s;
        best->value = static_cast<float>(x);
    }
    return 3;
}
