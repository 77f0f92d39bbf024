#pragma once
// CNotifierMotion: how the notification pop-up moves, without the window:
// it grows out of the main window's bottom-right corner on timer 1, stays
// for its stay time (timer 2, held while the mouse rests on it), then
// shrinks back on timer 3 and hides. The window runs the timers it is told
// to and places itself at X(), Y() with the current size.
#include <functional>

#include "scene/VtnDCompApi.h"

class VTNDCOMP_API CNotifierMotion {
public:
    enum State : int { Hidden = 0, SlidingIn = 1, Shown = 2, SlidingOut = 3 };
    enum Timer : int { TimerIn = 1, TimerStay = 2, TimerOut = 3 };

    using StartTimer = std::function<void(int id, int milliseconds)>;
    using StopTimer = std::function<void(int id)>;

    CNotifierMotion(StartTimer start, StopTimer stop);

    void SetSkinSize(int width, int height);
    // mainRight, mainBottom: the main window's bottom-right corner on screen.
    void Show(unsigned long stayTime, int step, int mainRight, int mainBottom);
    void OnTimer(int id);
    void OnHover();
    void OnLeave();

    State GetState() const { return m_state; }
    bool IsVisible() const { return m_visible; }
    bool IsHovered() const { return m_hovered; }
    int X() const;
    int Y() const;
    int Width() const { return int(m_curWidth); }
    int Height() const { return int(m_curHeight); }
    double WidthStep() const { return m_widthStep; }
    double HeightStep() const { return m_heightStep; }
    int StepPeriod() const { return m_stepPeriod; }
    // The cycle ended with the window hidden (a self-deleting pop-up goes).
    bool CycleEnded() const { return m_ended; }

private:
    StartTimer m_start;
    StopTimer m_stop;
    State m_state = Hidden;
    bool m_visible = false;
    bool m_hovered = false;
    bool m_ended = false;
    int m_skinWidth = 0, m_skinHeight = 0;
    unsigned long m_stay = 0;
    int m_stepPeriod = 0;
    int m_anchorX = 0, m_anchorY = 0;
    double m_curWidth = 0, m_curHeight = 0;
    double m_widthStep = 0, m_heightStep = 0;
};
