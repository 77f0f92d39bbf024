#pragma once
// PaintErrorGate: paints that fail show their message at most once in 30
// seconds (one clock for all views), so a broken component does not flood
// the user with boxes while the view keeps repainting. The first is shown.
#include <cstdint>
#include <functional>

class PaintErrorGate {
public:
    // The process's gate, on the steady clock.
    static PaintErrorGate& Instance();
    // Milliseconds; tests inject their own clock.
    std::function<int64_t()> m_Clock;
    // True when a message may be shown now (and starts a new 30 s wait).
    bool MayShow();
    void Reset() { m_Shown = false; }

private:
    bool m_Shown = false;
    int64_t m_Last = 0;
};
