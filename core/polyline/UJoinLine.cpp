/*
 * Turns two ends with directions into five Bezier control points and samples that curve into new
 * polylines. MakePolygon fills the control array which the accessors and both samplers read, so it
 * comes before them. Sampling by step rests on sampling by count, repeated with more points until
 * the mean segment is short enough. The object owns the control array and frees it with free, as
 * it comes from malloc.
 */
#include "core/polyline/UJoinLine.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/FloatApprox.h"
#include "platform/geomkit/GkBezierCurve.h"

namespace {

constexpr long ControlCount = 5;
constexpr double Pi = 3.14159265358979323846;

// The sine approximation (Abramowitz and Stegun 4.3.96), with the runtime's
// arc cosine, keeps the curve shapes the interactive tools were tuned with.
double ApproxSin(double u)
{
    const double u2 = u * u;
    return u * (1.0 - 0.16605 * u2 + 0.00761 * u2 * u2);
}

}  // namespace

UJoinLine::UJoinLine(GPointDouble& start, GPointDouble& end, GVector3& startDir, GVector3& endDir, float shape)
    : m_Points(nullptr), m_Count(0)
{
    MakePolygon(start, end, startDir, endDir, shape);
}

UJoinLine::~UJoinLine() { std::free(m_Points); }

void UJoinLine::MakePolygon(const GPointDouble& start, const GPointDouble& end, const GVector3& startDir,
                            const GVector3& endDir, float shape)
{
    std::free(m_Points);
    // Cleared before the allocation, so a failed malloc leaves a null array with count 0.
    m_Count = 0;
    m_Points = static_cast<GPointDouble*>(std::malloc(ControlCount * sizeof(GPointDouble)));
    if (!m_Points)
        throw E_NotEnoughMemory();
    m_Count = ControlCount;

    // endDir points backwards along the curve, so a straight join gives k = 1 and a U-turn k = -1.
    // The clamp keeps rounding from pushing k outside the arc cosine's domain.
    const double k = std::clamp(-(startDir * endDir), -1.0, 1.0);
    const GVector3 chord = end - start;
    const double d = chord.Norm();
    // Directions that point away from the other end make the curve go the
    // long way round once the shape reaches 1.
    const bool away = shape >= 1.0f && (chord * startDir < 0.0 || chord * endDir > 0.0);
    double theta = 0.0;
    double length = d;
    // Near a straight join theta tends to 0 and the radius formula would divide by almost 0, so
    // the chord serves as the length.
    if (k > 0.9999) {
        if (away)
            length = Pi * d;
    } else {
        theta = ApproxAcosMirrored(k);
        const double radius = d / (2.0 * ApproxSin(theta / 2.0));
        // Twice the arc less the chord: a quarter turn has theta about 1.571 and radius about
        // 0.707 d, which gives about 1.22 d.
        length = 2.0 * theta * radius - d;
        if (away) {
            const double thetaLong = 2.0 * Pi - theta;
            const double lengthLong = (Pi + thetaLong) * radius - d;
            // Shapes from 1 to 2 blend the short arc into the long one: 1.5 gives m = 0.5,
            // halfway.
            const double m = shape >= 2.0f ? 1.0 : shape - 1.0;
            theta = m * thetaLong + (1.0 - m) * theta;
            length = m * lengthLong + (1.0 - m) * length;
        }
    }

    GPointDouble* p = m_Points;
    new (&p[0]) GPointDouble(start);
    new (&p[1]) GPointDouble(start + startDir * (length / 4.0));
    new (&p[3]) GPointDouble(end + endDir * (length / 4.0));
    new (&p[4]) GPointDouble(end);

    // The bulge factor stays at 1 for shapes between 1 and 2: 0.5 gives 0.5, 1.5 gives 1 and 3
    // gives 2.
    const double s = shape <= 1.0f ? shape : (shape <= 2.0f ? 1.0 : shape - 1.0);
    const GPointDouble mid = (p[0] + p[4]) / 2.0;
    GVector3 offset = ((p[1] + p[3]) / 2.0) - mid;
    if (theta > Pi) {
        offset.SetNormed();
        new (&p[2]) GPointDouble(mid + offset * (s * length * (0.3415 + 0.25 * 1.366 * 0.3 * std::sqrt(theta - Pi))));
    } else {
        new (&p[2]) GPointDouble(mid + offset * (1.366 * s));
    }
}

long UJoinLine::GetControlPoint(long i, GPointDouble& p) const
{
    if (i < 0 || i >= m_Count)
        return 1;
    p = m_Points[i];
    return 0;
}

long UJoinLine::SetControlPoint(long i, GPointDouble& p)
{
    if (i < 0 || i >= m_Count)
        return 1;
    if (i == 0 || i == m_Count - 1)
        return 2;
    m_Points[i] = p;
    return 0;
}

GMultiLine* UJoinLine::GetJunctionLine(long count) const
{
    if (m_Count == 0)
        return nullptr;
    double controls[3 * ControlCount];
    for (long i = 0; i < m_Count; ++i) {
        controls[3 * i] = m_Points[i].x;
        controls[3 * i + 1] = m_Points[i].y;
        controls[3 * i + 2] = m_Points[i].z;
    }
    const geomkit::BezierCurve<double, 3> curve(static_cast<int>(m_Count - 1), controls);
    const long segments = count < 2 ? 9 : count - 1;
    auto* line = new GMultiLine();
    try {
        line->InsertLast(m_Points[0], 0.0f);
        const double step = 1.0 / static_cast<double>(segments);
        // The bound lies just below 1 so that rounding summed up in t cannot add a sample on top
        // of the end point.
        for (double t = step; t < 0.999999999; t += step) {
            double q[3];
            curve.Position(t, q);
            line->InsertLast(GPointDouble(q[0], q[1], q[2]), 0.0f);
        }
        line->InsertLast(m_Points[m_Count - 1], 0.0f);
    } catch (...) {
        delete line;
        throw;
    }
    return line;
}

GMultiLine* UJoinLine::GetJunctionLine(float step) const
{
    if (m_Count == 0)
        return nullptr;
    if (!(step > 0.0f) || !std::isfinite(step))
        throw E_InconsistentValue();
    std::unique_ptr<GMultiLine> line(GetJunctionLine(3L));
    float length = static_cast<float>(line->GetPerimeter());
    if (step > length) {
        auto* ends = new GMultiLine();
        ends->InsertLast(m_Points[0], 0.0f);
        ends->InsertLast(m_Points[m_Count - 1], 0.0f);
        return ends;
    }
    long n = 2;
    // With length 10 and step 3, next is 5 points, or 4 segments of 2.5. Finer sampling can
    // measure a longer curve, so the test is repeated; n + 1 guarantees progress.
    while (length / static_cast<float>(n - 1) > step) {
        long next = static_cast<long>(length / step + 2.0f);
        if (next <= n)
            next = n + 1;
        line.reset(GetJunctionLine(next));
        length = static_cast<float>(line->GetPerimeter());
        n = next;
    }
    return line.release();
}
