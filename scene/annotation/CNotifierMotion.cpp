/*
 * Works out a pop-up's size tick by tick as it slides in, stays and slides out, asking for timers
 * through two callbacks. The skin size must be set before Show, which otherwise only stores the
 * stay time.
 */
#include "scene/annotation/CNotifierMotion.h"

CNotifierMotion::CNotifierMotion(StartTimer start, StopTimer stop) : m_start(std::move(start)), m_stop(std::move(stop))
{
}

void CNotifierMotion::SetSkinSize(int width, int height)
{
    m_skinWidth = width;
    m_skinHeight = height;
}

int CNotifierMotion::X() const
{
    // The right edge stays put: anchor 600, skin 200 and current width 50 give 750, ending at 800.
    return m_anchorX + m_skinWidth - int(m_curWidth);
}

int CNotifierMotion::Y() const
{
    return m_anchorY + m_skinHeight - int(m_curHeight);
}

void CNotifierMotion::Show(unsigned long stayTime, int step, int mainRight, int mainBottom)
{
    m_stay = stayTime;
    if (m_skinWidth <= 0 || m_skinHeight <= 0 || step <= 0)
        return;
    // The longer side moves faster, so both reach full size together.
    if (m_skinWidth > m_skinHeight) {
        m_heightStep = step;
        // Step 5 on a 200 by 100 skin widens by 10 a tick; the period below is 100 / 5 = 20 ms.
        m_widthStep = double(step) * m_skinWidth / m_skinHeight;
    } else {
        m_widthStep = step;
        m_heightStep = m_skinWidth == m_skinHeight ? double(step) : double(step) * m_skinHeight / m_skinWidth;
    }
    m_ended = false;
    switch (m_state) {
    case Hidden:
        m_visible = true;
        m_stepPeriod = int(m_skinHeight / m_heightStep);
        if (m_stepPeriod < 1)
            m_stepPeriod = 1;
        m_anchorX = mainRight - m_skinWidth;
        m_anchorY = mainBottom - m_skinHeight;
        m_curWidth = m_curHeight = 0;
        // The state stays Hidden until the first tick.
        m_start(TimerIn, m_stepPeriod);
        break;
    // The slide goes on, and the new stay time counts once it is full.
    case SlidingIn:
        break;
    case Shown:
        m_start(TimerStay, int(m_stay));
        break;
    case SlidingOut:
        // Snaps back to full size and stays anew.
        m_stop(TimerOut);
        m_start(TimerStay, int(m_stay));
        m_curWidth = m_skinWidth;
        m_curHeight = m_skinHeight;
        m_state = Shown;
        break;
    }
}

void CNotifierMotion::OnTimer(int id)
{
    switch (id) {
    case TimerIn:
        m_state = SlidingIn;
        m_curHeight += m_heightStep;
        m_curWidth += m_widthStep;
        // Height alone decides the end; setting both sides removes rounding leftovers.
        if (m_curHeight >= m_skinHeight) {
            m_curWidth = m_skinWidth;
            m_curHeight = m_skinHeight;
            m_stop(TimerIn);
            m_start(TimerStay, int(m_stay));
            m_state = Shown;
        }
        break;
    case TimerStay:
        // Timers repeat, so this one must be stopped.
        m_stop(TimerStay);
        m_start(TimerOut, m_stepPeriod);
        break;
    case TimerOut:
        m_state = SlidingOut;
        if (m_curHeight > 0) {
            m_curHeight -= m_heightStep;
            m_curWidth -= m_widthStep;
        }
        if (m_curHeight <= 0) {
            m_curHeight = m_curWidth = 0;
            m_stop(TimerOut);
            m_stop(TimerIn);
            // OnLeave may have started this timer during the slide.
            m_stop(TimerStay);
            m_visible = false;
            m_state = Hidden;
            m_ended = true;
        }
        break;
    default:
        break;
    }
}

void CNotifierMotion::OnHover()
{
    m_hovered = true;
    // Only the stay is held; a slide under way continues.
    m_stop(TimerStay);
}

void CNotifierMotion::OnLeave()
{
    m_hovered = false;
    // Leaving grants 500 ms, not the rest of the stay time.
    m_start(TimerStay, 500);
}
