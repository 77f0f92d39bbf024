// The preparation line of the tooth cap: extraction, insertion vector,
// cement line, the undercut check and the correction of the line where the
// stump bulges beyond it.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/cloudmesh/VtnToothCap.h"
#include "core/cloudmesh/VtnToothCapTables.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/ThermProgress.h"
#include "core/runtime/Util1.h"

namespace {

using toothcap::LineTable;

GVector3 Unit(GVector3 v)
{
    return v.SquareNorm() > 0.0 ? v.SetNormed() : v;
}

// The unit tangent of the line at the point of segment seg nearest to p.
GVector3 TangentAt(const GMultiLine& line, long seg, const GPointDouble& p)
{
    GVector3 tangent(0.0, 0.0, 0.0);
    if (seg < 0)
        return tangent;
    double t = 0.0;
    if (static_cast<unsigned long>(seg) + 1 < line.GetNumber()) {
        const GPointDouble& a = *line.GetVertex(static_cast<unsigned long>(seg));
        const GVector3 ab = GPointDouble(*line.GetVertex(static_cast<unsigned long>(seg) + 1)) - a;
        const double len2 = ab.SquareNorm();
        t = len2 > 0.0 ? std::clamp((p - a) * ab / len2, 0.0, 1.0) : 0.0;
    }
    line.GetTangentMean(tangent, static_cast<unsigned>(seg), t);
    return tangent;
}

// The point moved along the unit vector d to the height of ref.
GPointDouble AtHeight(const GPointDouble& p, const GVector3& d, const GPointDouble& ref)
{
    return p + d * ((ref - p) * d);
}

// Squared distance in the plane normal to d from p to the segment ab.
double PlanDist2(const GPointDouble& p, const GPointDouble& a, const GPointDouble& b, const GVector3& d)
{
    auto flat = [&](const GVector3& v) { return v - d * (v * d); };
    const GVector3 ap = flat(p - a), ab = flat(b - a);
    const double len2 = ab.SquareNorm();
    const double t = len2 > 0.0 ? std::clamp(ap * ab / len2, 0.0, 1.0) : 0.0;
    return (ap - ab * t).SquareNorm();
}

// Smallest plan distance from p to the polyline.
double PlanDistToLine(const GPointDouble& p, const GMultiLine& line, const GVector3& d)
{
    const unsigned long n = line.GetNumber();
    if (n == 1)
        return std::sqrt(PlanDist2(p, *line.GetVertex(0), *line.GetVertex(0), d));
    double best = 1e300;
    for (unsigned long i = 0; i + 1 < n; ++i)
        best = std::min(best, PlanDist2(p, *line.GetVertex(i), *line.GetVertex(i + 1), d));
    return std::sqrt(best);
}

// True when some point of `points` lies within clearance (in plan) of
// `line`. Walking the points from the last, a distance known to exceed the
// clearance stays a lower bound after subtracting the step to the next
// point, so exact measurements are skipped while that bound stays above it.
bool AnyWithin(const GMultiLine& points, const GMultiLine& line, const GVector3& d, double clearance)
{
    const unsigned long n = points.GetNumber();
    double last = -1.0;
    for (unsigned long k = n; k-- > 0;) {
        const GPointDouble p(*points.GetVertex(k));
        if (last > clearance && k + 1 < n) {
            const GVector3 step = p - GPointDouble(*points.GetVertex(k + 1));
            last -= std::sqrt((step - d * (step * d)).SquareNorm());
            if (last > clearance)
                continue;
        }
        last = PlanDistToLine(p, line, d);
        if (last <= clearance)
            return true;
    }
    return false;
}

// The outer contour of the lines seen along d, with heights kept: a new
// line, or null.
GMultiLine* OuterContour(TableSimpleOf<GMultiLine>& lines, const GVector3& d)
{
    GMultiLine* outer = nullptr;
    char error[E_Exception::MessageSize] = {0};
    if (GMultiLine::ContourExtern(lines, &d, nullptr, 1, outer, nullptr, error) != 0)
        return nullptr;
    return outer;
}

bool SameOutline(const GMultiLine& a, const GMultiLine& b)
{
    return a.GetNumber() == b.GetNumber() && std::fabs(a.GetPerimeter() - b.GetPerimeter()) <= 0.001;
}

}  // namespace

long VtnToothCap::ExtractPreparationLine()
{
    try {
        if (m_PreparationLine) {
            if (!m_PreparationLine->IsClosed()) {
                m_PreparationLine = nullptr;  // the caller's, never ours to delete
                return 1;
            }
            m_PreparationLine = new GMultiLine(*m_PreparationLine);
        } else {
            m_PreparationLine = m_Stump ? GetLongestFreeBorder(*m_Stump) : nullptr;
            if (!m_PreparationLine)
                return 1;
        }
        AddResult(m_PreparationLine);
        return 0;
    } catch (...) {
        m_PreparationLine = nullptr;
        return 1;
    }
}

GMultiLine* VtnToothCap::GetLongestFreeBorder(GPolyhedron& mesh)
{
    LineTable borders(mesh.ContourPolyhedron());
    if (borders.Count() == 0)
        return nullptr;
    unsigned long best = 0;
    for (unsigned long i = 1; i < borders.Count(); ++i)
        if (borders.table->GetAt(i)->GetNumber() > borders.table->GetAt(best)->GetNumber())
            best = i;
    return borders.Take(best);
}

void VtnToothCap::OrientInsertionVector()
{
    if (m_Stump && m_PreparationLine && m_PreparationLine->GetNumber() > 0) {
        const GPointDouble h = m_Stump->GetHighestPnt(m_Insertion, nullptr);
        const GPointDouble l = m_Stump->GetHighestPnt(-m_Insertion, nullptr);
        double dh = 0.0, dl = 0.0;
        m_PreparationLine->GetClosestPoint(h, nullptr, 0.0, &dh);
        m_PreparationLine->GetClosestPoint(l, nullptr, 0.0, &dl);
        if (dl < dh)
            m_Insertion = -m_Insertion;
    }
    m_Insertion = Unit(m_Insertion);
    Step(1);
}

long VtnToothCap::ComputeCementLine()
{
    try {
        if (!m_PreparationLine || !m_Milled)
            return 1;
        GMultiLine s(*m_PreparationLine);
        GPolyhedron m(*m_Milled);
        GPolyhedron::Smoothing(m, 1.0f, 100, 1, 0.0, -1, 0.0, nullptr, 61.0f, 60.0f);
        m.OptimStruct(1, 1, nullptr);
        Step(1);
        if (s.GetArea(m_Insertion) < 0.0)
            s.Reverse();
        GMultiLine c(s);
        const unsigned long n = s.GetNumber();
        auto* sides = static_cast<GVector3*>(m_SideDirections.Realloc(static_cast<unsigned>(n), VtnBuffer::KindVector3));
        for (unsigned long i = 0; i < n; ++i) {
            const GPointDouble p(*s.GetVertex(i));
            GVector3 tangent;
            if (i + 1 < n)
                s.GetTangentMean(tangent, static_cast<unsigned>(i), 0.0);
            else
                s.GetTangentMean(tangent, static_cast<unsigned>(n - 2), 1.0);
            GPointDouble foot;
            GTriangle1* t = nullptr;
            if (p.ProjectOnPoly(m, nullptr, foot, t, nullptr, 0, nullptr) != 0 || !t)
                return 1;
            const GVector3 w = Unit(tangent ^ t->GetNormal(1));
            sides[i] = w;
            GVertex* v = c.GetVertex(i);
            v->x += w.x * m_Params[MarginWidth];
            v->y += w.y * m_Params[MarginWidth];
            v->z += w.z * m_Params[MarginWidth];
        }
        Step(1);
        c.Smoothing(1.0f, 50, 2, 0.0f, nullptr);
        Step(1);
        TableSimpleOf<GMultiLine>* projected = nullptr;
        c.ProjectOnPoly(*m_Milled, nullptr, projected, nullptr, 0, 0);
        LineTable lines(projected);
        if (lines.Count() != 1)
            return 1;
        m_CementLine = lines.Take(0);
        AddResult(m_CementLine);
        Step(1);
        return 0;
    } catch (...) {
        return 1;
    }
}

long VtnToothCap::CheckUndercutSecurity()
{
    try {
        if (!m_Trimmed || !m_PreparationLine)
            return 1;
        const GVector3 d = Unit(m_Insertion);
        // The silhouette seen along d, with the free borders: the outline
        // is made of both. Only the silhouette is measured against the line
        // afterwards, since the borders run along it by construction.
        LineTable silhouette(m_Trimmed->ContourView(d, 0.0f, 0, 0, 2, nullptr, nullptr));
        LineTable borders(m_Trimmed->ContourPolyhedron());
        Step(1);
        if (silhouette.Count() + borders.Count() == 0)
            return 1;
        TableSimpleOf<GMultiLine> all;
        for (unsigned long i = 0; i < silhouette.Count(); ++i)
            all.RecordNewElm_I(silhouette.table->GetAt(i));
        for (unsigned long i = 0; i < borders.Count(); ++i)
            all.RecordNewElm_I(borders.table->GetAt(i));
        all.RecordNewElm_I(m_PreparationLine);
        std::unique_ptr<GMultiLine> outer(OuterContour(all, d));
        Step(1);
        if (!outer)
            return 1;
        if (!SameOutline(*outer, *m_PreparationLine))
            return 2;
        const double clearance = m_Params[Clearance];
        for (unsigned long i = 0; i < silhouette.Count(); ++i) {
            const GMultiLine& line = *silhouette.table->GetAt(i);
            if (AnyWithin(line, *m_PreparationLine, d, clearance) || AnyWithin(*m_PreparationLine, line, d, clearance))
                return 2;
        }
        Step(1);
        return 0;
    } catch (...) {
        return 1;
    }
}

long VtnToothCap::ModifyPreparationLine(GMultiLine& line, GPolyhedron& stump, GVector3& insertion, float clearance,
                                        GMultiLine& newLine, float& displacement)
{
    try {
        newLine.Clear();
        displacement = 0.0f;
        const double acc = Util1::AbsoluteAccuracyGet();
        const double acc2 = acc * acc;
        const double c = clearance;
        if (!(insertion.SquareNorm() > 0.0) || line.GetNumber() < 2)
            return 1;
        const GVector3 d = Unit(insertion);
        stump.UpdateTriUsing(1);
        // The side d x T points to, from the line's own turning sense: +1
        // outwards. (The triangle at the stump's highest point along d is a
        // wall triangle nearly parallel to d, whose facing cannot tell it.)
        double sigma = 1.0;
        {
            const GPointDouble a(*line.GetVertex(0)), b(*line.GetVertex(1));
            const GPointDouble mid = (a + b) * 0.5;
            const GVector3 w = Unit(d ^ TangentAt(line, 0, mid));
            const double step = 1e-3 * std::sqrt((b - a).SquareNorm());
            if (line.IsInside(mid + w * step, d, 2) == 1)
                sigma = -1.0;
        }

        {
            TableSimpleOf<GMultiLine> alone;
            alone.RecordNewElm_I(&line);
            std::unique_ptr<GMultiLine> outer(OuterContour(alone, d));
            if (!outer || !SameOutline(*outer, line))
                return 2;
        }
        LineTable outline(stump.ContourView(d, 0.0f, 0, 0, 1, nullptr, nullptr));
        if (outline.Count() != 1)
            return 1;
        LineTable silhouette(stump.ContourView(d, 0.0f, 0, 0, 2, nullptr, nullptr));
        const GMultiLine& e = *outline.table->GetAt(0);

        // Outward, across the line seen along d, at the line's point p.
        auto outward = [&](long seg, const GPointDouble& p) { return Unit(d ^ (TangentAt(line, seg, p) * sigma)); };

        for (unsigned long i = 0; i < e.GetNumber(); ++i) {
            GPointDouble q(*e.GetVertex(i));
            double dist = 0.0;
            GPointDouble p;
            const long seg = line.GetClosestProjPoint(q, &d, 0.0, &dist, &p);
            if (seg < 0)
                return 1;
            q = AtHeight(q, d, p);
            double pushed = 0.0;
            if (dist > acc2) {
                q = q + Unit(q - p) * c;
                pushed = c;
            } else if (silhouette.Count() > 0) {
                GPointDouble r;
                long rseg = -1;
                double rd = 0.0;
                if (GMultiLine::GetClosestProjPoint(*silhouette.table, q, &d, 0.0, &rd, &r, &rseg)) {
                    r = AtHeight(r, d, p);
                    if (rd < c * c) {
                        GVector3 v = outward(seg, p);
                        if (rd > acc2) {
                            const GVector3 g = Unit(p - r);
                            const double vg = v * g;
                            if (vg > 0.7) {
                                q = r + v * (vg * c);
                                pushed = c;
                            }
                        } else {
                            q = r + v * c;
                            pushed = c;
                        }
                    }
                }
            }
            GVertex vertex(q);
            vertex.color.SetValue(static_cast<float>(pushed));
            newLine.InsertLast(vertex, 0.0f);
        }
        const unsigned long n = newLine.GetNumber();
        if (n < 3)
            return 1;
        auto value = [&](unsigned long i) { return static_cast<double>(newLine.GetVertex(i)->color.GetValueF()); };
        auto push = [&](unsigned long i, double v) {
            GVertex* w = newLine.GetVertex(i);
            double dist = 0.0;
            GPointDouble p;
            const long seg = line.GetClosestProjPoint(*w, nullptr, 0.0, &dist, &p);
            const GVector3 o = outward(seg, p) * v;
            w->x += o.x;
            w->y += o.y;
            w->z += o.z;
            w->color.SetValue(static_cast<float>(v));
        };
        auto gap = [&](unsigned long a, unsigned long b) {
            return GPointDouble::Distance(*newLine.GetVertex(a), *newLine.GetVertex(b));
        };
        auto copyPoint = [&](unsigned long from, unsigned long to) {
            GVertex* a = newLine.GetVertex(from);
            GVertex* b = newLine.GetVertex(to);
            b->x = a->x;
            b->y = a->y;
            b->z = a->z;
            b->color = a->color;
        };
        // The push fades to each side by 0.1 per unit of length.
        for (unsigned long i = 1; i < n; ++i)
            if (value(i) <= acc && value(i - 1) >= acc) {
                const double v = value(i - 1) - 0.1 * gap(i - 1, i);
                if (v > 0.0)
                    push(i, v);
            }
        copyPoint(n - 1, 0);
        // Backwards the push goes half of the way to the faded value. A point
        // already pushed further (the forward tail of another bulge) is left
        // as it is: pushing it by the negative difference would drag it
        // inwards and zigzag the line. Its value stays the whole push.
        for (unsigned long i = n - 1; i-- > 0;)
            if (value(i) <= c - acc && value(i + 1) >= acc) {
                const double v = value(i + 1) - 0.1 * gap(i, i + 1), own = value(i);
                if (v > own) {
                    const double more = (v - own) * 0.5;
                    push(i, more);
                    newLine.GetVertex(i)->color.SetValue(static_cast<float>(own + more));
                }
            }
        copyPoint(0, n - 1);

        // Smoothing, only where points were pushed.
        long firstStill = -1;
        for (unsigned long i = 0; i < n && firstStill < 0; ++i)
            if (value(i) == 0.0)
                firstStill = static_cast<long>(i);
        if (firstStill < 0) {
            newLine.Smoothing(1.0f, 20, 2, 0.0f, nullptr);
        } else {
            if (newLine.IsClosed())
                newLine.ChangeStart(firstStill);
            GMultiLine rebuilt;
            const unsigned long m = newLine.GetNumber();
            for (unsigned long i = 0; i < m;) {
                if (value(i) == 0.0) {
                    rebuilt.InsertLast(*newLine.GetVertex(i), 0.0f);
                    ++i;
                    continue;
                }
                GMultiLine run;
                run.InsertLast(*newLine.GetVertex(i - 1), 0.0f);
                unsigned long j = i;
                while (j < m && value(j) != 0.0)
                    run.InsertLast(*newLine.GetVertex(j++), 0.0f);
                if (j < m)
                    run.InsertLast(*newLine.GetVertex(j), 0.0f);
                run.Smoothing(1.0f, 20, 2, 0.0f, nullptr);
                for (unsigned long k = 0; k < run.GetNumber(); ++k)
                    rebuilt.InsertLast(*run.GetVertex(k), 0.0f);
                i = j;
            }
            newLine.Swap(rebuilt);
        }

        double largest = 0.0;
        for (unsigned long i = 0; i < newLine.GetNumber(); ++i) {
            double dist = 0.0;
            line.GetClosestProjPoint(*newLine.GetVertex(i), nullptr, 0.0, &dist, nullptr);
            largest = std::max(largest, dist);
        }
        displacement = static_cast<float>(std::sqrt(largest));
        return 0;
    } catch (...) {
        return 1;
    }
}
