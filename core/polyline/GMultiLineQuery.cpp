// Read-only questions asked of a polyline or of a table of them: nearest
// vertex, nearest point, and ordering by a size measure.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

namespace {

// Start value for the smallest squared distance, far above real ones. Callers also get it back as
// the distance when nothing was found.
constexpr double NoHit = 1e200;

inline double Dot(const GVector3& a, double x, double y, double z)
{
    return a.x * x + a.y * y + a.z * z;
}

// Squared distance from v to the line through p along the unit vector u.
inline double SquareDistToRay(const GPointDouble& v, const GPointDouble& p, const GVector3& u)
{
    const double dx = v.x - p.x, dy = v.y - p.y, dz = v.z - p.z;
    // As u has length 1, the cross product's length is the distance from the line. An offset of
    // (3, 4, 0) with u along x gives (0, 0, 4), so 16 squared.
    const double cx = u.y * dz - u.z * dy, cy = u.z * dx - u.x * dz, cz = u.x * dy - u.y * dx;
    return cx * cx + cy * cy + cz * cz;
}

inline double SquareDist(const GPointDouble& a, const GPointDouble& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

// Returns the vertex index, or -1 for none, and the distance is squared. With dir, distance is
// measured from the line through p, which extends both ways. A maxDist of 0 then picks the vertex
// nearest to that line; any other value picks the first one along dir within that distance.
long GMultiLine::GetClosestPoint(const GPointDouble& p, const GVector3* dir, double maxDist, double* dist) const
{
    double best = NoHit;
    long result = -1;
    if (dir == nullptr) {
        for (unsigned long i = 0; i < m_Count; ++i) {
            const double d = SquareDist(*GetElm(i), p);
            // The strict comparison keeps the earlier of two equally near vertices.
            if (d < best) {
                best = d;
                result = static_cast<long>(i);
            }
        }
    } else {
        GVector3 u = *dir;
        const double len = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
        // A zero direction is left as it is to avoid a division by zero.
        if (len > 0.0)
            u = GVector3(u.x / len, u.y / len, u.z / len);
        const double limit = maxDist * maxDist;
        for (unsigned long i = 0; i < m_Count; ++i) {
            const GVertex& v = *GetElm(i);
            const double f = SquareDistToRay(v, p, u);
            if (maxDist == 0.0) {
                if (f < best) {
                    best = f;
                    result = static_cast<long>(i);
                }
                continue;
            }
            if (f > limit)
                continue;
            // The first vertex in range is taken unconditionally, because the comparison below
            // reads the best vertex and needs a valid index.
            if (result < 0) {
                best = f;
                result = static_cast<long>(i);
                continue;
            }
            // The foot of v on the ray, compared with the best vertex itself:
            // a vertex earlier along dir wins.
            const double t = Dot(u, v.x - p.x, v.y - p.y, v.z - p.z);
            const GVertex& b = *GetElm(static_cast<unsigned long>(result));
            const double qx = p.x + u.x * t, qy = p.y + u.y * t, qz = p.z + u.z * t;
            // A negative value means that v comes before the best vertex. With v at 2 and the best
            // at 5 along a unit dir it is -3, and v is taken.
            if (Dot(*dir, qx - b.x, qy - b.y, qz - b.z) < 0.0) {
                best = f;
                result = static_cast<long>(i);
            }
        }
    }
    if (dist != nullptr)
        *dist = best;
    return result;
}

// Starts from the best vertex and lets points inside segments beat it. The returned index is
// therefore a segment's start if a segment won, but a vertex if none did, and it can then be the
// last vertex, where no segment starts.
long GMultiLine::GetClosestProjPoint(const GPointDouble& p, const GVector3* dir, double maxDist, double* dist,
                                     GPointDouble* proj) const
{
    double best = NoHit;
    long result = GetClosestPoint(p, dir, maxDist, &best);
    GPointDouble bestPoint;
    if (result >= 0)
        bestPoint = *GetElm(static_cast<unsigned long>(result));
    if (m_Count >= 2 && dir == nullptr) {
        for (unsigned long i = 0; i + 1 < m_Count; ++i) {
            GPointDouble foot;
            const double t = Util1::ProjPtLine(foot, p, *GetElm(i), *GetElm(i + 1), 2);
            // Feet beyond the ends need no handling, as the vertices were already tried. Written
            // negated, the test also skips a t that is not a number.
            if (!(t >= 0.0 && t <= 1.0))
                continue;
            const GVertex& a = *GetElm(i);
            const GVertex& b = *GetElm(i + 1);
            foot.Init(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
            const double d = SquareDist(foot, p);
            if (d < best) {
                best = d;
                bestPoint = foot;
                result = static_cast<long>(i);
            }
        }
    } else if (m_Count >= 2) {
        // With a direction, p and the segments are flattened along dir, and distances are measured
        // between the flattened points.
        GPointDouble pp;
        Util1::ProjPtPlane(pp, *dir, p);
        const double limit = maxDist * maxDist;
        GPointDouble a2;
        Util1::ProjPtPlane(a2, *dir, *GetElm(0));
        for (unsigned long i = 0; i + 1 < m_Count; ++i) {
            GPointDouble b2;
            Util1::ProjPtPlane(b2, *dir, *GetElm(i + 1));
            GPointDouble foot;
            const double t = Util1::ProjPtLine(foot, pp, a2, b2, 2);
            const GPointDouble segStart = a2;
            // The end is passed on before the test that may skip this segment, or the next segment
            // would begin at a wrong point.
            a2 = b2;
            if (!(t >= 0.0 && t <= 1.0))
                continue;
            foot.Init(segStart.x + (b2.x - segStart.x) * t, segStart.y + (b2.y - segStart.y) * t,
                      segStart.z + (b2.z - segStart.z) * t);
            const double s = SquareDist(foot, pp);
            const GVertex& va = *GetElm(i);
            const GVertex& vb = *GetElm(i + 1);
            // Flattening keeps ratios along a segment, so the same t gives the point on the real
            // one: t = 0.25 takes three quarters of va and one quarter of vb.
            const GPointDouble q(va.x * (1.0 - t) + vb.x * t, va.y * (1.0 - t) + vb.y * t,
                                 va.z * (1.0 - t) + vb.z * t);
            // The same rule as for vertices in GetClosestPoint. A negative result means that no
            // vertex was in range and bestPoint is still unset, so it must be tested before the
            // comparison along dir.
            bool take;
            if (maxDist == 0.0)
                take = s < best;
            else
                take = s <= limit &&
                       (result < 0 || Dot(*dir, q.x - bestPoint.x, q.y - bestPoint.y, q.z - bestPoint.z) < 0.0);
            if (take) {
                best = s;
                bestPoint = q;
                result = static_cast<long>(i);
            }
        }
    }
    if (dist != nullptr)
        *dist = best;
    // Without a hit the caller's point is left untouched.
    if (proj != nullptr && result >= 0)
        *proj = bestPoint;
    return result;
}

// Asks each polyline for its own best point and compares these by the same rule, so the result
// matches one search over all of them. Returns null, with segment -1, when none has a hit.
GMultiLine* GMultiLine::GetClosestProjPoint(const TableSimpleOf<GMultiLine>& lines, const GPointDouble& p,
                                            const GVector3* dir, double maxDist, double* dist, GPointDouble* proj,
                                            long* segment)
{
    GMultiLine* bestLine = nullptr;
    double best = NoHit;
    GPointDouble bestPoint;
    long bestSegment = -1;
    for (unsigned long i = 0; i < lines.m_Count; ++i) {
        GMultiLine* line = lines.GetAt(i);
        if (line == nullptr)
            continue;
        double d = NoHit;
        GPointDouble q;
        const long r = line->GetClosestProjPoint(p, dir, maxDist, &d, &q);
        if (r < 0)
            continue;
        bool take;
        if (bestLine == nullptr)
            take = true;
        else if (maxDist == 0.0 || dir == nullptr)
            take = d < best;
        else
            take = Dot(*dir, q.x - bestPoint.x, q.y - bestPoint.y, q.z - bestPoint.z) < 0.0;
        if (take) {
            bestLine = line;
            best = d;
            bestPoint = q;
            bestSegment = r;
        }
    }
    if (dist != nullptr)
        *dist = best;
    if (proj != nullptr && lines.m_Count > 0)
        *proj = bestPoint;
    if (segment != nullptr)
        *segment = bestSegment;
    return bestLine;
}

// Sorts in place, largest first. Only the slots are rearranged; the polylines are not changed.
void GMultiLine::SortByNumber(TableSimpleOf<GMultiLine>* lines, short measure)
{
    if (lines == nullptr || lines->m_Count == 0)
        return;
    struct Keyed {
        float key;
        GMultiLine* line;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(lines->m_Count);
    for (unsigned long i = 0; i < lines->m_Count; ++i) {
        GMultiLine* line = lines->GetAt(i);
        double key = 0.0;
        // A null entry counts as having no vertices and gets the key 0 for every measure.
        const unsigned long n = line != nullptr ? line->m_Count : 0;
        switch (measure) {
        case 0:
            key = static_cast<double>(n);
            break;
        case 1:
        case 2:
            for (unsigned long k = 0; k + 1 < n; ++k) {
                const GVertex& a = *line->GetElm(k);
                const GVertex& b = *line->GetElm(k + 1);
                const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
                key += measure == 1 ? dx * dx + dy * dy : std::sqrt(dx * dx + dy * dy + dz * dz);
            }
            break;
        case 3:
            if (line != nullptr && line->IsClosed() && n > 0) {
                const GVertex& o = *line->GetElm(0);
                for (unsigned long k = 0; k + 1 < n; ++k) {
                    const GVertex& a = *line->GetElm(k);
                    const GVertex& b = *line->GetElm(k + 1);
                    // Twice the signed xy area, taken relative to the first vertex, so edges
                    // touching that vertex add nothing. A 2 by 2 square run counterclockwise sums
                    // to 8 and gives 4; clockwise gives -4 and sorts behind open polylines, whose
                    // key is 0.
                    key += (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
                }
                key *= 0.5;
            }
            break;
        default:
            // An unknown measure returns before any slot is written, so the order stays.
            return;
        }
        // Keys are compared as float, so values differing only beyond its precision count as
        // equal.
        keyed.push_back({static_cast<float>(key), line});
    }
    // Being stable, the sort keeps polylines with equal keys in their former order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) { return a.key > b.key; });
    for (unsigned long i = 0; i < lines->m_Count; ++i)
        (*lines)[i] = keyed[i].line;
}

// Sums the stored edges only. For a loop the closing edge counts only if the last vertex repeats
// the first.
double GMultiLine::GetPerimeter() const
{
    double sum = 0.0;
    for (unsigned long i = 0; i + 1 < m_Count; ++i)
        sum += std::sqrt(SquareDist(*GetElm(i), *GetElm(i + 1)));
    return sum;
}

double GMultiLine::GetPerim2D() const
{
    double sum = 0.0;
    for (unsigned long i = 0; i + 1 < m_Count; ++i) {
        const double dx = GetElm(i + 1)->x - GetElm(i)->x, dy = GetElm(i + 1)->y - GetElm(i)->y;
        sum += dx * dx + dy * dy;
    }
    return sum;
}

// The area is signed: positive when the outline runs counterclockwise seen with dir pointing at
// the viewer. Open polylines and a zero dir give 0.
double GMultiLine::GetArea(GVector3 dir) const
{
    if (!m_Closed || m_Count < 3)
        return 0.0;
    const double len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    if (len == 0.0)
        return 0.0;
    dir = GVector3(dir.x / len, dir.y / len, dir.z / len);
    const GPointDouble& v0 = *GetElm(0);
    double twice = 0.0;
    // Adds up triangles fanned out from the first vertex. Those beyond a concave part come out
    // negative and cancel the surplus, so the outline need not be convex.
    for (unsigned long i = 1; i + 1 < m_Count; ++i)
        twice += dir * ((*GetElm(i) - v0) ^ (*GetElm(i + 1) - v0));
    return 0.5 * twice;
}

long GMultiLine::GetBoundingBox(GPointDouble& min, GPointDouble& max) const
{
    GPointDouble::BoundingBox_Init(min, max);
    for (unsigned long i = 0; i < m_Count; ++i)
        GetElm(i)->BoundingBox_Update(min, max);
    // With no vertices the box keeps its start values, and 1 reports it as empty.
    return min.x > 1e100 ? 1 : 0;
}

// Returns 1 for inside, 2 for on the outline, 3 for outside or undecidable, and 0 when the
// polyline is open or has fewer than 4 vertices, a triangle with its first vertex repeated being
// the smallest loop. Orientation 0 means clockwise, 2 has it found from the area, and other values
// mean counterclockwise.
long GMultiLine::IsInside(const GPointDouble& p, const GVector3& dir, short orientation) const
{
    if (!m_Closed || m_Count < 4)
        return 0;
    bool ccw = orientation != 0;
    if (orientation == 2)
        ccw = static_cast<float>(GetArea(dir)) > 0.0f;
    double d2 = NoHit;
    GPointDouble q;
    // The zero maxDist asks for the point nearest as seen along dir, so height differences along
    // dir do not matter.
    long c = GetClosestProjPoint(p, &dir, 0.0, &d2, &q);
    if (c < 0)
        return 3;
    // The distance is squared and therefore compared with the squared accuracy.
    if (d2 < Util1::AbsoluteAccuracyGetSquare())
        return 2;
    const long m = static_cast<long>(m_Count) - 1;
    // The last vertex repeats the first, so the index wraps over m, one less than the count. The
    // second modulo handles negative indices: with m = 4, -1 gives 3 and 5 gives 1.
    auto V = [&](long i) -> const GPointDouble& { return *GetElm(static_cast<unsigned long>(((i % m) + m) % m)); };
    // Side of p with respect to the edge a -> b; false when degenerate.
    auto side = [&](long a, long b, double& s) {
        const GVector3 cross = (V(b) - V(a)) ^ (p - V(a));
        return GVector3::ProdScalPerp(s, dir, cross) == 0;
    };
    double s = 0.0;
    const bool atStart = Cmp::EqualA(q, V(c)) != 0;
    const bool atEnd = Cmp::EqualA(q, V(c + 1)) != 0;
    if (!atStart && !atEnd) {
        bool found = false;
        // Normally the edge's own end decides at once. Later vertices are tried only while the
        // side cannot be told.
        for (long k = c + 1, steps = 0; steps < m - 1 && !found; ++k, ++steps)
            found = side(c, k, s);
        if (!found)
            return 3;
    } else {
        // Q is a corner: the side comes from its two edges, both required
        // at a convex corner and either one at a reflex corner.
        const long corner = atStart ? c : c + 1;
        // Steps over vertices that coincide with the corner, as an edge without length has no
        // side. The step limit ends the search when all vertices coincide.
        long a = corner - 1, b = corner + 1;
        for (long steps = 0; steps < m - 1 && Cmp::EqualA(V(a), V(corner)); ++steps)
            --a;
        for (long steps = 0; steps < m - 1 && Cmp::EqualA(V(b), V(corner)); ++steps)
            ++b;
        double sa = 0.0, sb = 0.0, turn = 0.0;
        const bool fa = side(a, corner, sa);
        const bool fb = side(corner, b, sb);
        if (!fa && !fb)
            return 3;
        // No turn means that both edges run on in line, so either one gives the side.
        if (GVector3::ProdScalPerp(turn, dir, (V(corner) - V(a)) ^ (V(b) - V(corner))) != 0)
            s = fa ? sa : sb;
        else
            s = turn > 0.0 ? std::min(sa, sb) : std::max(sa, sb);
    }
    // A positive side is left of the edge, which is the inner side of a counterclockwise outline.
    // A side of exactly 0 counts as outside.
    if (ccw)
        return s > 0.0 ? 1 : 3;
    return s < 0.0 ? 1 : 3;
}
