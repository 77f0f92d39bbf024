/*
 * Forces polylines into a triangle mesh as chains of flagged edges. Run takes each line segment by
 * segment and moves a current vertex c towards the segment's end: along an existing edge, through
 * a vertex lying on the segment, or by a cut. For a cut, ConstraintLocalFrame sets the frame (m_N,
 * m_S, m_D, m_L, m_S0), ForceSegment walks the crossed triangles in it and collects the two border
 * chains, and Rebuild deletes those triangles and fills both sides again; the three must run in
 * that order. Vertex records from GVertex1Ext list triangles, so they are given back when
 * triangles change.
 */
#include "core/meshing/ConstraintEdges.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1Search.h"
#include "core/mesh/VtnRecursVoro.h"
#include "core/meshedit/VtnContTriExtList.h"
#include "core/meshing/GVertex1Ext.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableIterator.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"
#include "core/runtime/VectorAngle.h"

namespace {

// Highest attempt number of ConstraintLocalFrame. The switch there covers 1 to 11, so the two must
// change together.
constexpr int Attempts = 11;
// Rings of triangles around the current vertex improved by swaps when no
// frame was found so far.
constexpr std::size_t SwapRings = 6;
constexpr unsigned long LoopLimit = 1000;

bool Contains(const std::vector<GVertex1*>& set, const GVertex1* v)
{
    return std::find(set.begin(), set.end(), v) != set.end();
}

double Dist2(const GPointDouble& a, const GPointDouble& b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z);
}

GTriangle1* Across(GTriangle1* t, GVertex1* a, GVertex1* b) { return t->NeighbourAcross(a, b); }

long EdgeOf(const GTriangle1* t, const GVertex1* a, const GVertex1* b)
{
    const long e = t->GetEdge(a, b);
    return e >= 0 ? e : t->GetEdge(b, a);
}

// Each triangle holds its own flag for a shared edge, so both must be set: the walk and the flood
// read it from whichever side they come.
void FlagBothSides(GTriangle1* t, long e)
{
    t->SetEdgeFlag(static_cast<short>(e), 1);
    if (GTriangle1* n = t->m_Neighbour[e]) {
        const long back = n->GetNeighbourIndex(t);
        if (back >= 0)
            n->SetEdgeFlag(static_cast<short>(back), 1);
    }
}

}  // namespace

std::vector<GPointDouble*> ConstraintEdges::PolylinePoints(TableSimpleOf<GMultiLine>* lines)
{
    std::vector<GPointDouble*> out;
    if (!lines)
        return out;
    for (unsigned long l = 0; l < lines->m_Count; ++l) {
        GMultiLine* line = lines->GetAt(l);
        if (!line)
            continue;
        unsigned long n = line->GetNumber();
        // The last point of a closed line repeats its first: a square stored as five points gives
        // four.
        if (line->IsClosed() && n > 1)
            --n;
        for (unsigned long i = 0; i < n; ++i)
            out.push_back(line->GetElm(i));
    }
    return out;
}

// A null or zero-length direction counts as none, and the normals then come from the surface
// around each segment. An accuracy of zero or less is replaced by the one Util1 gives.
ConstraintEdges::ConstraintEdges(GPolyhedron& mesh, const GVector3* direction, GTriangle1Search* search,
                                 short crossing, short collinear, double accuracy)
    : m_Mesh(mesh), m_Direction(direction ? *direction : GVector3(0, 0, 0)),
      m_HasDirection(direction && direction->SquareNorm() > 0), m_Search(search), m_Crossing(crossing),
      m_Collinear(collinear), m_Accuracy(accuracy > 0 ? accuracy : Util1::AbsoluteAccuracyGet())
{
    if (m_HasDirection) {
        m_N = m_Direction;
        m_N.SetNormed();
    }
}

ConstraintEdges::~ConstraintEdges() { ReleaseAll(); }

// Mode 3 of GVertex1Ext::Get gives a vertex's record back, so that the next Get with mode 1 lists
// its triangles anew.
void ConstraintEdges::ReleaseAll()
{
    const unsigned long n = m_Mesh.m_Vertices.GetCount();
    for (unsigned long i = 0; i < n; ++i) {
        GVertex1* v = m_Mesh.m_Vertices.GetAt(i);
        if (v->m_WorkPtr)
            GVertex1Ext::Get(v, 3);
    }
}

// Coordinates of v in the segment frame with P as origin. With m_N = (0, 0, 1) and a segment along
// x, m_S is (0, 1, 0) and m_D is (1, 0, 0), so a point at (2, -1, 0) from P has Along 2 and Side
// -1.
double ConstraintEdges::Side(const GPointDouble& v, const GPointDouble& P) const { return m_S * (v - P); }
double ConstraintEdges::Along(const GPointDouble& v, const GPointDouble& P) const { return m_D * (v - P); }

// Needed before t is changed or deleted, since the records of its corners list it.
void ConstraintEdges::GiveBack(GTriangle1* t)
{
    for (GVertex1* v : t->m_Vertex)
        GVertex1Ext::Get(v, 3);
}

// Returns the mesh vertex that stands for p, or null, upon which Run skips the segment and reports
// 1. With a direction or a search, only the corners of the triangle located for p are tried;
// without either, the whole vertex table is scanned and the nearest vertex closer than the
// accuracy wins.
GVertex1* ConstraintEdges::FindContourVertex(const GPointDouble& p)
{
    GTriangle1* t = nullptr;
    if (m_HasDirection) {
        t = m_Mesh.LocatePointAlongDirection(&p, &m_Direction);
    } else if (m_Search) {
        long region = -1;
        double d2 = 0;
        t = m_Search->FindNearest(p, 0.0f, &region, &d2, 1e17);
    } else {
        const double acc2 = m_Accuracy * m_Accuracy;
        GVertex1* best = nullptr;
        double bestD = acc2;
        const unsigned long n = m_Mesh.m_Vertices.GetCount();
        for (unsigned long i = 0; i < n; ++i) {
            GVertex1* v = m_Mesh.m_Vertices.GetAt(i);
            const double d = Dist2(*v, p);
            if (d == 0)
                return v;
            if (d < bestD) {
                bestD = d;
                best = v;
            }
        }
        return best;
    }
    if (!t)
        return nullptr;
    for (GVertex1* v : t->m_Vertex)
        if (Dist2(*v, p) < m_Accuracy * m_Accuracy)
            return v;
    // In this mode the point may lie above or below the mesh, so a corner also matches when the
    // two coincide seen along the direction.
    if (m_Crossing == 2 && m_Collinear == 2 && m_HasDirection) {
        GPointDouble pp;
        Util1::ProjPtPlane(pp, m_Direction, p);
        for (GVertex1* v : t->m_Vertex) {
            GPointDouble vp;
            Util1::ProjPtPlane(vp, m_Direction, *v);
            if (Dist2(vp, pp) < m_Accuracy * m_Accuracy)
                return v;
        }
    }
    return nullptr;
}

// Adds the normal of t to the cone, and those of the triangles sharing the feature the nearest
// point fell on: region 0 to 2 is an edge, 3 to 5 a corner, so region 4 takes the fan of corner 1.
// Returns whether some insertion gave 2.
bool ConstraintEdges::AddNormals(GTriangle1* t, long region)
{
    bool widened = m_Cone.Insert(t->GetNormal(0)) == 2;
    if (region >= 0 && region <= 2) {
        // Insert stands left of the || so that it runs even when widened is already true.
        if (GTriangle1* n = t->m_Neighbour[region])
            widened = (m_Cone.Insert(n->GetNormal(0)) == 2) || widened;
    } else if (region >= 3 && region <= 5) {
        for (GTriangle1* n : GVertex1Ext::Get(t->m_Vertex[region - 3], 1)->m_Triangles)
            if (n != t)
                widened = (m_Cone.Insert(n->GetNormal(0)) == 2) || widened;
    }
    return widened;
}

GTriangle1* ConstraintEdges::NearestTriangle(const GPointDouble& p, long& region)
{
    region = -1;
    GTriangle1* t = nullptr;
    if (m_Search) {
        double d2 = 0;
        t = m_Search->FindNearest(p, 0.0f, &region, &d2, 1e17);
    } else {
        GPointDouble foot;
        // The projection finds the triangle here; its distance function is then asked only for the
        // region, which AddNormals needs.
        if (p.ProjectOnPoly(m_Mesh, nullptr, foot, t, nullptr, 0, nullptr) != 0)
            t = nullptr;
        if (t) {
            signed char r = -1;
            GVector3 n;
            t->SquareDistPtTri(p, r, n, 1e37f);
            region = r;
        }
    }
    return t;
}

// Attempt 6 of ConstraintLocalFrame: swaps edges near c, so that the attempts after it can meet
// other triangles than those before. Triangles in m_RightSide take no part.
void ConstraintEdges::SwapAround(GVertex1* c)
{
    // The triangles within six rings of c, breadth first.
    std::vector<GTriangle1*> ring = GVertex1Ext::Get(c, 1)->m_Triangles;
    std::unordered_set<GTriangle1*> seen(ring.begin(), ring.end());
    // ring is both queue and result: first and last bound what the previous round added, and the
    // neighbours of that stretch make the next ring.
    for (std::size_t first = 0, depth = 0; depth < SwapRings; ++depth) {
        const std::size_t last = ring.size();
        for (std::size_t i = first; i < last; ++i)
            for (GTriangle1* n : ring[i]->m_Neighbour)
                if (n && seen.insert(n).second)
                    ring.push_back(n);
        first = last;
    }
    std::vector<GTriangle1*> range;
    for (GTriangle1* t : ring)
        if (!m_RightSide.count(t))
            range.push_back(t);
    // range.back() below needs at least one triangle.
    if (range.empty())
        return;
    // The swaps keep their own records on the vertices' work pointers.
    for (GTriangle1* t : range)
        GiveBack(t);
    // A search other than the mesh's own must lose the triangles before they change shape and get
    // them back afterwards, on a throw as well.
    const bool own = m_Search && m_Search != m_Mesh.m_Search;
    if (own)
        for (GTriangle1* t : range)
            m_Search->Remove(t);
    try {
        GPolyhedron::ReorganiseCore(TableIteratorOf<GTriangle1>(range.data()),
                                    TableIteratorOf<GTriangle1>(&range.back()), 4, 4, 0.01, nullptr, false, nullptr);
    } catch (...) {
        if (own)
            for (GTriangle1* t : range)
                m_Search->Insert(t);
        throw;
    }
    if (own)
        for (GTriangle1* t : range)
            m_Search->Insert(t);
}

// Chooses a normal and sets the segment frame from it. Returns 0 with the frame set, 1 when P and
// Q are closer than the accuracy, 2 when no attempt is left. attempt belongs to the caller's loop
// and is moved on here past attempts that give no usable normal, so after a failed walk the choice
// goes on from the next one.
long ConstraintEdges::ConstraintLocalFrame(long& attempt, const GPointDouble& P, const GPointDouble& Q, GVertex1* c)
{
    const GVector3 seg = Q - P;
    const double seg2 = seg.SquareNorm();
    if (seg2 < m_Accuracy * m_Accuracy)
        return 1;
    const double segLength = std::sqrt(seg2);
    const GVector3 u = seg * (1.0 / segLength);
    for (; attempt <= Attempts; ++attempt) {
        GVector3 N(0, 0, 0);
        if (m_HasDirection) {
            N = m_Direction;
            // A given direction allows one try: the jump to the last attempt makes the caller's
            // loop end after this frame instead of repeating it.
            attempt = Attempts;
        } else {
            // A cone of the normals of the surface the segment runs over;
            // each attempt looks at another part of it.
            bool counts = true;
            // Attempts 7 to 11 repeat 1 to 5 after the swaps of attempt 6. counts tells whether
            // the attempt has something new to offer; when it stays false no frame is made.
            switch (attempt) {
            case 1:
            case 7: {
                // The triangle around c nearest to the point just ahead of
                // c on the segment, among those reaching ahead of c, and
                // its neighbours across the feature found. (After a cut at
                // a vertex on the segment, c is no longer at P.)
                m_Cone.Clear();
                // How far c stands along the segment. A triangle qualifies when one of its corners
                // lies farther, which leaves out the part of the fan behind c.
                const double here = u * (*c - P);
                const GPointDouble X = P + u * (std::max(here, 0.0) + 2 * m_Accuracy);
                GTriangle1* best = nullptr;
                long bestRegion = -1;
                double bestD = 1e300;
                for (GTriangle1* t : GVertex1Ext::Get(c, 1)->m_Triangles) {
                    bool ahead = false;
                    for (const GVertex1* v : t->m_Vertex)
                        ahead = ahead || u * (*v - P) > here;
                    if (!ahead)
                        continue;
                    signed char region = -1;
                    GVector3 n;
                    const double d = t->SquareDistPtTri(X, region, n, 1e37f);
                    if (d < bestD) {
                        bestD = d;
                        best = t;
                        bestRegion = region;
                    }
                }
                if (best)
                    AddNormals(best, bestRegion);
                break;
            }
            case 2:
            case 8:
                // The cone is not cleared: the normals of the crossed triangles join those of
                // attempt 1 or 7, and the attempt counts only if one of them gave 2. With no
                // crossed triangles it is skipped.
                counts = false;
                for (GTriangle1* t : m_Crossed)
                    counts = (m_Cone.Insert(t->GetNormal(0)) == 2) || counts;
                break;
            case 3:
            case 9:
                m_Cone.Clear();
                counts = false;
                // The same triangles from the last crossed to the first, this time without the
                // normals around c.
                for (std::size_t i = m_Crossed.size(); i-- > 0;)
                    counts = (m_Cone.Insert(m_Crossed[i]->GetNormal(0)) == 2) || counts;
                break;
            case 6:
                // The continue belongs to the for loop, not the switch: no frame is made here and
                // attempt 7 follows.
                SwapAround(c);
                continue;
            default: {
                // Points along the segment, from its start (4, 10) or from
                // its end backwards (5, 11).
                m_Cone.Clear();
                counts = false;
                // With length 1 and accuracy 0.01 the step is 0.192 and s runs 0.02, 0.212 and so
                // on up to 0.98, six samples.
                double step = (segLength - 4 * m_Accuracy) / 5;
                // At four accuracies or less the step would be zero or negative and the loop would
                // not end. With length 3 and accuracy 1 it becomes 0.54, giving samples at 2 and
                // 2.54. A segment under two accuracies gets no sample, so the attempt is skipped.
                if (step <= 0)
                    step = 0.9 * segLength / 5;
                const bool backwards = attempt == 5 || attempt == 11;
                for (double s = 2 * m_Accuracy; s <= segLength; s += step) {
                    const GPointDouble X = backwards ? Q + u * (-s) : P + u * s;
                    long region = -1;
                    if (GTriangle1* t = NearestTriangle(X, region))
                        counts = AddNormals(t, region) || counts;
                }
                break;
            }
            }
            if (!counts)
                continue;
            N = m_Cone.GetNormal();
        }
        if (N.SquareNorm() == 0)
            continue;
        N.SetNormed();
        GVector3 S = N ^ seg;
        // N has unit length, so this tests the sine of its angle to the segment: at 1e-12 or less
        // the segment runs along the normal and has no sides.
        if (S.SquareNorm() <= 1e-24 * seg.SquareNorm())
            continue;
        S.SetNormed();
        // The walk is measured in the plane across N: D is the segment's shadow there and m_L its
        // length, shorter than the segment when that rises along N.
        GVector3 D = seg - N * (N * seg);
        const double L = std::sqrt(D.SquareNorm());
        if (L == 0)
            continue;
        m_N = N;
        m_S = S;
        m_D = D * (1.0 / L);
        m_L = L;
        // Place of c on the segment, 0 while c is at P. Later tests take only what lies ahead of
        // it.
        m_S0 = Along(*c, P);
        return 0;
    }
    return 2;
}

// Takes an existing edge between c and target as part of the line. Returns 0 when it was flagged,
// 1 when it was collapsed and target merged into c, 2 when no triangle of c has that edge.
long ConstraintEdges::MarkConstraintEdge(GVertex1* c, GVertex1* target)
{
    GTriangle1* found = nullptr;
    long edge = -1;
    for (GTriangle1* t : GVertex1Ext::Get(c, 1)->m_Triangles) {
        const long e = t->GetEdge(c, target);
        if (e >= 0) {
            found = t;
            edge = e;
        }
    }
    if (!found)
        for (GTriangle1* t : GVertex1Ext::Get(c, 1)->m_Triangles) {
            const long e = t->GetEdge(target, c);
            if (e >= 0) {
                found = t;
                edge = e;
            }
        }
    if (!found)
        return 2;
    // Tried before flagging, because after a collapse neither found nor target may be used.
    if (CollapseNearFlat(found, edge, c, target))
        return 1;
    FlagBothSides(found, edge);
    m_LineEdges.emplace_back(c, target);
    // The triangle in which the edge runs c -> target lies left of it
    // (GetEdge finds the edge either way round).
    if (found->m_Vertex[edge] == c)
        AddRightSide(found->m_Neighbour[edge]);
    else
        AddRightSide(found);
    return 0;
}

// Accepts null, which stands across a free border edge, and stacks a triangle only when it is new
// to the table.
void ConstraintEdges::AddRightSide(GTriangle1* t)
{
    if (t && m_RightSide.insert(t).second)
        m_RightStack.push_back(t);
}

// Marks with low bit 4 the triangles reachable from the right of the line without passing an edge
// flagged 1. The line must be whole, since a gap in its edges would let the flood through to the
// other side.
void ConstraintEdges::FloodRightSide()
{
    // The flood starts from the triangles right of the polyline's edges as
    // the mesh is oriented. The side table also holds whole re-filled
    // chains, placed by the segment frame: where a frame's normal stood
    // against the surface they lie left, and the flood would pass the line.
    // A point inserted on a segment may also have deleted some of them.
    m_RightStack.clear();
    for (const auto& [a, b] : m_LineEdges)
        for (GTriangle1* t : GVertex1Ext::Get(a, 1)->m_Triangles)
            if (const long e = t->GetEdge(a, b); e >= 0 && t->m_Vertex[e] == b) {
                m_RightSide.insert(t);
                m_RightStack.push_back(t);
            }
    while (!m_RightStack.empty()) {
        GTriangle1* t = m_RightStack.back();
        m_RightStack.pop_back();
        // The bit is also the visited mark, as a triangle can be stacked by several neighbours.
        // One marked earlier for another line stops the flood as well.
        if (!m_RightSide.count(t) || t->GetLowBit(4))
            continue;
        t->SetLowBit(4, 1);
        for (short e = 0; e < 3; ++e) {
            GTriangle1* n = t->m_Neighbour[e];
            if (n && t->GetEdgeFlag(e) != 1 && !n->GetLowBit(4)) {
                m_RightSide.insert(n);
                m_RightStack.push_back(n);
            }
        }
    }
    ClearRightSide();
}

void ConstraintEdges::ClearRightSide()
{
    m_RightSide.clear();
    m_RightStack.clear();
}

// Removes the sliver t by merging target into c instead of flagging the edge between them. Returns
// true only when the collapse was done; the geometric and link tests all come before the mesh is
// touched.
bool ConstraintEdges::CollapseNearFlat(GTriangle1* t, long edge, GVertex1* c, GVertex1* target)
{
    // Pseudo-angles within about 1.41 degrees (the triangle itself) and
    // 7.07 degrees (the one across) of 0 or of a full turn.
    auto flat = [this](const GTriangle1* u, const GVertex1* a, const GVertex1* b, double limit) {
        const GVertex1* w = u->OtherVertex(a, b);
        if (!w)
            return false;
        // The angle at the corner facing the edge, seen along m_N. It runs from 0 to 4 for a full
        // turn, hence the test at both ends.
        const double pa = PseudoAngle3D(m_N, *a - *w, *b - *w);
        return pa < limit || pa > 4.0 - limit;
    };
    // Requires the links over the other edges to run both ways; a missing neighbour is no
    // obstacle.
    auto linkedBack = [](GTriangle1* u, long skip) {
        for (long k = 0; k < 3; ++k)
            if (k != skip && u->m_Neighbour[k] && u->m_Neighbour[k]->GetNeighbourIndex(u) < 0)
                return false;
        return true;
    };
    if (m_N.SquareNorm() == 0 || !flat(t, c, target, 0.00030458649))
        return false;
    // The edge from the far corner to target goes away with target. If it were a constraint, the
    // collapse would lose part of a line.
    const long wt = EdgeOf(t, t->OtherVertex(c, target), target);
    if (wt < 0 || t->GetEdgeFlag(static_cast<short>(wt)) == 1 || !linkedBack(t, edge))
        return false;
    if (GTriangle1* across = t->m_Neighbour[edge]) {
        const long back = across->GetNeighbourIndex(t);
        if (back < 0 || !flat(across, c, target, 0.007596) || !linkedBack(across, back))
            return false;
    }
    const double acc2 = m_Accuracy * m_Accuracy;
    // A vertex standing for a point of one of the lines must stay, since later segments look for
    // it by position.
    if (m_Lines)
        for (unsigned long l = 0; l < m_Lines->m_Count; ++l)
            if (const GMultiLine* line = m_Lines->GetAt(l))
                for (unsigned long i = 0; i < line->GetNumber(); ++i)
                    if (Dist2(*line->GetElm(i), *target) < acc2)
                        return false;
    auto corner = [t](const GVertex1* v) { return t->m_Vertex[0] == v ? 0l : t->m_Vertex[1] == v ? 1l : 2l; };
    const long removed = corner(target);
    const long kept = corner(c);
    // The collapse deletes triangles the vertex records still list.
    ReleaseAll();
    // Taken out while both pointers can still be read, as the collapse deletes the two triangles.
    // Erasing a null neighbour does nothing.
    m_RightSide.erase(t);
    m_RightSide.erase(t->m_Neighbour[edge]);
    if (m_Mesh.CollapseEdge(t, removed, kept, 3, m_Search) >= 2) {
        m_Mesh.UpdateTriUsing(0);
        return false;
    }
    m_Mesh.UpdateTriUsing(0);
    return true;
}

// Splits u, and u alone, at a point of edge e: (a, b, w) becomes u = (a, V, w) and u2 = (V, b, w).
// For e = 1 on corners (p0, p1, p2) that gives (p1, V, p0) and (V, p2, p0). The two halves of the
// split edge are left without a neighbour; ForceSegment puts them in the chains as outer triangles
// for the fill.
GVertex1* ConstraintEdges::SplitEdge(GTriangle1* u, long e, const GPointDouble& at, bool constraint)
{
    // What is needed from u is read here, because its corners, links and flags are reset below.
    GVertex1* a = u->m_Vertex[e];
    GVertex1* b = u->m_Vertex[(e + 1) % 3];
    GVertex1* w = u->m_Vertex[(e + 2) % 3];
    GTriangle1* nAcross = u->m_Neighbour[e];
    GTriangle1* nBW = u->m_Neighbour[(e + 1) % 3];
    GTriangle1* nWA = u->m_Neighbour[(e + 2) % 3];
    const unsigned short fBW = u->GetEdgeFlag(static_cast<short>((e + 1) % 3));
    const unsigned short fWA = u->GetEdgeFlag(static_cast<short>((e + 2) % 3));
    const bool outside = u->GetLowBit(5) != 0;
    GiveBack(u);
    if (m_Search)
        m_Search->Remove(u);
    if (nAcross)
        nAcross->ReplaceNeighbour(u, nullptr);
    if (nBW)
        nBW->ReplaceNeighbour(u, nullptr);
    if (nWA)
        nWA->ReplaceNeighbour(u, nullptr);
    u->SetNeighbourLinks(nullptr, nullptr, nullptr);
    for (short k = 0; k < 3; ++k)
        u->SetEdgeFlag(k, 0);

    auto* V = new GVertex1(at);
    m_Mesh.RegisterVertex(V);
    u->m_Vertex[0] = a;
    u->m_Vertex[1] = V;
    u->m_Vertex[2] = w;
    auto* u2 = new GTriangle1(&m_Mesh, V, b, w);
    m_Mesh.RegisterTriangle(u2);
    if (m_RightSide.count(u))
        AddRightSide(u2);
    u->m_Neighbour[1] = u2;
    u2->m_Neighbour[2] = u;
    if (nWA)
        u->LinkNeighbour(2, nWA, true, 0);
    if (nBW)
        u2->LinkNeighbour(1, nBW, true, 0);
    // The outer edges carry their old flags to their new numbers: w to a is edge 2 of u, b to w is
    // edge 1 of u2.
    u->SetEdgeFlag(2, fWA);
    u2->SetEdgeFlag(1, fBW);
    if (constraint) {
        u->SetEdgeFlag(0, 1);
        u2->SetEdgeFlag(0, 1);
    }
    if (outside)
        u2->SetLowBit(5, 1);
    // ForceSegment reads the second half from this link, so V must point to u2. b no longer
    // belongs to u, so its link must leave u too.
    V->m_Triangle = u2;
    a->m_Triangle = u;
    w->m_Triangle = u;
    b->m_Triangle = u2;
    if (m_Search) {
        m_Search->Insert(u);
        m_Search->Insert(u2);
    }
    return V;
}

// Walks from c towards Q through the triangles the segment crosses and fills m_Crossed, m_Pos and
// m_Neg. Returns 0 when Q's vertex is met, 5 after splitting a crossed constraint, 6 at a free
// border, 8 or 9 at a vertex on the segment; reached is then set and the chains are complete.
// Otherwise 1 means no triangle of c to start in, 3 a walk gone astray, 4 a crossing refused, 10 a
// vertex on the segment refused, 11 a triangle with low bit 5.
long ConstraintEdges::ForceSegment(const GPointDouble& P, const GPointDouble& Q, GVertex1* c, GVertex1*& reached)
{
    reached = nullptr;
    const double acc = m_Accuracy;
    const double acc2 = acc * acc;
    GTriangle1* start = nullptr;
    long startCorner = -1;
    double bestDot = -2;
    double startAlong = 0;
    for (GTriangle1* t : GVertex1Ext::Get(c, 1)->m_Triangles) {
        const long k = t->m_Vertex[0] == c ? 0 : t->m_Vertex[1] == c ? 1 : 2;
        const GVertex1* a = t->m_Vertex[(k + 1) % 3];
        const GVertex1* b = t->m_Vertex[(k + 2) % 3];
        const double sa = Side(*a, P), sb = Side(*b, P);
        // The segment must leave through the edge facing c, whose ends then lie strictly on
        // opposite sides. A corner at Side 0 does not qualify.
        if (!((sa > 0 && sb < 0) || (sa < 0 && sb > 0)))
            continue;
        // The point of the edge at Side 0: with sa = 3 and sb = -1 it lies three quarters of the
        // way from a to b.
        const GPointDouble X = *a + (*b - *a) * (sa / (sa - sb));
        const double ax = Along(X, P);
        // The crossing must lie ahead of c and not beyond Q, which drops the triangle behind c.
        if (!(ax > m_S0 && m_L - ax > -acc2))
            continue;
        GVector3 u = X - P;
        if (u.SquareNorm() > 0)
            u.SetNormed();
        // A folded fan can offer several candidates; the one whose crossing is best in line with
        // the segment wins.
        const double d = u * m_D;
        if (d > bestDot) {
            bestDot = d;
            start = t;
            startCorner = k;
            startAlong = ax;
        }
    }
    if (!start)
        return 1;

    m_Crossed.assign(1, start);
    m_Pos = Chain();
    m_Neg = Chain();
    // Both chains start at c. outer[i] is the triangle across the edge from vertices[i] to
    // vertices[i + 1], so outer is one shorter than vertices until the walk ends and the edge to
    // reached is added.
    m_Pos.vertices.push_back(c);
    m_Neg.vertices.push_back(c);
    {
        const long k = startCorner;
        GVertex1* a = start->m_Vertex[(k + 1) % 3];
        GVertex1* b = start->m_Vertex[(k + 2) % 3];
        // Edge k runs from corner k to the next one, so edge k joins c and a, and edge k + 2 joins
        // b and c.
        GTriangle1* nCA = start->m_Neighbour[k];
        GTriangle1* nBC = start->m_Neighbour[(k + 2) % 3];
        if (Side(*a, P) < 0) {
            m_Neg.outer.push_back(nCA);
            m_Neg.vertices.push_back(a);
            m_Pos.outer.push_back(nBC);
            m_Pos.vertices.push_back(b);
        } else {
            m_Pos.outer.push_back(nCA);
            m_Pos.vertices.push_back(a);
            m_Neg.outer.push_back(nBC);
            m_Neg.vertices.push_back(b);
        }
    }
    GTriangle1* t = start;
    double prevAlong = startAlong;
    for (;;) {
        GVertex1* pv = m_Pos.vertices.back();
        GVertex1* nv = m_Neg.vertices.back();
        // The ends of the two chains are the ends of the edge by which the segment leaves t.
        const long e = EdgeOf(t, pv, nv);
        GTriangle1* u = t->m_Neighbour[e];
        if (t->GetEdgeFlag(static_cast<short>(e)) == 1 || !u) {
            // Crossing another constraint or leaving through a free border.
            if (m_Crossing == 0)
                return 4;
            const double sp = Side(*pv, P), sn = Side(*nv, P);
            const GPointDouble X = *pv + (*nv - *pv) * (sp / (sp - sn));
            // The plane through the crossed edge that contains the segment
            // normal: with the side vector instead, two level lines crossing
            // in a flat region would give a plane parallel to the segment.
            const GVector3 M = (*nv - *pv) ^ m_N;
            const GVector3 seg = Q - P;
            const double den = M * seg;
            if (std::fabs(den) < 1e-300)
                return 4;
            // The point of the segment itself at the crossing, while X is the point of the edge.
            // They differ when the segment passes above or below the surface.
            const GPointDouble U = P + seg * ((M * (*pv - P)) / den);
            // Mode 1 allows a gap of a hundredth of m_L: half a unit for m_L = 50.
            if (m_Crossing == 1 && std::sqrt(Dist2(U, X)) > m_L / 100)
                return 4;
            if (!u) {
                // At a free border the new vertex lies on the segment itself, and the two edges
                // leading to it have no outer triangle.
                auto* V = new GVertex1(U);
                m_Mesh.RegisterVertex(V);
                m_Pos.outer.push_back(nullptr);
                m_Neg.outer.push_back(nullptr);
                reached = V;
                return 6;
            }
            // Inside the mesh the split point lies halfway between the two. Only the far triangle
            // u is split, since t is in m_Crossed and Rebuild deletes it.
            const GPointDouble at = (U + X) * 0.5;
            const long ue = EdgeOf(u, pv, nv);
            GVertex1* V = SplitEdge(u, ue, at, true);
            // u now runs from its old edge start to V, its second half from V.
            GTriangle1* half1 = u;
            GTriangle1* half2 = V->m_Triangle;
            // Which half holds pv depends on the way the edge runs in u.
            const bool pvInFirst = half1->GetIndexPoint(*pv) >= 0 && EdgeOf(half1, pv, V) >= 0;
            m_Pos.outer.push_back(pvInFirst ? half1 : half2);
            m_Neg.outer.push_back(pvInFirst ? half2 : half1);
            reached = V;
            return 5;
        }
        if (u->GetLowBit(5))
            return 11;
        // A triangle met twice means the walk circles in this frame, and Run then tries another.
        if (std::find(m_Crossed.begin(), m_Crossed.end(), u) != m_Crossed.end()) {
            if (m_Crossed.size() > LoopLimit)
                throw E_Exception("E_Exception error ! Infinite loop detected");
            return 3;
        }
        // Added only after the tests above, so a triangle that stopped the walk is not among those
        // Rebuild deletes.
        m_Crossed.push_back(u);
        GVertex1* w = u->OtherVertex(pv, nv);
        if (!w)
            return 3;
        // Tested before the side, because the end vertex has a Side near 0 and would be taken for
        // a vertex on the way.
        if (Dist2(*w, Q) < acc2) {
            m_Pos.outer.push_back(Across(u, pv, w));
            m_Neg.outer.push_back(Across(u, nv, w));
            reached = w;
            return 0;
        }
        const double sw = Side(*w, P);
        if (std::fabs(sw) < acc) {
            const double aw = Along(*w, P);
            // Mode 2 takes a vertex more than an accuracy away from c's place along the segment.
            // Mode 1 takes one close to the line in space: Dist2 less aw squared is its squared
            // distance from the line, so a vertex 5 away from P with aw = 4 is 3 off.
            long code = 10;
            if (m_Collinear == 2 && (aw - m_S0) * (aw - m_S0) > acc2)
                code = 9;
            else if (m_Collinear == 1 && Dist2(*w, P) - aw * aw <= acc2)
                code = 8;
            if (code == 10)
                return 10;
            m_Pos.outer.push_back(Across(u, pv, w));
            m_Neg.outer.push_back(Across(u, nv, w));
            reached = w;
            return code;
        }
        // w becomes the new end of the chain on its side. Its edge to the former end is now
        // border, and the walk goes on through its edge to the other chain's end.
        if (sw > 0) {
            m_Pos.outer.push_back(Across(u, pv, w));
            m_Pos.vertices.push_back(w);
        } else {
            m_Neg.outer.push_back(Across(u, nv, w));
            m_Neg.vertices.push_back(w);
        }
        const GVertex1* np = m_Pos.vertices.back();
        const GVertex1* nn = m_Neg.vertices.back();
        const double sp = Side(*np, P), sn = Side(*nn, P);
        const double ax = Along(*np + (*nn - *np) * (sp / (sp - sn)), P);
        // Crossings must advance towards Q. Going back, or past Q, by more than the accuracy ends
        // the walk in this frame.
        if (ax < prevAlong - acc || ax > m_L + acc)
            return 3;
        prevAlong = ax;
        t = u;
    }
}

// Replaces the crossed triangles by two fills, one on each side of the new edge from c to reached.
// It needs the complete chains of a successful walk.
void ConstraintEdges::Rebuild(GVertex1* c, GVertex1* reached)
{
    // Records, side table and search let go of each triangle before it is deleted.
    for (GTriangle1* t : m_Crossed) {
        GiveBack(t);
        m_RightSide.erase(t);
        if (m_Search)
            m_Search->Remove(t);
        m_Mesh.DeleteTriangle(t);
    }
    m_Crossed.clear();
    GVertex1Ext::Get(reached, 3);
    // New triangles are those from index before on, so before is read after the deletions and just
    // ahead of each fill. Vertex links may still lead to deleted triangles and are pointed at new
    // ones here.
    auto linkNew = [&](unsigned long before) {
        const unsigned long n = m_Mesh.m_Triangles.GetCount();
        for (unsigned long i = before; i < n; ++i) {
            GTriangle1* t = m_Mesh.m_Triangles.GetAt(i);
            for (GVertex1* v : t->m_Vertex) {
                v->m_Triangle = t;
                GVertex1Ext::Get(v, 3);
            }
        }
    };
    auto findEdge = [&](unsigned long before, GVertex1* a, GVertex1* b, long& edge) -> GTriangle1* {
        const unsigned long n = m_Mesh.m_Triangles.GetCount();
        for (unsigned long i = before; i < n; ++i) {
            GTriangle1* t = m_Mesh.m_Triangles.GetAt(i);
            const long e = t->GetEdge(a, b);
            if (e >= 0) {
                edge = e;
                return t;
            }
        }
        return nullptr;
    };

    // Negative side: c, its chain, the reached vertex, back to c.
    VtnContTriExtList right;
    // With vertices (c, a, b) and outers (o0, o1, o2) the nodes are (c, o0), (a, o1), (b, o2) and
    // (reached, null). The closing edge from reached to c has nothing across it yet.
    for (std::size_t i = 0; i < m_Neg.vertices.size(); ++i)
        right.InsertLast(m_Neg.vertices[i], m_Neg.outer[i]);
    right.InsertLast(reached, nullptr);
    unsigned long before = m_Mesh.m_Triangles.GetCount();
    m_Mesh.TriangulateContour(&right, &m_N, 0x01, m_Search, 0.0f, nullptr);
    linkNew(before);
    for (unsigned long i = before; i < m_Mesh.m_Triangles.GetCount(); ++i)
        AddRightSide(m_Mesh.m_Triangles.GetAt(i));
    long re = -1;
    GTriangle1* rightTri = findEdge(before, reached, c, re);

    // Positive side: the reached vertex, the chain backwards, c.
    VtnContTriExtList left;
    // For the same example on this side the nodes are (reached, o2), (b, o1), (a, o0) and (c,
    // rightTri). A node holds the triangle across the edge that starts at it, hence the i - 1 when
    // going backwards. The last node joins the two fills.
    left.InsertLast(reached, m_Pos.outer.back());
    for (std::size_t i = m_Pos.vertices.size(); i-- > 1;)
        left.InsertLast(m_Pos.vertices[i], m_Pos.outer[i - 1]);
    left.InsertLast(c, rightTri);
    before = m_Mesh.m_Triangles.GetCount();
    m_Mesh.TriangulateContour(&left, &m_N, 0x01, m_Search, 0.0f, nullptr);
    linkNew(before);
    long le = -1;
    if (GTriangle1* leftTri = findEdge(before, c, reached, le)) {
        // Links the two fills when the second one did not; left unlinked, the line would be a slit
        // in the mesh.
        if (rightTri && !leftTri->m_Neighbour[le])
            leftTri->LinkNeighbour(le, rightTri, true, 0);
        FlagBothSides(leftTri, le);
        m_LineEdges.emplace_back(c, reached);
    } else if (rightTri) {
        // The positive fill has no such edge, so it is flagged through the negative one. When
        // neither has it, nothing is recorded.
        FlagBothSides(rightTri, re);
        m_LineEdges.emplace_back(c, reached);
    }
}

// Returns 0, or 1 when a start vertex was not found or a segment could not be forced; the
// remaining segments and lines are still tried. Throws when one segment passes ten thousand
// rounds.
long ConstraintEdges::Run(TableSimpleOf<GMultiLine>& lines, short regionMode)
{
    m_Mesh.UpdateTriUsing(1);
    m_Lines = &lines;
    long result = 0;
    const double acc2 = m_Accuracy * m_Accuracy;
    bool normalsDone = false;
    for (unsigned long li = 0; li < lines.m_Count; ++li) {
        GMultiLine* line = lines.GetAt(li);
        if (!line)
            continue;
        // 0 is the first pass, 1 asks for a second after a free border was met, 2 is that second
        // pass, where a border asks for no other. Coming from the far end reaches the part of the
        // line beyond the border.
        int reverseState = 0;
        for (;;) {
            GMultiLine reversed;
            const GMultiLine* cur = line;
            if (reverseState == 1) {
                reversed = *line;
                reversed.Reverse();
                cur = &reversed;
                reverseState = 2;
            }
            const unsigned long n = cur->GetNumber();
            GVertex1* reached = nullptr;
            bool anyFailed = false;
            ClearRightSide();
            m_LineEdges.clear();
            GPointDouble prevTarget(1e300, 1e300, 1e300);
            double f = 1;
            std::vector<GVertex1*> used, rejected;
            for (unsigned long k = 0; k + 1 < n; ++k) {
                const GPointDouble P = *cur->GetElm(k);
                const GPointDouble Q = *cur->GetElm(k + 1);
                // The vertex that ended the last segment starts this one. After a failure reached
                // is null and the start is looked up again from P.
                GVertex1* c = reached ? reached : FindContourVertex(P);
                reached = nullptr;
                if (!c) {
                    result = 1;
                    continue;
                }
                // f, used and rejected serve one target and are kept through all rounds towards
                // it.
                if (Dist2(Q, prevTarget) != 0) {
                    f = 1;
                    used.clear();
                    rejected.clear();
                    prevTarget = Q;
                }
                bool failed = false;
                unsigned long rounds = 0;
                // Each round tries in order the end itself, a direct edge, a vertex on the
                // segment, a cut, and last a new point in the mesh. Whatever moves c or changes
                // the mesh short of the end starts another round.
                while (!reached && !failed) {
                    if (++rounds > LoopLimit * 10)
                        throw E_Exception("E_Exception error ! Infinite loop detected");
                    if (Dist2(*c, Q) < acc2) {
                        reached = c;
                        break;
                    }
                    // Direct edge.
                    GVertex1* hit = nullptr;
                    double bestD = acc2;
                    for (GVertex1* v : GVertex1Ext::Get(c, 1)->m_Vertices) {
                        const double d = Dist2(*v, Q);
                        if (d < bestD) {
                            bestD = d;
                            hit = v;
                            if (d == 0)
                                break;
                        }
                    }
                    if (hit) {
                        // After a collapse the end vertex is gone and c stands for Q.
                        const long marked = MarkConstraintEdge(c, hit);
                        if (marked == 2)
                            failed = true;
                        else
                            reached = marked == 1 ? c : hit;
                        break;
                    }
                    GVertex1* next = nullptr;
                    bool again = false;
                    // The attempts read the triangles a failed walk crossed.
                    m_Crossed.clear();
                    // ConstraintLocalFrame may move a forward itself. A continue below gives up
                    // this frame and asks for the next.
                    for (long a = 1; a <= Attempts && !again && !failed; ++a) {
                        const long fr = ConstraintLocalFrame(a, P, Q, c);
                        if (fr == 1) {
                            reached = c;
                            break;
                        }
                        if (fr == 2) {
                            failed = true;
                            break;
                        }
                        // A vertex on the segment ahead cuts it.
                        GVertex1* best = nullptr;
                        double bestLine = 1e300;
                        bool any = false;
                        for (GVertex1* v : GVertex1Ext::Get(c, 1)->m_Vertices) {
                            if (Contains(rejected, v))
                                continue;
                            const double av = Along(*v, P);
                            // Wanted are vertices joined to c that lie ahead of it, not past Q by
                            // more than the accuracy, and on the segment as seen along m_N.
                            if (!(av > m_S0 && av < m_L + m_Accuracy && std::fabs(Side(*v, P)) < m_Accuracy))
                                continue;
                            any = true;
                            // Squared distance from the line in space; rounding can make the
                            // difference slightly negative.
                            const double dl = std::max(0.0, Dist2(*v, P) - av * av);
                            if (dl < bestLine) {
                                bestLine = dl;
                                best = v;
                            }
                        }
                        if (any) {
                            if (m_Collinear == 0) {
                                failed = true;
                                break;
                            }
                            // A vertex can look right along m_N and still stand far above the
                            // segment. Mode 1 wants it within the accuracy or a hundredth of m_L,
                            // 0.1 for m_L = 10, and otherwise tries another frame.
                            if (m_Collinear == 1 && !(bestLine <= acc2 || bestLine <= m_L * m_L / 10000))
                                continue;
                            // Meeting a vertex already used for this target means c is going
                            // round, so that vertex is barred until the target changes.
                            if (Contains(used, best)) {
                                rejected.push_back(best);
                                used.erase(std::find(used.begin(), used.end(), best), used.end());
                                again = true;
                                break;
                            }
                            const long marked = MarkConstraintEdge(c, best);
                            if (marked == 2)
                                continue;
                            if (marked == 1) {
                                // best went into c: look again from c.
                                again = true;
                                break;
                            }
                            used.push_back(best);
                            c = best;
                            again = true;
                            break;
                        }
                        const long code = ForceSegment(P, Q, c, next);
                        if (code == 11) {
                            failed = true;
                            break;
                        }
                        // These codes leave complete chains. The others left the mesh unchanged,
                        // so another frame can be tried; after 5 the split is already made and
                        // Rebuild must follow.
                        if (!next || !(code == 0 || code == 5 || code == 6 || code == 8 || code == 9))
                            continue;
                        if (!normalsDone) {
                            m_Mesh.NormalCompressedUpdate(0);
                            normalsDone = true;
                        }
                        Rebuild(c, next);
                        if (code == 6 && reverseState == 0)
                            reverseState = 1;
                        // On 5, 6, 8 and 9 the new edge ends short of Q, and the next round goes
                        // on from there.
                        if (code == 0) {
                            reached = next;
                        } else {
                            c = next;
                            again = true;
                        }
                        break;
                    }
                    if (reached || failed || again)
                        continue;
                    // No way through.
                    if (m_HasDirection || m_Collinear == 0) {
                        failed = true;
                        break;
                    }
                    // Last resort: a point on the way from c to Q is inserted into the mesh. f
                    // halves each time, so with c at 0 and Q at 8 the points are 4, 2 and 1 while
                    // c stays put.
                    f /= 2;
                    GVertex1 X(*c + (Q - *c) * f);
                    TableSimple fresh;
                    TableSimple* saved = m_Mesh.m_NewTriangles;
                    // m_NewTriangles leads to a local table during the insertion, so the saved
                    // pointer must be put back on both ways out.
                    m_Mesh.m_NewTriangles = &fresh;
                    long r;
                    try {
                        r = m_Mesh.AddPointVoro3D(static_cast<long>(VtnRecursVoro::Limit(6)), X, 0.0f, 1e30f, 0.0f,
                                                  m_Search, 3, 0, nullptr, 2, 0.5f, m_Accuracy);
                    } catch (...) {
                        m_Mesh.m_NewTriangles = saved;
                        throw;
                    }
                    m_Mesh.m_NewTriangles = saved;
                    // The insertion may have deleted triangles of the side
                    // table; the flood starts from the polyline's edges.
                    ClearRightSide();
                    if (r != 0) {
                        failed = true;
                        break;
                    }
                    // Records made before the insertion may list triangles it deleted.
                    ReleaseAll();
                    m_Mesh.UpdateTriUsing(0);
                }
                if (failed) {
                    result = 1;
                    anyFailed = true;
                    reached = nullptr;
                }
            }
            // Region mode 1: everything right of a closed polyline made
            // whole is marked for removal.
            if (regionMode == 1 && !anyFailed && cur->IsClosed())
                FloodRightSide();
            ClearRightSide();
            if (reverseState != 1)
                break;
        }
    }
    ReleaseAll();
    // Mode 2 passes 2 for a single line and 0 for several. Higher modes pass the mode less 2, so 3
    // gives 1.
    if (regionMode > 1)
        m_Mesh.MarkContourRegions(regionMode == 2 && lines.m_Count == 1 ? 2 : static_cast<short>(regionMode - 2));
    return result;
}
