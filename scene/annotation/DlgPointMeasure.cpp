// The measurement side of the point input dialog: what the last two picks
// touched (planar polylines, polyline segments, local circles), the preview
// components of "Temporary objects", and the report rebuilt after each point.
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/cloud/GCloud.h"
#include "core/mesh/GTriangle1.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GCompSel.h"
#include "core/runtime/GVector3.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/GVertex1.h"
#include "core/runtime/Util1.h"
#include "scene/annotation/DlgPoint.h"
#include "scene/annotation/DlgPointTxt.h"
#include "scene/annotation/VtnFormat.h"
#include "scene/components/DCoorSys.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/document/CVtnDCompApp.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"

namespace {

// 180 / pi, from radians to degrees.
constexpr double kDegrees = 57.29577951308232;

// Each component clamped to [-1, 1], then the vector turned so that its
// largest component (x before y before z) is positive: the same plane or
// line always reads with the same sign.
void DirectionNormalise(GVector3& v)
{
    double* c[3] = {&v.x, &v.y, &v.z};
    int largest = 0;
    // The strict comparison keeps the earlier axis on a tie. (0.6, -0.8, 0) has y largest and
    // negative, so it becomes (-0.6, 0.8, 0).
    for (int i = 0; i < 3; ++i) {
        *c[i] = std::clamp(*c[i], -1.0, 1.0);
        if (std::fabs(*c[i]) > std::fabs(*c[largest]))
            largest = i;
    }
    if (*c[largest] < 0)
        v = -v;
}

double AngleDeg(double cosine)
{
    // Rounding can push the cosine of two unit vectors just past 1, where acos yields NaN;
    // clamped, the result stays within 0 to 180.
    return std::acos(std::clamp(cosine, -1.0, 1.0)) * kDegrees;
}

double AngleDeg(const GVector3& a, const GVector3& b)
{
    const double na = a.Norm(), nb = b.Norm();
    // The vectors need not be unit length; a zero one gives 0 instead of a division by zero.
    return na > 0 && nb > 0 ? AngleDeg((a * b) / (na * nb)) : 0.0;
}

// A report string of the program's table, formatted.
template <class... Args>
std::u16string Text(unsigned id, Args... args)
{
    const std::string format = CVtnDCompApp::LoadString(id).ToUtf8();
    // Without arguments the text bypasses the formatter. With arguments, the loaded string's
    // placeholders must match them in number and type, which the compiler cannot check.
    if constexpr (sizeof...(Args) == 0)
        return VtnString::FromUtf8(format.c_str()).m_Wide;
    else
        return VtnFormat(format.c_str(), args...).m_Wide;
}

// The angles of a unit vector with the three axes, their complements and
// their supplements, in the texts angles and complements, then 482.
std::u16string AxisAngles(const GVector3& v, unsigned angles, unsigned complements)
{
    // The components of a unit vector are the cosines of its angles with the axes. (0, 0, 1) gives
    // the angles 90, 90, 0, the complements 0, 0, 90 and the supplements 90, 90, 180.
    const double ax = AngleDeg(v.x), ay = AngleDeg(v.y), az = AngleDeg(v.z);
    return Text(angles, ax, ay, az) + Text(complements, 90 - ax, 90 - ay, 90 - az) +
           Text(482, 180 - ax, 180 - ay, 180 - az);
}

// n must have unit length, or the result is scaled by its length. The absolute value drops the
// side on which p lies.
double DistToPlane(const GPointDouble& p, const GPointDouble& o, const GVector3& n)
{
    return std::fabs((p - o) * n);
}

double DistToLine(const GPointDouble& p, const GPointDouble& a, const GPointDouble& b)
{
    GPointDouble foot;
    Util1::ProjPtLine(foot, p, a, b, 0);
    return GPointDouble::Distance(p, foot);
}

// Sum of the vectors from the line (l0, l0 + d) to the polyline's points;
// straddles when a point's vector points against the sum so far.
GVector3 SideOfLine(const GMultiLine& line, const GPointDouble& l0, const GVector3& d, bool& straddles)
{
    GVector3 sum(0, 0, 0);
    for (unsigned long i = 0; i < line.GetNumber(); ++i) {
        GPointDouble foot;
        Util1::ProjPtLine(foot, *line.GetElm(i), l0, l0 + d, 0);
        const GVector3 v = *line.GetElm(i) - foot;
        // Tested before v is added, so the first point meets a zero sum and cannot set the flag.
        // Offsets of 2, 3 and -1 along one direction give 5 * -1 < 0 and set it. It is never
        // cleared here, so one flag can gather the result of two polylines.
        if (sum * v < 0)
            straddles = true;
        sum += v;
    }
    return sum;
}

// Resetting the pointer lets Drop run again on the same member, as deleting null does nothing.
template <class T>
void Drop(T*& p)
{
    delete p;
    p = nullptr;
}

// Segments come from new GPointDouble[2] in CaptureSegment and need the array form of delete.
void DropSegment(GPointDouble*& s)
{
    delete[] s;
    s = nullptr;
}

}  // namespace

// Empties both slots of the pick history, 0 for the previous pick and 1 for the latest, along with
// the distance lines and the circle.
void DlgPoint::DeleteHistory()
{
    try {
        for (int i = 0; i < 2; ++i) {
            Drop(m_PlanePoint[i]);
            Drop(m_PlaneNormal[i]);
            Drop(m_PlaneMarker[i]);
            // Points into the picked component and is not owned, so it is only forgotten.
            m_PlaneLine[i] = nullptr;
            DropSegment(m_Segment[i]);
            Drop(m_SegmentDir[i]);
            Drop(m_DistLines[i]);
        }
        Drop(m_CirclePreview);
        Drop(m_CircleCentre);
    } catch (...) {
    }
}

// Shifts the latest plane into slot 0 and fills slot 1 from the pick. Slot 1 can end up with a
// marker but no plane, when the pick yields no usable polyline normal, so ReportMeasure tests the
// marker and the plane pointers separately.
void DlgPoint::CapturePlane(const GCompSel* pick, DComp* hit)
{
    Drop(m_PlanePoint[0]);
    Drop(m_PlaneNormal[0]);
    Drop(m_PlaneMarker[0]);
    // Ownership moves with the pointers. Slot 1 must then be nulled, not dropped, or slot 0 would
    // point at freed objects.
    m_PlanePoint[0] = m_PlanePoint[1];
    m_PlaneNormal[0] = m_PlaneNormal[1];
    m_PlaneLine[0] = m_PlaneLine[1];
    m_PlaneMarker[0] = m_PlaneMarker[1];
    m_PlanePoint[1] = nullptr;
    m_PlaneNormal[1] = nullptr;
    m_PlaneLine[1] = nullptr;
    m_PlaneMarker[1] = nullptr;
    // With plane measures off the shifted pick goes too, so no old plane turns up once they are on
    // again.
    if (!m_PlaneMeasures) {
        Drop(m_PlanePoint[0]);
        Drop(m_PlaneNormal[0]);
        Drop(m_PlaneMarker[0]);
        m_PlaneLine[0] = nullptr;
        return;
    }
    // The shift has already happened, so a pick that touches nothing still turns the latest plane
    // into the previous one.
    if (!pick || !pick->m_SelComp || !pick->m_ProjPoint || !m_Document)
        return;
    DPoint* marker = new DPoint(*pick->m_ProjPoint);
    if (hit)
        marker->SetName(hit->GetName().m_Wide);
    marker->SetColors(255UL);
    marker->m_PointStyle = 1;
    marker->m_PointSize = 10;
    m_Document->CompInsert(marker, 0, m_Document->m_GroupTemp, 0);
    m_PlaneMarker[1] = marker;
    // The older marker takes another colour; its display list is dropped so that the change gets
    // drawn.
    if (m_PlaneMarker[0]) {
        m_PlaneMarker[0]->SetColors(0.5f, 0.5f, 0.0f);
        m_PlaneMarker[0]->DeleteDisplayList();
    }
    GMultiLine* line = dynamic_cast<GMultiLine*>(pick->m_SelComp);
    GVector3 normal;
    GPointDouble origin;
    // GetNormal reports success as 0. A zero normal has no direction to normalise, so it is turned
    // away as well.
    if (!line || line->GetNormal(normal, origin) != 0 || normal.SquareNorm() == 0)
        return;
    normal.SetNormed();
    DirectionNormalise(normal);
    const unsigned long n = line->GetNumber();
    GPointDouble centroid(0, 0, 0);
    for (unsigned long i = 0; i < n; ++i)
        centroid += *line->GetElm(i);
    centroid /= static_cast<double>(n);
    GPointDouble planePoint = centroid;
    if (n == 6 && !line->IsClosed()) {
        // Six open points stand for a drawn plane patch: its corner, not
        // the middle, is the point the user meant.
        const GPointDouble first = *line->GetElm(0), last = *line->GetElm(n - 1);
        // The end nearer the centroid wins, and the last one on a tie: distances of 3 and 4 choose
        // the first.
        planePoint = GPointDouble::Distance(first, centroid) < GPointDouble::Distance(last, centroid) ? first : last;
    }
    m_PlanePoint[1] = new GPointDouble(planePoint);
    m_PlaneNormal[1] = new GVector3(normal);
    // Kept beside the point and normal because ReportMeasure needs the polyline's own points to
    // find on which side of the planes' common line it lies.
    m_PlaneLine[1] = line;
}

// Keeps the same two-slot history as CapturePlane, here for the picked segment of a polyline.
void DlgPoint::CaptureSegment(const GCompSel* pick)
{
    DropSegment(m_Segment[0]);
    Drop(m_SegmentDir[0]);
    m_Segment[0] = m_Segment[1];
    m_SegmentDir[0] = m_SegmentDir[1];
    m_Segment[1] = nullptr;
    m_SegmentDir[1] = nullptr;
    if (!m_SegmentMeasures) {
        DropSegment(m_Segment[0]);
        Drop(m_SegmentDir[0]);
        return;
    }
    GMultiLine* line = pick && pick->m_SelComp ? dynamic_cast<GMultiLine*>(pick->m_SelComp) : nullptr;
    if (!line || line->GetNumber() < 2)
        return;
    const long n = static_cast<long>(line->GetNumber());
    // s + 1 must be a valid index too, hence the limit n - 2: with 4 points, -1 becomes 0 and 3
    // becomes 2.
    const long s = std::clamp<long>(pick->m_SelIndex, 0, n - 2);
    const GPointDouble a = *line->GetElm(static_cast<unsigned long>(s));
    const GPointDouble b = *line->GetElm(static_cast<unsigned long>(s + 1));
    GVector3 dir = b - a;
    // Coinciding points give no direction, so slot 1 stays empty.
    if (dir.SquareNorm() == 0)
        return;
    dir.SetNormed();
    DirectionNormalise(dir);
    // The ends keep the polyline's order while the direction may have been reversed, so b - a and
    // the stored direction can point opposite ways.
    m_Segment[1] = new GPointDouble[2]{a, b};
    m_SegmentDir[1] = new GVector3(dir);
}

// CaptureCircle must have dropped the old centre and preview first, as both pointers are simply
// overwritten from here on.
void DlgPoint::ShowCircle(const GPointDouble& centre, const GVector3& normal, double radius)
{
    TableSimpleOf<GPointDouble> samples;
    const long sampled = Util1::CircleSample(centre, normal, radius, 0.0f, 2.0f, nullptr, samples, nullptr);
    auto line = std::make_unique<GMultiLine>();
    for (unsigned long i = 0; i < samples.m_Count; ++i) {
        // The points taken from the table are freed here once copied into the polyline. The
        // sampling status is tested only after the loop, so points left by a failed call are freed
        // as well.
        std::unique_ptr<GPointDouble> p(samples.GetAt(i));
        line->InsertLast(GVertex(*p), -1);
    }
    if (sampled != 0 || line->GetNumber() < 2)
        return;
    // Stored whether or not a preview can be made: without a document the report still gives the
    // circle.
    m_CircleCentre = new GPointDouble(centre);
    m_CircleRadius = radius;
    AddCirclePreview(line.release());
}

// Takes ownership of line, and deletes it when there is no document to show it in.
void DlgPoint::AddCirclePreview(GMultiLine* line)
{
    if (!m_Document) {
        delete line;
        return;
    }
    m_CirclePreview = new DMultiLine(line);
    m_CirclePreview->SetColors(0.7f, 0.0f, 0.7f);
    m_CirclePreview->m_LineWidth = 1;
    m_CirclePreview->m_StippleFactor = 2;
    m_CirclePreview->m_StipplePattern = 0xF18F;
    m_Document->CompInsert(m_CirclePreview, 0, m_Document->m_GroupTemp, 0);
}

// Keeps only the latest circle, with no history. m_CircleCentre stays null unless a circle was
// obtained, and ReportMeasure relies on that to leave the circle out.
void DlgPoint::CaptureCircle(const GCompSel* pick, DComp* hit)
{
    // Dropped before the early return, so an old circle does not outlast a pick that gives none.
    Drop(m_CirclePreview);
    Drop(m_CircleCentre);
    m_FitCloud.Empty();
    if (!m_CircleMeasures || !pick || !pick->m_SelComp)
        return;
    if (GCloud* cloud = dynamic_cast<GCloud*>(pick->m_SelComp); cloud && cloud->GetNumber() == 3) {
        // A circle description: centre, normal and (r, r, r).
        const GPointDouble c = cloud->GetPoint(0), n = cloud->GetPoint(1), r = cloud->GetPoint(2);
        ShowCircle(c, GVector3(n.x, n.y, n.z), r.x);
        return;
    }
    GMultiLine* line = dynamic_cast<GMultiLine*>(pick->m_SelComp);
    if (line && line->GetNumber() >= 3 && pick->m_ProjPoint) {
        // Three consecutive points centred on the picked segment's end
        // nearer the pick.
        const long n = static_cast<long>(line->GetNumber());
        const long s = std::clamp<long>(pick->m_SelIndex, 0, n - 2);
        long e = s;
        if (GPointDouble::Distance(*line->GetElm(static_cast<unsigned long>(s + 1)), *pick->m_ProjPoint) <
            GPointDouble::Distance(*line->GetElm(static_cast<unsigned long>(s)), *pick->m_ProjPoint))
            e = s + 1;
        // Both neighbours of e must exist, so it is kept off the two ends. With 5 points, a pick
        // nearest to index 4 gives e = 4, clamped to 3, and points 2, 3 and 4 are fitted.
        e = std::clamp<long>(e, 1, n - 2);
        for (long i = e - 1; i <= e + 1; ++i)
            m_FitCloud.AddPointInMemory(GPointDouble(*line->GetElm(static_cast<unsigned long>(i))));
    } else if (pick->m_SelTriangle && hit && hit->m_Representation >= 2 && hit->m_Representation <= 4) {
        for (GVertex1* v : pick->m_SelTriangle->m_Vertex)
            m_FitCloud.AddPointInMemory(GPointDouble(*v));
    } else {
        return;
    }
    GPointDouble centre;
    GVector3 axis;
    double radius = 0;
    auto outline = std::make_unique<GMultiLine>();
    // Fills centre, axis, radius and outline, with nonzero for failure. The dialog's circle
    // members are set only after this test, so a failed fit leaves no circle to report.
    if (m_FitCloud.BestCircle(centre, axis, radius, 0, true, outline.get(), nullptr, nullptr) != 0 ||
        outline->GetNumber() < 2)
        return;
    m_CircleCentre = new GPointDouble(centre);
    m_CircleRadius = radius;
    AddCirclePreview(outline.release());
}

// Expects m_CurPoint and slot 1 to describe the same pick, so the Capture methods must have run
// for it. The sections add their blocks to m_Report only when the measures and picks they need
// exist; the plain text and the panel are then both fed from that list.
void DlgPoint::ReportMeasure()
{
    const DCoorSys* local = m_Document ? m_Document->m_ActiveCoorSys : nullptr;
    auto toLocal = [&](const GPointDouble& p) { return local ? local->ToLocal(p) : p; };
    // A direction has no position, so it is only projected onto the local axes: with Axis(0) = (0,
    // 1, 0), the vector (3, 4, 0) gets 4 as its first component.
    auto vecLocal = [&](const GVector3& v) {
        return local ? GVector3(local->Axis(0) * v, local->Axis(1) * v, local->Axis(2) * v) : v;
    };
    m_Report.clear();

    // 1. The dimension lines between the last two points.
    if (m_PrevExists && m_DistanceLines && m_Document) {
        // Two lines run from the midpoint to either end: for points at x = 0 and x = 10, one from
        // 5 to 0 and one from 5 to 10.
        const GPointDouble mid = (m_PrevPoint + m_CurPoint) / 2;
        const GPointDouble ends[2] = {m_PrevPoint, m_CurPoint};
        for (int i = 0; i < 2; ++i) {
            // Made once and refilled by later calls, so a line is inserted into the document again
            // only after DeleteHistory has dropped it.
            if (!m_DistLines[i]) {
                m_DistLines[i] = new DMultiLine(new GMultiLine());
                m_DistLines[i]->SetColors(0.7f, 0.0f, 0.7f);
                m_DistLines[i]->m_LineWidth = 2;
                m_DistLines[i]->m_ArrowCount = 1;
                m_DistLines[i]->m_ArrowPosition = 1.0f;
                m_Document->CompInsert(m_DistLines[i], 0, m_Document->m_GroupTemp, 0);
            }
            GMultiLine* line = m_DistLines[i]->m_Entity;
            while (line->GetNumber() > 0)
                line->RemoveLast();
            line->InsertLast(GVertex(mid), -1);
            line->InsertLast(GVertex(ends[i]), -1);
            // The points changed underneath the component, so its bounds and display list must be
            // renewed.
            m_DistLines[i]->UpdateBoundingBox();
            m_DistLines[i]->DeleteDisplayList();
        }
    }

    // 2. Coordinates.
    {
        const GPointDouble c = toLocal(m_CurPoint);
        std::u16string detail = Text(210, c.x, c.y, c.z);
        if (m_PlaneMarker[1]) {
            detail += u" : ";
            detail += m_PlaneMarker[1]->GetName().m_Wide;
        }
        if (m_PrevExists) {
            const GPointDouble p = toLocal(m_PrevPoint);
            // Without a panel the detail is read in the joined text, where three spaces line it up
            // with the first detail line.
            detail += m_Panel ? u"\r\n" : u"\r\n   ";
            detail += Text(209, p.x, p.y, p.z);
            if (m_PlaneMarker[0]) {
                detail += u" : ";
                detail += m_PlaneMarker[0]->GetName().m_Wide;
            }
        }
        m_Report.push_back({BlocCoor, Text(522), detail});
    }
    // 3. Point-point distance.
    if (m_PrevExists) {
        // Only the components follow the local system; the distance is taken straight from the two
        // points.
        const GVector3 d = vecLocal(m_CurPoint - m_PrevPoint);
        m_Report.push_back({BlocDistPtPt, Text(211),
                            Text(523, GPointDouble::Distance(m_PrevPoint, m_CurPoint), d.x, d.y, d.z)});
    }
    auto join = [](std::u16string& text, const std::u16string& line) {
        if (!text.empty())
            text += u"\r\n";
        text += line;
    };
    // 4. Planes.
    if (m_PlaneMeasures) {
        if (m_PlaneNormal[1])
            m_Report.push_back({BlocAngPlane, Text(524), AxisAngles(vecLocal(*m_PlaneNormal[1]), 308, 481)});
        std::u16string lines;
        // Points and planes are paired across picks: the previous point with the current plane,
        // then the current point with the previous plane.
        if (m_PlaneNormal[1] && m_PlanePoint[1] && m_PrevExists)
            join(lines, Text(485, static_cast<double>(static_cast<float>(
                                      DistToPlane(m_PrevPoint, *m_PlanePoint[1], *m_PlaneNormal[1])))));
        if (m_PlanePoint[0] && m_PlaneNormal[0])
            join(lines, Text(484, static_cast<double>(static_cast<float>(
                                      DistToPlane(m_CurPoint, *m_PlanePoint[0], *m_PlaneNormal[0])))));
        if (!lines.empty())
            m_Report.push_back({BlocDistPtPl, Text(483), lines});
        if (m_PlanePoint[0] && m_PlanePoint[1] && m_PlaneNormal[0] && m_PlaneNormal[1] && m_PlaneLine[0] &&
            m_PlaneLine[1]) {
            const GVector3 n0 = *m_PlaneNormal[0], n1 = *m_PlaneNormal[1];
            GPointDouble l0;
            GVector3 d;
            std::u16string detail;
            // Nonzero here means that the planes meet, in the line through l0 along d.
            if (Util1::IntPlanePlane(*m_PlanePoint[0], n0, *m_PlanePoint[1], n1, l0, d) != 0) {
                // The angle between the half-planes the polylines lie on,
                // unless one of them crosses the line where they meet.
                bool straddles = false;
                const GVector3 s0 = SideOfLine(*m_PlaneLine[0], l0, d, straddles);
                const GVector3 s1 = SideOfLine(*m_PlaneLine[1], l0, d, straddles);
                // s0 and s1 point from the common line towards each polyline, so their angle is
                // the opening between the two patches; one of 120 prints 120, -30 and 60. A
                // polyline that crosses the line has no single side, and the angle between the
                // normals is used instead.
                const double a = straddles ? AngleDeg(n0, n1) : AngleDeg(s0, s1);
                detail = Text(488, a, 90 - a, 180 - a);
                // Planes that are not parallel have no single distance, so the mean of each
                // reference point's distance to the other plane is given.
                if (a < 1 || !straddles)
                    detail += u"\r\n" + Text(489, (DistToPlane(*m_PlanePoint[0], *m_PlanePoint[1], n1) +
                                                   DistToPlane(*m_PlanePoint[1], *m_PlanePoint[0], n0)) /
                                                      2);
            } else {
                // Between parallel planes one point's distance is enough.
                detail = Text(487, DistToPlane(*m_PlanePoint[0], *m_PlanePoint[1], n1));
            }
            m_Report.push_back({BlocPlPl, Text(486), detail});
        }
    }
    // 5. Segments.
    if (m_SegmentMeasures) {
        if (m_SegmentDir[1])
            m_Report.push_back({BlocAngSeg, Text(490), AxisAngles(vecLocal(*m_SegmentDir[1]), 525, 491)});
        std::u16string lines;
        if (m_SegmentDir[1] && m_Segment[1] && m_PrevExists)
            join(lines, Text(494, DistToLine(m_PrevPoint, m_Segment[1][0], m_Segment[1][1])));
        if (m_Segment[0] && m_SegmentDir[0])
            join(lines, Text(493, DistToLine(m_CurPoint, m_Segment[0][0], m_Segment[0][1])));
        if (!lines.empty())
            m_Report.push_back({BlocDistPtSeg, Text(492), lines});
        if (m_Segment[0] && m_Segment[1] && m_SegmentDir[0] && m_SegmentDir[1]) {
            const GPointDouble* cur = m_Segment[1];
            const GPointDouble* prev = m_Segment[0];
            GPointDouble p;
            const unsigned status = Util1::IntLine3D(p, cur[0], cur[1], prev[0], prev[1], 0);
            std::u16string detail;
            if (status & 0x1) {
                // The stored directions have normalised signs, so this angle ignores which way the
                // segments run from their meeting point.
                double a = AngleDeg(*m_SegmentDir[1], *m_SegmentDir[0]);
                if (!(status & 0x10)) {
                    // The segments meet outside the current one: the angle
                    // between the half-lines from the meeting point.
                    GPointDouble footCur, footPrev;
                    // p is projected onto each line so that both half-lines start on their own
                    // line, even when the two do not quite meet.
                    Util1::ProjPtLine(footCur, p, cur[0], cur[1], 0);
                    Util1::ProjPtLine(footPrev, p, prev[0], prev[1], 0);
                    // The status bits choose the end towards which each half-line runs. These ends
                    // are untouched by the sign change in DirectionNormalise.
                    const GVector3 hc = ((status & 0x8) ? cur[1] : cur[0]) - footCur;
                    const GVector3 hp = ((status & 0x100) ? prev[1] : prev[0]) - footPrev;
                    a = AngleDeg(hc, hp);
                }
                detail = Text(497, a, 90 - a, 180 - a) +
                         Text(498, std::sqrt(Util1::SquareDistLine3D(cur[0], cur[1], prev[0], prev[1])));
            } else {
                // There is no meeting point to measure from; on parallel lines either end would
                // give the same distance.
                detail = Text(496, DistToLine(cur[0], prev[0], prev[1]));
            }
            m_Report.push_back({BlocSegSeg, Text(495), detail});
        }
    }
    // 6. Segment and plane.
    if (m_SegmentMeasures && m_PlaneMeasures) {
        std::u16string lines;
        auto angle = [&](const GVector3& dir, const GVector3& normal, unsigned parallel, unsigned angles) {
            // Both vectors have unit length, so dot is the cosine of the angle to the normal, and
            // the absolute value keeps b at 90 or less. A line rising 30 degrees from the plane
            // has dot 0.5 and b 60, and prints 30, 60 and 150.
            const double dot = std::fabs(dir * normal);
            const double b = AngleDeg(std::min(dot, 1.0));
            // A dot near 0 means that the line runs parallel to the plane, where a text without
            // numbers is used.
            join(lines, dot < 1e-10 ? Text(parallel) : Text(angles, 90 - b, b, b + 90));
        };
        // Paired across the picks again: the current segment with the previous plane, then the
        // previous segment with the current plane.
        if (m_SegmentDir[1] && m_PlaneNormal[0])
            angle(*m_SegmentDir[1], *m_PlaneNormal[0], 503, 500);
        if (m_SegmentDir[0] && m_PlaneNormal[1])
            angle(*m_SegmentDir[0], *m_PlaneNormal[1], 502, 501);
        if (!lines.empty())
            m_Report.push_back({BlocSegPl, Text(499), lines});
    }
    // 7. The local circle.
    if (m_CircleMeasures && m_CircleCentre) {
        const GPointDouble c = toLocal(*m_CircleCentre);
        // The last figure is the curvature: a radius of 4 gives 0.25.
        m_Report.push_back({BlocLocCir, Text(516),
                            Text(517, c.x, c.y, c.z) + u"\r\n" + Text(518, m_CircleRadius) + u"\r\n" +
                                Text(519, 1 / m_CircleRadius)});
    }

    m_ReportText.clear();
    for (const ReportBlock& b : m_Report) {
        // The line break goes before each entry except the first, so the text neither starts nor
        // ends with an empty line.
        m_ReportText += m_ReportText.empty() ? u"-> " : u"\r\n-> ";
        m_ReportText += b.title;
        m_ReportText += u"\r\n   ";
        m_ReportText += b.detail;
    }
    // Must follow the distance lines and the finished m_Report: DlgPointBlocSwitch makes its
    // distance switch only if the lines already exist.
    if (m_Panel)
        m_Panel->ShowReport(*this);
    // Only now may the current point become the previous one; any earlier, and the distances above
    // would be taken from a point to itself.
    m_PrevPoint = m_CurPoint;
    m_PrevExists = 1;
    if (IsWindow())
        SetItemText(IdReport, VtnString(m_ReportText.c_str()).ToUtf8());
}
