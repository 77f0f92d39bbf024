/*
 * Checks the way from a value to a colour. ColorGradient turns the value into a position, 0 at the
 * maximum and 1 at the minimum, finds the pegs around it and lets ColorBlend mix the two
 * neighbouring colours by mode, in flat bands if m_Steps asks for them. Missing values and values
 * outside the range get colours and return codes of their own. Colours are COLORREFs with red in
 * the low byte, so 0x0000FF is red and 0xFF0000 blue. The last test holds the batch conversion to
 * the results of the single one.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <vector>

#include "core/runtime/ColorValue.h"
#include "scene/colorscale/ColorBlend.h"
#include "scene/colorscale/ColorGradient.h"

namespace {

COLORREF ColorOf(const ColorGradient& g, float v, long* code = nullptr)
{
    // Filled with 1, 2, 3 so that a call which writes nothing shows up as 0x030201 rather than as
    // black.
    unsigned char rgb[3] = {1, 2, 3};
    const long c = g.GetRGBfromVal(rgb, v);
    if (code)
        *code = c;
    return MakeColorRef(rgb[0], rgb[1], rgb[2]);
}

float HueOf(COLORREF c)
{
    float h = 0, s = 0, l = 0;
    ColorValue::RGB_to_HSL(ColorRefRed(c) / 255.0f, ColorRefGreen(c) / 255.0f, ColorRefBlue(c) / 255.0f, h, s, l);
    // Brings the hue into one turn from 0 to 1, so a hue of -1/6 and one of 5/6 compare alike.
    return h - std::floor(h);
}

}  // namespace

TEST(ColorGradientMapping, EndsOfTheRangeAndTheCodesOutsideIt)
{
    ColorGradient g;
    g.InitGradient2(-2.0f, 6.0f);
    // Index -3 sets the colour for values above the maximum, taken from the second colour; index
    // -2 sets the one for values below the minimum, taken from the first.
    g.SetPeg(-3, 0, 0x112233, 0.0f);
    g.SetPeg(-2, 0x445566, 0, 0.0f);
    EXPECT_EQ(g.GetPosFromVal(-2.0f), 1.0f);
    EXPECT_EQ(g.GetPosFromVal(6.0f), 0.0f);
    // Position 0.25 lies a quarter of the way down from the maximum: 6 - 0.25 * 8 = 4.
    EXPECT_EQ(g.GetValFromPos(0.25f), 4.0f);

    struct Case {
        float value;
        long code;
        COLORREF colour;
    };
    // The nearest floats outside the range show that both ends belong to it: one step further
    // already changes the code.
    const float below = std::nextafter(-2.0f, -10.0f);
    const float above = std::nextafter(6.0f, 10.0f);
    // The codes are 0 in range, 1 no value, 2 below the minimum and 3 above the maximum. NAN
    // counts as no value, not as out of range.
    for (Case c : {Case{6.0f, 0, 0x0000FF}, Case{-2.0f, 0, 0xFF4040}, Case{below, 2, 0x445566},
                   Case{above, 3, 0x112233}, Case{2e37f, 1, 0x505050}, Case{3e38f, 1, 0x505050},
                   Case{NAN, 1, 0x505050}}) {
        long code = -1;
        EXPECT_EQ(ColorOf(g, c.value, &code), c.colour) << c.value;
        EXPECT_EQ(code, c.code) << c.value;
    }
    // 2e37 has no value even inside a range that holds it.
    g.m_Min = -3e38f;
    g.m_Max = 3e38f;
    long code = -1;
    EXPECT_EQ(ColorOf(g, 2e37f, &code), 0x505050u);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(ColorOf(g, 1e37f, &code), g.GetColorAtPos(g.GetPosFromVal(1e37f)));
    EXPECT_EQ(code, 0);
}

TEST(ColorGradientMapping, ScaleWithoutPegsShadesLinearlyAndStepsGiveFlatBands)
{
    ColorGradient g;  // black at the maximum (1) to white at the minimum (0)
    EXPECT_EQ(ColorOf(g, 1.0f), 0x000000u);
    EXPECT_EQ(ColorOf(g, 0.0f), 0xFFFFFFu);
    EXPECT_EQ(ColorOf(g, 0.5f), 0x7F7F7Fu);  // 127.5 truncated
    // The value 0.75 is position 0.25, and 0.25 * 255 = 63.75 is truncated to 0x3F.
    EXPECT_EQ(ColorOf(g, 0.75f), 0x3F3F3Fu);

    // Four bands are spread over both end colours, so band i takes i / 3 of the way: 0, 85, 170,
    // 255. The value 0.1 is position 0.9, in band 3, hence pure white.
    g.m_Steps = 4;
    std::set<COLORREF> seen;
    for (int i = 0; i <= 1000; ++i)
        seen.insert(ColorOf(g, i / 1000.0f));
    EXPECT_EQ(seen, (std::set<COLORREF>{0x000000, 0x555555, 0xAAAAAA, 0xFFFFFF}));
    EXPECT_EQ(ColorOf(g, 0.1f), 0xFFFFFFu);  // the last band is the end colour
    // The position comes back unchanged when the interval has no width, when it lies outside the
    // interval, and when there is a single step.
    EXPECT_EQ(ColorGradient::QuantizePos(0.3f, 0.2f, 0.2f, 4), 0.3f);
    EXPECT_EQ(ColorGradient::QuantizePos(0.9f, 0.0f, 0.5f, 4), 0.9f);
    EXPECT_EQ(ColorGradient::QuantizePos(0.5f, 0.0f, 1.0f, 1), 0.5f);
}

TEST(ColorGradientMapping, BlendModes)
{
    const COLORREF a = MakeColorRef(200, 100, 0);
    const COLORREF b = MakeColorRef(0, 50, 255);
    struct Case {
        int mode;
        float x;
        COLORREF expected;
    };
    // Mode 0 is linear, 1 keeps a, 2 gives the middle, 3 gives b, and 9 runs from b to a. Mode 4
    // eases in: at 0.25 it has gone about 0.146 of the way, as (1 - cos(pi / 4)) / 2 does, so 200
    // falls by 29.3 to 170. The unknown mode 200 gives the same as mode 0.
    for (Case c : {Case{0, 0.0f, a}, Case{0, 1.0f, b}, Case{0, 0.5f, MakeColorRef(100, 75, 127)},
                   Case{0, 0.25f, MakeColorRef(150, 87, 63)}, Case{1, 0.7f, a}, Case{2, 0.1f, MakeColorRef(100, 75, 127)},
                   Case{3, 0.2f, b}, Case{4, 0.5f, MakeColorRef(100, 75, 127)}, Case{4, 0.25f, MakeColorRef(170, 92, 37)},
                   Case{9, 0.0f, b}, Case{9, 1.0f, a}, Case{9, 0.25f, MakeColorRef(50, 62, 191)},
                   Case{10, 0.5f, MakeColorRef(100, 75, 127)}, Case{200, 0.25f, MakeColorRef(150, 87, 63)}})
        EXPECT_EQ(ColorBlend::Blend(c.mode, a, b, c.x, 0.0f, 1.0f), c.expected) << c.mode << " at " << c.x;
    // Mode 9 gives b at the start of a real interval, but a when the interval has no width.
    for (int mode : {0, 1, 4, 5, 6, 7, 8, 9})
        EXPECT_EQ(ColorBlend::Blend(mode, a, b, 0.4f, 0.4f, 0.4f), a) << mode;  // no width: a

    // The HSL modes reach both ends.
    for (int mode = 5; mode <= 8; ++mode) {
        EXPECT_EQ(ColorBlend::Blend(mode, 0x0000FF, 0xFF0000, 0.0f, 0.0f, 1.0f), 0x0000FFu) << mode;
        EXPECT_EQ(ColorBlend::Blend(mode, 0x0000FF, 0xFF0000, 1.0f, 0.0f, 1.0f), 0xFF0000u) << mode;
    }
    // Red (hue 0) to blue (2/3): increasing passes green, decreasing magenta,
    // the shorter way magenta too.
    EXPECT_EQ(ColorBlend::Blend(5, 0x0000FF, 0xFF0000, 0.5f, 0.0f, 1.0f), 0x00FF00u);
    // Going down from 0 to -1/3, halfway is -1/6, the same hue as 5/6: magenta.
    EXPECT_EQ(ColorBlend::Blend(6, 0x0000FF, 0xFF0000, 0.5f, 0.0f, 1.0f), 0xFF00FFu);
    EXPECT_EQ(ColorBlend::Blend(7, 0x0000FF, 0xFF0000, 0.5f, 0.0f, 1.0f), 0xFF00FFu);
    // The longer way covers 2/3 of the circle and here agrees with the increasing one: halfway is
    // 1/3, green.
    EXPECT_EQ(ColorBlend::Blend(8, 0x0000FF, 0xFF0000, 0.5f, 0.0f, 1.0f), 0x00FF00u);
}

TEST(ColorGradientMapping, ModeEightTurnsOnceRoundTheHueCircleModeSevenKeepsTheHue)
{
    const COLORREF red = 0x0000FF;
    // Dark red has the same hue as red, so the shorter way has no hue to cross and the longer way
    // is a whole turn.
    const COLORREF darkRed = 0x000080;
    std::set<int> sextants;
    for (int i = 0; i <= 60; ++i) {
        const float x = i / 60.0f;
        const COLORREF turn = ColorBlend::Blend(8, red, darkRed, x, 0.0f, 1.0f);
        // Hue times 6, truncated, numbers the sextants 0 to 5; finding all six proves a full turn.
        sextants.insert(int(HueOf(turn) * 6.0f));
        const COLORREF keep = ColorBlend::Blend(7, red, darkRed, x, 0.0f, 1.0f);
        EXPECT_EQ(ColorRefGreen(keep), 0u) << x;
        EXPECT_EQ(ColorRefBlue(keep), 0u) << x;
    }
    EXPECT_EQ(sextants.size(), 6u);
    EXPECT_EQ(ColorBlend::Blend(8, red, red, 0.5f, 0.0f, 1.0f), red);  // equal colours: no turn
}

TEST(ColorGradientMapping, PresetsOverBalancedAndUnbalancedRanges)
{
    ColorGradient g;
    g.InitGradient(-1.0f, 1.0f);
    ASSERT_EQ(g.GetPegCount(), 4);
    EXPECT_EQ(g.m_Mode, 7);
    EXPECT_EQ(g.m_PaletteFlag, 1);
    // The middle pegs enclose the values from 0.2 down to -0.2, at about positions 0.4 and 0.6
    // here, and the band between them has one flat colour.
    EXPECT_EQ(g.GetPeg(1).m_Pos, g.GetPosFromVal(0.2f));
    EXPECT_EQ(g.GetPeg(2).m_Pos, g.GetPosFromVal(-0.2f));
    for (float v : {0.19f, 0.1f, 0.0f, -0.19f, -0.2f})
        EXPECT_EQ(ColorOf(g, v), 0x33B736u) << v;
    EXPECT_EQ(ColorOf(g, 0.2f), 0x6CFF00u);  // the band's upper peg: its colour before
    EXPECT_EQ(ColorOf(g, 1.0f), 0x0000FFu);   // red at the maximum
    EXPECT_EQ(ColorOf(g, -1.0f), 0xFF4040u);  // blue at the minimum
    EXPECT_EQ(ColorOf(g, 1.5f), 0x808080u);

    // The range is now lopsided, so the preset drops the band around zero: two pegs at the ends,
    // blended by mode 8.
    g.InitGradient(-1.0f, 10.0f);
    ASSERT_EQ(g.GetPegCount(), 2);
    EXPECT_EQ(g.m_Mode, 8);
    EXPECT_EQ(g.GetPeg(0).m_Pos, 0.0f);
    EXPECT_EQ(g.GetPeg(1).m_Pos, 1.0f);
    EXPECT_EQ(ColorOf(g, 10.0f), 0x0000FFu);
    EXPECT_EQ(ColorOf(g, -1.0f), 0xFF4040u);
    EXPECT_EQ(ColorOf(g, -2.0f), 0x808080u);
    EXPECT_EQ(g.m_ColNoValue, 0x505050u);
    // The long way from red to blue passes green.
    EXPECT_EQ(ColorRefGreen(ColorOf(g, 4.5f)), 0xFFu);

    g.InitGradient4(0.0f, 5.0f);  // no band around zero to place: fixed places
    EXPECT_EQ(g.GetPeg(1).m_Pos, 0.47f);
    EXPECT_EQ(g.GetPeg(2).m_Pos, 0.57f);
}

TEST(ColorGradientMapping, PaletteEntriesAndThePaletteZeroPeg)
{
    ColorGradient g;
    std::array<tagRGBTRIPLE, 4> table{};
    // Entry i takes position i / 4, so the last entry sits at 0.75 (191.25, truncated to 191) and
    // never reaches the end colour.
    g.MakeEntries(table.data(), 4);
    EXPECT_EQ(table[0].rgbtRed, 0);
    EXPECT_EQ(table[2].rgbtBlue, 127);  // position 0.5
    EXPECT_EQ(table[3].rgbtGreen, 191);

    for (auto preset : {&ColorGradient::InitGradient2, &ColorGradient::InitGradient4}) {
        (g.*preset)(-1.0f, 1.0f);
        // The colour set through index -4 replaces entry 0 of the palette only; entry 40 still
        // follows its position, 40 / 64.
        g.SetPeg(-4, 0, 0x123456, 0.0f);
        std::array<tagRGBTRIPLE, 64> entries{};
        g.MakeEntries(entries.data(), 64);
        EXPECT_EQ(entries[0].rgbtRed, 0x56);
        EXPECT_EQ(entries[0].rgbtGreen, 0x34);
        EXPECT_EQ(entries[0].rgbtBlue, 0x12);
        EXPECT_EQ(MakeColorRef(entries[40].rgbtRed, entries[40].rgbtGreen, entries[40].rgbtBlue),
                  g.GetColorAtPos(40 / 64.0f));
    }
}

TEST(ColorGradientMapping, AValueOnAScalesOnlyPegTakesItsColourAfter)
{
    ColorGradient g;
    g.m_Min = 0.0f;
    g.m_Max = 2.0f;
    // The value 1 of the range 0 to 2 falls exactly on this peg, at 0.5. The four-peg preset gives
    // a value on its peg at 0.2 the colour before; a lone peg gives the colour after.
    g.AddPeg(0x0000AA, 0x00BB00, 0.5f, nullptr, 0);
    EXPECT_EQ(ColorOf(g, 1.0f), 0x00BB00u);
    // FindInterval answers -1 on the lone peg itself and -3 at 0.4, between the start and the peg.
    EXPECT_EQ(g.FindInterval(0.5f), -1);
    EXPECT_EQ(g.FindInterval(0.4f), -3);
    // Either side blends towards the ends.
    EXPECT_EQ(g.GetColorAtPos(0.25f), ColorBlend::Blend(0, 0, 0x0000AA, 0.25f, 0.0f, 0.5f));
    EXPECT_EQ(g.GetColorAtPos(0.75f), ColorBlend::Blend(0, 0x00BB00, 0xFFFFFF, 0.75f, 0.5f, 1.0f));
}

TEST(ColorGradientMapping, ZeroWidthRangeMapsTheValueToTheBottom)
{
    ColorGradient g;
    g.InitGradient2(3.0f, 3.0f);
    // The usual quotient would be 0 / 0 here. The value itself gets position 1, while others still
    // land beyond the proper end, so the below and above codes keep working.
    EXPECT_EQ(g.GetPosFromVal(3.0f), 1.0f);
    EXPECT_GT(g.GetPosFromVal(2.0f), 1.0f);
    EXPECT_LT(g.GetPosFromVal(4.0f), 0.0f);
    long code = -1;
    EXPECT_EQ(ColorOf(g, 3.0f, &code), 0xFF4040u);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ColorOf(g, 2.0f, &code), 0x808080u);
    EXPECT_EQ(code, 2);
    ColorOf(g, 4.0f, &code);
    EXPECT_EQ(code, 3);

    ColorGradient bare;  // no pegs
    bare.m_Min = bare.m_Max = 1.0f;
    EXPECT_EQ(ColorOf(bare, 1.0f), 0xFFFFFFu);
}

TEST(ColorGradientMapping, SignatureFollowsWhatColoursValues)
{
    ColorGradient g;
    g.InitGradient(-1.0f, 1.0f);
    // Argument 0 covers the peg colours; argument 1 covers the range and leaves them out. Changing
    // one peg colour therefore moves only the first, and changing the maximum moves the second.
    const double all = g.GetSignature(0);
    const double range = g.GetSignature(1);
    EXPECT_DOUBLE_EQ(range, 1.2987657654);
    EXPECT_EQ(g.GetSignature(2), 0.0);
    g.SetPegColAfter(1, 0x010101);
    EXPECT_NE(g.GetSignature(0), all);
    EXPECT_EQ(g.GetSignature(1), range);
    g.m_Max = 2.0f;
    EXPECT_NE(g.GetSignature(1), range);
}

TEST(ColorGradientMapping, SuppresZeroShortensExponents)
{
    struct Case {
        const char16_t* in;
        const char* out;
    };
    // Only zeros that lead an exponent go: +010 becomes +10, and 100, which has no exponent, stays
    // whole. Each exponent in the text is handled, not just the first.
    for (Case c : {Case{u"1.5e-005", "1.5e-5"}, Case{u"2.5e+010", "2.5e+10"}, Case{u"100", "100"},
                   Case{u"3e+007 to 4e-001", "3e+7 to 4e-1"}, Case{u"", ""}}) {
        VtnString s(c.in);
        ColorGradient::SuppresZero(s);
        EXPECT_STREQ(s.m_Char, c.out);
        EXPECT_TRUE(s == VtnString(c.out));
    }
}

TEST(ColorGradientMapping, ManyValuesAtOnceGetTheColoursOfOneAtATime)
{
    std::vector<float> values;
    // Steps of 0.001 that overshoot the range -1 to 1 on both sides, so the codes for below and
    // above are reached too.
    for (int i = -1100; i <= 1100; ++i)
        values.push_back(i / 1000.0f);
    // Missing values, then values on pegs and range ends: -0.6 is position 0.8, the single peg of
    // scale 3, while 0.2 and -0.2 are the band pegs of the preset.
    for (float v : {2e37f, NAN, -0.6f, 0.2f, -0.2f, 1.0f, -1.0f})
        values.push_back(v);

    std::vector<ColorGradient> scales(6);
    scales[0].m_Min = -1.0f;  // no pegs
    scales[1].InitGradient2(-1.0f, 1.0f);
    scales[2].InitGradient(-1.0f, 1.0f);
    scales[3].m_Min = -1.0f;  // a single peg
    scales[3].AddPeg(0x0000AA, 0x00BB00, 0.8f, nullptr, 0);
    scales[4].InitGradient(-1.0f, 1.0f);  // pegs sharing a position
    scales[4].AddPeg(0x123456, 0x654321, 0.4f, nullptr, 0);
    scales[4].AddPeg(0x111111, 0x222222, 0.4f, nullptr, 0);
    scales[5].InitGradient(-1.0f, 1.0f);  // put out of order by hand
    // Swaps the first and third pegs directly in the storage, where the pegs begin at m_Start, so
    // the batch cannot count on ascending positions.
    std::swap(scales[5].m_Pegs.m_Slots[scales[5].m_Pegs.m_Start], scales[5].m_Pegs.m_Slots[scales[5].m_Pegs.m_Start + 2]);

    std::vector<unsigned char> batch(3 * values.size());
    for (std::size_t k = 0; k < scales.size(); ++k) {
        ColorGradient& g = scales[k];
        for (int mode = 0; mode <= 10; ++mode) {
            for (int steps : {-1, 1, 2, 4, 10}) {
                g.m_Mode = mode;
                g.m_Steps = static_cast<int16_t>(steps);
                // One batch call per combination of scale, mode and step count; its output holds
                // three bytes per value, in the order of the input.
                g.GetRGBfromVals(values.data(), values.size(), batch.data());
                for (std::size_t i = 0; i < values.size(); ++i) {
                    unsigned char one[3];
                    g.GetRGBfromVal(one, values[i]);
                    // Stops at the first difference, since one fault could otherwise repeat over
                    // thousands of values.
                    ASSERT_TRUE(one[0] == batch[3 * i] && one[1] == batch[3 * i + 1] && one[2] == batch[3 * i + 2])
                        << "scale " << k << " mode " << mode << " steps " << steps << " value " << values[i];
                }
            }
        }
    }
}
