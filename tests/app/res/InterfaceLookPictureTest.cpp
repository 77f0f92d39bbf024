// The pictures of the interface choice as the program draws and registers
// them: the same window and 3D view, with a different command area.
#include <gtest/gtest.h>

#include <cstdint>

#include "app/res/AppResources.h"
#include "app/res/InterfaceLookPicture.h"
#include "platform/imagekit/VtnImage.h"
#include "platform/ui/VtnResources.h"

namespace {
// Pixels of the rows first to last (from the top) that differ in a and b.
long Differing(const VtnImage& a, const VtnImage& b, int first, int last)
{
    long n = 0;
    for (int y = first; y <= last; ++y)
        for (int x = 0; x < InterfaceLookPicture::kWidth; ++x) {
            uint8_t ab = 0, ag = 0, ar = 0, bb = 0, bg = 0, br = 0;
            a.GetPixelColor(x, a.GetHeight() - 1 - y, ab, ag, ar);
            b.GetPixelColor(x, b.GetHeight() - 1 - y, bb, bg, br);
            n += (ab != bb || ag != bg || ar != br) ? 1 : 0;
        }
    return n;
}
}

TEST(InterfaceLookPicture, RegisteredAs900And899DifferingOnlyAboveTheView)
{
    VtnResources::Reset();
    AppResources::Register();
    const auto classical = VtnResources::LoadBitmap(InterfaceLookPicture::IDB_CLASSICAL);
    const auto modern = VtnResources::LoadBitmap(InterfaceLookPicture::IDB_MODERN);
    ASSERT_TRUE(classical && modern);
    for (const auto& p : {classical, modern}) {
        EXPECT_EQ(p->GetWidth(), InterfaceLookPicture::kWidth);
        EXPECT_EQ(p->GetHeight(), InterfaceLookPicture::kHeight);
    }
    EXPECT_GT(Differing(*classical, *modern, 11, 50), 1000);
    EXPECT_EQ(Differing(*classical, *modern, 56, InterfaceLookPicture::kHeight - 1), 0);
}
