/*
 * Makes the backend peer on the first Start and reuses it afterwards, with m_running as the gate
 * for ticks, so a Fire that arrives after Stop is dropped.
 */
#include "platform/ui/VtnTimer.h"

#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiError.h"

VtnTimer::VtnTimer(std::function<void()> tick) : m_tick(std::move(tick)) {}

VtnTimer::~VtnTimer()
{
    if (m_peer && m_running)
        m_peer->Stop();
}

void VtnTimer::Start(int milliseconds)
{
    // Checked before any state changes, so a refused period leaves a running timer as it was.
    if (milliseconds <= 0)
        throw VtnUiError("A timer needs a positive period, not " + std::to_string(milliseconds) + " ms");
    if (!m_peer)
        m_peer = VtnUi::Backend().MakeTimer(*this);
    m_interval = milliseconds;
    m_running = true;
    m_peer->Start(milliseconds);
}

void VtnTimer::Stop()
{
    if (m_peer && m_running)
        m_peer->Stop();
    m_running = false;
}

void VtnTimer::Fire()
{
    if (m_running && m_tick)
        m_tick();
}
