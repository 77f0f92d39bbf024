// Direct selection of triangles by a click, a cutting line or a polygon. It
// lives with the meshing because a polygon is triangulated along the view
// (DirectionMeshCore) to tell the vertices inside it from those outside.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/mesh/GTriangle1SearchOctree.h"
#include "core/mesh/SelPrcTriPnt2.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/GVertex1.h"

namespace {

inline double Dot(const GVector3& a, const GPointDouble& p)
{
    return a.x * p.x + a.y * p.y + a.z * p.z;
}

GPointDouble Centroid(const GTriangle1* t)
{
    const GPointDouble& a = *t->m_Vertex[0];
    const GPointDouble& b = *t->m_Vertex[1];
    const GPointDouble& c = *t->m_Vertex[2];
    return GPointDouble((a.x + b.x + c.x) / 3.0, (a.y + b.y + c.y) / 3.0, (a.z + b.z + c.z) / 3.0);
}

// Tells whether t can be seen at its centroid. With a callback the answer comes from comparing
// depths; without one, from a search through the triangle's own mesh along d.
bool Visible(GTriangle1* t, const GVector3& d, GPolyhedron::VisibilityCallback callback, void* data)
{
    const GPointDouble g = Centroid(t);
    if (callback) {
        GPointDouble w, unused;
        const double r0 = callback(g, 3, w, data);
        // The depth is sampled at two points, one step to either side of the projected centroid on
        // the diagonal: w.x = 10.6 gives 9 and 11.
        const double z1 = callback(GPointDouble(std::trunc(w.x - 1), std::trunc(w.y - 1), r0), 2, unused, data);
        const double z2 = callback(GPointDouble(std::trunc(w.x + 1), std::trunc(w.y + 1), z1), 2, unused, data);
        // The tolerance grows with the difference between the samples, so a steep surface still
        // passes. With z1 = 0.50 and z2 = 0.52 it is 0.02006: a centroid at 0.51 is visible, one
        // at 0.60 is not.
        const double slack = std::fabs(z1 - z2) + 6e-5;
        return std::fabs(z1 - w.z) < slack && std::fabs(z2 - w.z) < slack;
    }
    VoxOcUtil3D::Cell root;
    VoxOcUtil3D::CellFromMesh(&root, t->m_Poly);
    if (!root.node)
        return false;
    SelPrcTriPnt2 proc(g, d, 0);
    VoxOcUtil3D::Explore(&root, &proc, nullptr, nullptr, nullptr);
    // Finding another triangle, or none, means t is not visible.
    return proc.m_Found == t;
}

// Orientation filter of types 2 and 3.
bool Oriented(GTriangle1* t, const GVector3& d, long type)
{
    // Both tests are strict, so a triangle seen exactly edge-on fails type 2 as well as type 3.
    // Any other type passes unfiltered.
    if (type == 2)
        return t->GetNormal(0) * d < 0.0;
    if (type == 3)
        return t->GetNormal(0) * d > 0.0;
    return true;
}

}  // namespace

// The number of polyline points picks the mode: one is a click, two a cutting line, more a
// polygon; with none, nothing is selected. The caller owns out, which is null when nothing was
// selected. The result is 0, or 1 when an exception was caught; out may then still hold the
// triangles recorded before it.
long GPolyhedron::GetTriInPolygon(TableSimpleOf<GPolyhedron>& meshes, const GMultiLine& polyline, const GVector3& view,
                                  TableSimpleOf<GTriangle1>*& out, long type, long kind, VisibilityCallback callback,
                                  void* data, char* error)
{
    out = new TableSimpleOf<GTriangle1>();
    try {
        GVector3 d = view;
        // A zero view is left as it is, since it has no length to divide by.
        if (d.SquareNorm() > 0.0)
            d.SetNormed();
        const unsigned long np = polyline.GetNumber();
        auto add = [&](GTriangle1* t) {
            // Type 0 takes the triangle without any test. For the others the orientation check
            // runs first and spares the visibility test when it fails.
            if (type == 0 || (Oriented(t, d, type) && Visible(t, d, callback, data)))
                out->RecordNewElm_I(t);
        };
        if (np == 1) {
            GPointDouble hit;
            GTriangle1* t = nullptr;
            // A click records the triangle hit directly, so type, kind and the callback play no
            // part here.
            if (GetProjPoint(meshes, *polyline.GetVertex(0), &d, hit, t, nullptr, 0, nullptr) == 0 && t)
                out->RecordNewElm_I(t);
        } else if (np == 2) {
            const GPointDouble p0 = *polyline.GetVertex(0), p1 = *polyline.GetVertex(1);
            // N is the normal of the plane that holds both the line and the view direction. For d
            // = (0,0,1), p0 = (0,0,0) and p1 = (2,0,0) it is (0,-2,0), and the vertices (1,1,5)
            // and (1,-1,5) get f = 2 and -2.
            const GVector3 N = d ^ (p0 - p1);
            for (unsigned long m = 0; m < meshes.m_Count; ++m) {
                GPolyhedron* mesh = meshes.GetAt(m);
                if (!mesh)
                    continue;
                const unsigned long nv = mesh->m_Vertices.GetCount();
                // One value per vertex, looked up below through m_Index, so each vertex's m_Index
                // must equal its position in m_Vertices.
                std::vector<float> f(nv);
                for (unsigned long i = 0; i < nv; ++i)
                    f[i] = static_cast<float>(N * (p0 - *mesh->m_Vertices.GetAt(i)));
                for (unsigned long i = 0; i < mesh->m_Triangles.GetCount(); ++i) {
                    GTriangle1* t = mesh->m_Triangles.GetAt(i);
                    if ((type == 2 || type == 3) && !Oriented(t, d, type))
                        continue;
                    for (int e = 0; e < 3; ++e) {
                        const GVertex1* a = t->m_Vertex[e];
                        const GVertex1* b = t->m_Vertex[(e + 1) % 3];
                        // The ends must lie strictly on opposite sides of the plane; an edge that
                        // merely touches it with an end does not count.
                        if (f[a->m_Index] * f[b->m_Index] >= 0.0f)
                            continue;
                        // The plane above is endless along the line, so the roles are now swapped:
                        // p0 and p1 must lie on opposite sides of the plane through the edge and
                        // d. This keeps the cut within the segment.
                        const GVector3 w = d ^ (*a - *b);
                        if ((w * (p1 - *a)) * (w * (p0 - *a)) < 0.0) {
                            add(t);
                            // One crossed edge is enough; going on could record the same triangle
                            // twice.
                            break;
                        }
                    }
                }
            }
        } else if (np > 2) {
            // Kinds 2, 3 and 4 mark the vertices outside the polygon, all others those inside it.
            const bool inside = kind < 2 || kind > 4;
            // Axes across d, and the polygon's extent on them.
            const GVector3 axes[3] = {GVector3(1, 0, 0), GVector3(0, 1, 0), GVector3(0, 0, 1)};
            // The axis least aligned with d keeps the cross product away from zero. For d =
            // (0,0,1) the first axis is taken, giving A = (0,1,0) and B = (-1,0,0). A and B need
            // not have unit length, as values along them are compared only with each other.
            int small = 0;
            const double comp[3] = {std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)};
            for (int k = 1; k < 3; ++k)
                if (comp[k] < comp[small])
                    small = k;
            const GVector3 A = d ^ axes[small];
            const GVector3 B = d ^ A;
            std::vector<GPointDouble> pts;
            for (unsigned long i = 0; i < np; ++i)
                pts.push_back(*polyline.GetVertex(i));
            // A polygon already closed by its first point loses the repeat, which would give a
            // side of zero length. The outline is closed again for the triangulation below.
            if (GPointDouble::DistSquare(pts.front(), pts.back()) == 0.0)
                pts.pop_back();
            double aMin = 1e300, aMax = -1e300, bMin = 1e300, bMax = -1e300;
            for (const GPointDouble& p : pts) {
                aMin = std::min(aMin, Dot(A, p)), aMax = std::max(aMax, Dot(A, p));
                bMin = std::min(bMin, Dot(B, p)), bMax = std::max(bMax, Dot(B, p));
            }
            // The polygon triangulated as seen along d: the triangles outside
            // it carry one value of flag bit 4, K, read from the first
            // triangle at a corner of the enclosing rectangle; those inside
            // the other. Without a marked triangle nothing is selected.
            GMultiLine closed;
            for (const GPointDouble& p : pts)
                closed.InsertLast(p, 0.0f);
            closed.InsertLast(pts.front(), 0.0f);
            TableSimpleOf<GMultiLine> lines;
            lines.RecordNewElm_I(&closed);
            GVector3 along = d;
            std::unique_ptr<GPolyhedron> zone(
                DirectionMeshCore(nullptr, &along, nullptr, &lines, 0.0f, 1, 1, 2, 0, 0, nullptr));
            long K = -1;
            bool marked = false;
            const unsigned long nz = zone ? zone->m_Triangles.GetCount() : 0;
            // K stays -1 until a corner triangle is met. The scan ends early once K is known and
            // some triangle has the bit set.
            for (unsigned long i = 0; i < nz && (K < 0 || !marked); ++i) {
                const GTriangle1* t = zone->m_Triangles.GetAt(i);
                const long bit = t->GetLowBit(4);
                if (K < 0 && (t->m_Vertex[0]->GetAttribBit1() || t->m_Vertex[1]->GetAttribBit1() ||
                              t->m_Vertex[2]->GetAttribBit1()))
                    K = bit;
                marked = marked || bit;
            }
            const bool classified = K >= 0 && marked;
            std::vector<GVector3> M(pts.size());
            std::vector<double> offset(pts.size());
            for (size_t k = 0; k < pts.size(); ++k) {
                // M[k] is the normal of the plane through side k and d, and offset[k] its value on
                // that side. The last side wraps round to the first point.
                M[k] = (pts[(k + 1) % pts.size()] - pts[k]) ^ d;
                offset[k] = Dot(M[k], pts[k]);
            }
            for (unsigned long m = 0; classified && m < meshes.m_Count; ++m) {
                GPolyhedron* mesh = meshes.GetAt(m);
                if (!mesh)
                    continue;
                for (unsigned long i = 0; i < mesh->m_Vertices.GetCount(); ++i) {
                    GVertex1* v = mesh->m_Vertices.GetAt(i);
                    const double a = Dot(A, *v), b = Dot(B, *v);
                    bool in = false;
                    // The bounds are checked first, so vertices beyond the rectangle skip the
                    // search in zone. A vertex for which no zone triangle is found counts as
                    // outside.
                    if (a >= aMin && a <= aMax && b >= bMin && b <= bMax) {
                        const GTriangle1* z = zone->LocatePointAlongDirection(v, &d);
                        in = z && static_cast<long>(z->GetLowBit(4)) != K;
                    }
                    // The mark lives in the vertex itself, so triangles sharing the vertex reuse
                    // the result; it has to be cleared before leaving this mesh.
                    v->m_WorkInt = in == inside ? 1 : 0;
                }
                auto edgeCrosses = [&](GTriangle1* t) {
                    double ta[3], tb[3];
                    for (int k = 0; k < 3; ++k)
                        ta[k] = Dot(A, *t->m_Vertex[k]), tb[k] = Dot(B, *t->m_Vertex[k]);
                    // A triangle wholly beyond one side of the rectangle cannot meet the polygon,
                    // which spares the test of each edge against each side.
                    if ((ta[0] < aMin && ta[1] < aMin && ta[2] < aMin) || (ta[0] > aMax && ta[1] > aMax && ta[2] > aMax) ||
                        (tb[0] < bMin && tb[1] < bMin && tb[2] < bMin) || (tb[0] > bMax && tb[1] > bMax && tb[2] > bMax))
                        return false;
                    for (int e = 0; e < 3; ++e) {
                        const GPointDouble& p = *t->m_Vertex[e];
                        const GPointDouble& q = *t->m_Vertex[(e + 1) % 3];
                        const GVector3 W = (q - p) ^ d;
                        for (size_t k = 0; k < pts.size(); ++k) {
                            // Edge and side cross, as seen along d, when each separates the
                            // other's ends. With d = (0,0,1), a side from (0,0,0) to (4,0,0) and
                            // an edge from (1,-1,0) to (1,1,0), s1 and s2 are 4 and -4, w1 and w2
                            // are -2 and 6, so they cross. Mere touching gives a zero product and
                            // is not a crossing.
                            const double s1 = Dot(M[k], p) - offset[k], s2 = Dot(M[k], q) - offset[k];
                            if (!(s1 * s2 < 0.0))
                                continue;
                            const double w1 = W * (pts[k] - p), w2 = W * (pts[(k + 1) % pts.size()] - p);
                            if (w1 * w2 < 0.0)
                                return true;
                        }
                    }
                    return false;
                };
                for (unsigned long i = 0; i < mesh->m_Triangles.GetCount(); ++i) {
                    GTriangle1* t = mesh->m_Triangles.GetAt(i);
                    const int marks = static_cast<int>(t->m_Vertex[0]->m_WorkInt + t->m_Vertex[1]->m_WorkInt +
                                                       t->m_Vertex[2]->m_WorkInt);
                    bool take;
                    // Kinds 0 and 2 need all three vertices marked: inside for 0, outside for 2.
                    // Kinds 1 and 3 also accept a single mark or a crossing edge. Kind 4 wants
                    // triangles on the border: those with vertices on both sides, or else a
                    // crossing edge, which catches a large triangle whose vertices all lie
                    // outside.
                    if (marks == 3)
                        take = kind == 4 ? edgeCrosses(t) : true;
                    else if (marks > 0)
                        take = kind == 1 || kind == 3 || kind == 4;
                    else
                        take = (kind == 1 || kind == 3 || kind == 4) && edgeCrosses(t);
                    if (take && (type == 0 || Oriented(t, d, type)))
                        add(t);
                }
                for (unsigned long i = 0; i < mesh->m_Vertices.GetCount(); ++i)
                    mesh->m_Vertices.GetAt(i)->m_WorkInt = 0;
            }
        }
    } catch (...) {
        // The failure may have come between marking and clearing, so the marks are reset in every
        // mesh of the table.
        for (unsigned long m = 0; m < meshes.m_Count; ++m)
            if (GPolyhedron* mesh = meshes.GetAt(m))
                for (unsigned long i = 0; i < mesh->m_Vertices.GetCount(); ++i)
                    mesh->m_Vertices.GetAt(i)->m_WorkInt = 0;
        try {
            E_Exception::CatchToBuffer(error);
        } catch (...) {
            // CatchToBuffer may itself throw; an empty table is then freed before the exception
            // goes on, so out keeps its null-when-empty rule.
            if (out->m_Count == 0) {
                delete out;
                out = nullptr;
            }
            throw;
        }
        if (out->m_Count == 0) {
            delete out;
            out = nullptr;
        }
        return 1;
    }
    if (out->m_Count == 0) {
        delete out;
        out = nullptr;
    }
    return 0;
}
