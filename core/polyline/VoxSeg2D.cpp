#include "core/polyline/VoxSeg2D.h"

#include <cmath>

VTN_BLOCKPOOL_DEFINE(VoxSeg2D, 1024)

VoxSeg2D::VoxSeg2D(const GPointDouble& start, const GPointDouble& end, VoxSeg2D* atStart, long startCode,
                   VoxSeg2D* atEnd, long endCode)
    : m_Start(start), m_End(end), m_Dx(0.0), m_Dy(0.0), m_Length(0.0), m_StartProjection(0.0), m_LineOffset(0.0),
      m_Stamp(0), m_Index(0), m_Previous(nullptr), m_Next(nullptr)
{
    const double dx = end.x - start.x, dy = end.y - start.y;
    m_Length = std::sqrt(dx * dx + dy * dy);
    if (m_Length > 0.0) {
        m_Dx = dx / m_Length;
        m_Dy = dy / m_Length;
    }
    m_StartProjection = m_Dx * start.x + m_Dy * start.y;
    m_LineOffset = m_Dx * start.y - m_Dy * start.x;
    if (atStart)
        LinkNeighbour(0, atStart, startCode, 1);
    if (atEnd)
        LinkNeighbour(1, atEnd, endCode, 1);
}

VoxSeg2D::~VoxSeg2D()
{
    for (int end = 0; end < 2; ++end) {
        TableSimple& table = m_Neighbours[end];
        for (unsigned long i = 0; i < table.m_Count; ++i) {
            auto* other = static_cast<VoxSeg2D*>(table.m_Slots[table.m_Start + i]);
            for (TableSimple& back : other->m_Neighbours)
                back.RemoveElm(static_cast<void*>(this), 1);
            if (other->m_Previous == this)
                other->m_Previous = nullptr;
            if (other->m_Next == this)
                other->m_Next = nullptr;
        }
        table.Clear();
    }
}

void VoxSeg2D::LinkNeighbour(int end, VoxSeg2D* other, long code, long reciprocal)
{
    if (!other || other == this || end < 0 || end > 1)
        return;
    m_Neighbours[end].RecordNewElm(other);
    if (end == 1 && code == 0)
        m_Next = other;
    else if (end == 0 && code == 1)
        m_Previous = other;
    if (reciprocal)
        other->LinkNeighbour(code ? 1 : 0, this, end, 0);
}

int VoxSeg2D::EndSide(const GPointDouble& p, int end) const
{
    // The corner at the end: the incoming and the outgoing edge of the ring.
    const VoxSeg2D* in = end == 1 ? this : m_Previous;
    const VoxSeg2D* out = end == 1 ? m_Next : this;
    if (!in || !out)
        return 0;
    const GPointDouble& v = end == 1 ? m_End : m_Start;
    const double px = p.x - v.x, py = p.y - v.y;
    const bool leftIn = in->m_Dx * py - in->m_Dy * px > 0.0;
    const bool leftOut = out->m_Dx * py - out->m_Dy * px > 0.0;
    const bool convex = in->m_Dx * out->m_Dy - in->m_Dy * out->m_Dx > 0.0;
    const bool inside = convex ? (leftIn && leftOut) : (leftIn || leftOut);
    return inside ? 2 : 3;
}
