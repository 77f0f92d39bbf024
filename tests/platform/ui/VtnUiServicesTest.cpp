/*
 * Covers the services around dialogs: message boxes, file dialogs and their filters, cursors,
 * timers, clipboard and status text. Answers are queued in a script before the call that needs
 * them, and an answer that does not fit, or none at all, raises VtnUiScriptError instead of
 * waiting for a user. Time moves only when a test advances the backend's clock.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "UiTestFixture.h"
#include "platform/ui/VtnUiCursor.h"
#include "platform/ui/VtnFileDialog.h"
#include "platform/ui/VtnFileFilter.h"
#include "platform/ui/VtnScopedCursor.h"
#include "platform/ui/VtnTimer.h"
#include "platform/ui/VtnUiError.h"
#include "platform/ui/VtnWaitCursor.h"

using UiServices = UiTest;

TEST_F(UiServices, MessageBoxAnswersAreConsumedInOrder)
{
    Script().AnswerMessageBox(IDYES);
    Script().AnswerMessageBox(IDCANCEL, "Save");
    EXPECT_EQ(VtnUi::MessageBox("Restart now?", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(VtnUi::MessageBox("Save the changes?", MB_YESNOCANCEL), IDCANCEL);
    ASSERT_EQ(Script().Messages().size(), 2u);
    EXPECT_EQ(Script().Messages()[0].type, MB_YESNO | MB_ICONQUESTION);
    // Both answers are used up, so a third box has nothing to take.
    EXPECT_THROW(VtnUi::MessageBox("One more"), VtnUiScriptError);
}

TEST_F(UiServices, AnAnswerThatIsNotAButtonOfTheBoxFails)
{
    Script().AnswerMessageBox(IDYES);
    EXPECT_THROW(VtnUi::MessageBox("Done.", MB_OK | MB_ICONINFORMATION), VtnUiScriptError);
}

TEST_F(UiServices, AStringResourceMessageUsesItsText)
{
    VtnResources::English().SetString(139, "ERROR ! an exception has interrupted the treatment.");
    Script().AnswerMessageBox(IDOK);
    VtnUi::SetAppTitle("Scan suite");
    // Given a number, the box loads its text from the resources; with no caption passed, it shows
    // the application title.
    VtnUi::MessageBox(139, MB_ICONERROR);
    EXPECT_EQ(Script().Messages()[0].text, "ERROR ! an exception has interrupted the treatment.");
    EXPECT_EQ(Script().Messages()[0].caption, "Scan suite");
}

TEST(FileFilter, ParsesTheCommandFormAndConvertsForWx)
{
    const VtnFileFilter f("IGES file (*.igs *.iges)|*.igs; *.iges|STEP file (*.stp *.step)|*.stp; *.step||");
    ASSERT_EQ(f.Count(), 2u);
    // The blank after each semicolon is dropped from the patterns.
    EXPECT_EQ(f.Entries()[0].patterns, (std::vector<std::string>{"*.igs", "*.iges"}));
    // Each pattern gets an upper-case twin, so that *.igs also finds PART.IGS where file names are
    // case-sensitive.
    EXPECT_EQ(f.ToWxWildcard(),
              "IGES file (*.igs *.iges)|*.igs;*.IGS;*.iges;*.IGES|STEP file (*.stp *.step)|*.stp;*.STP;*.step;*.STEP");
    // Filters are numbered from 1, while Entries() starts at 0. Matching ignores case.
    EXPECT_TRUE(f.Matches(1, "PART.IGES"));
    EXPECT_FALSE(f.Matches(2, "part.igs"));
    EXPECT_EQ(f.ExtensionOf(2), "stp");

    // An unclosed parenthesis in a description, a catch-all entry, no closing bars.
    const VtnFileFilter g("STL File as cloud(*.stl|*.stl|ASCII File(*.*)|*.*");
    // Only the bars separate the parts, so the open parenthesis stays in the description and
    // swallows nothing.
    ASSERT_EQ(g.Count(), 2u);
    EXPECT_EQ(g.Entries()[0].description, "STL File as cloud(*.stl");
    EXPECT_TRUE(g.Matches(2, "anything.xyz"));
    EXPECT_EQ(g.ExtensionOf(2), "");
    EXPECT_EQ(VtnFileFilter("").Count(), 0u);
    EXPECT_EQ(VtnFileFilter("").ToWxWildcard(), "*");
}

TEST_F(UiServices, SaveDialogsAddTheChosenFiltersExtension)
{
    VtnFileDialog dlg(false, ".asc", "", OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                      "Ascii space separated (*.asc)|*.asc|Binary (*.nsd)|*.nsd|Any (*.*)|*.*||");
    dlg.SetTitle("Export Cloud");
    // The four answers serve four DoModal calls on the same dialog. The last argument is the
    // chosen filter, so 2 turns "scan" into "scan.nsd".
    Script().AnswerFileDialog(IDOK, {"/data/scan"}, 2);
    Script().AnswerFileDialog(IDOK, {"/data/scan"}, 3);
    Script().AnswerFileDialog(IDOK, {"/data/scan.v2.asc"}, 1);
    Script().AnswerFileDialog(IDCANCEL);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetPathName(), "/data/scan.nsd");
    EXPECT_EQ(dlg.GetFilterIndex(), 2);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetPathName(), "/data/scan.asc"); // "*.*" stands for no extension: the default one
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetFileExt(), "asc");
    // The name already had an extension, so none was added, and the title loses just the last one.
    EXPECT_EQ(dlg.GetFileTitle(), "scan.v2");
    EXPECT_EQ(dlg.GetFolderPath(), "/data");
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // Cancelling also clears the path left by the run before.
    EXPECT_TRUE(dlg.GetPathNames().empty());
    EXPECT_EQ(Script().FileDialogs()[0].title, "Export Cloud");
}

TEST_F(UiServices, ScriptedFileAnswersMustFitTheDialog)
{
    VtnFileDialog single(true, "asc", "", OFN_FILEMUSTEXIST, "Text (*.txt)|*.txt||");
    // The dialog has a single filter, so number 2 is out of range.
    Script().AnswerFileDialog(IDOK, {"/a.txt"}, 2);
    EXPECT_THROW(single.DoModal(), VtnUiScriptError);
    // Two paths need OFN_ALLOWMULTISELECT, which this dialog was not given.
    Script().AnswerFileDialog(IDOK, {"/a.txt", "/b.txt"});
    EXPECT_THROW(single.DoModal(), VtnUiScriptError);
    VtnFileDialog multi(true, "asc", "", OFN_ALLOWMULTISELECT, "Text (*.txt)|*.txt||");
    // The refused answers above are used up too, otherwise this dialog would meet them first.
    Script().AnswerFileDialog(IDOK, {"/a.txt", "/b.txt"});
    ASSERT_EQ(multi.DoModal(), IDOK);
    EXPECT_EQ(multi.GetPathNames().size(), 2u);
}

TEST_F(UiServices, TheWaitCursorGivesBackTheCursorLastSet)
{
    VtnUiCursor::Set(VtnUiCursor(VtnCursorShape::Arrow));
    {
        VtnWaitCursor wait;
        EXPECT_EQ(Backend().ShownCursor().Shape(), VtnCursorShape::Wait);
        // A cursor set during the wait is remembered but not shown until the wait ends.
        VtnUiCursor::Set(VtnUiCursor::FromName("Cursor_pointing")); // chosen while waiting
        EXPECT_EQ(Backend().ShownCursor().Shape(), VtnCursorShape::Wait);
        {
            VtnWaitCursor nested;
        }
        // The end of the inner wait must not end the outer one.
        EXPECT_EQ(Backend().ShownCursor().Shape(), VtnCursorShape::Wait);
    }
    EXPECT_EQ(Backend().ShownCursor(), VtnUiCursor::FromName("Cursor_pointing"));
    {
        VtnScopedCursor cross{VtnUiCursor(VtnCursorShape::Cross)};
        EXPECT_EQ(Backend().ShownCursor().Shape(), VtnCursorShape::Cross);
    }
    EXPECT_EQ(Backend().ShownCursor(), VtnUiCursor::FromName("Cursor_pointing"));
    VtnUiCursor::Set(VtnUiCursor(VtnCursorShape::Arrow));
}

TEST_F(UiServices, TimersTickAsTheClockAdvances)
{
    int fast = 0, slow = 0;
    // Declared first, because the second timer's callback stops it.
    VtnTimer a([&] { ++fast; }), b([&] {
        if (++slow == 2)
            a.Stop();
    });
    a.Start(33);
    b.Start(100);
    Backend().AdvanceTime(99);
    // Ticks at 33, 66 and 99; the slow timer is not due before 100.
    EXPECT_EQ(fast, 3);
    Backend().AdvanceTime(300); // b's second tick at 200 stops a
    // The clock now stands at 399. The slow timer ticked at 100, 200 and 300; the fast one added
    // 132, 165 and 198 before it was stopped at 200.
    EXPECT_EQ(slow, 3);
    EXPECT_EQ(fast, 6);
    EXPECT_THROW(a.Start(0), VtnUiError);
}

TEST_F(UiServices, ClipboardAndStatusText)
{
    EXPECT_EQ(VtnUi::GetClipboardText(), "");
    VtnUi::SetClipboardText("1.5\t2.5");
    EXPECT_EQ(VtnUi::GetClipboardText(), "1.5\t2.5");
    VtnUi::SetStatusText("Click first point (eye location)");
    EXPECT_EQ(VtnUi::GetStatusText(), "Click first point (eye location)");
    VtnUi::MessageBeep(MB_ICONASTERISK);
    EXPECT_EQ(Backend().Beeps(), (std::vector<unsigned>{MB_ICONASTERISK}));
}

TEST(UiBackend, NoBackendIsAClearError)
{
    // Runs without the fixture and removes the backend, so the call below has nothing to show a
    // box with.
    VtnUi::Install(nullptr);
    try {
        VtnUi::MessageBox("x");
        // Reached only if no exception was thrown.
        FAIL();
    } catch (const VtnUiError& e) {
        EXPECT_NE(std::string(e.what()).find("backend"), std::string::npos);
    }
}
