/*
 * Measures squared distances from a point to segments in the plane and keeps the smallest. Each
 * acceptance lowers m_Best, which closes cells that are no nearer, and the stamp has a segment met
 * in several leaves measured once. Another search needs Reset first, since the old bound and stamp
 * would refuse its candidates.
 */
#include "core/spatial/SelPrcSegPnt_2D.h"

#include "core/spatial/SelectHit.h"
#include "core/spatial/VoxCube.h"
#include "core/spatial/VoxSeg2D.h"

SelPrcSegPnt_2D::SelPrcSegPnt_2D(const GPointDouble& point)
    : m_Point(point), m_Best(static_cast<double>(1e38f)), m_Stamp(SelectProc::NewStamp()), m_Found(nullptr)
{
}

void SelPrcSegPnt_2D::Reset()
{
    m_Best = static_cast<double>(1e38f);
    m_Stamp = SelectProc::NewStamp();
    m_Found = nullptr;
}

int SelPrcSegPnt_2D::TestCell(VoxOcUtil3D::Cell* cell)
{
    cell->priority = VoxSquareSquareDist(m_Point, static_cast<float>(cell->edge * 0.5), cell->centre);
    return cell->priority >= m_Best ? 4 : 0;
}

int SelPrcSegPnt_2D::TestElement(void* element, SelectHit* best)
{
    auto* s = static_cast<VoxSeg2D*>(element);
    if (s->m_Stamp == m_Stamp)
        return 4;
    s->m_Stamp = m_Stamp;
    const double px = m_Point.x - s->m_Start.x, py = m_Point.y - s->m_Start.y;
    // Offset of the point along the segment from its start. For (0,0) to (10,0) and the point
    // (4,3), b is 4 and d becomes 25 - 16 = 9.
    const double b = px * s->m_Dx + py * s->m_Dy;
    double d;
    if (b <= 0.0) {
        d = px * px + py * py;
    } else if (b >= s->m_Length) {
        const double ex = m_Point.x - s->m_End.x, ey = m_Point.y - s->m_End.y;
        d = ex * ex + ey * ey;
    } else {
        d = px * px + py * py - b * b;
        // Rounding can take the difference just below zero for a point on the line.
        if (d < 0.0)
            d = 0.0;
    }
    if (d >= m_Best)
        return 4;
    m_Best = d;
    m_Found = s;
    if (best) {
        best->element = s;
        best->value = static_cast<float>(d);
    }
    return d == 0.0 ? 1 : 3;
}
