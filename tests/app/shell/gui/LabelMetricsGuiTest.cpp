// What the 3D view hands the label overlay, under Xvfb: the character width
// of its text font and the size of the axis symbol in its lower right
// corner, which the label boxes keep clear of.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "app/shell/GLSceneView.h"
#include "app/shell/WndChild.h"
#include "app/shell/WndChildPanel.h"
#include "platform/gl/VtnGlBitmapFont.h"
#include "scene/document/DCompTree.h"
#include "scene/document/Preference.h"
#include "tests/app/shell/gui/AppTestRun.h"

TEST(LabelMetricsGui, ViewHandsTheOverlayItsFontWidthAndAxisSymbolSize)
{
    AppTestRun run;
    WndChildPanel* page = run.StartProject();
    ASSERT_NE(page, nullptr);
    GLSceneView* view = page->FirstView();
    view->m_CharWidth = 0;
    view->m_AxisSymbolSize = 0;
    view->DrawScene();

    // The mean digit width of the font the view writes with.
    const VtnGlBitmapFont font("Arial", int(std::max(6, PrefGlobal.m_HeightFont) * view->m_DpiScale));
    EXPECT_FLOAT_EQ(view->m_CharWidth, font.TextWidth("0123456789") / 10.0f);

    // Every pixel of the corner trihedron (its red, green and blue axes)
    // lies in the square of 2f at the lower right corner.
    const int f = view->m_AxisSymbolSize;
    ASSERT_GT(f, 0);
    const int W = view->KeptImage().Width(), H = view->KeptImage().Height();
    int found = 0, outside = 0;
    // The lower right third, away from the world axes at the centre.
    for (int y = 0; y < H / 3; ++y)
        for (int x = W - W / 3; x < W; ++x) {
            uint32_t rgb = 0;
            ASSERT_TRUE(view->KeptImage().ColourAt(x, y, rgb));
            const int r = int(rgb >> 16) & 0xFF, g = int(rgb >> 8) & 0xFF, b = int(rgb) & 0xFF;
            const bool axis =
                (r > 200 && g < 60 && b < 60) || (g > 120 && r < 60 && b < 60) || (b > 200 && r < 60 && g < 60);
            if (!axis)
                continue;
            ++found;
            outside += x < W - 2 * f || y >= 2 * f;
        }
    EXPECT_GT(found, 10);
    EXPECT_EQ(outside, 0);
}
