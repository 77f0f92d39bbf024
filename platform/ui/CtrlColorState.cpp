/*
 * Keeps a control's colours and blink phase and works out what to paint, without touching a window
 * or timer itself. The timer methods return start and stop requests that the owner must carry out,
 * while m_timerId records whether a timer is taken to be running. Each accepted tick flips
 * m_phase, which ColourRequest uses to pick the blinking colours.
 */
#include "platform/ui/CtrlColorState.h"

namespace {
bool IsAutomatic(uint32_t c)
{
    return (c >> 24) == 0xFF;
}

// The top byte selects the meaning: 0xFF stays automatic, 0x80 makes the rest a system colour
// index (0x80000005 asks for index 5), and otherwise the low 24 bits are the colour.
uint32_t Resolve(uint32_t c, const CtrlColorState::SystemColours& system)
{
    if (IsAutomatic(c))
        return c;
    if ((c >> 24) == 0x80)
        return system(int(c & 0xFFFFFF)) & 0xFFFFFF;
    return c & 0xFFFFFF;
}
}

void CtrlColorState::SetBlinkTextColors(uint32_t phase0, uint32_t phase1)
{
    m_blinkText2[0] = phase0;
    m_blinkText2[1] = phase1;
}

void CtrlColorState::SetBlinkBkColors(uint32_t phase0, uint32_t phase1)
{
    m_blinkBk2[0] = phase0;
    m_blinkBk2[1] = phase1;
}

CtrlColorState::TimerAction CtrlColorState::SetBlink(int flags, int period, bool hasWindow)
{
    TimerAction action;
    // The flags only switch blinking on; a clear bit leaves the earlier setting alone. A period of
    // 0 keeps the current one.
    if (flags & 1)
        m_blinkText = true;
    if (flags & 2)
        m_blinkBk = true;
    if (period != 0) {
        m_period = period;
        // Forgetting the running timer lets the block below start it again with the new period.
        // Both stop and start may then be set, and stop must be done first.
        if (m_timerId != 0) {
            action.stop = true;
            m_timerId = 0;
            m_phase = 0;
        }
    }
    if (hasWindow && m_timerId == 0 && Blinking()) {
        action.start = true;
        m_timerId = 1;
    }
    return action;
}

CtrlColorState::TimerAction CtrlColorState::OnWindowMade()
{
    TimerAction action;
    if (m_timerId == 0 && Blinking()) {
        action.start = true;
        m_timerId = 1;
    }
    return action;
}

bool CtrlColorState::OnTimer(int timerId)
{
    // After the window is destroyed m_timerId is 0, so a late tick changes nothing.
    if (timerId == 0 || timerId != m_timerId || !Blinking())
        return false;
    m_phase ^= 1;
    return true;
}

CtrlColorState::TimerAction CtrlColorState::OnWindowDestroyed()
{
    TimerAction action;
    action.stop = m_timerId != 0;
    m_timerId = 0;
    m_phase = 0;
    return action;
}

CtrlColorState::Brush CtrlColorState::ColourRequest(Kind kind, const SystemColours& system,
                                                    const std::function<uint32_t(uint32_t)>& nearest) const
{
    Brush brush;
    uint32_t text = Resolve(m_blinkText ? m_blinkText2[m_phase] : m_text, system);
    uint32_t back = Resolve(m_blinkBk ? m_blinkBk2[m_phase] : m_BkColor, system);
    const Pattern& pattern = m_blinkBk ? m_BlinkPatterns[m_phase] : m_Pattern;
    // With nothing set, the brush goes back as constructed; none is cleared only at the end of the
    // full path.
    if (IsAutomatic(text) && IsAutomatic(back) && !pattern)
        return brush;
    // Only one of the colours may be set, so the missing one is filled in from the system colours
    // for this kind of control.
    if (IsAutomatic(back)) {
        switch (kind) {
        case Edit:
        case ListBox:
            back = system(SysWindow) & 0xFFFFFF;
            break;
        case ScrollBar:
            // A scroll bar without a background colour gets the default brush, even if a text
            // colour or pattern is set.
            return brush;
        default:
            back = system(SysBtnFace) & 0xFFFFFF;
            break;
        }
    }
    if (IsAutomatic(text))
        text = system(kind == Button ? SysBtnText : SysWindowText) & 0xFFFFFF;
    if (m_Nearest && nearest) {
        back = nearest(back) & 0xFFFFFF;
        text = nearest(text) & 0xFFFFFF;
    }
    // m_Opaque wins; otherwise the brush is opaque only when m_Nearest is set and there is no
    // pattern.
    if (m_Opaque)
        brush.opaque = true;
    else if (!m_Nearest)
        brush.opaque = false;
    else
        brush.opaque = !pattern;
    brush.none = false;
    brush.text = text;
    brush.back = back;
    brush.pattern = pattern;
    return brush;
}
