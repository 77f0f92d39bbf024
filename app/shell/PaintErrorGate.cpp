/*
 * Decides whether a failed paint may show its message, from the time of the last one allowed.
 */
#include "app/shell/PaintErrorGate.h"

#include <chrono>

PaintErrorGate& PaintErrorGate::Instance()
{
    static PaintErrorGate gate;
    return gate;
}

bool PaintErrorGate::MayShow()
{
    const int64_t now = m_Clock ? m_Clock()
                                : std::chrono::duration_cast<std::chrono::milliseconds>(
                                      std::chrono::steady_clock::now().time_since_epoch())
                                      .count();
    // A refusal leaves m_Last alone, so repeated failures don't prolong the wait: after a message
    // at 1000, 31000 is refused and 31001 passes.
    if (m_Shown && now - m_Last <= 30000)
        return false;
    m_Shown = true;
    m_Last = now;
    return true;
}
