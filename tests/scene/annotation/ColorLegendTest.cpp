// The colour-scale legend: geometry, value labels, contrasting colours and
// the bar drawn in an off-screen view 600 pixels high.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/gl/VtnEglContext.h"
#include "platform/gl/VtnGlFramebuffer.h"
#include "scene/annotation/ColorLegend.h"
#include "scene/colorscale/ColorGradient.h"
#include "scene/document/DCompTree.h"
#include "scene/document/Preference.h"
#include "tests/scene/document/FakeView.h"

namespace {

std::u16string Text(const VtnString& s)
{
    return s.m_Wide ? std::u16string(s.m_Wide) : std::u16string();
}

TEST(ColorLegendGeometry, PositionsZeroAndOneInASixHundredPixelView)
{
    const ColorLegend::Geometry g = ColorLegend::Measure(600, 1.0, 14);
    EXPECT_EQ(g.u, 10);
    EXPECT_EQ(g.v, 20);
    EXPECT_EQ(g.a, 29);
    EXPECT_EQ(g.L, 492);
    EXPECT_DOUBLE_EQ(g.Row(0), 561);
    EXPECT_DOUBLE_EQ(g.Row(1), 69);
}

TEST(ColorLegendText, FormatValue)
{
    struct Case {
        double x;
        int n;
        const char16_t* text;
    } cases[] = {
        {123.456, 3, u"123"}, {-250.7, 3, u"-250"}, {12.5, 3, u"12.5"},   {0.5, 3, u"0.5"},
        {1.2, 3, u"1.2"},     {100.0, 3, u"100"},   {-0.125, 4, u"-0.125"}, {2500.0, 4, u"2500"},
        {-99.5, 3, u"-99.5"}, {0.0, 3, u"0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(ColorLegend::FormatValue(c.x, c.n)), c.text) << c.x;
    // Beyond ten million the general format takes over.
    EXPECT_NE(Text(ColorLegend::FormatValue(2e7, 3)).find(u'e'), std::u16string::npos);
}

TEST(ColorLegendText, ContrastingColours)
{
    EXPECT_EQ(ColorLegend::ChooseColours({0x000000})[0], 0xFFFFFFu);
    EXPECT_EQ(ColorLegend::ChooseColours({0xFFFFFF})[0], 0x000000u);
    // Mid grey: whichever of white and black lies farther.
    const COLORREF grey = 0x707070;
    const COLORREF expected =
        DAspect::ColorDistance(0xFFFFFF, grey) >= DAspect::ColorDistance(0x000000, grey) ? 0xFFFFFF : 0x000000;
    EXPECT_EQ(ColorLegend::ChooseColours({grey})[0], expected);
    // Three different colours, none of them the background.
    const std::vector<COLORREF> three = ColorLegend::ChooseColours({0x000000});
    ASSERT_EQ(three.size(), 3u);
    EXPECT_NE(three[1], three[0]);
    EXPECT_NE(three[2], three[1]);
    EXPECT_NE(three[2], 0x000000u);
}

class LegendDraw : public ::testing::Test {
protected:
    static constexpr int kSize = 600;
    void SetUp() override
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        context = std::make_unique<VtnEglContext>();
        context->MakeCurrent();
        fbo = std::make_unique<VtnGlFramebuffer>(kSize, kSize);
        fbo->Bind();
        glViewport(0, 0, kSize, kSize);
        view.m_Tree = &doc;
        doc.m_BackType = 0;
        PrefGlobal.m_HeightFont = 14;
        // Red between the pegs, green above the maximum, blue below the minimum.
        while (scale.GetPegCount() > 0)
            scale.RemovePeg(0);
        scale.AddPeg(0x00FF00, 0x0000FF, 0.0f, nullptr, 0);
        scale.AddPeg(0x0000FF, 0xFF0000, 1.0f, nullptr, 0);
        scale.m_PegTop.m_ColAfter = 0x00FF00;
        scale.m_PegBottom.m_ColBefore = 0xFF0000;
        scale.m_Min = -1;
        scale.m_Max = 1;
        scale.m_LegendMode = 1;
    }
    void TearDown() override
    {
        PrefGlobal = saved;
        fbo.reset();
        VtnEglContext::ReleaseCurrent();
        context.reset();
    }
    void Draw(COLORREF background)
    {
        doc.m_BackColor1 = background;
        glClearColor((background & 0xFF) / 255.0f, ((background >> 8) & 0xFF) / 255.0f,
                     ((background >> 16) & 0xFF) / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ColorLegend::DrawGl(scale, &view);
        glFinish();
    }
    // The colour of the bar's left frame line, which lies on a pixel edge.
    uint32_t Frame(int y) { return Pixel(9, y) != Pixel(0, y) ? Pixel(9, y) : Pixel(10, y); }
    // 0xRRGGBB of window pixel (x, y), y from the bottom.
    uint32_t Pixel(int x, int y)
    {
        unsigned char px[4] = {0, 0, 0, 0};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        return (uint32_t(px[0]) << 16) | (uint32_t(px[1]) << 8) | px[2];
    }
    Preference saved = PrefGlobal;
    std::unique_ptr<VtnEglContext> context;
    std::unique_ptr<VtnGlFramebuffer> fbo;
    DCompTree doc;
    FakeView view;
    ColorGradient scale;
};

TEST_F(LegendDraw, BarRowsOfTheRangeAndBeyond)
{
    Draw(0x000000);
    const int x = 20;  // inside the bar
    EXPECT_EQ(Pixel(x, 563), 0x00FF00u);  // above the maximum
    EXPECT_EQ(Pixel(x, 559), 0xFF0000u);
    EXPECT_EQ(Pixel(x, 71), 0xFF0000u);
    EXPECT_EQ(Pixel(x, 67), 0x0000FFu);  // below the minimum
    // The legend's width is kept for the labels.
    EXPECT_GT(view.m_LabelState[1], 50u);
}

TEST_F(LegendDraw, FramesContrastWithTheBackground)
{
    Draw(0x000000);
    EXPECT_EQ(Frame(300), 0xFFFFFFu);
    Draw(0xFFFFFF);
    EXPECT_EQ(Frame(300), 0x000000u);
    // Mode 0 draws nothing.
    scale.m_LegendMode = 0;
    Draw(0x000000);
    EXPECT_EQ(Frame(300), 0x000000u);
    EXPECT_EQ(Pixel(20, 300), 0x000000u);
}

TEST_F(LegendDraw, ScalesWithoutPegsOrCountsStillDraw)
{
    while (scale.GetPegCount() > 0)
        scale.RemovePeg(0);
    scale.m_NbTotal = 0;
    Draw(0x000000);
    EXPECT_EQ(Frame(300), 0xFFFFFFu);
}

}  // namespace
