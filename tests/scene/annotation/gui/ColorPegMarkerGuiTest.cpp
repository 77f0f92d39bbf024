// Peg markers of the colour-scale editor on a memory device context.
#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "scene/annotation/ColorPegMarker.h"
#include "tests/scene/annotation/gui/SceneWxEnvironment.h"

namespace {

const auto* const g_Environment = ::testing::AddGlobalTestEnvironment(new SceneWxEnvironment);

TEST(ColorPegMarker, ShapeOfAPegPointingLeft)
{
    const ColorArrow peg(0x0000FF, 0xFF0000, 0.5f);
    const ColorPegMarker::Shape s = ColorPegMarker::Points(peg, wxPoint(100, 50), ColorPegMarker::Left);
    EXPECT_DOUBLE_EQ(s.x[0], 100);
    EXPECT_DOUBLE_EQ(s.y[0], 51);
    for (int i = 1; i < 4; ++i)
        EXPECT_DOUBLE_EQ(s.x[i], 110);
    EXPECT_DOUBLE_EQ(s.x[4], 0);
}

TEST(ColorPegMarker, SelectedWithinFourPixelsOfTheFirstEdge)
{
    const ColorArrow peg(0x0000FF, 0xFF0000, 0.5f);
    const wxPoint anchor(100, 50);
    // Beyond the tip the distance is taken to the tip (100, 51).
    EXPECT_EQ(ColorPegMarker::IsSelected(peg, anchor, 0, wxPoint(97, 51)), 1);
    EXPECT_EQ(ColorPegMarker::IsSelected(peg, anchor, 0, wxPoint(96, 51)), 0);
    // Beyond the first corner (110, 48), to the corner.
    EXPECT_EQ(ColorPegMarker::IsSelected(peg, anchor, 0, wxPoint(113, 48)), 1);
    EXPECT_EQ(ColorPegMarker::IsSelected(peg, anchor, 0, wxPoint(114, 48)), 0);
}

TEST(ColorPegMarker, DrawPegFillsBothColours)
{
    ColorArrow peg(0x0000FF, 0xFF0000, 0.5f);  // red before, blue after
    wxBitmap bitmap(40, 40);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        ColorPegMarker::DrawPeg(peg, dc, wxPoint(10, 20), ColorPegMarker::Left);
    }
    const wxImage image = bitmap.ConvertToImage();
    int red = 0, blue = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
            red += r > 200 && g < 60 && b < 60;
            blue += b > 200 && r < 60 && g < 60;
        }
    EXPECT_GT(red, 0);
    EXPECT_GT(blue, 0);
    // A peg attached to a point turns toward it and is joined to it.
    peg.m_HasPoint = 1;
    peg.m_Point = {10, 0};
    const ColorPegMarker::Shape s = ColorPegMarker::Points(peg, wxPoint(10, 20), ColorPegMarker::Left);
    EXPECT_NEAR(s.x[3], 10, 1e-9);  // the base middle now lies above the tip
    EXPECT_LT(s.y[3], s.y[0]);
}

}  // namespace
