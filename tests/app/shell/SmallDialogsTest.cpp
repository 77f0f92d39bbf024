// The small shared dialogs on the in-memory window layer: the form of
// labelled values, the projection direction's remembered choices and the
// recycle-bin question at save time.
#include <gtest/gtest.h>

#include "app/shell/DlgGenericEnterValue.h"
#include "app/shell/DlgProgression.h"
#include "app/shell/DlgProjectionDir.h"
#include "app/shell/DlgSaveTrash.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiMemoryBackend.h"
#include "scene/document/Preference.h"
#include "scene/document/SettingsFixture.h"

namespace {

// Drives the small dialogs through scripted steps on an in-memory backend, on top of the settings
// fixture. SetUp starts the base fixture first, installs the backend and copies PrefGlobal, which
// the tests change freely; TearDown undoes this in reverse order. A test queues its RunDialog
// steps before it opens the dialog, and TearDown fails any test that leaves a step unplayed.
class SmallDialogs : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        auto backend = std::make_unique<VtnUiMemoryBackend>();
        m_Backend = backend.get();
        VtnUi::Install(std::move(backend));
        m_Saved = PrefGlobal;
    }
    void TearDown() override
    {
        // Must come before Install(nullptr), since Script() reaches through m_Backend into the
        // backend that VtnUi holds.
        EXPECT_EQ(Script().Unconsumed(), 0u);
        VtnUi::Install(nullptr);
        PrefGlobal = m_Saved;
        SettingsFixture::TearDown();
    }
    VtnUiScript& Script() { return m_Backend->Script(); }

    Preference m_Saved;
    VtnUiMemoryBackend* m_Backend = nullptr;
};

TEST_F(SmallDialogs, ThreeLabelsWithTwoValuesGiveThreeTexts)
{
    DlgGenericEnterValue dlg;
    dlg.AddChoicePair("Width", "10");
    dlg.AddChoicePair("Height", "20");
    dlg.AddChoice("Depth");
    Script().RunDialog([](VtnDialogDriver& d) {
        // Control ids run on from the first row, so row i has its label at IDC_FIRST_LABEL + i and
        // its value at IDC_FIRST_VALUE + i; + 2 is the third row.
        EXPECT_EQ(d.Text(DlgGenericEnterValue::IDC_FIRST_LABEL + 2), "Depth");
        EXPECT_EQ(d.Text(DlgGenericEnterValue::IDC_FIRST_VALUE + 1), "20");
        EXPECT_EQ(d.Text(DlgGenericEnterValue::IDC_FIRST_VALUE + 2), "");
        d.SetText(DlgGenericEnterValue::IDC_FIRST_VALUE + 2, "5");
        d.Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.results, (std::vector<std::string>{"10", "20", "5"}));
}

TEST_F(SmallDialogs, DoNotChangeOriginalObjectIsNotRemembered)
{
    auto run = [this](int direction, int action) {
        Script().RunDialog([=](VtnDialogDriver& d) {
            d.Click(DlgProjectionDir::IDC_DIRECTION + direction);
            d.Click(DlgProjectionDir::IDC_ORIGINAL_ACTION + action);
            d.Click(IDOK);
        });
        // A new dialog for each run, so whatever a later one starts with was remembered outside
        // the dialog object.
        DlgProjectionDir dlg;
        dlg.DoModal();
        return std::make_pair(dlg.m_Direction, dlg.m_OriginalObjAction);
    };
    DlgProjectionDir fresh;
    EXPECT_EQ(fresh.m_Direction, 4);
    EXPECT_EQ(fresh.m_OriginalObjAction, 2);
    // Stores direction 1 and action 1. The next run returns (2, 0), but only its direction
    // replaces the stored one, so the dialog after it starts with 2 and 1.
    run(1, 1);
    EXPECT_EQ(run(2, 0), std::make_pair(2, 0)) << "used for this run";
    DlgProjectionDir next;
    EXPECT_EQ(next.m_Direction, 2);
    EXPECT_EQ(next.m_OriginalObjAction, 1) << "the earlier stored action";
}

TEST_F(SmallDialogs, AskSaveTrashRules)
{
    // A stored 1 answers no and a stored 2 answers yes; no dialog is scripted for either.
    PrefGlobal.m_SaveTrash = 1;
    EXPECT_FALSE(DlgSaveTrash::AskSaveTrash());
    PrefGlobal.m_SaveTrash = 2;
    EXPECT_TRUE(DlgSaveTrash::AskSaveTrash());

    struct Case {
        int choice;
        // Either a button id to click or 0, which is tested below to choose Close instead.
        int button;  // 0 closes the box
        bool saved;
        int stored;
    } cases[] = {
        {2, DlgSaveTrash::IDC_NO, true, 2},   // "No" with "always save": saved, never asked again
        {0, DlgSaveTrash::IDC_NO, false, 0},  {1, DlgSaveTrash::IDC_NO, false, 1},
        {0, DlgSaveTrash::IDC_YES, true, 0},  {0, 0, true, 0},
    };
    for (const Case& c : cases) {
        // Set back for each case, because a stored 1 or 2 answers without the dialog: the 2 left
        // by the first case would keep the second case's step from being played.
        PrefGlobal.m_SaveTrash = 0;
        Script().RunDialog([&](VtnDialogDriver& d) {
            d.Click(DlgSaveTrash::IDC_CHOICE + c.choice);
            if (c.button)
                d.Click(c.button);
            else
                d.Close();
        });
        EXPECT_EQ(DlgSaveTrash::AskSaveTrash(), c.saved) << c.choice << " " << c.button;
        EXPECT_EQ(PrefGlobal.m_SaveTrash, c.stored) << c.choice << " " << c.button;
    }
}

}  // namespace

TEST_F(SmallDialogs, ProgressBoxShowsItsCaptionAndKeepsTheBarInRange)
{
    DlgProgression box;
    ASSERT_TRUE(box.Open("Reading project", 50));
    EXPECT_TRUE(box.IsWindowVisible());
    EXPECT_EQ(box.Caption(), "Reading project");
    // Start at -1, a value GetRange should not give, so that an untouched output fails the checks.
    int low = -1, high = -1;
    box.GetRange(DlgProgression::IDC_PROGRESS, low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 50);
    box.SetPosition(20);
    EXPECT_EQ(box.GetPos(DlgProgression::IDC_PROGRESS), 20);
    // Past the upper end of 50, so the bar stops at 50 and not at 80.
    box.SetPosition(80);
    EXPECT_EQ(box.GetPos(DlgProgression::IDC_PROGRESS), 50);
    box.DestroyWindow();
    box.SetPosition(10);  // closed: nothing happens
    EXPECT_FALSE(box.IsWindow());
}
