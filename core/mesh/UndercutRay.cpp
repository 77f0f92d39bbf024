/*
 * Moves mesh points that are hidden along a viewing direction sideways, to a place beside a
 * silhouette polyline where they can be seen. Run hands each point to Move, which gets a surface
 * normal through UndercutNearest, probes visibility with UndercutRayHit and tries one candidate
 * per silhouette polyline, nearest first. CollectHits supplies those candidates from
 * UndercutRayClosest. Both mesh queries explore the octree when one is built and otherwise go
 * through ProjectOnPoly. The candidate tables are thread-local and outlive a call, so Move empties
 * them before filling them.
 */
#include "core/mesh/UndercutRay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/mesh/SelPrcTriPnt2.h"
#include "core/mesh/SelPrcTriPnt3.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GPointDoubleCol.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"

// Clips each segment to the half-space in front of o, then projects it along v onto a plane
// perpendicular to v. The whole sight line falls on one point there, so the distance to the line
// becomes a plain point-to-segment distance.
long UndercutRayClosest(const GMultiLine* polyline, const GPointDouble& o, const GVector3& v, double* squared,
                        GPointDouble* nearest)
{
    if (squared)
        *squared = 1e200;
    const unsigned long n = polyline ? polyline->GetNumber() : 0;
    if (n == 0)
        return -1;
    GPointDouble oProj;
    Util1::ProjPtPlane(oProj, v, o);
    double best = -1.0;
    long index = -1;
    GPointDouble q(0.0, 0.0, 0.0);
    for (unsigned long i = 0; i + 1 < n; ++i) {
        GPointDouble a = *polyline->GetVertex(i);
        GPointDouble b = *polyline->GetVertex(i + 1);
        const double g = (a - o) * v;
        const double h = (b - o) * v;
        // g and h have the sign of each end's depth along v. With both positive the segment is
        // kept whole; with one positive, the other end is replaced by the cut with the plane
        // through o. For g = 2 and h = -2 the cut is the midpoint, and only the half from a
        // remains.
        if (g > 0.0 && h > 0.0) {
        } else if (g > 0.0 && h <= 0.0) {
            GPointDouble cut;
            if (Util1::IntPlaneLine(cut, o, v, a, b, 1) != 1)
                continue;
            b = cut;
        } else if (g <= 0.0 && h > 0.0) {
            GPointDouble cut;
            if (Util1::IntPlaneLine(cut, o, v, a, b, 1) != 1)
                continue;
            a = cut;
        } else {
            // Neither end is in front of o, so a segment lying exactly in the plane through o is
            // left out too.
            continue;
        }
        GPointDouble ap, bp;
        Util1::ProjPtPlane(ap, v, a);
        Util1::ProjPtPlane(bp, v, b);
        GPointDouble foot;
        // tr is the parameter of the foot on the line through ap and bp; outside 0 to 1 the nearer
        // end is taken instead.
        const float tr = static_cast<float>(Util1::ProjPtLine(foot, oProj, ap, bp, 0));
        GPointDouble x;
        if (tr < 0.0f)
            x = ap;
        else if (tr > 1.0f)
            x = bp;
        else
            x = foot;
        const double s = GPointDouble::DistSquare(x, oProj);
        // The -1 sentinel needs its own test because no squared distance is below it. On a tie the
        // later segment wins, as when two segments share the nearest vertex.
        if (s <= best || best == -1.0) {
            best = s;
            index = static_cast<long>(i);
            if (tr < 0.0f)
                q = a;
            else if (tr > 1.0f)
                q = b;
            else
                q = GPointDouble((1.0 - tr) * a.x + tr * b.x, (1.0 - tr) * a.y + tr * b.y, (1.0 - tr) * a.z + tr * b.z);
        }
    }
    if (squared)
        *squared = best;
    // When no segment qualified this stores (0, 0, 0), so the return value must be tested before
    // nearest is used. An empty polyline returns earlier and leaves nearest untouched.
    if (nearest) {
        nearest->x = q.x;
        nearest->y = q.y;
        nearest->z = q.z;
    }
    return index;
}

namespace {

// The hits of UndercutRayHits, in the order of the polylines.
void CollectHits(const TableSimpleOf<GMultiLine>& polylines, const GPointDouble& o, const GVector3& v,
                 std::vector<GPointDoubleCol>& hits)
{
    for (unsigned long i = 0; i < polylines.m_Count; ++i) {
        GPointDoubleCol hit(0.0, 0.0, 0.0);
        double d = 0.0;
        if (UndercutRayClosest(polylines.GetAt(i), o, v, &d, &hit) == -1)
            continue;
        // The distance is narrowed to float here, so distances that differ only beyond float
        // precision compare as equal when the hits are ordered.
        hit.color.SetValue(static_cast<float>(d));
        hits.push_back(hit);
    }
}

}  // namespace

long UndercutRayHits(const TableSimpleOf<GMultiLine>& polylines, const GPointDouble& o, const GVector3& v,
                     std::vector<GPointDoubleCol>& hits)
{
    CollectHits(polylines, o, v, hits);
    // Stable, as the merge sort of the C library's qsort this replaces.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const GPointDoubleCol& a, const GPointDoubleCol& b) {
                         return a.color.GetValueF() < b.color.GetValueF();
                     });
    return 0;
}

iS3_Undercut::iS3_Undercut(GPolyhedron* mesh, std::vector<GPointDouble*> points,
                           TableSimpleOf<GMultiLine>* segments, GVector3 direction, float rayLength, float share,
                           Thermometer* parent)
    : VtnThreadFunc(share, parent), m_Mesh(mesh), m_Points(std::move(points)), m_Segments(segments),
      m_Direction(direction), m_RayLength(rayLength)
{
}

namespace {

GTriangle1SearchOctree* BuiltOctree(GPolyhedron& mesh)
{
    // Mode 2 without waiting only reads the mesh's pointer.
    auto* octree = dynamic_cast<GTriangle1SearchOctree*>(static_cast<GTriangle1Search*>(mesh.OptimStruct(2, 0, nullptr)));
    // Null when the mesh has another kind of search structure or an octree without a root; callers
    // then take their fallback.
    return octree && octree->m_Root ? octree : nullptr;
}

// Each worker keeps its candidate tables from one task to the next.
thread_local std::vector<GPointDoubleCol> t_Hits;
thread_local std::vector<std::pair<float, uint32_t>> t_Order;

GVector3 UnitNormalOf(const GTriangle1* t)
{
    // GetNormal(1) would also store the packed normal in the triangle.
    GVector3 n = const_cast<GTriangle1*>(t)->GetNormal(0);
    // A triangle without area keeps its zero normal rather than being divided by a zero length.
    if (n.SquareNorm() > 0.0)
        n.SetNormed();
    return n;
}

}  // namespace

long UndercutNearest(GPolyhedron& mesh, const GPointDouble& p, GPointDouble& result, GTriangle1*& triangle)
{
    triangle = nullptr;
    GTriangle1SearchOctree* octree = BuiltOctree(mesh);
    if (!octree)
        return p.ProjectOnPoly(mesh, nullptr, result, triangle, nullptr, 0, nullptr) == 0 ? 0 : 1;
    VoxOcUtil3D::Cell root;
    octree->RootCell(root);
    SelPrcTriPnt3 proc(p, 1e34f, 0.0f, false);
    VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, nullptr);
    GTriangle1* t = proc.m_Found;
    if (!t)
        return 1;
    triangle = t;
    const long region = proc.m_Region;
    // Regions 0 to 2 are edges, 3 to 5 corners and the rest the face. Region 2 projects onto the
    // edge from corner 2 to corner 0, and region 4 returns corner 1.
    if (region >= 0 && region <= 2)
        Util1::ProjPtLine(result, p, *t->m_Vertex[region], *t->m_Vertex[(region + 1) % 3], 0);
    else if (region >= 3 && region <= 5)
        result = *t->m_Vertex[region - 3];
    else
        Util1::ProjPtPlane(result, *t->m_Vertex[0], const_cast<GTriangle1*>(t)->GetNormal(0), p);
    return 0;
}

long UndercutRayHit(GPolyhedron& mesh, const GPointDouble& origin, const GVector3& d, GPointDouble& result)
{
    GTriangle1SearchOctree* octree = BuiltOctree(mesh);
    if (!octree) {
        GTriangle1* t = nullptr;
        return origin.ProjectOnPoly(mesh, &d, result, t, nullptr, 1, nullptr) == 0 ? 0 : 1;
    }
    SelPrcTriPnt2 proc(origin, d, 1, false);
    VoxOcUtil3D::Cell root;
    octree->RootCell(root);
    VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, nullptr);
    if (!proc.m_Found)
        return 1;
    GTriangle1* t = proc.m_Found;
    // The exploration yields only the triangle; the hit point comes from sliding origin along d
    // onto that triangle's plane.
    Util1::ProjPtPlane(result, *t->m_Vertex[0], t->GetNormal(0), origin, d);
    return 0;
}

void iS3_Undercut::Run()
{
    ThermProgress steps(m_SubThermometer, VtnString(""), static_cast<unsigned int>(m_Points.size()));
    for (GPointDouble* P : m_Points) {
        Move(*P);
        steps.Progress(1, 2);
    }
}

void iS3_Undercut::Move(GPointDouble& P) const
{
    const double acc = Util1::AbsoluteAccuracyGet();
    const GVector3& D = m_Direction;
    const double H = m_RayLength;
    const GPointDouble start(P.x, P.y, P.z);
    // Seen from H before X along the sight line, something lies in front.
    auto hidden = [&](const GPointDouble& X) {
        const GPointDouble B = X + D * -H;
        GPointDouble Y;
        return UndercutRayHit(*m_Mesh, B, D, Y) == 0 && GPointDouble::DistSquare(Y, B) < GPointDouble::DistSquare(X, B);
    };
    GPointDouble L;
    GTriangle1* T = nullptr;
    if (UndercutNearest(*m_Mesh, start, L, T) == 0) {
        const GVector3 N = UnitNormalOf(T);
        // The point lies on or near the surface, which could hide it from itself. It counts as
        // hidden only if the probes on both sides of the surface, 5 accuracies away, are blocked.
        if (hidden(start + N * (5.0 * acc)) && hidden(start + N * (-5.0 * acc))) {
            std::vector<GPointDoubleCol>& hits = t_Hits;
            hits.clear();
            // The reversed direction keeps only silhouette parts on the side the sight line comes
            // from.
            CollectHits(*m_Segments, start, D * -1.0, hits);
            // The candidates in the order of a stable sort by distance, taken
            // from a heap: the search mostly stops at one of the first few,
            // and sorting every silhouette segment cost more than the rays.
            std::vector<std::pair<float, uint32_t>>& order = t_Order;
            order.clear();
            for (uint32_t k = 0; k < hits.size(); ++k)
                order.emplace_back(hits[k].color.GetValueF(), k);
            // std::greater puts the smallest pair on top, and the index in each pair settles equal
            // distances in favour of the earlier polyline.
            std::make_heap(order.begin(), order.end(), std::greater<>());
            while (!order.empty()) {
                std::pop_heap(order.begin(), order.end(), std::greater<>());
                const GPointDouble& S = hits[order.back().second];
                order.pop_back();
                // Slides S along D to the depth of start, which takes D to be a unit vector. With
                // D = (0, 0, 1), start = (0, 0, 5) and S = (3, 0, 2), W is (3, 0, 5).
                const GPointDouble W = S + D * ((start - S) * D);
                GVector3 beyond = W - start;
                if (beyond.SquareNorm() > 0.0)
                    beyond.SetNormed();
                // The visibility test is made 2 accuracies past W, away from start, so that the
                // ray does not graze the silhouette itself. The point is still moved to W.
                const GPointDouble T2 = W + beyond * (2.0 * acc);
                const GPointDouble B2 = T2 + D * -H;
                GPointDouble Y;
                // Accepted when the ray meets nothing, or meets the mesh no nearer than T2 within
                // a small tolerance on the squared distances. If every candidate fails, P keeps
                // its position.
                if (UndercutRayHit(*m_Mesh, B2, D, Y) != 0 ||
                    acc * acc + GPointDouble::DistSquare(Y, B2) >= GPointDouble::DistSquare(T2, B2)) {
                    P.x = W.x;
                    P.y = W.y;
                    P.z = W.z;
                    break;
                }
            }
        }
    }
}
