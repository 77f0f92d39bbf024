// GPolyhedron::CircleExtract: the circle of mesh vertices (the edge of a
// round hole or boss) passing near a picked point.
#include <cmath>
#include <memory>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

namespace {

bool InRing(const TableSimpleOf<GVertex1>& ring, const GVertex1* v)
{
    for (unsigned long i = 0; i < ring.m_Count; ++i)
        if (ring.GetAt(i) == v)
            return true;
    return false;
}

// The table is emptied first, so one table can serve vertex after vertex. A vertex without a
// linked triangle leaves it empty, which CircleExtract treats as having no neighbours.
void Ring(const GVertex1* v, TableSimpleOf<GVertex1>& ring)
{
    ring.Clear();
    if (v->m_Triangle)
        v->m_Triangle->VerticesAroundVertex(v, &ring, true, 0, nullptr);
}

// Whether p lies on the circle (c, r) within tol and in its plane.
bool OnCircle(const GPointDouble& p, const GPointDouble& c, double r, const GVector3& n, double tol)
{
    // A point at the centre is refused whatever the tolerance, because the plane test below
    // divides by d.
    const double d = GPointDouble::Distance(p, c);
    if (std::fabs(d - r) > tol || d == 0.0)
        return false;
    // With n of unit length, the product is the sine of the angle by which p leaves the plane. At
    // r = 30 the 0.001 limit allows about 0.03 of height.
    return std::fabs(((p - c) / d) * n) <= 0.001;
}

}  // namespace

// Looks for five mesh vertices in a chain, m-d-V-f-w, lying on one circle. V is the corner nearest
// the projected pick, d and f are neighbours of V that fix the circle, and m and w must confirm it
// one step further out on each side. The first chain that passes wins. Returns 0 on success, 1
// when no chain fits, 2 when the projection finds no triangle, and the current stage (2 to 5)
// after an exception. The outputs are written only on success.
long GPolyhedron::CircleExtract(GPointDouble picked, GPointDouble& centre, double& radius, GVector3& axis, char* error)
{
    long stage = 2;
    try {
        // Ring walks need every vertex linked to one of its triangles.
        GVertex1* first = m_Vertices.GetAt(0);
        if (first && !first->m_Triangle)
            for (unsigned long i = 0; i < m_Triangles.GetCount(); ++i) {
                GTriangle1* t = m_Triangles.GetAt(i);
                for (GVertex1* v : t->m_Vertex)
                    v->m_Triangle = t;
            }
        GPointDouble proj;
        GTriangle1* tri = nullptr;
        if (GetProjPoint(picked, nullptr, proj, tri, nullptr, 0, nullptr) != 0 || !tri)
            return 2;
        // The triangle's vertex nearest the projection (the first on a tie).
        GVertex1* V = tri->m_Vertex[0];
        double best = GPointDouble::DistSquare(proj, *V);
        for (int k = 1; k < 3; ++k) {
            const double d = GPointDouble::DistSquare(proj, *tri->m_Vertex[k]);
            if (d < best)
                best = d, V = tri->m_Vertex[k];
        }
        stage = 3;
        TableSimpleOf<GVertex1> ring, ringD, ringF;
        Ring(V, ring);
        for (unsigned long i = 0; i < ring.m_Count; ++i)
            for (unsigned long j = i + 1; j < ring.m_Count; ++j) {
                stage = 4;
                GVertex1* d = ring.GetAt(i);
                GVertex1* f = ring.GetAt(j);
                const double gd = GPointDouble::Distance(*V, *d), gf = GPointDouble::Distance(*V, *f);
                // Spacing on both sides of V must agree within a factor of ten: lengths 1 and 12
                // are skipped, 1 and 9 go on.
                if (gd > 10 * gf || 10 * gd < gf)
                    continue;
                GPointDouble c;
                double sq = 0;
                if (Util1::Circle3Points3D(c, sq, *V, *d, *f) != 0)
                    continue;  // aligned
                const double r = std::sqrt(sq);
                GVector3 n = GVector3::GetNormal(c, *d, *f, 0);
                // The centre, d and f are collinear here and span no plane. V, d and f do, since
                // the circle fit has already refused aligned points. The limit scales with the
                // squared radius, so it does not depend on model size.
                if (n.SquareNorm() <= sq * sq * 1e-24)  // d and f on a diameter
                    n = GVector3::GetNormal(*V, *d, *f, 0);
                n.SetNormed();
                stage = 5;
                Ring(d, ringD);
                Ring(f, ringF);
                for (unsigned long a = 0; a < ringD.m_Count; ++a) {
                    GVertex1* m = ringD.GetAt(a);
                    // A vertex adjacent to both d and f is refused, so a square's fourth corner
                    // cannot confirm a circle, while a five-sided outline still can.
                    if (m == f || m == V || InRing(ringF, m) || !OnCircle(*m, c, r, n, r / 3000))
                        continue;
                    const double dm = GPointDouble::Distance(*d, *m);
                    // m must lie at least as far from V as d does, so that the chain moves onward
                    // instead of turning back.
                    if (dm < gd / 10 || dm > 10 * gd || GPointDouble::Distance(*m, *V) < gd)
                        continue;
                    for (unsigned long b = 0; b < ringF.m_Count; ++b) {
                        GVertex1* w = ringF.GetAt(b);
                        if (w == d || w == V || w == m || InRing(ringD, w) || !OnCircle(*w, c, r, n, r / 1000))
                            continue;
                        const double fw = GPointDouble::Distance(*f, *w), wv = GPointDouble::Distance(*w, *V);
                        if (fw < wv / 10 || fw > 10 * wv || wv < gf)
                            continue;
                        centre = c;
                        radius = r;
                        axis = n;
                        return 0;
                    }
                }
            }
        return 1;
    } catch (...) {
        if (error)
            E_Exception::CatchToBuffer(error);
        return stage;
    }
}
