// Sections of a mesh by level surfaces of a scalar field (parallel planes,
// coaxial cylinders, half-planes around an axis), and the view silhouette.
// One engine: the field is evaluated at every vertex, every triangle is filed
// under the levels its values span, and each level's crossing segments are
// chained through the neighbour links into polylines.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VtnParallelSlices.h"

namespace {

constexpr double TwoPi = 6.283185307179586;
// Run cuts the level count to this before it allocates one triangle list per level, so a tiny step
// over a large mesh cannot ask for unbounded memory.
constexpr long MaxLevels = 100000;

// A scalar function of space whose equal-value surfaces are the sections. Plane uses normal,
// Cylinder uses the axis points a and b, Radial uses frame; the other members stay at their
// defaults or go unread.
struct Field {
    enum Kind { Plane, Cylinder, Radial } kind;
    GVector3 normal;
    GPointDouble a, b;
    Matrix3x4 frame;
    // A period of 0 marks a field that does not wrap, and the engine tests for it wherever angles
    // need separate treatment.
    double Period() const { return kind == Radial ? TwoPi : 0.0; }
    double operator()(const GPointDouble& p) const
    {
        switch (kind) {
        case Plane:
            return normal.x * p.x + normal.y * p.y + normal.z * p.z;
        case Cylinder:
            return std::sqrt(Util1::SquareDistPtInfLine(p, a, b));
        // The frame brings the axis onto local z, so the angle is read in local x and y. atan2
        // gives -pi to pi; negative angles gain a turn, so values run from 0 and the jump lies on
        // the starting half-plane.
        case Radial: {
            GPointDouble q = p;
            q *= frame;
            double t = std::atan2(q.y, q.x);
            if (t < 0.0)
                t += TwoPi;
            return t;
        }
        }
        return 0.0;
    }
};

// Picks the copy of an angle nearest to the level, so that differences and signs around it make
// sense across the jump. With level 0.1 and value 6.2 the gap of 6.1 exceeds half a turn, and the
// result is 6.2 - 6.283 = -0.083. One shift is enough while both lie within the same turn.
inline double TowardsLevel(double value, double level, double period)
{
    if (period > 0.0) {
        if (value - level > period * 0.5)
            return value - period;
        if (level - value > period * 0.5)
            return value + period;
    }
    return value;
}

// FileTriangle and Crossings share this test, so a corner that counts as lying on a level when
// triangles are filed is judged the same way when they are cut.
inline bool SameValue(double a, double b)
{
    return Cmp::EqualR(a, b) != 0;
}

// What becomes of each level's polylines: with an option above 0 they are
// assembled (GMultiLine::SectionGroupLength in mode option - 1); a plane
// section passes its normal.
struct PostProcess {
    long option;
    float tolerance;
    // Null for cylinders and half-planes. For planes it points into the caller's Field, which has
    // to outlive the engine.
    const GVector3* normal;
};

// Holds the mesh and the field by reference, so both must outlive it. Run fills m_Values first,
// then m_Levels through FileTriangle, then empties the levels one by one through ChainLevel.
class SectionEngine {
public:
    SectionEngine(const GPolyhedron& mesh, const Field& field, double levelTolerance, const PostProcess& post)
        : m_Mesh(mesh), m_Field(field), m_Period(field.Period()), m_Tolerance(static_cast<float>(levelTolerance)),
          m_Post(post)
    {
    }

    TableSimpleOf<GMultiLine>* Run(double first, long count, double step, long minClosed, long minOpen,
                                   Thermometer* progress);

private:
    // Where a level meets one triangle. Crossings sets exactly one of vertex and edge, and Next
    // relies on that to decide how to leave the triangle. Edge i joins corners i and (i + 1) % 3,
    // and m_Neighbour[i] is the triangle across it.
    struct Crossing {
        GPointDouble point;
        int vertex;  // corner index when the crossing is a vertex, else -1
        int edge;    // edge index when it lies inside an edge, else -1
    };

    double Value(const GTriangle1* t, int i, double level) const
    {
        return TowardsLevel(m_Values[t->m_Vertex[i]->m_Index], level, m_Period);
    }
    GPointDouble EdgeRoot(const GVertex1* a, const GVertex1* b, double level) const;
    int Crossings(GTriangle1* t, double level, Crossing out[2]);
    void FileTriangle(unsigned long index, double first, double step, long count);
    void ChainLevel(double level, TableSimpleOf<GMultiLine>& result, long minClosed, long minOpen);
    // From the side (vertex or edge) of t, the next triangle of the level.
    GTriangle1* Next(GTriangle1* t, const Crossing& side, double level);
    bool InSet(const GTriangle1* t) const { return t && m_InSet[t->m_Index]; }

    void Assemble(std::vector<GMultiLine*>& lines, std::vector<GTriangle1*>& starts) const;

    const GPolyhedron& m_Mesh;
    const Field& m_Field;
    double m_Period;
    float m_Tolerance;
    PostProcess m_Post;
    // Field value per vertex, written by table position and read by m_Index, so the two must agree
    // in the mesh.
    std::vector<double> m_Values;
    // Triangle indexes filed under each level. The last list is the one being traced, and Run
    // removes it afterwards.
    std::vector<std::vector<uint32_t>> m_Levels;
    // One flag per triangle: 1 while it is filed under the current level and not yet traced or
    // ruled out.
    std::vector<uint8_t> m_InSet;
};

// Finds the point of edge a-b where the field equals the level. Plain fields use interpolation
// steps, angles use halving. It throws when both ends lie strictly on the same side, since there
// is no root to search for.
GPointDouble SectionEngine::EdgeRoot(const GVertex1* a, const GVertex1* b, double level) const
{
    // Both triangles of an edge must compute the very same point.
    if (b->IsLessR(*a))
        std::swap(a, b);
    GPointDouble A = *a, B = *b;
    double fa = TowardsLevel(m_Values[a->m_Index], level, m_Period);
    double fb = TowardsLevel(m_Values[b->m_Index], level, m_Period);
    if ((fa - level > 0.0 && fb - level > 0.0) || (fa - level < 0.0 && fb - level < 0.0))
        throw E_ImpossibleOperation();
    // Without a tolerance of its own the search stops at the rounding of
    // the field's values: the secant steps can otherwise end with both
    // ends on one side, a hair's breadth from the level.
    const double tol = m_Period > 0.0 ? static_cast<double>(1e-13f)
                                      : std::max(static_cast<double>(m_Tolerance),
                                                 1e-13 * (std::fabs(level) + std::fabs(fa) + std::fabs(fb)));
    GPointDouble X = A;
    for (int depth = 50; depth >= 0; --depth) {
        double s;
        if (m_Period > 0.0) {
            // An angle is far from linear along an edge that passes near the axis, so the interval
            // is simply halved, at most 51 times.
            s = 0.5;
        } else {
            if (std::fabs(fa - fb) < 1e-100) {
                // The ends have met: one side was checked at the start, so
                // this is the root (or the level lies along the edge).
                if (std::fabs(fa - level) <= tol || depth < 50)
                    return A;
                throw E_ImpossibleOperation();
            }
            // Fraction of the way from A to B at which a linear field would reach the level: with
            // fa = 2, fb = 6 and level 3, s = (2 - 3) / (2 - 6) = 0.25.
            s = (fa - level) / (fa - fb);
        }
        X = GPointDouble((1.0 - s) * A.x + s * B.x, (1.0 - s) * A.y + s * B.y, (1.0 - s) * A.z + s * B.z);
        // A plane's field is linear along the edge: the interpolation is its
        // root, and more steps only move it by the rounding.
        if (m_Field.kind == Field::Plane)
            return X;
        const double fx = TowardsLevel(m_Field(X), level, m_Period);
        if (std::fabs(fx - level) <= tol || depth == 0)
            return X;
        // A sign change between A and X, or a hit on either, puts the root in that part, so X
        // replaces B; otherwise it replaces A. The level thus stays between the two ends.
        if ((fa - level) * (fx - level) <= 0.0) {
            B = X;
            fb = fx;
        } else {
            A = X;
            fa = fx;
        }
    }
    return X;
}

// Collects up to two points where the level meets the triangle and returns their number; fewer
// than two means there is no segment to draw. It also changes m_InSet when an edge lies in the
// level, so calling it is not a pure query.
int SectionEngine::Crossings(GTriangle1* t, double level, Crossing out[2])
{
    int n = 0;
    for (int i = 0; i < 3 && n < 2; ++i) {
        const int j = (i + 1) % 3;
        const double vi = Value(t, i, level), vj = Value(t, j, level);
        // A corner on the level is recorded as a vertex, and the edges touching it are not solved,
        // or the same point would appear twice. For corner values 0, 2, -2 at level 0 the result
        // is corner 0 and a root inside edge 1.
        if (SameValue(vi, level)) {
            out[n++] = {*t->m_Vertex[i], i, -1};
            // An edge lying in the level is traced once.
            if (SameValue(vj, level) && t->m_Neighbour[i])
                m_InSet[t->m_Neighbour[i]->m_Index] = 0;
            continue;
        }
        if (n < 2 && !SameValue(vj, level) && (vi - level) * (vj - level) < 0.0)
            out[n++] = {EdgeRoot(t->m_Vertex[i], t->m_Vertex[j], level), -1, i};
    }
    if (n == 2 && m_Period > 0.0) {
        // A crossing that met the seam of the angle: re-solve between the two.
        const double v0 = TowardsLevel(m_Field(out[0].point), level, m_Period);
        const double v1 = TowardsLevel(m_Field(out[1].point), level, m_Period);
        const double h = m_Period * 0.5;
        if (std::fabs(std::fabs(v0 - level) - h) < 0.01 || std::fabs(std::fabs(v1 - level) - h) < 0.01) {
            const GPointDouble& p = out[0].point;
            const GPointDouble& q = out[1].point;
            const GPointDouble mid((p.x + q.x) * 0.5, (p.y + q.y) * 0.5, (p.z + q.z) * 0.5);
            Crossing& farther = std::fabs(v0 - level) > std::fabs(v1 - level) ? out[0] : out[1];
            farther.point = mid;
        }
    }
    return n;
}

// Adds the triangle to the list of each level its corner values span, so ChainLevel only visits
// triangles that can matter. A triangle enters a given level's list at most once, with indexes
// limited to 0 through count - 1.
void SectionEngine::FileTriangle(unsigned long index, double first, double step, long count)
{
    const GTriangle1* t = m_Mesh.m_Triangles.GetAt(index);
    double v[3];
    for (int i = 0; i < 3; ++i)
        v[i] = m_Values[t->m_Vertex[i]->m_Index];
    double lo = std::min({v[0], v[1], v[2]}), hi = std::max({v[0], v[1], v[2]});
    const double eps = Util1::RelativeAccuracyGet();
    auto fileRange = [&](double mn, double mx) {
        const double u = (mn - first) / step, w = (mx - first) / step;
        // The first level at or above the minimum and the last at or below the maximum: with first
        // 0, step 1 and values from 0.5 to 2.5, a = 1 and b = 2. The two tests below take in a
        // level that rounding pushed just outside.
        long a = static_cast<long>(std::ceil(u)), b = static_cast<long>(std::floor(w));
        if (std::fabs(static_cast<double>(a - 1) - u) <= eps * (1.0 + std::fabs(u)))
            --a;
        if (std::fabs(static_cast<double>(b + 1) - w) <= eps * (1.0 + std::fabs(w)))
            ++b;
        const double la = first + a * step, lb = first + b * step;
        const bool strictlyInside = la > mn && !SameValue(la, mn) && lb < mx && !SameValue(lb, mx);
        if (!strictlyInside) {
            // A triangle with one value throughout lies in the level surface itself and has no
            // crossing line of its own; the adjoining triangles that leave the surface supply the
            // edges.
            if (SameValue(mn, mx))
                return;
            // An extreme reached by one corner only means the level touches the triangle at a
            // point, so that level is dropped. When two corners share it, a whole edge lies in the
            // level and the triangle stays. Values 0, 1, 2 with step 1 keep only level 1; values
            // 0, 0, 2 keep levels 0 and 1.
            auto single = [&](double extreme) {
                int n = 0;
                for (double x : v)
                    n += SameValue(x, extreme) ? 1 : 0;
                return n == 1;
            };
            if (SameValue(la, mn) && single(mn))
                ++a;
            if (SameValue(lb, mx) && single(mx))
                --b;
        }
        a = std::max(a, 0l);
        b = std::min(b, count - 1);
        for (long k = a; k <= b; ++k)
            m_Levels[k].push_back(static_cast<uint32_t>(index));
    };
    // Without a wrap the plain range of values is right. Angles more than half a turn apart mean
    // that the triangle is reached the short way, across the jump at zero.
    if (m_Period == 0.0 || hi - lo <= m_Period * 0.5) {
        fileRange(lo, hi);
        return;
    }
    auto wrap = [&](double d) {
        while (d > m_Period * 0.5)
            d -= m_Period;
        while (d <= -m_Period * 0.5)
            d += m_Period;
        return d;
    };
    // Signed short-way turns from corner to corner. If all three go the same way, the triangle
    // encircles the axis and meets every half-plane: angles 0, 2.1, 4.2 give about +2.1 three
    // times.
    const double d01 = wrap(v[1] - v[0]), d12 = wrap(v[2] - v[1]), d20 = wrap(v[0] - v[2]);
    if ((d01 > 0 && d12 > 0 && d20 > 0) || (d01 < 0 && d12 < 0 && d20 < 0)) {
        for (long k = 0; k < count; ++k)
            m_Levels[k].push_back(static_cast<uint32_t>(index));
        return;
    }
    // Wraps across the seam: the low values belong after the high ones.
    double top = -1e300, bottom = 1e300;
    for (double x : v) {
        if (x < m_Period * 0.5)
            top = std::max(top, x);
        else
            bottom = std::min(bottom, x);
    }
    // Levels from 0 up to top, then from bottom to the end. Angles 0.3, 6.0 and 6.1 with step 0.25
    // and 25 levels give levels 0 and 1, then level 24. Starting c no lower than b + 1 prevents
    // filing a level twice.
    const long a = 0, b = std::min(count - 1, static_cast<long>(std::floor((top - first) / step)));
    for (long k = a; k <= b; ++k)
        m_Levels[k].push_back(static_cast<uint32_t>(index));
    const long c = std::max(b + 1, static_cast<long>(std::ceil((bottom - first) / step)));
    for (long k = c; k < count; ++k)
        m_Levels[k].push_back(static_cast<uint32_t>(index));
}

// Returns null where the chain ends, either at a free border or because what lies beyond is not in
// the set or was already traced.
GTriangle1* SectionEngine::Next(GTriangle1* t, const Crossing& side, double level)
{
    if (side.edge >= 0) {
        GTriangle1* n = t->m_Neighbour[side.edge];
        return InSet(n) ? n : nullptr;
    }
    if (side.vertex < 0)
        return nullptr;
    // Through a corner the level may continue in any triangle around it, not just an edge
    // neighbour, so the whole fan is searched for one that it really cuts.
    const GVertex1* v = t->m_Vertex[side.vertex];
    TableSimpleOf<GTriangle1> fan;
    t->TriangleAroundVertex(v, fan, false, 0);
    for (unsigned long k = 0; k < fan.m_Count; ++k) {
        GTriangle1* n = fan.GetAt(k);
        if (!InSet(n))
            continue;
        Crossing c[2];
        if (Crossings(n, level, c) == 2)
            return n;
        // Only touches the level at the vertex: nothing to trace there.
        m_InSet[n->m_Index] = 0;
    }
    return nullptr;
}

// Traces the level whose triangles are in the last list of m_Levels; the level passed must be the
// one belonging to that list. New polylines reach result only at the end, after everything that
// can fail in tracing and assembly.
void SectionEngine::ChainLevel(double level, TableSimpleOf<GMultiLine>& result, long minClosed, long minOpen)
{
    std::vector<uint32_t>& set = m_Levels.back();
    for (uint32_t idx : set)
        m_InSet[idx] = 1;
    std::vector<GMultiLine*> lines;
    std::vector<GTriangle1*> starts;
    // Takes ownership of the line: it is either deleted for having too few points or stored. A
    // start triangle is stored alongside it, so lines and starts stay parallel for Assemble.
    auto keep = [&](GMultiLine* line, GTriangle1* start) {
        const unsigned long n = line->GetNumber();
        const bool closed = line->IsClosed() != 0;
        if (n < 2 || (!closed && static_cast<long>(n) < minOpen) || (closed && static_cast<long>(n) < minClosed)) {
            delete line;
        } else {
            lines.push_back(line);
            starts.push_back(start);
        }
    };
    try {
        for (uint32_t startIndex : set) {
            if (!m_InSet[startIndex])
                continue;
            GTriangle1* start = m_Mesh.m_Triangles.GetAt(startIndex);
            auto line = std::make_unique<GMultiLine>();
            Crossing startEntry{};
            bool haveStart = false;
            // Forward, then once backwards from the start across its entry.
            for (int pass = 0; pass < 2 && !line->IsClosed(); ++pass) {
                GTriangle1* t = start;
                const GPointDouble* cameFrom = nullptr;
                GPointDouble previous;
                if (pass == 1) {
                    if (!haveStart)
                        break;
                    // The start triangle's flag is already cleared, so the search cannot return it
                    // and moves to the other side of its entry point.
                    t = Next(start, startEntry, level);
                    previous = startEntry.point;
                    cameFrom = &previous;
                }
                while (t && !line->IsClosed()) {
                    // Cleared before the triangle is cut and left, so the walk cannot enter it
                    // again. As each step uses up a flag, the loop must end even on a tangled
                    // mesh.
                    m_InSet[t->m_Index] = 0;
                    Crossing c[2];
                    if (Crossings(t, level, c) < 2)
                        break;
                    // The crossing we arrived through is the entry.
                    if (cameFrom && GPointDouble::DistSquare(c[1].point, *cameFrom) <
                                        GPointDouble::DistSquare(c[0].point, *cameFrom))
                        std::swap(c[0], c[1]);
                    if (!haveStart) {
                        startEntry = c[0];
                        haveStart = true;
                    }
                    line->Insert(c[0].point, c[1].point, 0.0f);
                    previous = c[1].point;
                    cameFrom = &previous;
                    t = Next(t, c[1], level);
                }
            }
            keep(line.release(), start);
        }
        Assemble(lines, starts);
    } catch (...) {
        for (GMultiLine* l : lines)
            delete l;
        throw;
    }
    // The flags are shared by all levels, so none may remain set when the next list is marked.
    for (uint32_t idx : set)
        m_InSet[idx] = 0;
    for (GMultiLine* l : lines)
        result.RecordNewElm_I(l);
}

// Lets SectionGroupLength join the level's pieces, and does nothing for option 0 or below. The
// number of lines may change, so starts no longer matches them afterwards.
void SectionEngine::Assemble(std::vector<GMultiLine*>& lines, std::vector<GTriangle1*>& starts) const
{
    if (m_Post.option <= 0 || lines.empty())
        return;
    TableSimpleOf<GMultiLine> pieces;
    TableSimpleOf<GTriangle1> triangles;
    for (GMultiLine* l : lines)
        pieces.RecordNewElm_I(l);
    for (GTriangle1* t : starts)
        triangles.RecordNewElm_I(t);
    try {
        GMultiLine::SectionGroupLength(pieces, static_cast<short>(m_Post.option - 1), m_Post.tolerance, m_Post.normal,
                                       &triangles);
    } catch (...) {
        // The table owns what is left of the pieces, joined or not.
        lines.clear();
        for (unsigned long i = 0; i < pieces.m_Count; ++i)
            lines.push_back(pieces.GetAt(i));
        throw;
    }
    // Joining can remove or replace pieces, so the old pointers are dropped and the list is
    // rebuilt from the table.
    lines.clear();
    for (unsigned long i = 0; i < pieces.m_Count; ++i)
        lines.push_back(pieces.GetAt(i));
}

// Evaluates the field, narrows the levels to those the mesh can reach, files the triangles and
// traces level by level. The caller owns the returned table and its polylines; null means nothing
// was found.
TableSimpleOf<GMultiLine>* SectionEngine::Run(double first, long count, double step, long minClosed, long minOpen,
                                              Thermometer* progress)
{
    const unsigned long nv = m_Mesh.m_Vertices.GetCount();
    const unsigned long nt = m_Mesh.m_Triangles.GetCount();
    // A zero step would be a divisor below, so it is taken as a request for the single level at
    // first.
    if (step == 0.0) {
        step = 1.0;
        count = 1;
    }
    m_Values.resize(nv);
    double mn = 1e300, mx = -1e300;
    for (unsigned long i = 0; i < nv; ++i) {
        const double f = m_Field(*m_Mesh.m_Vertices.GetAt(i));
        m_Values[i] = f;
        mn = std::min(mn, f);
        mx = std::max(mx, f);
    }
    if (nv == 0 || nt == 0)
        return nullptr;
    // Only a field without wrap has a true minimum and maximum to clip against. lo and hi are the
    // numbers of the steps from first at or below each of them.
    if (m_Period == 0.0) {
        const double g = first, h = step;
        const double lo = std::floor((mn - g) / h), hi = std::floor((mx - g) / h);
        // Sets the start to the lowest level inside the range and the count to all levels from
        // there up. For values 2.5 to 6.2 with first 0 and step 1, lo = 2 and hi = 6, giving first
        // 3 and count 4. A level that matches the minimum within the tolerance is included.
        auto fromMinimum = [&](double& f, long& c) {
            if (Cmp::EqualA(mn, g + lo * h, m_Tolerance)) {
                f = g + lo * h;
                c = static_cast<long>(hi - lo + 1);
                return true;
            }
            f = g + (lo + 1) * h;
            c = static_cast<long>(hi - lo);
            return false;
        };
        if (count == 1) {
            if (!(lo <= 0 && hi >= 0))
                return nullptr;
        } else if (count < 0) {
            fromMinimum(first, count);
        } else if (lo < 0) {
            count = std::min(static_cast<long>(hi) + 1, count);
        } else {
            long c = 0;
            const bool onMinimum = fromMinimum(first, c);
            count = std::min(c, onMinimum ? count : count - 1);
        }
        if (count <= 0)
            return nullptr;
    } else if (count < 0) {
        return nullptr;
    }
    count = std::min(count, MaxLevels);

    ThermProgress steps(progress, VtnString("Calculating Lines..."), static_cast<unsigned int>(count));
    m_Levels.assign(static_cast<size_t>(count), {});
    for (unsigned long i = 0; i < nt; ++i)
        FileTriangle(i, first, step, count);
    m_InSet.assign(nt, 0);
    auto result = std::make_unique<TableSimpleOf<GMultiLine>>();
    try {
        // Chain the last level first so each level's set is freed as soon as
        // it is traced; the polylines are then put back in level order.
        std::vector<std::vector<GMultiLine*>> perLevel(static_cast<size_t>(count));
        for (long k = count - 1; k >= 0; --k) {
            TableSimpleOf<GMultiLine> lines;
            ChainLevel(first + k * step, lines, minClosed, minOpen);
            for (unsigned long i = 0; i < lines.m_Count; ++i)
                perLevel[k].push_back(lines.GetAt(i));
            // ChainLevel reads the last list, so removing it here is also what moves the next call
            // on to level k - 1.
            m_Levels.pop_back();
            steps.Progress(static_cast<double>(count - k), 1);
        }
        // Each polyline starts where the one before it did and runs the same way.
        GMultiLine* before = nullptr;
        for (auto& level : perLevel) {
            for (GMultiLine*& l : level) {
                result->RecordNewElm_I(l);
                // The result table holds the polyline from here on, and its clean-up below covers
                // it.
                l = nullptr;
                GMultiLine* added = result->GetAt(result->m_Count - 1);
                if (before)
                    added->AlignStartTo(*before);
                if (m_Post.normal)
                    added->CacheNormal(*m_Post.normal);
                before = added;
            }
        }
    } catch (...) {
        for (unsigned long i = 0; i < result->m_Count; ++i)
            delete result->GetAt(i);
        throw;
    }
    if (result->m_Count == 0)
        return nullptr;
    return result.release();
}

// Turns any exception into null, so for the callers a failed section and an empty one look the
// same.
TableSimpleOf<GMultiLine>* RunSection(const GPolyhedron& mesh, const Field& field, double first, long count,
                                      double step, long minClosed, long minOpen, Thermometer* progress,
                                      double levelTolerance, const PostProcess& post)
{
    try {
        SectionEngine engine(mesh, field, levelTolerance, post);
        return engine.Run(first, count, step, minClosed, minOpen, progress);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

TableSimpleOf<GMultiLine>* GPolyhedron::SectionPlane(GVector3 normal, const GPointDouble& first, long count,
                                                     double step, long minClosed, long minOpen, long option,
                                                     float optionTolerance, Thermometer* progress,
                                                     double levelTolerance) const
{
    if (normal.SquareNorm() == 0.0)
        return nullptr;
    // With a unit normal the field measures distance along it, so step is a real spacing between
    // planes.
    normal.SetNormed();
    // The engine counts levels upwards. Reversing the normal negates the field as well, so the
    // planes stay the same and keep their order: z = 5, 4, 3 with step -1 become the values -5,
    // -4, -3 with step 1.
    if (step < 0.0) {
        step = -step;
        normal = normal * -1.0;
    }
    Field field{Field::Plane, normal, {}, {}, {}};
    return RunSection(*this, field, field(first), count, step, minClosed, minOpen, progress, levelTolerance,
                      PostProcess{option, optionTolerance, &field.normal});
}

TableSimpleOf<GMultiLine>* GPolyhedron::SectionCylindric(const GPointDouble& axis1, const GPointDouble& axis2,
                                                         const GPointDouble& first, long count, double step,
                                                         long minClosed, long minOpen, long option,
                                                         float optionTolerance, Thermometer* progress,
                                                         double levelTolerance) const
{
    // The field is the distance from the axis, so the first level is the radius through first and
    // step is the growth in radius.
    Field field{Field::Cylinder, {}, axis1, axis2, {}};
    return RunSection(*this, field, field(first), count, step, minClosed, minOpen, progress, levelTolerance,
                      PostProcess{option, optionTolerance, nullptr});
}

TableSimpleOf<GMultiLine>* GPolyhedron::SectionRadial(const GPointDouble& axis1, const GPointDouble& axis2,
                                                      const GPointDouble* first, long count, double totalAngle,
                                                      long minClosed, long minOpen, long option,
                                                      float optionTolerance, Thermometer* progress,
                                                      double levelTolerance) const
{
    Field field{Field::Radial, {}, axis1, axis2, {}};
    GVector3 z = axis2 - axis1;
    if (z.SquareNorm() == 0.0)
        return nullptr;
    z.SetNormed();
    // x: towards the first point, or any direction across the axis.
    GVector3 x;
    if (first) {
        const GVector3 w = *first - axis1;
        // Removing the part of w along the axis leaves the direction square to it, which becomes
        // angle zero.
        x = w - z * (w * z);
    }
    // No first point, or one on the axis, gives no direction. The coordinate axis least parallel
    // to z is used instead, as its part across z is the longest; for z = (0, 0, 1) that is (1, 0,
    // 0).
    if (x.SquareNorm() < 1e-24) {
        const GVector3 axes[3] = {GVector3(1, 0, 0), GVector3(0, 1, 0), GVector3(0, 0, 1)};
        const GVector3* pick = &axes[0];
        for (const GVector3& a : axes)
            if (std::fabs(a * z) < std::fabs(*pick * z))
                pick = &a;
        x = *pick - z * (*pick * z);
    }
    x.SetNormed();
    const GVector3 y = z ^ x;
    Matrix3x4& m = field.frame;
    // The rows are the local axes and the translation is minus axis1 seen along them, so the frame
    // sends axis1 to the origin and the axis onto local z.
    m.R.m00 = x.x, m.R.m01 = x.y, m.R.m02 = x.z;
    m.R.m10 = y.x, m.R.m11 = y.y, m.R.m12 = y.z;
    m.R.m20 = z.x, m.R.m21 = z.y, m.R.m22 = z.z;
    m.t = GVector3(-(x * GVector3(axis1.x, axis1.y, axis1.z)), -(y * GVector3(axis1.x, axis1.y, axis1.z)),
                   -(z * GVector3(axis1.x, axis1.y, axis1.z)));
    double step = 0.0;
    // In a full turn the last half-plane must not fall on the first, so the angle is divided by
    // count: four give steps of 90 degrees. A partial angle includes both ends: three over 180
    // degrees lie at 0, 90 and 180. A single one keeps step 0, which Run accepts.
    if (count > 1)
        step = Cmp::EqualR(totalAngle, TwoPi) ? totalAngle / count : totalAngle / (count - 1);
    return RunSection(*this, field, 0.0, count, step, minClosed, minOpen, progress, levelTolerance,
                      PostProcess{option, optionTolerance, nullptr});
}

// Chains the mesh edges that separate triangles facing the direction from the rest. Mode 2 returns
// these chains; other modes return their outer envelope together with the free borders. Null is
// returned only on an exception, whose message goes to error; an empty outcome is an empty table.
TableSimpleOf<GMultiLine>* GPolyhedron::ContourView(const GVector3& direction, float angle, long minClosed,
                                                    long minOpen, long mode, Thermometer* progress, char* error) const
{
    try {
        GVector3 d = direction;
        if (d.SquareNorm() == 0.0)
            throw E_ImpossibleOperation();
        d.SetNormed();
        const double s = static_cast<float>(std::sin(angle));
        const unsigned long nt = m_Triangles.GetCount(), nv = m_Vertices.GetCount();
        // Which side each triangle faces, then which of its edges part the
        // two sides, on the workers (each entry read from the mesh alone);
        // the few edges found are linked here in table order.
        std::vector<uint8_t> front(nt), parting(nt);
        VtnParallelSlices(nt, [&](std::size_t a, std::size_t b) {
            for (std::size_t i = a; i < b; ++i) {
                GVector3 n = m_Triangles.GetAt(i)->GetNormal(0);
                const double len = std::sqrt(n.SquareNorm());
                // Facing means that the normal makes more than the given angle with the plane
                // across d; for angle 0, a positive dot product. Edge-on triangles and those
                // without area count as 2.
                front[i] = len > 0.0 && (n * d) / len > s ? 1 : 2;
            }
        });
        // A separate pass, since it reads the sides of neighbours that another slice may have
        // computed. Free edges have no neighbour and are never marked.
        VtnParallelSlices(nt, [&](std::size_t a, std::size_t b) {
            for (std::size_t i = a; i < b; ++i) {
                const GTriangle1* t = m_Triangles.GetAt(i);
                uint8_t edges = 0;
                for (int e = 0; e < 3; ++e) {
                    const GTriangle1* n = t->m_Neighbour[e];
                    if (n && front[n->m_Index] != front[i])
                        edges |= static_cast<uint8_t>(1u << e);
                }
                parting[i] = edges;
            }
        });
        std::vector<std::vector<uint32_t>> links(nv);
        for (unsigned long i = 0; i < nt; ++i) {
            if (!parting[i])
                continue;
            const GTriangle1* t = m_Triangles.GetAt(i);
            for (int e = 0; e < 3; ++e) {
                if (!(parting[i] & (1u << e)))
                    continue;
                const uint32_t a = t->m_Vertex[e]->m_Index, b = t->m_Vertex[(e + 1) % 3]->m_Index;
                // Both triangles of a parting edge report it, so the search keeps each link
                // single. Links are stored at both ends, which unlink depends on.
                if (std::find(links[a].begin(), links[a].end(), b) == links[a].end())
                    links[a].push_back(b);
                if (std::find(links[b].begin(), links[b].end(), a) == links[b].end())
                    links[b].push_back(a);
            }
        }
        auto result = std::make_unique<TableSimpleOf<GMultiLine>>();
        // Removes an edge from both ends as it is walked, so it is used once. The two vertices
        // must be linked, because the search result is erased unchecked.
        auto unlink = [&](uint32_t a, uint32_t b) {
            links[a].erase(std::find(links[a].begin(), links[a].end(), b));
            links[b].erase(std::find(links[b].begin(), links[b].end(), a));
        };
        for (uint32_t w = 0; w < nv; ++w) {
            if (links[w].empty())
                continue;
            auto line = std::make_unique<GMultiLine>();
            line->InsertLast(GVertex(*m_Vertices.GetAt(w)), 0.0f);
            // The first round extends the line at its end from w; the second returns to w and
            // extends it at the front with whatever links remain there.
            for (int dir = 0; dir < 2; ++dir) {
                uint32_t c = w;
                while (!links[c].empty() && !line->IsClosed()) {
                    uint32_t next = links[c][0];
                    const unsigned long count = line->GetNumber();
                    // With three or more ways on, the straightest is taken. Coming from (0,0,0) to
                    // C = (1,0,0), q - C is (-1,0,0); a candidate at (2,0,0) scores 1 and one at
                    // (1,1,0) scores 0. On the second round the previous point is vertex 1, as the
                    // line grows at the front.
                    if (links[c].size() >= 3 && count >= 2) {
                        const GVertex* q = dir == 0 ? line->GetVertex(count - 2) : line->GetVertex(1);
                        const GPointDouble& C = *m_Vertices.GetAt(c);
                        double bestDot = -1e30;
                        for (uint32_t p : links[c]) {
                            GVector3 cp = C - *m_Vertices.GetAt(p);
                            if (cp.SquareNorm() > 0.0)
                                cp.SetNormed();
                            const double dot = cp * (*q - C);
                            if (dot > bestDot) {
                                bestDot = dot;
                                next = p;
                            }
                        }
                    }
                    unlink(c, next);
                    const GVertex v(*m_Vertices.GetAt(next));
                    if (dir == 0)
                        line->InsertLast(v, 0.0f);
                    else
                        line->InsertFirst(v, 0.0f);
                    c = next;
                }
            }
            const long n = static_cast<long>(line->GetNumber());
            // The length limits apply only in mode 2. Otherwise short chains are kept too, since
            // the envelope is built from all of them.
            if (mode != 2 || (line->IsClosed() ? n > minClosed : n >= minOpen))
                result->RecordNewElm_I(line.release());
        }
        if (mode == 2)
            return result.release();
        // The outer envelope of the silhouette and the free borders, the
        // mode telling whether it keeps the heights or lies in the plane
        // through the origin.
        std::unique_ptr<TableSimpleOf<GMultiLine>> borders(ContourPolyhedron());
        if (borders) {
            for (unsigned long i = 0; i < borders->m_Count; ++i)
                result->RecordNewElm_I(borders->GetAt(i));
            // The polylines now belong to result, so the table that brought them must let go of
            // them before it is destroyed.
            borders->Clear();
        }
        char own[E_Exception::MessageSize];
        TableSimpleOf<GMultiLine>* envelope = nullptr;
        if (result->m_Count > 0)
            envelope = GMultiLine::ContourExtern(*result, &d, nullptr, static_cast<short>(mode), progress, own);
        // The silhouette and border lines served only as input, and the envelope has to stand
        // without them.
        result->DeleteAll();
        return envelope ? envelope : new TableSimpleOf<GMultiLine>();
    } catch (...) {
        E_Exception::CatchToBuffer(error);
        return nullptr;
    }
}
