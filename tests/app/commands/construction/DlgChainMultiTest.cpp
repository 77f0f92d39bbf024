// Chain and group polylines on documents built in memory: sewing within the
// accuracy, the result types, points only, OK's undo step and Cancel.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "app/commands/construction/DlgChainMulti.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GPointComp.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"

namespace construction_test {
namespace {

using D = ::DlgChainMulti;

class DlgChainMulti : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
    }
    DMultiLine* Line(std::initializer_list<GPointDouble> points)
    {
        auto* line = new GMultiLine();
        for (const GPointDouble& p : points)
            line->InsertLast(p, -1.0f);
        auto* comp = new DMultiLine(line);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupContour, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    }
    DCompTree m_Doc;
};

}  // namespace

// Sewing: ends 1e-6 apart join with the default accuracy, ends 1e-3 apart
// stay two; OK keeps the previews and sends the sources to the bin, one
// undo step.
TEST_F(DlgChainMulti, EndsWithinTheAccuracyChainAndOkIsOneStep)
{
    struct Case {
        double gap;
        unsigned long pieces;
    } cases[] = {{1e-6, 1}, {1e-3, 2}};
    for (const Case& c : cases) {
        DCompTree& doc = m_Doc;
        doc.SelectionClear();
        DMultiLine* a = Line({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
        DMultiLine* b = Line({{2 + c.gap, 0, 0}, {3, 0, 0}, {4, 1, 0}});
        std::unique_ptr<D> dlg = D::Start(doc);
        ASSERT_TRUE(dlg);
        VtnDialogDriver d(*dlg);
        d.Click(D::IDC_SEW);
        d.Click(D::IDC_MANY);
        EXPECT_FALSE(d.Visible(D::IDC_ALL_FIRST));
        ASSERT_EQ(dlg->Previews().size(), c.pieces) << c.gap;
        EXPECT_EQ(dlg->Previews()[0]->m_StippleFactor, 1) << "previews are dashed";
        if (c.pieces == 1) {
            auto* joined = dynamic_cast<DMultiLine*>(dlg->Previews()[0]);
            ASSERT_NE(joined, nullptr);
            EXPECT_EQ(joined->m_Entity->GetNumber(), 5u);
            EXPECT_EQ(joined->GetName().ToUtf8(), "Chained polyline");
        } else {
            EXPECT_EQ(dlg->Previews()[1]->GetName().ToUtf8(), "Chained polyline 2");
        }
        const unsigned long before = doc.m_GroupContour->m_Children.m_Count;
        d.Click(IDOK);
        EXPECT_FALSE(dlg->IsWindow());
        EXPECT_EQ(a->m_Parent, doc.m_GroupTrash);
        EXPECT_EQ(b->m_Parent, doc.m_GroupTrash);
        EXPECT_EQ(doc.m_GroupContour->m_Children.m_Count, before - 2 + c.pieces);
        EXPECT_EQ(doc.m_GroupTemp->m_Children.m_Count, 0u);
        doc.Undo(false);  // one step takes all of it back
        EXPECT_EQ(a->m_Parent, doc.m_GroupContour);
        EXPECT_EQ(b->m_Parent, doc.m_GroupContour);
        EXPECT_EQ(doc.m_GroupContour->m_Children.m_Count, before);
    }
}

// Three separate chains in one set on result type 1; Cancel leaves the
// document as it was.
TEST_F(DlgChainMulti, OneSetForResultTypeOneAndCancelLeavesNoTrace)
{
    for (int k = 0; k < 3; ++k)
        Line({{0, 10.0 * k, 0}, {1, 10.0 * k, 0}});
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    ASSERT_TRUE(dlg);
    VtnDialogDriver d(*dlg);
    d.Click(D::IDC_SEW);
    d.Click(D::IDC_ONE_SET);
    ASSERT_EQ(dlg->Previews().size(), 1u);
    auto* set = dynamic_cast<DSetMultiLine*>(dlg->Previews()[0]);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_Lines->m_Count, 3u);
    EXPECT_EQ(set->GetName().ToUtf8(), "Set of polylines");
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    d.Click(IDCANCEL);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 3u);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo);
}

// Points only: the dialog opens on the points method with the polyline
// methods off; OK adds one polyline through the points and keeps them.
TEST_F(DlgChainMulti, PointsOnlyMakeOnePolylineThroughThem)
{
    for (int i = 0; i < 4; ++i) {
        auto* p = new DPoint(GPointDouble(i, i * i, 0));
        m_Doc.CompInsert(p, 0, m_Doc.m_GroupContour, 0);
        m_Doc.SelectionInsert(p);
    }
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    ASSERT_TRUE(dlg);
    VtnDialogDriver d(*dlg);
    EXPECT_EQ(d.Check(D::IDC_POINTS), 1);
    EXPECT_FALSE(d.Enabled(D::IDC_SEW));
    EXPECT_FALSE(d.Enabled(D::IDC_CHAIN));
    EXPECT_FALSE(d.Enabled(D::IDC_ALL_FIRST));
    ASSERT_EQ(dlg->Previews().size(), 1u);
    d.Click(IDOK);
    ASSERT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 5u) << "the four points stay";
    auto* line = dynamic_cast<DMultiLine*>(m_Doc.m_GroupContour->m_Children.GetAt(4));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->m_Entity->GetNumber(), 4u);
    EXPECT_EQ(line->m_StippleFactor, 0) << "drawn solid once kept";
}

// The accuracy typed is the one the preview uses: a larger one sews a gap
// the default leaves, and "Default value" brings the default back.
TEST_F(DlgChainMulti, TheAccuracyTypedRecomputesThePreview)
{
    Line({{0, 0, 0}, {1, 0, 0}});
    Line({{1.01, 0, 0}, {2, 0, 0}});
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    ASSERT_TRUE(dlg);
    VtnDialogDriver d(*dlg);
    d.Click(D::IDC_SEW);
    d.Click(D::IDC_MANY);
    EXPECT_FALSE(d.Visible(D::IDC_DEFAULT));
    EXPECT_EQ(dlg->Previews().size(), 2u);
    d.SetText(D::IDC_ACCURACY, "0.1");
    EXPECT_TRUE(d.Visible(D::IDC_DEFAULT));
    EXPECT_EQ(dlg->Previews().size(), 1u);
    d.Click(D::IDC_DEFAULT);
    EXPECT_FALSE(d.Visible(D::IDC_DEFAULT));
    EXPECT_EQ(dlg->Previews().size(), 2u);
    d.Click(IDCANCEL);
}

}  // namespace construction_test
