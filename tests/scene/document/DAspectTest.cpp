/*
 * The tests check DAspect's colour arithmetic, its copy rule for transparency, and how it picks
 * colours that stand out from the background in the shared PrefGlobal. Packed colours hold red in
 * the low byte, then green, then blue.
 */
#include "scene/document/DAspect.h"

#include <gtest/gtest.h>

#include "scene/document/Preference.h"

namespace {

TEST(DAspect, ColorConversions)
{
    // 0.5 * 255 = 127.5 is cut to 127, or 0x7F, not rounded up.
    EXPECT_EQ(DAspect::ConvertRGB2ColorRef(1.0f, 0.5f, 0.0f), 0x00007FFFUL);
    EXPECT_EQ(DAspect::ConvertRGB2ColorRef(2.0f, 0.0f, 0.0f), 510UL & 0xFF);  // wraps to its low 8 bits
    DAspect a;
    a.SetColors(0x2FFFFFFUL);  // top byte ignored: white
    EXPECT_EQ(a.m_Red, 1.0f);
    EXPECT_EQ(a.m_Blue, 1.0f);
    EXPECT_EQ(DAspect::ColorReverse(0x00102030), 0x00EFDFCFUL);
    EXPECT_EQ(DAspect::ColorAverage(0x00FF0001, 0x00010003), 0x00800002UL);
    // Black to white is the longest distance: 255 * sqrt(3) = 441.67.
    EXPECT_NEAR(DAspect::ColorDistance(0xFFFFFF, 0), 441.67f, 0.01f);
}

TEST(DAspect, CopiesKeepOnlyRealTransparencies)
{
    DAspect a;
    // Values up to 10 turn into 255 in a copy; 11, tested below, is the first one kept.
    for (int t : {0, 3, 10}) {
        a.m_Transparency = static_cast<uint8_t>(t);
        DAspect copy(a);
        EXPECT_EQ(copy.m_Transparency, 255) << t;
    }
    a.m_Transparency = 11;
    DAspect b;
    b = a;
    EXPECT_EQ(b.m_Transparency, 11);
    EXPECT_TRUE(DAspect() == DAspect());
    b.m_Deviation = 0.5f;
    EXPECT_TRUE(b != a);
}

TEST(DAspect, SetBestColorPicksTheFarthestCandidate)
{
    // PrefGlobal is shared by the whole test program, so it is put back at the end.
    const Preference saved = PrefGlobal;
    PrefGlobal.m_ColorBackground = 0x000000;
    PrefGlobal.m_BackgroundType = 0;
    DAspect a;
    unsigned long candidates[] = {0xFFFFFF, 0x000000, 0x0000FF};
    EXPECT_EQ(a.SetBestColor(candidates, 3, nullptr, 0), 0xFFFFFFUL);
    EXPECT_EQ(a.m_Green, 1.0f);
    unsigned long avoid[] = {0xFFFFFF};
    // White is now at distance 0 from an avoided colour, and black equals the background. Red, 255
    // from the background, wins.
    EXPECT_EQ(a.SetBestColor(candidates, 3, avoid, 1), 0x0000FFUL);
    EXPECT_EQ(a.SetBestColor(nullptr, 3, nullptr, 0), 0UL);
    EXPECT_EQ(a.SetBestColor(candidates, 0, nullptr, 0), 0UL);
    PrefGlobal = saved;
}

TEST(DAspect, RandomColorsStandOutFromBackgroundAndPrevious)
{
    const unsigned long back1 = PrefGlobal.m_ColorBackground, back2 = PrefGlobal.m_ColorBackground2;
    // A packed colour has a zero top byte, so this value can mark that there is no previous
    // colour.
    unsigned long previous = 0xFFFFFFFF;
    DAspect a;
    for (int i = 0; i < 1000; ++i) {
        a.SetRandomColor();
        const unsigned long c = DAspect::ConvertRGB2ColorRef(a.m_Red, a.m_Green, a.m_Blue);
        EXPECT_GE(DAspect::ColorDistance(c, back1), 100.0f);
        EXPECT_GE(DAspect::ColorDistance(c, back2), 100.0f);
        EXPECT_GE(DAspect::ColorDistance(c, DAspect::ColorAverage(back1, back2)), 100.0f);
        if (previous != 0xFFFFFFFF) {
            EXPECT_GE(DAspect::ColorDistance(c, previous), 100.0f);
        }
        previous = c;
    }
}

}  // namespace
