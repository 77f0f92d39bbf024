/*
 * Moves, resamples and matches closed contours as seen along a direction d. PullInside and
 * PullFarInward first write a raw length and an in-plane direction onto the vertices, and
 * PropagateAndMove then reads both, smooths the lengths along the contour and shifts the points.
 * AlignContour finds matching vertices by meshing a strip between two contours and reading one
 * quad of it, and MiddleContour averages the matched pairs. ShrinkToArea repeats pull, outer
 * envelope, resample and outline check until the area gets too small. Stored directions are reused
 * until they are reset, so each pull clears them before measuring.
 */
#include "core/meshlines/ToothContour.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/GVertex1.h"

namespace {

// The in-plane displacement direction of vertex k: the contour's tangent
// turned by a quarter turn about d towards the inside (orientation o follows
// the sign of the area). Stored as the vertex's packed normal.
GVector3 InPlaneNormal(GMultiLine& contour, unsigned long k, const GVector3& d, double orientation)
{
    GVertex* v = contour.GetVertex(k);
    GVector3 stored;
    // A direction already stored wins over a new computation, so a vertex keeps one direction
    // through a whole pull even when several neighbours ask for it.
    if (v->NormalCompressedGet(stored) >= 0)
        return stored;
    GVector3 tangent;
    if (contour.GetTangentMean(tangent, static_cast<unsigned>(k), 0.0) != 0)
        return GVector3();
    GVector3 flat;
    Util1::ProjPtPlane(flat, d, tangent);
    // With d = +Z and a tangent along +X the product points along +Y, to the left of travel, which
    // is inside a contour running counter-clockwise; orientation -1 flips it for the other sense.
    GVector3 n = d ^ flat;
    if (n.SquareNorm() == 0.0)
        return GVector3();
    n.SetNormed();
    n *= orientation;
    v->NormalCompressedSet(n, 0);
    // Reading the packed value back, rather than returning n, gives the first caller exactly what
    // later callers will get.
    return v->NormalCompressedGet();
}

GVector3 DirectionOf(const GVertex& v)
{
    return v.NormalCompressedGet();
}

// Spreads the raw lengths of the contour's vertices over up to 7 neighbours
// on each side with a smooth decay, then moves every vertex along its
// direction by the larger of its raw and spread lengths.
void PropagateAndMove(GMultiLine& contour, const GVector3& d, double orientation)
{
    // The last vertex repeats the first, so there are m distinct vertices and neighbour indices
    // wrap modulo m. The callers ensure at least 3 vertices, which keeps m above zero.
    const unsigned long count = contour.GetNumber();
    const unsigned long m = count - 1;
    std::vector<float> raw(count);
    for (unsigned long k = 0; k < count; ++k)
        raw[k] = contour.GetVertex(k)->color.GetValueF();
    // Both copies of the seam vertex take the larger length, otherwise they would move apart and
    // open the contour.
    const float ends = std::max(raw[0], raw[m]);
    raw[0] = raw[m] = ends;
    contour.GetVertex(0)->color.SetValue(ends);
    contour.GetVertex(m)->color.SetValue(ends);

    std::vector<float> spread(raw);
    // Smooth decay from q(0) = 1 to q(8) = 0. Multiplying by q(k) / q(k - 1) at each step leaves
    // length * q(k): with aligned directions a length of 0.3 becomes 0.15 four vertices away,
    // since q(4) = 0.5.
    auto q = [](int k) {
        const double p = (8.0 - k) / 8.0;
        return (3.0 - 2.0 * p) * p * p;
    };
    // Sources are read from raw and results go to spread, so the outcome does not depend on the
    // order in which vertices are visited.
    for (unsigned long i = 0; i < m; ++i) {
        const float length = raw[i];
        if (!(length > 0.01f))
            continue;
        const GVector3 own = DirectionOf(*contour.GetVertex(i));
        for (int sense = 0; sense < 2; ++sense) {
            double carried = length;
            for (int k = 1; k <= 7; ++k) {
                const unsigned long step = static_cast<unsigned long>(k) % m;
                const unsigned long j = sense == 0 ? (i + step) % m : (i + m - step) % m;
                carried *= q(k) / q(k - 1);
                // This also stores a direction on neighbours that had none, which the final move
                // needs to shift them.
                const GVector3 other = InPlaneNormal(contour, j, d, orientation);
                // The cosine between the two directions is applied at every step, so the length
                // dies out quickly round a bend. The walk ends where the directions no longer
                // agree, where the length is down to 0.01, or where the neighbour's own raw length
                // is already as large.
                carried *= own * other;
                if (!(own * other > 0.0) || carried <= 0.01 || raw[j] >= carried)
                    break;
                spread[j] = std::max(spread[j], static_cast<float>(carried));
            }
        }
    }
    // Length, direction and colour of the closing vertex are all copied from the first, so both
    // copies get the same displacement.
    spread[m] = spread[0];
    GVertex* first = contour.GetVertex(0);
    GVertex* closing = contour.GetVertex(m);
    GVector3 firstDir;
    if (first->NormalCompressedGet(firstDir) >= 0)
        closing->NormalCompressedSet(firstDir, 0);
    else
        closing->NormalCompressedReset();
    closing->color = first->color;
    for (unsigned long k = 0; k < count; ++k) {
        GVertex* v = contour.GetVertex(k);
        const GVector3 dir = DirectionOf(*v);
        const double length = std::max(raw[k], spread[k]);
        v->x += dir.x * length;
        v->y += dir.y * length;
        v->z += dir.z * length;
    }
}

void CopyCoordinates(const GMultiLine& from, GMultiLine& to)
{
    // Only positions are copied: the target keeps its vertex count, packed normals and colours.
    // The two contours must therefore correspond index by index.
    const unsigned long n = std::min(from.GetNumber(), to.GetNumber());
    for (unsigned long k = 0; k < n; ++k) {
        GVertex* v = to.GetVertex(k);
        const GVertex* w = from.GetVertex(k);
        v->x = w->x;
        v->y = w->y;
        v->z = w->z;
    }
}

}  // namespace

// On a closed contour, passing the full vertex count weighs the seam point twice; passing one less
// counts it once. An empty range gives the origin instead of dividing by zero.
GPointDouble ToothContour::Mean(const GMultiLine& contour, unsigned long last)
{
    GPointDouble sum(0.0, 0.0, 0.0);
    last = std::min(last, contour.GetNumber());
    for (unsigned long k = 0; k < last; ++k)
        sum += *contour.GetVertex(k);
    return last ? sum / static_cast<double>(last) : sum;
}

long ToothContour::ResampleClosed(GMultiLine& contour, unsigned long n)
{
    // All work is done on a copy that is swapped in only once the count is right, so a failure
    // leaves the contour as it was.
    GMultiLine s(contour);
    if (s.ReSample(static_cast<unsigned int>(n), 1) != 0)
        return 1;
    // On a closed polyline the smoothing refit may leave the curve open
    // short of its start, and the closing copy then adds one vertex too
    // many: spacing the (already fine) result again without the refit
    // closes it properly; failing that, the seam sample is dropped.
    if (s.IsClosed() && s.GetNumber() == n + 1 && s.ReSample(static_cast<unsigned int>(n), 0) != 0)
        return 1;
    if (s.IsClosed() && s.GetNumber() == n + 1) {
        GMultiLine trimmed;
        // Drops the closing copy and the sample before it, then closes again. For n = 100, the 101
        // vertices give 99 kept ones plus a new closing copy, which makes 100.
        for (unsigned long k = 0; k + 2 < s.GetNumber(); ++k)
            trimmed.InsertLast(*s.GetVertex(k), -1.0f);
        trimmed.Close();
        s.Swap(trimmed);
    }
    if (s.GetNumber() != n)
        return 1;
    contour.Swap(s);
    return 0;
}

long ToothContour::ResampleAcross(GMultiLine& contour, GVector3 d)
{
    try {
        if (contour.GetNumber() < 3 || d.SquareNorm() == 0.0)
            return 1;
        d.SetNormed();
        // Spacing is measured on the flattened contour, and each sample is then lifted back to the
        // original. This relies on flat and contour sharing the same vertex indices.
        GMultiLine flat(contour);
        flat.Projection(GPointDouble(0.0, 0.0, 0.0), d, nullptr);
        GMultiLine samples(flat);
        if (ResampleClosed(samples, Count) != 0)
            return 1;
        const long lastSegment = static_cast<long>(flat.GetNumber()) - 2;
        for (unsigned long k = 0; k < samples.GetNumber(); ++k) {
            GVertex* s = samples.GetVertex(k);
            long a = flat.GetClosestProjPoint(*s, nullptr, 0.0, nullptr, nullptr);
            if (a < 0)
                return 1;
            // The closest index may be the last vertex, which starts no segment; stepping back
            // keeps a + 1 in range.
            if (a > lastSegment)
                a = lastSegment;
            GPointDouble foot;
            const GVertex& fa = *flat.GetVertex(a);
            const GVertex& fb = *flat.GetVertex(a + 1);
            double t = Util1::ProjPtLine(foot, *s, fa, fb, 2);
            // A segment flattened below the accuracy gives no parameter of
            // its own: keep the point on the segment.
            if (GPointDouble::DistSquare(fa, fb) < Util1::AbsoluteAccuracyGetSquare())
                t = std::clamp(t, 0.0, 1.0);
            // The parameter found on the flat segment is applied to the original one. With d = +Z
            // and a segment from (0,0,0) to (2,0,4), a sample at x = 0.5 has t = 0.25 and is
            // lifted to z = 1.
            const GPointDouble p = *contour.GetVertex(a) * (1.0 - t) + *contour.GetVertex(a + 1) * t;
            s->x = p.x;
            s->y = p.y;
            s->z = p.z;
        }
        contour.Swap(samples);
        return 0;
    } catch (...) {
        return 1;
    }
}

// Works on flattened copies r and c and uses only the indices found there. The reference is never
// modified, and contour is touched only after a match has been found.
long ToothContour::AlignContour(GMultiLine& reference, GMultiLine& contour, const GVector3* d)
{
    const unsigned long n = reference.GetNumber();
    if (n != Count || contour.GetNumber() != Count || !reference.IsClosed() || !contour.IsClosed())
        return 1;
    try {
        GMultiLine r(reference);
        GMultiLine c(contour);
        if (d) {
            GVector3 dir = *d;
            if (dir.SquareNorm() == 0.0)
                return 1;
            dir.SetNormed();
            const GPointDouble mr = Mean(r, n), mc = Mean(c, n);
            auto extreme = [&](const GMultiLine& l, bool largest) {
                double best = largest ? -1e100 : 1e100;
                unsigned long at = n - 1;
                for (unsigned long k = n; k-- > 0;) {
                    const double h = dir * GVector3(*l.GetVertex(k));
                    if (largest ? h > best : h < best) {
                        best = h;
                        at = k;
                    }
                }
                return GPointDouble(*l.GetVertex(at));
            };
            // Each copy is flattened at its extreme on the side away from the other contour, so
            // the planes stay apart even when the height ranges overlap. A reference between 5 and
            // 7 and a lower contour between 1 and 6 go to heights 7 and 1.
            const bool below = dir * GVector3(mc) < dir * GVector3(mr);
            const GPointDouble pr = extreme(r, below);
            const GPointDouble pc = extreme(c, !below);
            r.Projection(pr, dir, nullptr);
            c.Projection(pc, dir, nullptr);
        }
        char error[E_Exception::MessageSize] = "";
        std::unique_ptr<GPolyhedron> strip(GPolyhedron::Mesh2Contours(r, c, nullptr, error, -1));
        if (!strip)
            return 1;

        // Where the free edge (p, q) runs on line l: its first index and +1
        // for the index direction, -1 against it; 0 when not on l.
        auto locate = [n](const GMultiLine& l, const GPointDouble& p, const GPointDouble& q, long& at) {
            // Edges are matched by position within a tolerance, because the strip's triangles
            // refer to vertices of the strip and not to indices of the contours.
            for (long j = static_cast<long>(n) - 2; j >= 0; --j) {
                const GVertex& a = *l.GetVertex(j);
                const GVertex& b = *l.GetVertex(j + 1);
                if (Cmp::EqualA(a, p) && Cmp::EqualA(b, q)) {
                    at = j;
                    return 1;
                }
                if (Cmp::EqualA(a, q) && Cmp::EqualA(b, p)) {
                    at = j;
                    return -1;
                }
            }
            return 0;
        };
        // Edge k runs from vertex k to vertex k + 1 (modulo 3) and is free when it has no
        // neighbour. Triangles with no free edge, or with more than one, are rejected with -1.
        auto freeEdge = [](const GTriangle1* t) {
            long edge = -1, free = 0;
            for (long k = 0; k < 3; ++k)
                if (!t->m_Neighbour[k]) {
                    edge = k;
                    ++free;
                }
            return free == 1 ? edge : -1;
        };
        // Looks for two adjacent triangles forming a quad, with one free edge on each contour. The
        // first such pair settles both the sense and the start.
        for (unsigned long i = 0; i < strip->m_Triangles.GetCount(); ++i) {
            const GTriangle1* t = strip->m_Triangles.GetAt(i);
            const long et = freeEdge(t);
            if (et < 0)
                continue;
            const GTriangle1* k = nullptr;
            for (long s = 2; s >= 0 && !k; --s)
                k = t->m_Neighbour[s];
            if (!k)
                continue;
            const long ek = freeEdge(k);
            if (ek < 0)
                continue;
            const GVertex1* tp = t->m_Vertex[et];
            const GVertex1* tq = t->m_Vertex[(et + 1) % 3];
            const GVertex1* kp = k->m_Vertex[ek];
            const GVertex1* kq = k->m_Vertex[(ek + 1) % 3];
            // Free edges that share a vertex follow each other on the same contour, so they say
            // nothing about how the two contours face.
            if (tp == kp || tp == kq || tq == kp || tq == kq)
                continue;
            long jr = -1, jc = -1;
            // Triangle t may border either contour, so both assignments are tried. In each case jr
            // and sr describe the edge on r, jc and sc the one on c.
            long sr = locate(r, *tp, *tq, jr), sc = 0;
            if (sr != 0) {
                sc = locate(c, *kp, *kq, jc);
            } else {
                sr = locate(r, *kp, *kq, jr);
                sc = sr != 0 ? locate(c, *tp, *tq, jc) : 0;
            }
            if (sr == 0 || sc == 0)
                continue;
            // The two free edges face each other across one diagonal: the
            // closest pair of their end points lies across from each other.
            const unsigned long m = n - 1;
            long bestR = jr, bestC = jc;
            double best = 1e300;
            for (long a = 0; a < 2; ++a)
                for (long b = 0; b < 2; ++b) {
                    const double dd = GPointDouble::DistSquare(*r.GetVertex(jr + a), *c.GetVertex(jc + b));
                    if (dd < best) {
                        best = dd;
                        bestR = jr + a;
                        bestC = jc + b;
                    }
                }
            // Index 99 is the same point as index 0, so indices are reduced modulo m = 99.
            long ir = bestR % static_cast<long>(m);
            long ic = bestC % static_cast<long>(m);
            // Edges of one consistently oriented strip run opposite ways on
            // two contours of the same sense.
            if (sr == sc) {
                // Reversal sends index i to m - i, so ic must follow: 10 becomes 89, and 0 stays 0
                // after the modulo.
                contour.Reverse();
                ic = (static_cast<long>(m) - ic) % static_cast<long>(m);
            }
            // Restarting at this offset brings old vertex ic to index ir. With ir = 20 and ic = 5
            // the start is 84, and 20 + 84 = 104 wraps to 5.
            const long start = (ic - ir + static_cast<long>(m)) % static_cast<long>(m);
            if (start != 0)
                contour.ChangeStart(start);
            return 0;
        }
        return 1;
    } catch (...) {
        return 1;
    }
}

// second itself may be reversed or restarted by the alignment and stays so. The caller owns the
// new contour; the pointer previously held in middle is overwritten without being deleted.
long ToothContour::MiddleContour(GMultiLine& first, GMultiLine& second, GVector3 d, GMultiLine*& middle)
{
    if (AlignContour(first, second, &d) != 0)
        return 1;
    auto out = std::make_unique<GMultiLine>();
    const unsigned long n = std::min(first.GetNumber(), second.GetNumber());
    // Stops before the closing vertex, because Close supplies it.
    for (unsigned long k = 0; k + 1 < n; ++k)
        out->InsertLast((*first.GetVertex(k) + *second.GetVertex(k)) / 2.0, -1.0f);
    out->Close();
    middle = out.release();
    return 0;
}

long ToothContour::PullInside(const GMultiLine& outline, GMultiLine& contour, GVector3 d)
{
    if (contour.GetNumber() < 3 || d.SquareNorm() == 0.0)
        return 2;
    d.SetNormed();
    const double outlineArea = outline.GetArea(d);
    if (outlineArea == 0.0)
        return 2;
    // The inside test is given the outline's own turning sense, so outline and contour may run in
    // opposite directions.
    const short sense = outlineArea > 0.0 ? 1 : 0;
    const double area = contour.GetArea(d);
    const double orientation = area > 0.0 ? 1.0 : -1.0;
    bool anyOutside = false;
    // Only measures; no point moves until every vertex has been handled, so each tangent comes
    // from the unmoved contour.
    for (unsigned long k = 0; k < contour.GetNumber(); ++k) {
        GVertex* v = contour.GetVertex(k);
        v->NormalCompressedReset();
        GVector3 n;
        float length = 0.0f;
        int j = 0;
        for (; j < 20; ++j) {
            // At j = 0 the length is zero, so the vertex itself is tested. Each later try goes
            // 0.03 further in: a vertex found inside at the third try gets 0.06.
            const GPointDouble p = *v + n * static_cast<double>(length);
            if (outline.IsInside(p, d, sense) == 1)
                break;
            if (j == 0) {
                if (area == 0.0)
                    return 2;
                anyOutside = true;
                n = InPlaneNormal(contour, k, d, orientation);
            }
            length += 0.03f;
        }
        // The search is capped at 0.6, so a vertex farther out is moved by that much and may still
        // lie outside although 1 is returned.
        v->color.SetValue(j == 20 ? 0.6f : length);
    }
    if (!anyOutside)
        return 0;
    PropagateAndMove(contour, d, orientation);
    return 1;
}

long ToothContour::PullFarInward(float fraction, GPointDouble centre, GMultiLine& contour, GVector3 d)
{
    if (contour.GetNumber() < 3 || d.SquareNorm() == 0.0)
        return 2;
    d.SetNormed();
    Matrix3x3 frame;
    // In this frame x and y lie across d, so the squared distances below ignore height along d.
    frame.InitLandmarkZ(d);
    const GPointDouble c = frame * centre;
    const unsigned long count = contour.GetNumber();
    std::vector<double> dist(count);
    double dmax = 0.0, dmin = 9999999.0;
    for (unsigned long k = 0; k < count; ++k) {
        const GPointDouble p = frame * static_cast<const GPointDouble&>(*contour.GetVertex(k));
        dist[k] = (p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y);
        dmax = std::max(dmax, dist[k]);
        dmin = std::min(dmin, dist[k]);
    }
    const double area = contour.GetArea(d);
    const double orientation = area > 0.0 ? 1.0 : -1.0;
    bool any = false;
    for (unsigned long k = 0; k < count; ++k) {
        GVertex* v = contour.GetVertex(k);
        v->NormalCompressedReset();
        // The threshold lies between the smallest and largest squared distance: with 4, 14 and a
        // fraction of 0.7 it is 11. When all distances are equal, as on a circle about the centre,
        // nothing qualifies.
        if (dist[k] - dmin > (dmax - dmin) * fraction) {
            if (area == 0.0)
                return 2;
            any = true;
            // The farthest vertex gets 0.04 and nearer ones less: with dmax = 14 and fraction 0.7,
            // a squared distance of 12 gives about 0.021. For a fraction from 0 up to 1, passing
            // the threshold implies dist / dmax above fraction, so the length is positive.
            v->color.SetValue(static_cast<float>(((dist[k] / dmax - fraction) / (1.0 - fraction)) * 0.04));
            // Called for its side effect: the stored direction is what PropagateAndMove reads
            // later.
            InPlaneNormal(contour, k, d, orientation);
        } else {
            v->color.SetValue(0.0f);
        }
    }
    if (!any)
        return 0;
    PropagateAndMove(contour, d, orientation);
    return 1;
}

// area is the wanted minimum on entry and the area reached on return. An existing result is
// assigned in place; a null one receives a new contour that the caller owns.
long ToothContour::ShrinkToArea(float& area, const GMultiLine& start, GMultiLine*& result, GVector3 d,
                                TableSimpleOf<GMultiLine>* outlines, GPointDouble centre)
{
    try {
        const double a0 = std::fabs(start.GetArea(d));
        if (a0 < area) {
            if (result)
                *result = start;
            else
                result = new GMultiLine(start);
            return 1;
        }
        auto work = std::make_unique<GMultiLine>(start);
        // kept holds the last contour that was large enough, beginning with start, so there is a
        // valid result even if the first step already shrinks too far.
        auto kept = std::make_unique<GMultiLine>(start);
        const GPointDouble mean = Mean(start, start.GetNumber());
        double accepted = a0;
        // The limit ends the loop when the pulls stop reducing the area; the last contour is then
        // returned with status 0 as usual.
        for (int iteration = 0; iteration < 1000; ++iteration) {
            PullFarInward(0.7f, centre, *work, d);
            TableSimpleOf<GMultiLine> input;
            input.RecordNewElm(work.get());
            std::unique_ptr<TableSimpleOf<GMultiLine>> envelope(
                GMultiLine::ContourExtern(input, &d, &mean, 0, nullptr, nullptr));
            if (!envelope || envelope->m_Count == 0)
                throw E_ImpossibleOperation();
            // The first contour of the envelope becomes the new work and the others are deleted;
            // Clear then empties the table so that it holds no pointers to them.
            work.reset(envelope->GetAt(0));
            for (unsigned long k = 1; k < envelope->m_Count; ++k)
                delete envelope->GetAt(k);
            envelope->Clear();
            // The envelope can have a different number of vertices, so resampling restores the 100
            // points that CopyCoordinates pairs by index.
            ResampleAcross(*work, d);
            // The outlines are applied one after another from last to first, each on the contour
            // left by the one before; null entries are skipped.
            if (outlines)
                for (unsigned long k = outlines->m_Count; k-- > 0;)
                    if (outlines->GetAt(k))
                        PullInside(*outlines->GetAt(k), *work, d);
            const double a = std::fabs(work->GetArea(d));
            // The contour that fell below the limit is dropped. With a limit of 50 and areas 60,
            // 55, 51 and 49, kept stays at the one of 51 and area returns 51.
            if (a < area)
                break;
            accepted = a;
            CopyCoordinates(*work, *kept);
        }
        area = static_cast<float>(accepted);
        if (result) {
            *result = *kept;
        } else {
            result = kept.release();
        }
        return 0;
    } catch (...) {
        return 2;
    }
}
