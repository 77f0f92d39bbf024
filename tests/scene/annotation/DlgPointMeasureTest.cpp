// The point input dialog's circle and CAD snapping, its measurement report
// and previews, the polyline and triangle modes, and the measurement panel's
// blocks on a surface in memory.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/mesh/GPolyhedron.h"
#include "scene/annotation/DlgPointBloc.h"
#include "scene/annotation/DlgPointBlocExt.h"
#include "scene/annotation/DlgPointBlocSwitch.h"
#include "scene/annotation/DlgPointSurfaceMemory.h"
#include "scene/annotation/DlgPointTxt.h"
#include "scene/components/CadTestLibrary.h"
#include "scene/components/DPoint.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/VtnDT_Edge.h"
#include "scene/components/VtnDT_Wire.h"
#include "tests/core/mesh/TopologyTestMeshes.h"
#include "tests/scene/annotation/PointDialogFixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Adds shapes and measuring switches to the point dialog's fixture. A test builds its shapes, sets
// the options and measures, clicks, and then reads the snapped point, the report or the preview
// objects. The switches have to be set before the click, since the report is made during it.
class PointMeasure : public PointDialog {
protected:
    // An open tube of radius 5 about the x axis, rows of unit length from
    // x = 0: its border at x = 0 is a circle about the origin.
    DPolyhedron* AddTube(int representation)
    {
        topotest::Mesh m;
        std::vector<std::array<double, 3>> pts;
        const int sectors = 24, rows = 3;
        for (int j = 0; j <= rows; ++j)
            for (int i = 0; i < sectors; ++i) {
                // The angle starts at the y axis, so column 6 (90 degrees) is the top of the tube
                // at y = 0, z = 5, the part that faces the clicks from above.
                const double a = 2 * kPi * i / sectors;
                pts.push_back({double(j), 5 * std::cos(a), 5 * std::sin(a)});
            }
        std::vector<topotest::Tri> tris;
        // The column wraps, so the last sector joins the first. Without the wrap the tube would
        // have a slit and its border at x = 0 would not be a closed circle.
        auto id = [](int i, int j) { return j * sectors + (i % sectors); };
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < sectors; ++i) {
                // Each cell is split along the same diagonal, and its two triangles run along that
                // diagonal in opposite directions, which keeps their orientation consistent. 3
                // rows of 24 cells give 144 triangles.
                tris.push_back({id(i, j), id(i + 1, j), id(i + 1, j + 1)});
                tris.push_back({id(i, j), id(i + 1, j + 1), id(i, j + 1)});
            }
        topotest::Build(m, pts, tris);
        auto* comp = new DPolyhedron(m.poly);
        // The component now holds the polyhedron, so the helper mesh gives up its pointer before
        // it goes out of scope.
        m.poly = nullptr;
        comp->m_Representation = static_cast<RepresentationType>(representation);
        doc.CompInsert(comp, 0, doc.m_GroupMesh, 0);
        return comp;
    }
    // The last vertex does not repeat the first: n vertices give n - 1 segments and leave a gap of
    // one step before the start.
    DMultiLine* AddCircleLine(int n, double r)
    {
        GMultiLine* line = new GMultiLine();
        for (int i = 0; i < n; ++i) {
            const double a = 2 * kPi * i / n;
            line->InsertLast(GVertex(GPointDouble(r * std::cos(a), r * std::sin(a), 0)), -1);
        }
        DMultiLine* comp = new DMultiLine(line);
        doc.CompInsert(comp, 0, doc.m_GroupContour, 0);
        return comp;
    }
    // The name matters to the report, which prints it after the coordinates of a point picked on
    // the line.
    DMultiLine* AddNamed(const char16_t* name, std::initializer_list<GPointDouble> points)
    {
        DMultiLine* comp = AddPolyline(points);
        comp->SetName(name);
        return comp;
    }
    // Sets all four switches at once, so a kind of measure not asked for is off, whatever was set
    // before.
    void Measures(int planes, int segments, int lines, int circles)
    {
        dlg->m_PlaneMeasures = planes;
        dlg->m_SegmentMeasures = segments;
        dlg->m_DistanceLines = lines;
        dlg->m_CircleMeasures = circles;
    }
    // Returns the first block of that kind. The "(none)" text makes a missing block fail as a
    // readable comparison.
    std::u16string Detail(int kind)
    {
        for (const DlgPoint::ReportBlock& b : dlg->m_Report)
            if (b.kind == kind)
                return b.detail;
        return u"(none)";
    }
    // Previews and unfinished shapes live in this group, so 0 means that the dialog has cleaned up
    // after itself.
    unsigned long TempCount() { return doc.m_GroupTemp->m_Children.m_Count; }
};

TEST_F(PointMeasure, OnATriangleAPlausibleCircleCentreBeatsTheVertex)
{
    // The border vertices near the click are (0, 0, 5) and, at 75 degrees, about (0, 1.29, 4.83).
    // Seen from above, y = 0.2 is nearest to the first vertex, while y = 0.6 is nearest to the
    // middle of the edge between them, at about y = 0.65.
    struct Case {
        int representation, windowPixels;
        double y;
        GPointDouble expected;
    } cases[] = {
        {2, 400, 0.2, GPointDouble(0, 0, 0)},  // wire, the circle fits the view: its centre
        {2, 2, 0.2, GPointDouble(0, 0, 5)},    // too large for the view: the nearer vertex
        {2, 2, 0.6, GPointDouble(0, 2.5 * std::cos(75 * kPi / 180), 2.5 + 2.5 * std::sin(75 * kPi / 180))},
        {0, 2, 0.2, GPointDouble(0, 0, 0)},    // shaded: no plausibility test
    };
    for (const Case& c : cases) {
        DPolyhedron* tube = AddTube(c.representation);
        // The window size decides whether the circle of radius 5 fits the view: it does with 400
        // pixels and does not with 2.
        view.m_WindowWidth = view.m_WindowHeight = c.windowPixels;
        Options(0, 1, 1, 0, 1);
        GPointDouble p;
        ASSERT_EQ(Click(GPointDouble(0.02, c.y, 10), p), 0);
        EXPECT_NEAR(p.x, c.expected.x, 1e-9) << c.representation << " " << c.windowPixels << " " << c.y;
        EXPECT_NEAR(p.y, c.expected.y, 1e-9) << c.representation << " " << c.windowPixels << " " << c.y;
        EXPECT_NEAR(p.z, c.expected.z, 1e-9) << c.representation << " " << c.windowPixels << " " << c.y;
        // Among these cases only the circle's centre has z = 0, so the flag must be 1 exactly
        // where the centre was returned.
        EXPECT_EQ(dlg->m_CircleFlag, c.expected.z == 0 ? 1 : 0);
        // Removed before the next round, as a second tube in the same place would be picked too.
        delete tube;
    }
}

TEST_F(PointMeasure, ADrawnCircleOf182PointsTakesAnyCircle)
{
    view.m_WindowWidth = view.m_WindowHeight = 2;  // no circle would fit the view
    // The two counts sit on either side of the limit: from 182 points on, a polyline counts as a
    // drawn circle and its centre is taken even though it does not fit the view.
    for (int n : {181, 182}) {
        DMultiLine* line = AddCircleLine(n, 5);
        Options(0, 0, 1, 0, 1);
        // Index 10.5 aims halfway between vertices 10 and 11, well away from both ends of the
        // segment.
        const double a = 2 * kPi * 10.5 / n;
        GPointDouble p;
        ASSERT_EQ(Click(GPointDouble(5 * std::cos(a), 5 * std::sin(a), 5), p), 0);
        if (n == 182) {
            EXPECT_NEAR(p.x, 0, 1e-6);
            EXPECT_NEAR(p.y, 0, 1e-6);
        } else {
            // The middle of a chord lies inside the circle, at r * cos(pi / n): about 4.99925 for
            // 181 points, where the click itself was at radius 5.
            EXPECT_NEAR(std::hypot(p.x, p.y), 5 * std::cos(kPi / n), 1e-9);  // the segment's middle
        }
        delete line;
    }
}

TEST_F(PointMeasure, CadEdgesSnapToEndsAndCircleCentresAndWiresToEdgeEnds)
{
    UseTestCadLibrary();
    auto* edge = new VtnDT_Edge(VtnCAD_Lib::GT_Edge_Ctor0());  // a circle of diameter 1 from (0,0,0) to (1,0,0)
    doc.CompInsert(edge, 0, doc.m_GroupCAD, 0);
    GPointDouble p;
    // With the third option off the circle is not considered. The click at x = 0.2 is nearer to
    // the end at 0 than to the one at 1.
    Options(0, 1, 0, 0, 1);
    ASSERT_EQ(Click(GPointDouble(0.2, 0.01, 5), p), 0);
    EXPECT_NEAR(p.x, 0, 1e-12);
    // The same click with the third option on: the centre is now preferred to the end at 0,
    // although both are allowed.
    Options(0, 1, 1, 0, 1);
    ASSERT_EQ(Click(GPointDouble(0.2, 0.01, 5), p), 0);
    EXPECT_NEAR(p.x, 0.5, 1e-12);  // the centre, not the curve's middle (0.5, 0.5)
    EXPECT_NEAR(p.y, 0, 1e-12);
    // The wire below covers the same stretch of the x axis, so the edge has to go before the next
    // clicks.
    delete edge;
    auto* wire = new VtnDT_Wire(VtnCAD_Lib::GT_Wire_Ctor0());  // three edges along x, thirds of [0, 1]
    doc.CompInsert(wire, 0, doc.m_GroupCAD, 0);
    Options(0, 1, 0, 0, 1);
    // The joints inside a wire count as ends: 0.3 lies in the first third and is nearer to 1/3
    // than to 0. The click at 0.9 lies in the last third and goes to 1.
    ASSERT_EQ(Click(GPointDouble(0.3, 0.01, 5), p), 0);
    EXPECT_NEAR(p.x, 1 / 3.0, 1e-12);
    ASSERT_EQ(Click(GPointDouble(0.9, 0.01, 5), p), 0);
    EXPECT_NEAR(p.x, 1, 1e-12);
    delete wire;
}

TEST_F(PointMeasure, ReportOfTwoPlanarPolylines)
{
    // Face A lies in the plane z = 0 and Face B in the plane x = 4, so their normals are
    // perpendicular. Both repeat their first point and are therefore closed.
    AddNamed(u"Face A", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}});
    AddNamed(u"Face B", {{4, 0, 0}, {4, 2, 0}, {4, 2, 2}, {4, 0, 2}, {4, 0, 0}});
    Options(1, 0, 0, 0, 1);
    Measures(1, 0, 0, 0);
    GPointDouble p;
    // The click is 0.005 off the lower edge of Face A and is brought onto it, which gives the
    // reported point (1, 0, 0).
    ASSERT_EQ(Click(GPointDouble(1, 0.005, 5), p), 0);
    // The normal runs along Z, so its angles with X, Y and Z are 90, 90 and 0. The complements are
    // 90 minus these and the supplements 180 minus these.
    EXPECT_EQ(dlg->m_ReportText,
              u"-> POINT Coordinates\r\n   This point: X1.000000   Y0.000000   Z0.000000 : Face A\r\n-> PLANE "
              u"Direction\r\n     > Ax=Normal angle with X axis (YoZ plane): 90.000000°\r\n     Ay=Normal angle with Y "
              u"axis (XoZ plane): 90.000000°\r\n     Az=Normal angle with Z axis (XoY plane): 0.000000°\r\n  > "
              u"Cx=Complementary angle with X axis (Ax+Cx=90°): 0.000000°\r\n     Cy=Complementary angle with Y axis "
              u"(Ay+Cy=90°): 0.000000°\r\n     Cz=Complementary angle with Z axis (Az+Cz=90°): 90.000000°\r\n  > "
              u"Sx=Supplementary angle with X axis (Ax+Sx=180°): 90.000000°\r\n     Sy=Supplementary angle with Y axis "
              u"(Ay+Sy=180°): 90.000000°\r\n     Sz=Supplementary angle with Z axis (Az+Sz=180°): 180.000000°");
    // The marker of the picked plane, red, in "Temporary objects".
    ASSERT_NE(dlg->m_PlaneMarker[1], nullptr);
    // Index 1 holds the current pick. The next click moves it to index 0, as the checks on the
    // previous marker below show.
    EXPECT_EQ(dlg->m_PlaneMarker[1]->m_Parent, doc.m_GroupTemp);
    EXPECT_FLOAT_EQ(dlg->m_PlaneMarker[1]->m_Red, 1.0f);
    // Seen from above, Face B is edge-on and its edges at z = 0 and z = 2 coincide; the upper one
    // wins.
    ASSERT_EQ(Click(GPointDouble(4.005, 1, 5), p), 0);  // the upper edge of Face B, (4, 1, 2)
    // The previous point (1, 0, 0) is 3 away from the plane x = 4, and this point (4, 1, 2) is 2
    // above the plane z = 0.
    EXPECT_EQ(Detail(DlgPoint::BlocDistPtPl),
              u"Distance from PREVIOUS point to THIS plane: 3.000000\r\nDistance from THIS point to PREVIOUS plane: "
              u"2.000000");
    EXPECT_EQ(Detail(DlgPoint::BlocPlPl),
              u"A=Angle between the two planes: 90.000000°\r\nC=Complementary angle (A+C=90°): 0.000000°\r\nS="
              u"Supplementary angle (A+S=180°): 90.000000°\r\nAverage distance between the two planes: 2.000000");
    EXPECT_NE(dlg->m_ReportText.find(u"Previous point: X1.000000   Y0.000000   Z0.000000 : Face A"),
              std::u16string::npos);
    // The previous marker turns olive.
    EXPECT_FLOAT_EQ(dlg->m_PlaneMarker[0]->m_Red, 0.5f);
    EXPECT_FLOAT_EQ(dlg->m_PlaneMarker[0]->m_Blue, 0.0f);
}

TEST_F(PointMeasure, ParallelPlanesGiveTheirDistance)
{
    // The two squares are side by side in x, so each click meets only one of them. Their planes
    // are z = 0 and z = 3.
    AddPolyline({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}});
    AddPolyline({{5, 0, 3}, {7, 0, 3}, {7, 2, 3}, {5, 2, 3}, {5, 0, 3}});
    Options(1, 0, 0, 0, 1);
    Measures(1, 0, 0, 0);
    GPointDouble p;
    ASSERT_EQ(Click(GPointDouble(1, 0.005, 5), p), 0);
    ASSERT_EQ(Click(GPointDouble(6, 0.005, 5), p), 0);
    // For parallel planes the three angle lines are dropped and a true distance replaces the
    // average one.
    EXPECT_EQ(Detail(DlgPoint::BlocPlPl), u"The two planes are PARALLEL\r\nDistance between the two planes: 3.000000");
}

TEST_F(PointMeasure, SegmentsMeetingAtASharedEndUseTheFarEnds)
{
    // The segments share (4, 0, 0). The angle is taken between the directions from there to the
    // far ends, (-4, 0, 0) and (2, 2, 0), which gives 135 degrees. Using the segments' own
    // directions would give 45.
    AddPolyline({{0, 0, 0}, {4, 0, 0}});
    AddPolyline({{4, 0, 0}, {6, 2, 0}});
    Options(1, 0, 0, 0, 1);
    Measures(0, 1, 0, 0);
    GPointDouble p;
    ASSERT_EQ(Click(GPointDouble(2, 0.005, 5), p), 0);
    ASSERT_EQ(Click(GPointDouble(5, 1, 5), p), 0);
    EXPECT_EQ(Detail(DlgPoint::BlocSegSeg),
              u"A=Angle between the two segments: 135.000000°\r\nC=Complementary angle (A+C=90°): -45.000000°\r\nS="
              u"Supplementary angle (A+S=180°): 45.000000°\r\nMinimum distance between the two segments: 0.000000");
    // These are distances to the whole line through a segment. The previous point (2, 0, 0) meets
    // the line of the second segment at (3, -1, 0), outside the segment, at distance 1.414214; the
    // shared end would be 2 away. This point (5, 1, 0) is likewise 1 from the line y = 0.
    EXPECT_EQ(Detail(DlgPoint::BlocDistPtSeg),
              u"Distance from PREVIOUS point to THIS segment: 1.414214\r\nDistance from THIS point to PREVIOUS "
              u"segment: 1.000000");
}

TEST_F(PointMeasure, ASegmentAlongThePreviousPlaneIsParallelToIt)
{
    AddPolyline({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}});
    // The segment runs along (3, 1, 0) at height 1. That is perpendicular to the Z normal of the
    // first plane, so no angle or intersection is reported.
    AddPolyline({{5, 0, 1}, {8, 1, 1}});
    Options(1, 0, 0, 0, 1);
    // Both switches are needed, as the block compares the segment just picked with the plane kept
    // from the previous click.
    Measures(1, 1, 0, 0);
    GPointDouble p;
    ASSERT_EQ(Click(GPointDouble(1, 0.005, 5), p), 0);
    ASSERT_EQ(Click(GPointDouble(6.5, 0.505, 5), p), 0);
    EXPECT_EQ(Detail(DlgPoint::BlocSegPl), u"THIS segment is PARALLEL to PREVIOUS plane");
}

TEST_F(PointMeasure, SixOpenPointsTakeAnEndAsThePlanePoint)
{
    Measures(1, 0, 0, 0);
    // The number of points decides: with 6 an end is used as the point of the plane, with 7 the
    // centroid.
    for (int n : {6, 7}) {
        GMultiLine line;
        const GPointDouble pts[] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 1, 0}, {1, 1, 0}, {1, 2, 0}};
        for (int i = 0; i < n; ++i)
            line.InsertLast(GVertex(pts[i]), -1);
        // The pick is built by hand, without a click, and points at the local line, so both live
        // and end within one round of the loop.
        GCompSel pick(GPointDouble(2, 0, 0), nullptr, 0.1, 0);
        pick.m_SelComp = &line;
        pick.SetProjPoint(GPointDouble(2, 0, 0));
        dlg->CapturePlane(&pick, nullptr);
        ASSERT_NE(dlg->m_PlanePoint[1], nullptr);
        if (n == 6) {
            // The centroid of the six points is (1.5, 1.67, 0), nearer to the last point (1, 1, 0)
            // than to the first (0, 0, 0). The end is taken over unchanged, so an exact comparison
            // holds; the centroid of seven is computed and needs a tolerance.
            EXPECT_EQ(*dlg->m_PlanePoint[1], GPointDouble(1, 1, 0));  // the end nearer the centroid
        } else {
            EXPECT_NEAR(dlg->m_PlanePoint[1]->x, 10 / 7.0, 1e-12);  // the centroid
            EXPECT_NEAR(dlg->m_PlanePoint[1]->y, 12 / 7.0, 1e-12);
        }
    }
}

TEST_F(PointMeasure, DistanceLinesAndTheLocalCircleArePreviews)
{
    AddCircleLine(40, 3);
    Options(1, 0, 0, 0, 1);
    Measures(0, 0, 1, 1);
    GPointDouble p;
    // Aims at the middle of the segment between vertices 10 and 11.
    const double a = 2 * kPi * 10.5 / 40;
    ASSERT_EQ(Click(GPointDouble(3 * std::cos(a), 3 * std::sin(a), 5), p), 0);
    // The circle through three points of the picked segment's end.
    ASSERT_NE(dlg->m_CirclePreview, nullptr);
    EXPECT_EQ(dlg->m_CirclePreview->m_Parent, doc.m_GroupTemp);
    EXPECT_EQ(dlg->m_CirclePreview->m_StipplePattern, 0xF18F);
    // The vertices lie exactly on the circle of radius 3, so three of them give that radius back,
    // however coarse the polyline is. The curvature is then 1 / 3.
    EXPECT_NEAR(dlg->m_CircleRadius, 3, 1e-6);
    const std::u16string circle = Detail(DlgPoint::BlocLocCir);
    // The centre is the origin only up to rounding, so its printed coordinates may carry a minus
    // sign. The comparison keeps to the parts of the text that are stable.
    EXPECT_EQ(circle.substr(0, 8), u"Center: ");
    EXPECT_NE(circle.find(u"Radius: 3.000000\r\nCurvature ( 1/R ): 0.333333"), std::u16string::npos);
    ASSERT_EQ(Click(GPointDouble(20, 0, 5), p), 0);  // a free point: the circle goes
    EXPECT_EQ(dlg->m_CirclePreview, nullptr);
    ASSERT_NE(dlg->m_DistLines[0], nullptr);
    EXPECT_EQ(dlg->m_DistLines[0]->m_ArrowCount, 1);
    const GMultiLine& toPrevious = *dlg->m_DistLines[0]->m_Entity;
    ASSERT_EQ(toPrevious.GetNumber(), 2u);
    // The line ends at the previous picked point, which may lie on the chord and not on the
    // circle. The two differ by at most 3 * (1 - cos(pi / 40)), about 0.009, so 0.05 is wide
    // enough.
    EXPECT_NEAR(toPrevious.GetElm(1)->x, 3 * std::cos(a), 0.05);
    // The dialog's previews leave with it.
    delete dlg;
    // dlg is a member of the fixture and must not go on pointing at the deleted dialog.
    dlg = nullptr;
    EXPECT_EQ(TempCount(), 0u);
}

TEST_F(PointMeasure, ASegmentThroughAPickedTriangleGivesTheirIntersection)
{
    // The triangle lies in the plane z = 0. At y = 1 it reaches from x = -2 to x = 2, so the point
    // (1, 1) is inside it.
    const double xyz[9] = {-5, -5, 0, 5, -5, 0, 0, 5, 0};
    long suppressed = 0;
    std::unique_ptr<TableSimpleOf<GPolyhedron>> built(GPolyhedron::ReadGlPoly(
        xyz, 1, 3, nullptr, 1, 1, false, static_cast<char*>(nullptr), suppressed, nullptr, 0.0f));
    ASSERT_EQ(built->m_Count, 1u);
    doc.CompInsert(new DPolyhedron(built->GetAt(0)), 0, doc.m_GroupMesh, 0);
    // The segment pierces the triangle at (1, 1, 0). From above it looks like a single point, so
    // one click near (1, 1) meets both objects.
    DMultiLine* post = AddPolyline({{1, 1, -2}, {1, 1, 2}});  // seen end-on along the view
    Options(0, 1, 0, 0, 1);
    dlg->m_Intersection = 1;
    GPointDouble p;
    GCompSel* pick = nullptr;
    ASSERT_EQ(Click(GPointDouble(1.01, 1, 5), p, &pick), 0);
    EXPECT_NEAR(p.x, 1, 1e-9);
    EXPECT_NEAR(p.y, 1, 1e-9);
    EXPECT_NEAR(p.z, 0, 1e-9);  // not the segment's end (1, 1, 2)
    // The intersection is a point of its own, so no picked component is handed back with it.
    EXPECT_EQ(pick, nullptr);
    EXPECT_TRUE(post->IsVisible(&view));
}

// --- Polyline and triangle modes through the scripted loop ---

class PointModes : public PointMeasure {
protected:
    // Adds to what is still waiting, so it may also be called while a mode is running. Status 0
    // supplies a point; 1, 2 and 4 stand for Escape, End and Backspace, and their point is left
    // empty.
    void Queue(std::initializer_list<std::pair<long, GPointDouble>> steps)
    {
        for (const auto& [status, point] : steps)
            loop.m_Steps.push_back({status, point});
    }
    // Runs a mode; the mode deletes the dialog.
    template <class Mode>
    void Run(Mode mode)
    {
        Options(0, 0, 0, 0, 1);  // free points on the view plane z = 0
        (dlg->*mode)();
        dlg = nullptr;
    }
    // Looks only at the direct children of the three groups, in this order, and returns the first
    // match or null. The temporary group is included, so shapes still being drawn are found too.
    DComp* Named(const std::u16string& name)
    {
        for (DGroup* g : {doc.m_GroupContour, doc.m_GroupMesh, doc.m_GroupTemp})
            for (unsigned long i = 0; i < g->m_Children.m_Count; ++i)
                if (g->m_Children.GetAt(i)->GetName().m_Wide == name)
                    return g->m_Children.GetAt(i);
        return nullptr;
    }
};

TEST_F(PointModes, AClickNearTheFirstPointClosesThePolyline)
{
    const unsigned long undo = doc.m_UndoStack.m_Count;
    // The fourth click is about 0.011 from the first point and closes the line instead of adding a
    // vertex there. The closed line is stored at once, so the Escape that follows only leaves the
    // mode.
    Queue({{0, {0, 0, 5}}, {0, {1, 0, 5}}, {0, {1, 1, 5}}, {0, {0.01, 0.005, 5}}, {1, {}}});
    Run(&DlgPoint::InputPolyline);
    auto* line = dynamic_cast<DMultiLine*>(Named(u"Polyline 1"));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->m_Entity->IsClosed());
    // Three distinct points plus the first one repeated at the end.
    EXPECT_EQ(line->m_Entity->GetNumber(), 4u);
    EXPECT_EQ(doc.m_UndoStack.m_Count, undo + 1);
    EXPECT_EQ(app.m_Ui.m_Beeps.back(), 0u);  // MB_OK
    EXPECT_EQ(TempCount(), 0u);
    // The mode runs as a command of the document; the entry must be gone once it ends, or
    // deletions would stay blocked.
    EXPECT_EQ(doc.m_RunningCmds.m_Count, 0u);
}

TEST_F(PointModes, BackspaceWalksBackToTheFirstPointThenCancels)
{
    const unsigned long undo = doc.m_UndoStack.m_Count;
    // Three points and three Backspaces: the first two shorten the line and the third cancels it,
    // so nothing is left to store when Escape comes.
    Queue({{0, {0, 0, 5}}, {0, {1, 0, 5}}, {0, {1, 1, 5}}, {4, {}}, {4, {}}, {4, {}}, {1, {}}});
    Run(&DlgPoint::InputPolyline);
    EXPECT_EQ(doc.m_UndoStack.m_Count, undo);
    EXPECT_EQ(TempCount(), 0u);
    EXPECT_EQ(doc.m_GroupContour->m_Children.m_Count, 0u);
}

TEST_F(PointModes, EndingAfterOnePointMakesAPointAndEndCommitsAPolyline)
{
    // End finishes the current shape but not the mode: one point becomes "Point 1", and the next
    // two clicks start a new line that the second End stores with 2 vertices. Escape then leaves.
    Queue({{0, {0, 0, 5}}, {2, {}}, {0, {3, 0, 5}}, {0, {3, 2, 5}}, {2, {}}, {1, {}}});
    Run(&DlgPoint::InputPolyline);
    EXPECT_NE(Named(u"Point 1"), nullptr);
    auto* line = dynamic_cast<DMultiLine*>(Named(u"Polyline 1"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->m_Entity->GetNumber(), 2u);
}

TEST_F(PointModes, TrianglesBecomeASetThatEndCommitsAsOneStep)
{
    const unsigned long undo = doc.m_UndoStack.m_Count;
    Queue({{0, {0, 0, 5}}, {0, {1, 0, 5}}, {0, {0, 1, 5}}});
    // Runs during the scripted loop. When the first three points are used up and a "Triangle"
    // exists, it supplies the second triangle and End. With two triangles the shape is called "Set
    // of triangles", so the condition does not hold again and the steps are queued once.
    loop.m_OnCall = [this] {
        // After the first triangle: in "Temporary objects", named "Triangle".
        if (loop.m_Steps.empty() && Named(u"Triangle"))
            Queue({{0, {2, 0, 5}}, {0, {3, 0, 5}}, {0, {2, 1, 5}}, {2, {}}});
    };
    Run(&DlgPoint::InputTriangle);
    loop.m_OnCall = nullptr;
    auto* mesh = dynamic_cast<DPolyhedron*>(Named(u"Set of triangles"));
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->m_Entity->m_Triangles.GetCount(), 2u);
    // While being drawn the shape sits in the temporary group; End moves it out, and both
    // triangles together cost one undo record.
    EXPECT_NE(mesh->m_Parent, doc.m_GroupTemp);
    EXPECT_EQ(doc.m_UndoStack.m_Count, undo + 1);
    EXPECT_EQ(TempCount(), 0u);
}

TEST_F(PointModes, EscapeDiscardsTheTrianglesAndBackspaceTakesTheLastBack)
{
    const unsigned long undo = doc.m_UndoStack.m_Count;
    // Six points make two triangles, Backspace takes the second away, and Escape drops the rest.
    Queue({{0, {0, 0, 5}}, {0, {1, 0, 5}}, {0, {0, 1, 5}}, {0, {2, 0, 5}}, {0, {3, 0, 5}}, {0, {2, 1, 5}},
           {4, {}}, {1, {}}});
    DPolyhedron* seen = nullptr;
    unsigned long triangles = 0;
    loop.m_OnCall = [&] {
        // One step left means that Escape is still waiting, so this is the moment to look. After
        // the mode returns the shape no longer exists and could not be counted.
        if (loop.m_Steps.size() == 1) {  // before Escape, after Backspace
            seen = dynamic_cast<DPolyhedron*>(Named(u"Set of triangles"));
            triangles = seen ? seen->m_Entity->m_Triangles.GetCount() : 0;
        }
    };
    Run(&DlgPoint::InputTriangle);
    // The callback refers to the locals seen and triangles, while loop belongs to the fixture and
    // outlives them.
    loop.m_OnCall = nullptr;
    // The object keeps the name "Set of triangles" even with a single triangle left, which is why
    // it is looked up by that name.
    EXPECT_EQ(triangles, 1u);
    EXPECT_EQ(doc.m_UndoStack.m_Count, undo);
    EXPECT_EQ(TempCount(), 0u);
    EXPECT_EQ(doc.m_GroupMesh->m_Children.m_Count, 0u);
}

// --- The measurement panel on a surface in memory ---

class PointPanel : public PointMeasure {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because it provides the dlg that receives the panel.
        PointMeasure::SetUp();
        surface = new DlgPointSurfaceMemory(330, 150);
        // The panel owns the surface. The fixture's plain pointer is only for looking at it and
        // clicking, and is valid as long as the panel is.
        dlg->m_Panel = new DlgPointTxt(std::unique_ptr<DlgPointSurface>(surface));
    }
    // Fills the report by hand, without any picking. The eight kinds repeat after the eighth
    // block, so 12 blocks use the first four twice, while the titles stay distinct (A to L).
    void Report(int blocks)
    {
        static const int kinds[] = {DlgPoint::BlocCoor,   DlgPoint::BlocAngPlane, DlgPoint::BlocDistPtPl,
                                    DlgPoint::BlocPlPl,   DlgPoint::BlocAngSeg,   DlgPoint::BlocSegSeg,
                                    DlgPoint::BlocSegPl,  DlgPoint::BlocDistPtSeg};
        dlg->m_Report.clear();
        for (int i = 0; i < blocks; ++i)
            dlg->m_Report.push_back({kinds[i % 8], u"TITLE " + std::u16string(1, u'A' + i),
                                     u"line one of the detail\r\nline two\r\nline three"});
        // The panel lays its blocks out anew from the report, so a block pointer should be fetched
        // again with Block after each call.
        dlg->m_Panel->ShowReport(*dlg);
    }
    // Walks the linked list from its head; an index past the end gives null.
    DlgPointBloc* Block(int i)
    {
        DlgPointBloc* b = dlg->m_Panel->m_FirstBlock;
        while (b && i-- > 0)
            b = b->m_Next;
        return b;
    }
    DlgPointSurfaceMemory* surface = nullptr;
};

TEST_F(PointPanel, BlocksTakeIdsFrom10000AndCollapsingMovesTheOthersUp)
{
    Report(3);
    DlgPointBloc* first = Block(0);
    EXPECT_EQ(first->m_ButtonId, 10001);
    EXPECT_EQ(first->m_TitleId, 10002);
    // A block numbers its controls in one run, with the detail last, and the next block continues
    // directly after it. Two blocks can therefore never answer to the same id.
    EXPECT_EQ(first->GetLastId(), first->m_DetailId);
    EXPECT_EQ(Block(1)->m_ButtonId, first->GetLastId() + 1);
    // Blocks open collapsed ("m_Expand" 1 by default).
    EXPECT_EQ(surface->GetText(first->m_ButtonId), u"+");
    const int secondTop = surface->GetRect(Block(1)->m_ButtonId).y;
    const int thirdTop = surface->GetRect(Block(2)->m_ButtonId).y;
    surface->Click(first->m_ButtonId);
    EXPECT_EQ(surface->GetText(first->m_ButtonId), u"-");
    // The space between the bottom of the title and the bottom of the block, which exists only
    // while the detail is shown. Every later block has to move by exactly this amount.
    const int grown = first->GetBottom() - surface->GetRect(first->m_TitleId).Bottom();
    EXPECT_GT(grown, 0);
    EXPECT_EQ(surface->GetRect(Block(1)->m_ButtonId).y, secondTop + grown);
    EXPECT_EQ(surface->GetRect(Block(2)->m_ButtonId).y, thirdTop + grown);
    // Collapsing moves every later block up by exactly the detail area.
    surface->Click(first->m_ButtonId);
    EXPECT_EQ(surface->GetRect(Block(1)->m_ButtonId).y, secondTop);
    EXPECT_EQ(surface->GetRect(Block(2)->m_ButtonId).y, thirdTop);
}

TEST_F(PointPanel, ABlockClassLeftExpandedOpensExpanded)
{
    Report(2);
    // Block 1 is of the second kind in Report's list. The expanded state is remembered for its
    // class, so the rebuilt report opens it expanded while block 0, of another class, stays
    // collapsed.
    surface->Click(Block(1)->m_ButtonId);  // the plane direction block, expanded
    Report(2);
    EXPECT_TRUE(surface->IsShown(Block(1)->m_DetailId));
    EXPECT_FALSE(surface->IsShown(Block(0)->m_DetailId));
    // This class has a comment besides the detail, and the two appear together.
    EXPECT_TRUE(surface->IsShown(dynamic_cast<DlgPointBlocExt*>(Block(1))->m_CommentId));
}

TEST_F(PointPanel, OverflowShowsTheScrollBarAndLaysTheBlocksOutNarrower)
{
    Report(2);
    EXPECT_EQ(dlg->m_Panel->m_Range, 0);
    // The width without a scroll bar, the reference for both the narrow layout and the return to
    // full width.
    const int wide = surface->GetRect(Block(0)->m_TitleId).width;
    Report(12);
    // Even collapsed, twelve blocks are taller than the surface of 150, so there is something to
    // scroll.
    EXPECT_GT(dlg->m_Panel->m_Range, 0);
    EXPECT_EQ(surface->GetRect(Block(0)->m_TitleId).width, wide - DlgPointSurfaceMemory::ScrollBarWidth);
    // Scrolling moves the blocks; the range bounds it.
    const int top = surface->GetRect(Block(0)->m_ButtonId).y;
    dlg->m_Panel->OnVScroll(DlgPointTxt::LineDown, 0);
    // The offset is zero or negative: scrolling down one line moves the blocks up by LineStep.
    EXPECT_EQ(surface->GetRect(Block(0)->m_ButtonId).y, top - DlgPointTxt::LineStep);
    dlg->m_Panel->OnVScroll(DlgPointTxt::Bottom, 0);
    // The bottom is reached at minus the range, and a thumb position far beyond it is cut back to
    // the same value.
    EXPECT_EQ(dlg->m_Panel->m_ScrollOffset, -dlg->m_Panel->m_Range);
    dlg->m_Panel->OnVScroll(DlgPointTxt::Thumb, 1000000);
    EXPECT_EQ(dlg->m_Panel->m_ScrollOffset, -dlg->m_Panel->m_Range);
    // Back to a short report: no bar, full width again.
    Report(1);
    EXPECT_EQ(dlg->m_Panel->m_Range, 0);
    EXPECT_EQ(surface->GetRect(Block(0)->m_TitleId).width, wide);
}

TEST_F(PointPanel, SwitchesShowAndHideThePreviews)
{
    // No distance lines: the distance block has no switch.
    dlg->m_Report = {{DlgPoint::BlocDistPtPt, u"POINT-POINT Distance", u"Distance: 1.000000"}};
    dlg->m_Panel->ShowReport(*dlg);
    auto* distance = dynamic_cast<DlgPointBlocSwitch*>(Block(0));
    ASSERT_NE(distance, nullptr);
    // An id of 0 means that the block was made without a switch, as there is no preview it could
    // show or hide.
    EXPECT_EQ(distance->m_SwitchId, 0);
    EXPECT_TRUE(surface->IsShown(distance->m_DetailId));  // opens expanded on first use
    // With a circle preview, "Show circle" hides and shows it.
    AddCircleLine(40, 3);
    Options(1, 0, 0, 0, 1);
    Measures(0, 0, 0, 1);
    GPointDouble p;
    const double a = 2 * kPi * 10.5 / 40;
    ASSERT_EQ(Click(GPointDouble(3 * std::cos(a), 3 * std::sin(a), 5), p), 0);
    DlgPointBloc* b = Block(0);
    // The click also reports the point's coordinates, so the circle's block need not be the first
    // one. The search stops at the first block with a switch.
    while (b && !dynamic_cast<DlgPointBlocSwitch*>(b))
        b = b->m_Next;
    auto* circle = dynamic_cast<DlgPointBlocSwitch*>(b);
    ASSERT_NE(circle, nullptr);
    ASSERT_NE(circle->m_SwitchId, 0);
    EXPECT_EQ(surface->GetText(circle->m_LabelId), u"Show circle");
    // "m_ShowBut" 0 by default: the preview is hidden until switched on.
    EXPECT_FALSE(dlg->m_CirclePreview->IsVisible(&view));
    // The switch acts on the preview object in the document and not on the report, so visibility
    // is checked against the view. A second click brings back the hidden state.
    surface->Click(circle->m_SwitchId);
    EXPECT_TRUE(dlg->m_CirclePreview->IsVisible(&view));
    surface->Click(circle->m_SwitchId);
    EXPECT_FALSE(dlg->m_CirclePreview->IsVisible(&view));
}

}  // namespace
