/*
 * Pins down how one 32-bit word serves either as a plain float or as a colour with a 7-bit value
 * component. The lowest bit tells the two apart, so storing a float clears it and storing a colour
 * sets it. The tests write through one setter and read back through several getters, because a
 * getter that does not fit the current mode still answers, with a neutral colour or a huge marker
 * float. The last test covers the static RGB and HSL conversions, which need no stored word.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "core/runtime/ColorValue.h"

TEST(ColorValue, ValueModeKeepsTheFloatAndAnswersNeutralColours)
{
    ColorValue c;
    c.SetValue(1.0f);
    EXPECT_EQ(c.GetType(), 0);
    EXPECT_EQ(c.GetValueF(), 1.0f);
    EXPECT_EQ(c.GetColorRef(), 0u);
    EXPECT_EQ(c.GetValueComp127(), 0xFF);
    long r = 0, g = 0, b = 0;
    EXPECT_EQ(c.GetRGB(r, g, b), 1);
    EXPECT_EQ(r, 128);
    EXPECT_EQ(g, 128);
    EXPECT_EQ(b, 128);
    float rf = 0, gf = 0, bf = 0;
    EXPECT_EQ(c.GetRGB(rf, gf, bf), 1);
    EXPECT_EQ(rf, 0.5f);
    EXPECT_EQ(c.GetValue(0.0f, 10.0f), 1.0f);
    // For GetValueComp, 2e38 means that the word holds a float; 2e37 means that it holds a colour
    // without a component.
    EXPECT_EQ(c.GetValueComp(0.0f, 10.0f), 2e38f);
}

TEST(ColorValue, SetValueClearsTheLowestMantissaBit)
{
    ColorValue c;
    c.SetValue(std::nextafter(1.0f, 2.0f));  // mantissa ends in 1
    EXPECT_EQ(c.GetType(), 0);
    EXPECT_EQ(c.GetValueF(), 1.0f);
}

TEST(ColorValue, ColorrefOnAValueWordGivesColourModeWithNoComponent)
{
    ColorValue c;
    c.SetValue(3.5f);
    c.SetRGB(0x00FF8040ul);
    EXPECT_EQ(c.GetType(), 1);
    // 127 stands for no component, so real components run from 0 to 126.
    EXPECT_EQ(c.GetValueComp127(), 127);
    EXPECT_EQ(c.GetColorRef(), 0x00FF8040ul);
    unsigned char rgb[3] = {};
    EXPECT_EQ(c.GetRGB(rgb), 0);
    // Red sits in the low byte: 0x00FF8040 splits into 0x40 = 64, 0x80 = 128 and 0xFF = 255.
    EXPECT_EQ(rgb[0], 64);
    EXPECT_EQ(rgb[1], 128);
    EXPECT_EQ(rgb[2], 255);
    EXPECT_EQ(c.GetValueF(), 2e37f);
}

TEST(ColorValue, ColourSettersKeepTheComponentOfAColourWord)
{
    ColorValue c;
    c.SetRGBVal(1, 2, 3, 42);
    c.SetRGB(0x00030201ul);
    EXPECT_EQ(c.GetValueComp127(), 42);
    c.SetRGB(static_cast<unsigned char>(9), static_cast<unsigned char>(8), static_cast<unsigned char>(7));
    EXPECT_EQ(c.GetValueComp127(), 42);
    EXPECT_EQ(c.GetColorRef(), 0x00070809ul);
    c.SetRGB(1.0f, 0.5f, 0.0f);
    EXPECT_EQ(c.GetValueComp127(), 42);
    EXPECT_EQ(c.GetColorRef(), 0x00007FFFul);  // 0.5 * 255 = 127.5 truncates to 127
    c.SetValueComp(static_cast<unsigned char>(5));
    EXPECT_EQ(c.GetValueComp127(), 5);
    EXPECT_EQ(c.GetColorRef(), 0x00007FFFul);
}

TEST(ColorValue, IntSetterLeavesTheValueBitsInPlace)
{
    ColorValue fromValue;
    fromValue.SetValue(std::bit_cast<float>(0x3F8000AAu));  // bits 1..7 = 0x55
    // An int above 255 is cut to its low byte, so 0x110 gives red 0x10.
    fromValue.SetRGB(0x110, 0x20, 0x30);
    EXPECT_EQ(fromValue.GetType(), 1);
    EXPECT_EQ(fromValue.GetValueComp127(), 0x55);
    EXPECT_EQ(fromValue.GetColorRef(), 0x00302010ul);

    ColorValue fromFloat;  // the other setters put 127 there instead
    fromFloat.SetValue(std::bit_cast<float>(0x3F8000AAu));
    fromFloat.SetRGB(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(fromFloat.GetValueComp127(), 127);
}

TEST(ColorValue, ValueComponentOnLinearAndLogarithmicRanges)
{
    struct Case {
        float v, min, max;
        unsigned char expected;
    };
    // The linear result is 126 * (v - min) / (max - min), so 5 in 0..10 gives 63. Equal ends give
    // 0 instead of a division by zero.
    const Case cases[] = {
        {5.0f, 0.0f, 10.0f, 63},
        {5.0f, 1.0f, 100.0f, 44},     // 1 < 100 / 10: logarithmic, 126 ln 5 / ln 100 = 44.03
        {0.0f, 0.0f, 10.0f, 0},
        {10.0f, 0.0f, 10.0f, 126},
        {0.5f, 0.0f, 126.0f, 0},      // a tie goes down
        {0.6f, 0.0f, 126.0f, 1},
        {-1.0f, 0.0f, 10.0f, 127},    // outside the range
        {11.0f, 0.0f, 10.0f, 127},
        {NAN, 0.0f, 10.0f, 127},
        {3.0f, 3.0f, 3.0f, 0},        // empty range
    };
    for (const Case& k : cases) {
        ColorValue c;
        // Starts from a known colour, so that a component spilling into the colour bits would show
        // in GetColorRef.
        c.SetRGBVal(10, 20, 30, 0);
        EXPECT_EQ(c.SetValueComp(k.v, k.min, k.max), k.expected) << k.v << " in " << k.min << ".." << k.max;
        EXPECT_EQ(c.GetValueComp127(), k.expected);
        EXPECT_EQ(c.GetColorRef(), 0x001E140Aul);
    }
}

TEST(ColorValue, ComponentMapsBackToItsValue)
{
    ColorValue c;
    c.SetValueComp(5.0f, 0.0f, 10.0f);
    EXPECT_NEAR(c.GetValueComp(0.0f, 10.0f), 63.0f * 10.0f / 126.0f, 1e-5f);
    c.SetValueComp(5.0f, 1.0f, 100.0f);
    // The component is a coarse step: 100^(44/126) is about 4.99, so the 5 stored above does not
    // come back exactly.
    EXPECT_NEAR(c.GetValue(1.0f, 100.0f), 1.0f + std::pow(100.0f, 44.0f / 126.0f) - 1.0f, 1e-4f);
    c.SetValueComp(50.0f, 0.0f, 10.0f);
    EXPECT_EQ(c.GetValueComp(0.0f, 10.0f), 2e37f);
}

TEST(ColorValue, HslConversions)
{
    float h = -1, s = -1, l = -1;
    ColorValue::RGB_to_HSL(1.0f, 0.0f, 0.0f, h, s, l);
    EXPECT_FLOAT_EQ(h, 1.0f);
    EXPECT_FLOAT_EQ(s, 1.0f);
    EXPECT_FLOAT_EQ(l, 0.5f);

    // Grey has no hue, so h must keep what the caller put there.
    h = 0.25f;
    ColorValue::RGB_to_HSL(0.5f, 0.5f, 0.5f, h, s, l);
    EXPECT_EQ(l, 0.5f);
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(h, 0.25f);

    float r = -1, g = -1, b = -1;
    ColorValue::HSL_to_RGB(0.0f, 1.0f, 0.5f, r, g, b);
    EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_FLOAT_EQ(g, 0.0f);
    EXPECT_FLOAT_EQ(b, 0.0f);

    // Hue 1 leaves all three outputs unwritten, while hue 0 above gives red.
    r = g = b = -1;
    ColorValue::HSL_to_RGB(1.0f, 1.0f, 0.5f, r, g, b);
    EXPECT_EQ(r, -1.0f);
    EXPECT_EQ(g, -1.0f);
    EXPECT_EQ(b, -1.0f);

    // A round trip through a hue in another sextant.
    ColorValue::RGB_to_HSL(0.2f, 0.6f, 0.4f, h, s, l);
    ColorValue::HSL_to_RGB(h, s, l, r, g, b);
    EXPECT_NEAR(r, 0.2f, 1e-5f);
    EXPECT_NEAR(g, 0.6f, 1e-5f);
    EXPECT_NEAR(b, 0.4f, 1e-5f);
}
