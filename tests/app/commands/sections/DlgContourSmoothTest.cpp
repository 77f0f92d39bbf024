// The contour smoothing command on documents built in memory: the point
// count slider, the intensity slider, OK with every source smoothed, and
// when the command is offered.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/commands/sections/DlgContourSmooth.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DMultiLine.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"

namespace sections_test {
namespace {

using D = ::DlgContourSmooth;

class DlgContourSmooth : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
    }
    // A zigzag of n vertices along X.
    DMultiLine* Zigzag(int n, double y = 0)
    {
        auto* line = new GMultiLine();
        for (int i = 0; i < n; ++i)
            line->InsertLast(GPointDouble(i, y + (i % 2 ? 0.5 : -0.5), 0), -1.0f);
        auto* comp = new DMultiLine(line);
        comp->SetColors(0x0000FFul);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupContour, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    }
    DCompTree m_Doc;
};

}  // namespace

TEST_F(DlgContourSmooth, OfferedOnlyForPolylinesOfTwoVerticesOrMore)
{
    auto* line = new GMultiLine();
    line->InsertLast(GPointDouble(0, 0, 0), -1.0f);
    auto* single = new DMultiLine(line);
    m_Doc.CompInsert(single, 0, m_Doc.m_GroupContour, 0);
    m_Doc.SelectionInsert(single);
    EXPECT_FALSE(D::Usable(m_Doc));
    EXPECT_FALSE(D::Start(m_Doc));
    Zigzag(3);
    EXPECT_TRUE(D::Usable(m_Doc));
}

// The B-spline point count: a full drag right multiplies it by 5, a full drag
// left divides it by 5, within 2 and 9999; a release computes, puts the
// slider back in the middle and makes the count the new base.
TEST_F(DlgContourSmooth, PointCountSliderScalesFromItsBaseWithinTwoAnd9999)
{
    Zigzag(100);
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    ASSERT_TRUE(dlg);
    VtnDialogDriver d(*dlg);
    d.Click(D::IDC_BSPLINE);
    EXPECT_TRUE(d.Visible(D::IDC_POINT_SLIDER));
    EXPECT_FALSE(d.Visible(D::IDC_DEVIATION_ON));
    EXPECT_EQ(d.Text(D::IDC_POINT_COUNT), "100");
    d.SetPos(D::IDC_POINT_SLIDER, 2000);
    EXPECT_EQ(d.Text(D::IDC_POINT_COUNT), "500");
    d.SetPos(D::IDC_POINT_SLIDER, -2000);
    EXPECT_EQ(d.Text(D::IDC_POINT_COUNT), "20");
    d.SetPos(D::IDC_POINT_SLIDER, 2000);
    d.ReleaseThumb(D::IDC_POINT_SLIDER);
    EXPECT_EQ(dlg->GetPos(D::IDC_POINT_SLIDER), 0);
    ASSERT_EQ(dlg->Previews().size(), 1u);
    EXPECT_EQ(dlg->Previews()[0]->m_Entity->GetNumber(), 500u);
    for (int i = 0; i < 3; ++i) {
        d.SetPos(D::IDC_POINT_SLIDER, 2000);
        d.ReleaseThumb(D::IDC_POINT_SLIDER);
    }
    EXPECT_EQ(d.Text(D::IDC_POINT_COUNT), "9999");
    for (int i = 0; i < 8; ++i) {
        d.SetPos(D::IDC_POINT_SLIDER, -2000);
        d.ReleaseThumb(D::IDC_POINT_SLIDER);
    }
    EXPECT_EQ(d.Text(D::IDC_POINT_COUNT), "2");
    d.Click(IDCANCEL);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
}

// Moving the intensity slider drops the preview at once; letting it go
// computes it again. OK with every source smoothed gives each result its
// source's colours and hides the sources; one undo takes it all back.
TEST_F(DlgContourSmooth, IntensityDragDropsThePreviewAndOkHidesTheSources)
{
    DMultiLine* a = Zigzag(20);
    DMultiLine* b = Zigzag(20, 5);
    b->SetColors(0x00FF00ul);
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    ASSERT_TRUE(dlg);
    VtnDialogDriver d(*dlg);
    d.Click(D::IDC_TYPE1);
    ASSERT_EQ(dlg->Previews().size(), 2u);
    d.SetPos(D::IDC_LOOPS, 9);
    EXPECT_TRUE(dlg->Previews().empty());
    EXPECT_EQ(d.Text(D::IDC_INTENSITY), "Smoothing intensity: 9");
    d.ReleaseThumb(D::IDC_LOOPS);
    ASSERT_EQ(dlg->Previews().size(), 2u);
    // Smoothed: the zigzag's amplitude shrinks.
    const GVertex* mid = dlg->Previews()[0]->m_Entity->GetVertex(10);
    EXPECT_LT(std::fabs(mid->y), 0.4);
    const unsigned long count = m_Doc.m_GroupContour->m_Children.m_Count;
    d.Click(IDOK);
    EXPECT_FALSE(dlg->IsWindow());
    ASSERT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, count + 2);
    auto* second = dynamic_cast<DMultiLine*>(m_Doc.m_GroupContour->m_Children.GetAt(count + 1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_Green, b->m_Green);
    EXPECT_EQ(second->m_Red, b->m_Red);
    EXPECT_FALSE(a->IsVisible(nullptr));
    EXPECT_FALSE(b->IsVisible(nullptr));
    m_Doc.Undo(false);
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, count);
    EXPECT_TRUE(a->IsVisible(nullptr));
    EXPECT_TRUE(b->IsVisible(nullptr));
}

}  // namespace sections_test
