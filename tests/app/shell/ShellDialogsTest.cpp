// The shell's dialogs on the in-memory window layer: About closes only by
// its button, the interface choice ends at the first click.
#include <gtest/gtest.h>

#include "app/res/AppResources.h"
#include "app/shell/DlgAbout.h"
#include "app/shell/DlgInterfaceChoice.h"
#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiMemoryBackend.h"

namespace {

// Runs the About box and the interface choice without a real window: SetUp puts an in-memory
// backend behind VtnUi, and the tests drive the dialogs through its script. Each test queues the
// dialog steps and any message-box answer first and calls DoModal afterwards, which plays them
// back. TearDown takes the backend out again, so m_Backend is meant for use only between the two.
class ShellDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto backend = std::make_unique<VtnUiMemoryBackend>();
        // The plain pointer is taken before the move, because the unique_ptr gives up the backend
        // there.
        m_Backend = backend.get();
        VtnUi::Install(std::move(backend));
        AppResources::Register();
    }
    void TearDown() override { VtnUi::Install(nullptr); }
    VtnUiMemoryBackend* m_Backend = nullptr;
};

}  // namespace

TEST_F(ShellDialogs, AboutStaysOpenOnEscapeWithMessage367)
{
    VtnUiScript& script = m_Backend->Script();
    script.AnswerMessageBox(IDOK, "You must close the dialog box using one of the buttons.");
    bool stillOpen = false;
    script.RunDialog(
        [&](VtnDialogDriver& d) {
            d.Close();
            // Read between Close and the click: afterwards the dialog has ended and could no
            // longer show that Close was refused.
            stillOpen = d.IsOpen();
            d.Click(IDOK);
        },
        DlgAbout::IDD);
    DlgAbout about;
    EXPECT_EQ(about.DoModal(), IDOK);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(script.Messages().size(), 1u);
    EXPECT_EQ(script.Messages()[0].type & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(script.Unconsumed(), 0u);
}

TEST_F(ShellDialogs, InterfaceChoiceEndsAtTheFirstClick)
{
    VtnUiScript& script = m_Backend->Script();
    script.RunDialog([](VtnDialogDriver& d) { d.Click(DlgInterfaceChoice::IDC_CLASSICAL); }, DlgInterfaceChoice::IDD);
    DlgInterfaceChoice first(0, 0);
    EXPECT_EQ(first.m_Choice, 1);  // modern preselected at first start
    EXPECT_EQ(first.DoModal(), IDOK);
    EXPECT_EQ(DlgInterfaceChoice::LookOf(first.m_Choice), 213u);

    // From the colours dialog with a ribbon look: the other family applies its look.
    unsigned applied = 0;
    script.RunDialog([](VtnDialogDriver& d) { d.Click(DlgInterfaceChoice::IDC_MODERN); }, DlgInterfaceChoice::IDD);
    DlgInterfaceChoice same(1, 216);
    same.m_ApplyLook = [&](unsigned look) { applied = look; };
    EXPECT_EQ(same.DoModal(), IDOK);
    // Look 216 already belongs to the modern family, so clicking modern leaves applied at its
    // starting 0.
    EXPECT_EQ(applied, 0u);
    script.RunDialog([](VtnDialogDriver& d) { d.Click(DlgInterfaceChoice::IDC_CLASSICAL); }, DlgInterfaceChoice::IDD);
    DlgInterfaceChoice other(1, 216);
    other.m_ApplyLook = [&](unsigned look) { applied = look; };
    EXPECT_EQ(other.DoModal(), IDOK);
    EXPECT_EQ(applied, 213u);
}
