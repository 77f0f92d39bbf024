// The planar offset of a polyline, both sides built in one pass over the
// vertices in a frame whose z axis is the plane normal.
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/polyline/ContourOffset.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Line2D.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

namespace {

// Offsets a polyline in its plane by rotating a copy so that the plane normal is z, building a
// right-hand and a left-hand offset together, and rotating the chosen one back. At each source
// vertex the builder first tries to trim the side against the next segment, and adds a join only
// when nothing was trimmed. Offset vertices carry a vector back to the source point they came
// from, and later trims read it to tell arc chords from straight edges. Distances and products are
// taken in x and y, while z is carried along. A closed side is also trimmed across its closing
// vertex and reduced to its outer outline.
constexpr long kArcDepth = 10;

double Dot2(const GVector3& a, const GVector3& b) { return a.x * b.x + a.y * b.y; }
double Square2(const GVector3& a) { return a.x * a.x + a.y * a.y; }
GVector3 Flat(const GVector3& v) { return GVector3(v.x, v.y, 0.0); }

// Appends p (refused within the accuracy of the last vertex) and, when it
// was taken and a vector is given, attaches the vector to it.
void Append(GMultiLine& h, const GPointDouble& p, const GVector3* vector)
{
    // The vector is attached by index, so a refused point must skip this step, or the vector would
    // land on the previous vertex.
    if (h.InsertLast(p, 0.0f) && vector)
        h.VectorAttach(static_cast<unsigned>(h.GetNumber() - 1), *vector);
}

void SetLastVector(GMultiLine& h, const GVector3& vector)
{
    if (h.GetNumber() == 0)
        return;
    const unsigned last = static_cast<unsigned>(h.GetNumber() - 1);
    // The old vector is detached first, so the new one replaces it.
    h.VectorDetach(last);
    h.VectorAttach(last, vector);
}

// The source point of offset vertex i: the vertex plus its attached vector.
GPointDouble Source(const GMultiLine& h, unsigned long i)
{
    const GVertex& v = *h.GetElm(i);
    const GVector3* attached = GMultiLine::AttachedVector(v);
    return attached ? v + *attached : GPointDouble(v);
}

bool Nearest(short found, const GPointDouble& a, const GPointDouble& b, const GPointDouble& ref, GPointDouble& out)
{
    // Any count other than one or two is taken as no usable intersection, and out is left
    // unchanged.
    if (found <= 0 || found > 2)
        return false;
    out = a;
    if (found == 2 && GPointDouble::DistSquare(b, ref) < GPointDouble::DistSquare(a, ref))
        out = b;
    return true;
}

bool CircleLine(const GPointDouble& centre, double r, const GPointDouble& p1, const GPointDouble& p2, short segment,
                const GPointDouble& ref, GPointDouble& out)
{
    GPointDouble a, b;
    const short found = Util1::IntCircleLine2D(p1, p2, segment, centre, r, &a, &b);
    return Nearest(found, a, b, ref, out);
}

bool CircleCircle(const GPointDouble& c1, double r1, const GPointDouble& c2, double r2, const GPointDouble& ref,
                  GPointDouble& out)
{
    GPointDouble a, b;
    const short found = Util1::IntCircleCircle2D(c1, r1, c2, r2, &a, &b);
    return Nearest(found, a, b, ref, out);
}

// The single crossing of the circle with the segment p1 -> p2; two count as
// none.
bool SingleCrossing(const GPointDouble& centre, double r, const GPointDouble& p1, const GPointDouble& p2,
                    GPointDouble& out)
{
    GPointDouble other;
    return Util1::IntCircleLine2D(p1, p2, 1, centre, r, &out, &other) == 1;
}

}  // namespace

// Adds the points strictly between p and q; the caller appends the two ends. The chord's middle is
// pushed out to the radius, and recursion goes first half, middle, second half, so points come out
// in travel order. The return value counts the points produced, including any that Append refused.
long ContourOffsetArc(const GPointDouble& centre, const GPointDouble& p, const GPointDouble& q, float tol,
                      double radius, long depth, GMultiLine& out)
{
    GPointDouble m = (p + q) * 0.5;
    const GVector3 fromCentre = Flat(m - centre);
    const float k = static_cast<float>(Square2(fromCentre) / (radius * radius));
    const float t = tol;
    // k is the squared ratio of the chord middle's distance to the radius, so it is compared with
    // squared bounds. With tol 0.01 the lower bound is 0.9801: a quarter circle gives 0.5 and is
    // split, while an eighth of that arc gives about 0.990 and is kept as a chord.
    if ((k >= 1.0f && k < (1.0f + t) * (1.0f + t)) || (k < 1.0f && k > (1.0f - t) * (1.0f - t)))
        return 0;
    const double length = std::sqrt(Square2(fromCentre));
    // When p and q are diametrically opposite, the middle falls on the centre and gives no
    // direction to push it in. Half circles must therefore be split by the caller.
    if (!(length > 0.0))
        return 0;
    m = GPointDouble(centre.x + fromCentre.x * radius / length, centre.y + fromCentre.y * radius / length, m.z);
    long count = depth ? ContourOffsetArc(centre, p, m, tol, radius, depth - 1, out) : 0;
    const GVector3 back = Flat(centre - m);
    Append(out, m, &back);
    // Both halves have the same chord length, so if the first needed no point the second needs
    // none either. The depth limit bounds the recursion even for a tiny tolerance.
    if (count)
        count += ContourOffsetArc(centre, m, q, tol, radius, std::max(depth - 2, 0L), out);
    return count + 1;
}

// Fills join with the points that link the moved incoming segment to the moved outgoing one at v.
// The vectors in and out are the two segment normals already scaled by the signed distance, so e
// and f are v moved by each. An empty join is a valid result, and last is the side's current end,
// or null when the side is empty.
void ContourOffsetJoin(const GPointDouble& previous, const GPointDouble& v, const GPointDouble& next,
                       const GVector3& in, const GVector3& out, double distance, const GPointDouble* last, float tol,
                       GMultiLine& join)
{
    join.Clear();
    const double r = distance;
    const GPointDouble e = v + in, f = v + out;
    const GVector3 g = Flat(previous - v), h = Flat(next - v);
    const GVector3 toV = Flat(-in), toVOut = Flat(-out);
    Line2D incoming, outgoing;
    incoming.Init(e, e + g);
    outgoing.Init(f, f + h);
    GPointDouble k;
    // No intersection means the segments are parallel. Normals pointing the same way mean the line
    // runs straight on, and the single point e is enough.
    if (!Line2D::Intersect(k, incoming, outgoing)) {
        if (Dot2(in, out) > 0.0) {
            Append(join, e, &toV);
            return;
        }
        // A reversal: half a circle around v, through its middle point.
        const GVector3 turn(-in.y, in.x, 0.0);
        // The vector turn is in rotated a quarter turn counterclockwise. It points away from
        // previous on just one of the two sides, which gets the half circle; the other side gets
        // an empty join. Going through the middle point keeps each arc at a quarter circle, which
        // ContourOffsetArc can split.
        if (Dot2(turn, g) < 0.0) {
            const GPointDouble middle = v + turn;
            const GVector3 toVMiddle = Flat(-turn);
            Append(join, e, &toV);
            ContourOffsetArc(v, e, middle, tol, r, kArcDepth, join);
            Append(join, middle, &toVMiddle);
            ContourOffsetArc(v, middle, f, tol, r, kArcDepth, join);
            Append(join, f, &toVOut);
        }
        return;
    }
    k.z = v.z;
    const double kv = Square2(Flat(k - v)), r2 = r * r;
    if (kv / r2 < double(tol) * tol && r2 / kv < double(tol) * tol) {
        Append(join, k, nullptr);
        return;
    }
    const GVector3 bisector = (g + h) * 0.5;
    // The bisector points into the angle at v, so k on the opposite side marks the outer side of
    // the corner. For (0,0), (10,0), (10,10) at distance 1, the right side has k = (11,-1) and a
    // product of -10, so it is rounded; the left side has k = (9,1) and a product of 10, so it is
    // concave.
    if (Dot2(bisector, Flat(k - v)) < 0.0) {
        // Convex: rounded around v.
        Append(join, e, &toV);
        ContourOffsetArc(v, e, f, tol, r, kArcDepth, join);
        Append(join, f, &toVOut);
        if (last) {
            // Leading arc points that would make the path turn back from the side's current end
            // are dropped. At least one point is kept, so the side still advances.
            while (join.GetNumber() > 1 &&
                   Dot2(Flat(*join.GetElm(0) - *last), Flat(*join.GetElm(1) - *join.GetElm(0))) <= 0.0)
                join.RemoveFirst();
        }
        return;
    }
    // Concave: where the moved segments meet, unless that lies beyond the
    // other end of either segment, where the circle around that end rules.
    const bool beyondIn = Dot2(Flat(k - previous), g) > 0.0;
    const bool beyondOut = Dot2(Flat(k - next), h) > 0.0;
    GPointDouble p;
    // Previous is nearer to the moved outgoing line than the distance allows, so the path meets
    // that line on the circle around previous. Of two intersections the one nearest f is taken,
    // and its vector leads to previous rather than v.
    const auto onOutgoing = [&]() {
        if (CircleLine(previous, r, f, next + out, 0, f, p)) {
            const GVector3 back = Flat(previous - p);
            Append(join, p, &back);
        }
    };
    const auto onIncoming = [&]() {
        if (CircleLine(next, r, e, previous + in, 0, e, p)) {
            const GVector3 back = Flat(next - p);
            Append(join, p, &back);
        }
    };
    const GVector3 kBack = Flat(v - k);
    if (!beyondIn && !beyondOut) {
        Append(join, k, &kBack);
    } else if (beyondIn && !beyondOut) {
        onOutgoing();
    } else if (!beyondIn) {
        onIncoming();
    } else {
        const GPointDouble half = (previous + next) * 0.5;
        const double q = Square2(Flat(half - previous));
        // The circles around previous and next meet only if half the gap between their centres is
        // at most the radius. If they don't, one circle cut with the opposite moved line has to
        // serve, picked by which end k is nearer to.
        if (q > r2) {
            if (Square2(Flat(k - next)) <= Square2(Flat(k - previous)))
                onOutgoing();
            else
                onIncoming();
            return;
        }
        GVector3 t(-(half.y - previous.y), half.x - previous.x, 0.0);
        // The perpendicular is turned away from v, so of the two points where the circles meet the
        // one farther from the corner is used.
        if (Dot2(t, Flat(half - v)) < 0.0)
            t = -t;
        const double tl = std::sqrt(Square2(t));
        if (!(tl > 0.0))
            return;
        // This is Pythagoras on half the gap: with a radius of 5 and a half gap of 3, x lies 4
        // from the middle.
        const GPointDouble x = half + t * (std::sqrt(r2 - q) / tl);
        const GVector3 vp = Flat(previous - v), vn = Flat(next - v);
        // a and b are the positions of x projected on the two segments, measured from v, where 1
        // is the far end. Both circles rule at x only when both are at least 1.
        const double a = Dot2(Flat(x - v), vp) / Square2(vp), b = Dot2(Flat(x - v), vn) / Square2(vn);
        if (a >= 1.0 && b >= 1.0) {
            const GVector3 back = Flat(previous - x);
            Append(join, GPointDouble(x.x, x.y, v.z), &back);
        } else if (a >= 1.0) {
            const GVector3 back = Flat(-out);
            Append(join, next + out, &back);
        } else if (b >= 1.0) {
            onIncoming();
        } else {
            Append(join, k, &kBack);
        }
    }
}

// Cuts back the end of h where it comes closer than the distance to the segment a -> b. It returns
// 1 when h was changed to end on the edge of that band, and 0 when there was nothing to cut or no
// usable cut was found. Corner relies on this: after a 1 it adds no join, because h already ends
// where the new segment's offset takes over.
long ContourOffsetTrim(const GPointDouble& a, const GPointDouble& b, double distance, GMultiLine& h, float tol)
{
    const double d = distance;
    if (h.GetNumber() == 0 || d == 0.0)
        return 0;
    const GVector3 v = Flat(b - a);
    const double l2 = Square2(v);
    if (l2 < double(Util1::AbsoluteAccuracyGetSquare()))
        return 0;
    // Points on the band's edge are the normal case, so they count as neither inside nor outside.
    // At distance 10 the squared limits are 99.99999 and 100.00001, and rounding alone can't
    // trigger a trim.
    const double hi = d * d * 1.0000001, lo = d * d * 0.9999999;
    const auto squareToSegment = [&](const GPointDouble& x) {
        const GVector3 ax = Flat(x - a);
        const double t = Dot2(ax, v) / l2;
        if (t <= 0.0)
            return Square2(ax);
        if (t >= 1.0)
            return Square2(Flat(x - b));
        return Square2(ax) - t * Dot2(ax, v);
    };
    long stop = -1;
    bool inside = false;
    // The scan goes backwards from the end and stops at the first vertex clearly outside. Earlier
    // parts of h that enter the band are therefore left alone.
    for (long i = static_cast<long>(h.GetNumber()) - 1; i >= 0; --i) {
        const double s = squareToSegment(*h.GetElm(static_cast<unsigned long>(i)));
        if (s > hi) {
            stop = i;
            break;
        }
        if (s <= lo)
            inside = true;
    }
    if (!inside)
        return 0;
    const GPointDouble& probe = *h.GetElm(stop >= 0 ? static_cast<unsigned long>(stop) : 0);
    // The last outside vertex, or the first vertex when none is outside, decides which side of a
    // -> b the band's edge is taken on. The probe refers into h, so everything that depends on it
    // is computed before h is cleared or shortened.
    const double side = v.x * (probe.y - a.y) - v.y * (probe.x - a.x) >= 0.0 ? 1.0 : -1.0;
    const double l = std::sqrt(l2);
    const GVector3 n(-v.y / l, v.x / l, 0.0);
    const GVector3 shift = n * (side * d);
    const GPointDouble a2 = a + shift, b2 = b + shift;

    if (stop < 0) {
        // All of h lies in the band: it starts again on the band's edge.
        const GPointDouble first = *h.GetElm(0);
        const GPointDouble r = Source(h, 0);
        const double t = Dot2(Flat(first - a), v) / l2;
        h.Clear();
        // If the first point projects inside the segment, the new start is that projection moved
        // to the band's edge. Otherwise the nearer end y rules, and the start is sought on the
        // circle around the first point's source r.
        if (t > 0.0 && t < 1.0) {
            const GVector3 back = -shift;
            Append(h, a + v * t + shift, &back);
            return 1;
        }
        const GPointDouble& y = t <= 0.0 ? a : b;
        GPointDouble p1, p2;
        const short found = Util1::IntCircleLine2D(y, y + shift, 0, r, d, &p1, &p2);
        if (found <= 0 || found > 2)
            return 0;
        GPointDouble start = p1;
        if (found == 2 && Dot2(Flat(p2 - y), shift) < Dot2(Flat(p1 - y), shift))
            start = p2;
        const GVector3 toR = Flat(r - start);
        Append(h, start, &toR);
        GPointDouble m1, m2;
        // The path leaves the circle around r where it meets the circle around y, both having the
        // same radius. The arc is filled in up to that meeting point, whose vector then refers to
        // y.
        const short meet = Util1::IntCircleCircle2D(r, d, y, d, &m1, &m2);
        if (meet == 1 || meet == 2) {
            // The meeting point on the right of y -> r (on its left for the
            // other side).
            const GVector3 yr = Flat(r - y);
            const auto right = [&](const GPointDouble& m) {
                return (yr.x * (m.y - y.y) - yr.y * (m.x - y.x)) * side < 0.0;
            };
            const GPointDouble meeting = meet == 2 && !right(m1) ? m2 : m1;
            ContourOffsetArc(r, start, meeting, tol, d, kArcDepth, h);
            const GVector3 toY = Flat(y - meeting);
            Append(h, meeting, &toY);
        }
        return 1;
    }

    const unsigned long xi = static_cast<unsigned long>(stop);
    // A vertex after stop must exist, because a later one was found inside. Both ends are copied
    // since the tail that holds w is removed further down.
    const GPointDouble x = *h.GetElm(xi), w = *h.GetElm(xi + 1);
    const GPointDouble c = Source(h, xi);
    // Two neighbours with the same source point are taken as a chord of the circle around it. The
    // cut is then computed on the circle itself, so it keeps the exact distance.
    const bool arc = GPointDouble::DistSquare(Source(h, xi + 1), c) < double(Util1::AbsoluteAccuracyGetSquare()) &&
                     GMultiLine::AttachedVector(*h.GetElm(xi + 1));
    const double xw = Square2(Flat(w - x)) * 1.00000000001;
    GPointDouble lineCut, startCut, endCut;
    bool hasLine = false, hasStart = false, hasEnd = false;
    if (arc) {
        // The full circle may cross the band's edge far from this chord. A cut counts only if it
        // is no farther from x and from w than they are from each other, with a little slack for
        // rounding.
        hasLine = CircleLine(c, d, a2, b2, 1, a2, lineCut) && Square2(Flat(lineCut - x)) <= xw &&
                  Square2(Flat(lineCut - w)) <= xw;
        const double sx = Square2(Flat(x - a)) - d * d, sw = Square2(Flat(w - a)) - d * d;
        // Opposite signs mean x and w lie on different sides of the circle around a, so the arc
        // between them crosses it.
        if (sx * sw < 0.0)
            hasStart = CircleCircle(c, d, a, d, w, startCut);
        if (!hasLine)
            hasEnd = CircleCircle(c, d, b, d, w, endCut);
    } else {
        Line2D edge, band;
        edge.Init(x, w);
        band.Init(a2, b2);
        hasLine = Line2D::Intersect(lineCut, edge, band) != 0;
        hasStart = SingleCrossing(a, d, x, w, startCut);
        hasEnd = SingleCrossing(b, d, x, w, endCut);
    }
    int choice = 0;  // 1 start, 2 end, 3 line
    if (hasLine) {
        // t places the crossing along the moved segment. Before 0 or past 1 the band is bounded by
        // the round cap at that end, so the cap's own crossing is needed instead.
        const double t = Dot2(Flat(lineCut - a2), v) / l2;
        if (t <= 0.0)
            choice = hasStart ? 1 : 0;
        else if (t >= 1.0)
            choice = hasEnd ? 2 : 0;
        else
            choice = 3;
    } else if (hasStart && hasEnd) {
        // The edge runs from x into the band, so the crossing nearer x is the one reached first.
        choice = Square2(Flat(startCut - x)) < Square2(Flat(endCut - x)) ? 1 : 2;
    } else if (hasStart) {
        choice = 1;
    } else if (hasEnd) {
        choice = 2;
    }
    if (!choice)
        return 0;
    // The tail is removed only once a cut is known, so every earlier return of 0 leaves h as it
    // was. Vertex xi is kept as the last one outside.
    while (h.GetNumber() > xi + 1)
        h.RemoveLast();
    if (choice == 1) {
        startCut.z = a.z;
        const GVector3 back = Flat(a - startCut);
        Append(h, startCut, &back);
    } else if (choice == 2) {
        endCut.z = b.z;
        const GVector3 back = Flat(b - endCut);
        Append(h, endCut, &back);
    } else {
        const GVector3 back = -shift;
        Append(h, lineCut, &back);
    }
    return 1;
}

namespace {

// The offset of w (already in its working frame) on both sides.
class OffsetBuilder {
public:
    OffsetBuilder(GMultiLine& w, double d, float tol) : m_W(w), m_D(d), m_Tol(tol) {}
    void Run(const bool enabled[2]);
    GMultiLine m_Side[2];

private:
    GPointDouble At(unsigned long i) const { return *m_W.GetElm(i); }
    // The next vertex after s at least the accuracy away, or -1.
    long NextDistinct(unsigned long s) const;
    void Corner(int side, unsigned long p, unsigned long s, unsigned long g, const GVector3& previousNormal,
                const GVector3& normal);
    void CloseSide(GMultiLine& h, unsigned long s, unsigned long p);

    GMultiLine& m_W;
    double m_D;
    float m_Tol;
};

// On a closed polyline the search wraps around, on an open one it ends at the last vertex. At
// least two vertices are needed, as count - 2 is unsigned; Run's loop condition ensures that.
long OffsetBuilder::NextDistinct(unsigned long s) const
{
    const unsigned long count = m_W.GetNumber();
    const double eps2 = Util1::AbsoluteAccuracyGetSquare();
    const bool closed = m_W.IsClosed();
    const unsigned long tries = closed ? count - 2 : count - 1 - s;
    for (unsigned long k = 1; k <= tries; ++k) {
        const unsigned long i = closed ? (s + k) % count : s + k;
        if (Square2(Flat(At(i) - At(s))) >= eps2)
            return static_cast<long>(i);
    }
    return -1;
}

void OffsetBuilder::Corner(int side, unsigned long p, unsigned long s, unsigned long g,
                           const GVector3& previousNormal, const GVector3& normal)
{
    GMultiLine& h = m_Side[side];
    if (h.GetNumber() != 0 && ContourOffsetTrim(At(s), At(g), m_D, h, m_Tol) != 0)
        return;
    const double sign = side == 0 ? m_D : -m_D;
    GMultiLine join;
    // This points into h, so the join must be complete before anything is appended to h.
    const GPointDouble* last = h.GetNumber() ? h.GetElm(h.GetNumber() - 1) : nullptr;
    ContourOffsetJoin(At(p), At(s), At(g), previousNormal * sign, normal * sign, m_D, last, m_Tol, join);
    const GPointDouble source = At(s);
    for (unsigned long i = 0; i < join.GetNumber(); ++i) {
        GPointDouble q = *join.GetElm(i);
        q.z = source.z;
        Append(h, q, GMultiLine::AttachedVector(*join.GetElm(i)));
    }
    // The side's last vertex is tied to the current source vertex, even where the join had linked
    // it to a neighbour, so the next trim sees s as its source.
    if (join.GetNumber())
        SetLastVector(h, Flat(source - *h.GetElm(h.GetNumber() - 1)));
}

// Tells whether each of the three listed vertices sits at the offset distance from one of the two
// centres, as arc points around those source vertices do.
bool AllNear(const GMultiLine& h, const unsigned long (&which)[3], const GPointDouble& c1, const GPointDouble& c2,
             double d)
{
    const auto near = [d](const GPointDouble& x, const GPointDouble& c) {
        return Cmp::EqualA(std::sqrt(Square2(Flat(x - c))), d) != 0;
    };
    for (unsigned long i : which) {
        const GPointDouble& x = *h.GetElm(i);
        if (!near(x, c1) && !near(x, c2))
            return false;
    }
    return true;
}

// Resolves the overlap between the end and the start of a closed side. Trimming works on the end
// of h, so h is reversed to trim its start against the last segment taken backwards, then reversed
// again to trim its end against the first segment.
void OffsetBuilder::CloseSide(GMultiLine& h, unsigned long s, unsigned long p)
{
    const unsigned long count = m_W.GetNumber();
    h.Reverse();
    ContourOffsetTrim(At(s), At(p), m_D, h, m_Tol);
    h.Reverse();
    if (!h.IsClosed())
        ContourOffsetTrim(At(0), At(1), m_D, h, m_Tol);
    // The last points may still overlap the first ones around the closing
    // vertex: drop those that turn back.
    while (h.GetNumber() >= 6 && !h.IsClosed()) {
        const unsigned long n = h.GetNumber();
        if (!AllNear(h, {n - 1, n - 2, 0}, At(count - 2), At(count - 1), m_D))
            break;
        const GVector3 a = Flat(*h.GetElm(n - 1) - *h.GetElm(n - 2)), b = Flat(*h.GetElm(0) - *h.GetElm(n - 1));
        if (Dot2(a, b) > 0.0)
            break;
        h.RemoveLast();
    }
    while (h.GetNumber() >= 6 && !h.IsClosed()) {
        const unsigned long n = h.GetNumber();
        if (!AllNear(h, {n - 1, 0, 1}, At(0), At(1), m_D))
            break;
        const GVector3 a = Flat(*h.GetElm(1) - *h.GetElm(0)), b = Flat(*h.GetElm(0) - *h.GetElm(n - 1));
        if (Dot2(a, b) > 0.0)
            break;
        h.RemoveLast();
    }
    h.Close();
}

void OffsetBuilder::Run(const bool enabled[2])
{
    const unsigned long count = m_W.GetNumber();
    const bool closed = m_W.IsClosed();
    GVector3 previousNormal, normal;
    bool haveNormal = false, rotated = false;
    unsigned long s = 0, p = 0;
    while (count > 0 && s < count - 1) {
        const long next = NextDistinct(s);
        unsigned long g = count - 1;
        if (next >= 0) {
            g = static_cast<unsigned long>(next);
            const GVector3 e = Flat(At(g) - At(s));
            const double l = std::sqrt(Square2(e));
            // The normal points to the right of the direction of travel: heading along +x gives
            // (0,-1). Side 0 is thus the right side and side 1 the left.
            normal = GVector3(e.y / l, -e.x / l, 0.0);
            haveNormal = true;
        } else if (!haveNormal) {
            // Without any earlier direction, a first vertex with no distinct successor means that
            // the polyline has collapsed to a point and has no offset.
            throw E_ImpossibleOperation();
        } else {
            // The remaining vertices coincide with s, so the last known direction is kept and g,
            // set to the final vertex, ends the loop.
            normal = previousNormal;
        }
        if (s == 0 && !closed) {
            // An open start has no corner, so the first vertex and its near copies are simply
            // moved along the first normal on both sides.
            for (unsigned long k = 0; k < g; ++k) {
                const GVector3 shift = normal * m_D;
                const GVector3 back0 = -shift;
                Append(m_Side[0], At(k) + shift, &back0);
                Append(m_Side[1], At(k) + (-shift), &shift);
            }
            p = 0;
            previousNormal = normal;
            s = g;
            continue;
        }
        if (s == 0) {
            // The last vertex repeats the first on a closed polyline, so the search for the real
            // predecessor starts one before it.
            p = count - 2;
            while (p > 0 && Cmp::EqualA2D(At(p), At(0)))
                --p;
            if (p < count - 2 && !rotated) {
                // Several copies of the first vertex at the end: start after
                // them so that the closing segment is a real one.
                m_W.ChangeStart(static_cast<long>(p + 1));
                rotated = true;
                continue;
            }
            const GVector3 e = Flat(At(0) - At(p));
            const double l = std::sqrt(Square2(e));
            previousNormal = l > 0.0 ? GVector3(e.y / l, -e.x / l, 0.0) : normal;
        }
        for (int side = 0; side < 2; ++side) {
            if (enabled[side])
                Corner(side, p, s, g, previousNormal, normal);
        }
        p = s;
        s = g;
        previousNormal = normal;
    }
    for (int side = 0; side < 2; ++side) {
        GMultiLine& h = m_Side[side];
        if (closed) {
            // After the loop, s is the closing vertex and p the start of the last segment, which
            // is what CloseSide expects.
            if (!h.IsClosed() && h.GetNumber() >= 2)
                CloseSide(h, s, p);
            if (h.GetNumber() < 2) {
                h.Clear();
                continue;
            }
            // Whatever the trimming left crossing itself goes with the outline.
            TableSimpleOf<GMultiLine> one;
            one.RecordNewElm_I(&h);
            const GVector3 up(0.0, 0.0, 1.0);
            char err[200];
            GMultiLine* outline = nullptr;
            if (GMultiLine::ContourExtern(one, &up, nullptr, 1, outline, nullptr, err) == 0) {
                h.Swap(*outline);
                delete outline;
            }
        } else if (h.GetNumber() > 0) {
            const GPointDouble end = At(count - 1);
            const double reach = m_D + Util1::AbsoluteAccuracyGet();
            // The final vertex gets its moved point only if the side still ends outside its
            // circle. For (0,0) to (10,0) at distance 1, the right side holds (0,-1), which is
            // farther than 1 from the end, so (10,-1) is added.
            if (Square2(Flat(*h.GetElm(h.GetNumber() - 1) - end)) > reach * reach)
                h.InsertLast(end + previousNormal * (side == 0 ? m_D : -m_D), 0.0f);
        }
    }
}

}  // namespace

// Returns 0 with a new polyline in out that the caller owns, 1 when neither side has two points,
// or the code from CatchToBuffer after an exception. A nonzero side asks for the offset nearer to
// origin, zero for the farther one. If just one side is usable it is returned whatever side says.
long GMultiLine::ContourOffset(GMultiLine*& out, const GVector3* dir, const GPointDouble& origin, long side,
                               float distance, char* err, float tol)
{
    try {
        double d = distance;
        if (d < 0.0) {
            d = -d;
            // A negative distance means the opposite side at the same positive distance, which the
            // builder needs.
            side = side == 0 ? 1 : 0;
        }
        GVector3 normal;
        if (dir) {
            normal = *dir;
        } else {
            GPointDouble centre;
            if (GetNormal(normal, centre) == 2)
                throw E_BestPlane();
        }
        const double length = std::sqrt(normal * normal);
        // Written this way, the test also rejects a length that is not a number. It comes before
        // the small-distance copy, so a bad direction fails even at distance zero.
        if (!(length > 0.0))
            throw E_BestPlane();
        normal = normal / length;
        if (d < Util1::AbsoluteAccuracyGet()) {
            out = new GMultiLine(*this);
            return 0;
        }
        Matrix3x3 rotation;
        rotation.InitLandmarkZ(normal);
        const Matrix3x4 toFrame(rotation);
        GMultiLine w(*this);
        w *= toFrame;

        bool enabled[2] = {true, true};
        if (w.IsClosed()) {
            GPointDouble lo, hi;
            w.GetBoundingBox(lo, hi);
            // When the contour is narrower than half the distance, the inner side is not built. A
            // positive area means counterclockwise travel, so the inside is on the left, side 1. A
            // width of 3 at distance 8 switches it off, since 3 is below 4.
            if (std::min(hi.x - lo.x, hi.y - lo.y) < d / 2.0)
                enabled[w.GetArea(GVector3(0.0, 0.0, 1.0)) > 0.0 ? 1 : 0] = false;
        }
        OffsetBuilder builder(w, d, tol);
        builder.Run(enabled);

        GMultiLine* chosen = nullptr;
        GMultiLine* sides[2] = {&builder.m_Side[0], &builder.m_Side[1]};
        const bool usable[2] = {sides[0]->GetNumber() >= 2, sides[1]->GetNumber() >= 2};
        if (usable[0] && usable[1]) {
            GPointDouble reference = origin;
            // The reference point must be moved into the same frame as the sides, and distances
            // are then compared along z.
            reference *= toFrame;
            const GVector3 along(0.0, 0.0, 1.0);
            double dist[2];
            GPointDouble foot;
            for (int k = 0; k < 2; ++k)
                sides[k]->GetClosestProjPoint(reference, &along, 0.0, &dist[k], &foot);
            const int nearer = dist[1] < dist[0] ? 1 : 0;
            chosen = sides[side != 0 ? nearer : 1 - nearer];
        } else if (usable[0] || usable[1]) {
            chosen = sides[usable[0] ? 0 : 1];
        } else {
            return 1;
        }
        Matrix3x3 inverse;
        inverse.InitInverse(rotation);
        // The points are swapped out of the builder rather than copied. The smart pointer frees
        // the result if the rotation back throws, and out is set last.
        auto result = std::make_unique<GMultiLine>();
        result->Swap(*chosen);
        *result *= Matrix3x4(inverse);
        out = result.release();
        return 0;
    } catch (...) {
        return E_Exception::CatchToBuffer(err);
    }
}
