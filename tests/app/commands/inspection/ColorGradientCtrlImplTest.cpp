// The colour scale editor without a window: layout and pixel maths, the
// drag limits, the keyboard, the selection cycle, the tooltip texts and
// regions.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/commands/inspection/ColorGradientCtrlImpl.h"

namespace {

using Impl = ColorGradientCtrlImpl;

// A vertical editor of A = 210 (pixel = pos * 200 + 4) with user pegs at
// the given positions.
void Pegs(Impl& c, std::initializer_list<float> positions)
{
    c.SetClientSize(80, 210);
    c.m_Gradient.InitGradient2(0, 1);
    // Pegs are taken from index 0 until the count is 0, so just the listed positions remain and a
    // control can be set up again in mid-test.
    while (c.m_Gradient.GetPegCount() > 0)
        c.m_Gradient.RemovePeg(0);
    for (float p : positions)
        c.m_Gradient.AddPeg(0x0000FF, 0xFF0000, p, nullptr, 0);
}

// A peg is hit within 3 pixels of its tip along the bar.
const Impl::HitTest kHit = [](const ColorArrow&, const Impl::Tip& tip, int x, int y) {
    // The limits are wide across the bar (12 pixels) and narrow along it (3), so a peg with its
    // tip at y = 44 is hit from y = 41 to 47.
    return std::abs(y - tip.y) <= 3 && std::abs(x - tip.x) <= 12;
};

TEST(ColorGradientCtrlImpl, LayoutAndPixelMaths)
{
    Impl c;
    c.SetClientSize(80, 110);
    EXPECT_TRUE(c.IsVertical());
    EXPECT_EQ(c.Length(), 110);
    // With a length of 110 the travel is 100 pixels, so 0.5 lands on 0.5 * 100 + 4 = 54. The way
    // back is not an exact inverse: position 0 is drawn at pixel 4, yet pixel 5 still reads
    // exactly 0.
    EXPECT_EQ(c.PosToPixel(0.0f), 4);
    EXPECT_EQ(c.PosToPixel(1.0f), 104);
    EXPECT_EQ(c.PosToPixel(0.5f), 54);
    EXPECT_EQ(c.PixelToPos(5), 0.0f);
    EXPECT_EQ(c.PixelToPos(106), 1.0f);
    EXPECT_EQ(c.PixelToPos(0), 0.0f) << "clamped";
    const struct {
        int w, h;
        // A square control counts as vertical.
        bool vertical;
    } sizes[] = {{200, 80, false}, {80, 200, true}, {100, 100, true}};
    for (const auto& s : sizes) {
        c.SetClientSize(s.w, s.h);
        EXPECT_EQ(c.IsVertical(), s.vertical) << s.w << " x " << s.h;
    }
    // The bar, frame and boxes of a vertical 80 x 110 control, pegs right.
    c.SetClientSize(80, 110);
    // The bar is 100 pixels long, the frame lies one pixel outside it, and the 7-pixel end boxes
    // line up with the frame's ends at 4 and 106.
    EXPECT_EQ(c.BarRect(), (Impl::Rect{5, 5, 56, 105}));
    EXPECT_EQ(c.FrameRect(), (Impl::Rect{4, 4, 57, 106}));
    EXPECT_EQ(c.StartBox(Impl::SideRight), (Impl::Rect{65, 4, 72, 11}));
    EXPECT_EQ(c.EndBox(Impl::SideRight), (Impl::Rect{65, 99, 72, 106}));
}

TEST(ColorGradientCtrlImpl, DragStopsAtNeighboursAndSnapsBackFarSideways)
{
    Impl c;
    Pegs(c, {0.2f, 0.6f});
    const Impl::Tip tip = c.PegTip(0, Impl::SideRight);
    c.Press(tip.x, tip.y, kHit);
    ASSERT_EQ(c.GetSelIndex(), 0);
    // The neighbour at 0.6 sits at pixel 0.6 * 200 + 4 = 124, so a drag to 190 is cut short there.
    // Drag returns whether the peg moved, hence false for the next call, which ends at the same
    // limit.
    EXPECT_TRUE(c.Drag(tip.x, 190));
    EXPECT_FLOAT_EQ(c.m_Gradient.GetPeg(0).m_Pos, 0.6f) << "stops at its lower neighbour";
    EXPECT_FALSE(c.Drag(tip.x, 200)) << "already there: no step";

    // Both pegs now share 0.6, so they are set up anew; the same positions keep the tip computed
    // above valid.
    Pegs(c, {0.2f, 0.6f});
    c.Press(tip.x, tip.y, kHit);
    EXPECT_TRUE(c.Drag(tip.x + 200, 100)) << "200 pixels off the bar still drags";
    EXPECT_FLOAT_EQ(c.m_Gradient.GetPeg(0).m_Pos, c.PixelToPos(100));
    EXPECT_TRUE(c.Drag(tip.x + 201, 100));
    // The expected value goes through PixelToPos because the round trip from position to pixel and
    // back need not give 0.2 again.
    EXPECT_FLOAT_EQ(c.m_Gradient.GetPeg(0).m_Pos, c.PixelToPos(tip.y)) << "201 pixels: back at the press";

    c.Press(2, 2, kHit);
    EXPECT_EQ(c.GetSelIndex(), -1) << "a press on empty space selects nothing";
    EXPECT_FALSE(c.Drag(tip.x, 150));
}

TEST(ColorGradientCtrlImpl, KeyboardTabAndDelete)
{
    Impl c;
    Pegs(c, {0.05f, 0.5f, 0.99f});
    // The outer pegs lie so near the ends that one key press brings them to exactly 0 and 1.
    c.SetSelIndex(0);
    c.KeyDown(Impl::VkPrior);
    EXPECT_EQ(c.m_Gradient.GetPeg(0).m_Pos, 0.0f);
    c.SetSelIndex(2);
    c.KeyDown(Impl::VkRight);
    EXPECT_EQ(c.m_Gradient.GetPeg(2).m_Pos, 1.0f);
    c.SetSelIndex(1);
    c.KeyDown(Impl::VkEnd);
    EXPECT_EQ(c.GetSelIndex(), 1);
    EXPECT_EQ(c.m_Gradient.GetPeg(1).m_Pos, 1.0f) << "keyboard moves ignore the neighbours";

    c.SetSelIndex(2);
    c.KeyDown(Impl::VkDelete);
    // Deleting selects the index before the deleted one. For peg 0 that would be -1, which means
    // no selection, so the start peg's -3 is used instead.
    EXPECT_EQ(c.GetSelIndex(), 1);
    c.SetSelIndex(0);
    c.KeyDown(Impl::VkBack);
    EXPECT_EQ(c.GetSelIndex(), -3) << "deleting the first peg selects the start peg";
    // The survivor is the former peg 1, which the End key moved to 1.0; it has shifted down to
    // index 0.
    EXPECT_EQ(c.m_Gradient.GetPeg(0).m_Pos, 1.0f);

    Pegs(c, {});
    c.SetSelIndex(-1);
    // With no user pegs, Tab goes from no selection to the start peg (-3), then alternates with
    // the end peg (-2).
    for (int expected : {-3, -2, -3}) {
        c.KeyDown(Impl::VkTab);
        EXPECT_EQ(c.GetSelIndex(), expected);
    }
    Pegs(c, {0.5f});
    // One peg exists, so 1 is the first invalid index and 5 lies well past it. The move must leave
    // peg 0 alone, and the selected peg comes back with id 0.
    for (int index : {1, 5}) {
        c.SetSelIndex(index);
        EXPECT_EQ(c.MoveSelPeg(0.7f), -1) << "an index at or past the count names no peg: " << index;
        EXPECT_EQ(c.GetSelPeg().m_Id, 0u) << index;
        EXPECT_EQ(c.m_Gradient.GetPeg(0).m_Pos, 0.5f) << index;
    }
}

TEST(ColorGradientCtrlImpl, DoubleClickPicksPegsAndEndBoxes)
{
    Impl c;
    Pegs(c, {0.5f});
    const Impl::Rect r = c.GetPegRect(0, Impl::SideRight);
    // DoubleClick takes no hit test, unlike Press; one pixel inside a rectangle's corner is enough
    // to pick it.
    c.DoubleClick(r.left + 1, r.top + 1);
    EXPECT_EQ(c.GetSelIndex(), 0);
    const Impl::Rect start = c.StartBox(Impl::SideRight), end = c.EndBox(Impl::SideRight);
    c.DoubleClick(start.left + 1, start.top + 1);
    EXPECT_EQ(c.GetSelIndex(), -3);
    c.DoubleClick(end.left + 1, end.top + 1);
    EXPECT_EQ(c.GetSelIndex(), -2);
}

TEST(ColorGradientCtrlImpl, ToolTipTokensLinesAndRegions)
{
    Impl c;
    Pegs(c, {0.25f, 0.75f});
    c.m_Gradient.m_Min = -10;
    c.m_Gradient.m_Max = 10;
    // Red is the low byte of a COLORREF, so this is red 0, green 128 and blue 255: three different
    // values that show up swapped channels.
    const COLORREF colour = 0 | (128 << 8) | (255 << 16);
    EXPECT_EQ(c.ParseToolTipLine("&HEXR &HEXG &FLOATB &G &R &B", colour, 0.5f), "00 80 1.000 128 0 255");
    // The value falls from the maximum as the position grows: 10 - 0.25 * 20 = 5. Counted up from
    // the minimum it would be -5.
    EXPECT_EQ(c.ParseToolTipLine("&&SELVAL at &SELPOS", colour, 0.25f), "5.00 at 0.25");
    // Lines are counted from 0, and an index past the last line gives an empty text.
    EXPECT_EQ(Impl::ExtractToolTipLine("a\nb\nc", 1), "b");
    EXPECT_EQ(Impl::ExtractToolTipLine("a\nb", 4), "");
    EXPECT_EQ(Impl::ExtractToolTipLine("", 0), "");

    // One region per peg side, end box and bar, however often rebuilt.
    for (int pass = 0; pass < 3; ++pass) {
        const std::vector<Impl::Tool> tools = c.Tools();
        // Two pegs, two end boxes and the bar make five.
        ASSERT_EQ(tools.size(), 5u);
        EXPECT_EQ(tools[0].id, 6);
        EXPECT_EQ(tools[0].text, "Move the arrow");
        EXPECT_EQ(tools.back().id, 5);
        EXPECT_EQ(tools.back().rect.bottom, c.FrameRect().bottom - 4);
    }
    // ToolCount is not the size of the list from Tools: it is 2 here against five regions.
    EXPECT_EQ(c.ToolCount(), 2);
    // An empty format switches off all regions, including those of the pegs.
    c.m_ToolTipFormat.clear();
    EXPECT_TRUE(c.Tools().empty());
}

}  // namespace
