/*
 * Paints one of two small window pictures out of plain filled rectangles. Draw allocates the
 * canvas, lets Window paint the parts both pictures share, then lays either menu words and small
 * buttons or tabs and panels over the strip left free above the view. The order counts, because a
 * later fill covers an earlier one. The finished pixels are moved into a shared image.
 */
#include "app/res/InterfaceLookPicture.h"

#include <algorithm>
#include <cstdint>

#include "platform/imagekit/VtnImage.h"

namespace {

struct Canvas {
    VtnImage::Pixels pixels;

    // The end coordinates are exclusive. Clipping to the canvas comes first, so a box partly
    // outside is cut and an empty or reversed one draws nothing.
    void Fill(int x0, int y0, int x1, int y1, uint32_t rgb)
    {
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min<int>(x1, int(pixels.width));
        y1 = std::min<int>(y1, int(pixels.height));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                uint8_t* p = &pixels.rgb[3 * (size_t(y) * size_t(pixels.width) + size_t(x))];
                p[0] = uint8_t(rgb >> 16);
                p[1] = uint8_t(rgb >> 8);
                p[2] = uint8_t(rgb);
            }
    }
    void Frame(int x0, int y0, int x1, int y1, uint32_t rgb)
    {
        // Ends are exclusive, so the far edges start at y1 - 1 and x1 - 1: for the whole picture
        // that is row 119 and column 199.
        Fill(x0, y0, x1, y0 + 1, rgb);
        Fill(x0, y1 - 1, x1, y1, rgb);
        Fill(x0, y0, x0 + 1, y1, rgb);
        Fill(x1 - 1, y0, x1, y1, rgb);
    }
};

constexpr uint32_t kBorder = 0x505860, kTitle = 0x2F5F9F, kFace = 0xE8E8E8, kText = 0x707070;
constexpr uint32_t kView = 0x1C2C48, kMesh = 0xC8503C, kButtons[] = {0x3C78C8, 0x48A050, 0xD09030, 0xB04848};

// The window's frame, title bar and the 3D view from top to the bottom.
void Window(Canvas& c, int viewTop)
{
    const int w = InterfaceLookPicture::kWidth, h = InterfaceLookPicture::kHeight;
    c.Fill(0, 0, w, h, kFace);
    c.Fill(0, 0, w, 10, kTitle);
    c.Fill(w - 9, 2, w - 3, 8, 0xFFFFFF);
    c.Fill(4, viewTop, w - 4, h - 4, kView);
    // A mesh in the view: a few stacked bands narrowing upwards.
    const int cx = w / 2, base = h - 14;
    for (int i = 0; i < 5; ++i) {
        // Half widths run 34, 28, 22, 16, 10 and lower ends 106, 98, 90, 82, 74. A band is 7 rows
        // high in steps of 8, so one row of view colour stays between two bands.
        const int half = 34 - 6 * i, y = base - 8 * i;
        c.Fill(cx - half, y - 7, cx + half, y, i % 2 ? kMesh : 0xE06850);
    }
    c.Frame(0, 0, w, h, kBorder);
}

}  // namespace

std::shared_ptr<const VtnImage> InterfaceLookPicture::Draw(bool modern)
{
    Canvas c;
    // Must precede any drawing, as Fill clips against the allocated width and height.
    c.pixels.Allocate(kWidth, kHeight);
    if (!modern) {
        Window(c, 36);
        // The menu bar: a row of short words.
        for (int i = 0; i < 6; ++i)
            c.Fill(6 + 22 * i, 14, 22 + 22 * i, 17, kText);
        // Two toolbars of small buttons.
        for (int row = 0; row < 2; ++row)
            for (int i = 0; i < 14; ++i)
                c.Fill(6 + 10 * i + (i / 5) * 4, 21 + 7 * row, 13 + 10 * i + (i / 5) * 4, 26 + 7 * row,
                       kButtons[(i + row) % 4]);
    } else {
        Window(c, 52);
        // The tabs, the first one selected.
        for (int i = 0; i < 5; ++i) {
            const int x = 6 + 30 * i;
            if (i == 0)
                c.Fill(x - 2, 12, x + 26, 19, 0xFFFFFF);
            c.Fill(x + 3, 14, x + 21, 17, kText);
        }
        // The band: panels of large buttons with their captions below.
        c.Fill(4, 19, kWidth - 4, 49, 0xF6F6F6);
        for (int panel = 0; panel < 3; ++panel) {
            const int x = 8 + 62 * panel;
            for (int i = 0; i < 3; ++i)
                c.Fill(x + 18 * i, 22, x + 14 + 18 * i, 38, kButtons[(panel + i) % 4]);
            c.Fill(x + 10, 42, x + 42, 45, kText);
            c.Fill(x + 56, 21, x + 57, 47, 0xC0C0C0);
        }
    }
    auto image = std::make_shared<VtnImage>();
    image->SetPixels(std::move(c.pixels));
    return image;
}
