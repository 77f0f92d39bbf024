// The owner-drawn buttons' caption colours and centring.
#include <gtest/gtest.h>

#include "platform/ui/CButtonEx.h"
#include "platform/ui/ColorButtonB.h"
#include "platform/ui/VtnDialog.h"
#include "platform/ui/VtnMemoryDialogPeer.h"
#include "UiTestFixture.h"

namespace {

class Buttons : public VtnDialog {
public:
    Buttons() : VtnDialog(991, "buttons")
    {
        AddButton(1, "plain");
        AddButton(2, "red");
        AddButton(3, "automatic");
    }
};

class OwnerButtons : public UiTest {};

TEST_F(OwnerButtons, CaptionColours)
{
    Buttons dlg;
    dlg.Create();
    // The cast gives access to the colours recorded by the in-memory window; it yields null with
    // any other peer.
    auto* peer = dynamic_cast<VtnMemoryDialogPeer*>(dlg.Peer());
    ASSERT_NE(peer, nullptr);
    // Read before the button is subclassed, to compare with the automatic colour afterwards.
    const uint32_t before = peer->TextColour(3);
    CButtonEx plain;
    plain.SubclassDlgItem(1, dlg);
    // The arguments are the text colour, then the face colour.
    ColorButtonB red(0x0000FF, 0x00FF00);
    red.SubclassDlgItem(2, dlg);
    ColorButtonB automatic;
    automatic.SubclassDlgItem(3, dlg);
    EXPECT_EQ(peer->TextColour(1), 0u);
    EXPECT_EQ(peer->TextColour(2), 0x0000FFu);
    EXPECT_EQ(peer->TextColour(3), before);
    EXPECT_EQ(peer->FaceColour(2), 0x00FF00u);
    EXPECT_EQ(peer->FaceColour(3), 0xFF000000u) << "an automatic face keeps the system's";
    dlg.DestroyWindow();
}

TEST(ColorButtonB, CaptionIsCentredVertically)
{
    EXPECT_EQ(ColorButtonB::VerticalInset(0, 20, 10), 5);
    // The spare height is 11, and its half is rounded up to 6. In the next case it is -5, and the
    // half becomes -2.
    EXPECT_EQ(ColorButtonB::VerticalInset(0, 21, 10), 6);
    EXPECT_EQ(ColorButtonB::VerticalInset(0, 5, 10), -2) << "toward zero when the caption is taller";
}

}  // namespace
