/*
 * Measures squared distances from a point to segments in space, lowering m_Best with each nearer
 * one so that later cells and segments must beat it. SetPoint restores the open bound, which the
 * next search depends on, and draws a new stamp only when stamps are in use.
 */
#include "core/spatial/SelPrcSegPnt_3D.h"

#include "core/spatial/SelectHit.h"
#include "core/spatial/VoxBaseSegment3D.h"
#include "core/spatial/VoxCube.h"

SelPrcSegPnt_3D::SelPrcSegPnt_3D(const GPointDouble& point, bool stamped)
    : m_Point(point), m_Best(static_cast<double>(1e38f)), m_Stamp(stamped ? SelectProc::NewStamp() : 0),
      m_Stamped(stamped)
{
}

void SelPrcSegPnt_3D::SetPoint(const GPointDouble& point)
{
    m_Point = point;
    m_Best = static_cast<double>(1e38f);
    if (m_Stamped)
        m_Stamp = SelectProc::NewStamp();
}

int SelPrcSegPnt_3D::TestCell(VoxOcUtil3D::Cell* cell)
{
    cell->priority = VoxCubeSquareDist(m_Point, static_cast<float>(cell->edge * 0.5), cell->centre);
    return cell->priority >= m_Best ? 4 : 0;
}

int SelPrcSegPnt_3D::TestElement(void* element, SelectHit* best)
{
    auto* s = static_cast<VoxBaseSegment3D::_Seg*>(element);
    if (m_Stamped) {
        if (s->stamp == m_Stamp)
            return 4;
        s->stamp = m_Stamp;
    }
    // Offset along the segment from its start. With direction x, start (2,0,0) and point (5,4,0),
    // b = 5 - 2 = 3 and the squared distance is 25 - 9 = 16.
    const double b = s->direction * GVector3(m_Point.x, m_Point.y, m_Point.z) - s->startProjection;
    double d;
    if (b <= 0.0)
        d = GPointDouble::DistSquare(s->start, m_Point);
    else if (b >= s->length)
        d = GPointDouble::DistSquare(s->end, m_Point);
    else
        d = GPointDouble::DistSquare(s->start, m_Point) - b * b;
    if (d < 0.0)
        d = 0.0;
    if (d >= m_Best)
        return 4;
    m_Best = d;
    if (best) {
        best->element = s;
        best->value = static_cast<float>(d);
    }
    return d <= 0.0 ? 1 : 3;
}
