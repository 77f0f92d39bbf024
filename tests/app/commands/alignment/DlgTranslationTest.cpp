// "Translation" on a document in memory: copies along the vector, the typed
// length, the reverse, the clicked points and the settings.
#include <gtest/gtest.h>

#include <memory>

#include "app/commands/alignment/DlgTranslation.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DMultiLine.h"
#include "scene/document/CIniFile.h"
#include "tests/app/commands/alignment/AlignmentTestDocument.h"
#include "tests/app/commands/mesh/ScriptedPicking.h"

namespace alignment_test {
namespace {

using D = ::DlgTranslation;

class DlgTranslation : public AlignmentDocument, public ScriptedPicking {
protected:
    void TearDown() override
    {
        Detach();
        AlignmentDocument::TearDown();
    }
};

// Count 4: three copies at 1, 2 and 3 vectors; the source stays.
TEST_F(DlgTranslation, CopiesLieAlongTheVector)
{
    DCloud* a = AddCloud(u"A", {{0, 0, 0}});
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    VtnDialogDriver d(*dlg);
    dlg->SetPoints(GPointDouble(1, 1, 1), GPointDouble(1, 3, 1));
    EXPECT_EQ(d.Text(D::IDC_LENGTH), "2");
    d.Click(TransformFrame::IDC_COPY);
    d.SetText(TransformFrame::IDC_NB_COPY, "4");
    dlg->DeleteOnClose();
    d.Click(IDOK);  // deletes the dialog
    dlg.release();
    ASSERT_EQ(m_Doc.m_GroupCloud->m_Children.m_Count, 4u);
    EXPECT_EQ(m_Doc.m_GroupCloud->m_Children.GetAt(0), a);
    for (unsigned long k = 1; k < 4; ++k)
        ExpectNear(First(m_Doc.m_GroupCloud->m_Children.GetAt(k)), GPointDouble(0, 2.0 * k, 0));
}

// "Set vector length" 10: 10 along the direction whatever the distance;
// "Reverse vector" flips the direction and keeps the length; the typed
// length comes back when the box is checked again.
TEST_F(DlgTranslation, TypedLengthAndReverse)
{
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    VtnDialogDriver d(*dlg);
    dlg->SetPoints(GPointDouble(0, 0, 0), GPointDouble(3, 4, 0));
    EXPECT_FALSE(d.Enabled(D::IDC_LENGTH));
    d.Click(D::IDC_SET_LENGTH);
    EXPECT_TRUE(d.Enabled(D::IDC_LENGTH));
    d.SetText(D::IDC_LENGTH, "10");
    GVector3 v = dlg->Vector();
    EXPECT_NEAR(v.x, 6, 1e-6);
    EXPECT_NEAR(v.y, 8, 1e-6);
    d.Click(D::IDC_REVERSE);
    v = dlg->Vector();
    EXPECT_NEAR(v.x, -6, 1e-6);
    EXPECT_NEAR(v.y, -8, 1e-6);
    ASSERT_EQ(dlg->Display()->m_Entity->GetNumber(), 2u);
    EXPECT_EQ(dlg->Display()->m_ArrowCount, 1);
    d.Click(D::IDC_SET_LENGTH);
    EXPECT_EQ(d.Text(D::IDC_LENGTH), "5");
    d.Click(D::IDC_SET_LENGTH);
    EXPECT_EQ(d.Text(D::IDC_LENGTH), "10");
    // Coinciding points: no direction, no move; the display is one point.
    dlg->SetPoints(GPointDouble(1, 1, 1), GPointDouble(1, 1, 1));
    v = dlg->Vector();
    EXPECT_EQ(v.SquareNorm(), 0.0);
    EXPECT_EQ(dlg->Display()->m_Entity->GetNumber(), 1u);
    EXPECT_EQ(dlg->Display()->m_ArrowCount, 0);
    d.Click(IDCANCEL);
}

// OK with Copy cleared saves "m_NbCopy" 1: the next opening offers 2.
TEST_F(DlgTranslation, SettingsOfOk)
{
    AddCloud(u"A", {{0, 0, 0}});
    {
        std::unique_ptr<D> dlg = D::Start(m_Doc);
        VtnDialogDriver d(*dlg);
        d.Click(TransformFrame::IDC_COPY);
        d.SetText(TransformFrame::IDC_NB_COPY, "5");
        d.Click(TransformFrame::IDC_COPY);
        dlg->SetPoints(GPointDouble(0, 0, 0), GPointDouble(0, 0, 2));
        d.Click(D::IDC_SET_LENGTH);
        d.SetText(D::IDC_LENGTH, "7");
        dlg->DeleteOnClose();
        d.Click(IDOK);
        dlg.release();
    }
    CIniFile ini{VtnString(u"DlgTranslation")};
    EXPECT_EQ(ini.Load(VtnString(u"m_NbCopy"), 0L, 5), 1L);
    EXPECT_EQ(ini.Load(VtnString(u"m_SetLength"), 0L, 5), 1L);
    EXPECT_NEAR(ini.Load(VtnString(u"m_Length"), 0.0f, 5), 7.0, 1e-6);
    EXPECT_NEAR(ini.Load(VtnString(u"m_SecondPoint.zz"), 0.0, 5), 2.0, 0);
    ExpectNear(First(m_Doc.m_GroupCloud->m_Children.GetAt(0)), GPointDouble(0, 0, 7), 1e-5);
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    VtnDialogDriver d(*dlg);
    EXPECT_EQ(d.Text(D::IDC_LENGTH), "2") << "the length of the loaded points";
    d.Click(TransformFrame::IDC_COPY);
    EXPECT_EQ(d.Text(TransformFrame::IDC_NB_COPY), "2");
    d.Click(IDCANCEL);
}

TEST_F(DlgTranslation, ClickedVector)
{
    AddCloud(u"Area", {{-5, -5, 0}, {5, 5, 0}}, false);
    Attach(m_Doc);
    Frame();
    std::unique_ptr<D> dlg = D::Start(m_Doc);
    Click(0, 0);
    Click(0, 3);
    VtnDialogDriver(*dlg).Click(D::IDC_DEFINE);
    const GVector3 v = dlg->Vector();
    EXPECT_NEAR(v.y, 3.0, 0.05);
    EXPECT_NEAR(v.x, 0.0, 0.05);
    VtnDialogDriver(*dlg).Click(IDCANCEL);
}

}  // namespace
}  // namespace alignment_test
