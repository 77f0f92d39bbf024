/*
 * Exercises modal and modeless dialogs without a screen. A test queues sessions and message box
 * answers in the script, and DoModal then runs a session, whose driver acts as the user. Calls on
 * the dialog itself act as the program and may do things the user can't. Answers have to be queued
 * before DoModal, and the fixture's teardown fails a test that leaves one unused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SampleDialog.h"
#include "UiTestFixture.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUiError.h"
#include "platform/ui/VtnUiScript.h"

using Dialogs = UiTest;

TEST_F(Dialogs, OpeningShowsTheMembersInTheControls)
{
    SampleDialog dlg;
    // Nothing runs yet: the session is only queued, and DoModal below starts it. The trailing 420
    // is the id of the dialog it is meant for.
    Script().RunDialog([](VtnDialogDriver& d) {
        EXPECT_EQ(d.Text(SampleDialog::IdCount), "12");
        EXPECT_EQ(d.Text(SampleDialog::IdScale), "3.14159"); // 6 significant digits
        EXPECT_EQ(d.Text(SampleDialog::IdName), "part");
        EXPECT_EQ(d.Check(SampleDialog::IdCheck), 1);
        // The member is 2, so the third button is checked and the first is not.
        EXPECT_EQ(d.Check(SampleDialog::IdRadioC), 1);
        EXPECT_EQ(d.Check(SampleDialog::IdRadioA), 0);
        EXPECT_EQ(d.Pos(SampleDialog::IdSlider), 20);
        EXPECT_EQ(d.CurSel(SampleDialog::IdList), 1);
        d.Click(IDCANCEL);
    }, 420);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST_F(Dialogs, OkReturnsItsIdWithTheMembersTakenFromTheControls)
{
    SampleDialog dlg;
    Script().RunDialog([](VtnDialogDriver& d) {
        // Blanks around a number are accepted, so this reads as 75.
        d.SetText(SampleDialog::IdCount, " 75 ")
            .SetText(SampleDialog::IdScale, "2.5e-3")
            .SetText(SampleDialog::IdName, "bracket")
            .Click(SampleDialog::IdApplyName)
            .Click(SampleDialog::IdCheck)
            .Click(SampleDialog::IdRadioA)
            .SetPos(SampleDialog::IdSlider, 99) // beyond the range: the slider stops at 50
            .SelectRow(SampleDialog::IdList, 2)
            .Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_Count, 75);
    EXPECT_FLOAT_EQ(dlg.m_Scale, 2.5e-3f);
    EXPECT_EQ(dlg.m_Name, "BRACKET");
    // The box started checked, so one click clears it.
    EXPECT_EQ(dlg.m_Keep, 0);
    EXPECT_EQ(dlg.m_Direction, 0);
    EXPECT_EQ(dlg.m_Level, 50);
    EXPECT_EQ(dlg.m_Quality, 2);
    EXPECT_FALSE(dlg.IsWindow());
}

TEST_F(Dialogs, CancelLeavesTheMembersAsTheyWere)
{
    SampleDialog dlg;
    Script().RunDialog([](VtnDialogDriver& d) {
        // Closing the window counts as Cancel, so the values entered are dropped.
        d.SetText(SampleDialog::IdCount, "3").Click(SampleDialog::IdRadioB).Close();
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_Count, 12);
    EXPECT_EQ(dlg.m_Direction, 2);
}

TEST_F(Dialogs, ABadValueKeepsTheDialogOpenWithTheValidationMessage)
{
    struct Case {
        int field;
        const char* text;
        const char* message;
    };
    // Text that is no number, or too large for the type, fails in the conversion and gets the
    // plain message: 99999999999 exceeds a 32-bit int and 1e999 exceeds a double. Only a value
    // that converts, such as 150, reaches the range check.
    const Case cases[] = {
        {SampleDialog::IdCount, "150", "Enter an integer between 0 and 100."},
        {SampleDialog::IdCount, "-1", "Enter an integer between 0 and 100."},
        {SampleDialog::IdCount, "12abc", "Enter an integer."},
        {SampleDialog::IdCount, "", "Enter an integer."},
        {SampleDialog::IdCount, "99999999999", "Enter an integer."},
        {SampleDialog::IdScale, "abc", "Enter a number."},
        {SampleDialog::IdScale, "1e999", "Enter a number."},
        {SampleDialog::IdScale, "nan", "Enter a number."},
        {SampleDialog::IdName, "a much longer name", "Enter no more than 10 characters."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case gets a new dialog, so the other fields hold valid values and only the one
        // under test can fail.
        SampleDialog dlg;
        // The answer must be waiting before the session clicks OK, since the message box opens
        // during that click.
        Script().AnswerMessageBox(IDOK, c.message);
        Script().RunDialog([&](VtnDialogDriver& d) {
            d.SetText(c.field, c.text).Click(IDOK);
            EXPECT_TRUE(d.IsOpen());
            // The focus goes to the field at fault, so the user can correct it at once.
            EXPECT_EQ(dlg.GetFocusId(), c.field);
            // The refused OK leaves the session running, so it has to end the dialog itself.
            d.Click(IDCANCEL);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(Script().Messages().back().text, c.message);
        EXPECT_EQ(Script().Messages().back().type, MB_OK | MB_ICONEXCLAMATION);
    }
}

TEST_F(Dialogs, FixingTheBadValueThenOkEndsTheRun)
{
    SampleDialog dlg;
    // Part of the message is enough to match. One answer is queued because only the first OK
    // raises a message.
    Script().AnswerMessageBox(IDOK, "between 0 and 100");
    Script().RunDialog([](VtnDialogDriver& d) {
        d.SetText(SampleDialog::IdCount, "101").Click(IDOK);
        // 100 is the upper limit itself and is accepted.
        d.SetText(SampleDialog::IdCount, "100").Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_Count, 100);
}

TEST_F(Dialogs, FloatsShowSixSignificantDigitsAndDoublesFifteen)
{
    // Shows one value through a float and a double member, so both precisions can be compared side
    // by side.
    struct Echo : VtnDialog {
        Echo() : VtnDialog(1, "Echo") { AddEdit(10).AddEdit(11); }
        void DoDataExchange(VtnDataExchange& dx) override
        {
            dx.Text(10, f);
            dx.Text(11, d);
        }
        float f = 0;
        double d = 0;
    };
    struct Case {
        double value;
        const char* asFloat;
        const char* asDouble;
    };
    // 123456789 has nine digits: six for a float force the exponent form, while fifteen for a
    // double show it whole. Exponents carry no leading zero, so it is 1e-5 and not 1e-05.
    const Case cases[] = {{0.1, "0.1", "0.1"},
                          {1.0 / 3.0, "0.333333", "0.333333333333333"},
                          {1e-5, "1e-5", "1e-5"},
                          {123456789.0, "1.23457e+8", "123456789"},
                          {-2.5e-12, "-2.5e-12", "-2.5e-12"}};
    for (const Case& c : cases) {
        Echo e;
        e.f = float(c.value);
        e.d = c.value;
        e.Create();
        EXPECT_EQ(e.GetItemText(10), c.asFloat);
        EXPECT_EQ(e.GetItemText(11), c.asDouble);
        // Reading back takes the rounded text, not the number first shown: the float made from 1/3
        // becomes 0.333333. The expected values are therefore parsed from the text.
        ASSERT_TRUE(e.UpdateData(true));
        EXPECT_FLOAT_EQ(e.f, std::stof(c.asFloat));
        EXPECT_DOUBLE_EQ(e.d, std::stod(c.asDouble));
        e.DestroyWindow();
    }
}

TEST_F(Dialogs, AnUnknownControlIdNamesTheIdAndTheDialog)
{
    SampleDialog dlg;
    dlg.Create();
    try {
        dlg.SetItemText(4242, "x");
        FAIL() << "no error";
    } catch (const VtnUiError& e) {
        EXPECT_NE(std::string(e.what()).find("4242"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("Sample settings"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("420"), std::string::npos);
    }
    EXPECT_THROW(dlg.SetPos(SampleDialog::IdName, 3), VtnUiError); // an edit is not a slider
    // The list has rows 0 to 2, so row 7 is refused by an error and not by an empty text.
    EXPECT_THROW(dlg.GetRowText(SampleDialog::IdList, 7), VtnUiError);
    // A handler for an unknown id is refused when it is attached, before it could silently never
    // run.
    EXPECT_THROW(dlg.OnClicked(4242, [] {}), VtnUiError);
}

TEST_F(Dialogs, TheUserCannotActOnDisabledOrHiddenControls)
{
    SampleDialog dlg;
    dlg.Create();
    VtnDialogDriver d(dlg);
    dlg.EnableItem(SampleDialog::IdCheck, false);
    dlg.ShowItem(SampleDialog::IdCount, false);
    // The driver's errors have a type of their own, which separates a step no user could take from
    // a wrong call by the program.
    EXPECT_THROW(d.Click(SampleDialog::IdCheck), VtnUiScriptError);
    EXPECT_THROW(d.SetText(SampleDialog::IdCount, "1"), VtnUiScriptError);
    dlg.SetItemText(SampleDialog::IdCount, "7"); // the program still can
    EXPECT_EQ(dlg.GetItemText(SampleDialog::IdCount), "7");
}

TEST_F(Dialogs, SettingAnEditsTextNotifiesAsTypingDoes)
{
    SampleDialog dlg;
    dlg.Create();
    const int afterOpening = dlg.nameChanges;
    EXPECT_EQ(afterOpening, 1); // the exchange at opening wrote the name
    dlg.SetItemText(SampleDialog::IdName, "a");
    VtnDialogDriver(dlg).SetText(SampleDialog::IdName, "b");
    // One change came from the program and one from the driver, and each counts once.
    EXPECT_EQ(dlg.nameChanges, afterOpening + 2);
}

TEST_F(Dialogs, AModalDialogWithoutAScriptedSessionFailsLoudly)
{
    SampleDialog dlg;
    // With no user to end it, a modal dialog would wait for ever, so it throws.
    EXPECT_THROW(dlg.DoModal(), VtnUiScriptError);
    // The failure is also kept in the script, where it can be found even if the exception is
    // caught on the way.
    ASSERT_EQ(Script().Failures().size(), 1u);
    EXPECT_NE(Script().Failures()[0].find("Sample settings"), std::string::npos);
    // The window is taken down although DoModal left by an exception.
    EXPECT_FALSE(dlg.IsWindow());
}

TEST_F(Dialogs, ASessionThatLeavesTheDialogOpenFailsLoudly)
{
    SampleDialog dlg;
    // The session enters a value but never clicks OK or Cancel, so the dialog is still open when
    // it returns.
    Script().RunDialog([](VtnDialogDriver& d) { d.SetText(SampleDialog::IdCount, "5"); });
    EXPECT_THROW(dlg.DoModal(), VtnUiScriptError);
}

TEST_F(Dialogs, AMessageBoxWithNoScriptedAnswerFailsTheRun)
{
    SampleDialog dlg;
    // 500 is out of range, so OK opens a message box for which no answer was queued.
    Script().RunDialog([](VtnDialogDriver& d) { d.SetText(SampleDialog::IdCount, "500").Click(IDOK); });
    EXPECT_THROW(dlg.DoModal(), VtnUiScriptError);
    ASSERT_FALSE(Script().Failures().empty());
    // The failure quotes the message, which tells the reader of a test log which box came up.
    EXPECT_NE(Script().Failures()[0].find("Enter an integer between 0 and 100."), std::string::npos);
}

TEST_F(Dialogs, NestedModalDialogsTakeTheirSessionsInOrder)
{
    // The inner dialog runs inside the click handler of the outer one, so its whole session takes
    // place before the outer session goes on to click OK.
    struct Outer : VtnDialog {
        Outer() : VtnDialog(1, "Outer")
        {
            AddButton(50, "Details...").AddButton(IDOK, "OK");
            OnClicked(50, [this]() {
                SampleDialog inner;
                innerResult = inner.DoModal();
                innerCount = inner.m_Count;
            });
        }
        int innerResult = 0, innerCount = 0;
    } outer;
    // The ids 1 and 420 tie each session to its dialog. The second is taken while the first is
    // still in progress.
    Script().RunDialog([](VtnDialogDriver& d) { d.Click(50).Click(IDOK); }, 1);
    Script().RunDialog([](VtnDialogDriver& d) { d.SetText(SampleDialog::IdCount, "9").Click(IDOK); }, 420);
    EXPECT_EQ(outer.DoModal(), IDOK);
    EXPECT_EQ(outer.innerResult, IDOK);
    EXPECT_EQ(outer.innerCount, 9);
}

TEST_F(Dialogs, ModelessDialogsStayOpenUntilDestroyed)
{
    // A modeless dialog has no DoModal to end it, so Cancel is overridden to destroy the window.
    struct Tool : VtnDialog {
        Tool() : VtnDialog(7, "Tool") { AddButton(IDOK, "Apply").AddButton(IDCANCEL, "Close"); }
        void OnCancel() override { DestroyWindow(); }
        void OnWindowDestroyed() override { destroyed = true; }
        bool destroyed = false;
    } tool;
    ASSERT_TRUE(tool.Create());
    EXPECT_TRUE(tool.IsWindowVisible());
    VtnDialogDriver d(tool);
    d.Click(IDOK); // OK of a modeless dialog only hides it
    EXPECT_FALSE(tool.IsWindowVisible());
    EXPECT_EQ(tool.Result(), IDOK);
    // The window can be shown again, so OK did not destroy it.
    tool.ShowWindow(true);
    // Closing goes through OnCancel, which destroys the window and so sets the flag.
    d.Close();
    EXPECT_TRUE(tool.destroyed);
    EXPECT_FALSE(tool.IsWindow());
}

TEST_F(Dialogs, RadioGroupsEndAtTheNextGroupStyle)
{
    VtnDialog dlg(3, "Radios");
    // The group style on 103 ends the first group. The check box 105 has no group style but is no
    // radio button, so the second group stops at 104.
    dlg.AddRadio(101, "a", VtnStyleGroup).AddRadio(102, "b").AddRadio(103, "c", VtnStyleGroup).AddRadio(104, "d").AddCheckBox(105, "e");
    EXPECT_EQ(dlg.RadioGroup(102), (std::vector<int>{101, 102}));
    EXPECT_EQ(dlg.RadioGroup(104), (std::vector<int>{103, 104}));
    dlg.Create();
    VtnDialogDriver d(dlg);
    d.Click(102).Click(103).Click(104);
    // 102 stays checked through the later clicks, because they fall in the other group. Within
    // that group, 104 takes the check from 103.
    EXPECT_EQ(dlg.GetCheckedRadioButton(101), 102);
    EXPECT_EQ(dlg.GetCheckedRadioButton(103), 104);
    EXPECT_EQ(dlg.GetCheck(103), 0);
}

TEST_F(Dialogs, SortedListsKeepRowsInOrderWithTheirData)
{
    VtnDialog dlg(3, "Lists");
    dlg.AddListBox(9, VtnStyleSorted).AddComboBox(8, VtnStyleDropDownList);
    dlg.Create();
    // AddString returns the row where the text landed, so the data goes to the right row: bravo is
    // added last but lands in row 1. Later insertions must carry the data along.
    for (const char* s : {"delta", "Alpha", "charlie", "bravo"})
        dlg.SetItemData(9, dlg.AddString(9, s), intptr_t(s[0]));
    EXPECT_EQ(dlg.GetRowText(9, 0), "Alpha");
    EXPECT_EQ(dlg.GetRowText(9, 3), "delta");
    EXPECT_EQ(dlg.GetItemData(9, 1), intptr_t('b'));
    dlg.AddString(8, "one");
    dlg.AddString(8, "two");
    VtnDialogDriver(dlg).SelectRow(8, 1);
    EXPECT_EQ(dlg.GetItemText(8), "two");
    // The exact search ignores case but compares the whole text.
    EXPECT_EQ(dlg.FindStringExact(8, "TWO"), 1);
    // A drop-down list offers only its rows, so the user can't type into it.
    EXPECT_THROW(VtnDialogDriver(dlg).SetText(8, "three"), VtnUiScriptError);
}

TEST_F(Dialogs, LeavingAFieldAndTimersReachTheirHandlers)
{
    struct Folder : VtnDialog {
        Folder() : VtnDialog(177, "Settings")
        {
            AddEdit(1340).AddButton(IDOK, "OK");
            // Strips slashes and blanks from the end when the field is left: "/tmp/work// " loses
            // one blank and two slashes.
            OnKillFocus(1340, [this]() {
                std::string t = GetItemText(1340);
                while (!t.empty() && (t.back() == '/' || t.back() == ' '))
                    t.pop_back();
                SetItemText(1340, t);
            });
        }
        // Adds the timer's id, so the sum shows both which timer fired and how often.
        void OnTimer(int id) override { ticks += id; }
        int ticks = 0;
    } dlg;
    dlg.Create();
    VtnDialogDriver(dlg).SetText(1340, "/tmp/work// ").Leave(1340);
    EXPECT_EQ(dlg.GetItemText(1340), "/tmp/work");
    dlg.SetTimer(3, 33);
    Backend().AdvanceTime(100);
    // A period of 33 fits three times into 100, at 33, 66 and 99, and each tick adds the id 3.
    EXPECT_EQ(dlg.ticks, 9);
    dlg.KillTimer(3);
    Backend().AdvanceTime(100);
    EXPECT_EQ(dlg.ticks, 9);
    dlg.SetTimer(1, 10);
    dlg.DestroyWindow(); // timers go with the window
    Backend().AdvanceTime(100);
    EXPECT_EQ(dlg.ticks, 9);
}

TEST_F(Dialogs, DroppedFilesReachOnlyADialogThatTakesThem)
{
    SampleDialog plain;
    Script().RunDialog([](VtnDialogDriver& d) {
        // The throw is caught inside the session, so it can still go on to cancel the dialog.
        EXPECT_THROW(d.DropFiles({"/tmp/a.stl"}), VtnUiScriptError);
        d.Click(IDCANCEL);
    }, 420);
    plain.DoModal();
    std::vector<std::string> dropped;
    SampleDialog taking;
    // Taking files has to be asked for before the dialog runs. The handler gets the paths of one
    // drop together, in their order.
    taking.DragAcceptFiles([&](const std::vector<std::string>& paths) { dropped = paths; });
    Script().RunDialog([](VtnDialogDriver& d) { d.DropFiles({"/tmp/a.stl", "/tmp/b.stl"}).Click(IDCANCEL); }, 420);
    taking.DoModal();
    EXPECT_EQ(dropped, (std::vector<std::string>{"/tmp/a.stl", "/tmp/b.stl"}));
}
