#pragma once
// A periodic timer on the user-interface thread: Start with a period in
// milliseconds, Stop, and the callback runs at each tick until stopped.
#include <functional>
#include <memory>

#include "platform/ui/VtnUiBackend.h"

class VtnTimer {
public:
    explicit VtnTimer(std::function<void()> tick);
    ~VtnTimer();

    VtnTimer(const VtnTimer&) = delete;
    VtnTimer& operator=(const VtnTimer&) = delete;

    void Start(int milliseconds);
    void Stop();
    bool IsRunning() const { return m_running; }
    int Interval() const { return m_interval; }

    // Called by the backend at each tick.
    void Fire();

private:
    std::function<void()> m_tick;
    std::unique_ptr<VtnTimerPeer> m_peer;
    bool m_running = false;
    int m_interval = 0;
};
