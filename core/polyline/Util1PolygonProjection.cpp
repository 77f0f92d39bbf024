// Segments against convex planar polygons (in practice mesh triangles and
// quadrilaterals): Util1::ProjLineContour projects a segment onto the polygon
// and clips it, Util1::ProjLineEdge collects the pieces of the boundary that
// the segment runs along. Locations on the polygon are 0 inside, k + 1 at
// vertex k and ~k on edge k (from vertex k to vertex k + 1).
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

// The tolerances are read from Util1 at each call, so a changed accuracy setting takes effect on
// the next projection. AccA is compared with distances, AccA2 with squared distances.
double NullD() { return Util1::NullThresholdGet(); }
double AccA() { return static_cast<double>(Util1::AbsoluteAccuracyGet()); }
double AccA2() { return static_cast<double>(Util1::AbsoluteAccuracyGetSquare()); }
double RelR() { return static_cast<double>(Util1::RelativeAccuracyGet()); }

// The part of v at right angles to u. It divides by u * u, so u must not be the zero vector.
GVector3 Perp(const GVector3& v, const GVector3& u) { return v - u * ((v * u) / (u * u)); }

// The vertices of a polygon given as GPointDouble pointers (kind 0) or
// GVertex pointers (kind 1).
struct Polygon {
    const GPointDouble* const* points;
    const GVertex* const* vertices;
    int kind;
    unsigned n;

    const GPointDouble& P(unsigned i) const { return kind == 1 ? *vertices[i] : *points[i]; }
    unsigned Next(unsigned k) const { return (k + 1) % n; }
    // Adding n before subtracting keeps the unsigned value from wrapping below zero: with n = 4,
    // Prev(0) is 3.
    unsigned Prev(unsigned k) const { return (k + n - 1) % n; }

    // The plane normal of the first two edges, or the least-squares normal
    // when they are parallel (never for a triangle). false when there is none.
    bool Normal(const GVector3& e0, const GVector3& e1, GVector3& t) const
    {
        if (!t.VectProdParal(e0, e1))
            return true;
        if (n == 3)
            return false;
        // A GVertex begins with its point, so its pointer serves as a point's.
        const void* const* any = kind == 1 ? reinterpret_cast<const void* const*>(vertices)
                                           : reinterpret_cast<const void* const*>(points);
        GPointDouble centroid;
        Util1::BestPlanePoints(const_cast<void* const*>(any), 0, n, t, centroid);
        return !(t.x == 0.0 && t.y == 0.0 && t.z == 0.0);
    }
};

// Exactly zero is a case of its own: a vertex lying on the cutting plane is counted as a vertex
// and not as a crossing of its two edges.
int Sign(double s) { return s > 0.0 ? 1 : (s < 0.0 ? -1 : 0); }

// One end of the clipped segment.
struct ClipEnd {
    GPointDouble p;
    long code = 0;
    double pos = 0.0;       // along a'b', from a'
    bool clamped = false;   // a' or b' itself, inside the polygon
    bool moved = false;     // put onto an edge line by the refinement
    bool snapped = false;   // changed by the refinement
};

// Returns the number of distinct ends found: 0 for a miss or a degenerate polygon, 1 for a touch,
// 2 for a piece. The method cuts the polygon with the plane through the segment and the projection
// direction, intersects that chord with the projected segment a'b', then snaps the ends to nearby
// vertices and edges. Each output pointer may be null. When the segment projects to a single
// point, only out[0] and codes[0] are written, and params and onVertex keep their values.
long ProjLineContourImpl(const Polygon& poly, const GVector3* dir, const GPointDouble& a, const GPointDouble& b,
                         bool infinite, GPointDouble* out, long* codes, double* params, long* onVertex)
{
    const unsigned n = poly.n;
    if (poly.kind != 0 && poly.kind != 1)
        return 0;
    if (n <= 2)
        return 0;
    const double A = AccA(), A2 = AccA2(), R = RelR();
    const GPointDouble& P0 = poly.P(0);

    GVector3 t;
    if (!poly.Normal(poly.P(1) - P0, poly.P(2) - poly.P(1), t))
        return 0;
    t.SetNormed();
    GVector3 o = t;
    // Without dir the projection is orthogonal, along the normal. A given direction is normalized
    // because o * t is later compared with the relative accuracy, which needs two unit vectors.
    if (dir) {
        o = *dir;
        o.SetNormed();
    }

    const GVector3 ab = b - a;
    GVector3 cross;
    if (cross.VectProdParal(o, ab)) {
        // The segment projects to one point: classify it.
        GPointDouble x;
        if (dir) {
            if (Util1::ProjPtPlane(x, P0, t, a, o))
                return 0;
        } else {
            Util1::ProjPtPlane(x, P0, t, a);
        }
        long code = 0;
        // w points inward, so y is the distance of x from the edge line, negative outside. The
        // first edge within the accuracy settles the result and ends the loop. On edge 2 the code
        // is ~2 = -3, at vertex 2 it is 3, and 0 remains when no edge is near.
        for (long k = static_cast<long>(n) - 1; k >= 0; --k) {
            const GPointDouble& s = poly.P(static_cast<unsigned>(k));
            const unsigned kn = poly.Next(static_cast<unsigned>(k));
            const GPointDouble& e = poly.P(kn);
            GVector3 w = t ^ (e - s);
            w.SetNormed();
            const float y = static_cast<float>(w * (x - s));
            if (y < 0.0f)
                return 0;
            if (y <= A) {
                GPointDouble on;
                // par runs from 0 at s to 1 at e; a point near the edge's line but beyond its ends
                // is outside the polygon.
                const double par = Util1::ProjPtLine(on, x, s, e, 1);
                if (par < 0.0 || par > 1.0)
                    return 0;
                if (Cmp::EqualA(on, s)) {
                    on = s;
                    code = k + 1;
                } else if (Cmp::EqualA(on, e)) {
                    on = e;
                    code = static_cast<long>(kn) + 1;
                } else {
                    code = ~k;
                }
                x = on;
                break;
            }
        }
        if (out)
            out[0] = x;
        if (codes)
            codes[0] = code;
        return 1;
    }

    // The cutting plane holds the segment and the projection direction.
    GVector3 m = o ^ ab;
    // With m of unit length, sOf gives the signed distance of a vertex from the cutting plane, and
    // the tolerance tests on it below are true lengths.
    m.SetNormed();
    const double ma = m * GVector3(a);
    auto sOf = [&](unsigned k) { return m * GVector3(poly.P(k)) - ma; };
    {
        // When every vertex lies strictly on one side, the plane misses the polygon. A vertex
        // exactly on the plane ends the scan, since the polygon is then at least touched.
        const int first = Sign(sOf(0));
        bool same = first != 0;
        for (unsigned k = 1; k < n && same; ++k)
            same = Sign(sOf(k)) == first;
        if (same)
            return 0;
    }

    GPointDouble a2, b2;
    if (std::fabs(o * t) < R) {
        // The direction runs along the polygon's plane: the projected
        // segment is the chord of the cutting plane.
        int found = 0;
        for (unsigned i = 0; i < n && found < 2; ++i) {
            const unsigned prev = poly.Prev(i);
            const double sp = sOf(prev), si = sOf(i);
            if (Sign(sp) * Sign(si) < 0) {
                // Linear interpolation between the signed distances: sp = 2 and si = -1 put the
                // point 2/3 of the way from the previous vertex. The signs differ, so the divisor
                // is not zero.
                const GPointDouble c = poly.P(prev) + (poly.P(i) - poly.P(prev)) * (sp / (sp - si));
                (found == 0 ? a2 : b2) = c;
                ++found;
            }
        }
        if (found < 2)
            return 0;
    } else if (Util1::ProjPtPlane(a2, P0, t, a, o) || Util1::ProjPtPlane(b2, P0, t, b, o)) {
        return 0;
    }

    GVector3 d = b2 - a2;
    const double L = std::sqrt(d * d);
    // A projected segment this short has no usable direction d. Written as a negation, the test
    // also rejects a length that is not a number.
    if (!(L > NullD()))
        return 0;
    d /= L;
    const double da = d * GVector3(a2);
    // Positions are measured along d from a', so a' is at 0 and b' at L. Entry, exit and vertices
    // are all compared on this scale.
    auto xOf = [&](unsigned k) { return d * GVector3(poly.P(k)) - da; };

    int count = 0;
    double cpos[2] = {0.0, 0.0};
    long ccode[2] = {0, 0};
    // Gathers where the boundary meets the cutting plane. Each edge is looked at from its end
    // vertex i, and a vertex on the plane counts only at its own turn, so its two edges do not
    // report it twice.
    for (unsigned i = 0; i < n; ++i) {
        const unsigned prev = poly.Prev(i);
        const double sp = sOf(prev), si = sOf(i);
        double pos;
        long code;
        if (Sign(sp) * Sign(si) < 0) {
            // The crossing's position, interpolated from both vertices: positions 2 and 6 with
            // distances -1 and 3 give (2 * 3 + 6 * 1) / 4 = 3.
            pos = (xOf(prev) * si - xOf(i) * sp) / (si - sp);
            code = ~static_cast<long>(prev);
        } else if (Sign(si) == 0) {
            pos = xOf(i);
            code = static_cast<long>(i) + 1;
        } else {
            continue;
        }
        if (count == 2)
            return 0;  // not convex
        cpos[count] = pos;
        ccode[count] = code;
        ++count;
    }
    if (count == 0)
        return 0;
    // The plane touches the polygon at one vertex only, so entry and exit are the same place.
    if (count == 1) {
        cpos[1] = cpos[0];
        ccode[1] = ccode[0];
    }
    const int hi = cpos[0] <= cpos[1] ? 0 : 1;
    // h is the smaller position, where the line enters the polygon, and l the larger, where it
    // leaves.
    const double h = cpos[hi], l = cpos[1 - hi];
    ClipEnd entry, exit;
    entry.code = ccode[hi];
    exit.code = ccode[1 - hi];
    bool single = count == 1;
    // The whole line counts here, so both ends are the crossings themselves and their positions
    // may lie outside 0 .. L.
    if (infinite) {
        entry.p = a2 + d * h;
        entry.pos = h;
        exit.p = a2 + d * l;
        exit.pos = l;
    } else {
        // Intersects h .. l with 0 .. L. With L = 10, h = -2 and l = 4 the entry becomes a' at 0,
        // marked clamped, and the exit stays at 4 on its edge. If the two ranges share just one
        // end, the result is a single point that carries the code of the crossing there.
        if (h > L || l < 0.0)
            return 0;
        if (l == 0.0) {
            entry.p = a2;
            entry.pos = 0.0;
            entry.code = exit.code;
            single = true;
        } else if (h == L) {
            entry.p = b2;
            entry.pos = L;
            single = true;
        } else {
            if (h > 0.0) {
                entry.p = a2 + d * h;
                entry.pos = h;
            } else {
                entry.p = a2;
                entry.pos = 0.0;
                // Only an end strictly past the crossing is clamped; at h equal to 0, a' is the
                // crossing itself and keeps its code as such.
                entry.clamped = h < 0.0;
            }
            if (l < L) {
                exit.p = a2 + d * l;
                exit.pos = l;
            } else {
                exit.p = b2;
                exit.pos = L;
                exit.clamped = l > L;
            }
        }
    }
    if (single)
        exit = entry;

    // Snapping an end onto a vertex: with an orthogonal projection its
    // position follows the vertex's projection onto ab.
    auto toVertex = [&](ClipEnd& e, unsigned k) {
        e.p = poly.P(k);
        e.code = static_cast<long>(k) + 1;
        e.snapped = true;
        if (!dir) {
            GPointDouble unused;
            // Projection keeps ratios along the segment, so the parameter on ab times L is the
            // position on a'b'. With a given direction the position stays as it was.
            double par = Util1::ProjPtLine(unused, e.p, a, b, 2);
            par = std::min(1.0, std::max(0.0, par));
            e.pos = par * L;
        }
    };
    // Puts the end on the edge's line and derives its position again. Clearing clamped and setting
    // moved sends the next pass to the vertex tests alone, so an end is not moved twice.
    auto moveOnto = [&](ClipEnd& e, unsigned edge) {
        Util1::ProjPtLine(e.p, e.p, poly.P(edge), poly.P(poly.Next(edge)), 0);
        e.code = ~static_cast<long>(edge);
        e.pos = std::min(L, std::max(0.0, d * GVector3(e.p) - da));
        e.moved = true;
        e.clamped = false;
        e.snapped = true;
    };
    // Measures to the unbounded line through the edge, so a point past a vertex can be near as
    // well; the vertex tests of the next pass deal with that.
    auto nearLine = [&](const GPointDouble& p, unsigned edge) {
        return Util1::SquareDistPtInfLine(p, poly.P(edge), poly.P(poly.Next(edge))) < A2;
    };

    // Settles the final point and code of one end. A clamped end arrives with the code of the
    // crossing beyond it, which holds only if the end turns out to lie there; otherwise it becomes
    // 0, inside. An end that is an exact vertex crossing needs no work and passes through
    // unchanged.
    auto refine = [&](ClipEnd& e, bool isEntry) {
        if (e.code > 0 && e.clamped) {
            // a' or b' lies inside unless it is the crossing vertex itself.
            const unsigned k = static_cast<unsigned>(e.code - 1);
            if (Cmp::EqualA(e.p, poly.P(k)))
                toVertex(e, k);
            else
                e.code = 0;
            return;
        }
        // Each pass either decides or moves the end onto an edge line once;
        // a moved end is decided by the vertex tests of the next pass.
        for (int pass = 0; pass < 3 && e.code < 0; ++pass) {
            // The complement gives the edge index back: code -3 is edge 2.
            const unsigned k = static_cast<unsigned>(~e.code);
            const unsigned mk = k, rk = poly.Next(k);
            // A vertex within the accuracy of the cutting plane may be the place the segment
            // really passes, so the end snaps to it when the two points coincide within the
            // accuracy.
            const double sm = sOf(mk), sr = sOf(rk);
            if ((std::fabs(sm) < A || e.moved) && Cmp::EqualA(e.p, poly.P(mk))) {
                toVertex(e, mk);
                return;
            }
            if ((std::fabs(sr) < A || e.moved) && Cmp::EqualA(e.p, poly.P(rk))) {
                toVertex(e, rk);
                return;
            }
            if (e.moved)
                return;
            if (e.clamped) {
                // Tries the crossed edge first, then a neighbouring edge if the vertex shared with
                // it is close to the cutting plane, since the end may be nearer to that one. Code
                // 0 also ends the loop.
                if (nearLine(e.p, k))
                    moveOnto(e, k);
                else if (std::fabs(sm) < A && nearLine(e.p, poly.Prev(mk)))
                    moveOnto(e, poly.Prev(mk));
                else if (std::fabs(sr) < A && nearLine(e.p, rk))
                    moveOnto(e, rk);
                else
                    e.code = 0;
                continue;
            }
            if (dir)
                return;
            // Orthogonal projection of a true crossing: where the 3D segment
            // passes the edge line before (entry) or after (exit) the
            // crossing, the end moves to the edge point nearest to it.
            const GPointDouble& M = poly.P(mk);
            const GVector3 v = poly.P(rk) - M, w = M - a;
            // up is the part of ab across the edge. When it vanishes, the segment runs parallel to
            // the edge line, no single nearest point exists and the crossing stays.
            const GVector3 up = Perp(ab, v);
            const double upu = up * ab;
            if (upu * upu < NullD())
                return;
            // tab is the parameter on ab of the point nearest to the edge line, and c the position
            // on a'b' of that point.
            const double tab = (up * w) / upu;
            const double c = d * GVector3(a + ab * tab) - da;
            if (isEntry ? !(e.pos > c) : !(e.pos < c))
                return;
            double te;
            // If the nearest approach lies beyond an end of ab, that end is projected onto the
            // edge; otherwise te is the nearest point between the two lines. te runs from 0 at M
            // to 1 at the edge's other vertex.
            if (tab < 0.0 || tab > 1.0) {
                te = (((tab < 0.0 ? a : b) - M) * v) / (v * v);
            } else {
                const GVector3 vp = Perp(v, ab);
                te = -((vp * w) / (vp * v));
            }
            const GPointDouble y = M + v * te;
            e.pos = std::min(L, std::max(0.0, c));
            e.snapped = true;
            // An edge point at or past a vertex becomes that vertex; toVertex then replaces the
            // position just set with the vertex's own.
            if (te <= 0.0 || Cmp::EqualA(y, M)) {
                toVertex(e, mk);
            } else if (te >= 1.0 || Cmp::EqualA(y, poly.P(rk))) {
                toVertex(e, rk);
            } else {
                e.p = y;
                e.code = ~static_cast<long>(k);
            }
            return;
        }
    };
    // Refinement is skipped when neither points nor codes are asked for, so params requested alone
    // come from the unsnapped crossings.
    if (codes || out) {
        refine(entry, true);
        if (!single)
            refine(exit, false);
        else
            exit = entry;
    }

    long result = 2;
    if (single) {
        // Two ends that both lie on edges stay apart however close they are. In other cases ends
        // that coincide become one, and a boundary location wins over an inside one, so the more
        // specific code is kept.
        result = 1;
    } else if (!(entry.code < 0 && exit.code < 0)) {
        const bool snapped = entry.snapped || exit.snapped;
        // After snapping, the points may no longer match the positions, so the points are
        // compared; without snapping the difference in position is enough.
        const bool merge = (snapped && out) ? Cmp::EqualA(entry.p, exit.p) != 0
                                            : std::fabs(entry.pos - exit.pos) < A;
        if (merge) {
            if (entry.code == 0 && exit.code != 0)
                entry = exit;
            exit = entry;
            result = 1;
        }
    }

    // Both entries are written here even when the result is 1; they are then equal. The same holds
    // for codes and params.
    if (out) {
        out[0] = entry.p;
        out[1] = exit.p;
    }
    if (codes) {
        codes[0] = entry.code;
        codes[1] = exit.code;
    }
    // Scales positions to the segment: 0 is a and 1 is b.
    if (params) {
        params[0] = entry.pos / L;
        params[1] = exit.pos / L;
    }
    // Looks for a vertex that the piece passes without ending there. The value is the plain index
    // j, not the code j + 1; the last match wins, and it is 0 if none matches. Nothing is stored
    // unless out is given and the plane met the boundary twice.
    if (onVertex && out && count == 2) {
        const bool snapped = entry.snapped || exit.snapped;
        long found = 0;
        for (unsigned j = 0; j < n; ++j) {
            const long vc = static_cast<long>(j) + 1;
            if (entry.code == vc || exit.code == vc)
                continue;
            const double sj = std::fabs(sOf(j)), xj = xOf(j);
            // Snapped ends have left the cutting plane's chord, so the distances to it only sort
            // out far vertices with wider limits. The distance to the final piece out[0] .. out[1]
            // then decides.
            if (snapped) {
                const double widen = 1.4142 * A;
                if (sj > 2.4142 * A || xj < entry.pos - widen || xj > exit.pos + widen)
                    continue;
                GPointDouble pr;
                const double par = Util1::ProjPtLine(pr, poly.P(j), out[0], out[1], 1);
                if (par >= 0.0 && par <= 1.0 && GPointDouble::DistSquare(pr, poly.P(j)) < A2)
                    found = static_cast<long>(j);
            } else if (sj <= A && xj >= entry.pos && xj <= exit.pos) {
                found = static_cast<long>(j);
            }
        }
        *onVertex = found;
    }
    return result;
}

// ---------------------------------------------------------------------------

// One end of a boundary piece.
struct PieceEnd {
    GPointDouble p;
    long code = 0;
    double param = 0.0;
    bool atVertex = false;  // S for a start, E for an end
};

// Returns the number of boundary pieces. For each edge that is not nearly perpendicular to ab, the
// part is kept where ab does not run inside the polygon at the same level along the edge. The
// height of ab above the plane plays no part in that choice, only in minSqDist. The four outputs
// are optional.
long ProjLineEdgeImpl(const Polygon& poly, const GPointDouble& a, const GPointDouble& b, bool infinite,
                      GMultiLine* line, TableSimpleOf<long>* codes, TableSimpleOf<double>* params, double* minSqDist)
{
    const unsigned n = poly.n;
    if (n <= 2)
        return 0;
    // A segment of no length has no direction, and ab2 would be a zero divisor below.
    if (a.x == b.x && a.y == b.y && a.z == b.z)
        return 0;
    const double A = AccA(), R = RelR(), N = NullD();
    const GVector3 ab = b - a;
    const double ab2 = ab * ab;

    std::vector<GVector3> dirs(n);
    std::vector<double> vparam(n);
    for (unsigned k = 0; k < n; ++k) {
        dirs[k] = poly.P(poly.Next(k)) - poly.P(k);
        dirs[k].SetNormed();
        // The parameter on ab of each vertex's foot, 0 at a and 1 at b, not limited to that range.
        vparam[k] = ((poly.P(k) - a) * ab) / ab2;
    }
    GVector3 t;
    if (!poly.Normal(dirs[0], dirs[1], t))
        return 0;
    if (line)
        line->Clear();
    if (codes)
        codes->DeleteAll();

    long count = 0;
    double best = 0.0;
    for (unsigned k = 0; k < n; ++k) {
        const GVector3& e = dirs[k];
        const double ae = ab * e;
        // The squared cosine of the angle between ab and the edge, compared with the squared
        // relative accuracy. Passing it also keeps ae, the divisor of ts and te, away from zero.
        if (ae * ae / ab2 < R * R)
            continue;  // nearly perpendicular to ab
        const unsigned k1 = poly.Next(k);
        const GPointDouble& S = poly.P(k);
        const GPointDouble& E = poly.P(k1);
        // The points of ab level with the edge's vertices along the edge.
        double ts = ((S - a) * e) / ae;
        double te = ((E - a) * e) / ae;
        // The edge lies wholly before a or wholly after b. An infinite line has no such limits.
        if (!infinite && ((ts <= 0.0 && te <= 0.0) || (ts >= 1.0 && te >= 1.0)))
            continue;
        const GPointDouble Xs = a + ab * ts, Xe = a + ab * te;
        const double tS = vparam[k], tE = vparam[k1];
        // True when the edge runs the same way as ab. When it is false, parameters fall from S to
        // E, which swaps the roles of a and b in the clipping below.
        const bool rising = tE > tS;
        // The feet of a and b on the edge line, used as piece ends where ab stops short of a
        // vertex.
        const GPointDouble projA = S + e * ((a - S) * e);
        const GPointDouble projB = S + e * ((b - S) * e);
        // q points out of the polygon within its plane, so a point is inside only if it lies at
        // least R on the inner side; a segment along the edge itself counts as not inside.
        GVector3 q = e ^ t;
        q.SetNormed();
        const double qS = q * GVector3(S);
        auto inside = [&](const GPointDouble& x) { return q * GVector3(x) - qS <= -R; };

        const long codeS = static_cast<long>(k) + 1, codeE = static_cast<long>(k1) + 1, codeEdge = ~static_cast<long>(k);
        PieceEnd st, en;
        auto startAtS = [&](double par) {
            st.p = S;
            st.code = codeS;
            st.param = par;
            st.atVertex = true;
        };
        auto endAtE = [&](double par) {
            en.p = E;
            en.code = codeE;
            en.param = par;
            en.atVertex = true;
        };
        // With snap set, a point up to the accuracy past S, or anywhere before it, becomes the
        // vertex S; this keeps a foot from starting the piece beyond the edge. endAt does the same
        // at E.
        auto startAt = [&](const GPointDouble& x, bool snap, double par) {
            if (snap && (x - S) * e <= A) {
                startAtS(par);
                return;
            }
            st.p = x;
            st.code = codeEdge;
            st.param = par;
            st.atVertex = false;
        };
        auto endAt = [&](const GPointDouble& x, bool snap, double par) {
            if (snap && (x - E) * e >= -A) {
                endAtE(par);
                return;
            }
            en.p = x;
            en.code = codeEdge;
            en.param = par;
            en.atVertex = false;
        };
        // The whole edge, within the reach of ab.
        auto wholeEdge = [&](const double* startSet, const double* endSet) {
            if (rising) {
                if (ts < 0.0)
                    startAt(projA, true, startSet ? *startSet : 0.0);
                else
                    startAtS(tS > 0.0 && tS <= ts ? tS : ts);
                if (te > 1.0 && !infinite)
                    endAt(projB, true, endSet ? *endSet : 1.0);
                else
                    endAtE(te <= tE && tE < 1.0 ? tE : te);
            } else {
                ts = std::max(ts, 0.0);
                te = std::min(te, 1.0);
                if (ts > 1.0)
                    startAt(projB, true, 1.0);
                else
                    startAtS(ts <= tS && tS < 1.0 ? tS : ts);
                if (te < 0.0 && !infinite)
                    endAt(projA, true, 0.0);
                else
                    endAtE(0.0 < tE && tE <= te ? tE : te);
            }
        };

        // Inside at both ends of the edge means ab passes through the polygon's interior there and
        // does not follow the edge. Outside at both keeps the whole edge; a change of side cuts it
        // at the crossing.
        const bool inS = inside(Xs), inE = inside(Xe);
        if (inS && inE)
            continue;
        if (!inS && !inE) {
            wholeEdge(nullptr, nullptr);
        } else {
            const double aq = ab * q;
            // ab hardly moves across the edge line, so the division for f would be unreliable.
            if (aq * aq < N)
                continue;
            // Where ab crosses the edge line.
            double f = ((S - a) * q) / aq;
            // The level of the vertex on the outer side. The kept part spans from it to the
            // crossing and is dropped when both lie before a or both after b.
            const double other = inE ? ts : te;
            if (!infinite && ((other <= 0.0 && f <= 0.0) || (other >= 1.0 && f >= 1.0)))
                continue;
            // C is the crossing on ab, Cp its foot on the edge, where the piece is cut.
            const GPointDouble C = a + ab * f;
            const GPointDouble Cp = S + e * ((C - S) * e);
            if (inE) {
                // From S's side to the crossing.
                if (Cmp::EqualA(C, E)) {
                    const double endSet = std::min(f, 1.0);
                    wholeEdge(nullptr, &endSet);
                } else {
                    // A crossing within the accuracy of E, or past it, ends at the vertex but
                    // keeps the crossing's parameter.
                    auto crossing = [&](double par) {
                        if ((E - Cp) * e < A)
                            endAtE(par);
                        else
                            endAt(Cp, false, par);
                    };
                    // Rising, the piece covers ts up to f: with ts = 0.25 and f = 0.6 it runs from
                    // S to the crossing. If b comes before the crossing, f is above 1 and the
                    // piece ends at the foot of b instead.
                    if (rising) {
                        if (ts < 0.0) {
                            startAt(projA, true, 0.0);
                        } else {
                            const double v = std::min(ts, 1.0);
                            startAtS(tS > 0.0 && tS <= v ? tS : v);
                        }
                        f = std::max(f, 0.0);
                        if (f > 1.0)
                            endAt(projB, false, 1.0);
                        else
                            crossing(f);
                    } else {
                        ts = std::max(ts, 0.0);
                        if (ts > 1.0)
                            startAt(projB, true, 1.0);
                        else
                            startAtS(ts <= tS && tS < 1.0 ? tS : ts);
                        f = std::min(f, 1.0);
                        if (f < 0.0)
                            endAt(projA, false, 0.0);
                        else
                            crossing(f);
                    }
                }
            } else {
                // From the crossing to E's side.
                if (Cmp::EqualA(C, S)) {
                    const double startSet = std::max(f, 0.0);
                    wholeEdge(&startSet, nullptr);
                } else {
                    auto crossing = [&](double par) {
                        if ((Cp - S) * e < A)
                            startAtS(par);
                        else
                            startAt(Cp, false, par);
                    };
                    // The mirror case: rising, the piece covers f up to te, and an a past the
                    // crossing makes the foot of a the start.
                    if (rising) {
                        f = std::min(f, 1.0);
                        te = std::max(te, 0.0);
                        if (te > 1.0 && !infinite)
                            endAt(projB, true, 1.0);
                        else
                            endAtE(te <= tE && tE < 1.0 ? tE : te);
                        if (f < 0.0 && !infinite)
                            startAt(projA, false, 0.0);
                        else
                            crossing(f);
                    } else {
                        te = std::min(te, 1.0);
                        if (te < 0.0 && !infinite)
                            endAt(projA, true, 0.0);
                        else
                            endAtE(0.0 < tE && tE <= te ? tE : te);
                        if (f > 1.0 && !infinite)
                            startAt(projB, false, 1.0);
                        else if (f < 0.0)
                            continue;
                        else
                            crossing(f);
                    }
                }
            }
        }

        // Pieces shorter than the accuracy are dropped before counting, so they reach none of the
        // outputs.
        if (Cmp::EqualA(st.p, en.p))
            continue;
        ++count;
        const PieceEnd& first = rising ? st : en;
        const PieceEnd& second = rising ? en : st;
        if (line)
            line->Insert(first.p, second.p, 0.0f);
        if (codes) {
            // The codes form one chain along the boundary, extended at whichever end shares a code
            // with the new piece. Whole edges 0 and 1 give 1, 2 and then 1, 2, 3; edge 3 of a
            // quadrilateral, with codes 4 and 1, is joined in front of 1. A piece that shares
            // neither end adds no code.
            if (codes->m_Count == 0) {
                codes->RecordNewElm_I(new long(first.code));
                codes->RecordNewElm_I(new long(second.code));
            } else {
                const long head = *codes->GetAt(0), tail = *codes->GetAt(codes->m_Count - 1);
                if (st.code == head)
                    codes->RecordNewElm_I(new long(en.code), 1);
                else if (en.code == head)
                    codes->RecordNewElm_I(new long(st.code), 1);
                else if (st.code == tail)
                    codes->RecordNewElm_I(new long(en.code));
                else if (en.code == tail)
                    codes->RecordNewElm_I(new long(st.code));
            }
        }
        // The parameters are kept in rising order, and a further piece adds only its far end,
        // since its near end is taken as the joint. If that joint is a vertex, the stored value is
        // replaced by the vertex's own foot on ab: 0.2, 0.5 followed by a rising piece from 0.5 to
        // 0.9 with tS = 0.48 becomes 0.2, 0.48, 0.9.
        if (params) {
            const double pS = st.param, pE = en.param;
            if (params->m_Count == 0) {
                params->RecordNewElm_I(new double(std::min(pS, pE)));
                params->RecordNewElm_I(new double(std::max(pS, pE)));
            } else {
                double& head = *params->GetAt(0);
                double& tail = *params->GetAt(params->m_Count - 1);
                if (pE <= pS) {
                    if (head <= pE) {
                        if (en.atVertex)
                            tail = tE;
                        params->RecordNewElm_I(new double(pS));
                    } else {
                        if (st.atVertex)
                            head = tS;
                        params->RecordNewElm_I(new double(pE), 1);
                    }
                } else {
                    if (head > pS) {
                        if (en.atVertex)
                            head = tE;
                        params->RecordNewElm_I(new double(pS), 1);
                    } else {
                        if (st.atVertex)
                            tail = tS;
                        params->RecordNewElm_I(new double(pE));
                    }
                }
            }
        }
        if (minSqDist) {
            const double dist = Util1::SquareDistLine3D(a, b, st.p, en.p);
            // The first kept piece sets best whatever its value; later ones only lower it.
            if (count == 1 || dist < best)
                best = dist;
        }
    }
    // Without a piece the caller's value is left untouched.
    if (minSqDist && count > 0)
        *minSqDist = best;
    return count;
}

}  // namespace

// The polygon view only borrows the pointer array for the duration of the call. Vertices must be
// given in order around the contour, as neighbours in the array are taken as edges.
long Util1::ProjLineContour(const GPointDouble** points, unsigned n, const GVector3* dir, const GPointDouble& a,
                            const GPointDouble& b, bool infinite, GPointDouble* out, long* codes, double* params,
                            long* onVertex)
{
    const Polygon poly{points, nullptr, 0, n};
    return ProjLineContourImpl(poly, dir, a, b, infinite, out, codes, params, onVertex);
}

long Util1::ProjLineContour(const GVertex** points, unsigned n, const GVector3* dir, const GPointDouble& a,
                            const GPointDouble& b, bool infinite, GPointDouble* out, long* codes, double* params,
                            long* onVertex)
{
    const Polygon poly{nullptr, points, 1, n};
    return ProjLineContourImpl(poly, dir, a, b, infinite, out, codes, params, onVertex);
}

// Points and codes of several pieces are added in the order of the polygon's edges, not sorted
// along ab; only within one piece do they follow ab.
long Util1::ProjLineEdge(const GPointDouble** points, unsigned n, const GPointDouble& a, const GPointDouble& b,
                         bool infinite, GMultiLine* line, TableSimpleOf<long>* codes, TableSimpleOf<double>* params,
                         double* minSqDist)
{
    const Polygon poly{points, nullptr, 0, n};
    return ProjLineEdgeImpl(poly, a, b, infinite, line, codes, params, minSqDist);
}

long Util1::ProjLineEdge(const GVertex** points, unsigned n, const GPointDouble& a, const GPointDouble& b,
                         bool infinite, GMultiLine* line, TableSimpleOf<long>* codes, TableSimpleOf<double>* params,
                         double* minSqDist)
{
    const Polygon poly{nullptr, points, 1, n};
    return ProjLineEdgeImpl(poly, a, b, infinite, line, codes, params, minSqDist);
}
