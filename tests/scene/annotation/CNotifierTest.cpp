// The notification pop-up's motion and shape, without a window.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/imagekit/VtnImage.h"
#include "scene/annotation/CNotifier.h"
#include "scene/annotation/CNotifierMotion.h"

namespace {

// Stands in for real timers: the motion's start and stop calls are only recorded, and the tests
// fire each tick by hand through OnTimer. The callbacks capture this log's address, so the log
// must outlive the motion and stay where it is, which is why each test declares it first.
struct TimerLog {
    std::vector<std::pair<int, int>> started;  // id, period
    std::vector<int> stopped;
    CNotifierMotion Make()
    {
        return CNotifierMotion([this](int id, int ms) { started.push_back({id, ms}); },
                               [this](int id) { stopped.push_back(id); });
    }
};

TEST(CNotifierMotion, WideSkinGrowsByItsStepsEveryPeriod)
{
    TimerLog log;
    CNotifierMotion m = log.Make();
    m.SetSkinSize(300, 100);
    // The skin's ratio gives the width step: 7 high means 7 * 300 / 100 = 21 wide. The last two
    // arguments are the corner the window grows from, and 3000 is the stay, which comes back below
    // as the period of timer 2.
    m.Show(3000, 7, 1000, 800);
    EXPECT_DOUBLE_EQ(m.HeightStep(), 7);
    EXPECT_DOUBLE_EQ(m.WidthStep(), 21);
    EXPECT_EQ(m.StepPeriod(), 14);
    ASSERT_EQ(log.started.back(), std::make_pair(1, 14));
    m.OnTimer(1);
    EXPECT_EQ(m.Height(), 7);
    EXPECT_EQ(m.Width(), 21);
    // It grows out of the main window's bottom-right corner.
    EXPECT_EQ(m.X(), 1000 - 21);
    EXPECT_EQ(m.Y(), 800 - 7);
    // 100 / 7 is a little over 14, so 15 ticks are needed in all, one of them already fired above.
    // The last step would reach 105 by 315, so the exact 100 by 300 below shows that the size
    // stops at the skin's. The bound of 20 ends the loop even if Shown never comes.
    for (int i = 0; i < 20 && m.GetState() != CNotifierMotion::Shown; ++i)
        m.OnTimer(1);
    EXPECT_EQ(m.Height(), 100);
    EXPECT_EQ(m.Width(), 300);
    // Arriving hands over from growth timer 1 to stay timer 2.
    EXPECT_EQ(log.started.back(), std::make_pair(2, 3000));
}

TEST(CNotifierMotion, HoverHoldsItAndLeavingLetsItGo)
{
    TimerLog log;
    CNotifierMotion m = log.Make();
    m.SetSkinSize(100, 100);
    m.Show(3000, 10, 500, 500);
    while (m.GetState() != CNotifierMotion::Shown)
        m.OnTimer(1);
    m.OnHover();
    EXPECT_EQ(log.stopped.back(), 2) << "the stay timer no longer runs";
    m.OnLeave();
    // Leaving starts a fresh wait of 500 on the same timer, not the rest of the 3000 first asked
    // for.
    EXPECT_EQ(log.started.back(), std::make_pair(2, 500));
    // The three timers form a chain: 1 grows the window, 2 holds it, and when 2 fires, 3 is
    // started to slide it out.
    m.OnTimer(2);
    EXPECT_EQ(log.started.back(), std::make_pair(3, 10));
    m.OnTimer(3);
    EXPECT_EQ(m.GetState(), CNotifierMotion::SlidingOut);
    // A second Show while it slides out brings it back whole.
    m.Show(1000, 10, 500, 500);
    // The state goes straight to Shown at full height, without growing again through timer 1, and
    // the stay is the new call's 1000 rather than the old 3000.
    EXPECT_EQ(m.GetState(), CNotifierMotion::Shown);
    EXPECT_EQ(m.Height(), 100);
    EXPECT_EQ(log.started.back(), std::make_pair(2, 1000));
    m.OnTimer(2);
    // A height of 100 in steps of 10 leaves after about 10 ticks, so 20 is ample and keeps a
    // motion that never hides from looping forever.
    for (int i = 0; i < 20 && m.IsVisible(); ++i)
        m.OnTimer(3);
    EXPECT_FALSE(m.IsVisible());
    EXPECT_TRUE(m.CycleEnded());
    EXPECT_EQ(m.GetState(), CNotifierMotion::Hidden);
}

// A 24-bit BMP file, bottom row first, rows padded to 4 bytes.
std::string WriteBmp(const std::string& path, int w, int h, const std::vector<uint32_t>& topDownRgb)
{
    // Rounds the row's byte count up to a multiple of 4: 6 pixels take 18 bytes, and (18 + 3) / 4
    // * 4 gives 20.
    const int row = (w * 3 + 3) / 4 * 4;
    std::vector<uint8_t> data(54 + size_t(row) * size_t(h), 0);
    // BMP fields are little-endian, so the bytes are written one by one, lowest first, whatever
    // the host's own order.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            data[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    data[0] = 'B';
    data[1] = 'M';
    put32(2, uint32_t(data.size()));
    // Pixels start after the 14-byte file header and the 40-byte info header. The header fields
    // not set here stay zero, which includes the compression field, meaning plain pixels.
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    data[26] = 1;
    data[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The file's row 0 is the picture's last row: with h = 2, y = 0 reads the input from
            // index w on.
            const uint32_t c = topDownRgb[size_t((h - 1 - y) * w + x)];
            uint8_t* p = &data[54 + size_t(y * row + x * 3)];
            p[0] = uint8_t(c);        // blue
            p[1] = uint8_t(c >> 8);   // green
            p[2] = uint8_t(c >> 16);  // red
        }
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    return path;
}

TEST(CNotifierShape, MagentaIsCutOut)
{
    const int w = 6, h = 2;
    std::vector<uint32_t> pixels(w * h, 0x336699);
    // The keyed pixels sit in different columns, so a mask built upside down or with a wrong row
    // length would not match.
    pixels[1] = 0xFF00FF;      // top row, x 1
    pixels[w + 3] = 0xFF00FF;  // bottom row, x 3
    const std::string path = (std::filesystem::temp_directory_path() / "vtn-notifier-skin.bmp").string();
    WriteBmp(path, w, h, pixels);
    VtnImage skin;
    ASSERT_TRUE(skin.Load(path));
    std::filesystem::remove(path);
    int width = 0;
    const std::vector<uint8_t> mask = CNotifier::ShapeMask(skin, 255, 0, 255, width);
    // A width of 6 is cut down to 4, so columns 4 and 5 are dropped from both rows. The pixel at x
    // 3 of the bottom row therefore lands at mask index 4 + 3 = 7.
    EXPECT_EQ(width, 4) << "rows are read over a multiple of 4 pixels";
    EXPECT_EQ(mask, (std::vector<uint8_t>{1, 0, 1, 1, 1, 1, 1, 0}));
    // A red of -1 can match no pixel, so all 4 * 2 entries stay set.
    EXPECT_EQ(CNotifier::ShapeMask(skin, -1, 0, 255, width), std::vector<uint8_t>(8, 1)) << "no key colour";
}

// Every byte 10 pixels wide: the box widths below count characters.
int TenPerByte(const std::string& s)
{
    return int(s.size()) * 10;
}

TEST(CNotifierText, WrapsBetweenWordsAndEndsWithAnEllipsisWhenItDoesNotFit)
{
    struct Case {
        const char* text;
        int chars, lines;
        std::vector<std::string> shown;
    } cases[] = {
        {"150 triangles", 20, 3, {"150 triangles"}},
        {"150 triangles were suppressed", 15, 3, {"150 triangles", "were suppressed"}},
        {"one two three four five six", 9, 2, {"one two", "three..."}},
        // The last line kept loses words until "..." fits.
        {"aaaa bbbb cccc dddd", 9, 1, {"aaaa..."}},
        {"abcdefghij", 4, 3, {"abcd", "efgh", "ij"}},
        {"abcdefghijklmn", 4, 2, {"abcd", "e..."}},
        {"first\nsecond line", 20, 3, {"first", "second line"}},
        {"a\n\nb", 20, 3, {"a", "", "b"}},
        {"  spaced   out  ", 20, 3, {"spaced out"}},
        {"word", 20, 0, {"word"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // In the third case "three four" needs 10 characters of a box of 9, so "three" stands
        // alone and takes the dots, 8 in all. With a limit of 1, "aaaa bbbb" fits by itself but
        // not with the dots, so it loses a word. A limit of 0 still shows a line.
        EXPECT_EQ(CNotifier::FitText(c.text, c.chars * 10, c.lines, TenPerByte), c.shown);
    }
}

TEST(CNotifierText, CutsWithinACharacterNever)
{
    // "\u00e9" is two bytes: the ellipsis and the breaks take whole characters.
    EXPECT_EQ(CNotifier::FitText("a\u00e9\u00e9 \u00e9", 50, 1, TenPerByte), std::vector<std::string>{"a..."});
    EXPECT_EQ(CNotifier::FitText("\u00e9\u00e9\u00e9", 40, 3, TenPerByte),
              (std::vector<std::string>{"\u00e9\u00e9", "\u00e9"}));
}

}  // namespace
