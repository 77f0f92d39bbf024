/*
 * Turns mouse deltas into zoom factors and a smoothed spin speed. The window owns the real timer:
 * it reports moves, rests and the release here and acts on the answers.
 */
#include "app/shell/ViewNavigation.h"

#include <algorithm>
#include <cmath>

double ViewNavigation::WheelFactor(int delta)
{
    // One notch up gives 1.2 and one down 1/1.2, so they cancel out; the limits are 5 and 0.2.
    const double n = delta / 120.0;
    if (delta > 0)
        return std::min(1 + 0.2 * n, 5.0);
    return std::max(1 / (1 - 0.2 * n), 0.2);
}

double ViewNavigation::ShiftZoomFactor(double deltaX, double deltaY)
{
    return std::max((deltaX - deltaY) / 100 + 1, 0.2);
}

bool ViewNavigation::InRollZone(int x, int y, int width, int height)
{
    const double cx = width / 2.0, cy = height / 2.0;
    const double dx = x - cx, dy = (height - y) - cy;  // y measured upward
    // In an 800 by 600 view the zone begins beyond 270 pixels from the centre.
    return std::sqrt(dx * dx + dy * dy) > 0.9 * std::min(cx, cy);
}

bool ViewNavigation::OnTrackballMove(double deltaX, double deltaY)
{
    const bool start = !m_RestTimer;
    if (start) {
        m_SpinX = m_SpinY = 0;
        m_RestTimer = true;
    }
    // A running average: steady moves of 10 give 1, 1.9, 2.71 and so on towards 10.
    m_SpinX = 0.9 * m_SpinX + 0.1 * deltaX;
    m_SpinY = 0.9 * m_SpinY + 0.1 * deltaY;
    return start;
}

void ViewNavigation::OnRest()
{
    m_SpinX = m_SpinY = 0;
    m_RestTimer = false;
}

bool ViewNavigation::OnRelease(bool animationOn)
{
    m_RestTimer = false;
    if (animationOn && std::fabs(m_SpinX) + std::fabs(m_SpinY) > 3)
        return true;
    m_SpinX = m_SpinY = 0;
    return false;
}

void ViewNavigation::Stop()
{
    m_SpinX = m_SpinY = 0;
    m_RestTimer = false;
}
