/*
 * Models a directed segment in the plane that caches its direction, length and line offset, knows
 * the segments touching its ends, and computes contacts with other segments. Each end has a
 * neighbour table and a parallel list of angles; the list counts as valid while its size equals
 * the table's, and otherwise the table is sorted again on demand. The previous and next links
 * follow only start-to-end contacts. Distances and sides are judged in x and y, while z is carried
 * along. Code that moves an end must refresh the cached line values, since later computations read
 * them.
 */
#include "core/spatial/VoxSeg2D.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/spatial/SelPrcSegLin_2D.h"
#include "core/spatial/SelPrcSegPnt_2D.h"
#include "core/spatial/VoxBaseSegment2D.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/TableIndex.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VectorAngle.h"

VTN_BLOCKPOOL_DEFINE(VoxSeg2D, 1024)

VoxSeg2D::VoxSeg2D(const GPointDouble& start, const GPointDouble& end, VoxSeg2D* atStart, long startCode,
                   VoxSeg2D* atEnd, long endCode)
    : m_Start(start), m_End(end), m_Dx(0.0), m_Dy(0.0), m_Length(0.0), m_StartProjection(0.0), m_LineOffset(0.0),
      m_Stamp(0), m_Index(0), m_Previous(nullptr), m_Next(nullptr)
{
    // The direction must be ready before linking, because the reciprocal link may place this
    // segment by angle in the other one's sorted table.
    UpdateLine();
    if (atStart)
        LinkNeighbour(0, atStart, startCode, 1);
    if (atEnd)
        LinkNeighbour(1, atEnd, endCode, 1);
}

// The listed neighbours drop their references to this segment before it goes. Unlink changes only
// the neighbour, so the table being walked here stays stable.
VoxSeg2D::~VoxSeg2D()
{
    for (int end = 0; end < 2; ++end) {
        TableSimple& table = m_Neighbours[end];
        for (unsigned long i = 0; i < table.m_Count; ++i)
            static_cast<VoxSeg2D*>(table.m_Slots[table.m_Start + i])->Unlink(this);
        table.Clear();
        m_Angles[end].clear();
    }
}

// Records that the given end touches end code of other. For a.LinkNeighbour(1, b, 0, 1), a gets b
// as next, and the mirrored call b.LinkNeighbour(0, a, 1, 0) gives b its previous a; the final 0
// stops the recursion.
void VoxSeg2D::LinkNeighbour(int end, VoxSeg2D* other, long code, long reciprocal)
{
    if (!other || other == this || end < 0 || end > 1)
        return;
    if (code < 0 || code > 1) {
        const GPointDouble& at = end ? m_End : m_Start;
        code = other->WhichEnd(at);
        if (code == 2)
            code = GPointDouble::DistSquare(other->m_Start, at) <= GPointDouble::DistSquare(other->m_End, at) ? 0 : 1;
    }
    TableSimple& table = m_Neighbours[end];
    if (!table.IsPresent(other)) {
        std::vector<double>& angles = m_Angles[end];
        // A sorted table stays sorted by inserting at the matching position. An unsorted one is
        // only appended to, with the angles dropped so that SortNeighbours rebuilds them later.
        if (!angles.empty() && angles.size() == table.m_Count) {
            const double angle = NeighbourAngle(end, other, code);
            const auto at = std::lower_bound(angles.begin(), angles.end(), angle);
            table.RecordPos(other, static_cast<unsigned int>(at - angles.begin()), 0);
            angles.insert(at, angle);
        } else {
            table.RecordNewElm_I(other);
            angles.clear();
        }
    }
    // Start-to-start and end-to-end contacts stay in the table but do not enter the ring.
    if (end == 1 && code == 0)
        m_Next = other;
    else if (end == 0 && code == 1)
        m_Previous = other;
    if (reciprocal)
        other->LinkNeighbour(static_cast<int>(code), this, end, 0);
}

// Returns 0 without a full corner, 2 when p lies left of the corner and 3 otherwise. At a left
// turn p must be left of both edges; otherwise left of either is enough. With directions (1, 0)
// then (0, 1) and the corner at the origin, (-1, 1) gives 2 and (1, 1) gives 3.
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

// A zero length leaves the direction as it was, (0, 0) in a new segment. For start (1, 2) and end
// (4, 6) the length is 5, the direction (0.6, 0.8), the projection 2.2 and the offset 0.4, which
// the end point gives as well.
void VoxSeg2D::UpdateLine()
{
    const double dx = m_End.x - m_Start.x, dy = m_End.y - m_Start.y;
    m_Length = std::sqrt(dx * dx + dy * dy);
    if (m_Length > 0.0) {
        m_Dx = dx / m_Length;
        m_Dy = dy / m_Length;
    }
    m_StartProjection = m_Dx * m_Start.x + m_Dy * m_Start.y;
    m_LineOffset = m_Dx * m_Start.y - m_Dy * m_Start.x;
}

GPointDouble VoxSeg2D::PointAt(double abscissa) const
{
    const double f = m_Length > 0.0 ? abscissa / m_Length : 0.0;
    return GPointDouble(m_Start.x + f * (m_End.x - m_Start.x), m_Start.y + f * (m_End.y - m_Start.y),
                        m_Start.z + f * (m_End.z - m_Start.z));
}

// Moves the end towards p only when their distance is between one and two times the accuracy. The
// factor 1.00001 overshoots slightly so that the end lands just within the accuracy: with eps 1
// and distance 1.5 the move is 0.500005, leaving 0.999995.
int VoxSeg2D::SnapEnd(int end, const GPointDouble& p)
{
    const double eps = Util1::AbsoluteAccuracyGet();
    GPointDouble& v = end ? m_End : m_Start;
    const float fx = static_cast<float>(p.x - v.x), fy = static_cast<float>(p.y - v.y);
    const double square = static_cast<double>(fx * fx + fy * fy);
    if (square < eps * eps || square > 4.0 * eps * eps)
        return 0;
    const double d = std::sqrt(square);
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
    // An end exactly on the line still counts as crossing. A sum under 2 eps means that the
    // segment runs almost along the line, where the ratio says little. With d0 = -1 and d1 = 3, f
    // is 1 / 4, a quarter of the way from the start.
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

// Looks for P on this segment (A) and Q on b, first from crossings, then from ends resting on the
// other segment, and last from an overlap along a common line. The side bits are returned even
// without a contact, so a non-zero result alone does not mean that the segments meet. Either
// segment may have an end moved by the snapping.
long VoxSeg2D::Intersect(VoxSeg2D& b, SegContact* contact)
{
    const double eps = Util1::AbsoluteAccuracyGet();
    const double eps2 = eps * eps;
    VoxSeg2D& a = *this;
    SegContact local;
    SegContact& c = contact ? *contact : local;

    const double dB0 = a.Side(b.m_Start), dB1 = a.Side(b.m_End);
    const double dA0 = b.Side(a.m_Start), dA1 = b.Side(a.m_End);
    const long side = (dB0 > eps ? long(OtherStartLeft) : 0L) | (dB1 > eps ? long(OtherEndLeft) : 0L);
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
    // Each crossing is with the infinite line of the other segment, so a point found on A may
    // still lie beyond the ends of B; the branches below settle that.
    if (CrossingOn(a, dA0, dA1, eps, c.p))
        flags |= onA(c.p);
    if (CrossingOn(b, dB0, dB1, eps, c.q))
        flags |= onB(c.q);

    const bool collinear = (std::fabs(dB0) <= eps && std::fabs(dB1) <= eps) ||
                           (std::fabs(dA0) <= eps && std::fabs(dA1) <= eps);
    // Only P is known. Its projection on B gives Q; if that misses B, a single end of B near A's
    // line and within A is taken instead, and flags is overwritten because endOfB computes P anew.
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
        // At most one end is moved, those of b being tried first. The point is read again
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
    // Each match overwrites P and Q, so the last one found remains. With A from (0, 0) to (10, 0),
    // B from (4, 0) to (14, 0) and a small eps, the start of B is inside A and the end of A inside
    // B, and P and Q finish at (10, 0).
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
    // Segments that touch only end to end, such as 0 to 10 and 10 to 20 on one line, are reported
    // as a crossing, not an overlap.
    if (!(flags & (ContactStartInOther | ContactEndInOther | ContactOtherStartInside | ContactOtherEndInside)))
        flags &= ~ContactCollinear;
    // With all four end bits set the segments cover each other, so the collinear bit comes back.
    if ((flags & (ContactAtStart | ContactAtEnd | ContactAtOtherStart | ContactAtOtherEnd)) ==
        (ContactAtStart | ContactAtEnd | ContactAtOtherStart | ContactAtOtherEnd))
        flags |= ContactCollinear;
    if (!(flags & ContactCollinear))
        flags |= ContactCrossing;
    return flags | side;
}

// Returns 0 for the start, 1 for the end and 2 for neither. If both ends are within the accuracy
// the nearer one is taken, the start on a tie.
int VoxSeg2D::WhichEnd(const GPointDouble& p) const
{
    const float eps2 = Util1::AbsoluteAccuracyGetSquare();
    const auto square = [&p](const GPointDouble& q) {
        const float dx = static_cast<float>(q.x - p.x), dy = static_cast<float>(q.y - p.y);
        return dx * dx + dy * dy;
    };
    const float d0 = square(m_Start), d1 = square(m_End);
    if (d0 < eps2)
        return d0 > d1 ? 1 : 0;
    if (d1 < eps2)
        return 1;
    return 2;
}

double VoxSeg2D::NeighbourAngle(int end, const VoxSeg2D* other, long code) const
{
    if (code < 0 || code > 1)
        code = other->WhichEnd(end ? m_End : m_Start);
    if (code == 2)
        return 5.0;
    // The direction of the other segment itself, rather than towards a point
    // just inside it: its end may lie up to the accuracy off this end, which
    // would turn a probe that short by a large angle.
    const double rx = end ? -m_Dx : m_Dx, ry = end ? -m_Dy : m_Dy;
    const double vx = code ? -other->m_Dx : other->m_Dx, vy = code ? -other->m_Dy : other->m_Dy;
    return PseudoAngle2D(rx, ry, vx, vy);
}

void VoxSeg2D::SortNeighbours(int end)
{
    TableSimple& table = m_Neighbours[end];
    std::vector<double>& angles = m_Angles[end];
    const unsigned long n = table.m_Count;
    if (angles.size() == n && n > 0)
        return;
    const GPointDouble& at = end ? m_End : m_Start;
    std::vector<double> computed(n);
    std::vector<unsigned long> order(n);
    std::vector<void*> elements(n);
    std::vector<char> hasEnd(n);
    for (unsigned long i = 0; i < n; ++i) {
        elements[i] = table.m_Slots[table.m_Start + i];
        const auto* other = static_cast<const VoxSeg2D*>(elements[i]);
        const int code = other->WhichEnd(at);
        computed[i] = NeighbourAngle(end, other, code);
        hasEnd[i] = code != 2;
        order[i] = i;
    }
    // Equal angles put neighbours with an end at this corner first and otherwise keep their table
    // order.
    std::stable_sort(order.begin(), order.end(), [&](unsigned long a, unsigned long b) {
        if (computed[a] != computed[b])
            return computed[a] < computed[b];
        return hasEnd[a] && !hasEnd[b];
    });
    angles.resize(n);
    for (unsigned long i = 0; i < n; ++i) {
        table.m_Slots[table.m_Start + i] = elements[order[i]];
        angles[i] = computed[order[i]];
    }
}

// Positions refer to the order by angle, so an index can mean another segment after a link is
// added or removed. A single neighbour needs no sort.
VoxSeg2D* VoxSeg2D::GetNeighbour(int end, unsigned long i)
{
    TableSimple& table = m_Neighbours[end];
    if (i >= table.m_Count)
        return nullptr;
    if (table.m_Count > 1)
        SortNeighbours(end);
    return static_cast<VoxSeg2D*>(table.m_Slots[table.m_Start + i]);
}

// The neighbours are not touched, so ring links agree again only once the adjoining segments are
// reversed too. The angle lists stay valid when swapped, since the ray leaving each corner is
// unchanged. The projection is computed anew because the start is now another point.
void VoxSeg2D::Reverse()
{
    std::swap(m_Start, m_End);
    std::swap(m_Previous, m_Next);
    TableSimple::Swap(m_Neighbours[0], m_Neighbours[1]);
    std::swap(m_Angles[0], m_Angles[1]);
    m_Dx = -m_Dx;
    m_Dy = -m_Dy;
    m_LineOffset = -m_LineOffset;
    m_StartProjection = m_Dx * m_Start.x + m_Dy * m_Start.y;
}

void VoxSeg2D::ReplaceNeighbour(VoxSeg2D* from, VoxSeg2D* to)
{
    for (TableSimple& table : m_Neighbours) {
        for (unsigned long i = table.m_Count; i-- > 0;) {
            if (table.m_Slots[table.m_Start + i] == from) {
                // The angles are kept, which holds as long as the new segment leaves the corner in
                // the same direction as the old one, as in Split when p lies on the segment.
                table.m_Slots[table.m_Start + i] = to;
                break;
            }
        }
    }
    if (m_Previous == from)
        m_Previous = to;
    if (m_Next == from)
        m_Next = to;
}

void VoxSeg2D::Unlink(VoxSeg2D* other)
{
    for (int end = 0; end < 2; ++end) {
        TableSimple& table = m_Neighbours[end];
        std::vector<double>& angles = m_Angles[end];
        for (unsigned long i = 0; i < table.m_Count; ++i) {
            if (table.m_Slots[table.m_Start + i] != other)
                continue;
            // Checked before RemoveElm, while the two sizes still show whether the angles match
            // the table.
            if (angles.size() == table.m_Count)
                angles.erase(angles.begin() + static_cast<long>(i));
            else
                angles.clear();
            table.RemoveElm(i, 1);
            break;
        }
    }
    if (m_Previous == other)
        m_Previous = nullptr;
    if (m_Next == other)
        m_Next = nullptr;
}

// Cuts s at p, which is expected to lie on it: the returned segment takes the part from the start
// to p, and s keeps the rest. For s from (0, 0) to (10, 0) and p (4, 0), the new segment has
// length 4 and s has length 6 with start projection 4.
VoxSeg2D* VoxSeg2D::Split(VoxSeg2D* s, const GPointDouble& p)
{
    auto* n = new VoxSeg2D(s->m_Start, p, nullptr, -1, nullptr, -1);
    // The start neighbours move over before the two pieces are linked; otherwise the swap would
    // carry away the link from s to n as well.
    TableSimple::Swap(n->m_Neighbours[0], s->m_Neighbours[0]);
    std::swap(n->m_Angles[0], s->m_Angles[0]);
    TableSimple& moved = n->m_Neighbours[0];
    for (unsigned long i = 0; i < moved.m_Count; ++i)
        static_cast<VoxSeg2D*>(moved.m_Slots[moved.m_Start + i])->ReplaceNeighbour(s, n);
    // The remaining piece keeps its line, so that what was collinear with
    // it stays so.
    n->m_LineOffset = s->m_LineOffset;
    s->m_Length = std::max(0.0, s->m_Length - n->m_Length);
    s->m_Start = p;
    s->m_StartProjection = s->m_Dx * p.x + s->m_Dy * p.y;
    if (s->m_Previous) {
        n->m_Previous = s->m_Previous;
        s->m_Previous = n;
    }
    if (s->m_Next)
        n->m_Next = s;
    n->LinkNeighbour(1, s, 0, 1);
    return n;
}

// Tells by angle around the given end on which side of the ring neighbour p lies: 2 or 3, or -1
// without a ring neighbour or when p is in line with this segment or that neighbour.
int VoxSeg2D::FindNeighbour(const GPointDouble& p, int end)
{
    VoxSeg2D* along = end ? m_Next : m_Previous;
    if (!along)
        return -1;
    SortNeighbours(end);
    const TableSimple& table = m_Neighbours[end];
    long k = -1;
    for (unsigned long i = 0; i < table.m_Count; ++i) {
        if (table.m_Slots[table.m_Start + i] == along) {
            k = static_cast<long>(i);
            break;
        }
    }
    const GPointDouble& at = end ? m_End : m_Start;
    const double rx = end ? -m_Dx : m_Dx, ry = end ? -m_Dy : m_Dy;
    const double c = PseudoAngle2D(rx, ry, p.x - at.x, p.y - at.y);
    if (c == 0.0 || (k >= 0 && c == m_Angles[end][static_cast<unsigned long>(k)]))
        return -1;
    const std::vector<double>& angles = m_Angles[end];
    // The result is the number of angles below c. With angles 1 and 3 and the ring neighbour at k
    // = 1, c = 2 gives i = 1, so 3 at the end and 2 at the start; c = 3.5 gives i = 2 and the
    // answers swap.
    const long i = static_cast<long>(std::lower_bound(angles.begin(), angles.end(), c) - angles.begin());
    if (end == 0)
        return k < i ? 3 : 2;
    return k >= i ? 3 : 2;
}

void VoxSeg2D::AddToIndex(TableIndexOf<VoxSeg2D>& index) { index.RecordNewElm(this); }

bool VoxSeg2D::IsInIndex(const TableIndexOf<VoxSeg2D>& index) const { return index.IsPresent(this) != 0; }

void VoxSeg2D::RemoveFromIndex(TableIndexOf<VoxSeg2D>& index, long keepOrder)
{
    if (index.IsPresent(this))
        index.RemoveElm(this, keepOrder);
}

void VoxSeg2D::MoveIndex(TableIndexOf<VoxSeg2D>& from, TableIndexOf<VoxSeg2D>& to)
{
    for (unsigned long i = 0; i < from.GetCount(); ++i)
        to.RecordNewElm(from.GetAt(i));
    from.Clear();
}

void VoxSeg2D::DeleteIndex(TableIndexOf<VoxSeg2D>& index)
{
    // Each entry leaves the index before its segment is deleted, so the index does not list a
    // freed one. The destructor also unlinks the segment from its neighbours still waiting in the
    // index.
    while (index.GetCount() > 0) {
        const unsigned long last = index.GetCount() - 1;
        VoxSeg2D* s = index.GetAt(last);
        index.RemoveElmRenumber(last, 0);
        try {
            delete s;
        } catch (...) {
            // One record that cannot be released must not stop the others.
        }
    }
}
