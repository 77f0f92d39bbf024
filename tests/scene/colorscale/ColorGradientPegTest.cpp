/*
 * Checks how a ColorGradient orders, edits, looks up and copies its pegs. Ordinary pegs have
 * indices from 0 in rising order of position, while negative indices reach three special pegs: -3
 * the top end, -2 the bottom end and -4 the palette. Adding and editing calls return the index
 * where the peg ends up, or -1, so an index held from before may name another peg afterwards.
 * Expected indices in a test therefore depend on the calls made before them.
 */
#include <gtest/gtest.h>

#include "scene/colorscale/ColorGradient.h"
#include "scene/colorscale/ScaleWindow.h"

namespace {

std::vector<float> Positions(const ColorGradient& g)
{
    std::vector<float> p;
    for (short i = 0; i < g.GetPegCount(); ++i)
        p.push_back(g.GetPeg(i).m_Pos);
    return p;
}

// Gives m_NotifyWnd a real address to compare in the copy test; it reports a zero height and drops
// posted messages.
struct NullWindow : ScaleWindow {
    long GetClientHeight() const override { return 0; }
    bool IsWindow() const override { return true; }
    void PostMessage(uint32_t, uintptr_t, intptr_t) override {}
};

}  // namespace

TEST(ColorGradientPegs, NewScaleHasTheDefaultsAndThreeConsecutiveIdentifiers)
{
    ColorGradient g;
    EXPECT_EQ(g.GetPegCount(), 0);
    EXPECT_EQ(g.m_Histo, nullptr);
    EXPECT_EQ(g.m_Mode, 0);
    EXPECT_EQ(g.m_Steps, -1);
    EXPECT_EQ(g.m_Min, 0.0f);
    EXPECT_EQ(g.m_Max, 1.0f);
    EXPECT_EQ(g.m_ColNoValue, 0x505050u);
    EXPECT_EQ(g.GetPeg(-3).m_ColAfter, 0u);
    EXPECT_EQ(g.GetPeg(-2).m_ColBefore, 0xFFFFFFu);
    EXPECT_EQ(g.GetPeg(-2).m_Pos, 1.0f);
    EXPECT_EQ(g.m_PegBottom.m_Id, g.m_PegTop.m_Id + 1);
    EXPECT_EQ(g.m_PegPalette.m_Id, g.m_PegTop.m_Id + 2);
}

TEST(ColorGradientPegs, AddPegClampsAndPutsEqualPositionsAfterExistingOnes)
{
    ColorGradient g;
    EXPECT_EQ(g.AddPeg(1, 1, 0.5f, nullptr, 0), 0);
    // 1.5 is clamped to 1.0 and, on the next line, -0.5 to 0.0, so the pegs stand at 0.0, 0.5, 1.0
    // before the second 0.5 arrives and takes index 2.
    EXPECT_EQ(g.AddPeg(2, 2, 1.5f, nullptr, 0), 1);
    EXPECT_EQ(g.AddPeg(3, 3, -0.5f, nullptr, 0), 0);
    EXPECT_EQ(g.AddPeg(4, 4, 0.5f, nullptr, 0), 2);  // after the first peg at 0.5
    EXPECT_EQ(Positions(g), (std::vector<float>{0.0f, 0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(g.GetPeg(1).m_ColBefore, 1u);
    EXPECT_EQ(g.GetPeg(2).m_ColBefore, 4u);

    const ColorArrow::ScreenPoint at{12, 34};
    const long i = g.AddPeg(5, 5, 0.25f, &at, 1);
    // The screen point is kept only when the pointer is given and the last argument is non-zero;
    // the two calls below drop one condition each.
    EXPECT_EQ(g.GetPeg(i).m_HasPoint, 1);
    EXPECT_EQ(g.GetPeg(i).m_Point.y, 34);
    EXPECT_EQ(g.GetPeg(g.AddPeg(6, 6, 0.3f, &at, 0)).m_HasPoint, 0);
    EXPECT_EQ(g.GetPeg(g.AddPeg(7, 7, 0.3f, nullptr, 1)).m_HasPoint, 0);  // no point to store
}

TEST(ColorGradientPegs, SetPegSnapsNearTheEndsAndReturnsTheNewIndex)
{
    ColorGradient g;
    g.AddPeg(0, 0, 0.2f, nullptr, 0);
    g.AddPeg(0, 0, 0.4f, nullptr, 0);
    g.AddPeg(0, 0, 0.6f, nullptr, 0);
    const uint32_t id = g.GetPeg(0).m_Id;
    // 0.99995 snaps to exactly 1.0, which carries the peg past those at 0.4 and 0.6, from index 0
    // to 2. The identifier travels with it, so it is the identifier, not the index, that follows a
    // peg through a move.
    EXPECT_EQ(g.SetPeg(0, 0x11, 0x22, 0.99995f), 2);
    EXPECT_EQ(g.GetPeg(2).m_Pos, 1.0f);
    EXPECT_EQ(g.GetPeg(2).m_Id, id);
    EXPECT_EQ(g.GetPeg(2).m_ColAfter, 0x22u);
    EXPECT_EQ(g.SetPeg(2, 0x11, 0x22, 0.00005f), 0);
    EXPECT_EQ(g.GetPeg(0).m_Pos, 0.0f);
    EXPECT_EQ(g.SetPeg(1, 0, 0, 0.5f), 1);
    EXPECT_EQ(g.SetPeg(7, 0, 0, 0.5f), -1);  // no such peg: nothing changes
    EXPECT_EQ(Positions(g), (std::vector<float>{0.0f, 0.5f, 0.6f}));
}

TEST(ColorGradientPegs, SpecialPegsTakeColoursButNeverMove)
{
    ColorGradient g;
    // -1 is returned although the colours are stored, so for a special peg the result does not
    // tell success from refusal. The top end takes the second colour for both of its sides, and
    // the bottom end below takes the first.
    EXPECT_EQ(g.SetPeg(-3, 0xAA, 0xBB, 0.5f), -1);
    EXPECT_EQ(g.m_PegTop.m_ColBefore, 0xBBu);
    EXPECT_EQ(g.m_PegTop.m_ColAfter, 0xBBu);
    EXPECT_EQ(g.m_PegTop.m_Pos, 0.0f);
    EXPECT_EQ(g.SetPeg(-2, 0xCC, 0xDD, 0.5f), -1);
    EXPECT_EQ(g.m_PegBottom.m_ColBefore, 0xCCu);
    EXPECT_EQ(g.m_PegBottom.m_ColAfter, 0xCCu);
    EXPECT_EQ(g.m_PegBottom.m_Pos, 1.0f);
    EXPECT_EQ(g.SetPeg(-4, 0x01, 0x02, 0.5f), -1);
    EXPECT_EQ(g.m_PegPalette.m_ColBefore, 0x01u);
    EXPECT_EQ(g.m_PegPalette.m_ColAfter, 0x02u);

    // One colour at a time: the top end has only a colour after, the bottom
    // end only a colour before.
    EXPECT_EQ(g.SetPegColBefore(-3, 0x99), -1);
    EXPECT_EQ(g.m_PegTop.m_ColAfter, 0xBBu);
    EXPECT_EQ(g.SetPegColAfter(-2, 0x99), -1);
    EXPECT_EQ(g.m_PegBottom.m_ColBefore, 0xCCu);
    g.SetPegColAfter(-3, 0x31);
    g.SetPegColBefore(-2, 0x32);
    // Here the palette peg gets the one colour on both sides, unlike SetPeg above, which kept its
    // two colours apart.
    g.SetPegColBefore(-4, 0x33);
    EXPECT_EQ(g.m_PegTop.m_ColBefore, 0x31u);
    EXPECT_EQ(g.m_PegBottom.m_ColAfter, 0x32u);
    EXPECT_EQ(g.m_PegPalette.m_ColAfter, 0x33u);

    g.AddPeg(0, 0, 0.5f, nullptr, 0);
    EXPECT_EQ(g.SetPegColBefore(0, 0x44), 0);
    EXPECT_EQ(g.SetPegColAfter(0, 0x55), 0);
    EXPECT_EQ(g.GetPeg(0).m_ColBefore, 0x44u);
    EXPECT_EQ(g.GetPeg(0).m_ColAfter, 0x55u);
    EXPECT_EQ(g.SetPegColAfter(1, 0x55), -1);
}

TEST(ColorGradientPegs, GetPegMapsNegativeIndicesAndOutOfRangeGivesTheNullPeg)
{
    ColorGradient g;
    // Colours the palette peg so that the lookups below can recognise it: -1 and -9 resolve to it
    // just as -4 does.
    g.SetPeg(-4, 7, 8, 0.0f);
    g.AddPeg(1, 2, 0.5f, nullptr, 0);
    EXPECT_EQ(g.GetPeg(-3).m_Id, g.m_PegTop.m_Id);
    EXPECT_EQ(g.GetPeg(-2).m_Id, g.m_PegBottom.m_Id);
    for (long i : {-1L, -4L, -9L})
        EXPECT_EQ(g.GetPeg(i).m_ColAfter, 8u) << i;
    // With one peg, index 1 is just past the end and yields a peg with zero colours and identifier
    // 0.
    const ColorArrow none = g.GetPeg(1);
    EXPECT_EQ(none.m_ColBefore, 0u);
    EXPECT_EQ(none.m_Id, 0u);
}

TEST(ColorGradientPegs, RemovingAMiddlePegKeepsTheOthersInOrder)
{
    ColorGradient g;
    for (float p : {0.8f, 0.1f, 0.5f, 0.3f})
        g.AddPeg(0, 0, p, nullptr, 0);
    // The pegs were sorted as they were added, to 0.1, 0.3, 0.5, 0.8, so index 2 is the one at
    // 0.5.
    g.RemovePeg(2);
    EXPECT_EQ(Positions(g), (std::vector<float>{0.1f, 0.3f, 0.8f}));
    g.RemovePeg(3);  // no such peg
    EXPECT_EQ(g.GetPegCount(), 3);
}

TEST(ColorGradientPegs, CopiesCarryPegIdentifiersButNotTheSpecialPegsPlaces)
{
    NullWindow window;
    ColorGradient source;
    source.m_Min = -3.0f;
    source.m_Mode = 7;
    source.m_SecondText = VtnString(u"M;1;");
    source.SetPeg(-2, 0x10, 0, 0.0f);
    source.AddPeg(1, 2, 0.4f, nullptr, 0);
    source.m_NbBins = 2;
    source.m_Histo = static_cast<float*>(SceneHeap::Allocate(2 * sizeof(float)));
    source.m_Histo[0] = 3.0f;
    source.m_Histo[1] = 4.0f;
    source.m_NbTotal = 7;
    source.m_NotifyWnd = &window;

    ColorGradient copy(source);
    // Copy construction gives the special pegs identifiers of their own, while ordinary pegs keep
    // theirs in separate peg objects. The notification window is left behind and the histogram is
    // duplicated into a new array.
    EXPECT_NE(copy.m_PegTop.m_Id, source.m_PegTop.m_Id);
    EXPECT_EQ(copy.m_PegBottom.m_Pos, 0.0f);
    EXPECT_EQ(copy.m_PegBottom.m_ColBefore, 0x10u);
    EXPECT_EQ(copy.GetPeg(0).m_Id, source.GetPeg(0).m_Id);
    EXPECT_NE(copy.m_Pegs.GetAt(0), source.m_Pegs.GetAt(0));
    EXPECT_EQ(copy.m_NotifyWnd, nullptr);
    ASSERT_NE(copy.m_Histo, nullptr);
    EXPECT_NE(copy.m_Histo, source.m_Histo);
    EXPECT_EQ(copy.m_Histo[1], 4.0f);
    EXPECT_EQ(copy.m_HistoFilt, nullptr);
    EXPECT_EQ(copy.m_NbTotal, 7);
    EXPECT_TRUE(copy.m_SecondText == source.m_SecondText);

    ColorGradient target;
    target.m_NotifyWnd = &window;
    target.AddPeg(9, 9, 0.9f, nullptr, 0);
    const uint32_t bottomId = target.m_PegBottom.m_Id;
    target = source;
    EXPECT_EQ(target.m_NotifyWnd, &window);
    EXPECT_EQ(target.m_PegBottom.m_Id, bottomId);
    EXPECT_EQ(target.m_PegBottom.m_Pos, 1.0f);
    // The target already had a peg at 0.9; a count of 1 shows that assignment replaces the pegs,
    // since appending would give 2.
    EXPECT_EQ(target.GetPegCount(), 1);
    EXPECT_EQ(target.m_Min, -3.0f);
    EXPECT_EQ(target.m_Mode, 7);
}
