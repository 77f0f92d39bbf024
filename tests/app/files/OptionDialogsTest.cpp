// The piece options of the mesh import: what the two dialogs store and
// what they leave as it was.
#include <string>

#include "app/files/DlgCleanCompound.h"
#include "app/files/DlgCleanVivid.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUiScript.h"
#include "FilesFixture.h"

namespace {

using OptionDialogsTest = FilesTest;

// Settings pass from one dialog object to the next: OK stores them and the next constructor loads
// them. Each block therefore builds a new object to see what was kept.
TEST_F(OptionDialogsTest, CompoundStoresTheThresholdOnlyWithTheThirdChoice)
{
    {
        DlgCleanCompound first;
        EXPECT_EQ(first.m_Compound, 0);
        EXPECT_EQ(first.m_NbTri, 0);
        Script().RunDialog(
            [](VtnDialogDriver& d) {
                EXPECT_FALSE(d.Enabled(DlgCleanCompound::IDC_NB_TRI));
                d.Click(DlgCleanCompound::IDC_DELETE_LESS);
                EXPECT_TRUE(d.Enabled(DlgCleanCompound::IDC_NB_TRI));
                d.SetText(DlgCleanCompound::IDC_NB_TRI, "120").Click(IDOK);
            },
            DlgCleanCompound::IDD);
        EXPECT_EQ(first.DoModal(), IDOK);
    }
    {
        // Another number typed, then choice 1: the stored threshold stays.
        DlgCleanCompound second;
        EXPECT_EQ(second.m_Compound, 2);
        EXPECT_EQ(second.m_NbTri, 120);
        Script().RunDialog([](VtnDialogDriver& d) {
            // The field is still enabled because choice 2 was loaded, so 7 can be typed before
            // choice 1 disables it; OK then stores the choice and leaves 120.
            d.SetText(DlgCleanCompound::IDC_NB_TRI, "7").Click(DlgCleanCompound::IDC_GROUP);
            EXPECT_FALSE(d.Enabled(DlgCleanCompound::IDC_NB_TRI));
            d.Click(IDOK);
        });
        second.DoModal();
    }
    DlgCleanCompound third;
    EXPECT_EQ(third.m_Compound, 1);
    EXPECT_EQ(third.m_NbTri, 120);
    // Escape keeps the members as loaded and saves nothing.
    Script().RunDialog([](VtnDialogDriver& d) { d.Click(DlgCleanCompound::IDC_EXPLODE).Close(); });
    EXPECT_EQ(third.DoModal(), IDCANCEL);
    // A new object reads the stored choice, which is still 1 after the cancelled click on choice
    // 0.
    EXPECT_EQ(DlgCleanCompound().m_Compound, 1);
}

TEST_F(OptionDialogsTest, CompoundThresholdOutsideItsRangeKeepsTheDialogOpen)
{
    // 100000 is one above the highest number accepted, and -1 is negative. The refused OK raises a
    // message box, whose answer must be queued beforehand.
    for (const char* bad : {"100000", "-1"}) {
        DlgCleanCompound dialog;
        Script().AnswerMessageBox(IDOK);
        Script().RunDialog([bad](VtnDialogDriver& d) {
            d.Click(DlgCleanCompound::IDC_DELETE_LESS).SetText(DlgCleanCompound::IDC_NB_TRI, bad).Click(IDOK);
            EXPECT_TRUE(d.IsOpen()) << bad;
            d.SetText(DlgCleanCompound::IDC_NB_TRI, "99999").Click(IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_NbTri, 99999);
    }
}

TEST_F(OptionDialogsTest, VividKeepsTheThresholdWhenPiecesAreNotDropped)
{
    {
        DlgCleanVivid first;
        EXPECT_EQ(first.m_DeleteLess, 1);
        EXPECT_EQ(first.m_NbTri, 50);
        EXPECT_EQ(first.m_CutData, 2);
        Script().RunDialog([](VtnDialogDriver& d) {
            // m_CutData is not the number in the name of the button: 2 goes with IDC_CUT_5 and 5
            // with IDC_CUT_20.
            EXPECT_EQ(d.Check(DlgCleanVivid::IDC_CUT_5), 1);
            EXPECT_TRUE(d.Visible(DlgCleanVivid::IDC_NB_TRI));
            // The box starts ticked, so this click clears it; the field disappears and the 9 is
            // not stored, leaving 50.
            d.SetText(DlgCleanVivid::IDC_NB_TRI, "9").Click(DlgCleanVivid::IDC_DELETE_LESS);
            EXPECT_FALSE(d.Visible(DlgCleanVivid::IDC_NB_TRI));
            d.Click(DlgCleanVivid::IDC_CUT_20).Click(IDOK);
        });
        first.DoModal();
    }
    DlgCleanVivid second;
    EXPECT_EQ(second.m_DeleteLess, 0);
    EXPECT_EQ(second.m_NbTri, 50);
    EXPECT_EQ(second.m_CutData, 5);
}

}  // namespace
