// "Align Coordinate System" on a document in memory: the built system and
// its origin offsets, the axis rules, the transform onto the world or onto
// the active system, the preview without undo record and the OK road.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/commands/acquisition/MeasCoordSys.h"
#include "app/commands/alignment/DlgAlignCoordSys.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DCoorSys.h"
#include "scene/document/CIniFile.h"
#include "tests/app/commands/alignment/AlignmentTestDocument.h"
#include "tests/app/commands/mesh/ScriptedPicking.h"

namespace alignment_test {
namespace {

using D = ::DlgAlignCoordSys;
using B = ::CoorSysBuilder;

class DlgAlignCoordSys : public AlignmentDocument, public ScriptedPicking {
protected:
    void TearDown() override
    {
        Detach();
        AlignmentDocument::TearDown();
    }
    // The document's active system: origin (5, 0, 0), its X along world Y.
    DCoorSys* AddReference()
    {
        auto* sys = new DCoorSys();
        sys->Init(GPointDouble(5, 0, 0), GVector3(0, 1, 0), 0, GVector3(-1, 0, 0), 1);
        m_Doc.CompInsert(sys, 0, m_Doc.m_GroupContour, 0);
        m_Doc.m_ActiveCoorSys = sys;
        return sys;
    }
    std::unique_ptr<D> Open()
    {
        std::unique_ptr<D> dlg = D::Start(m_Doc);
        return dlg;
    }
};

TEST_F(DlgAlignCoordSys, UnchangedWithoutReferenceIsTheIdentity)
{
    std::unique_ptr<D> dlg = Open();
    ExpectNear(dlg->Transform(), Matrix3x4());
    ASSERT_NE(dlg->Built(), nullptr);
    EXPECT_EQ(dlg->Built()->m_Parent, m_Doc.m_GroupTemp);
    EXPECT_EQ(m_Doc.m_ActiveCoorSys, nullptr) << "the built system never becomes the active one";
    VtnDialogDriver(*dlg).Click(IDCANCEL);
    dlg.reset();
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
}

// The edits hold the last picked origin in the built system: 10 in X puts
// the origin 10 against X; 0 brings it back; reversing the main axis keeps
// the offset along the new axis.
TEST_F(DlgAlignCoordSys, OriginOffsetsFollowTheBuiltAxes)
{
    std::unique_ptr<D> dlg = Open();
    VtnDialogDriver d(*dlg);
    EXPECT_EQ(d.Text(B::IDC_OFFSET_X), "0");
    d.SetText(B::IDC_OFFSET_X, "10");
    ExpectNear(dlg->Built()->Origin(), GPointDouble(-10, 0, 0));
    d.SetText(B::IDC_OFFSET_X, "0");
    ExpectNear(dlg->Built()->Origin(), GPointDouble(0, 0, 0));
    d.SetText(B::IDC_OFFSET_X, "10");
    d.Click(B::IDC_MAIN_REVERSE);
    ExpectNear(dlg->Built()->Origin(), GPointDouble(10, 0, 0));
    EXPECT_NEAR(dlg->Built()->Axis(0).x, -1.0, 1e-12);
    // A picked origin clears the offsets.
    dlg->m_Builder.SetOrigin(GPointDouble(1, 2, 3));
    EXPECT_EQ(d.Text(B::IDC_OFFSET_X), "0");
    ExpectNear(dlg->Built()->Origin(), GPointDouble(1, 2, 3));
    d.Click(IDCANCEL);
}

TEST_F(DlgAlignCoordSys, AxisRadiosAndParallelAxes)
{
    std::unique_ptr<D> dlg = Open();
    VtnDialogDriver d(*dlg);
    EXPECT_FALSE(d.Enabled(B::IDC_SECOND_X));
    d.Click(B::IDC_SECOND_Y);
    d.Click(B::IDC_MAIN_Y);
    EXPECT_EQ(dlg->m_Builder.m_SecondIndex, 0) << "main Y moves the second axis to X";
    EXPECT_FALSE(d.Enabled(B::IDC_SECOND_Y));
    EXPECT_TRUE(d.Enabled(B::IDC_SECOND_X));
    d.Click(B::IDC_MAIN_X);
    EXPECT_EQ(dlg->m_Builder.m_SecondIndex, 1);
    // Main axis picked along the second (unchanged) axis: the second gives
    // way to Z; the main axis is exactly the picked direction.
    dlg->m_Builder.DefineAxis(0, B::AxisVector, GPointDouble(0, 2, 0));
    ExpectNear(GPointDouble(dlg->Built()->Axis(0).x, dlg->Built()->Axis(0).y, dlg->Built()->Axis(0).z),
               GPointDouble(0, 1, 0));
    EXPECT_NEAR(dlg->Built()->Axis(2).z, 1.0, 1e-12) << "Z stays the initial Z";
    EXPECT_NEAR(dlg->Built()->Axis(1).x, -1.0, 1e-12);
    d.Click(IDCANCEL);
}

// With the active system R, OK moves the data so that the built system
// lands on R: the picked origin goes to R's origin, the built axes to R's.
TEST_F(DlgAlignCoordSys, OkBringsTheBuiltSystemOntoTheReferenceAsOneStep)
{
    DCoorSys* ref = AddReference();
    DCloud* part = AddCloud(u"Part", {{1, 1, 1}, {2, 1, 1}});
    std::unique_ptr<D> dlg = Open();
    EXPECT_EQ(dlg->Reference(), ref);
    dlg->m_Builder.SetOrigin(GPointDouble(1, 1, 1));
    dlg->m_Builder.DefineAxis(0, B::AxisToPoint, GPointDouble(1, 2, 1));  // built X along world Y
    const Matrix3x4 t = dlg->Transform();
    ExpectNear(t * GPointDouble(1, 1, 1), GPointDouble(5, 0, 0));
    // One unit along the built X lands one unit along R's X (world Y).
    ExpectNear(t * GPointDouble(1, 2, 1), GPointDouble(5, 1, 0));
    VtnDialogDriver d(*dlg);
    d.Click(TransformFrame::IDC_UPDATE_COORDSYS);
    for (int n = 2; n <= 4; ++n)
        d.SetPos(TransformFrame::IDC_COORDSYS_SPIN, n);
    dlg->DeleteOnClose();
    VtnDialogDriver(*dlg.release()).Click(IDOK);
    EXPECT_EQ(m_Doc.m_RunningCmds.m_Count, 0u);
    EXPECT_TRUE(m_Doc.IsInTrash(part));
    ASSERT_EQ(m_Doc.m_GroupCloud->m_Children.m_Count, 1u);
    ExpectNear(First(m_Doc.m_GroupCloud->m_Children.GetAt(0)), GPointDouble(5, 0, 0));
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, 1u);
    EXPECT_EQ(m_Doc.m_ActiveCoorSys, ref);
    Matrix3x4 stored;
    EXPECT_FALSE(MeasCoordSysLoad(4, stored));
    ExpectNear(stored, t);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
}

TEST_F(DlgAlignCoordSys, PreviewThenCancelShowsTheSourcesAndLeavesNoRecord)
{
    DCloud* part = AddCloud(u"Part", {{1, 1, 1}});
    std::unique_ptr<D> dlg = Open();
    VtnDialogDriver d(*dlg);
    dlg->m_Builder.SetOrigin(GPointDouble(1, 1, 1));
    d.Click(D::IDC_PREVIEW);
    EXPECT_FALSE(part->IsVisible(nullptr));
    ASSERT_EQ(dlg->m_Frame.m_ResultComps.m_Count, 1u);
    ExpectNear(First(dlg->m_Frame.m_ResultComps.GetAt(0)), GPointDouble(0, 0, 0));
    EXPECT_FALSE(dlg->Built()->IsVisible(nullptr));
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, 0u);
    d.Click(IDCANCEL);
    EXPECT_TRUE(part->IsVisible(nullptr));
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, 0u);
    dlg.reset();
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
}

// The origin and an axis point clicked in a view seen from above.
TEST_F(DlgAlignCoordSys, ClickedOriginAndAxisPoint)
{
    AddCloud(u"Area", {{-5, -5, 0}, {5, 5, 0}}, false);
    Attach(m_Doc);
    Frame();
    std::unique_ptr<D> dlg = Open();
    VtnDialogDriver d(*dlg);
    Click(2, 1);
    d.Click(B::IDC_ORIGIN_POINT);
    ExpectNear(dlg->Built()->Origin(), GPointDouble(2, 1, dlg->Built()->Origin().z), 0.05);
    Click(2, 4);
    d.Click(B::IDC_MAIN_POINT);
    EXPECT_EQ(dlg->m_Builder.m_Mode[0], B::AxisToPoint);
    EXPECT_NEAR(dlg->Built()->Axis(0).y, 1.0, 1e-3);
    EXPECT_EQ(d.Text(B::IDC_PROMPT), "");
    d.Click(IDCANCEL);
}

}  // namespace
}  // namespace alignment_test
