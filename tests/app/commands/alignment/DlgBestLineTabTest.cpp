// The line page of "Best shape": FitLine's modes and rejection as a table of
// cases, the limit of the rejection (all but two points), the initial point
// on show, the result through the host and its label rows.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/commands/alignment/DlgBestLineTab.h"
#include "app/commands/alignment/DlgBestShape.h"
#include "core/cloud/GCloud.h"
#include "core/polyline/GMultiLine.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/DlgGenericLabel.h"
#include "scene/annotation/LabelInfo.h"
#include "scene/components/DMultiLine.h"
#include "tests/app/commands/alignment/BestShapeTestDocument.h"

namespace alignment_test {
namespace {

using L = ::DlgBestLineTab;

// An empty list gives a line without vertices, which the "no point" case below passes to FitLine.
GMultiLine Points(const std::vector<GPointDouble>& points)
{
    GMultiLine line;
    for (const GPointDouble& p : points)
        line.InsertLast(p, 0.0f);
    return line;
}

// Each test starts with the dialog open on three selected points along X, whose centroid is (1, 0,
// 0); the expected numbers further down come from these points.
class DlgBestLineTab : public BestShapeDocument {
protected:
    void SetUp() override
    {
        BestShapeDocument::SetUp();
        AddCloud(u"Seed", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
        m_Dlg = DlgBestShape::Start(m_Doc);
        // A fatal failure here makes the framework skip the test body, so no test runs with a null
        // dialog or page.
        ASSERT_TRUE(m_Dlg);
        m_Page = m_Dlg->LinePage();
    }
    void TearDown() override
    {
        // The dialog works on m_Doc, so it must go before the base class tears the document down.
        m_Dlg.reset();
        BestShapeDocument::TearDown();
    }
    std::unique_ptr<DlgBestShape> m_Dlg;
    // Borrowed from m_Dlg; it is stale once m_Dlg is reset or replaced.
    L* m_Page = nullptr;
};

TEST_F(DlgBestLineTab, FitLineCases)
{
    // A status other than 0 ends the checks of a case, so its remaining fields are placeholders. A
    // negative rms means the value is not compared, and equal p1 and p2 mean the ends are not
    // compared.
    struct Case {
        const char* name;
        std::vector<GPointDouble> points;
        int mode;
        unsigned long reject;
        GPointDouble force, tangent;
        long status;
        GPointDouble p1, p2;  // either order
        double rms;
        unsigned long rejected;
    };
    // With both forced, the line is the X axis: the points project to x = -1, 3 and 1, giving the
    // ends -1 and 3, and (1, 0, 5), at distance 5, is the one rejected. With only the point
    // forced, the line starts at that point (0, 0, 0) although it is not in the list. In the last
    // case 10 rejections are asked of 4 points, and 4 - 2 = 2 are made.
    const Case cases[] = {
        {"two points", {{0, 0, 0}, {3, 4, 0}}, L::ModeFree, 0, {}, {}, 0, {0, 0, 0}, {3, 4, 0}, 0.0, 0},
        {"collinear along Y", {{1, 0, 2}, {1, 3, 2}, {1, 1, 2}, {1, 7, 2}}, L::ModeFree, 0, {}, {}, 0,
         {1, 0, 2}, {1, 7, 2}, 0.0, 0},
        {"identical", {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}}, L::ModeFree, 0, {}, {}, 2, {}, {}, 0.0, 0},
        {"one point", {{2, 2, 2}}, L::ModeFree, 0, {}, {}, 2, {}, {}, 0.0, 0},
        {"no point", {}, L::ModeFree, 0, {}, {}, 1, {}, {}, 0.0, 0},
        {"both forced, clipped to the box", {{-1, 1, 0}, {3, -1, 0}, {1, 0, 5}}, L::ModeBoth, 1, {0, 0, 0},
         {1, 0, 0}, 0, {-1, 0, 0}, {3, 0, 0}, -1.0, 1},
        {"null tangent forced", {{0, 0, 0}, {1, 0, 0}}, L::ModeTangent, 0, {}, {0, 0, 0}, 2, {}, {}, 0.0, 0},
        {"point forced", {{1, 1, 0}, {2, 2, 0}, {3, 3, 0}}, L::ModePoint, 0, {0, 0, 0}, {}, 0, {0, 0, 0},
         {3, 3, 0}, 0.0, 0},
        // Asked for more than all but two: two points stay.
        {"rejection limited", {{0, 0, 0}, {1, 0, 0}, {2, 0.5, 0}, {3, 0, 0}}, L::ModeFree, 10, {}, {}, 0, {}, {},
         -1.0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // FitLine takes the forced point and tangent from the page, not from its arguments, so
        // they are set for every case or the previous case's values would leak in.
        m_Page->m_PointX = c.force.x;
        m_Page->m_PointY = c.force.y;
        m_Page->m_PointZ = c.force.z;
        m_Page->m_TangentX = c.tangent.x;
        m_Page->m_TangentY = c.tangent.y;
        m_Page->m_TangentZ = c.tangent.z;
        GCloud rejected, kept;
        GPointDouble p1, p2;
        // Starting at -1 keeps an rms that was never written from passing as the expected 0.
        float worst = -1, rms = -1;
        const long status = m_Page->FitLine(c.reject, c.mode, Points(c.points), p1, p2, &rejected, &kept, worst, rms);
        ASSERT_EQ(status, c.status);
        if (status != 0)
            continue;
        EXPECT_EQ(rejected.GetNumber(), c.rejected);
        // Each input point ends up in exactly one of the two clouds by count: none is lost or
        // duplicated.
        EXPECT_EQ(kept.GetNumber() + rejected.GetNumber(), c.points.size());
        if (c.rms >= 0.0) {
            EXPECT_NEAR(rms, c.rms, 1e-6);
        }
        if (c.p1 == c.p2)
            continue;
        // A fitted line may run either way, so the ends are compared crosswise when p1 is not the
        // expected first end.
        const bool direct = GVector3(p1, c.p1).Norm() < 1e-6;
        ExpectNear(direct ? p1 : p2, c.p1, 1e-6);
        ExpectNear(direct ? p2 : p1, c.p2, 1e-6);
    }
}

TEST_F(DlgBestLineTab, ARejectedPointCarriesItsDistanceAndIsTheWorst)
{
    GCloud rejected, kept;
    GPointDouble p1, p2;
    float worst = 0, rms = 0;
    // Five points on the X axis and one 2 above it; a single rejection has to pick the last.
    const std::vector<GPointDouble> points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {2.5, 2, 0}};
    ASSERT_EQ(m_Page->FitLine(1, L::ModeFree, Points(points), p1, p2, &rejected, &kept, worst, rms), 0);
    ASSERT_EQ(rejected.GetNumber(), 1u);
    const GPointDoubleCol out = rejected.GetPoint(0);
    EXPECT_NEAR(out.x, 2.5, 1e-6);
    EXPECT_NEAR(out.y, 2.0, 1e-6);
    // The distance travels in the color value of the point, as a float.
    EXPECT_FLOAT_EQ(out.color.GetValueF(), worst);
    EXPECT_GT(worst, 1.0f);
    EXPECT_EQ(kept.GetNumber(), 5u);
    // The kept points are measured to the line of the pass that left the
    // outlier out: they lie near it, not on it.
    EXPECT_LT(kept.GetPoint(0).color.GetValueF(), worst);
}

TEST_F(DlgBestLineTab, ShowingWithAForcedZeroPointTakesTheCentroid)
{
    VtnDialogDriver host(*m_Dlg);
    VtnDialogDriver page(*m_Page);
    host.SelectTab(DlgBestShape::IDC_TAB, DlgBestShape::PageLine);
    page.Click(L::IDC_FORCE_POINT);
    page.SetText(L::IDC_POINT_X, "0").SetText(L::IDC_POINT_Y, "0");
    // Sets the members directly, so that all three coordinates are zero when the page is shown
    // again.
    m_Page->m_PointX = m_Page->m_PointY = m_Page->m_PointZ = 0.0;
    // Leaving the page and coming back triggers the showing under test.
    host.SelectTab(DlgBestShape::IDC_TAB, DlgBestShape::PagePlane);
    host.SelectTab(DlgBestShape::IDC_TAB, DlgBestShape::PageLine);
    // The centroid of the seed points: (0 + 1 + 2) / 3 = 1.
    EXPECT_DOUBLE_EQ(m_Page->m_PointX, 1.0);
    EXPECT_EQ(page.Text(L::IDC_POINT_X), "1");
    // No compensation on this page.
    EXPECT_FALSE(host.Enabled(DlgBestShape::IDC_COMPENSATE));
    // The compensation is disabled per page, so moving to the cylinder page must enable it again.
    host.SelectTab(DlgBestShape::IDC_TAB, DlgBestShape::PageCylinder);
    EXPECT_TRUE(host.Enabled(DlgBestShape::IDC_COMPENSATE));
    host.Click(IDCANCEL);
}

TEST_F(DlgBestLineTab, TheResultAndItsLabelRows)
{
    VtnDialogDriver host(*m_Dlg);
    // Compensation left on by another page changes nothing here.
    host.SetCheck(DlgBestShape::IDC_COMPENSATE, 1).SetText(DlgBestShape::IDC_PROBE_RADIUS, "1");
    host.SelectTab(DlgBestShape::IDC_TAB, DlgBestShape::PageLine);
    ASSERT_EQ(m_Dlg->m_Results.size(), 1u);
    EXPECT_EQ(m_Dlg->m_Results[0]->GetName().ToUtf8().rfind("Best Line", 0), 0u);
    EXPECT_EQ(m_Dlg->m_StatusText.rfind("Calculation with 3 points", 0), 0u);
    DlgGenericLabel label(GPointDouble(), LABELTYPE_DEFAULT, &m_Doc, nullptr);
    m_Page->AddLabelInfo(&label, 0);
    ASSERT_EQ(label.m_Infos.m_Count, 6u);
    const LabelInfoType kinds[6] = {LABELINFO_NX, LABELINFO_NY, LABELINFO_NZ, LABELINFO_X, LABELINFO_Y, LABELINFO_Z};
    // The first three rows are the vector between the ends, not normalized: from 0 to 2 its length
    // is 2. The other three are the middle point (1, 0, 0).
    const double values[6] = {2, 0, 0, 1, 0, 0};
    const auto& r = m_Page->Records().at(0);
    // The vector's sign follows the order of the ends, which the fit leaves open; only its X row
    // is nonzero and needs the sign.
    const double sign = r.p2.x > r.p1.x ? 1.0 : -1.0;
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(label.m_Infos.GetAt(k)->m_Type, kinds[k]);
        EXPECT_NEAR(label.m_Infos.GetAt(k)->m_Meas, k == 0 ? sign * values[k] : values[k], 1e-9) << k;
    }
    host.Click(IDCANCEL);
}

TEST_F(DlgBestLineTab, IdenticalPointsGiveTheLinePageFailure)
{
    // Closes the dialog opened by SetUp before its selection is replaced.
    m_Dlg.reset();
    m_Doc.SelectionClear();
    AddCloud(u"Same", {{1, 1, 1}, {1, 1, 1}});
    // Queued before Start, because the first calculation, and so its message box, runs while the
    // dialog opens.
    Script().AnswerMessageBox(IDOK, "An error occured while computing");
    m_Dlg = DlgBestShape::Start(m_Doc);
    // A failed fit still leaves the dialog open, with a status text and no result.
    ASSERT_TRUE(m_Dlg);
    EXPECT_EQ(m_Dlg->m_StatusText, "An error occurred while computing with these parameters.");
    EXPECT_TRUE(m_Dlg->m_Results.empty());
    VtnDialogDriver(*m_Dlg).Click(IDCANCEL);
}

}  // namespace
}  // namespace alignment_test
