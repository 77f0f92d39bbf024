#pragma once
// ViewNavigation: the rules of mouse navigation in a 3D view that do not
// need a window: zoom factors of the wheel and of Shift + right drag, the
// roll zone near the border, and the inertial spin with its rest detector
// (a drag that rests 33 ms before the button comes up does not spin).
class ViewNavigation {
public:
    // Zoom factor of one wheel message (delta in multiples of 120).
    static double WheelFactor(int delta);
    // Zoom factor of one Shift + right-drag move; never below 0.2.
    static double ShiftZoomFactor(double deltaX, double deltaY);
    // Whether a move starting at (x, y), window convention, rolls the view
    // instead of turning it like a trackball.
    static bool InRollZone(int x, int y, int width, int height);

    // Spin: called for each trackball move; true when the rest timer must
    // be (re)started.
    bool OnTrackballMove(double deltaX, double deltaY);
    // The rest timer fired: the mouse rested, releasing it will not spin.
    void OnRest();
    // The right button came up: true when the view goes on spinning.
    bool OnRelease(bool animationOn);
    void Stop();
    double SpinX() const { return m_SpinX; }
    double SpinY() const { return m_SpinY; }
    void SetSpin(double x, double y)
    {
        m_SpinX = x;
        m_SpinY = y;
    }
    bool RestTimerRunning() const { return m_RestTimer; }

    static constexpr int kTimerMs = 33;

private:
    double m_SpinX = 0, m_SpinY = 0;
    bool m_RestTimer = false;
};
