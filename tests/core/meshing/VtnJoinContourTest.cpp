// Junction surfaces between two contours: alignment, roles of the tangency
// word, the point counts, and a sound tube between two circles.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/mesh/GPolyhedron.h"
#include "core/meshing/VtnJoinContour.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex1.h"
#include "tests/core/meshing/LoftTestLines.h"

namespace {

using lofttest::Circle;

// Distance in plan only: the contours compared lie at different heights, so z has to be left out.
double DistXY(const GPointDouble& a, const GPointDouble& b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

TEST(VtnJoinContour, ClosedContoursAreAlignedToMatchingStartsAndDirection)
{
    GMultiLine a = Circle(24, 5.0, 0.0);
    // The start is shifted by 7 whole steps of 15 degrees, so the vertices of both circles can
    // still lie exactly above each other once the starts are matched.
    GMultiLine b = Circle(24, 5.0, 4.0, 2.0 * M_PI * 7 / 24, true);
    GMultiLine* contours[2] = {&a, &b};
    VtnJoinContour join(contours, nullptr, 0, 1.0f, -1, 0);
    const GMultiLine& w0 = join.GetWorkContour(0);
    const GMultiLine& w1 = join.GetWorkContour(1);
    EXPECT_LT(DistXY(*w0.GetElm(0), *w1.GetElm(0)), 1e-9);
    // Equal first vertices alone would also be found with opposite directions; the second vertices
    // agree only if both contours run the same way round.
    EXPECT_LT(DistXY(*w0.GetElm(1), *w1.GetElm(1)), 1e-9);
    EXPECT_GE(join.GetPointsOnCurve(), 4);
    // Word 0: the junction is the loft of the aligned contours.
    std::unique_ptr<GPolyhedron> junction(join.GetJunction());
    // The loft is made from the work contours, not from a and b, so that both meshes start from
    // the same vertex order and can be compared vertex by vertex.
    std::unique_ptr<GPolyhedron> loft(GPolyhedron::Mesh2Contours(w0, w1, nullptr, nullptr, -1));
    ASSERT_TRUE(junction && loft);
    ASSERT_EQ(junction->m_Triangles.GetCount(), loft->m_Triangles.GetCount());
    for (unsigned long i = 0; i < loft->m_Vertices.GetCount(); ++i)
        EXPECT_EQ(*junction->m_Vertices.GetAt(i), *loft->m_Vertices.GetAt(i));
}

TEST(VtnJoinContour, OpenContoursHeadToTailReverseTheSecond)
{
    GMultiLine a, b;
    for (int i = 0; i < 6; ++i) {
        // a starts at x = 0 and b at x = 5, so as given the two starts are 5 apart in plan. After
        // alignment they must lie above each other.
        a.InsertLast(GPointDouble(i, 0, 0), -1.0f);
        b.InsertLast(GPointDouble(5 - i, 0, 3), -1.0f);
    }
    GMultiLine* contours[2] = {&a, &b};
    VtnJoinContour join(contours, nullptr, 0, 1.0f, -1, 0);
    EXPECT_LT(DistXY(*join.GetWorkContour(0).GetElm(0), *join.GetWorkContour(1).GetElm(0)), 1e-9);
}

TEST(VtnJoinContour, TangencyRolesFollowTheContourGivenFirst)
{
    GMultiLine a = Circle(16, 5.0, 0.0), b = Circle(16, 3.0, 4.0);
    GMultiLine* contours[2] = {&a, &b};
    VtnJoinContour join(contours, nullptr, VtnJoinContour::TangentSurfaceSecond, 1.0f, -1, 0);
    // Only the second contour has a tangency condition, so it takes the first role. Conditions and
    // work contours are indexed by role, not by the order given: index 0 is now b.
    EXPECT_TRUE(join.IsSwapped());
    EXPECT_EQ(join.GetCondition(0), 1);
    EXPECT_EQ(join.GetCondition(1), 0);
    EXPECT_NEAR(join.GetWorkContour(0).GetElm(0)->z, 4.0, 1e-12);  // b plays first
    // The word can be changed on a finished object. The roles are worked out again from the
    // contours as given, so the earlier swap is undone.
    join.SetTangencyCondition(VtnJoinContour::TangentSurfaceFirst);
    EXPECT_FALSE(join.IsSwapped());
    EXPECT_EQ(join.GetCondition(0), 1);
    EXPECT_NEAR(join.GetWorkContour(0).GetElm(0)->z, 0.0, 1e-12);
    // Several bits of one contour: the lowest value wins.
    join.SetTangencyCondition(VtnJoinContour::PerpendicularFirst | VtnJoinContour::PlaneInsideFirst);
    EXPECT_EQ(join.GetCondition(0), 2);
}

TEST(VtnJoinContour, PointsOnCurveAreAtLeastFour)
{
    GMultiLine a = Circle(16, 5.0, 0.0), b = Circle(16, 5.0, 4.0);
    GMultiLine* contours[2] = {&a, &b};
    VtnJoinContour join(contours, nullptr, 0, 1.0f, -1, 2);
    // The 2 asked for in the constructor is raised to the minimum of 4.
    EXPECT_EQ(join.GetPointsOnCurve(), 4);
    join.SetNumberPointOnCurve(0);
    // For 0 only the lower bound is checked, since the number is then not the caller's choice.
    EXPECT_GE(join.GetPointsOnCurve(), 4);
    join.SetNumberPointOnCurve(12);
    EXPECT_EQ(join.GetPointsOnCurve(), 12);
}

TEST(VtnJoinContour, PerpendicularJunctionOfTwoCirclesIsASoundTube)
{
    // b is turned by 0.3 radians, about one and a half vertex steps of 0.196, so no rotation of
    // the start makes the vertices coincide.
    GMultiLine a = Circle(32, 5.0, 0.0), b = Circle(32, 5.0, 6.0, 0.3);
    GMultiLine* contours[2] = {&a, &b};
    const unsigned long word = VtnJoinContour::PerpendicularFirst | VtnJoinContour::PerpendicularSecond;
    std::unique_ptr<GPolyhedron> tube(GPolyhedron::JoinContours(contours, nullptr, word, 1.0f, -1, 8));
    ASSERT_TRUE(tube);
    char text[GPolyhedron::BadIntegrityTextSize] = {};
    EXPECT_EQ(tube->BadIntegrity(nullptr, text, nullptr, 0), 0) << text;
    std::unique_ptr<TableSimpleOf<GMultiLine>> borders(tube->ContourPolyhedron());
    ASSERT_TRUE(borders);
    // A tube has two open ends. One border or none would mean an end was closed, more would mean a
    // hole or a split in the wall.
    ASSERT_EQ(borders->m_Count, 2u);
    // The borders are the two contours: every border point lies on one of
    // the circles.
    for (unsigned long i = 0; i < borders->m_Count; ++i) {
        const GMultiLine& line = *borders->GetAt(i);
        for (unsigned long k = 0; k < line.GetNumber(); ++k) {
            const GPointDouble& p = *line.GetElm(k);
            EXPECT_TRUE(std::fabs(p.z) < 1e-6 || std::fabs(p.z - 6.0) < 1e-6) << p.z;
        }
        // The lines are deleted one by one here, while the unique_ptr looks after the table
        // object. The reference above must not be used past this point.
        delete borders->GetAt(i);
    }
}

TEST(VtnJoinContour, FailedLoftGivesNoJunction)
{
    // A repeated point has no direction: the loft to the contour fails, and
    // no mesh (neither an unset one nor an earlier one) comes back.
    GMultiLine a;
    for (int i = 0; i < 16; ++i) {
        const double t = 2.0 * M_PI * i / 16;
        a.InsertLast(GPointDouble(5 * std::cos(t), 5 * std::sin(t), 0.0), -1.0f);
        // After vertex 3 the same point is stored again, which leaves a segment of length zero
        // between elements 3 and 4.
        if (i == 3)
            a.InsertLast(GPointDouble(5 * std::cos(t), 5 * std::sin(t), 0.0), -1.0f);
    }
    a.Close();
    GMultiLine b = Circle(16, 5.0, 6.0);
    GMultiLine* contours[2] = {&a, &b};
    const unsigned long word = VtnJoinContour::PerpendicularFirst | VtnJoinContour::PerpendicularSecond;
    VtnJoinContour join(contours, nullptr, word, 1.0f, -1, 6);
    // Asked twice on purpose: the first failure must leave nothing behind that the second call
    // could return.
    EXPECT_EQ(join.GetJunction(), nullptr);
    EXPECT_EQ(join.GetJunction(), nullptr);
    // The static form must pass the same failure on as a null pointer.
    EXPECT_EQ(GPolyhedron::JoinContours(contours, nullptr, word, 1.0f, -1, 6), nullptr);
}
