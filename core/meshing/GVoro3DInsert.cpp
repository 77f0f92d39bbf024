// Offering a point to the Delaunay cells: the spacing, deviation and shell
// rules, the location walk, and the insertion that replaces the cells whose
// circumsphere holds the point.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>

#include "core/meshing/GVoro3D.h"
#include "core/meshing/GVoroPoint.h"
#include "core/runtime/E_Exception.h"

namespace {
bool Finite(const GPointDouble& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// A face normal scaled so that its largest absolute component is 1.
GVector3 UnitMaxNormal(const GVector3& n)
{
    const double m = n.MaxAbsCoord();
    return m > 0.0 ? n / m : n;
}
}  // namespace

GVoroCell* GVoro3D::Walk(GVoroCell* cell, const GPointDouble& p, double r2, long& code, double& nearDist2,
                         long& nearFace)
{
    s_Walks.fetch_add(1, std::memory_order_relaxed);
    unsigned long steps = 0;
    while (cell && steps <= WalkStepLimit) {
        ++steps;
        // The next cell is one of the neighbours: their points' line is
        // asked for now, so that its miss overlaps this step's arithmetic.
#pragma GCC unroll 4
        for (const GVoroCell* nb : cell->m_Neighbour)
            if (nb)
                __builtin_prefetch(nb->m_Point);
        double m[4];
        GVector3 n[4];
        unsigned beyond = 0, on = 0;
        long best = -1;
        double bestD2 = 1e300;
#pragma GCC unroll 4
        for (long f = 0; f < 4; ++f) {
            n[f] = cell->FaceNormal(f);
            m[f] = (p - *cell->FacePoint(f, 0)) * n[f];
            if (m[f] > m_Context.nullThreshold) {
                beyond |= 1u << f;
                continue;
            }
            const double n2 = n[f].SquareNorm();
            const double d2 = n2 > 0.0 ? m[f] * m[f] / n2 : 0.0;
            if (d2 <= r2)
                on |= 1u << f;
            if (d2 < bestD2) {
                bestD2 = d2;
                best = f;
            }
        }
        if (!beyond) {
            s_Steps.fetch_add(steps, std::memory_order_relaxed);
            code = GVoroCell::CodeFromFaces(on);
            nearFace = best;
            nearDist2 = bestD2;
            return cell;
        }
        if (on) {
            for (long k = 0; k < 4; ++k)
                if ((*cell->m_Point[k] - p).SquareNorm() <= r2) {
                    s_Steps.fetch_add(steps, std::memory_order_relaxed);
                    code = GVoroCell::CodeOnPoint0 + k;
                    nearFace = best;
                    nearDist2 = 0.0;
                    return cell;
                }
        }
        long exit = -1;
        if ((beyond & (beyond - 1)) == 0) {
            exit = __builtin_ctz(beyond);
        } else {
            // The face through which the ray from the centroid to p leaves.
            GPointDouble g(0, 0, 0);
            for (const GVoroPoint* q : cell->m_Point)
                g += *q;
            g /= 4.0;
            const GVector3 d = p - g;
            double bestT = 1e300;
            for (long f = 0; f < 4; ++f) {
                if (!(beyond & (1u << f)))
                    continue;
                const double den = d * n[f];
                if (den <= 0.0)
                    continue;
                const double t = ((*cell->FacePoint(f, 0) - g) * n[f]) / den;
                if (exit < 0 || t < bestT) {
                    bestT = t;
                    exit = f;
                }
            }
            if (exit < 0)
                exit = __builtin_ctz(beyond);
        }
        cell = cell->m_Neighbour[exit];
    }
    s_Steps.fetch_add(steps, std::memory_order_relaxed);
    // Safety net: every cell in index order.
    s_Fallbacks.fetch_add(1, std::memory_order_relaxed);
    for (unsigned long i = 0; i < m_Cells.GetCount(); ++i) {
        GVoroCell* c = m_Cells[i];
        if (c->Contains(p, 1)) {
            code = c->Classify(p, r2, m_Context.nullThreshold, &nearFace, &nearDist2);
            return c;
        }
    }
    return nullptr;
}

GVoroCell* GVoro3D::Locate(const GPointDouble& p, double tolerance, double spacing2, long& code, double& nearDist2,
                           long& nearFace)
{
    code = GVoroCell::CodeOutside;
    nearDist2 = 1e300;
    nearFace = -1;
    if (!Finite(p))
        return nullptr;
    const double r2 = tolerance != 0.0 ? tolerance * tolerance : m_Context.accuracy * m_Context.accuracy;
    GVoroCell* start = m_Cells.GetCount() > 1 ? m_Cells[1] : m_Cells[0];
    if (GVoroPoint* q = m_Locator.Nearest(p)) {
        const double d2 = (*q - p).SquareNorm();
        if (d2 < r2 && q->m_Cell) {
            code = GVoroCell::CodeOnPoint0 + q->m_Cell->IndexOf(q);
            nearDist2 = 0.0;
            return q->m_Cell;
        }
        if (d2 < spacing2 && q->m_Cell) {
            code = GVoroCell::CodeNearPoint;
            return q->m_Cell;
        }
        // The locator's descent can end far from p (the refusals above keep
        // its answer); the last point inserted, the previous candidate's
        // neighbour as a rule, is often nearer.
        GVoroPoint* from = q;
        if (m_LastInserted && m_LastInserted->m_Cell &&
            (!q->m_Cell || (*m_LastInserted - p).SquareNorm() < d2))
            from = m_LastInserted;
        if (from->m_Cell)
            start = from->m_Cell;
    }
    if (!start)
        return nullptr;
    return Walk(start, p, r2, code, nearDist2, nearFace);
}

GVoroPoint* GVoro3D::FindNearPoint(GVoroCell* c, long depth, long from, const GPointDouble& p, double spacing2)
{
    if (depth <= 0 || !c)
        return nullptr;
    auto near = [&](GVoroPoint* q) { return !q->IsShell() && (*q - p).SquareNorm() < spacing2; };
    if (from < 0) {
        for (GVoroPoint* q : c->m_Point)
            if (near(q))
                return q;
    } else if (near(c->Opposite(from))) {
        return c->Opposite(from);
    }
    static const long order[4] = {0, 2, 3, 1};
    for (long f : order) {
        if (f == from || !c->m_Neighbour[f])
            continue;
        const GVector3 n = c->FaceNormal(f);
        const double n2 = n.SquareNorm();
        if (n2 <= 0.0)
            continue;
        const GVoroPoint* a = c->FacePoint(f, 0);
        const double m = (p - *a) * n;
        if (m <= 0.0 || m * m / n2 >= spacing2)
            continue;
        GVoroCell* nb = c->m_Neighbour[f];
        const long g = c->m_NbFace[f];
        GVoroPoint* q = nb->Opposite(g);
        if (near(q))
            return q;
        // Recurse when the foot of p on the face plane lies inside the face.
        const GPointDouble foot = p + n * (-m / n2);
        bool inside = true;
        for (long k = 0; k < 3 && inside; ++k) {
            const GVoroPoint* e0 = c->FacePoint(f, k);
            const GVoroPoint* e1 = c->FacePoint(f, (k + 1) % 3);
            if ((((*e1 - *e0) ^ (foot - *e0)) * n) < 0.0)
                inside = false;
        }
        if (inside)
            if (GVoroPoint* r = FindNearPoint(nb, depth - 1, g, p, spacing2))
                return r;
    }
    return nullptr;
}

long GVoro3D::OfferPoint(const GPointDouble& p, double minFace2, double tolerance, double spacing2)
{
    if (!Finite(p))
        return Refused;
    long code, nearFace;
    double nearD2;
    GVoroCell* cell = Locate(p, tolerance, spacing2, code, nearD2, nearFace);
    if (!cell)
        return Deferred;
    if (code > 14 || (code >= 1 && code <= 4))
        return Refused;
    bool farEnough = minFace2 == 0.0 || minFace2 <= nearD2;
    const bool onFace = code == 0 || (code >= 11 && code <= 14);
    bool nearShell = false;
    if (onFace && nearFace >= 0) {
        for (long k = 0; k < 3; ++k)
            nearShell = nearShell || cell->FacePoint(nearFace, k)->IsShell();
    } else {
        nearShell = cell->HasShellPoint();
    }
    if (nearShell && !farEnough)
        return Refused;
    bool skipNormal = false;
    if (spacing2 != 0.0) {
        if (FindNearPoint(cell, 999999, -1, p, spacing2)) {
            if (nearShell)
                return Refused;
            farEnough = false;
        } else if (nearShell && farEnough) {
            skipNormal = true;
        }
    }
    GVector3 faceNormal(0, 0, 0);
    const bool addNormal = !skipNormal && onFace && !nearShell && nearFace >= 0;
    if (addNormal) {
        faceNormal = UnitMaxNormal(cell->FaceNormal(nearFace));
        for (long k = 0; k < 3; ++k)
            cell->FacePoint(nearFace, k)->m_Normal.AddOriented(faceNormal);
    }
    if (!farEnough)
        return Refused;
    GVoroPoint* np = new GVoroPoint(p);
    if (addNormal)
        np->m_Normal = faceNormal;
    np->AddUse();  // held while inserting, so a failure cannot free it
    long failed;
    try {
        failed = InsertPoint(np, cell);
    } catch (...) {
        GVoroPoint::ReleaseUse(np);
        throw;
    }
    if (failed) {
        GVoroPoint::ReleaseUse(np);
        return Deferred;
    }
    m_Locator.Insert(np);
    m_LastInserted = np;
    GVoroPoint::ReleaseUse(np);
    return Inserted;
}

long GVoro3D::FindCavity(const GPointDouble& p, GVoroCell* start, std::vector<GVoroCell*>& cavity,
                         std::vector<FaceRecord>& boundary)
{
    cavity.clear();
    boundary.clear();
    start->m_Flags[0] |= GVoroCell::FlagCavity;
    cavity.push_back(start);
#pragma GCC unroll 4
    for (GVoroCell* nb : start->m_Neighbour)
        if (nb)
            __builtin_prefetch(nb);
    for (std::size_t head = 0; head < cavity.size(); ++head) {
        GVoroCell* c = cavity[head];
        // The four tests below each read a neighbour's first line, missing
        // the cache as a rule: they are asked for one cell ahead (the next
        // cell's links were asked for when it joined), so that their misses
        // overlap this cell's tests.
        if (head + 1 < cavity.size()) {
#pragma GCC unroll 4
            for (GVoroCell* nb : cavity[head + 1]->m_Neighbour)
                if (nb)
                    __builtin_prefetch(nb);
        }
#pragma GCC unroll 4
        for (long f = 0; f < 4; ++f) {
            GVoroCell* nb = c->m_Neighbour[f];
            if (nb && (nb->m_Flags[0] & GVoroCell::FlagCavity))
                continue;
            if (nb && nb->InSphere(p)) {
                nb->m_Flags[0] |= GVoroCell::FlagCavity;
                cavity.push_back(nb);
                // Its points and neighbours are read when its turn comes.
                __builtin_prefetch(nb->m_Point);
                continue;
            }
            boundary.push_back({c, f, nb, nb ? static_cast<long>(c->m_NbFace[f]) : -1});
            // Its links are rewritten when the new cells join it.
            if (nb)
                __builtin_prefetch(nb->m_Neighbour, 1);
        }
    }
    // A face found open from one side may have joined the cavity later.
    boundary.erase(std::remove_if(boundary.begin(), boundary.end(),
                                  [](const FaceRecord& r) {
                                      return r.outer && (r.outer->m_Flags[0] & GVoroCell::FlagCavity);
                                  }),
                   boundary.end());
    return static_cast<long>(boundary.size());
}

namespace {
// The buffers of one insertion, kept per thread: once they have grown to
// the usual cavity size an insertion allocates nothing.
struct InsertScratch {
    // An edge of a new cell's face through p, by the numbers its two other
    // points carry in this insertion (lower first), in the order the faces
    // were made.
    struct OpenEdge {
        int32_t lo;
        int32_t hi;
        GVoroCell* cell;
        long face;
    };
    // An edge met so far, in the list of its lower point (the surfaces of
    // more than Side points).
    struct EdgeKey {
        int32_t hi;
        int32_t state;  // as a cell of the small surfaces' table
        int32_t next;   // next edge of the same lower point, -1 at the end
    };
    // The surfaces of up to Side points (nearly all) find an edge's state
    // in a table by its two numbers. A cell belongs to the current
    // insertion when it is at least its base (so the table is never
    // cleared): base + i while the face of edges[i] waits for its partner,
    // base + the edge count once that face is paired.
    static constexpr int32_t Side = 64;
    std::vector<GVoroCell*> cavity;
    std::vector<GVoro3D::FaceRecord> boundary;
    std::vector<GVoroCell*> made;
    // Written by position (three a new cell), never shrunk: the first
    // entries belong to the current insertion.
    std::vector<OpenEdge> edges;
    std::vector<EdgeKey> keys;
    std::vector<int32_t> firstKey;  // by point number, -1: no edge yet
    std::vector<int32_t> table;  // Side x Side once the first insertion has run
    int32_t tableBase = 1;

    // Room for a cavity of the given number of boundary faces: at most
    // three edges and three points a face.
    void Reserve(std::size_t faces)
    {
        if (table.empty())
            table.assign(Side * Side, 0);
        if (edges.size() < 3 * faces) {
            edges.resize(3 * faces);
            keys.resize(3 * faces);
            firstKey.resize(3 * faces);
        }
    }

    // Joins the faces sharing an edge two by two, in the order they were
    // made (the first with the second, the third with the fourth); false
    // when an edge is left alone, that is when the cavity's surface is not
    // a closed sphere around the point. The surface's points are numbered
    // 0 to points - 1, so an edge's state is found by its two numbers
    // rather than by hashing.
    bool PairEdges(std::size_t count, int32_t points)
    {
        if (points > Side) {
            std::fill_n(firstKey.data(), points, -1);
            int32_t used = 0;
            return Pair(count, 0, [&](const OpenEdge& e) -> int32_t& {
                int32_t* link = &firstKey[static_cast<std::size_t>(e.lo)];
                while (*link >= 0) {
                    EdgeKey& key = keys[static_cast<std::size_t>(*link)];
                    if (key.hi == e.hi)
                        return key.state;
                    link = &key.next;
                }
                keys[static_cast<std::size_t>(used)] = {e.hi, -1, -1};
                *link = used;
                return keys[static_cast<std::size_t>(used++)].state;
            });
        }
        if (tableBase > INT32_MAX - 1 - static_cast<int32_t>(count)) {
            std::fill(table.begin(), table.end(), 0);
            tableBase = 1;
        }
        const int32_t base = tableBase;
        tableBase += static_cast<int32_t>(count) + 1;
        int32_t* cells = table.data();
        return Pair(count, base, [cells](const OpenEdge& e) -> int32_t& { return cells[e.lo * Side + e.hi]; });
    }

    // The pairing, with the state of an edge's cell from stateOf: below
    // base when the edge is new to this insertion.
    template <class StateOf>
    bool Pair(std::size_t count, int32_t base, StateOf stateOf)
    {
        const int32_t paired = base + static_cast<int32_t>(count);
        long waiting = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const OpenEdge& e = edges[i];
            int32_t& state = stateOf(e);
            if (state < base || state == paired) {
                state = base + static_cast<int32_t>(i);
                ++waiting;
            } else {
                // Each face of a new cell is in one edge only, so it is
                // linked once.
                const OpenEdge& first = edges[static_cast<std::size_t>(state - base)];
                e.cell->LinkFree(e.face, first.cell, first.face);
                state = paired;
                --waiting;
            }
        }
        return waiting == 0;
    }
};
// Held by pointer: the thread's static storage stays a pointer wide,
// whatever the scratch holds.
thread_local std::unique_ptr<InsertScratch> t_Scratch;

InsertScratch& ThreadScratch()
{
    if (!t_Scratch) {
        try {
            t_Scratch = std::make_unique<InsertScratch>();
        } catch (const std::bad_alloc&) {
            throw E_NotEnoughMemory();
        }
    }
    return *t_Scratch;
}
}  // namespace

int32_t GVoro3D::NextPointMarks(int32_t count)
{
    if (m_PointMark > INT32_MAX - count) {
        // Marks start again from 1: no point may keep an old one.
        for (unsigned long i = 0; i < m_Cells.GetCount(); ++i)
            for (GVoroPoint* q : m_Cells[i]->m_Point)
                q->m_WorkInt = 0;
        m_PointMark = 0;
    }
    const int32_t first = m_PointMark + 1;
    m_PointMark += count;
    return first;
}

long GVoro3D::InsertPoint(GVoroPoint* p, GVoroCell* located)
{
    InsertScratch& scratch = ThreadScratch();
    std::vector<GVoroCell*>& cavity = scratch.cavity;
    std::vector<FaceRecord>& boundary = scratch.boundary;
    FindCavity(*p, located, cavity, boundary);
    auto unmark = [&]() {
        for (GVoroCell* c : cavity)
            c->m_Flags[0] &= static_cast<unsigned char>(~GVoroCell::FlagCavity);
    };

    // New cells over every open face of the cavity, joined to p. The outer
    // cells are not touched until all of them are known to be sound.
    std::vector<GVoroCell*>& made = scratch.made;
    made.clear();
    try {
        scratch.Reserve(boundary.size());
    } catch (const std::bad_alloc&) {
        unmark();
        throw E_NotEnoughMemory();
    }
    InsertScratch::OpenEdge* edge = scratch.edges.data();
    // The points of the cavity's surface are numbered as the faces meet
    // them (p, in no cavity cell, is not on it).
    const int32_t mark = NextPointMarks(static_cast<int32_t>(3 * boundary.size()));
    int32_t points = 0;
    auto number = [&](GVoroPoint* q) {
        if (q->m_WorkInt < mark)
            q->m_WorkInt = mark + points++;
        return q->m_WorkInt - mark;
    };
    // The outer cells were never touched: dropping the new cells and giving
    // the points their old cells back restores the structure.
    auto cancel = [&]() {
        for (GVoroCell* c : made)
            ReleaseCell(c);
        for (GVoroCell* c : cavity)
            for (GVoroPoint* q : c->m_Point)
                q->m_Cell = c;
        unmark();
    };
    bool ok = true;
    // The cavity's points are read below for the first time in this
    // insertion: all asked for at once.
    for (const FaceRecord& r : boundary)
#pragma GCC unroll 3
        for (long k = 0; k < 3; ++k)
            __builtin_prefetch(r.cell->FacePoint(r.face, k));
    try {
        for (const FaceRecord& r : boundary) {
            GVoroPoint* a = r.cell->FacePoint(r.face, 0);
            GVoroPoint* b = r.cell->FacePoint(r.face, 1);
            GVoroPoint* c = r.cell->FacePoint(r.face, 2);
            // p must lie strictly on the inner side of the face, else the
            // new cell would be flat or inverted.
            const GVector3 e1 = *b - *a, e2 = *c - *a, e3 = *p - *a;
            const GVector3 n = e1 ^ e2;
            const double m = e3 * n;
            if (!(m < 0.0) || m * m <= 1e-26 * n.SquareNorm() * e3.SquareNorm()) {
                ok = false;
                break;
            }
            GVoroCell* cell = NewCell();
            made.push_back(cell);
            if (cell->SetPointsOnly(a, b, c, p, e1, e2, e3, n, m, true) != 0 || cell->m_Point[1] != b) {
                ok = false;
                break;
            }
            // Spheres four at a time, beside the cells' misses that their
            // arithmetic hides (a cancelled insertion drops them).
            if ((made.size() & 3) == 0)
                GVoroCell::SetSpheres4(&made[made.size() - 4]);
            // The points are a, b, c, p in that order (b was not swapped),
            // so faces 1, 2, 3 hold p and the edges b-c, c-a, a-b.
            const int32_t na = number(a), nb = number(b), nc = number(c);
            *edge++ = {std::min(nb, nc), std::max(nb, nc), cell, 1};
            *edge++ = {std::min(nc, na), std::max(nc, na), cell, 2};
            *edge++ = {std::min(na, nb), std::max(na, nb), cell, 3};
        }
        if (ok)
            ok = scratch.PairEdges(static_cast<std::size_t>(edge - scratch.edges.data()), points);
        if (ok) {
            // Every point of the cavity must stay on its surface: a point
            // left inside (rounding) would lose all its cells. The points
            // on it carry this insertion's numbers.
            for (GVoroCell* cv : cavity)
#pragma GCC unroll 4
                for (GVoroPoint* q : cv->m_Point)
                    if (q->m_WorkInt < mark)
                        ok = false;
        }
    } catch (const E_NotEnoughMemory&) {
        cancel();
        throw;
    }
    if (!ok) {
        cancel();
        return 1;
    }
    const std::size_t left = made.size() & 3;
    if (left >= 2)
        GVoroCell::SetSpheres(made[made.size() - left], made[made.size() - left + 1]);
    if (left & 1)
        made.back()->SetSphere();
    // Join the new cells to the outer cells, then drop the cavity.
    for (std::size_t i = 0; i < boundary.size(); ++i) {
        const FaceRecord& r = boundary[i];
        if (!r.outer)
            continue;
        r.outer->m_Neighbour[r.outerFace] = nullptr;
        made[i]->LinkFree(0, r.outer, r.outerFace);
    }
    // Every outer cell now links to a new cell, so no cell outside the
    // cavity points into it: the cavity's links go without reading the
    // cells they lead to.
    for (GVoroCell* c : cavity)
        std::fill(std::begin(c->m_Neighbour), std::end(c->m_Neighbour), nullptr);
    for (GVoroCell* c : cavity) {
        c->m_Flags[0] = 0;
        ReleaseReplacedCell(c);
    }
    // Each point of the new cells keeps the one of smallest circumsphere
    // as its cell (SetPoints gave it the last one made): the location walks
    // start from the cell of a stored point, and a compact cell next to it
    // leads to a point nearby in fewer steps than one reaching across the
    // structure (a fifth of the torus's walks took more than 32 steps from
    // the last cell made).
    for (GVoroCell* c : made)
#pragma GCC unroll 4
        for (GVoroPoint* q : c->m_Point)
            if (c->m_Radius2 < q->m_Cell->m_Radius2)
                q->m_Cell = c;
    return 0;
}
