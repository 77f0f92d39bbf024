// "Scale" on a document in memory: per-axis, uniform and directional
// scales about the centre, "Reverse", the zero factors and the range of
// the uniform factor.
#include <gtest/gtest.h>

#include <memory>

#include "app/commands/alignment/DlgScale.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DMultiLine.h"
#include "scene/document/CIniFile.h"
#include "tests/app/commands/alignment/AlignmentTestDocument.h"

namespace alignment_test {
namespace {

using D = ::DlgScale;

class DlgScale : public AlignmentDocument {};

// Factors 2, 1, 1 about (1, 0, 0): x' = 1 + 2 (x - 1); applied in place as
// one step.
TEST_F(DlgScale, PerAxisAboutTheCentre)
{
    DCloud* a = AddCloud(u"A", {{3, 5, 7}});
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    VtnDialogDriver d(*dlg);
    d.Click(D::IDC_PER_AXIS);
    EXPECT_TRUE(d.Visible(D::IDC_X));
    EXPECT_FALSE(d.Visible(D::IDC_XYZ));
    dlg->m_FirstPoint = GPointDouble(1, 0, 0);
    d.SetText(D::IDC_X, "2");
    dlg->DeleteOnClose();
    d.Click(IDOK);
    dlg.release();
    EXPECT_TRUE(m_Doc.IsInTrash(a));
    ExpectNear(First(m_Doc.m_GroupCloud->m_Children.GetAt(0)), GPointDouble(5, 5, 7));
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, 1u);
    CIniFile ini{VtnString(u"DlgScale")};
    EXPECT_EQ(ini.Load(VtnString(u"m_TypeScale"), -1L, 5), 0L);
    EXPECT_NEAR(ini.Load(VtnString(u"m_Xscale"), 0.0, 5), 2.0, 0);
    EXPECT_EQ(ini.Load(VtnString(u"m_XYZscale"), -1.0, 5), -1.0) << "only the type in use is saved";
}

// Reverse twice gives the factors back; a zero factor beeps and changes
// nothing; three zero factors become 1.
TEST_F(DlgScale, ReverseAndZeroFactors)
{
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    VtnDialogDriver d(*dlg);
    d.Click(D::IDC_PER_AXIS);
    d.SetText(D::IDC_X, "4").SetText(D::IDC_Y, "0.5").SetText(D::IDC_Z, "8");
    d.Click(D::IDC_REVERSE);
    EXPECT_EQ(d.Text(D::IDC_X), "0.25");
    d.Click(D::IDC_REVERSE);
    EXPECT_EQ(d.Text(D::IDC_X), "4");
    EXPECT_EQ(d.Text(D::IDC_Y), "0.5");
    d.SetText(D::IDC_Y, "0");
    d.Click(D::IDC_REVERSE);
    EXPECT_EQ(m_Backend->Beeps().size(), 1u);
    EXPECT_EQ(d.Text(D::IDC_X), "4");
    d.SetText(D::IDC_X, "0").SetText(D::IDC_Z, "0");
    d.Click(TransformFrame::IDC_PREVIEW);
    EXPECT_EQ(d.Text(D::IDC_X), "1");
    ExpectNear(dlg->Scale(), Matrix3x4());
    d.Click(IDCANCEL);
}

// Along a direction; the second point on the centre gives (1, 0, 0). The
// uniform factor is refused outside 0.00001 .. 100000.
TEST_F(DlgScale, DirectionAndUniform)
{
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    VtnDialogDriver d(*dlg);
    d.Click(D::IDC_DIRECTION);
    EXPECT_TRUE(d.Visible(D::IDC_DIR));
    dlg->m_FirstPoint = GPointDouble(0, 0, 0);
    dlg->m_SecondPoint = GPointDouble(0, 0, 2);
    d.SetText(D::IDC_DIR, "3");
    dlg->UpdateData(true);
    ExpectNear(dlg->Scale() * GPointDouble(1, 1, 1), GPointDouble(1, 1, 3));
    dlg->m_SecondPoint = dlg->m_FirstPoint;
    ExpectNear(dlg->Scale() * GPointDouble(1, 1, 1), GPointDouble(3, 1, 1));
    dlg->UpdateScaleDisplay();
    EXPECT_EQ(dlg->DirectionDisplay()->m_Entity->GetNumber(), 1u);
    d.Click(D::IDC_UNIFORM);
    EXPECT_EQ(dlg->DirectionDisplay()->m_Entity->GetNumber(), 0u);
    d.SetText(D::IDC_XYZ, "200000");
    Script().AnswerMessageBox(IDOK);
    d.Click(TransformFrame::IDC_PREVIEW);
    EXPECT_EQ(dlg->m_Frame.m_ResultComps.m_Count, 0u);
    d.Click(IDCANCEL);
}

}  // namespace
}  // namespace alignment_test
