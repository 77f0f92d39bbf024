// Projection of points onto meshes, picking and the vertex near a point.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1SearchBasic.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/spatial/SelPrcPnt3.h"
#include "core/mesh/SelPrcTriPnt2.h"
#include "core/spatial/SelectHit.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/Util1.h"

namespace {

// Finds where a point lands on a mesh, either at the nearest place or along a direction, and
// builds picking on top of that. ProjectOnPoly does the work, through the mesh's search structure
// when there is one and by a scan over the triangles otherwise; both GetProjPoint forms and the
// picking IsSelected go through it. The rectangle form of IsSelected works on the vertices instead
// and borrows their m_WorkPtr, which it clears before returning. GetVertexNear follows the same
// pattern of octree first, scan second. Projections return 0 for a hit, 1 for none and 2 after an
// exception.
GTriangle1SearchOctree* OctreeOf(GPolyhedron& mesh, short sync)
{
    // A missing search structure and one of another kind both come out as null, so callers need a
    // single test before they fall back to a scan.
    return dynamic_cast<GTriangle1SearchOctree*>(static_cast<GTriangle1Search*>(mesh.OptimStruct(2, sync, nullptr)));
}

inline double Dot(const GVector3& d, const GPointDouble& p)
{
    return d.x * p.x + d.y * p.y + d.z * p.z;
}

// Whether q lies inside the convex outline of the box's corners seen along d
// (the silhouette of the box), tested in the plane (u, v) across d.
bool InsideBoxSilhouette(const GPointDouble& lo, const GPointDouble& hi, const GPointDouble& q, const GVector3& u,
                         const GVector3& v)
{
    struct P2 {
        double x, y;
    };
    std::vector<P2> pts;
    for (int i = 0; i < 8; ++i) {
        // The three bits of i choose the corner: i = 5 (binary 101) gives hi.x, lo.y, hi.z.
        const GPointDouble c((i & 4) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 1) ? hi.z : lo.z);
        pts.push_back({Dot(u, c), Dot(v, c)});
    }
    // The hull is built as two chains over the points sorted by x, then y; the chains are right
    // only for sorted input.
    std::sort(pts.begin(), pts.end(), [](const P2& a, const P2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](const P2& o, const P2& a, const P2& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    std::vector<P2> hull(16);
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        // A cross product of 0 also drops the middle point, so corners that coincide or line up
        // when seen along d leave no empty edges in the hull.
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0)
            --k;
        hull[k++] = pts[i];
    }
    // The way back starts at the last but one point, and t keeps it from removing points of the
    // first chain. It ends on the starting point, so hull[0] is stored again at the end and closes
    // the outline.
    for (size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0)
            --k;
        hull[k++] = pts[i];
    }
    // The closing point is counted in k, so a real triangle already has k = 4.
    if (k < 4)
        return true;  // a flat box: let the exact test decide
    const P2 p{Dot(u, q), Dot(v, q)};
    const double a = Util1::AbsoluteAccuracyGet();
    for (size_t i = 0; i + 1 < k; ++i) {
        const double ex = hull[i + 1].x - hull[i].x, ey = hull[i + 1].y - hull[i].y;
        const double len = std::sqrt(ex * ex + ey * ey);
        // The outline runs counter-clockwise, so the inside is to the left of each edge. The
        // quotient is the signed distance from the edge, and a point up to the accuracy outside
        // still counts as inside.
        if (len > 0.0 && (ex * (p.y - hull[i].y) - ey * (p.x - hull[i].x)) / len < -a)
            return false;
    }
    return true;
}

// The direction path without a search octree: every triangle whose shadow
// along the direction covers q, keeping the first met along the direction
// (farthest from a point far ahead), within the forward and limit bounds.
long ProjectLinear(GPolyhedron& mesh, const GPointDouble& q, const GVector3& d, GPointDouble& result,
                   GTriangle1*& triangle, unsigned int forwardOnly, const GPointDouble* limit)
{
    GPointDouble lo, hi;
    if (mesh.GetBoundingBox(lo, hi, 0) != 0)
        return 1;
    // u across d: d x the axis giving the longest cross product.
    const GVector3 axes[3] = {GVector3(1, 0, 0), GVector3(0, 1, 0), GVector3(0, 0, 1)};
    GVector3 u;
    double longest = -1.0;
    for (const GVector3& axis : axes) {
        const GVector3 c = d ^ axis;
        // For d = (0, 0, 1) the x and y axes both give length 1 and the z axis 0; the strict
        // comparison keeps the first, so u = (0, 1, 0) and v = (-1, 0, 0). Taking the longest
        // product keeps the division below away from a nearly zero length when d runs along an
        // axis.
        if (c.SquareNorm() > longest) {
            longest = c.SquareNorm();
            u = c;
        }
    }
    u = u * (1.0 / std::sqrt(longest));
    const GVector3 v = d ^ u;
    // The outline test costs the same for any mesh, so it is made only where it can spare a long
    // scan: from 5501 triangles on.
    if (mesh.m_Triangles.GetCount() > 5500 && !InsideBoxSilhouette(lo, hi, q, u, v))
        return 1;

    Matrix3x3 along, against;
    along.InitLandmarkZ(d);
    against.InitLandmarkZ(d * -1.0);
    const double diag = std::sqrt(GPointDouble::DistSquare(lo, hi));
    // This point lies ten box diagonals ahead of the centre, beyond the mesh. All hits are on one
    // line through q, so the farthest from here is the first met: with a diagonal of 2 and hits at
    // -1 and 1 from the centre, the squares are 441 and 361 and the hit at -1 is kept.
    const GPointDouble far((lo.x + hi.x) * 0.5 + d.x * 10.0 * diag, (lo.y + hi.y) * 0.5 + d.y * 10.0 * diag,
                           (lo.z + hi.z) * 0.5 + d.z * 10.0 * diag);
    const unsigned long nv = mesh.m_Vertices.GetCount();
    std::vector<float> a(nv), b(nv);
    const double uq = Dot(u, q), vq = Dot(v, q);
    for (unsigned long i = 0; i < nv; ++i) {
        const GVertex1* p = mesh.m_Vertices.GetAt(i);
        // The offset from q is taken in double before narrowing to float, so precision is best
        // near q even when the coordinates are large.
        a[i] = static_cast<float>(Dot(u, *p) - uq);
        b[i] = static_cast<float>(Dot(v, *p) - vq);
    }
    const float e = Util1::AbsoluteAccuracyGet();
    const double start = Dot(d, q);
    const double end = limit ? Dot(d, *limit) : 0.0;
    double best = -1e100;
    GTriangle1* kept = nullptr;
    const unsigned long nt = mesh.m_Triangles.GetCount();
    for (unsigned long i = 0; i < nt; ++i) {
        GTriangle1* t = mesh.m_Triangles.GetAt(i);
        const uint32_t i0 = t->m_Vertex[0]->m_Index, i1 = t->m_Vertex[1]->m_Index, i2 = t->m_Vertex[2]->m_Index;
        // The corner indices address a and b, which have nv entries; a triangle whose index is
        // outside them is left out.
        if (i0 >= nv || i1 >= nv || i2 >= nv)
            continue;
        // Cheap rejection: if the three corners lie beyond the accuracy on one side of q, as with
        // offsets 0.2, 0.5 and 0.9, the triangle cannot cover it.
        if ((a[i0] > e && a[i1] > e && a[i2] > e) || (a[i0] < -e && a[i1] < -e && a[i2] < -e) ||
            (b[i0] > e && b[i1] > e && b[i2] > e) || (b[i0] < -e && b[i1] < -e && b[i2] < -e))
            continue;
        const GVector3 n = t->GetNormal(0);
        // The frame is chosen so that its Z axis lies on the side of the triangle's normal,
        // whichever way the triangle faces.
        if (!t->IsInsideProjected(q, n * d > 0.0 ? along : against))
            continue;
        GPointDouble x;
        if (Util1::ProjPtPlane(x, *t->m_Vertex[0], n, q, d) != 0)
            continue;
        const double at = Dot(d, x);
        // Both bounds are strict: a hit at q itself does not count as forward, and one exactly as
        // far as the limit is refused.
        if (forwardOnly && at <= start)
            continue;
        if (limit && at >= end)
            continue;
        const double dist = GPointDouble::DistSquare(x, far);
        if (dist > best) {
            best = dist;
            kept = t;
        }
    }
    if (!kept)
        return 1;
    triangle = kept;
    Util1::ProjPtPlane(result, *kept->m_Vertex[0], kept->GetNormal(0), q, d);
    return 0;
}

}  // namespace

long GPointDouble::ProjectOnPoly(GPolyhedron& mesh, const GVector3* direction, GPointDouble& result,
                                 GTriangle1*& triangle, char* error, unsigned int forwardOnly, GPointDouble* limit) const
{
    // Cleared first, so a caller sees null after any miss or failure; result is left as it was in
    // those cases.
    triangle = nullptr;
    try {
        if (!direction) {
            long region = 99;
            double squared = 0.0;
            GTriangle1* t = nullptr;
            if (auto* search = static_cast<GTriangle1Search*>(mesh.OptimStruct(2, 1, nullptr))) {
                t = search->FindNearest(*this, 0.0f, &region, &squared, 1e17);
            } else {
                GTriangle1SearchBasic basic(&mesh);
                t = basic.FindNearest(*this, 0.0f, &region, &squared, 1e17);
            }
            // A mesh without triangles has no nearest point.
            if (!t)
                return 1;
            triangle = t;
            // The region says which part of the triangle is nearest: -1 the face, 0 to 2 the edge
            // starting at that corner, 3 to 5 a corner. Region 2 is the edge from corner 2 to
            // corner 0, region 4 is corner 1. Any other value leaves result unset.
            if (region == -1)
                Util1::ProjPtPlane(result, *t->m_Vertex[0], t->GetNormal(0), *this);
            else if (region >= 0 && region <= 2)
                Util1::ProjPtLine(result, *this, *t->m_Vertex[region], *t->m_Vertex[(region + 1) % 3], 0);
            else if (region >= 3 && region <= 5)
                result = *t->m_Vertex[region - 3];
            return 0;
        }
        if (GTriangle1SearchOctree* octree = OctreeOf(mesh, 0)) {
            SelPrcTriPnt2 proc(*this, *direction, static_cast<int32_t>(forwardOnly));
            // The search starts with the limit's position along the direction as its best so far,
            // the same quantity ProjectLinear uses as its end.
            if (limit)
                proc.m_BestAbscissa = Dot(*direction, *limit);
            VoxOcUtil3D::Cell root;
            octree->RootCell(root);
            VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, nullptr);
            if (!proc.m_Found)
                return 1;
            triangle = proc.m_Found;
            Util1::ProjPtPlane(result, *triangle->m_Vertex[0], triangle->GetNormal(0), *this, *direction);
            return 0;
        }
        return ProjectLinear(mesh, *this, *direction, result, triangle, forwardOnly, limit);
    } catch (...) {
        E_Exception::CatchToBuffer(error);
        return 2;
    }
}

long GPolyhedron::GetProjPoint(const GPointDouble& p, const GVector3* direction, GPointDouble& result,
                               GTriangle1*& triangle, char* error, unsigned int forwardOnly, GPointDouble* limit)
{
    return p.ProjectOnPoly(*this, direction, result, triangle, error, forwardOnly, limit);
}

long GPolyhedron::GetProjPoint(TableSimpleOf<GPolyhedron>& meshes, const GPointDouble& p, const GVector3* direction,
                               GPointDouble& result, GTriangle1*& triangle, char* error, unsigned int forwardOnly,
                               GPointDouble* limit)
{
    try {
        bool found = false;
        GPointDouble kept;
        GPointDouble* currentLimit = limit;
        for (unsigned long i = 0; i < meshes.m_Count; ++i) {
            GPolyhedron* mesh = meshes.GetAt(i);
            if (!mesh)
                continue;
            GPointDouble x;
            GTriangle1* t = nullptr;
            // A mesh whose projection fails with 2 is passed over like one that is missed, so the
            // other meshes can still give a hit.
            if (p.ProjectOnPoly(*mesh, direction, x, t, nullptr, forwardOnly, currentLimit) != 0)
                continue;
            bool better = !found;
            if (found) {
                // Ties go different ways: along a direction a later mesh must be strictly earlier
                // on the ray to replace the hit, while for the nearest point an equally near later
                // mesh does replace it.
                if (direction)
                    better = *direction * (x - kept) < 0.0;
                else
                    better = GPointDouble::DistSquare(x, p) <= GPointDouble::DistSquare(kept, p);
            }
            if (better) {
                kept = x;
                result = x;
                triangle = t;
                found = true;
                // From the first hit on, the caller's limit gives way to that hit, so later meshes
                // need only look in front of it. The pointer stays valid and follows each new
                // value of kept.
                currentLimit = &kept;
            }
        }
        return found ? 0 : 1;
    } catch (...) {
        E_Exception::CatchToBuffer(error);
        return 2;
    }
}

long GPolyhedron::IsSelected(GCompSel& sel)
{
    if (!(sel.m_KindMask & GCompSel::KindMesh))
        return 0;
    char error[E_Exception::MessageSize];
    GPointDouble x;
    GTriangle1* t = nullptr;
    if (sel.m_Point.ProjectOnPoly(*this, sel.m_Direction, x, t, error, 0, nullptr) != 0 || !t)
        return 0;
    // The selection may already hold a hit from another component. This mesh must beat it
    // strictly, lying earlier along the direction or nearer to the point; on a tie the earlier
    // component stays.
    if (sel.m_ProjPoint) {
        if (sel.m_Direction) {
            if (*sel.m_Direction * (x - *sel.m_ProjPoint) >= 0.0)
                return 0;
        } else if (GPointDouble::DistSquare(*sel.m_ProjPoint, sel.m_Point) <= GPointDouble::DistSquare(x, sel.m_Point)) {
            return 0;
        }
    }
    long index = 0;
    if (sel.m_Mode == 1) {
        // Edge picking: the outline edge of the hit triangle nearest to the
        // hit, within the pick distance.
        double bestDist = 1e300;
        GPointDouble bestFoot;
        for (int e = 0; e < 3; ++e) {
            double param = 0.0;
            const double dsq = Util1::SquareDistPtLine3D(x, *t->m_Vertex[e], *t->m_Vertex[(e + 1) % 3], &param);
            if (dsq < bestDist) {
                bestDist = dsq;
                index = e;
                // A foot beyond the end of the edge is pulled back to its corner: a parameter of
                // 1.3 becomes 1.0, which is corner b.
                const double s = std::clamp(param, 0.0, 1.0);
                const GPointDouble& a = *t->m_Vertex[e];
                const GPointDouble& b = *t->m_Vertex[(e + 1) % 3];
                bestFoot = GPointDouble(a.x + s * (b.x - a.x), a.y + s * (b.y - a.y), a.z + s * (b.z - a.z));
            }
        }
        if (bestDist > sel.m_Tolerance * sel.m_Tolerance)
            return 0;
        // The comparison with the earlier hit was made with the point on the face; only now does
        // the reported point move onto the edge.
        x = bestFoot;
    }
    // The selection is written after the last test, so a refused mesh leaves it as it was.
    sel.SetProjPoint(x);
    sel.m_SelComp = this;
    sel.m_SelTriangle = t;
    sel.m_SelPoint = nullptr;
    sel.m_SelPolyline = nullptr;
    sel.m_SelIndex = static_cast<int32_t>(index);
    return 1;
}

long GPolyhedron::IsSelected(GMultiLine& rectangle, long mode, unsigned long kindMask)
{
    if (!(kindMask & 1ul))
        return 0;
    GVector3 n;
    GPointDouble origin;
    if (rectangle.GetNormal(n, origin) == 2)
        return 0;
    const GPointDouble c0 = *rectangle.GetVertex(0), c1 = *rectangle.GetVertex(1), c2 = *rectangle.GetVertex(2);
    // A picking polyline of three points is completed into a parallelogram.
    const GPointDouble c3 = rectangle.GetNumber() > 3
                                ? GPointDouble(*rectangle.GetVertex(3))
                                : GPointDouble(c0.x + c2.x - c1.x, c0.y + c2.y - c1.y, c0.z + c2.z - c1.z);
    // A and B lie in the rectangle's plane, each across one pair of sides, so depth along n drops
    // out of the products. For corners (0,0), (4,0), (4,2) and n along z, A = (0,-4,0) and B =
    // (2,0,0): the rectangle is a in [-8, 0] and b in [0, 8].
    const GVector3 A = n ^ (c0 - c1);
    const GVector3 B = n ^ (c1 - c2);
    const double a0 = Dot(A, c0), a2 = Dot(A, c2), b0 = Dot(B, c0), b2 = Dot(B, c2);
    const double aMin = std::min(a0, a2), aMax = std::max(a0, a2), bMin = std::min(b0, b2), bMax = std::max(b0, b2);
    const bool aHighAtC0 = a0 > a2, bHighAtC0 = b0 > b2;
    // Per axis: 0 beyond the side of corner 0, 1 in the band (half open),
    // 2 beyond the opposite side.
    auto code = [](double x, double lo, double hi, bool highAtC0) -> uint32_t {
        if (x < lo)
            return highAtC0 ? 2u : 0u;
        if (x < hi)
            return 1u;
        return highAtC0 ? 0u : 2u;
    };
    const unsigned long nv = m_Vertices.GetCount();
    unsigned long visited = 0;
    long result = -1;
    // A negative result means undecided. Mode 0 asks whether the whole mesh is inside and ends at
    // the first vertex outside; other modes ask whether anything is inside and end at the first
    // vertex within both bands.
    for (; visited < nv && result < 0; ++visited) {
        GVertex1* p = m_Vertices.GetAt(visited);
        const double a = Dot(A, *p), b = Dot(B, *p);
        if (mode == 0) {
            if (a < aMin || a > aMax || b < bMin || b > bMax)
                result = 0;
            continue;
        }
        const uint32_t ca = code(a, aMin, aMax, aHighAtC0), cb = code(b, bMin, bMax, bHighAtC0);
        if (ca == 1 && cb == 1) {
            result = 1;
            continue;
        }
        // The code for A goes into the low 16 bits and that for B into the high ones. In the
        // example above the point (5, 1) has a = -4 in the band and b = 10 beyond the far side,
        // which gives 0x20001.
        p->m_WorkPtr = reinterpret_cast<void*>(static_cast<uintptr_t>(ca | (cb << 16)));
    }
    if (result < 0 && mode == 0)
        result = nv > 0 ? 1 : 0;
    // Reached undecided only when mode is not 0 and no vertex is inside, so every vertex has its
    // code by now and the edges alone can decide.
    if (result < 0) {
        result = 0;
        const unsigned long nt = m_Triangles.GetCount();
        for (unsigned long i = 0; i < nt && result == 0; ++i) {
            GTriangle1* t = m_Triangles.GetAt(i);
            for (int e = 0; e < 3 && result == 0; ++e) {
                const GVertex1* pi = t->m_Vertex[e];
                const GVertex1* pj = t->m_Vertex[(e + 1) % 3];
                const uint32_t wi = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pi->m_WorkPtr));
                const uint32_t wj = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pj->m_WorkPtr));
                const uint32_t xi = wi & 0xFFFF, yi = wi >> 16, xj = wj & 0xFFFF, yj = wj >> 16;
                // An edge with both ends beyond the same side cannot enter the rectangle. Codes 2
                // and 2 on one axis are dropped; 0 and 2 on one axis with 1 and 1 on the other go
                // on to the exact test.
                if (!((xi == 1 || xj != xi) && (yi == 1 || yj != yi) && (xj != xi || yj != yi)))
                    continue;
                const GVector3 N = n ^ (*pi - *pj);
                const double d = Dot(N, *pi);
                // N is across the edge as seen along n. The edge's line cuts the rectangle when
                // two opposite corners lie on different sides of it; merely touching a corner
                // gives a product of 0 and does not count.
                if ((Dot(N, c2) - d) * (Dot(N, c0) - d) < 0.0 || (Dot(N, c3) - d) * (Dot(N, c1) - d) < 0.0)
                    result = 1;
            }
        }
    }
    // The first loop counts the vertex that ended it as visited too, so this covers each vertex
    // that may have been given a code.
    for (unsigned long i = 0; i < visited && i < nv; ++i)
        m_Vertices.GetAt(i)->m_WorkPtr = nullptr;
    return result;
}

GVertex1* GPolyhedron::GetVertexNear(float distance, const GPointDouble& p)
{
    if (GTriangle1SearchOctree* octree = OctreeOf(*this, 0)) {
        SelPrcPnt3 proc(distance, p);
        VoxOcUtil3D::Cell root;
        // Within a distance the search reaches only the cells around p:
        // cells built on demand elsewhere may stay unbuilt.
        if (distance != 0.0f && octree->HasPendingCells()) {
            // A distance may be negative, so its size is taken for the box; 0 means no bound and
            // goes the other way, over the full tree.
            const double d = std::fabs(static_cast<double>(distance));
            octree->BuildPendingCellsInBox(GPointDouble(p.x - d, p.y - d, p.z - d),
                                           GPointDouble(p.x + d, p.y + d, p.z + d));
            octree->RootCellAsBuilt(root);
        } else {
            octree->RootCell(root);
        }
        VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, nullptr);
        return proc.m_Found;
    }
    const double bound = distance == 0.0f ? 1e38 : static_cast<double>(distance) * distance;
    double best = bound;
    GVertex1* found = nullptr;
    const unsigned long nv = m_Vertices.GetCount();
    for (unsigned long i = 0; i < nv; ++i) {
        GVertex1* v = m_Vertices.GetAt(i);
        const double q = GPointDouble::DistSquare(*v, p);
        // The comparison is strict, so with a distance of 2 a vertex exactly 2 away is not found.
        if (q >= best)
            continue;
        found = v;
        // A positive distance takes the first vertex within reach, not the nearest; 0 or a
        // negative one goes on for the nearest. With vertices 1.5 and then 0.5 away, a distance of
        // 2 gives the first and -2 the second. A vertex exactly at p cannot be beaten and ends the
        // scan.
        if (distance > 0.0f || q == 0.0)
            break;
        best = q;
    }
    return found;
}
