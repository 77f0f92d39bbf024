// The convex hull on documents built in memory: aligned points refused, a
// flat polyline's hull without dialog and hidden in one undo step, a 3D
// cloud through the dialog, and a random planar cloud against CGAL's hull.
#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/convex_hull_2.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "app/commands/sections/DlgConvexContour.h"
#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DCloud.h"
#include "scene/components/DMultiLine.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"

namespace sections_test {
namespace {

using D = ::DlgConvexContour;

class DlgConvexContour : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
    }
    DMultiLine* Line(std::initializer_list<GPointDouble> points, bool closed = false)
    {
        auto* line = new GMultiLine();
        for (const GPointDouble& p : points)
            line->InsertLast(p, -1.0f);
        if (closed)
            line->Close();
        auto* comp = new DMultiLine(line);
        comp->SetName(u"square");
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupContour, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    }
    DCloud* Cloud(const std::vector<GPointDouble>& points)
    {
        auto* cloud = new GCloud(0);
        for (const GPointDouble& p : points)
            cloud->AddPointInMemory(GPointSimple(p));
        auto* comp = new DCloud(cloud);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupCloud, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    }
    DCompTree m_Doc;
};

}  // namespace

TEST_F(DlgConvexContour, AlignedPointsAreRefused)
{
    Line({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    Script().AnswerMessageBox(IDOK, "the points are probably aligned");
    EXPECT_EQ(D::Command(m_Doc), nullptr);
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 1u);
}

// A flat closed polyline (with a dent) skips the dialog: the hull lies in its
// plane, is named after it, the polyline is hidden in the same step and the
// perimeter is shown; one undo shows it again and removes the hull.
TEST_F(DlgConvexContour, FlatPolylineGivesItsHullWithoutDialogInOneStep)
{
    DMultiLine* square = Line({{0, 0, 5}, {4, 0, 5}, {4, 4, 5}, {2, 1, 5}, {0, 4, 5}}, true);
    Script().AnswerMessageBox(IDOK, "The perimeter is: 16.000000");
    DMultiLine* hull = D::Command(m_Doc);
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->GetName().ToUtf8(), "Convex Contour square");
    std::set<std::pair<double, double>> corners;
    for (unsigned long i = 0; i < hull->m_Entity->GetNumber(); ++i) {
        const GVertex& v = *hull->m_Entity->GetVertex(i);
        EXPECT_NEAR(v.z, 5.0, 1e-9);
        corners.insert({std::round(v.x * 1e6) / 1e6, std::round(v.y * 1e6) / 1e6});
    }
    EXPECT_EQ(corners, (std::set<std::pair<double, double>>{{0, 0}, {4, 0}, {4, 4}, {0, 4}}));
    EXPECT_FALSE(square->IsVisible(nullptr));
    m_Doc.Undo(false);
    EXPECT_TRUE(square->IsVisible(nullptr));
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 1u);
}

// A 3D cloud asks for the direction: along Z as a 3D contour the outline
// follows the points in depth; the cloud stays visible; Cancel inserts nothing.
TEST_F(DlgConvexContour, CloudInDepthAsksAndThe3DContourFollowsThePoints)
{
    DCloud* cloud = Cloud({{0, 0, 0}, {10, 0, 3}, {10, 10, 6}, {0, 10, 2}, {5, 5, 9}});
    Script().RunDialog(
        [](VtnDialogDriver& d) {
            d.Click(D::IDC_DIR_PLANE);  // every choice can be taken
            d.Click(IDCANCEL);
        },
        D::IDD);
    EXPECT_EQ(D::Command(m_Doc), nullptr);
    Script().RunDialog(
        [](VtnDialogDriver& d) {
            d.Click(D::IDC_DIR_Z);
            d.Click(D::IDC_3D);
            d.Click(IDOK);
        },
        D::IDD);
    Script().AnswerMessageBox(IDOK, "The perimeter is");
    DMultiLine* hull = D::Command(m_Doc);
    ASSERT_NE(hull, nullptr);
    std::set<double> depths;
    for (unsigned long i = 0; i < hull->m_Entity->GetNumber(); ++i)
        depths.insert(hull->m_Entity->GetVertex(i)->z);
    EXPECT_EQ(depths, (std::set<double>{0, 3, 6, 2}));
    EXPECT_TRUE(cloud->IsVisible(nullptr));
}

// A random planar cloud: the hull's vertices are those CGAL's planar hull
// finds.
TEST_F(DlgConvexContour, RandomPlanarCloudHasTheReferenceHullVertices)
{
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> u(-50.0, 50.0);
    std::vector<GPointDouble> points;
    std::vector<K::Point_2> reference;
    for (int i = 0; i < 500; ++i) {
        const double x = u(random), y = u(random);
        points.emplace_back(x, y, 1.5);
        reference.emplace_back(x, y);
    }
    Cloud(points);
    std::vector<K::Point_2> hull2;
    CGAL::convex_hull_2(reference.begin(), reference.end(), std::back_inserter(hull2));
    Script().AnswerMessageBox(IDOK, "The perimeter is");
    DMultiLine* hull = D::Command(m_Doc);
    ASSERT_NE(hull, nullptr);
    // The cloud keeps its points in single precision: each hull vertex
    // matches one reference vertex within that.
    ASSERT_EQ(hull->m_Entity->GetNumber() - (hull->m_Entity->IsClosed() ? 1 : 0), hull2.size());
    for (const K::Point_2& p : hull2) {
        bool found = false;
        for (unsigned long i = 0; i < hull->m_Entity->GetNumber() && !found; ++i) {
            const GVertex& v = *hull->m_Entity->GetVertex(i);
            found = std::fabs(v.x - p.x()) < 1e-4 && std::fabs(v.y - p.y()) < 1e-4;
        }
        EXPECT_TRUE(found) << p.x() << " " << p.y();
    }
}

}  // namespace sections_test
