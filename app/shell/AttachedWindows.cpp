/*
 * Keeps a list of window pointers it does not own and shifts those windows whenever the frame's
 * rectangle changes. Each change is measured against the last recorded rectangle, so SetFrame or a
 * first Follow must supply a starting point before anything moves. Follow then records the new
 * rectangle for the next change.
 */
#include "app/shell/AttachedWindows.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ui/VtnDialog.h"

AttachedWindows& AttachedWindows::Main()
{
    static AttachedWindows list;
    return list;
}

void AttachedWindows::Attach(VtnDialog* window)
{
    // A window listed twice would be shifted twice by one frame move.
    if (window && !IsAttached(window))
        m_Windows.push_back(window);
}

void AttachedWindows::Detach(VtnDialog* window)
{
    m_Windows.erase(std::remove(m_Windows.begin(), m_Windows.end(), window), m_Windows.end());
}

bool AttachedWindows::IsAttached(const VtnDialog* window) const
{
    return std::find(m_Windows.begin(), m_Windows.end(), window) != m_Windows.end();
}

void AttachedWindows::SetFrame(const Rect& frame, int statusBarHeight)
{
    m_Last = frame;
    m_StatusBarHeight = statusBarHeight;
    m_HasFrame = true;
}

void AttachedWindows::ClearFrame()
{
    // The old rectangle stays but no longer counts: the next Follow only records its frame, so
    // windows do not jump by a stale difference.
    m_HasFrame = false;
}

AttachedWindows::Rect AttachedWindows::WindowRect(VtnDialog& window)
{
    Rect r;
    window.GetWindowRect(r.left, r.top, r.right, r.bottom);
    return r;
}

void AttachedWindows::Follow(const Rect& frame, bool moved)
{
    if (!m_HasFrame) {
        SetFrame(frame, m_StatusBarHeight);
        return;
    }
    const Rect old = m_Last;
    // A copy: moving a window may run code that detaches windows.
    const std::vector<VtnDialog*> windows = m_Windows;
    for (VtnDialog* w : windows) {
        if (!w->IsWindow())
            continue;
        const Rect a = WindowRect(*w);
        int x, y;
        if (moved) {
            // With the frame, and with its right or bottom edge when nearer to it.
            x = a.left + frame.left - old.left;
            y = a.top + frame.top - old.top;
            // The size difference is zero in a plain move, so this matters only when the frame
            // also changed its width.
            if (std::abs(frame.right - a.right) < std::abs(frame.left - a.left))
                x += frame.Width() - old.Width();
            if (std::abs(frame.bottom - a.bottom) < std::abs(frame.top - a.top))
                y += frame.Height() - old.Height();
        } else {
            // A window over the frame keeps its distances to the nearer edges.
            if (a.left >= old.right || old.left >= a.right || a.top >= old.bottom || old.top >= a.bottom)
                continue;
            // With the frame's right edge going from 1000 to 1200, a window at 700 to 900 has
            // toRight 100 and toLeft 700, so x = 1200 - 100 - 200 = 900. A tie keeps the left or
            // top distance.
            const int toRight = std::abs(old.right - a.right), toLeft = std::abs(old.left - a.left);
            const int toBottom = std::abs(old.bottom - a.bottom), toTop = std::abs(old.top - a.top);
            x = toRight < toLeft ? frame.right - toRight - a.Width() : frame.left + toLeft;
            y = toBottom < toTop ? frame.bottom - toBottom - a.Height() : frame.top + toTop;
        }
        w->MoveWindow(x, y);
    }
    m_Last = frame;
}

void AttachedWindows::PlaceAtBottomLeft(VtnDialog& window) const
{
    if (!m_HasFrame || !window.IsWindow())
        return;
    const Rect a = WindowRect(window);
    // With the frame's bottom at 800, a status bar of 20 and a window 300 high, the top goes to
    // 480.
    window.MoveWindow(m_Last.left, m_Last.bottom - m_StatusBarHeight - a.Height());
}
