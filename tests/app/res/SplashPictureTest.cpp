// The splash window's picture as the program draws and registers it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "app/res/AppResources.h"
#include "app/res/SplashPicture.h"
#include "platform/imagekit/VtnImage.h"
#include "platform/ui/VtnResources.h"

namespace {

struct Rgb {
    int r, g, b;
};

Rgb At(const VtnImage& image, int x, int yFromTop)
{
    uint8_t b = 0, g = 0, r = 0;
    image.GetPixelColor(x, image.GetHeight() - 1 - yFromTop, b, g, r);
    return {r, g, b};
}

TEST(SplashPicture, RegisteredAsBitmap263WithALitMeshAndAPlainStatusBand)
{
    VtnResources::Reset();
    AppResources::Register();
    const auto picture = VtnResources::LoadBitmap(AppResources::IDB_SPLASH);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->GetWidth(), SplashPicture::kWidth);
    ASSERT_EQ(picture->GetHeight(), SplashPicture::kHeight);
    // The status box fits inside the picture.
    EXPECT_LT(SplashPicture::kBoxRight, SplashPicture::kWidth);
    EXPECT_LT(SplashPicture::kBoxBottom, SplashPicture::kHeight);

    // The sphere is red, lit from the upper left: brighter there than at
    // the lower right, and its grid draws darker edges across it.
    // (Means of squares, so neither a grid edge nor the highlight decides.)
    auto meanNear = [&](int cx, int cy) {
        Rgb sum{0, 0, 0};
        for (int y = cy - 10; y <= cy + 10; ++y)
            for (int x = cx - 10; x <= cx + 10; ++x) {
                const Rgb p = At(*picture, x, y);
                sum = {sum.r + p.r, sum.g + p.g, sum.b + p.b};
            }
        return Rgb{sum.r / 441, sum.g / 441, sum.b / 441};
    };
    const Rgb lit = meanNear(120, 100), middle = meanNear(150, 150), shade = meanNear(195, 180);
    EXPECT_GT(middle.r, 2 * middle.b);
    EXPECT_GT(middle.r, 2 * middle.g);
    EXPECT_GT(lit.r, shade.r + 60);
    int darkest = 255, brightest = 0;
    for (int x = 100; x < 200; ++x) {
        darkest = std::min(darkest, At(*picture, x, 122).r);
        brightest = std::max(brightest, At(*picture, x, 122).r);
    }
    EXPECT_GT(brightest - darkest, 80);
    // Sky outside it; the band under the status box's top holds nothing
    // but the sky's gradient (the same colour along each row).
    const Rgb sky = At(*picture, 5, 5);
    EXPECT_GT(sky.b, sky.r);
    for (int y = SplashPicture::kBoxTop - 4; y < SplashPicture::kHeight; y += 7) {
        const Rgb left = At(*picture, 0, y);
        for (int x = 0; x < SplashPicture::kWidth; x += 3) {
            const Rgb p = At(*picture, x, y);
            ASSERT_TRUE(p.r == left.r && p.g == left.g && p.b == left.b) << x << "," << y;
        }
    }
    // The cloud's points stand out from the sky on the right.
    int points = 0;
    for (int y = 60; y < 240; ++y)
        for (int x = 240; x < SplashPicture::kWidth; ++x)
            points += At(*picture, x, y).g > 120;
    EXPECT_GT(points, 300);
    VtnResources::Reset();
}

}  // namespace
