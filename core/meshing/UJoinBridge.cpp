/*
 * Turns two picked border edges into a strip mesh. The constructor finds the edges, measures how
 * far each picked point lies from its edge's ends and derives a row spacing; a zero spacing makes
 * the later calls return early. GetJunctionMesh measures the curve, asks GetTwistAngle how far the
 * edges are turned against each other, and builds each row by turning, stretching and placing the
 * first edge. The edge ends are pointers to the triangles' own vertices, which must therefore
 * outlive the calls that use them.
 */
#include "core/meshing/UJoinBridge.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/mesh/GPolyhedron.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Matrix3x3.h"
#include "core/runtime/Matrix3x4.h"
#include "core/runtime/Util1.h"
#include "platform/geomkit/GkBezierCurve.h"

namespace {

constexpr double Pi = 3.14159265358979323846;

// The first edge of t whose line passes within the accuracy of p, a free one
// preferred; -1 when none.
long PickedEdge(const GTriangle1& t, const GPointDouble& p)
{
    const double acc2 = static_cast<double>(Util1::AbsoluteAccuracyGet()) * Util1::AbsoluteAccuracyGet();
    long first = -1;
    for (long k = 0; k < 3; ++k) {
        const GPointDouble& a = *t.m_Vertex[k];
        const GPointDouble& b = *t.m_Vertex[(k + 1) % 3];
        const GVector3 ab = b - a, ap = p - a;
        const double len2 = ab.SquareNorm();
        // Squared distance from p to the line, |ap ^ ab|² / |ab|²: ab = (2,0,0) and ap = (1,3,0)
        // give 36 / 4 = 9. An edge of zero length has no line, so the distance to its point a is
        // used instead of dividing by zero.
        const double d2 = len2 > 0.0 ? (ap ^ ab).SquareNorm() / len2 : ap.SquareNorm();
        if (d2 > acc2)
            continue;
        if (!t.m_Neighbour[k])
            return k;
        if (first < 0)
            first = k;
    }
    return first;
}

GPointDouble At(const geomkit::BezierCurve<double, 3>& curve, double t)
{
    double q[3];
    curve.Position(t, q);
    return GPointDouble(q[0], q[1], q[2]);
}

}  // namespace

UJoinBridge::UJoinBridge(GPointDouble& firstPoint, GPointDouble& secondPoint, GTriangle1& firstTriangle,
                         GTriangle1& secondTriangle, long firstEdge, long secondEdge, long planar, GVector3* normal,
                         float shape)
    : m_Curve(firstPoint, secondPoint, firstTriangle, secondTriangle, firstEdge, secondEdge, planar, normal, shape),
      m_Spacing(0.0f), m_SameMesh(0), m_FirstStart(nullptr), m_FirstEnd(nullptr), m_SecondStart(nullptr),
      m_SecondEnd(nullptr), m_FirstToStart(0), m_FirstToEnd(0), m_SecondToStart(0), m_SecondToEnd(0),
      m_FirstDirection(nullptr)
{
    std::unique_ptr<GMultiLine> loop1(GPolyhedron::ContourPolyhedron(&firstTriangle));
    std::unique_ptr<GMultiLine> loop2(GPolyhedron::ContourPolyhedron(&secondTriangle));
    // More than two points in all keeps the divisor below positive. Two contours of 5 points and
    // perimeter 4 each give a spacing of 8 / 8 = 1.
    const bool loops = loop1 && loop2 && loop1->GetNumber() + loop2->GetNumber() > 2;
    if (loops)
        m_Spacing = static_cast<float>((loop2->GetPerimeter() + loop1->GetPerimeter()) /
                                       static_cast<double>(loop1->GetNumber() + loop2->GetNumber() - 2));
    const long e1 = PickedEdge(firstTriangle, firstPoint);
    long e2 = -1;
    if (e1 >= 0) {
        m_FirstStart = firstTriangle.m_Vertex[e1];
        m_FirstEnd = firstTriangle.m_Vertex[(e1 + 1) % 3];
        m_FirstDirection = new GVector3(*m_FirstEnd - *m_FirstStart);
        m_FirstDirection->SetNormed();
        m_FirstToStart = GPointDouble::Distance(firstPoint, *m_FirstStart);
        m_FirstToEnd = GPointDouble::Distance(firstPoint, *m_FirstEnd);
        e2 = PickedEdge(secondTriangle, secondPoint);
        if (e2 >= 0) {
            m_SecondStart = secondTriangle.m_Vertex[e2];
            m_SecondEnd = secondTriangle.m_Vertex[(e2 + 1) % 3];
            m_SecondToStart = GPointDouble::Distance(secondPoint, *m_SecondStart);
            m_SecondToEnd = GPointDouble::Distance(secondPoint, *m_SecondEnd);
            // Two sides of one hole run against each other.
            m_SameMesh = firstTriangle.m_Poly && firstTriangle.m_Poly == secondTriangle.m_Poly;
            if (m_SameMesh)
                Reverse();
        }
    }
    // The other methods rely on this zero alone to know that the edge pointers and the direction
    // may be null.
    if (!loops || e1 < 0 || e2 < 0)
        m_Spacing = 0.0f;
}

UJoinBridge::~UJoinBridge() { delete m_FirstDirection; }

void UJoinBridge::Reverse()
{
    // Ends and distances must be exchanged together, since GetJunctionMesh stretches a row by the
    // distances while GetTwistAngle measures it by the ends.
    std::swap(m_SecondStart, m_SecondEnd);
    std::swap(m_SecondToStart, m_SecondToEnd);
}

double UJoinBridge::GetTwistAngle(GVector3* axis)
{
    // Control points 3 and 4 are read below, so a curve with fewer than five gives no angle and
    // leaves axis unwritten.
    if (m_Spacing == 0.0f || m_Curve.GetCtrlPointNumber() < 5)
        return 0.0;
    GPointDouble P0, P1, P3, P4;
    m_Curve.GetControlPoint(0, P0);
    m_Curve.GetControlPoint(1, P1);
    m_Curve.GetControlPoint(3, P3);
    m_Curve.GetControlPoint(4, P4);
    Matrix3x4 M;
    // M carries m_FirstStart onto m_SecondStart and the curve's start tangent onto its end
    // tangent, so a and b are both edge vectors seen from the same corner.
    M.InitAlign(*m_SecondStart, *m_SecondStart + (P4 - P3), *m_FirstStart, *m_FirstStart + (P1 - P0));
    GVector3 a = (M * *m_FirstEnd) - *m_SecondStart;
    GVector3 b = *m_SecondEnd - *m_SecondStart;
    double angle;
    GVector3 turn;
    GVector3 cross;
    if (cross.VectProdParal(a, b)) {
        // Parallel edges have no usable cross product: the angle is 0 or a half turn, and the
        // start tangent serves as axis.
        angle = a * b >= 0.0 ? 0.0 : Pi;
        turn = P1 - P0;
    } else {
        a.SetNormed();
        b.SetNormed();
        // Rounding can push the product of two unit vectors just past 1, where acos would return
        // NaN.
        angle = std::acos(std::max(-1.0, std::min(1.0, a * b)));
        Matrix3x4 inverse;
        inverse.InitInverse(M);
        const GVector3 ab = a ^ b;
        const GPointDouble origin(0, 0, 0);
        // The difference of two transformed points cancels the translation, which leaves the axis
        // as a pure direction in the start frame.
        turn = (inverse * (origin + ab)) - (inverse * origin);
    }
    turn.SetNormed();
    if (axis)
        *axis = turn;
    return angle;
}

GPolyhedron* UJoinBridge::GetJunctionMesh(long, float extraTwist)
{
    // Without both edges the distances and the direction are unset.
    if (m_Curve.GetCtrlPointNumber() == 0 || m_Spacing == 0.0f)
        return nullptr;
    const long count = m_Curve.GetCtrlPointNumber();
    double controls[15];
    GPointDouble P[5];
    for (long i = 0; i < count && i < 5; ++i) {
        m_Curve.GetControlPoint(i, P[i]);
        controls[3 * i] = P[i].x;
        controls[3 * i + 1] = P[i].y;
        controls[3 * i + 2] = P[i].z;
    }
    const geomkit::BezierCurve<double, 3> curve(static_cast<int>(count - 1), controls);
    double S = 0.0;
    GPointDouble previous = P[0];
    // The curve length is approximated by about 100 chords. The bound slightly above 1 admits the
    // last sample despite accumulated rounding, and the min keeps it on the curve.
    for (double t = 0.01; t < 1.000000000001; t += 0.01) {
        const GPointDouble p = At(curve, std::min(t, 1.0));
        S += GPointDouble::Distance(previous, p);
        previous = p;
    }

    GVector3 axis;
    double twist = GetTwistAngle(&axis);
    // Between different meshes either pairing of the ends is possible, so the one that turns less
    // is taken. A twist of 2.5 exceeds |2.5 - Pi| = 0.64, so the ends are exchanged and about 0.64
    // remains; the second call also renews the axis.
    if (!m_SameMesh && twist > std::fabs(twist - Pi)) {
        Reverse();
        twist = GetTwistAngle(&axis);
    }
    // Rows including both ends: a length of 10 at spacing 2 gives 7 rows and dt = 1/6. The minimum
    // of 3 keeps at least one row between the edges.
    long n = static_cast<long>(S / m_Spacing + 2.0);
    if (n < 3)
        n = 3;
    const double dt = 1.0 / static_cast<double>(n - 1);

    auto* mesh = new GPolyhedron();
    try {
        auto* A = new GVertex1(*m_FirstStart);
        mesh->RegisterVertex(A);
        auto* B = new GVertex1(*m_FirstEnd);
        mesh->RegisterVertex(B);
        GTriangle1* last = nullptr;
        // Callers must pass the band's current front edge as a and b: edge 0 is the side shared
        // with the previous triangle.
        auto addTriangle = [&](GVertex1* a, GVertex1* b, GVertex1* c) {
            auto* t = new GTriangle1(mesh, a, b, c);
            mesh->RegisterTriangle(t);
            for (GVertex1* v : t->m_Vertex)
                v->m_Triangle = t;
            if (last)
                t->LinkNeighbour(0, last, true, 0);
            last = t;
        };
        const GVector3 startTangent = P[1] - P[0];
        for (double t = dt; t < 1.000000000001; t += dt) {
            const double u = std::min(t, 1.0);
            double q[3], dq[3];
            curve.Position(u, q);
            curve.Derivative(u, dq);
            const GPointDouble pos(q[0], q[1], q[2]);
            const GVector3 tan(dq[0], dq[1], dq[2]);
            // The extra twist rises linearly to its full value at u = 0.5 and falls back to 0, so
            // half of it applies at u = 0.25 and the end rows stay on their edges.
            const double angle = u * twist + extraTwist * (u < 0.5 ? 2.0 * u : 2.0 * (1.0 - u));
            Matrix3x3 rot;
            rot.InitRot(axis, angle, 0);
            const GVector3 m = rot * *m_FirstDirection;
            // The row is laid out in the start frame, its two reaches blended between the edges.
            // With distances to the start of 1 and 3, the left offset is -1 at u = 0, -2 at u =
            // 0.5 and -3 at u = 1.
            const GPointDouble left = P[0] + m * ((u - 1.0) * m_FirstToStart - u * m_SecondToStart);
            const GPointDouble right = P[0] + m * ((1.0 - u) * m_FirstToEnd + u * m_SecondToEnd);
            Matrix3x4 F;
            // F moves the finished row from the curve's start to this sample, turning the start
            // tangent onto the local one.
            F.InitAlign(pos, pos + tan, P[0], P[0] + startTangent);
            const GPointDouble a2 = F * left, b2 = F * right;
            // A section point that does not advance along the tangent is
            // skipped, so the band never folds back.
            if ((a2 - *A) * tan > 0.0) {
                auto* v = new GVertex1(a2);
                mesh->RegisterVertex(v);
                addTriangle(B, A, v);
                // A moves on before the right side is handled, so that the next triangle starts
                // from the new front edge.
                A = v;
            }
            if ((b2 - *B) * tan > 0.0) {
                auto* v = new GVertex1(b2);
                mesh->RegisterVertex(v);
                addTriangle(B, A, v);
                B = v;
            }
        }
        if (mesh->m_Triangles.GetCount())
            GPolyhedron::Reorganise(mesh->m_Triangles.First(), mesh->m_Triangles.Last(), 2, 0, 0.1, nullptr,
                                    nullptr);
    } catch (...) {
        // Nobody else holds the unfinished mesh yet, so it is freed here before the exception goes
        // on.
        delete mesh;
        throw;
    }
    return mesh;
}
