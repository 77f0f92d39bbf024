// The rules behind CtrlFont and CtrlColor, without a window.
#include <gtest/gtest.h>

#include "platform/ui/CtrlColorState.h"
#include "platform/ui/CtrlFontState.h"

namespace {

// Only face and height are set. The other fields keep their defaults, so two fonts made with the
// same height compare equal.
VtnLogFont Arial(int height = 12)
{
    VtnLogFont f;
    f.face = "Arial";
    f.height = height;
    return f;
}

TEST(CtrlFontState, StylesAccumulateFromTheOwnedFont)
{
    CtrlFontState s;
    VtnLogFont window = Arial();
    // The first argument holds the styles to set, the second those to clear.
    s.SetFontStyle(CtrlFontState::Bold, 0);
    auto f = s.Resolve(&window);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->weight, 700);
    s.SetFontStyle(CtrlFontState::Italic, 0);
    // Resolve is given the plain window font again, yet bold remains, because the result of the
    // first Resolve became the owned font.
    f = s.Resolve(&window);
    EXPECT_EQ(f->weight, 700) << "bold stays: the owned font is the start";
    EXPECT_TRUE(f->italic);
    s.SetFontHeight(28);
    EXPECT_EQ(s.Resolve(&window)->height, 28);
}

TEST(CtrlFontState, ClearMaskWinsOverSetMask)
{
    CtrlFontState s;
    VtnLogFont bold = Arial();
    bold.weight = 700;
    bold.underline = true;
    // Underline is in both masks and ends up off. Bold is only cleared, taking 700 back to 400,
    // and italic is only set.
    s.SetFontStyle(CtrlFontState::Underline | CtrlFontState::Italic, CtrlFontState::Bold | CtrlFontState::Underline);
    const auto f = s.Resolve(&bold);
    EXPECT_EQ(f->weight, 400);
    EXPECT_FALSE(f->underline);
    EXPECT_TRUE(f->italic);
}

TEST(CtrlFontState, NothingAskedLeavesTheWindowFontAlone)
{
    CtrlFontState s;
    VtnLogFont window = Arial();
    EXPECT_FALSE(s.Resolve(&window)) << "no masks, no height, no owned font";
    s.SetFontStyle(CtrlFontState::Bold, 0);
    // A style is asked for by now, but there is no font to apply it to.
    EXPECT_FALSE(s.Resolve(nullptr)) << "neither an owned nor a window font";
    // A font given by description is applied as it is.
    CtrlFontState d;
    d.SetOwnedFont(Arial(20));
    EXPECT_EQ(*d.Resolve(&window), Arial(20));
}

// Stands in for the system colour table. Each index used has its own value, so a wrong lookup
// shows in the result, and an index not listed gives 0x123456.
uint32_t System(int index)
{
    switch (index) {
    case CtrlColorState::SysWindow: return 0xFFFFFF;
    case CtrlColorState::SysBtnFace: return 0xC0C0C0;
    case CtrlColorState::SysWindowText: return 0x010101;
    case CtrlColorState::SysBtnText: return 0x020202;
    default: return 0x123456;
    }
}

TEST(CtrlColorState, AllAutomaticLetsTheParentColour)
{
    CtrlColorState s;
    // With neither colour set the control paints nothing of its own, and none tells the caller so.
    EXPECT_TRUE(s.ColourRequest(CtrlColorState::Static, System).none);
}

TEST(CtrlColorState, AutomaticColoursFallBackToTheKindsSystemColours)
{
    struct Case {
        CtrlColorState::Kind kind;
        bool none;
        uint32_t back;
    } cases[] = {
        {CtrlColorState::Static, false, 0xC0C0C0},  {CtrlColorState::Button, false, 0xC0C0C0},
        {CtrlColorState::Dialog, false, 0xC0C0C0},  {CtrlColorState::MsgBox, false, 0xC0C0C0},
        {CtrlColorState::Edit, false, 0xFFFFFF},    {CtrlColorState::ListBox, false, 0xFFFFFF},
        {CtrlColorState::ScrollBar, true, 0},
    };
    CtrlColorState s;
    // One colour that is not automatic is enough to make the state answer. The background stays
    // automatic and comes from the kind: button face or window.
    s.SetTextColor(0x0000FF);
    for (const Case& c : cases) {
        const auto b = s.ColourRequest(c.kind, System);
        EXPECT_EQ(b.none, c.none) << c.kind;
        // A scroll bar gets no answer even with a text colour set, so its colours are not looked
        // at.
        if (!c.none) {
            EXPECT_EQ(b.back, c.back) << c.kind;
            EXPECT_EQ(b.text, 0x0000FFu);
            EXPECT_FALSE(b.opaque);
        }
    }
    // Only a background: the text takes the kind's system text colour; a
    // system colour word resolves through its index.
    CtrlColorState t;
    // The high bit marks the rest as a system colour index. It resolves to 0xFFFFFF, where an
    // automatic background of a static control would give 0xC0C0C0.
    t.m_BkColor = 0x80000000u | CtrlColorState::SysWindow;
    EXPECT_EQ(t.ColourRequest(CtrlColorState::Button, System).text, 0x020202u);
    EXPECT_EQ(t.ColourRequest(CtrlColorState::Static, System).text, 0x010101u);
    EXPECT_EQ(t.ColourRequest(CtrlColorState::Static, System).back, 0xFFFFFFu);
}

TEST(CtrlColorState, BlinkingFlipsTheColoursOnItsOwnTimerOnly)
{
    CtrlColorState s;
    // The first colour shows in phase 0, the second in phase 1.
    s.SetBlinkTextColors(0x00FF00, 0x0040FF);
    // Before the window exists nothing runs; the window starts the timer.
    auto a = s.SetBlink(1, 0, false);
    EXPECT_FALSE(a.start);
    a = s.OnWindowMade();
    EXPECT_TRUE(a.start);
    // The period was given as 0, which selects the default of 1000.
    EXPECT_EQ(s.Period(), 1000);
    EXPECT_EQ(s.ColourRequest(CtrlColorState::Static, System).text, 0x00FF00u);
    // A tick with a foreign timer id returns false and leaves the phase alone.
    EXPECT_FALSE(s.OnTimer(7));
    EXPECT_TRUE(s.OnTimer(1));
    EXPECT_EQ(s.ColourRequest(CtrlColorState::Static, System).text, 0x0040FFu);
    // A new period restarts the running timer from phase 0.
    a = s.SetBlink(0, 500, true);
    // Both flags are set, since the old timer has to stop before one with the new period starts.
    EXPECT_TRUE(a.stop);
    EXPECT_TRUE(a.start);
    EXPECT_EQ(s.Period(), 500);
    EXPECT_EQ(s.Phase(), 0);
    a = s.OnWindowDestroyed();
    EXPECT_TRUE(a.stop);
    // Id 0 means that no timer runs, so a late tick with the old id is ignored.
    EXPECT_EQ(s.TimerId(), 0);
    EXPECT_FALSE(s.OnTimer(1));
}

TEST(CtrlColorState, NearestColoursMakeTheTextBackgroundOpaque)
{
    CtrlColorState s;
    s.SetTextColor(0x0000FF);
    s.m_Nearest = true;
    // The function passed in plays the device's nearest colour. The mask turns 0x0000FF into
    // 0x0000F0 and leaves 0xC0C0C0 as it is.
    const auto b = s.ColourRequest(CtrlColorState::Static, System, [](uint32_t c) { return c & 0xF0F0F0; });
    EXPECT_TRUE(b.opaque);
    EXPECT_EQ(b.back, 0xC0C0C0u);
    EXPECT_EQ(b.text, 0x0000F0u);
}

}  // namespace
