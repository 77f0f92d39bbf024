// "Create local coordinate system" on a document in memory: the new system
// named and made active, the former one hidden in the same step, Undo and
// Redo keeping the active system inside the document, the axis rules.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "app/commands/alignment/DlgCoorSys.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DCoorSys.h"
#include "tests/app/commands/alignment/AlignmentTestDocument.h"

namespace alignment_test {
namespace {

using D = ::DlgCoorSys;
using B = ::CoorSysBuilder;

class DlgCoorSys : public AlignmentDocument {
protected:
    DCoorSys* Create(const std::function<void(D&)>& edit = {})
    {
        std::unique_ptr<D> dlg = D::Start(m_Doc);
        if (edit)
            edit(*dlg);
        dlg->DeleteOnClose();
        VtnDialogDriver(*dlg.release()).Click(IDOK);
        EXPECT_EQ(m_Doc.m_RunningCmds.m_Count, 0u);
        return m_Doc.m_ActiveCoorSys;
    }
    bool InDocument(const DComp* comp) const
    {
        for (const DComp* c = comp; c; c = c->m_Parent)
            if (c == m_Doc.m_GroupTemp || c == m_Doc.m_GroupTrash)
                return false;
        return comp && comp->m_Parent;
    }
};

TEST_F(DlgCoorSys, OkAddsTheWorldFrameAsTheActiveSystem)
{
    DCoorSys* sys = Create();
    ASSERT_NE(sys, nullptr);
    EXPECT_TRUE(InDocument(sys));
    EXPECT_EQ(sys->GetName().ToUtf8().rfind("Coordinate system", 0), 0u) << sys->GetName().ToUtf8();
    ExpectNear(sys->m_WorldToLocal, Matrix3x4());
    EXPECT_EQ(sys->m_ShowArrows, 0) << "the default look";
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, 1u);
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    m_Doc.Undo(false);
    EXPECT_EQ(m_Doc.m_ActiveCoorSys, nullptr);
    EXPECT_FALSE(InDocument(sys));
    m_Doc.Redo(false);
    EXPECT_EQ(m_Doc.m_ActiveCoorSys, sys);
    EXPECT_TRUE(InDocument(sys));
}

TEST_F(DlgCoorSys, TheFormerSystemIsHiddenInTheSameStepAndComesBackOnUndo)
{
    DCoorSys* first = Create([](D& d) { d.m_Builder.SetOrigin(GPointDouble(1, 2, 3)); });
    ASSERT_NE(first, nullptr);
    DCoorSys* second = Create([&](D& d) {
        EXPECT_EQ(d.Reference(), first);
        d.m_Builder.DefineAxis(0, B::AxisToPoint, GPointDouble(1, 2, 4));
    });
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_NE(second->GetName().ToUtf8(), first->GetName().ToUtf8());
    EXPECT_FALSE(first->IsVisible(nullptr));
    ExpectNear(second->Origin(), GPointDouble(1, 2, 3));
    // X towards (0, 0, 1), Y the former Y made perpendicular.
    EXPECT_NEAR(second->Axis(0).z, 1.0, 1e-12);
    EXPECT_NEAR(second->Axis(1).y, 1.0, 1e-12);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, 2u);
    m_Doc.Undo(false);
    EXPECT_EQ(m_Doc.m_ActiveCoorSys, first);
    EXPECT_TRUE(first->IsVisible(nullptr));
    EXPECT_FALSE(InDocument(second));
    m_Doc.Redo(false);
    EXPECT_EQ(m_Doc.m_ActiveCoorSys, second);
    EXPECT_FALSE(first->IsVisible(nullptr));
}

// A normal along the initial Y for X while Y is unchanged: Y gives way to
// the initial Z, the colours follow the radio indices.
TEST_F(DlgCoorSys, ParallelAxesAndOffsets)
{
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    VtnDialogDriver d(*dlg);
    dlg->m_Builder.DefineAxis(0, B::AxisVector, GPointDouble(0, 1, 0));
    DCoorSys* built = dlg->m_Builder.Built();
    EXPECT_NEAR(built->Axis(2).z, 1.0, 1e-12);
    EXPECT_EQ(built->m_AxisColors[0], 0x008080u);
    EXPECT_EQ(built->m_AxisColors[1], 0xFF00FFu);
    EXPECT_EQ(built->m_AxisColors[2], 0x0080FFu);
    d.SetText(B::IDC_OFFSET_X, "5");
    // X is world Y now: the origin goes 5 against it.
    ExpectNear(built->Origin(), GPointDouble(0, -5, 0));
    dlg->m_Builder.DefineAxis(0, B::AxisToPoint, GPointDouble(0, 0, 10));
    EXPECT_NEAR(built->Axis(0).z, 1.0, 1e-9);
    ExpectNear(built->Origin(), GPointDouble(0, 0, -5), 1e-9);
    d.Click(IDCANCEL);
    dlg.reset();
    EXPECT_EQ(m_Doc.m_GroupTemp->m_Children.m_Count, 0u);
    EXPECT_EQ(m_Doc.m_ActiveCoorSys, nullptr);
}

}  // namespace
}  // namespace alignment_test
