// New polyline geometry from planar polylines: the line or point where two
// or three of them meet, and projections onto a plane or a line.
#include <algorithm>
#include <memory>
#include <vector>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/GPointDouble.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

namespace {

GMultiLine* At(TableSimple& t, unsigned long i) { return static_cast<GMultiLine*>(t.m_Slots[t.m_Start + i]); }

// The plane of a polyline, refused when degenerate or (unless allowed) not
// planar.
bool PlaneOf(GMultiLine& l, long allowNonPlanar, GVector3& n, GPointDouble& o)
{
    // Code 0 is accepted, 1 only with the caller's permission, and any other code is refused.
    const long r = l.GetNormal(n, o);
    return r == 0 || (r == 1 && allowNonPlanar != 0);
}

GMultiLine* PointLine(const GPointDouble& p)
{
    auto* l = new GMultiLine();
    l->InsertLast(p, 0.0f);
    return l;
}

}  // namespace

// Two planes give a segment, three planes a point, and a plane with a two-vertex polyline a point.
// Any failure gives null. The caller owns the result.
GMultiLine* GMultiLine::IntPlane(TableSimple& lines, long allowNonPlanar)
{
    if (lines.m_Count != 2 && lines.m_Count != 3)
        return nullptr;
    // Puts the straight polyline second, so that only one order has to be handled below. This
    // reorders the caller's table. If both are straight, the first one is refused for lack of a
    // plane.
    if (lines.m_Count == 2 && At(lines, 0)->GetNumber() == 2)
        std::swap(lines.m_Slots[lines.m_Start], lines.m_Slots[lines.m_Start + 1]);
    GVector3 n1, n2;
    GPointDouble o1, o2;
    if (!PlaneOf(*At(lines, 0), allowNonPlanar, n1, o1))
        return nullptr;
    GMultiLine& second = *At(lines, 1);
    if (lines.m_Count == 2 && second.GetNumber() == 2) {
        GPointDouble x;
        if (Util1::IntPlaneLine(x, o1, n1, *second.GetVertex(0), *second.GetVertex(1), 0) == 0)
            return nullptr;
        return PointLine(x);
    }
    if (!PlaneOf(second, allowNonPlanar, n2, o2))
        return nullptr;
    GPointDouble linePoint;
    GVector3 dir;
    if (Util1::IntPlanePlane(o1, n1, o2, n2, linePoint, dir) == 0)
        return nullptr;
    if (lines.m_Count == 3) {
        GVector3 n3;
        GPointDouble o3, x;
        if (!PlaneOf(*At(lines, 2), allowNonPlanar, n3, o3))
            return nullptr;
        // The third plane is cut with the common line of the first two, given here by two of its
        // points.
        if (Util1::IntPlaneLine(x, o3, n3, linePoint, linePoint + dir, 0) == 0)
            return nullptr;
        return PointLine(x);
    }
    // The bounds start inverted, so the first vertex sets both. The segment covers the vertices of
    // both polylines, not just their overlap: positions 0 to 4 and 2 to 7 along the line give 0 to
    // 7.
    double lo = 1e300, hi = -1e300;
    for (unsigned long k = 0; k < 2; ++k) {
        const GMultiLine& l = *At(lines, k);
        for (unsigned long i = 0; i < l.GetNumber(); ++i) {
            // The dot product serves as a position along the line and is multiplied by dir again
            // below, which is right only for a dir of unit length.
            const double t = dir * (*l.GetVertex(i) - linePoint);
            lo = std::min(lo, t);
            hi = std::max(hi, t);
        }
    }
    auto* result = new GMultiLine();
    result->InsertLast(linePoint + dir * lo, 0.0f);
    result->InsertLast(linePoint + dir * hi, 0.0f);
    return result;
}

// Returns 0 when the polyline has been replaced by its projection and 1 when it is left as it was.
// Without dir the projection is along the normal.
long GMultiLine::Projection(const GPointDouble& origin, const GVector3& normal, const GVector3* dir)
{
    if (dir) {
        double dot;
        // A direction lying in the plane cannot reach it, so this is refused before any vertex is
        // tried.
        if (GVector3::ProdScalPerp(dot, *dir, normal) != 0)
            return 1;
    }
    // The vertices are built aside and swapped in only after all succeeded, so a failure midway
    // leaves this polyline unchanged.
    GMultiLine projected;
    for (uint32_t i = 0; i < m_Count; ++i) {
        GPointDouble p;
        const GPointDouble& v = *m_Vertices[m_Start + i];
        const long r = dir ? Util1::ProjPtPlane(p, origin, normal, v, *dir) : Util1::ProjPtPlane(p, origin, normal, v);
        if (r != 0)
            return 1;
        projected.InsertLast(p, 0.0f);
    }
    Swap(projected);
    return 0;
}

// The strongest kind of polyline present becomes the target: if any is planar, all the rest are
// projected onto those planes, otherwise onto the two-vertex lines. The input stays as it is, and
// null means that nothing was produced.
TableSimpleOf<GMultiLine>* GMultiLine::Projection(TableSimple& lines, const GVector3* dir)
{
    if (lines.m_Count < 2)
        return nullptr;
    struct Plane {
        GVector3 n;
        GPointDouble o;
    };
    std::vector<GMultiLine*> points, straight, others;
    std::vector<Plane> planes;
    for (unsigned long i = 0; i < lines.m_Count; ++i) {
        GMultiLine* l = At(lines, i);
        if (!l || l->GetNumber() == 0)
            continue;
        if (l->GetNumber() == 1) {
            points.push_back(l);
        } else if (l->GetNumber() == 2) {
            straight.push_back(l);
        } else {
            Plane p;
            // Planar polylines serve only as planes and are not projected themselves. Those whose
            // normal cannot be found cleanly join the ones to be projected.
            if (l->GetNormal(p.n, p.o) == 0)
                planes.push_back(p);
            else
                others.push_back(l);
        }
    }
    std::unique_ptr<TableSimpleOf<GMultiLine>> result(new TableSimpleOf<GMultiLine>());
    // An empty polyline is not handed over and is freed with its pointer.
    auto keep = [&](std::unique_ptr<GMultiLine> l) {
        if (l->GetNumber() > 0)
            result->RecordNewElm_I(l.release());
    };
    try {
        if (!planes.empty()) {
            // Every plane receives every one of these, so 2 planes and 3 polylines give up to 6
            // results.
            std::vector<GMultiLine*> targets = points;
            targets.insert(targets.end(), straight.begin(), straight.end());
            targets.insert(targets.end(), others.begin(), others.end());
            for (const Plane& pl : planes)
                for (GMultiLine* t : targets) {
                    std::unique_ptr<GMultiLine> out(new GMultiLine());
                    for (unsigned long i = 0; i < t->GetNumber(); ++i) {
                        GPointDouble p;
                        const GPointDouble& v = *t->GetVertex(i);
                        // A vertex that cannot be projected is left out, so a result may have
                        // fewer vertices than its source.
                        if ((dir ? Util1::ProjPtPlane(p, pl.o, pl.n, v, *dir) : Util1::ProjPtPlane(p, pl.o, pl.n, v)) == 0)
                            out->InsertLast(p, 0.0f);
                    }
                    keep(std::move(out));
                }
        } else if (!straight.empty()) {
            // With only lines as targets, points and non-planar polylines are projected, but the
            // lines are not projected onto one another.
            std::vector<GMultiLine*> targets = points;
            targets.insert(targets.end(), others.begin(), others.end());
            for (GMultiLine* line : straight)
                for (GMultiLine* t : targets) {
                    std::unique_ptr<GMultiLine> out(new GMultiLine());
                    for (unsigned long i = 0; i < t->GetNumber(); ++i) {
                        GPointDouble p;
                        Util1::ProjPtLine(p, *t->GetVertex(i), *line->GetVertex(0), *line->GetVertex(1), 0);
                        out->InsertLast(p, 0.0f);
                    }
                    keep(std::move(out));
                }
        }
    } catch (...) {
        // Ownership is given up first, so the table is not freed a second time when the exception
        // leaves the method.
        DestroyTable(result.release(), 1);
        throw;
    }
    if (result->m_Count == 0)
        return nullptr;
    return result.release();
}
