/*
 * Builds directed planar segments, links them end to end and classifies how two of them meet.
 * UpdateLine derives the direction and offsets on which Side, Abscissa and Intersect rest, so it
 * has to follow a change of an end, as in the constructor and SnapEnd. Intersect starts from the
 * signed distances of the ends to the other line, tries clear crossings, then ends that merely
 * touch, then overlaps on one line. It may move an end through SnapEnd, so a query can change
 * either segment.
 */
#include "core/polyline/VoxSeg2D.h"

#include <cmath>

#include "core/runtime/Util1.h"

VTN_BLOCKPOOL_DEFINE(VoxSeg2D, 1024)

VoxSeg2D::VoxSeg2D(const GPointDouble& start, const GPointDouble& end, VoxSeg2D* atStart, long startCode,
                   VoxSeg2D* atEnd, long endCode)
    : m_Start(start), m_End(end), m_Dx(0.0), m_Dy(0.0), m_Length(0.0), m_StartProjection(0.0), m_LineOffset(0.0),
      m_Stamp(0), m_Index(0), m_Previous(nullptr), m_Next(nullptr)
{
    UpdateLine();
    // These links are made both ways, so the tables of the given neighbours change too. A null
    // neighbour leaves that end open.
    if (atStart)
        LinkNeighbour(0, atStart, startCode, 1);
    if (atEnd)
        LinkNeighbour(1, atEnd, endCode, 1);
}

VoxSeg2D::~VoxSeg2D()
{
    // A neighbour may hold this segment at either end or at both, as in a ring of two, so both of
    // its tables are searched. Its m_Previous and m_Next are cleared as well, or EndSide would
    // read a destroyed segment. The neighbours must still be alive here, since they are written
    // to.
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
    // Only links in the direction of travel, end to start, set the ring pointers; start to start
    // and end to end go into the table alone. A later link of the same kind replaces the pointer.
    if (end == 1 && code == 0)
        m_Next = other;
    else if (end == 0 && code == 1)
        m_Previous = other;
    // The roles swap on the way back: end 1 with code 0 becomes end 0 with code 1 on other, which
    // sets its m_Previous to this segment. The final 0 stops the calls from answering each other
    // forever.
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
    // A left turn is a convex corner, where inside means left of both edges; otherwise left of
    // either is enough. With in along (1,0), out along (0,1) and p at (1,1) from the corner,
    // leftIn is true and leftOut false, so the result is 3. A point exactly on an edge line counts
    // as not left.
    const bool convex = in->m_Dx * out->m_Dy - in->m_Dy * out->m_Dx > 0.0;
    const bool inside = convex ? (leftIn && leftOut) : (leftIn || leftOut);
    return inside ? 2 : 3;
}

void VoxSeg2D::UpdateLine()
{
    const double dx = m_End.x - m_Start.x, dy = m_End.y - m_Start.y;
    m_Length = std::sqrt(dx * dx + dy * dy);
    // A zero length keeps the earlier direction, which is (0,0) in a new segment, instead of
    // dividing by zero. Side and Abscissa then give 0 for a new segment of no length.
    if (m_Length > 0.0) {
        m_Dx = dx / m_Length;
        m_Dy = dy / m_Length;
    }
    m_StartProjection = m_Dx * m_Start.x + m_Dy * m_Start.y;
    m_LineOffset = m_Dx * m_Start.y - m_Dy * m_Start.x;
}

GPointDouble VoxSeg2D::PointAt(double abscissa) const
{
    // The fraction is not clamped: an abscissa below 0 or above the length gives a point beyond
    // that end. A zero length gives the start.
    const double f = m_Length > 0.0 ? abscissa / m_Length : 0.0;
    return GPointDouble(m_Start.x + f * (m_End.x - m_Start.x), m_Start.y + f * (m_End.y - m_Start.y),
                        m_Start.z + f * (m_End.z - m_Start.z));
}

int VoxSeg2D::SnapEnd(int end, const GPointDouble& p)
{
    const double eps = Util1::AbsoluteAccuracyGet();
    GPointDouble& v = end ? m_End : m_Start;
    const float fx = static_cast<float>(p.x - v.x), fy = static_cast<float>(p.y - v.y);
    const double square = static_cast<double>(fx * fx + fy * fy);
    if (square < eps * eps || square > 4.0 * eps * eps)
        return 0;
    const double d = std::sqrt(square);
    // The factor carries the end slightly past the eps circle, so rounding cannot leave it just
    // outside. With eps 0.01 and d 0.015 the move is 0.00500005, which leaves a distance of
    // 0.00999995. z keeps its value.
    const double step = (d - eps) * 1.00001 / d;
    v.x += (p.x - v.x) * step;
    v.y += (p.y - v.y) * step;
    UpdateLine();
    return 1;
}

namespace {

double SquareXY(const GPointDouble& a, const GPointDouble& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Places a contact point found on segment s: at an end when within the
// accuracy of the nearer end, else inside. The bits are those of the start,
// inside and end of s.
long ClassifyOn(const VoxSeg2D& s, GPointDouble& point, double eps2, long atStart, long inside, long atEnd)
{
    // A tie goes to the start. A match replaces the whole point by the stored end, z included, so
    // the contact is that end itself and not a value near it.
    const double toStart = SquareXY(point, s.m_Start), toEnd = SquareXY(point, s.m_End);
    if (toEnd < toStart) {
        if (toEnd < eps2) {
            point = s.m_End;
            return atEnd;
        }
        return inside;
    }
    if (toStart < eps2) {
        point = s.m_Start;
        return atStart;
    }
    return inside;
}

bool InRange(double u, double length, double eps) { return u > -eps && u < length + eps; }

// The crossing of segment s with a line from the signed distances of its
// ends; false when s does not cross it clearly.
bool CrossingOn(const VoxSeg2D& s, double d0, double d1, double eps, GPointDouble& point)
{
    // With d0 = 3 and d1 = -1 the sum is 4 and the crossing lies 3/4 of the way from the start. A
    // sum under 2 eps means that both ends hug the line, where the fraction would be mostly
    // rounding noise; the tests on ends and overlaps deal with that case.
    const double sum = std::fabs(d0) + std::fabs(d1);
    if (d0 * d1 > 0.0 || sum < 2.0 * eps)
        return false;
    const double f = std::fabs(d0) / sum;
    point = GPointDouble(s.m_Start.x + f * (s.m_End.x - s.m_Start.x), s.m_Start.y + f * (s.m_End.y - s.m_Start.y),
                         s.m_Start.z + f * (s.m_End.z - s.m_Start.z));
    return true;
}

constexpr long kOnA = VoxSeg2D::ContactAtStart | VoxSeg2D::ContactInside | VoxSeg2D::ContactAtEnd;
constexpr long kOnB = VoxSeg2D::ContactAtOtherStart | VoxSeg2D::ContactInsideOther | VoxSeg2D::ContactAtOtherEnd;

}  // namespace

long VoxSeg2D::Intersect(VoxSeg2D& b, SegContact* contact)
{
    const double eps = Util1::AbsoluteAccuracyGet();
    const double eps2 = eps * eps;
    VoxSeg2D& a = *this;
    SegContact local;
    SegContact& c = contact ? *contact : local;

    // dB holds the distances of B's ends from the line of A, dA the reverse. The side bits are
    // taken before SnapEnd can move an end, and are returned even without a contact.
    const double dB0 = a.Side(b.m_Start), dB1 = a.Side(b.m_End);
    const double dA0 = b.Side(a.m_Start), dA1 = b.Side(a.m_End);
    const long side = (dB0 > eps ? long(OtherStartLeft) : 0L) | (dB1 > eps ? long(OtherEndLeft) : 0L);
    // Two ends clearly on the same side rule out a contact; an end within eps does not, because it
    // may still touch.
    const auto apart = [eps](double d0, double d1) {
        return d0 * d1 > 0.0 && std::fabs(d0) > eps && std::fabs(d1) > eps;
    };
    if (apart(dB0, dB1) || apart(dA0, dA1))
        return side;

    const auto onA = [&](GPointDouble& p) { return ClassifyOn(a, p, eps2, ContactAtStart, ContactInside, ContactAtEnd); };
    const auto onB = [&](GPointDouble& q) {
        return ClassifyOn(b, q, eps2, ContactAtOtherStart, ContactInsideOther, ContactAtOtherEnd);
    };
    // P on A from the parameter of Q along A, Q on B from that of P along B.
    const auto follow = [eps](const VoxSeg2D& on, const GPointDouble& from, GPointDouble& to, auto classify) -> long {
        // The abscissa is that of the foot of the perpendicular. A miss returns 0 and leaves the
        // target point as it was; a hit returns a class bit, which is never 0.
        const double u = on.Abscissa(from);
        if (!InRange(u, on.m_Length, eps))
            return 0;
        to = on.PointAt(u);
        return classify(to);
    };
    const auto followA = [&]() { return follow(a, c.q, c.p, onA); };
    const auto followB = [&]() { return follow(b, c.p, c.q, onB); };
    const bool b0OnA = std::fabs(dB0) <= eps && InRange(a.Abscissa(b.m_Start), a.m_Length, eps);
    const bool b1OnA = std::fabs(dB1) <= eps && InRange(a.Abscissa(b.m_End), a.m_Length, eps);
    const bool a0OnB = std::fabs(dA0) <= eps && InRange(b.Abscissa(a.m_Start), b.m_Length, eps);
    const bool a1OnB = std::fabs(dA1) <= eps && InRange(b.Abscissa(a.m_End), b.m_Length, eps);
    // An end of B lying on A fixes Q there and P follows; likewise for A.
    const auto endOfB = [&](int end) -> long {
        c.q = end ? b.m_End : b.m_Start;
        return (end ? ContactAtOtherEnd : ContactAtOtherStart) | followA();
    };
    const auto endOfA = [&](int end) -> long {
        c.p = end ? a.m_End : a.m_Start;
        return (end ? ContactAtEnd : ContactAtStart) | followB();
    };

    long flags = 0;
    // P is where A crosses the line of B, Q where B crosses the line of A. When both exist they
    // are the same place up to rounding.
    if (CrossingOn(a, dA0, dA1, eps, c.p))
        flags |= onA(c.p);
    if (CrossingOn(b, dB0, dB1, eps, c.q))
        flags |= onB(c.q);

    const bool collinear = (std::fabs(dB0) <= eps && std::fabs(dB1) <= eps) ||
                           (std::fabs(dA0) <= eps && std::fabs(dA1) <= eps);
    // A crosses the line of B but B does not clearly cross that of A. With eps 0.01, A along the x
    // axis and B rising from (2,0.005), P is (2,0) and its abscissa -0.005 on B is still in range,
    // giving ContactAtOtherStart. If P misses B, a single end of B near A's line takes over, and
    // the assignment drops the bits of the abandoned P.
    if ((flags & kOnA) && !(flags & kOnB)) {
        if (const long q = followB())
            flags |= q;
        else if ((std::fabs(dB0) <= eps) != (std::fabs(dB1) <= eps) && (b0OnA || b1OnA))
            flags = endOfB(b1OnA ? 1 : 0);
        else
            return side;
    } else if ((flags & kOnB) && !(flags & kOnA)) {
        if (const long p = followA())
            flags |= p;
        else if ((std::fabs(dA0) <= eps) != (std::fabs(dA1) <= eps) && (a0OnB || a1OnB))
            flags = endOfA(a1OnB ? 1 : 0);
        else
            return side;
    } else if (!(flags & (kOnA | kOnB)) && !collinear) {
        // Without a clear crossing an end may still touch. The first match wins: B before A, and
        // the end before the start.
        if (b1OnA)
            flags = endOfB(1);
        else if (b0OnA)
            flags = endOfB(0);
        else if (a1OnB)
            flags = endOfA(1);
        else if (a0OnB)
            flags = endOfA(0);
        else
            return side;
    }

    if ((flags & kOnA) && (flags & kOnB)) {
        flags |= ContactCrossing;
        // At most one end is moved, those of B being preferred. The contact point is read again
        // afterwards because SnapEnd may have shifted the end.
        if (flags & ContactAtOtherStart) {
            b.SnapEnd(0, c.p);
            c.q = b.m_Start;
        } else if (flags & ContactAtOtherEnd) {
            b.SnapEnd(1, c.p);
            c.q = b.m_End;
        } else if (flags & ContactAtStart) {
            a.SnapEnd(0, c.q);
            c.p = a.m_Start;
        } else if (flags & ContactAtEnd) {
            a.SnapEnd(1, c.q);
            c.p = a.m_End;
        }
        return flags | side;
    }
    if (!collinear)
        return side;

    // Collinear: where each end lies along the other segment.
    flags = ContactCollinear;
    // The bits add up over the calls, but each match overwrites c.p and c.q, so the points kept
    // are those of the last end that matched.
    const auto alongA = [&](const GPointDouble& end, long strictly, long atStart, long atEnd) {
        const double u = a.Abscissa(end);
        if (u > eps && u < a.m_Length - eps) {
            c.p = a.PointAt(u);
            c.q = end;
            flags |= strictly;
        } else if (std::fabs(u) <= eps) {
            c.p = a.m_Start;
            c.q = end;
            flags |= atStart;
        } else if (std::fabs(u - a.m_Length) <= eps) {
            c.p = a.m_End;
            c.q = end;
            flags |= atEnd;
        }
    };
    alongA(b.m_Start, ContactOtherStartInside, ContactAtOtherStart | ContactAtStart | ContactCollinear,
           ContactAtOtherStart | ContactAtEnd | ContactCollinear);
    alongA(b.m_End, ContactOtherEndInside, ContactAtOtherEnd | ContactAtStart | ContactCollinear,
           ContactAtOtherEnd | ContactAtEnd | ContactCollinear);
    // Only strictly inside positions are tested, since alongA has recorded the ends that coincide.
    const auto alongB = [&](const GPointDouble& end, long strictly) {
        const double u = b.Abscissa(end);
        if (u > eps && u < b.m_Length - eps) {
            c.p = end;
            c.q = b.PointAt(u);
            flags |= strictly;
        }
    };
    alongB(a.m_Start, ContactStartInOther);
    alongB(a.m_End, ContactEndInOther);
    if (flags == ContactCollinear)
        return side;
    // Segments that only meet end to end do not overlap. A from (0,0) to (4,0) and B from (4,0) to
    // (6,0) set just ContactAtEnd and ContactAtOtherStart, so the result becomes a
    // ContactCrossing.
    if (!(flags & (ContactStartInOther | ContactEndInOther | ContactOtherStartInside | ContactOtherEndInside)))
        flags &= ~ContactCollinear;
    // Two equal segments have no end strictly inside the other but carry all four end bits,
    // whether they run the same way or opposite ways, and so count as an overlap again.
    if ((flags & (ContactAtStart | ContactAtEnd | ContactAtOtherStart | ContactAtOtherEnd)) ==
        (ContactAtStart | ContactAtEnd | ContactAtOtherStart | ContactAtOtherEnd))
        flags |= ContactCollinear;
    if (!(flags & ContactCollinear))
        flags |= ContactCrossing;
    return flags | side;
}
