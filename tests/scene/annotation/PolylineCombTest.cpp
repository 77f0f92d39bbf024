// The Inspection comb of polylines: whiskers drawn off screen in the colour
// scale's colours, their spacing in pixels, the amplified envelope, the
// rebuild on zoom and range changes, the legend, and the plain-line
// fallbacks.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/runtime/GVertex.h"
#include "scene/colorscale/ColorGradient.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DSetMultiLine.h"
#include "tests/scene/components/OffscreenGlFixture.h"

namespace {

struct CombVertex {
    double x;
    float value;
    bool vector;  // a (0, 1, 0) vector attached
};

// A polyline along y = 0 with a value per vertex (type 1, range -1 to 5)
// shown in Inspection through a two-peg scale over the same range.
std::unique_ptr<DMultiLine> Comb(const std::vector<CombVertex>& vertices)
{
    GMultiLine* line = new GMultiLine();
    for (const CombVertex& c : vertices) {
        GVertex v(c.x, 0.0, 0.0);
        v.color.SetValue(c.value);
        line->InsertLast(v, -1.0f);
    }
    for (unsigned i = 0; i < vertices.size(); ++i)
        if (vertices[i].vector)
            line->VectorAttach(i, GVector3(0.0, 1.0, 0.0));
    float min = -1.0f, max = 5.0f;
    line->SetType(1, &min, &max);
    auto comp = std::make_unique<DMultiLine>(line);
    comp->m_ArrowCount = 0;
    comp->m_LineWidth = 1.0f;
    comp->SetColors(0xFFFFFF);
    comp->m_Representation = REPR_INSPECTION;
    comp->m_ColorScale = new ColorGradient();
    comp->m_ColorScale->InitGradient2(-1.0f, 5.0f);
    return comp;
}

std::vector<CombVertex> Evenly(int count, double from, double step, float value)
{
    std::vector<CombVertex> v;
    for (int i = 0; i < count; ++i)
        v.push_back({from + i * step, value, true});
    return v;
}

uint32_t ScaleColour(const ColorGradient& scale, float value)
{
    unsigned char rgb[3];
    scale.GetRGBfromVal(rgb, value);
    return (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | rgb[2];
}

class PolylineComb : public OffscreenGlTest {
protected:
    // Whether the colour shows within a pixel of the world point.
    bool Shows(const GPointDouble& p, uint32_t rgb)
    {
        int x, y;
        WindowOf(p, x, y);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (NearColor(Pixel(x + dx, y + dy), rgb, 24))
                    return true;
        return false;
    }
    unsigned long Whiskers(const DMultiLine& c) { return c.m_Comb ? c.m_Comb->m_Lines->m_Count - 1 : 0; }
};

}  // namespace

TEST_F(PolylineComb, WhiskersRiseAlongTheVectorsInTheScaleColour)
{
    // A scale whose second text starts with M turns the whiskers round.
    for (const char16_t* note : {u"", u"Missing"}) {
        Clear();
        auto comp = Comb(Evenly(17, -8.0, 1.0, 3.0f));
        comp->m_ColorScale->m_SecondText = VtnString(note);
        const double up = note[0] == u'M' ? -1.0 : 1.0;
        ASSERT_EQ(comp->Display(1, &view), 0);
        Read();
        const uint32_t colour = ScaleColour(*comp->m_ColorScale, 3.0f);
        for (double x : {-4.0, 0.0, 5.0}) {
            EXPECT_TRUE(Shows(GPointDouble(x, 1.5 * up, 0), colour)) << x;
            EXPECT_TRUE(Shows(GPointDouble(x, 2.8 * up, 0), colour)) << x;
            EXPECT_TRUE(NearColor(PixelAt(GPointDouble(x, -1.5 * up, 0)), kBackground)) << x;
            EXPECT_TRUE(NearColor(PixelAt(GPointDouble(x, 3.5 * up, 0)), kBackground)) << x;
        }
        // Between two whiskers only the coloured base line shows.
        EXPECT_TRUE(NearColor(PixelAt(GPointDouble(0.5, 1.5 * up, 0)), kBackground));
        EXPECT_TRUE(Shows(GPointDouble(0.5, 0, 0), colour));
    }
}

TEST_F(PolylineComb, FallsBackToThePlainLine)
{
    struct Case {
        const char* name;
        bool noScale, plainType, noView;
    } cases[] = {{"no colour scale", true, false, false},
                 {"no value per vertex", false, true, false},
                 {"no view", false, false, true}};
    for (const Case& c : cases) {
        Clear();
        auto comp = Comb(Evenly(17, -8.0, 1.0, 3.0f));
        if (c.noScale) {
            delete comp->m_ColorScale;
            comp->m_ColorScale = nullptr;
        }
        if (c.plainType)
            comp->m_Entity->SetType(0, nullptr, nullptr);
        comp->Display(1, c.noView ? nullptr : &view);
        Read();
        EXPECT_TRUE(Shows(GPointDouble(0.5, 0, 0), 0xFFFFFF)) << c.name;
        EXPECT_TRUE(NearColor(PixelAt(GPointDouble(0, 1.5, 0)), kBackground)) << c.name;
        EXPECT_EQ(comp->m_Comb, nullptr) << c.name;
    }
}

TEST_F(PolylineComb, WhiskersKeepTenPixelsApartAndZoomingRebuildsThem)
{
    // Vertices 0.125 apart. At 400 / 18 pixels a unit ten pixels are 0.45:
    // a whisker every fourth vertex; zoomed twice, every second one.
    auto comp = Comb(Evenly(129, -8.0, 0.125, 3.0f));
    view.Frame(GPointDouble(0, 0, 0), 9.0);
    comp->Display(1, &view);
    EXPECT_EQ(Whiskers(*comp), 33u);
    view.Frame(GPointDouble(0, 0, 0), 4.5);
    comp->Display(1, &view);
    EXPECT_EQ(Whiskers(*comp), 65u);
    EXPECT_FLOAT_EQ(comp->m_CombViewScale, float(view.m_PixelsPerUnit));
    // The envelope keeps every vertex.
    EXPECT_EQ(comp->m_Comb->m_Lines->GetAt(0)->GetNumber(), 129u);
}

TEST_F(PolylineComb, ARangeChangeRecoloursAndRecountsOnlyThen)
{
    auto comp = Comb(Evenly(17, -8.0, 1.0, 3.0f));
    ColorGradient& scale = *comp->m_ColorScale;
    comp->Display(1, &view);
    ASSERT_NE(scale.m_Histo, nullptr);
    EXPECT_NE(scale.m_HistoFilt, nullptr);
    // One bin per pixel row of the legend's bar in a 400-pixel view.
    EXPECT_EQ(scale.m_NbBins, 400 - 50 - 2 * ((400 - 20) / 20));
    EXPECT_EQ(scale.m_NbTotal, 17);
    const DSetMultiLine* first = comp->m_Comb;
    comp->Display(1, &view);
    EXPECT_EQ(comp->m_Comb, first);
    EXPECT_EQ(scale.m_NbTotal, 17);

    scale.InitGradient2(-1.0f, 10.0f);
    comp->Display(1, &view);
    EXPECT_EQ(scale.m_NbTotal, 17);
    EXPECT_DOUBLE_EQ(comp->m_ScaleSignature, scale.GetSignature(1));
    unsigned char rgb[3];
    comp->m_Comb->m_Lines->GetAt(1)->GetElm(1)->color.GetRGB(rgb);
    EXPECT_EQ((uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | rgb[2], ScaleColour(scale, 3.0f));
    EXPECT_NE(ScaleColour(scale, 3.0f), ScaleColour(*Comb({})->m_ColorScale, 3.0f));
}

TEST_F(PolylineComb, AmplificationMovesTheTipOrTheBase)
{
    // Value 2 along (0, 1, 0) at x = 0.
    struct Case {
        float k;
        const char16_t* note;
        double baseY, tipY;
    } cases[] = {{0.0f, u"", 0.0, 2.0},  {1.0f, u"", 0.0, 2.0},        {3.0f, u"", -4.0, 2.0},
                 {3.0f, u"M", 0.0, -6.0}, {1.0f, u"M", 0.0, -2.0}};
    for (const Case& c : cases) {
        auto comp = Comb({{0.0, 2.0f, true}, {4.0, 2.0f, true}});
        comp->m_ColorScale->m_ExtraValue = c.k;
        comp->m_ColorScale->m_SecondText = VtnString(c.note);
        comp->Display(1, &view);
        ASSERT_EQ(Whiskers(*comp), 2u);
        const GMultiLine& whisker = *comp->m_Comb->m_Lines->GetAt(1);
        EXPECT_DOUBLE_EQ(whisker.GetElm(0)->y, c.baseY) << c.k;
        EXPECT_DOUBLE_EQ(whisker.GetElm(1)->y, c.tipY) << c.k;
        EXPECT_DOUBLE_EQ(comp->m_Comb->m_Lines->GetAt(0)->GetElm(0)->y, c.baseY) << c.k;
    }
}

TEST_F(PolylineComb, AmplifiedEnvelopeBlendsAcrossVerticesWithoutVectors)
{
    // Bases at -(k - 1) x value: -4 at x = 0, -8 at x = 2; the vertex
    // between them, without a vector, lies half way: -6. Before the first
    // and after the last whisker the envelope follows the nearest one.
    auto comp = Comb({{-1.0, 0.0f, false}, {0.0, 2.0f, true}, {1.0, 0.0f, false}, {2.0, 4.0f, true},
                      {3.0, 0.0f, false}});
    comp->m_ColorScale->m_ExtraValue = 3.0f;
    comp->Display(1, &view);
    const GMultiLine& envelope = *comp->m_Comb->m_Lines->GetAt(0);
    ASSERT_EQ(envelope.GetNumber(), 5u);
    const double expected[] = {-4.0, -4.0, -6.0, -8.0, -8.0};
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(envelope.GetElm(i)->y, expected[i]) << i;
}

TEST_F(PolylineComb, LegendShowsUnlessSelectedInTheSelectionColour)
{
    for (int state : {0, 2}) {
        Clear();
        auto comp = Comb(Evenly(17, -8.0, 1.0, 3.0f));
        comp->m_ColorScale->m_LegendMode = 1;
        comp->m_SelectionState = static_cast<int8_t>(state);
        comp->Display(1, &view);
        Read();
        long legend = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < 36; ++x)
                legend += NearColor(Pixel(x, y), kBackground) ? 0 : 1;
        if (state == 0)
            EXPECT_GT(legend, 1000);
        else
            EXPECT_EQ(legend, 0);
    }
}
