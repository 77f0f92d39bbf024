// The notification pop-up's skin as the program draws and registers it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/res/AppResources.h"
#include "app/res/NotifierSkin.h"
#include "platform/imagekit/VtnImage.h"
#include "platform/ui/VtnResources.h"
#include "scene/annotation/CNotifier.h"

namespace {

// Checks the registered skin pixel by pixel, then the pop-up mask derived from it. The key colour
// is full red and blue without green, and the same three values go to the mask builder, so both
// halves of the test agree on what is transparent.
bool IsKey(const VtnImage& skin, int x, int yFromTop)
{
    uint8_t b = 0, g = 0, r = 0;
    // Image rows count from the bottom: in a 150-row skin, row 0 from the top is row 149 here.
    skin.GetPixelColor(x, skin.GetHeight() - 1 - yFromTop, b, g, r);
    return r == 255 && g == 0 && b == 255;
}

TEST(NotifierSkin, RegisteredAsBitmap323WithOnlyItsCornersInTheKeyColour)
{
    VtnResources::Reset();
    AppResources::Register();
    const auto skin = VtnResources::LoadBitmap(CNotifier::IDB_DEFAULT_SKIN);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->GetWidth(), 300);
    EXPECT_EQ(skin->GetHeight(), 150);
    for (auto [x, y] : {std::pair{0, 0}, {299, 0}, {0, 149}, {299, 149}, {2, 2}})
        EXPECT_TRUE(IsKey(*skin, x, y)) << x << "," << y;
    // Point (14, 14) is panel while (2, 2) above is key colour, so the rounded edge crosses the
    // diagonal between them.
    for (auto [x, y] : {std::pair{150, 0}, {0, 75}, {299, 75}, {150, 149}, {150, 75}, {22, 17}, {14, 14}})
        EXPECT_FALSE(IsKey(*skin, x, y)) << x << "," << y;

    // The pop-up's shape keeps the panel: what it cuts lies in the four
    // corner squares, the same in each.
    int width = 0;
    const std::vector<uint8_t> mask = CNotifier::ShapeMask(*skin, 255, 0, 255, width);
    ASSERT_EQ(width, 300);
    int cut = 0, cutOutsideCorners = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 300; ++x)
            if (!mask[size_t(y) * 300 + size_t(x)]) {
                ++cut;
                // The corner squares mirror top to bottom, so the result holds whichever way the
                // mask orders its rows.
                const bool corner = (x < NotifierSkin::kCornerRadius || x >= 300 - NotifierSkin::kCornerRadius) &&
                                    (y < NotifierSkin::kCornerRadius || y >= 150 - NotifierSkin::kCornerRadius);
                cutOutsideCorners += !corner;
            }
    EXPECT_EQ(cutOutsideCorners, 0);
    // More than 80 cut pixels means over 20 per corner on average.
    EXPECT_GT(cut, 4 * 20);
    EXPECT_EQ(cut % 4, 0);
    VtnResources::Reset();
}

}  // namespace
