// "Rotation" on a document in memory: copies turned about a coordinate
// axis, the zero angle, a null axis and the settings.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/commands/alignment/DlgRotation.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DMultiLine.h"
#include "scene/document/CIniFile.h"
#include "tests/app/commands/alignment/AlignmentTestDocument.h"

namespace alignment_test {
namespace {

using D = ::DlgRotation;

class DlgRotation : public AlignmentDocument {};

// 90 degrees about "OZ axis" with count 4: copies at 90, 180 and 270.
TEST_F(DlgRotation, CopiesTurnAboutTheAxis)
{
    DCloud* a = AddCloud(u"A", {{2, 0, 5}});
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    VtnDialogDriver d(*dlg);
    d.Click(D::IDC_OZ);
    EXPECT_GT(dlg->Display()->m_Entity->GetNumber(), 30u);
    EXPECT_EQ(dlg->Display()->m_ArrowCount, 3);
    d.SetText(D::IDC_ANGLE, "90");
    d.Click(TransformFrame::IDC_COPY);
    d.SetText(TransformFrame::IDC_NB_COPY, "4");
    d.Click(TransformFrame::IDC_PREVIEW);
    ASSERT_EQ(dlg->m_Frame.m_ResultComps.m_Count, 3u);
    const GPointDouble expected[3] = {{0, 2, 5}, {-2, 0, 5}, {0, -2, 5}};
    for (int k = 0; k < 3; ++k)
        ExpectNear(First(dlg->m_Frame.m_ResultComps.GetAt(k)), expected[k], 1e-9);
    ExpectNear(First(a), GPointDouble(2, 0, 5));
    // Angle 0: every copy on its source.
    d.SetText(D::IDC_ANGLE, "0");
    EXPECT_EQ(dlg->m_Frame.m_ResultComps.m_Count, 0u) << "a change cancels the preview";
    d.Click(TransformFrame::IDC_PREVIEW);
    for (unsigned long k = 0; k < dlg->m_Frame.m_ResultComps.m_Count; ++k)
        ExpectNear(First(dlg->m_Frame.m_ResultComps.GetAt(k)), GPointDouble(2, 0, 5));
    d.Click(IDCANCEL);
}

// Coinciding axis points: a beep, no axis drawn, the identity.
TEST_F(DlgRotation, NullAxisBeepsAndTurnsNothing)
{
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    const size_t beeps = m_Backend->Beeps().size();
    dlg->SetPoints(GPointDouble(1, 1, 1), GPointDouble(1, 1, 1.000001));
    EXPECT_EQ(m_Backend->Beeps().size(), beeps + 1);
    EXPECT_EQ(dlg->Display()->m_ArrowCount, 0);
    VtnDialogDriver(*dlg).SetText(D::IDC_ANGLE, "45");
    ExpectNear(dlg->Rotation(), Matrix3x4());
    VtnDialogDriver(*dlg).Click(IDCANCEL);
}

// OK with Copy cleared keeps the earlier count; the angle and the axis
// are always saved; "Reverse axis" turns the other way.
TEST_F(DlgRotation, SettingsAndReverse)
{
    CIniFile ini{VtnString(u"DlgRotation")};
    ini.Save(VtnString(u"m_NbCopy"), 6, 5);
    AddCloud(u"A", {{1, 0, 0}});
    {
        std::unique_ptr<D> dlg = D::Start(m_Doc);
        VtnDialogDriver d(*dlg);
        dlg->SetPoints(GPointDouble(0, 0, 0), GPointDouble(0, 0, 1));
        d.SetText(D::IDC_ANGLE, "90");
        d.Click(D::IDC_REVERSE);
        ExpectNear(dlg->Rotation() * GPointDouble(1, 0, 0), GPointDouble(0, -1, 0));
        dlg->DeleteOnClose();
        d.Click(IDOK);
        dlg.release();
    }
    EXPECT_EQ(ini.Load(VtnString(u"m_NbCopy"), 0L, 5), 6L);
    EXPECT_NEAR(ini.Load(VtnString(u"m_Angle"), 0.0f, 5), 90.0, 1e-6);
    EXPECT_NEAR(ini.Load(VtnString(u"m_FirstPoint.zz"), 0.0, 5), 1.0, 0);
    ExpectNear(First(m_Doc.m_GroupCloud->m_Children.GetAt(0)), GPointDouble(0, -1, 0), 1e-6);
}

}  // namespace
}  // namespace alignment_test
