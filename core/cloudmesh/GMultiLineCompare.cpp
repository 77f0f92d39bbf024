// Deviations between two polylines, typically a measured contour (A) and
// its nominal counterpart (B): vertex against vertex, or by pairing every
// point of one with its nearest point on the other.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/cloud/GCloud.h"
#include "core/spatial/SelPrcSegPnt_3D.h"
#include "core/spatial/SelectHit.h"
#include "core/spatial/VoxBaseSegment3D.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/ColorValue.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointDoubleCol.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/Util1.h"

namespace {

// Marks a vertex without a deviation. Output recognises it by comparing with 1e37, so a real
// deviation has to stay below that.
constexpr float NoValue = 2e37f;

ColorValue Value(float v)
{
    ColorValue c;
    c.SetValue(v);
    return c;
}

GVector3 Unit(const GVector3& v)
{
    GVector3 u = v;
    if (u.SquareNorm() > 0.0)
        u.SetNormed();
    return u;
}

void SetDeviation(GMultiLine& l, unsigned long i, float value, const GVector3& dir)
{
    GVertex& v = *l.GetVertex(i);
    v.color = Value(value);
    l.VectorAttach(static_cast<unsigned>(i), dir);
}

void AddLabel(GCloud* cloud, const GPointDouble& p, float value)
{
    cloud->AddPointInMemory(GPointDoubleCol(p, Value(value)));
}

}  // namespace

// Pairs vertex i with vertex i, so both lines need the same number of vertices; otherwise the
// exception goes to the error buffer and the result is null. The returned line belongs to the
// caller. Labels added before a failure stay in the clouds.
GMultiLine* GMultiLine::CompareInspect(const GMultiLine& A, const GMultiLine& B, float tolerance, long carrier,
                                       Thermometer*, char* error, GCloud* cloud1, GCloud* cloud2)
{
    try {
        if (A.GetNumber() != B.GetNumber())
            throw E_ImpossibleOperation();
        const bool labels = cloud1 && cloud2;
        std::unique_ptr<GMultiLine> a(new GMultiLine(A)), b(new GMultiLine(B));
        const unsigned long n = a->GetNumber();
        // If the first vertex of a lies nearer the end of b than its start, the lines run in
        // opposite directions. The one that does not carry the result is reversed, so the result
        // keeps its carrier's order.
        if (n > 0 && GPointDouble::DistSquare(*a->GetVertex(0), *b->GetVertex(n - 1)) <
                         GPointDouble::DistSquare(*a->GetVertex(0), *b->GetVertex(0)))
            (carrier == 1 ? b : a)->Reverse();
        std::unique_ptr<GMultiLine> result(new GMultiLine(carrier == 1 ? *a : *b));
        for (unsigned long i = 0; i < n; ++i) {
            const GPointDouble& p = *a->GetVertex(i);
            const GPointDouble& q = *b->GetVertex(i);
            const float d = static_cast<float>(GPointDouble::Distance(p, q));
            // A tolerance of 0 accepts every pair. Otherwise the test is strict: with 0.5, a
            // distance of 0.5 gives no value.
            if (tolerance == 0.0f || d < tolerance) {
                SetDeviation(*result, i, d, Unit(p - q));
                if (labels) {
                    AddLabel(cloud1, p, 2.0f);
                    AddLabel(cloud2, q, d);
                }
            } else {
                result->VectorDetach(static_cast<unsigned>(i));
                result->GetVertex(i)->color = Value(NoValue);
                if (labels) {
                    AddLabel(cloud1, p, 3.0f);
                    AddLabel(cloud2, q, NoValue);
                }
            }
        }
        result->SetType(1, nullptr, nullptr);
        return result.release();
    } catch (...) {
        E_Exception::CatchToBuffer(error);
        return nullptr;
    }
}

namespace {

// One pairing of the full comparison: a point of B and its partner on A.
struct CurveMatch {
    long source = 0;   // index of the vertex of B it comes from
    GPointDouble onB;
    double tB = 0.0;
    GPointDouble onA;
    long segA = 0;
    double tA = 0.0;
    bool unmatched = false;
    double deviation = 0.0;
};

// A nearest point on A, with t running from 0 at the start of segment seg to 1 at its end. An
// inner vertex is normally given as the start of the segment after it, the last vertex as the end
// of the last segment. CoverGap and Cover rely on this to tell which vertices are already paired.
struct Foot {
    long seg;
    double t;
    GPointDouble p;
};

// Pairs curve B with curve A in steps that must run in order: Orient makes the curves run the same
// way, BuildList pairs the vertices of B, Cover adds the vertices of A passed over, Refine
// separates coincident points and applies the tolerance, and Output writes the line. m_List
// carries the pairings from step to step. The curves are held by reference and may be reversed, so
// the caller passes copies that outlive this object.
class CurveComparer {
public:
    // Similar compares squared distances, so its limit is squared too: a similarity of 0.1 gives
    // 0.81. Distances 1 and 0.95 then pass with a ratio of 0.9025, while 1 and 0.85 fail with
    // 0.7225.
    CurveComparer(GMultiLine& a, GMultiLine& b, float tolerance, long ignoreEdge, long carrier, float similarity)
        : m_A(a), m_B(b), m_Tol(tolerance), m_IgnoreEdge(ignoreEdge != 0), m_Carrier(carrier),
          m_Similar((1.0 - similarity) * (1.0 - similarity)), m_Acc(Util1::AbsoluteAccuracyGet())
    {
    }

    void Orient();
    void BuildList();
    void Cover();
    void Refine();
    GMultiLine* Output(GCloud* cloud1, GCloud* cloud2) const;

private:
    Foot NearestOnA(const GPointDouble& x) const;
    CurveMatch MatchOf(long source, const GPointDouble& onB) const;
    CurveMatch Unmatched(const GPointDouble& onA, long segA, const GPointDouble& onB, long source) const;
    bool Similar(double d1, double d2) const
    {
        const double lo = std::min(d1, d2), hi = std::max(d1, d2);
        return hi == 0.0 || lo / hi > m_Similar;
    }
    // Reverses the curve that does not carry the result. The index is dropped because its segment
    // numbers belong to A's old order; NearestOnA builds a new one when needed.
    void ReverseCarried()
    {
        (m_Carrier == 1 ? m_B : m_A).Reverse();
        m_Index.reset();
    }
    void CoverGap(const CurveMatch& from, const CurveMatch& to, std::vector<CurveMatch>& out) const;
    void SplitAtTolerance();
    GPointDouble Crossing(GPointDouble in, GPointDouble beyond) const;

    GMultiLine& m_A;
    GMultiLine& m_B;
    float m_Tol;
    bool m_IgnoreEdge;
    long m_Carrier;
    double m_Similar;
    double m_Acc;
    std::vector<CurveMatch> m_List;
    // Segment index of A, for long polylines; built on first use.
    mutable std::unique_ptr<VoxBaseSegment3D> m_Index;
};

// Above this many vertices the nearest segment of A comes from an index.
constexpr unsigned long IndexedVertexCount = 725;

Foot CurveComparer::NearestOnA(const GPointDouble& x) const
{
    const unsigned long nA = m_A.GetNumber();
    if (nA > IndexedVertexCount) {
        if (!m_Index)
            m_Index.reset(new VoxBaseSegment3D(m_A.GetPointRun(), 0));
        SelPrcSegPnt_3D proc(x);
        SelectHit best{nullptr, 0.0f};
        VoxOcUtil3D::Cell root;
        m_Index->RootCell(root);
        VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, &best);
        if (best.element) {
            const long k = static_cast<VoxBaseSegment3D::_Seg*>(best.element)->index;
            const GPointDouble& v0 = *m_A.GetVertex(k);
            const GPointDouble& v1 = *m_A.GetVertex(k + 1);
            const double len = GPointDouble::Distance(v0, v1);
            // Length of the projection of x on the segment, measured from v0; a segment without
            // length counts as its start.
            const double along = len > 0.0 ? ((x - v0) * (v1 - v0)) / len : 0.0;
            if (along <= m_Acc)
                return {k, 0.0, v0};
            // At its end a segment hands over to the next one as t = 0. With 800 vertices, k = 797
            // gives segment 798 at 0, while k = 798 is the last segment and gives t = 1.
            if (along >= len - m_Acc)
                return k + 2 < static_cast<long>(nA) ? Foot{k + 1, 0.0, v1} : Foot{k, 1.0, v1};
            return {k, along / len, v0 + (v1 - v0) * (along / len)};
        }
    }
    double d;
    GPointDouble proj;
    long s = m_A.GetClosestProjPoint(x, nullptr, 0.0, &d, &proj);
    const long segs = static_cast<long>(m_A.GetNumber()) - 1;
    if (segs < 1)
        return {0, 0.0, *m_A.GetVertex(0)};
    if (s >= segs)
        return {segs - 1, 1.0, proj};
    const GPointDouble& v = *m_A.GetVertex(s);
    const double len = GPointDouble::Distance(v, *m_A.GetVertex(s + 1));
    const double along = GPointDouble::Distance(v, proj);
    if (along <= m_Acc || len == 0.0)
        return {s, 0.0, proj};
    return {s, std::min(1.0, along / len), proj};
}

CurveMatch CurveComparer::MatchOf(long source, const GPointDouble& onB) const
{
    const Foot f = NearestOnA(onB);
    CurveMatch m;
    m.source = source;
    m.onB = onB;
    m.onA = f.p;
    m.segA = f.seg;
    m.tA = f.t;
    m.deviation = GPointDouble::Distance(onB, f.p);
    return m;
}

// Stands for a place on A without a partner. onB only fixes where it sits along B, tA stays 0 and
// the distance is not output as a value.
CurveMatch CurveComparer::Unmatched(const GPointDouble& onA, long segA, const GPointDouble& onB, long source) const
{
    CurveMatch m;
    m.source = source;
    m.onB = onB;
    m.onA = onA;
    m.segA = segA;
    m.unmatched = true;
    m.deviation = GPointDouble::Distance(onA, onB);
    return m;
}

void CurveComparer::Orient()
{
    const long nb = static_cast<long>(m_B.GetNumber());
    // A closed line repeats its first vertex at the end, where the foot would equal that of the
    // start; with 5 vertices the one at index 3 is taken.
    const long lastB = m_B.IsClosed() && nb > 1 ? nb - 2 : nb - 1;
    const Foot o = NearestOnA(*m_B.GetVertex(0));
    const Foot u = NearestOnA(*m_B.GetVertex(lastB));
    if (u.seg < o.seg || (u.seg == o.seg && u.t < o.t))
        ReverseCarried();
}

void CurveComparer::BuildList()
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        m_List.clear();
        long up = 0, down = 0;
        for (unsigned long i = 0; i < m_B.GetNumber(); ++i) {
            m_List.push_back(MatchOf(static_cast<long>(i), *m_B.GetVertex(i)));
            if (i > 0) {
                const long d = m_List[i].segA - m_List[i - 1].segA;
                up += d > 0;
                down += d < 0;
            }
        }
        // The two ends alone can mislead Orient, for instance on a curve that comes back near its
        // start, so the majority of steps along A decides. A tie keeps the order.
        if (down <= up)
            return;
        ReverseCarried();
    }
}

// The A vertices between two consecutive pairings, each paired with the
// point of B facing it, or, where none faces it, the place where the
// projection onto A changes segment.
void CurveComparer::CoverGap(const CurveMatch& from, const CurveMatch& to, std::vector<CurveMatch>& out) const
{
    const long nA = static_cast<long>(m_A.GetNumber());
    const long firstV = from.segA + 1;
    // The pairing to already covers the vertex it stands on. From segment 2 to segment 5, vertices
    // 3, 4 and 5 are covered when to.tA is 0.3, but only 3 and 4 when it is 0.
    const long lastV = to.tA == 0.0 ? to.segA - 1 : to.segA;
    if (to.segA <= from.segA || firstV > lastV)
        return;
    const long bSeg = std::min<long>(from.source, static_cast<long>(m_B.GetNumber()) - 2);
    const GPointDouble& b0 = *m_B.GetVertex(bSeg);
    const GPointDouble& b1 = *m_B.GetVertex(bSeg + 1);
    for (long v = firstV; v <= lastV && v < nA; ++v) {
        const GPointDouble& av = *m_A.GetVertex(v);
        // The directions into and out of the vertex add up to the normal of the plane that halves
        // the corner: (1, 0, 0) and (0, 1, 0) give (1, 1, 0). Where A folds straight back the sum
        // is zero and the bisection below takes over.
        GVector3 axis;
        if (v > 0)
            axis += Unit(av - *m_A.GetVertex(v - 1));
        if (v + 1 < nA)
            axis += Unit(*m_A.GetVertex(v + 1) - av);
        GPointDouble facing;
        if (axis.SquareNorm() > 0.0 && Util1::IntPlaneLine(facing, av, axis, b0, b1, 1) == 1) {
            const Foot f = NearestOnA(facing);
            const double dv = GPointDouble::DistSquare(facing, av);
            const bool atVertex = Cmp::EqualA(f.p, av);
            // The plane may cut B at a place much nearer to another part of A. The crossing is
            // kept only if the vertex is its nearest point on A or nearly as near.
            if (atVertex || Similar(dv, GPointDouble::DistSquare(facing, f.p))) {
                CurveMatch m;
                m.source = from.source;
                m.onB = facing;
                m.onA = av;
                m.segA = v < nA - 1 ? v : v - 1;
                m.tA = v < nA - 1 ? 0.0 : 1.0;
                m.deviation = std::sqrt(dv);
                out.push_back(m);
                continue;
            }
        }
        // Bisection on B for the switch of the projection past vertex v.
        GPointDouble lo = out.empty() ? from.onB : out.back().onB, hi = to.onB;
        // A middle point whose foot lies before segment v becomes lo, any other becomes hi, until
        // they are closer than the accuracy. The limit of 200 ends the loop when rounding keeps
        // them apart.
        for (int k = 0; k < 200 && GPointDouble::Distance(lo, hi) >= m_Acc; ++k) {
            const GPointDouble mid = (lo + hi) * 0.5;
            if (NearestOnA(mid).seg < v)
                lo = mid;
            else
                hi = mid;
        }
        CurveMatch before = MatchOf(from.source, lo), after = MatchOf(from.source, hi);
        out.push_back(before);
        out.push_back(Unmatched(av, v, (lo + hi) * 0.5, from.source));
        // Two feet that nearly coincide are set apart, the second moving on along the segment
        // after the vertex; with an accuracy of 0.01 the shift is 0.011.
        if (GPointDouble::Distance(after.onA, before.onA) < 1.1 * m_Acc && v + 1 < nA)
            after.onA = after.onA + Unit(*m_A.GetVertex(v + 1) - av) * (1.1 * m_Acc);
        out.push_back(after);
    }
}

void CurveComparer::Cover()
{
    if (m_List.empty())
        return;
    std::vector<CurveMatch> out;
    const CurveMatch& first = m_List.front();
    // With the first foot inside segment 2, vertices 0 to 2 precede it; at the start of segment 2
    // only 0 and 1 do, as vertex 2 is the foot itself.
    const long frontLast = first.tA > 0.0 ? first.segA : first.segA - 1;
    for (long v = 0; v <= frontLast; ++v)
        out.push_back(Unmatched(*m_A.GetVertex(v), v, first.onB, first.source));
    if (first.tA > 0.0 && first.tA < 1.0) {
        const GPointDouble towards = first.onA + Unit(*m_A.GetVertex(first.segA) - first.onA) * (2.0 * m_Acc);
        out.push_back(Unmatched(towards, first.segA, first.onB, first.source));
    }
    for (std::size_t i = 0; i < m_List.size(); ++i) {
        out.push_back(m_List[i]);
        if (i + 1 < m_List.size())
            CoverGap(m_List[i], m_List[i + 1], out);
    }
    const CurveMatch& last = m_List.back();
    const long nA = static_cast<long>(m_A.GetNumber());
    // A foot at the end of its segment is vertex segA + 1 and already paired, so the rest starts
    // one further.
    for (long v = last.tA >= 1.0 ? last.segA + 2 : last.segA + 1; v < nA; ++v)
        out.push_back(Unmatched(*m_A.GetVertex(v), v, last.onB, last.source));
    m_List.swap(out);
}

// The point between in (deviation within the tolerance) and beyond (outside
// it) where the deviation reaches the tolerance, to the accuracy, on the
// inner side.
GPointDouble CurveComparer::Crossing(GPointDouble in, GPointDouble beyond) const
{
    const double tol2 = double(m_Tol) * m_Tol;
    for (int k = 0; k < 200 && GPointDouble::Distance(in, beyond) >= m_Acc; ++k) {
        const GPointDouble mid = (in + beyond) * 0.5;
        // The point in moves only to places within the tolerance, so the one returned can carry a
        // value. From a distance of 8 with an accuracy of 0.001 it takes 13 halvings.
        if (GPointDouble::DistSquare(mid, NearestOnA(mid).p) > tol2)
            beyond = mid;
        else
            in = mid;
    }
    return in;
}

// Where the deviation crosses the tolerance between two pairings, a
// pairing is inserted at the crossing; pairings beyond it are unmatched.
void CurveComparer::SplitAtTolerance()
{
    const double tol2 = double(m_Tol) * m_Tol;
    // Every pair is judged on the pairings as they came in; the verdicts
    // and the pairings inserted between them are applied afterwards.
    std::vector<char> drop(m_List.size(), 0);
    std::vector<std::vector<CurveMatch>> between(m_List.size());
    for (std::size_t i = 1; i < m_List.size(); ++i) {
        const CurveMatch& prev = m_List[i - 1];
        const CurveMatch& m = m_List[i];
        if (prev.unmatched && m.unmatched)
            continue;
        unsigned code = 0;
        GPointDouble nearB;
        if (Util1::SquareDistLine3D(prev.onB, m.onB, prev.onA, m.onA, &code, &nearB, nullptr) > tol2) {
            drop[i - 1] = drop[i] = 1;
            continue;
        }
        const bool prevOut = prev.deviation > m_Tol, curOut = m.deviation > m_Tol;
        if (!(prevOut || curOut) || prev.unmatched || m.unmatched)
            continue;
        // Where the two pieces come closest inside both, the deviation may
        // dip below the tolerance between two pairings beyond it: each side
        // of that place is searched.
        const bool inside = (code & 8u) != 0 && (code & 64u) != 0;
        const CurveMatch closest = MatchOf(m.source, nearB);
        const bool closestIn = inside && closest.deviation <= m_Tol;
        std::vector<CurveMatch>& added = between[i];
        if (prevOut && curOut) {
            // The stretch within the tolerance runs from one crossing through the closest place to
            // the other. For a tolerance of 1 and deviations of 2, 0.5 and 2, three pairings go
            // in.
            if (closestIn) {
                added.push_back(MatchOf(m.source, Crossing(nearB, prev.onB)));
                added.push_back(closest);
                added.push_back(MatchOf(m.source, Crossing(nearB, m.onB)));
            }
            continue;
        }
        const GPointDouble& in = closestIn ? nearB : (prevOut ? m.onB : prev.onB);
        const GPointDouble& beyond = prevOut ? prev.onB : m.onB;
        // The insertions have to follow the order of the curve: the closest place comes before the
        // crossing when the curve leaves the tolerance and after it when it comes back.
        if (!prevOut && closestIn)
            added.push_back(closest);
        added.push_back(MatchOf(m.source, Crossing(in, beyond)));
        if (prevOut && closestIn)
            added.push_back(closest);
    }
    std::vector<CurveMatch> out;
    for (std::size_t i = 0; i < m_List.size(); ++i) {
        out.insert(out.end(), between[i].begin(), between[i].end());
        out.push_back(m_List[i]);
        if (drop[i])
            out.back().unmatched = true;
    }
    for (CurveMatch& m : out)
        if (m.deviation > m_Tol)
            m.unmatched = true;
    m_List.swap(out);
}

void CurveComparer::Refine()
{
    const double step = 2.0 * m_Acc;
    // Consecutive pairings that share a point on either curve are moved apart, the later one by
    // two accuracies towards its successor. The last pairing has no successor and stays; a
    // successor at the same place gives a zero direction and no shift.
    for (std::size_t i = 1; i < m_List.size(); ++i) {
        CurveMatch& m = m_List[i];
        const CurveMatch& prev = m_List[i - 1];
        const bool sameB = Cmp::EqualA(m.onB, prev.onB), sameA = Cmp::EqualA(m.onA, prev.onA);
        if (!sameB && !sameA)
            continue;
        const CurveMatch* next = i + 1 < m_List.size() ? &m_List[i + 1] : nullptr;
        if (sameB && next)
            m.onB = m.onB + Unit(next->onB - m.onB) * step;
        if (sameA && next)
            m.onA = m.onA + Unit(next->onA - m.onA) * step;
        if (!m.unmatched)
            m.deviation = GPointDouble::Distance(m.onA, m.onB);
    }
    // Drops the pairings whose foot is a vertex of A, inner vertices included. It comes before the
    // split, which inserts no crossing next to an unmatched pairing.
    if (m_IgnoreEdge)
        for (CurveMatch& m : m_List)
            if (m.tA == 0.0 || m.tA == 1.0)
                m.unmatched = true;
    if (m_Tol > 0.0f)
        SplitAtTolerance();
    // A sharp switch between valued and unvalued stretches.
    std::vector<CurveMatch> out;
    for (std::size_t i = 0; i < m_List.size(); ++i) {
        const CurveMatch& m = m_List[i];
        if (i > 0 && m.unmatched != out.back().unmatched) {
            const CurveMatch& matched = m.unmatched ? out.back() : m;
            const CurveMatch& lone = m.unmatched ? m : out.back();
            // The valued pairing is copied, stripped of its value and shifted slightly towards the
            // other one. Both references are read before push_back, which may move the elements of
            // out.
            CurveMatch edge = matched;
            edge.unmatched = true;
            if (m_Carrier == 1)
                edge.onA = matched.onA + Unit(lone.onA - matched.onA) * step;
            else
                edge.onB = matched.onB + Unit(lone.onB - matched.onB) * step;
            out.push_back(edge);
        }
        out.push_back(m);
    }
    m_List.swap(out);
}

GMultiLine* CurveComparer::Output(GCloud* cloud1, GCloud* cloud2) const
{
    const bool labels = cloud1 && cloud2;
    // Vertices closer than about 4.5 accuracies are merged, which takes in the shifts of two
    // accuracies made in Refine.
    const double close2 = 20.0 * m_Acc * m_Acc;
    std::unique_ptr<GMultiLine> r(new GMultiLine());
    auto valued = [&](unsigned long i) { return r->GetVertex(i)->color.GetValueF() < 1e37f; };
    auto place = [&](unsigned long i, const GPointDouble& p) {
        GVertex& v = *r->GetVertex(i);
        v.x = p.x;
        v.y = p.y;
        v.z = p.z;
    };
    for (std::size_t k = 0; k < m_List.size(); ++k) {
        const CurveMatch& m = m_List[k];
        const GPointDouble& p = m_Carrier == 2 ? m.onB : m.onA;
        const unsigned long n = r->GetNumber();
        // Labels are written before any merging, so the clouds can receive more points than the
        // line. An unmatched pairing still adds a point to cloud2, which keeps both clouds in
        // step.
        if (labels) {
            AddLabel(cloud1, m.onB, m.unmatched ? 3.0f : 4.0f);
            AddLabel(cloud2, m.unmatched ? GPointDouble() : m.onA,
                     m.unmatched ? NoValue : static_cast<float>(m.deviation));
        }
        if (!m.unmatched) {
            const float value = static_cast<float>(m.deviation);
            const GVector3 dir = Unit(m.onA - m.onB);
            if (n == 1 && !valued(0) && GPointDouble::DistSquare(*r->GetVertex(0), p) < close2) {
                SetDeviation(*r, 0, value, dir);
                continue;
            }
            // A single vertex without value right after a valued one and close to this pairing
            // would leave a tiny gap; it is moved here and takes the value.
            if (n >= 2 && !valued(n - 1) && valued(n - 2) &&
                GPointDouble::DistSquare(*r->GetVertex(n - 1), p) < close2) {
                place(n - 1, p);
                SetDeviation(*r, n - 1, value, dir);
                continue;
            }
            GVertex v(p);
            v.color = Value(value);
            if (r->InsertLast(v, 0.0f))
                r->VectorAttach(static_cast<unsigned>(r->GetNumber() - 1), dir);
            continue;
        }
        if (n >= 2 && valued(n - 1) && GPointDouble::DistSquare(*r->GetVertex(n - 1), p) < close2) {
            bool allClose = true;
            // If everything left is unmatched and close to the last valued vertex, the line ends
            // there with its value rather than with a tiny stretch without one.
            for (std::size_t j = k; j < m_List.size() && allClose; ++j) {
                const GPointDouble& q = m_Carrier == 2 ? m_List[j].onB : m_List[j].onA;
                allClose = m_List[j].unmatched && GPointDouble::DistSquare(*r->GetVertex(n - 1), q) < close2;
            }
            if (allClose) {
                place(n - 1, p);
                break;
            }
        }
        GVertex v(p);
        v.color = Value(NoValue);
        r->InsertLast(v, 0.0f);
    }
    r->SetType(1, nullptr, nullptr);
    return r.release();
}

}  // namespace

// Compares curves whose vertices need not correspond, on copies, so A and B stay unchanged. An
// empty line gives null, and so does an exception. The caller owns the returned line.
GMultiLine* GMultiLine::CompareInspect(const GMultiLine& A, const GMultiLine& B, float tolerance, long ignoreEdge,
                                       long carrier, Thermometer*, char*, GCloud* cloud1, GCloud* cloud2,
                                       float similarity)
{
    try {
        if (B.GetNumber() == 0 || A.GetNumber() == 0)
            return nullptr;
        std::unique_ptr<GMultiLine> a(new GMultiLine(A)), b(new GMultiLine(B));
        // A closed copy starts at its distinct vertex nearest the other's start.
        auto startNear = [](GMultiLine& closed, const GPointDouble& p) {
            // The last vertex repeats the first and is left out of the choice.
            std::vector<GPointDouble*> v;
            for (unsigned long i = 0; i + 1 < closed.GetNumber(); ++i)
                v.push_back(closed.GetVertex(i));
            double d;
            closed.ChangeStart(static_cast<long>(Util1::NearestPoint(p, v.data(), unsigned(v.size()), d, true)));
        };
        if (A.IsClosed())
            startNear(*a, *B.GetVertex(0));
        else if (B.IsClosed())
            startNear(*b, *A.GetVertex(0));
        CurveComparer c(*a, *b, tolerance, ignoreEdge, carrier, similarity);
        c.Orient();
        c.BuildList();
        c.Cover();
        c.Refine();
        return c.Output(cloud1, cloud2);
    } catch (...) {
        return nullptr;
    }
}
