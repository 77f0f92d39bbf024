// The label dialog on the headless window layer: deviations and their
// colours, numbering, what OK makes of new and edited labels, Cancel.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiMemoryBackend.h"
#include "platform/ui/VtnUiScript.h"
#include "scene/annotation/DlgGenericLabel.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "tests/scene/document/DialogFixture.h"

namespace {

// RunDialog only stores the script; the next DoModal plays it. The script therefore comes first,
// and a script that never clicks OK or Cancel would leave the dialog open.
class LabelDialog : public DialogFixture {
protected:
    // Fills in only the kind and the measured value, as a measuring command would. Reference and
    // tolerances come from what the script types.
    static LabelInfo Row(LabelInfoType type, double measured)
    {
        LabelInfo row;
        row.m_Type = type;
        row.m_Meas = measured;
        return row;
    }
    // The label gets a single X row with reference and measurement both 1, hence a deviation of 0,
    // and is placed in the contour group where the dialog looks for taken numbers.
    DLabel* AddLabel(int number)
    {
        DLabel* label = new DLabel(GPointDouble(0, 0, 0), 0, 0);
        label->m_Number = number;
        label->AddInfo(LABELINFO_X, 1, 1, 0, 0, 0);
        m_Doc.CompInsert(label, 0, m_Doc.m_GroupContour, 0);
        return label;
    }

    DCompTree m_Doc;
};

// The deviation is reference minus measurement, here against 10.0, and the band is -0.2 to 0.2.
TEST_F(LabelDialog, DeviationTurnsRedOutsideTheBand)
{
    DlgGenericLabel dlg(GPointDouble(1, 2, 3), LABELTYPE_DEFAULT, &m_Doc, nullptr);
    dlg.AddInfo(Row(LABELINFO_DIAMETER, 10.0));
    Script().RunDialog([&](VtnDialogDriver& d) {
        d.SetText(DlgGenericLabel::IdTolMin, "-0.2").SetText(DlgGenericLabel::IdTolMax, "0.2");
        EXPECT_FALSE(d.Visible(DlgGenericLabel::ReferenceId(0)));  // a new label's rows start unchecked
        d.SetCheck(DlgGenericLabel::CheckId(0), 1);
        EXPECT_TRUE(d.Visible(DlgGenericLabel::ReferenceId(0)));
        struct Case {
            const char* reference;
            uint32_t colour;
            double deviation;
        } cases[] = {{"10.5", DlgGenericLabel::kRed, 0.5},  {"10.1", DlgGenericLabel::kBlack, 0.1},
                     {"10.2", DlgGenericLabel::kBlack, 0.2}, {" 9.8", DlgGenericLabel::kBlack, -0.2},
                     {"abc", DlgGenericLabel::kRed, -10.0}};
        // 10.5 gives 0.5 and is red, 10.1 gives 0.1 and is black. 10.2 and 9.8 sit on the limits,
        // which count as inside. "abc" reads as 0, so the deviation is -10 and red.
        for (const Case& c : cases) {
            d.SetText(DlgGenericLabel::ReferenceId(0), c.reference);
            EXPECT_EQ(dlg.DeviationColour(0), c.colour) << c.reference;
            EXPECT_NEAR(std::stod(d.Text(DlgGenericLabel::DeviationId(0))), c.deviation, 1e-6) << c.reference;
        }
        // A wider band recolours at once.
        d.SetText(DlgGenericLabel::IdTolMin, "-20");
        // The reference still holds "abc" from the last case. Its deviation of -10 now lies
        // between -20 and 0.2, so the row turns black without being edited.
        EXPECT_EQ(dlg.DeviationColour(0), DlgGenericLabel::kBlack);
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(LabelDialog, EveryRowOfThirtyUpdates)
{
    DlgGenericLabel dlg(GPointDouble(0, 0, 0), LABELTYPE_DEFAULT, &m_Doc, nullptr);
    // The kinds run from 13 to 42, so no two rows share one.
    for (int i = 0; i < 30; ++i)
        dlg.AddInfo(Row(static_cast<LabelInfoType>(13 + i), 1.0));
    Script().RunDialog([&](VtnDialogDriver& d) {
        d.SetText(DlgGenericLabel::IdTolMax, "0.5").SetText(DlgGenericLabel::IdTolMin, "-0.5");
        // Row 29 is the last of the thirty; its check box, reference and deviation controls must
        // all answer to their own ids. The deviation is 3 - 1 = 2, beyond the limit of 0.5.
        d.SetCheck(DlgGenericLabel::CheckId(29), 1);
        d.SetText(DlgGenericLabel::ReferenceId(29), "3");
        EXPECT_EQ(dlg.DeviationColour(29), DlgGenericLabel::kRed);
        EXPECT_NEAR(std::stod(d.Text(DlgGenericLabel::DeviationId(29))), 2.0, 1e-9);
        d.Click(IDCANCEL);
    });
    dlg.DoModal();
}

TEST_F(LabelDialog, ReferenceTextsReadTheirLeadingNumber)
{
    // Leading blanks are skipped and reading stops at the first character that does not fit, so "
    // 12.5mm" gives 12.5. Text without a number, or no text at all, gives 0 and no error.
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"abc", 0}, {"  12.5mm", 12.5}, {"-3", -3}, {"", 0}, {"1e2", 100}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(DlgGenericLabel::ReadNumber(c.text), c.value) << c.text;
}

TEST_F(LabelDialog, NextFreeNumber)
{
    // The result is the lowest number from 1 upwards that no label uses. {2, 3} gives 1, and in
    // {0, 1, 1, 2} neither the 0 nor the repeated 1 disturbs the answer 3.
    struct Case {
        std::vector<int> numbers;
        int next;
    } cases[] = {{{1, 2, 4}, 3}, {{}, 1}, {{2, 3}, 1}, {{0, 1, 1, 2}, 3}};
    for (const Case& c : cases) {
        // A fresh document for each case, so that labels of an earlier case do not count as taken.
        DCompTree doc;
        for (int n : c.numbers) {
            DLabel* label = new DLabel();
            label->m_Number = n;
            doc.CompInsert(label, 0, doc.m_GroupContour, 0);
        }
        TableSimpleOf<DLabel> list;
        DlgGenericLabel::MakeLabList(2, 3, list, &doc);
        ASSERT_EQ(list.m_Count, c.numbers.size());
        EXPECT_EQ(DlgGenericLabel::NextFreeNumber(list), c.next);
    }
}

TEST_F(LabelDialog, LabelsInTheRecycleBinAreNotListed)
{
    AddLabel(1);
    DLabel* binned = AddLabel(2);
    // Takes the label out of its group before putting it under the trash group, so it never has
    // two parents.
    m_Doc.CompRemove(binned, 0);
    m_Doc.CompInsert(binned, 0, m_Doc.m_GroupTrash, 0);
    TableSimpleOf<DLabel> list;
    DlgGenericLabel::MakeLabList(2, 3, list, &m_Doc);
    EXPECT_EQ(list.m_Count, 1u);
}

TEST_F(LabelDialog, NewLabelKeepsUncheckedRowsHiddenAndIsOneUndoStep)
{
    AddLabel(1);
    AddLabel(2);
    AddLabel(4);
    DGroup* attached = new DGroup();
    DlgGenericLabel dlg(GPointDouble(1, 2, 3), static_cast<LabelType>(6), &m_Doc, attached);
    dlg.AddInfo(Row(LABELINFO_X, 1.0));
    dlg.AddInfo(Row(LABELINFO_Y, 2.0));
    dlg.AddInfo(Row(LABELINFO_Z, 3.0));
    // Read after the three labels are in place, so only what OK does is counted.
    const unsigned long undo = m_Doc.m_UndoStack.m_Count;
    Script().RunDialog([&](VtnDialogDriver& d) {
        d.SetText(DlgGenericLabel::IdTolMin, "-0.1").SetText(DlgGenericLabel::IdTolMax, "0.3");
        d.SetText(DlgGenericLabel::IdComment, "bore");
        // Only the Y row is ticked. Its reference of 2.25 against the measured 2.0 gives the
        // deviation 0.25 checked below.
        d.SetCheck(DlgGenericLabel::CheckId(1), 1);
        d.SetText(DlgGenericLabel::ReferenceId(1), "2.25");
        d.Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    DLabel* label = dlg.m_Created;
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->m_Parent, m_Doc.m_GroupContour);
    EXPECT_EQ(m_Doc.m_UndoStack.m_Count, undo + 1);
    // Labels 1, 2 and 4 exist, so the gap at 3 is filled before 5 is considered.
    EXPECT_EQ(label->m_Number, 3);
    EXPECT_EQ(label->m_LabelType, 6);
    // On OK the attached group passes from the dialog to the new label.
    EXPECT_EQ(label->GetAttached(), attached);
    EXPECT_EQ(label->m_Text.ToUtf8(), "bore");
    EXPECT_FLOAT_EQ(label->m_TolMax, 0.3f);
    ASSERT_EQ(label->m_Infos.m_Count, 3u);
    // Unticked rows are stored with the label but marked as not shown, so they can be ticked again
    // in a later edit.
    const int shown[] = {0, 1, 0};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(label->m_Infos[i]->m_Shown, shown[i]) << i;
    EXPECT_DOUBLE_EQ(label->m_Infos[1]->m_Dev, 0.25);
    EXPECT_FLOAT_EQ(label->m_Infos[1]->m_TolMin, -0.1f);
    // The tolerances are remembered for the next new label.
    DlgGenericLabel next(GPointDouble(0, 0, 0), LABELTYPE_DEFAULT, &m_Doc, nullptr);
    // The remembered values live outside the dialog object, so a test that depends on the starting
    // tolerances has to set them itself.
    EXPECT_FLOAT_EQ(next.m_TolMax, 0.3f);
}

TEST_F(LabelDialog, NewLabelWithoutRowsIsNotKept)
{
    const unsigned long children = m_Doc.m_GroupContour->m_Children.m_Count;
    DlgGenericLabel dlg(GPointDouble(0, 0, 0), LABELTYPE_DEFAULT, &m_Doc, nullptr);
    Script().RunDialog([&](VtnDialogDriver& d) { d.Click(IDOK); });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // DoModal still returns IDOK, so callers must test m_Created for null and not rely on the
    // return value.
    EXPECT_EQ(dlg.m_Created, nullptr);
    EXPECT_EQ(m_Doc.m_GroupContour->m_Children.m_Count, children);
}

TEST_F(LabelDialog, CancelDeletesTheAttachedGroup)
{
    DGroup* attached = new DGroup();
    attached->SetName(u"probe points");
    DlgGenericLabel dlg(GPointDouble(0, 0, 0), LABELTYPE_DEFAULT, &m_Doc, attached);
    dlg.AddInfo(Row(LABELINFO_X, 1.0));
    Script().RunDialog([&](VtnDialogDriver& d) { d.Click(IDCANCEL); });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Checked through the dialog and not through the local pointer, which must not be followed
    // after Cancel.
    EXPECT_EQ(dlg.m_Attached, nullptr);
}

TEST_F(LabelDialog, EditingUpdatesCheckedRowsAndHidesTheOthers)
{
    DLabel* label = AddLabel(5);
    // The deviation is computed as 2 - 2.5 = -0.5. The edit below changes the reference to 3,
    // which turns it into 3 - 2.5 = 0.5.
    label->AddInfo(LABELINFO_Y, 2, 2.5, 0, 0, DLabel::ComputeDeviation);
    label->m_Infos[1]->m_Shown = 1;
    // Kept for comparison: unticking a row hides it but leaves its reference alone.
    const double keptRef = label->m_Infos[0]->m_Ref;
    DlgGenericLabel dlg(label, &m_Doc);
    Script().RunDialog([&](VtnDialogDriver& d) {
        // Shown rows open checked with their edits visible.
        EXPECT_EQ(d.Check(DlgGenericLabel::CheckId(1)), 1);
        EXPECT_TRUE(d.Visible(DlgGenericLabel::ReferenceId(1)));
        d.SetText(DlgGenericLabel::IdTolMax, "1").SetText(DlgGenericLabel::IdTolMin, "-1");
        d.SetText(DlgGenericLabel::ReferenceId(1), "3");
        d.SetCheck(DlgGenericLabel::CheckId(0), 0);
        d.Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(label->m_Infos[0]->m_Shown, 0);
    EXPECT_DOUBLE_EQ(label->m_Infos[0]->m_Ref, keptRef);
    EXPECT_EQ(label->m_Infos[1]->m_Shown, 1);
    EXPECT_DOUBLE_EQ(label->m_Infos[1]->m_Dev, 0.5);
    EXPECT_FLOAT_EQ(label->m_Infos[1]->m_TolMax, 1.0f);
    // The label is edited in place and stays in its group; no second label is made.
    EXPECT_EQ(label->m_Parent, m_Doc.m_GroupContour);
    EXPECT_EQ(m_Doc.m_RunningCmds.m_Count, 1u);  // the dialog runs as a command while it lives
}

}  // namespace
