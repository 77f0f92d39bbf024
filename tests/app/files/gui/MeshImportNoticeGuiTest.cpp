// The mesh import's notice of left-out triangles as a pop-up under Xvfb: it
// appears with its text, the import's colours and margins, on the program's
// skin, grows to the skin's size at the bottom-right of the screen, and draws
// the skin and the text.
#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/display.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "app/WxGuiTest.h"
#include "app/files/CmdImportMeshes.h"
#include "app/res/AppResources.h"
#include "platform/imagekit/VtnImage.h"
#include "platform/ui/VtnResources.h"
#include "scene/annotation/CNotifier.h"
#include "tests/app/files/FilesFixture.h"

namespace {

class MeshImportNoticeGui : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        AppResources::Register();
    }
    void TearDown() override
    {
        for (CNotifier* n : Notifiers())
            n->Destroy();
        Pump([] { return false; }, 50);
        FilesTest::TearDown();
    }
    static std::vector<CNotifier*> Notifiers()
    {
        std::vector<CNotifier*> found;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* n = dynamic_cast<CNotifier*>(w); n && !n->IsBeingDeleted())
                found.push_back(n);
        return found;
    }
    // Runs the toolkit's events until done() or ms milliseconds have passed.
    static bool Pump(const std::function<bool()>& done, int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            wxYield();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
};

TEST_F(MeshImportNoticeGui, OneAndAHalfPercentLeftOutPopsUpTheNoticeOnTheSkin)
{
    CmdImportMeshes(m_Doc.get()).ImportMeshes({StripStl("few.stl", 5000, 50)});
    EXPECT_TRUE(Notifiers().empty()) << "50 of 10000 is not above 1 %";

    CmdImportMeshes(m_Doc.get()).ImportMeshes({StripStl("many.stl", 5000, 150)});
    EXPECT_TRUE(Shown().empty()) << "no message box";
    const std::vector<CNotifier*> shown = Notifiers();
    ASSERT_EQ(shown.size(), 1u);
    CNotifier& n = *shown[0];
    EXPECT_EQ(n.GetText(), "150 triangles were suppressed while reading (1 %).");
    EXPECT_EQ(n.GetNormalColor(), 250u);
    EXPECT_EQ(n.GetHoverColor(), 250u);
    EXPECT_EQ(n.GetNormalFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(n.GetTextRect(), wxRect(10, 60, 300 - 10 - 30, 150 - 60 - 25));
    ASSERT_EQ(n.GetSkin().GetSize(), wxSize(300, 150));

    ASSERT_TRUE(Pump([&] { return n.Motion().GetState() == CNotifierMotion::Shown; }, 3000));
    EXPECT_TRUE(n.IsShown());
    EXPECT_EQ(n.GetSize(), wxSize(300, 150));
    // No parent and no main window: the screen's bottom-right corner.
    const wxRect area = wxDisplay(0u).GetClientArea();
    EXPECT_EQ(n.GetScreenPosition(), wxPoint(area.GetRight() + 1 - 300, area.GetBottom() + 1 - 150));

    wxBitmap picture(300, 150, 24);
    {
        wxMemoryDC dc(picture);
        n.Render(dc, false);
    }
    const wxImage drawn = picture.ConvertToImage();
    KeepScreenshot(drawn, "mesh-import-notice.png");
    // The skin where no text goes is the registered picture's.
    const auto skin = VtnResources::LoadBitmap(CNotifier::IDB_DEFAULT_SKIN);
    ASSERT_NE(skin, nullptr);
    for (auto [x, y] : {std::pair{150, 140}, {150, 45}, {5, 100}, {60, 10}}) {
        uint8_t b = 0, g = 0, r = 0;
        skin->GetPixelColor(x, 149 - y, b, g, r);
        EXPECT_EQ(wxColour(drawn.GetRed(x, y), drawn.GetGreen(x, y), drawn.GetBlue(x, y)), wxColour(r, g, b))
            << x << "," << y;
    }
    // The text, in the import's red, only inside its box.
    int redInside = 0, redOutside = 0;
    const wxRect box = n.GetTextRect();
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 300; ++x) {
            const bool red = drawn.GetRed(x, y) > 180 && drawn.GetGreen(x, y) < 90 && drawn.GetBlue(x, y) < 90;
            (box.Contains(x, y) ? redInside : redOutside) += red;
        }
    EXPECT_GT(redInside, 50);
    EXPECT_EQ(redOutside, 0);
}

}  // namespace
