// Assembly of section pieces: pairing, joining and bridging polylines.
#include <cmath>
#include <utility>

#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

namespace {

double Square(const GPointDouble& a, const GPointDouble& b) { return GPointDouble::DistSquare(a, b); }

// The leg from vertex i to i + 1, so i + 1 must be a valid index. Coinciding vertices give the
// zero vector, which adds nothing to the dot products in AlignStartTo.
GVector3 UnitLeg(const GMultiLine& l, unsigned long i)
{
    GVector3 v = *l.GetElm(i + 1) - *l.GetElm(i);
    const double n = std::sqrt(v.SquareNorm());
    return n > 0.0 ? v * (1.0 / n) : v;
}

GVector3 Unit(GVector3 v)
{
    const double n = std::sqrt(v.SquareNorm());
    return n > 0.0 ? v * (1.0 / n) : v;
}

// The direction of the first triangle of the table within reach of p,
// other than skip; zero when none.
GVector3 NormalNear(TableSimpleOf<GTriangle1>& triangles, const GPointDouble& p, const GTriangle1* skip,
                    const GTriangle1** found)
{
    const double reach = 100.0 * Util1::AbsoluteAccuracyGet();
    // The table is searched in its own order and the first triangle within reach wins, even if a
    // later one lies closer.
    for (unsigned long i = 0; i < triangles.m_Count; ++i) {
        const GTriangle1* t = triangles[i];
        if (t == skip)
            continue;
        signed char region = 0;
        GVector3 normal;
        if (t->SquareDistPtTri(p, region, normal, 1e38f) < reach) {
            *found = t;
            return Unit(normal);
        }
    }
    *found = nullptr;
    return GVector3(0.0, 0.0, 0.0);
}

}  // namespace

// Returns the squared distance between the nearest ends, and a code that JoinAtEnds decodes: 1
// first to first, 2 first to last, 3 last to first, 4 last to last, p's end named first. With an
// empty piece the code stays 0 and the distance 1e300.
double GMultiLine::ClosestEnds(const GMultiLine& p, const GMultiLine& q, double* dist, long* code)
{
    double best = 1e300;
    long bestCode = 0;
    if (p.GetNumber() && q.GetNumber()) {
        const GVertex* pe[2] = {p.GetElm(0), p.GetElm(p.GetNumber() - 1)};
        const GVertex* qe[2] = {q.GetElm(0), q.GetElm(q.GetNumber() - 1)};
        for (long k = 0; k < 4; ++k) {
            const double d = Square(*pe[k / 2], *qe[k % 2]);
            // The strict test keeps the lowest code on a tie.
            if (d < best) {
                best = d;
                bestCode = k + 1;
            }
        }
    }
    if (dist)
        *dist = best;
    if (code)
        *code = bestCode;
    return best;
}

// Makes this piece run the same way as other. A closed piece is first restarted at its vertex
// nearest to an end of other; the direction is decided after that, because the restart changes
// which legs are first and last.
void GMultiLine::AlignStartTo(const GMultiLine& other)
{
    const unsigned long n = GetNumber(), m = other.GetNumber();
    if (n < 2 || m < 2)
        return;
    if (IsClosed()) {
        double best = 1e300;
        long start = 0;
        // An open target offers both its ends, a closed one just its start.
        const int targets = other.IsClosed() ? 1 : 2;
        for (int t = 0; t < targets; ++t) {
            const GVertex& target = *other.GetElm(t == 0 ? 0 : m - 1);
            for (unsigned long i = 0; i < n; ++i) {
                const double d = Square(*GetElm(i), target);
                if (d < best) {
                    best = d;
                    start = static_cast<long>(i);
                }
            }
        }
        ChangeStart(start);
    }
    const GVector3 a = UnitLeg(other, 0), b = UnitLeg(other, m - 2);
    const GVector3 c = UnitLeg(*this, 0), d = UnitLeg(*this, GetNumber() - 2);
    // Reversing would turn the first leg into -d and the last into -c, so the left side is the
    // agreement after a reversal and the right side the agreement now. With a = b = (1,0,0) and c
    // = d = (-1,0,0) that is 2 against -2, and the piece is reversed. A tie leaves it alone.
    if (-(a * d) - (b * c) > (b * d) + (a * c))
        Reverse();
}

// Appends other to this piece at the ends named by code, through a raised bridge of two extra
// vertices when height is not 0. It takes ownership of other, which is deleted even when the join
// is refused for a bad code or an empty piece, so the caller must drop its pointer first.
void GMultiLine::JoinAtEnds(GMultiLine* other, unsigned code, float height, const GVector3* dir,
                            TableSimpleOf<GTriangle1>* triangles)
{
    if (!other || other == this || code < 1 || code > 4 || !GetNumber() || !other->GetNumber()) {
        delete other;
        return;
    }
    const bool front = code <= 2;
    const bool otherFirst = code == 1 || code == 3;
    const unsigned long n = GetNumber(), m = other->GetNumber();
    const GVertex e = *GetElm(front ? 0 : n - 1);
    const GVertex f = *other->GetElm(otherFirst ? 0 : m - 1);
    if (height != 0.0f) {
        GVector3 axis;
        if (dir) {
            axis = *dir;
        } else {
            GMultiLine scratch;
            // The two ends alone span no plane, so the vertex next to each end, where there is
            // one, helps to fix the normal.
            if (n > 1)
                scratch.InsertLast(*GetElm(front ? 1 : n - 2), -1.0f);
            if (m > 1)
                scratch.InsertLast(*other->GetElm(otherFirst ? 1 : m - 2), -1.0f);
            scratch.InsertLast(e, -1.0f);
            scratch.InsertLast(f, -1.0f);
            GPointDouble origin;
            axis = GVector3(0.0, 0.0, 0.0);
            scratch.GetNormal(axis, origin);
        }
        // Perpendicular to the gap, so that the bridge's outer legs meet its middle leg at right
        // angles, as IsBridge expects. Coinciding ends give a zero u, and the extra vertices then
        // fall on the ends.
        GVector3 u = Unit((f - e) ^ axis);
        GVector3 c(0.0, 0.0, 0.0), d(0.0, 0.0, 0.0);
        if (triangles && triangles->m_Count) {
            const GTriangle1* atE = nullptr;
            const GTriangle1* atF = nullptr;
            c = NormalNear(*triangles, e, nullptr, &atE);
            // Skipping the triangle found at e makes the second normal come from a different one.
            d = NormalNear(*triangles, f, atE, &atF);
            if (!atE && !atF)
                c = GVector3(1.0, 1.0, 1.0);
        } else {
            c = GVector3(1.0, 1.0, 1.0);
        }
        // The cross product leaves the side open; the bridge goes to the side the normals point
        // to, or towards (1,1,1) when no triangle was found. For e = (0,0,0), f = (4,0,0), axis
        // (0,0,1) and no triangles, u = (0,-1,0) is flipped to (0,1,0), and height 2 gives e2 =
        // (0,2,0) and f2 = (4,2,0).
        if (u * c + u * d < 0.0)
            u = -u;
        GVertex e2(e), f2(f);
        static_cast<GPointDouble&>(e2) += u * static_cast<double>(height);
        static_cast<GPointDouble&>(f2) += u * static_cast<double>(height);
        if (front) {
            // InsertFirst builds the chain backwards: e2 goes in before f2 so that it ends up next
            // to e.
            InsertFirst(e2, -1.0f);
            InsertFirst(f2, -1.0f);
        } else {
            InsertLast(e2, -1.0f);
            InsertLast(f2, -1.0f);
        }
    }
    // The other's vertices continue the chain from its paired end.
    for (unsigned long k = 0; k < m; ++k) {
        const GVertex& v = *other->GetElm(otherFirst ? k : m - 1 - k);
        if (front)
            InsertFirst(v, 0.0f);
        else
            InsertLast(v, 0.0f);
    }
    // The stored normal belongs to the piece before the join.
    delete m_Normal;
    m_Normal = nullptr;
    delete other;
}

namespace {

bool IsBridge(const GMultiLine& l, unsigned long k, double h2)
{
    const GVector3 l1 = *l.GetElm(k + 1) - *l.GetElm(k);
    const GVector3 l2 = *l.GetElm(k + 2) - *l.GetElm(k + 1);
    const GVector3 l3 = *l.GetElm(k + 3) - *l.GetElm(k + 2);
    double dot = 0.0;
    if (!GVector3::ProdScalPerp(dot, l1, l2, 1e-6f) || !GVector3::ProdScalPerp(dot, l3, l2, 1e-6f))
        return false;
    return std::fabs(l1.SquareNorm() / h2 - 1.0) <= 1e-4 && std::fabs(l3.SquareNorm() / h2 - 1.0) <= 1e-4;
}

// Cuts the bridges out of the single open piece of the table.
void SplitBridges(TableSimpleOf<GMultiLine>& pieces, float height)
{
    GMultiLine* piece = pieces[0];
    const unsigned long n = piece->GetNumber();
    if (piece->IsClosed() || n <= 4)
        return;
    // Height 0 stands for legs of length 1, matching the height SectionGroupLength joins with in
    // mode 2.
    const double h2 = height == 0.0f ? 1.0 : static_cast<double>(height) * height;
    GMultiLine* current = new GMultiLine();
    try {
        unsigned long k = 0;
        while (k < n) {
            current->InsertLast(*piece->GetElm(k), -1.0f);
            // At least one vertex must follow the bridge, so the last piece has two or more.
            // Joining 3 and 3 vertices gives 8, with the bridge at k = 2: the pieces are 0 to 2, 2
            // to 5 and 5 to 7, sharing their end vertices.
            if (k + 4 <= n - 1 && IsBridge(*piece, k, h2)) {
                pieces.RecordNewElm_I(current);
                // The table owns the piece now; without the reset the handler would delete it a
                // second time if a later step throws.
                current = nullptr;
                auto* bridge = new GMultiLine();
                pieces.RecordNewElm_I(bridge);
                bridge->InsertLast(*piece->GetElm(k), -1.0f);
                // For height 0 the raised vertices are dropped and the bridge becomes a straight
                // link between the two ends.
                if (height != 0.0f) {
                    bridge->InsertLast(*piece->GetElm(k + 1), -1.0f);
                    bridge->InsertLast(*piece->GetElm(k + 2), -1.0f);
                }
                bridge->InsertLast(*piece->GetElm(k + 3), -1.0f);
                current = new GMultiLine();
                k += 3;
            } else {
                ++k;
            }
        }
        pieces.RecordNewElm_I(current);
    } catch (...) {
        delete current;
        throw;
    }
    pieces.RemoveElm(0ul, 1);
    delete piece;
}

}  // namespace

// Joins the open pieces two at a time, nearest ends first, until one is left. Mode 1 returns the
// perimeter of the surviving piece, mode 2 cuts the bridges out again as pieces of their own;
// every mode but 1 returns 0. The table is changed in place, and pieces joined or discarded are
// deleted.
float GMultiLine::SectionGroupLength(TableSimpleOf<GMultiLine>& pieces, short mode, float height,
                                     const GVector3* dir, TableSimpleOf<GTriangle1>* triangles)
{
    for (;;) {
        const unsigned long n = pieces.m_Count;
        if (n == 0)
            return 0.0f;
        if (n == 1) {
            if (mode == 1)
                return static_cast<float>(pieces[0]->GetPerimeter());
            if (mode == 2)
                SplitBridges(pieces, height);
            return 0.0f;
        }
        // A closed piece at either end is kept aside while the rest is
        // assembled; in mode 1 the longer of the two survives.
        const bool lastClosed = pieces[n - 1]->IsClosed();
        if (lastClosed || pieces[0]->IsClosed()) {
            const unsigned long at = lastClosed ? n - 1 : 0;
            GMultiLine* closed = pieces[at];
            pieces.RemoveElm(at, 1);
            float rest;
            try {
                rest = SectionGroupLength(pieces, mode, height, dir, triangles);
            } catch (...) {
                // While out of the table the closed piece has no other owner, so it goes back
                // before the exception leaves.
                pieces.RecordNewElm_I(closed);
                throw;
            }
            if (mode != 1) {
                pieces.RecordNewElm_I(closed);
                return 0.0f;
            }
            const float perimeter = static_cast<float>(closed->GetPerimeter());
            // A tie keeps the closed piece in both cases.
            const bool closedWins = lastClosed ? perimeter >= rest : !(rest > perimeter);
            if (!closedWins) {
                delete closed;
                return rest;
            }
            for (unsigned long i = 0; i < pieces.m_Count; ++i)
                delete pieces[i];
            pieces.Clear();
            pieces.RecordNewElm_I(closed);
            return perimeter;
        }
        // Both ends open: join the two open pieces whose ends are nearest.
        double best = 1e300;
        unsigned long bp = 0, bq = 0;
        long bestCode = 0;
        for (unsigned long p = 0; p < n; ++p) {
            if (pieces[p]->IsClosed())
                continue;
            // Closed pieces can still sit between the two open ends of the table, so they are
            // skipped here.
            for (unsigned long q = p + 1; q < n; ++q) {
                if (pieces[q]->IsClosed())
                    continue;
                long code = 0;
                const double d = ClosestEnds(*pieces[p], *pieces[q], nullptr, &code);
                if (d < best) {
                    best = d;
                    bp = p;
                    bq = q;
                    bestCode = code;
                }
            }
        }
        // No pair had a usable end, as when the open pieces are empty.
        if (bestCode == 0)
            return 0.0f;
        // Since bp < bq, the swap never moves piece bp. The joined piece leaves the table before
        // JoinAtEnds deletes it.
        std::swap(pieces[bq], pieces[n - 1]);
        GMultiLine* last = pieces[n - 1];
        pieces.RemoveElm(n - 1, 1);
        const float h = mode == 2 && height == 0.0f ? 1.0f : height;
        pieces[bp]->JoinAtEnds(last, static_cast<unsigned>(bestCode), h, dir, triangles);
    }
}
