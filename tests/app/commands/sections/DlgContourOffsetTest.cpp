// The contour offset command on documents built in memory: the offset of a
// square in its plane, the side toggle, a failing polyline and Cancel.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>

#include "app/commands/sections/DlgContourOffset.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GVertex.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DMultiLine.h"
#include "scene/document/CIniFile.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"

namespace sections_test {
namespace {

using D = ::DlgContourOffset;

class DlgContourOffset : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        VtnResources::Reset();
    }
    DMultiLine* Line(std::initializer_list<GPointDouble> points, bool closed)
    {
        auto* line = new GMultiLine();
        for (const GPointDouble& p : points)
            line->InsertLast(p, -1.0f);
        if (closed)
            line->Close();
        auto* comp = new DMultiLine(line);
        m_Doc.CompInsert(comp, 0, m_Doc.m_GroupContour, 0);
        m_Doc.SelectionInsert(comp);
        return comp;
    }
    // The largest |x| of a polyline: the square's half side, offset or not.
    static double HalfSide(const DMultiLine& c)
    {
        double m = 0;
        for (unsigned long i = 0; i < c.m_Entity->GetNumber(); ++i)
            m = std::max(m, std::fabs(c.m_Entity->GetVertex(i)->x));
        return m;
    }
    DCompTree m_Doc;
};

}  // namespace

// A square of half side 2 offset by 1 in the XoY plane: one side gives a
// half side of 3, "Other side" 1, twice the first again; OK keeps it as one
// undo step and saves the plane and the distance.
TEST_F(DlgContourOffset, OtherSideTogglesAndOkKeepsTheOffsets)
{
    Line({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}}, true);
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    ASSERT_TRUE(dlg);
    VtnDialogDriver d(*dlg);
    d.Click(D::IDC_DIR_Z);
    d.SetText(D::IDC_DISTANCE, "1");
    ASSERT_EQ(dlg->Previews().size(), 1u);
    const double first = HalfSide(*dlg->Previews()[0]);
    EXPECT_EQ(dlg->Previews()[0]->m_Parent, m_Doc.m_GroupTemp);
    EXPECT_EQ(dlg->Previews()[0]->GetName().ToUtf8(), "Offset contour");
    d.Click(D::IDC_OTHER_SIDE);
    ASSERT_EQ(dlg->Previews().size(), 1u);
    const double second = HalfSide(*dlg->Previews()[0]);
    EXPECT_NEAR(std::min(first, second), 1.0, 1e-6);
    EXPECT_NEAR(std::max(first, second), 3.0, 1e-6);
    d.Click(D::IDC_OTHER_SIDE);
    EXPECT_NEAR(HalfSide(*dlg->Previews()[0]), first, 1e-9);
    const unsigned long count = m_Doc.m_GroupContour->m_Children.m_Count;
    d.Click(IDOK);
    EXPECT_FALSE(dlg->IsWindow());
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, count + 1);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    CIniFile ini{VtnString(u"DlgContourOffset")};
    EXPECT_EQ(ini.Load(VtnString(u"m_Direction"), 9L, 5), 2L);
    EXPECT_EQ(ini.Load(VtnString(u"m_OffsetDist"), 0.0, 5), 1.0);
    m_Doc.Undo(false);
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, count);
}

// A single-vertex polyline cannot be offset: its error shows and the square
// still gets its offset; Cancel leaves nothing.
TEST_F(DlgContourOffset, AFailingPolylineShowsItsErrorAndTheOthersGoOn)
{
    Line({{5, 5, 0}}, false);
    Line({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}}, true);
    CIniFile ini{VtnString(u"DlgContourOffset")};
    ini.Save(VtnString(u"m_Direction"), 2, 5);
    ini.Save(VtnString(u"m_OffsetDist"), 0.5, 5);
    Script().AnswerMessageBox(IDOK, "");
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    ASSERT_TRUE(dlg);
    EXPECT_EQ(dlg->Previews().size(), 1u);
    VtnDialogDriver(*dlg).Click(IDCANCEL);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, 2u);
}

}  // namespace sections_test
