// The three junction shapes: from the middle of the two facing contours
// (shape 0), from their section in the mid-plane flared out towards the
// teeth (shape 1), and from circles about the axis between the contacts
// (shape 2).
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/meshlines/ToothContour.h"
#include "core/meshlines/ToothJunction.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/Cmp.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

namespace {

// Radii and areas are converted both ways with this same rounded value, so an area survives the
// round trip: 12.5664 gives radius 2, and radius 2 gives 12.5664.
constexpr float Pi = 3.1416f;

using LinePtr = std::unique_ptr<GMultiLine>;

// The largest segment length against the mean one of a polyline.
bool HasLongSegment(const GMultiLine& l, double ratio)
{
    const unsigned long n = l.GetNumber();
    // A line without a segment counts as torn, so DrapeSide does not accept an empty or
    // single-point piece.
    if (n < 2)
        return true;
    const double mean = l.GetPerimeter() / static_cast<double>(n - 1);
    for (unsigned long k = 0; k + 1 < n; ++k)
        if (GPointDouble::Distance(*l.GetVertex(k), *l.GetVertex(k + 1)) > ratio * mean)
            return true;
    return false;
}

// The first piece of c laid onto tooth (along d, or by nearest point).
LinePtr FirstPiece(const GMultiLine& c, GPolyhedron& tooth, const GVector3* d)
{
    TableSimpleOf<GMultiLine>* pieces = nullptr;
    if (c.ProjectOnPoly(tooth, d, pieces, nullptr, 0, 0) == 2 || !pieces) {
        if (pieces)
            pieces->DeleteAll();
        delete pieces;
        return nullptr;
    }
    LinePtr first(pieces->GetAt(0));
    for (unsigned long k = 1; k < pieces->m_Count; ++k)
        delete pieces->GetAt(k);
    delete pieces;
    return first;
}

// Drapes a side contour onto its tooth along d; a thin or torn result is
// draped again by nearest point, which must not be torn.
LinePtr DrapeSide(const GMultiLine& c, GPolyhedron& tooth, const GVector3& d, double ratio)
{
    LinePtr piece = FirstPiece(c, tooth, &d);
    if (!piece)
        return nullptr;
    if (piece->GetNumber() <= 9 || HasLongSegment(*piece, ratio)) {
        piece = FirstPiece(c, tooth, nullptr);
        if (!piece || HasLongSegment(*piece, ratio))
            return nullptr;
    }
    return piece;
}

struct Box {
    GPointDouble min, max;
    Box() { GPointDouble::BoundingBox_Init(min, max); }
    void Add(const GPointDouble& p) { p.BoundingBox_Update(min, max); }
    void Add(const GMultiLine& l)
    {
        for (unsigned long k = 0; k < l.GetNumber(); ++k)
            Add(*l.GetVertex(k));
    }
    double Diagonal() const { return GPointDouble::Distance(min, max); }
    // The largest amount by which other reaches beyond this box.
    double Excess(const Box& other) const
    {
        // Against a box from 0 to 10 in x, one from -1 to 10.5 gives 1 and 0.5, so the result is 1
        // if y and z stay inside. The final 0.0 is the result for a box wholly inside.
        return std::max({min.x - other.min.x, min.y - other.min.y, min.z - other.min.z, other.max.x - max.x,
                         other.max.y - max.y, other.max.z - max.z, 0.0});
    }
};

// ShrinkToArea into a contour owned by out: its status.
long Shrink(float& area, const GMultiLine& start, const GVector3& d, TableSimpleOf<GMultiLine>* outlines,
            const GPointDouble& centre, LinePtr& out)
{
    GMultiLine* raw = nullptr;
    const long r = ToothContour::ShrinkToArea(area, start, raw, d, outlines, centre);
    out.reset(raw);
    return r;
}

// Every fifth vertex of l within reach of p.
bool NearContact(const GMultiLine& l, const GPointDouble& p, double reach)
{
    for (unsigned long k = 0; k < l.GetNumber(); k += 5)
        if (GPointDouble::Distance(*l.GetVertex(k), p) > reach)
            return false;
    return true;
}

// The closed polyline through the samples of the circle about centre, axis
// d, radius r, resampled to the contour count.
LinePtr Circle(const GPointDouble& centre, const GVector3& d, double r)
{
    TableSimpleOf<GPointDouble> points;
    struct Owner {
        TableSimpleOf<GPointDouble>& table;
        ~Owner() { table.DeleteAll(); }
    } owner{points};
    // The samples start towards the origin; from a centre whose axis passes
    // through the origin that direction is undefined, and the default start
    // is taken instead.
    const GPointDouble origin(0.0, 0.0, 0.0);
    GPointDouble foot;
    Util1::ProjPtLine(foot, origin, centre, centre + d, 0);
    const bool onAxis = GPointDouble::DistSquare(foot, origin) < Util1::AbsoluteAccuracyGetSquare();
    char error[E_Exception::MessageSize] = "";
    if (Util1::CircleSample(centre, d, r, 0.0f, 2.0f, onAxis ? nullptr : &origin, points, error) != 0 ||
        points.m_Count < 3)
        return nullptr;
    auto circle = std::make_unique<GMultiLine>();
    for (unsigned long k = 0; k < points.m_Count; ++k)
        circle->InsertLast(*points.GetAt(k), -1.0f);
    circle->Close();
    if (ToothContour::ResampleClosed(*circle, ToothContour::Count) != 0)
        return nullptr;
    return circle;
}

}  // namespace

// Drops the old real contours, then takes one of two paths. Types 0 and 1 compute the side
// contours, refresh the middle and the section if a side was computed anew, and build from them.
// Type 2 builds circles into the work contours and hands these over at the end. Status 1 and 2
// from BuildRoundJunction both come out as 2.
long ToothJunction::ComputeContours(long type, float a, float x, float& area, float& sideArea)
{
    if (type < 0 || type > 2)
        return 2;
    m_Type = type;
    ToothJunctionSide::Replace(m_A.m_RealContour, nullptr);
    ToothJunctionSide::Replace(m_B.m_RealContour, nullptr);
    ToothJunctionSide::Replace(m_JunctionLine, nullptr);
    bool computed = false;
    if (type == 2) {
        if (BuildRoundJunction(a, x, area, sideArea) != 0 || !m_Middle || !m_A.m_Computed || !m_B.m_Computed) {
            m_Type = 3;
            return 2;
        }
        m_JunctionArea = area;
        m_Type = 2;
    } else {
        computed = m_A.ComputeSideContour(x) != 0;
        // Side B is tried only once A has a contour. Its call stands before the ||, as it would
        // otherwise be skipped whenever A had just been computed.
        if (m_A.m_Computed)
            computed = (m_B.ComputeSideContour(x) != 0) || computed;
    }
    if (!m_A.m_Computed || !m_B.m_Computed)
        return 2;
    if (type != 2) {
        if (computed && (ComputeMiddle() != 0 || ComputeSection() != 0))
            return 1;
        const long r = type == 1 ? BuildFlaredJunction(a, area, sideArea) : BuildMiddleJunction(a, area, sideArea);
        if (r == 2) {
            m_Type = 3;
            ToothJunctionSide::Replace(m_A.m_RealContour, nullptr);
            ToothJunctionSide::Replace(m_B.m_RealContour, nullptr);
            ToothJunctionSide::Replace(m_JunctionLine, nullptr);
            return 2;
        }
        m_Type = type;
    } else {
        // The round contours move from the work members to the real ones. Setting each source to
        // null leaves one owner per contour, or it would be deleted twice.
        ToothJunctionSide::Replace(m_JunctionLine, m_Middle);
        m_Middle = nullptr;
        ToothJunctionSide::Replace(m_A.m_RealContour, m_A.m_Computed);
        m_A.m_Computed = nullptr;
        ToothJunctionSide::Replace(m_B.m_RealContour, m_B.m_Computed);
        m_B.m_Computed = nullptr;
    }
    return 0;
}

// One outline serves both teeth: the section is shrunk to the wanted area for the junction line
// and, less far, to a larger area for the flare, which is draped onto each tooth along that side's
// direction. The junction line is then shifted to lie midway between the draped contours. Status 2
// is failure; another nonzero status comes from shrinking the flare and counts as done in
// ComputeContours.
long ToothJunction::BuildFlaredJunction(float a, float& area, float& sideArea)
{
    try {
        if (!m_Section)
            return 2;
        const GVector3 dA = m_A.m_Direction, dB = m_B.m_Direction;
        ToothContour::ResampleAcross(*m_Section, dA);
        TableSimpleOf<GMultiLine> outlines;
        for (GMultiLine* l : {m_Section, m_A.m_Outline, m_B.m_Outline})
            if (l)
                outlines.RecordNewElm_I(l);
        LinePtr c1;
        if (Shrink(area, *m_Section, dA, &outlines, m_A.m_Contact, c1) == 2)
            return 2;
        m_JunctionArea = area;
        // Widening an outline by a adds about its perimeter times a: area 5, perimeter 8 and a =
        // 0.5 give a target of 9.
        float target = area + a * static_cast<float>(c1->GetPerimeter());
        LinePtr c2;
        const long shrunk = Shrink(target, *m_Section, dA, &outlines, m_A.m_Contact, c2);
        if (shrunk == 2)
            return 2;
        GMultiLine* middle = nullptr;
        if (ToothContour::MiddleContour(*c1, *c2, dA, middle) != 0)
            return 2;
        delete middle;
        for (unsigned long k = 0; k < outlines.m_Count; ++k)
            ToothContour::PullInside(*outlines.GetAt(k), *c2, dA);
        sideArea = static_cast<float>(c2->GetArea(dA));
        m_A.m_RealArea = m_B.m_RealArea = sideArea;

        LinePtr pa = DrapeSide(*c2, *m_A.m_Tooth, dA, 15.0);
        if (!pa)
            return 2;
        LinePtr pb = DrapeSide(*c2, *m_B.m_Tooth, dB, 15.0);
        if (!pb)
            return 2;
        c2.reset();

        Box both;
        both.Add(*pa);
        both.Add(*pb);
        // Both contacts must lie within the box around the two side contours: if adding them moves
        // either corner, the result is rejected.
        Box enlarged = both;
        enlarged.Add(m_A.m_Contact);
        enlarged.Add(m_B.m_Contact);
        if (!(enlarged.min == both.min) || !(enlarged.max == both.max))
            return 2;
        Box boxA, boxB;
        boxA.Add(*pa);
        boxB.Add(*pb);
        if (!NearContact(*pa, m_A.m_Contact, 2.0 * boxA.Diagonal()) ||
            !NearContact(*pb, m_B.m_Contact, 2.0 * boxB.Diagonal()))
            return 2;
        // A draped contour with less than a third of the vertices is not worth resampling: against
        // 100 vertices, 33 fail and 34 pass.
        if (pa->GetNumber() * 3 < c1->GetNumber() || pb->GetNumber() * 3 < c1->GetNumber())
            return 2;
        if (pa->GetNumber() != c1->GetNumber())
            ToothContour::ResampleAcross(*pa, dA);
        if (pb->GetNumber() != c1->GetNumber())
            ToothContour::ResampleAcross(*pb, dB);
        // The contours are combined vertex by vertex.
        if (pa->GetNumber() != c1->GetNumber() || pb->GetNumber() != c1->GetNumber())
            return 2;
        for (unsigned long k = 0; k < c1->GetNumber(); ++k) {
            GVertex* v = c1->GetVertex(k);
            const GPointDouble mid = (*pa->GetVertex(k) + *pb->GetVertex(k)) / 2.0;
            // Only the depth along dA changes, the outline across it stays. With dA (0, 0, 1), v
            // at z = 2 and the two side vertices at z = 7 and z = 1, mid is at 4 and v moves up by
            // 2. This needs dA to have length 1.
            const double depth = dA * (mid - *v);
            v->x += dA.x * depth;
            v->y += dA.y * depth;
            v->z += dA.z * depth;
        }
        ToothJunctionSide::Replace(m_JunctionLine, c1.release());
        ToothJunctionSide::Replace(m_A.m_RealContour, pa.release());
        ToothJunctionSide::Replace(m_B.m_RealContour, pb.release());
        return shrunk;
    } catch (...) {
        return 2;
    }
}

// Each side keeps an outline of its own here. A first shrink of the middle yields the area and
// perimeter that set the flare target, each computed contour is shrunk to it and draped onto its
// tooth, and the junction line is then made anew from the middle of the draped contours, so that
// it follows their real course.
long ToothJunction::BuildMiddleJunction(float a, float& area, float& sideArea)
{
    try {
        if (!m_Middle || !m_A.m_Computed || !m_B.m_Computed)
            return 2;
        const GVector3 dA = m_A.m_Direction, dB = m_B.m_Direction;
        // Shrink overwrites its area, so a copy goes in and the wanted value is still there for
        // the final junction line.
        float reached = area;
        LinePtr j;
        if (Shrink(reached, *m_Middle, dA, nullptr, m_A.m_Contact, j) == 2)
            return 2;
        const float target = reached + a * static_cast<float>(j->GetPerimeter());

        // One side: its contour shrunk to the target inside its outline and
        // draped onto its tooth.
        auto side = [&](ToothJunctionSide& s, const GVector3& d, float& realArea) -> LinePtr {
            ToothContour::ResampleAcross(*s.m_Computed, d);
            TableSimpleOf<GMultiLine> outlines;
            if (s.m_Outline) {
                ToothContour::PullInside(*s.m_Outline, *s.m_Computed, d);
                outlines.RecordNewElm_I(s.m_Outline);
            }
            float wanted = target;
            LinePtr f;
            if (Shrink(wanted, *s.m_Computed, d, &outlines, s.m_Contact, f) == 2)
                return nullptr;
            // Measured before draping and along dA for both sides, so that the two areas compare;
            // the absolute value removes the sign, which depends on the winding.
            realArea = static_cast<float>(std::fabs(f->GetArea(dA)));
            return DrapeSide(*f, *s.m_Tooth, d, 10.0);
        };
        LinePtr pa = side(m_A, dA, m_A.m_RealArea);
        if (!pa)
            return 2;
        LinePtr pb = side(m_B, dB, m_B.m_RealArea);
        if (!pb)
            return 2;
        sideArea = std::max(m_A.m_RealArea, m_B.m_RealArea);

        Box boxA, boxB;
        boxA.Add(*pa);
        boxB.Add(*pb);
        const double sA = 2.0 * boxA.Diagonal(), sB = 2.0 * boxB.Diagonal();
        Box both = boxA;
        both.Add(*pb);
        Box enlarged = both;
        enlarged.Add(m_A.m_Contact);
        enlarged.Add(m_B.m_Contact);
        // The contacts may reach a little out of the common box: with a diagonal of 5 for box A,
        // sA is 10 and the margin is 1. The sampled vertices of each side must lie within twice
        // its own diagonal of its contact.
        if (both.Excess(enlarged) > 0.1 * sA || !NearContact(*pa, m_A.m_Contact, sA) ||
            !NearContact(*pb, m_B.m_Contact, sB))
            return 2;
        j.reset();

        GMultiLine* mraw = nullptr;
        if (ToothContour::MiddleContour(*pa, *pb, dA, mraw) != 0)
            return 2;
        LinePtr m(mraw);
        float wanted = area;
        LinePtr k;
        if (Shrink(wanted, *m, dA, nullptr, m_A.m_Contact, k) == 2)
            return 2;
        area = wanted;
        m_JunctionArea = wanted;
        GMultiLine* aligned = nullptr;
        ToothContour::MiddleContour(*m, *k, dA, aligned);
        delete aligned;
        ToothJunctionSide::Replace(m_JunctionLine, k.release());
        ToothJunctionSide::Replace(m_A.m_RealContour, pa.release());
        ToothJunctionSide::Replace(m_B.m_RealContour, pb.release());
        return 0;
    } catch (...) {
        return 2;
    }
}

// Tries circles about the axis through the midpoint of the contacts, from large to small, until
// one lies in a single piece on both teeth and the surface beneath it faces the other tooth.
// Selection attributes and low bits of both meshes serve as marks, so their earlier values are
// lost. The results go into the work contours, from where ComputeContours moves them. Status 1
// means that the search could not start, 2 that no circle fitted.
long ToothJunction::BuildRoundJunction(float a, float x, float& area, float& sideArea)
{
    // The flare width a only widens the side circle here; the one obtained
    // (r - r2) is reported through the two areas.
    GPolyhedron* teeth[2] = {m_A.m_Tooth, m_B.m_Tooth};
    if (!teeth[0] || !teeth[1])
        return 1;
    const GVector3 dA = m_A.m_Direction;
    const GPointDouble c = (m_A.m_Contact + m_B.m_Contact) / 2.0;
    float s = 15.0f;
    if (area != -1.0f && a != -1.0f) {
        // A value of -1 means not given. With area 12.5664 and a = 0.5 the radius is 2.5 and the
        // search starts at s = 19.635; without either value it starts at 15.
        const float r = std::sqrt(area / Pi) + a;
        s = Pi * r * r;
    }
    char error[E_Exception::MessageSize] = "";
    GVector3 normal[2];
    GTriangle1* hitTriangle[2] = {nullptr, nullptr};
    for (int k = 0; k < 2; ++k) {
        ToothJunctionSide& side = *m_Side[k];
        GPointDouble hit;
        if (c.ProjectOnPoly(*teeth[k], &side.m_Direction, hit, hitTriangle[k], error, 0, nullptr) != 0 ||
            !hitTriangle[k])
            return 1;
        normal[k] = hitTriangle[k]->GetNormal(1);
        // The surface that is hit should look back against the direction of projection. If it
        // looks along it, the mesh is inverted in place and stays so, and the normal is read again
        // because the old value no longer holds.
        if (normal[k] * side.m_Direction > 0.0) {
            teeth[k]->Invert(3);
            teeth[k]->NormalCompressedUpdate(6);
            normal[k] = hitTriangle[k]->GetNormal(1);
        }
    }

    // The vertices of each tooth seen from the other contact's side.
    for (int k = 0; k < 2; ++k)
        for (unsigned long i = 0; i < teeth[k]->m_Vertices.GetCount(); ++i)
            teeth[k]->m_Vertices.GetAt(i)->SetAttribSelect(0);
    for (int k = 0; k < 2; ++k) {
        const GPointDouble& own = m_Side[k]->m_Contact;
        const GPointDouble& other = m_Side[1 - k]->m_Contact;
        GVector3 u = other - own;
        if (u.SquareNorm() == 0.0)
            return 1;
        u.SetNormed();
        const GVector3 back = -u;
        for (unsigned long i = 0; i < teeth[k]->m_Vertices.GetCount(); ++i) {
            GVertex1* p = teeth[k]->m_Vertices.GetAt(i);
            // Each vertex is moved out along u and projected back; it is selected only if it comes
            // back to itself. With the own contact at the origin, the other at (10, 0, 0) and p at
            // (2, 6, 0), the distance is 10 and q is (12, 6, 0).
            const GPointDouble q = *p + u * GPointDouble::Distance(other, *p);
            GPointDouble hit;
            GTriangle1* t = nullptr;
            if (q.ProjectOnPoly(*teeth[k], &back, hit, t, error, 0, nullptr) == 0 && Cmp::EqualA(hit, *p))
                p->SetAttribSelect(1);
        }
    }

    const double distance = GPointDouble::Distance(m_A.m_Contact, m_B.m_Contact);
    bool done = false;
    // The area falls by a fifth each time, 15, 12, 9.6 and so on, down to the accuracy limit. A
    // continue in the body gives up this circle and goes on to the next smaller one.
    for (; s > Util1::AbsoluteAccuracyGetSquare(); s *= 0.8f) {
        const float r = std::sqrt(s / Pi);
        LinePtr o = Circle(c, dA, r);
        if (!o)
            continue;
        LinePtr pieces[2];
        bool laid = true;
        // The circle is projected from beyond the opposite contact. With contacts 6 apart they lie
        // at 3 and -3 along dA from c: the circle is set to -6 for tooth A, then moved by 12 to 6
        // for tooth B. The shifts add up, so the order of the sides matters.
        for (int k = 0; k < 2 && laid; ++k) {
            *o += dA * (k == 0 ? -distance : 2.0 * distance);
            TableSimpleOf<GMultiLine>* out = nullptr;
            o->ProjectOnPoly(*teeth[k], &m_Side[k]->m_Direction, out, nullptr, 0, 1);
            if (out && out->m_Count == 1)
                pieces[k].reset(out->GetAt(0));
            else
                laid = false;
            if (out && out->m_Count != 1)
                out->DeleteAll();
            delete out;
        }
        // Equal counts let vertex k of both pieces stand for vertex k of the circle, which the
        // averaging below relies on.
        if (!laid || pieces[0]->GetNumber() != o->GetNumber() || pieces[1]->GetNumber() != o->GetNumber())
            continue;

        // The footprint of the circle on each tooth must face the other.
        bool fits = true;
        for (int k = 0; k < 2 && fits; ++k) {
            GPolyhedron& tooth = *teeth[k];
            for (unsigned long i = 0; i < tooth.m_Triangles.GetCount(); ++i)
                tooth.m_Triangles.GetAt(i)->SetLowBit(0, 0);
            // Walks from the triangle under the centre over its neighbours. The low bit is set
            // when a triangle is queued, so none is queued twice.
            std::vector<GTriangle1*> todo{hitTriangle[k]};
            hitTriangle[k]->SetLowBit(0, 1);
            while (!todo.empty() && fits) {
                GTriangle1* t = todo.back();
                todo.pop_back();
                bool near = false;
                for (GVertex1* v : t->m_Vertex) {
                    GPointDouble foot;
                    Util1::ProjPtLine(foot, *v, c, c + dA, 0);
                    if (GPointDouble::Distance(foot, *v) <= r)
                        near = true;
                }
                // The triangle under the centre is always part of the
                // footprint: a circle smaller than it would otherwise pass
                // untested however the tooth faces.
                if (!near && t != hitTriangle[k])
                    continue;
                const GVector3 n = t->GetNormal(1);
                // All three corners must be selected, and the normal may turn from the central
                // normal and from the facing direction only as long as the cosine stays at least
                // x: for unit normals, x = 0.5 allows 60 degrees.
                if (!t->m_Vertex[0]->GetAttribSelect() || !t->m_Vertex[1]->GetAttribSelect() ||
                    !t->m_Vertex[2]->GetAttribSelect() || x > n * normal[k] ||
                    x > -(n * m_Side[k]->m_Direction)) {
                    fits = false;
                    break;
                }
                for (GTriangle1* u : t->m_Neighbour)
                    if (u && !u->GetLowBit(0)) {
                        u->SetLowBit(0, 1);
                        todo.push_back(u);
                    }
            }
        }
        if (!fits)
            continue;

        auto middle = std::make_unique<GMultiLine>();
        for (unsigned long k = 0; k + 1 < o->GetNumber(); ++k)
            middle->InsertLast((*pieces[0]->GetVertex(k) + *pieces[1]->GetVertex(k)) / 2.0, -1.0f);
        middle->Close();

        // The junction line gets the wanted area while the side circle is large enough. With area
        // 12.5664, r2 is 2; once r has shrunk to 1.5, r2 becomes 0.8 * 1.5 = 1.2.
        float r2 = 0.8f * r;
        if (area != -1.0f) {
            r2 = std::sqrt(area / Pi);
            if (r < r2)
                r2 = 0.8f * r;
        }
        LinePtr inner = Circle(c, dA, r2);
        if (!inner)
            continue;
        inner->Reverse();
        // The middle still has the radius r, as projecting along the axis does not change it. Each
        // vertex is drawn in by its distance from the inner circle, about 0.5 for r = 2.5 and r2 =
        // 2.
        for (unsigned long k = 0; k < middle->GetNumber(); ++k) {
            GVertex* v = middle->GetVertex(k);
            double squared = 0.0;
            GPointDouble foot;
            if (inner->GetClosestProjPoint(*v, &dA, 0.0, &squared, &foot) < 0)
                continue;
            GVector3 towards = c - foot;
            if (towards.SquareNorm() == 0.0)
                continue;
            towards.SetNormed();
            *static_cast<GPointDouble*>(v) += towards * std::sqrt(squared);
        }
        ToothJunctionSide::Replace(m_A.m_Computed, pieces[0].release());
        ToothJunctionSide::Replace(m_B.m_Computed, pieces[1].release());
        ToothJunctionSide::Replace(m_Middle, middle.release());
        m_A.m_RealArea = m_B.m_RealArea = s;
        m_A.m_FacingLimit = m_B.m_FacingLimit = x;
        area = Pi * r2 * r2;
        sideArea = Pi * r * r;
        done = true;
        break;
    }

    // Runs whether or not a circle fitted: the search has left low bits and selections cleared in
    // places, and both are set throughout the two meshes.
    for (int k = 0; k < 2; ++k) {
        for (unsigned long i = 0; i < teeth[k]->m_Triangles.GetCount(); ++i) {
            GTriangle1* t = teeth[k]->m_Triangles.GetAt(i);
            t->SetLowBit(0, 1);
            for (GVertex1* v : t->m_Vertex)
                v->SetAttribSelect(1);
        }
    }
    return done ? 0 : 2;
}
