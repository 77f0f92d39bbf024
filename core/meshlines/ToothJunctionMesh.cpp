// The junction mesh: a tube of 99 rows of 23 vertices from real contour A
// through the junction line to real contour B, one profile per contour
// position made of two junction curves.
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "core/meshlines/ToothContour.h"
#include "core/meshlines/ToothJunction.h"
#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/polyline/UJoinLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/TableSimple.h"
#include "core/runtime/Util1.h"

namespace {

// Both curves of a profile contain the junction line point, which is stored once: 12 + 12 - 1 = 23
// points.
constexpr long PointsPerCurve = 12;

GVector3 Unit(GVector3 v)
{
    if (v.SquareNorm() > 0.0)
        v.SetNormed();
    return v;
}

// Keeps an inner control point on the segment from j to r.
void ClampOnSegment(UJoinLine& curve, const GPointDouble& j, const GPointDouble& r)
{
    for (long i = 1; i <= 3; ++i) {
        GPointDouble p, foot;
        curve.GetControlPoint(i, p);
        // t is the position along the segment, 0 at j and 1 at r: 0.4 keeps the foot, 1.3 gives r
        // and -0.2 gives j.
        const double t = Util1::ProjPtLine(foot, p, j, r, 0);
        GPointDouble q = t < 0.0 ? j : (t > 1.0 ? r : foot);
        curve.SetControlPoint(i, q);
    }
}

}  // namespace

// Works in passes, because smoothing along the contour needs the curves of all positions: build
// two curves per position, smooth their control points, correct those that left the contour, then
// sample. Vertex i of the three contours must belong together, and both teeth must be set. A
// failure at one position empties the whole result.
std::vector<std::unique_ptr<GMultiLine>> ToothJunction::BuildProfiles(long count)
{
    std::vector<std::unique_ptr<GMultiLine>> none;
    const GMultiLine* A = m_A.m_RealContour;
    const GMultiLine* B = m_B.m_RealContour;
    const GMultiLine* J = m_JunctionLine;
    if (!A || !B || !J || count < 3 || A->GetNumber() < static_cast<unsigned long>(count) ||
        B->GetNumber() < static_cast<unsigned long>(count) || J->GetNumber() < static_cast<unsigned long>(count))
        return none;
    const long n = static_cast<long>(A->GetNumber());
    const GVector3 dA = m_A.m_Direction, dB = m_B.m_Direction;
    char error[E_Exception::MessageSize] = "";
    std::vector<std::array<std::unique_ptr<UJoinLine>, 2>> curves(count);
    for (long i = 0; i < count; ++i) {
        GPointDouble a = *A->GetVertex(i), b = *B->GetVertex(i), j = *J->GetVertex(i);
        const GVector3 w = Unit(b - a);
        GPointDouble onA, onB;
        GTriangle1 *tA = nullptr, *tB = nullptr;
        if (a.ProjectOnPoly(*m_A.m_Tooth, nullptr, onA, tA, error, 0, nullptr) != 0 || !tA ||
            b.ProjectOnPoly(*m_B.m_Tooth, nullptr, onB, tB, error, 0, nullptr) != 0 || !tB)
            return none;
        GVector3 nA, nB;
        tA->GetLocalNormal(nA, 0.3f);
        tB->GetLocalNormal(nB, 0.3f);
        // The contours are closed by repeating the first vertex at the end. With n = 100,
        // positions 0 and 99 both take 98 and 1 as neighbours; going through the repeated vertex
        // would give a one-sided tangent.
        const long before = (i == 0 || i == n - 1) ? n - 2 : i - 1;
        const long after = (i == 0 || i == n - 1) ? 1 : i + 1;
        const GVector3 tanA = *A->GetVertex(after) - *A->GetVertex(before);
        const GVector3 tanB = *B->GetVertex(after) - *B->GetVertex(before);
        // Leave each tooth across its contour towards the junction line.
        auto endDirection = [&](const GVector3& tangent, const GVector3& normal, const GPointDouble& end) {
            // The cross product runs across the contour in the tangent plane of the tooth, but its
            // sign depends on the winding. If its line meets the line through j along w behind
            // end, it is turned round: for end (0, 0, 0), c (0, 0, 1) and meet (0, 0, -2) the
            // product is -2, so c becomes (0, 0, -1). Without a meeting point c keeps its sign.
            GVector3 c = tangent ^ normal;
            GPointDouble meet;
            if (Util1::IntLine3D(meet, end, end + c, j, j + w, 0.0) != 0 && (meet - end) * c < 0.0)
                c = -c;
            return Unit(c);
        };
        GVector3 cA = endDirection(tanA, nA, a);
        GVector3 cB = endDirection(tanB, nB, b);
        // Both directions at j lie along w, one back towards a and one on towards b, so the two
        // curves start out with a common tangent at the junction line.
        GVector3 minusW = -w, plusW = w;
        curves[i][0] = std::make_unique<UJoinLine>(a, j, cA, minusW, 0.732f);
        curves[i][1] = std::make_unique<UJoinLine>(j, b, plusW, cB, 0.732f);

        // qA and qB are a and b moved square onto the line through j along the junction direction:
        // with j at the origin, dA (1, 0, 0) and a (3, 2, 0), qA is (3, 0, 0). The point where
        // this line pierces the plane through a across nA limits how far the inner control points
        // may go from j; side B works alike.
        const GPointDouble qA = j + dA * ((a - j) * dA);
        const GPointDouble qB = j + dB * ((b - j) * dB);
        GPointDouble rA, rB;
        if (Util1::IntPlaneLine(rA, a, nA, qA, qB, 0) != 0)
            ClampOnSegment(*curves[i][0], j, rA);
        if (Util1::IntPlaneLine(rB, b, nB, qB, qA, 0) != 0)
            ClampOnSegment(*curves[i][1], j, rB);
    }

    // Smooth the inner control points from profile to profile.
    for (int side = 0; side < 2; ++side)
        for (long c = 1; c <= 3; ++c) {
            GMultiLine row;
            for (long i = 0; i < count; ++i) {
                GPointDouble p;
                curves[i][side]->GetControlPoint(c, p);
                row.InsertLast(p, 0.0f);
            }
            try {
                row.Smoothing(1.0f, 100, 2, 0.0f, nullptr);
            } catch (...) {
                return none;
            }
            // A row with another number of points no longer pairs index i with profile i, so its
            // control points stay unsmoothed.
            if (row.GetNumber() != static_cast<unsigned long>(count))
                continue;
            for (long i = 0; i < count; ++i) {
                GPointDouble p = *row.GetVertex(i);
                curves[i][side]->SetControlPoint(c, p);
            }
        }

    std::vector<std::unique_ptr<GMultiLine>> profiles;
    for (long i = 0; i < count; ++i) {
        GPointDouble a = *A->GetVertex(i), b = *B->GetVertex(i);
        GPointDouble p1, p2, p3;
        curves[i][0]->GetControlPoint(1, p1);
        curves[i][0]->GetControlPoint(2, p2);
        // The control point next to the tooth must lie inside the contour seen along dA. Otherwise
        // it is set halfway to control point 2: a at (4, 0, 0) and p2 at (2, 0, 0) give (3, 0, 0).
        // The second curve runs from j to b, so there that control point has index 3.
        if (A->IsInside(p1, dA, 2) != 1) {
            GPointDouble mid = (a + p2) / 2.0;
            curves[i][0]->SetControlPoint(1, mid);
        }
        curves[i][1]->GetControlPoint(3, p3);
        curves[i][1]->GetControlPoint(2, p2);
        if (B->IsInside(p3, dA, 2) != 1) {
            GPointDouble mid = (b + p2) / 2.0;
            curves[i][1]->SetControlPoint(3, mid);
        }
        std::unique_ptr<GMultiLine> first(curves[i][0]->GetJunctionLine(PointsPerCurve));
        std::unique_ptr<GMultiLine> second(curves[i][1]->GetJunctionLine(PointsPerCurve));
        if (!first || !second || first->GetNumber() != PointsPerCurve || second->GetNumber() != PointsPerCurve)
            return none;
        auto profile = std::make_unique<GMultiLine>();
        for (unsigned long k = 0; k < first->GetNumber(); ++k)
            profile->InsertLast(*first->GetVertex(k), 0.0f);
        for (unsigned long k = 1; k < second->GetNumber(); ++k)
            profile->InsertLast(*second->GetVertex(k), 0.0f);
        profiles.push_back(std::move(profile));
    }
    return profiles;
}

// Makes each profile a row of vertices, fills the strips between rows with triangles, links and
// smooths them, and accepts the tube only if the line from contact A towards contact B does not
// hit it. Exceptions and failed checks both give null.
GPolyhedron* ToothJunction::BuildJunctionMesh()
{
    const GMultiLine* A = m_A.m_RealContour;
    const GMultiLine* B = m_B.m_RealContour;
    const GMultiLine* J = m_JunctionLine;
    if (!A || !B || !J || !m_A.m_Tooth || !m_B.m_Tooth)
        return nullptr;
    const unsigned long n = A->GetNumber();
    if (n != ToothContour::Count || B->GetNumber() != n || J->GetNumber() != n)
        return nullptr;
    try {
        GVector3 u = m_B.m_Contact - m_A.m_Contact;
        if (u.SquareNorm() == 0.0)
            return nullptr;
        u.SetNormed();
        // The last vertex repeats the first and is left out, or it would count twice in the mean.
        m_A.m_RealCentre = ToothContour::Mean(*A, n - 1);
        m_B.m_RealCentre = ToothContour::Mean(*B, n - 1);
        std::vector<std::unique_ptr<GMultiLine>> profiles = BuildProfiles(static_cast<long>(n));
        if (profiles.size() != n)
            return nullptr;
        const unsigned long k = profiles[0]->GetNumber();
        // A profile that lost a point (two samples within the accuracy)
        // would not fill its row.
        for (const auto& p : profiles)
            if (p->GetNumber() != k)
                return nullptr;
        const unsigned long junctionPoint = PointsPerCurve - 1;

        auto mesh = std::make_unique<GPolyhedron>();
        // The last profile repeats the first and gets no row of its own: 100 profiles give 99 rows
        // of 23 vertices, 2277 in all. The lookup at() wraps row 99 to row 0, which closes the
        // tube.
        const unsigned long rows = n - 1;
        std::vector<GVertex1*> vertex(rows * k);
        for (unsigned long r = 0; r < rows; ++r)
            for (unsigned long j = 0; j < k; ++j) {
                auto* v = new GVertex1(*profiles[r]->GetVertex(j));
                mesh->RegisterVertex(v);
                vertex[r * k + j] = v;
            }
        auto at = [&](unsigned long r, unsigned long j) { return vertex[(r % rows) * k + j]; };
        const unsigned long perStrip = 2 * (k - 1);
        std::vector<GTriangle1*> tri(rows * perStrip);
        for (unsigned long s = 0; s < rows; ++s) {
            const unsigned long r = s + 1;  // strip s joins row s and row s + 1 (the last joins row 0)
            for (unsigned long j = 1; j < k; ++j) {
                auto* t1 = new GTriangle1(mesh.get(), at(r - 1, j - 1), at(r - 1, j), at(r, j - 1));
                auto* t2 = new GTriangle1(mesh.get(), at(r, j), at(r, j - 1), at(r - 1, j));
                mesh->RegisterTriangle(t1);
                mesh->RegisterTriangle(t2);
                for (GTriangle1* t : {t1, t2})
                    for (GVertex1* v : t->m_Vertex)
                        v->m_Triangle = t;
                // Each strip holds 44 triangles, two per cell; for s = 2 and j = 3 they stand at 2
                // * 44 + 4 = 92 and at 93.
                tri[s * perStrip + 2 * (j - 1)] = t1;
                tri[s * perStrip + 2 * (j - 1) + 1] = t2;
            }
        }
        // Edges: t1 (0 on row r - 1, 1 the diagonal, 2 the column j - 1),
        // t2 (0 on row r, 1 the diagonal, 2 the column j).
        for (unsigned long s = 0; s < rows; ++s)
            for (unsigned long j = 1; j < k; ++j) {
                GTriangle1* t1 = tri[s * perStrip + 2 * (j - 1)];
                GTriangle1* t2 = tri[s * perStrip + 2 * (j - 1) + 1];
                t1->LinkNeighbour(1, t2, true, 0);
                GTriangle1* next = tri[((s + 1) % rows) * perStrip + 2 * (j - 1)];
                t2->LinkNeighbour(0, next, true, 0);
                // Column 22 is the open end at contour B and has no neighbour; column 11, the
                // junction line, is linked only after smoothing.
                if (j + 1 < k && j != junctionPoint)
                    t2->LinkNeighbour(2, tri[s * perStrip + 2 * j], true, 0);
            }
        // The junction line is a free border while the tube is smoothed, so
        // that it stays where it is with both end contours.
        GPolyhedron::Smoothing(*mesh, 1.0f, 30, 2, 0.0, -1, 0.001, nullptr, 61.0f, 60.0f);
        // Closes the cut left along column 11: in each strip, triangle 21 lies before it and
        // triangle 22 after it.
        for (unsigned long s = 0; s < rows; ++s)
            tri[s * perStrip + 2 * junctionPoint - 1]->LinkNeighbour(2, tri[s * perStrip + 2 * junctionPoint], true,
                                                                      0);

        const short sense = J->GetArea(u) < 0.0 ? 1 : 0;
        if (J->IsInside(m_A.m_Contact, u, sense) == 1)
            return nullptr;
        GPointDouble hit;
        GTriangle1* t = nullptr;
        char error[E_Exception::MessageSize] = "";
        // Status 0 is a hit: the tube wall then stands in the line between the contacts, and the
        // mesh is rejected.
        if (m_A.m_Contact.ProjectOnPoly(*mesh, &u, hit, t, error, 1, nullptr) == 0)
            return nullptr;
        return mesh.release();
    } catch (...) {
        return nullptr;
    }
}
