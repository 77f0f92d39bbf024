// The colour button's notifications around its colour dialog, with a
// recording owner, on the in-memory window layer.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/ui/VtnDialogDriver.h"
#include "platform/ui/VtnMemoryDialogPeer.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiMemoryBackend.h"
#include "scene/annotation/ColorButtonA.h"
#include "scene/annotation/ColorTracker.h"

namespace {

constexpr int kButton = 1339;

class Owner : public VtnDialog {
public:
    Owner() : VtnDialog(900, "owner")
    {
        AddButton(kButton, "Color");
        AddButton(IDCANCEL, "Close");
    }
};

class ColorButtonATest : public ::testing::Test {
protected:
    // The backend must be installed before the owner's window is created, and the button can only
    // be attached once that window exists. Install takes ownership of the backend, so a plain
    // pointer is kept for reaching its script.
    void SetUp() override
    {
        auto backend = std::make_unique<VtnUiMemoryBackend>();
        m_Backend = backend.get();
        VtnUi::Install(std::move(backend));
        owner.Create();
        // The first callback records each notification with its colour and control id. The second
        // counts clicks that the button passes on as ordinary ones.
        button.SubclassDlgItem(
            kButton, owner, [this](int m, unsigned long c, int id) { sent.push_back({m, c}), ids.push_back(id); },
            [this] { ++plainClicks; });
    }
    void TearDown() override
    {
        owner.DestroyWindow();
        // A script left over means that an expected colour dialog never opened. This is read while
        // the backend is still installed.
        EXPECT_EQ(m_Backend->Script().Unconsumed(), 0u);
        VtnUi::Install(nullptr);
    }
    // Drops the colours so that a test can compare the order of the notifications alone.
    std::vector<int> Messages() const
    {
        std::vector<int> m;
        for (const auto& s : sent)
            m.push_back(s.first);
        return m;
    }

    Owner owner;
    ColorButtonA button;
    std::vector<std::pair<int, unsigned long>> sent;
    std::vector<int> ids;
    int plainClicks = 0;
    VtnUiMemoryBackend* m_Backend = nullptr;
};

TEST_F(ColorButtonATest, OkOnAnAutomaticButtonNotifiesInOrder)
{
    // The answer is queued before the click, because the click runs the modal dialog and returns
    // only once it has closed.
    m_Backend->Script().RunDialog([](VtnDialogDriver& d) { d.Click(IDOK); }, ColorTracker::IDD_COLORTRACKER);
    VtnDialogDriver(owner).Click(kButton);
    EXPECT_EQ(Messages(), (std::vector<int>{2028, 2027, 2028, 2025, 2026}));
    // Nothing is edited in the dialog, so each notification carries the colour the automatic
    // button started from.
    for (const auto& s : sent)
        EXPECT_EQ(s.second, button.m_DefaultColor);
    EXPECT_EQ(button.GetColor(), button.m_DefaultColor) << "now explicit";
    for (int id : ids)
        EXPECT_EQ(id, kButton);
    EXPECT_EQ(plainClicks, 0);
    // The button no longer counts as active once its dialog has closed.
    EXPECT_EQ(button.m_Active, 0);
}

// The button's face is the swatch, its caption black or white over it.
TEST_F(ColorButtonATest, FaceShowsTheColourWithAReadableCaption)
{
    auto* peer = dynamic_cast<VtnMemoryDialogPeer*>(owner.Peer());
    // The face and text colours can be read only from the in-memory peer, so the test stops here
    // if the cast fails.
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(peer->FaceColour(kButton), uint32_t(button.m_DefaultColor)) << "automatic: the default colour";
    button.SetColor(0x102030);
    EXPECT_EQ(peer->FaceColour(kButton), 0x102030u);
    EXPECT_EQ(peer->TextColour(kButton), 0xFFFFFFu);
    button.SetColor(0xE0F0FF);
    EXPECT_EQ(peer->FaceColour(kButton), 0xE0F0FFu);
    EXPECT_EQ(peer->TextColour(kButton), 0x000000u);
}

TEST_F(ColorButtonATest, PreviewsFollowTheDialogAndCancelRestores)
{
    button.SetColor(0x102030);
    // Clears whatever was recorded so far, so that only the click's own notifications are
    // compared.
    sent.clear();
    m_Backend->Script().RunDialog([](VtnDialogDriver& d) {
        // Red is the lowest byte, so this edit turns 0x102030 into 0x1020FF, the colour the first
        // notification must carry.
        d.SetText(ColorTracker::IDC_RED, "255");
        d.Click(IDCANCEL);
    });
    VtnDialogDriver(owner).Click(kButton);
    // Unlike the OK sequence, this one ends with 2029, and the button then has its old colour
    // again.
    EXPECT_EQ(Messages(), (std::vector<int>{2028, 2025, 2028, 2027, 2029}));
    EXPECT_EQ(sent[0].second, 0x1020FFul);
    EXPECT_EQ(button.GetColor(), 0x102030ul);
    EXPECT_EQ(plainClicks, 1) << "a cancelled dialog hands the click on";
}

TEST(ColorButtonACaption, BlackOrWhiteByDistance)
{
    // The two greys straddle the middle: 0x80 is 128 from black and 127 from white, so black is
    // farther, while 0x7F is 127 from black and 128 from white, so white is.
    EXPECT_EQ(ColorButtonA::CaptionColor(0x808080), 0x000000u);
    EXPECT_EQ(ColorButtonA::CaptionColor(0x7F7F7F), 0xFFFFFFu);
    EXPECT_EQ(ColorButtonA::CaptionColor(0xFFFFFF), 0x000000u);
    EXPECT_EQ(ColorButtonA::CaptionColor(0x000000), 0xFFFFFFu);
}

}  // namespace
