#pragma once
// What CtrlColor<T> adds to a control, without the control: text and
// background colours (each possibly blinking between two), pattern pictures,
// the blink timer's bookkeeping, and the answer to the control's colour
// request. Colour words: 0xFF000000 automatic; top byte 0x80 a system colour
// whose index is in the low 24 bits; otherwise RGB in the low 24 bits.
#include <cstdint>
#include <functional>
#include <memory>

class VtnImage;

class CtrlColorState {
public:
    static constexpr uint32_t Automatic = 0xFF000000u;
    // System colour indices the rule uses (the toolkit numbers them alike).
    enum : int { SysWindow = 5, SysWindowText = 8, SysAppWorkspace = 12, SysHighlight = 13, SysHighlightText = 14,
                 SysBtnFace = 15, SysGrayText = 17, SysBtnText = 18 };
    // Kind of control asking for its colours; a read-only edit asks as a static.
    enum Kind : int { MsgBox = 0, Edit = 1, ListBox = 2, Button = 3, Dialog = 4, ScrollBar = 5, Static = 6 };

    using SystemColours = std::function<uint32_t(int index)>;
    using Pattern = std::shared_ptr<const VtnImage>;

    // The answer to one colour request.
    struct Brush {
        bool none = true;        // no brush: the parent's default colouring applies
        uint32_t text = 0;       // RGB
        uint32_t back = 0;       // RGB, or the pattern's fallback colour
        bool opaque = false;     // text background mode
        Pattern pattern;         // painted with this picture when set
    };

    // What the owner must do with the blink timer.
    struct TimerAction {
        bool stop = false;
        bool start = false;
    };

    void SetTextColor(uint32_t colour) { m_text = colour; }
    void SetBlinkTextColors(uint32_t phase0, uint32_t phase1);
    void SetBlinkBkColors(uint32_t phase0, uint32_t phase1);
    // Bit 1 turns text blinking on, bit 2 background blinking (never off); a
    // non-zero period replaces the period and stops a running timer.
    TimerAction SetBlink(int flags, int period, bool hasWindow);
    // Window created or attached: start blinking when asked for before.
    TimerAction OnWindowMade();
    // True when the timer was the blink timer: the phase flipped, repaint.
    bool OnTimer(int timerId);
    // Window going: the timer is dropped and the phase starts again at 0.
    TimerAction OnWindowDestroyed();

    Brush ColourRequest(Kind kind, const SystemColours& system,
                        const std::function<uint32_t(uint32_t)>& nearest = {}) const;

    // Written directly by the owner (no setters); read at the next request.
    uint32_t m_BkColor = Automatic;
    Pattern m_Pattern;
    Pattern m_BlinkPatterns[2];
    bool m_Nearest = false;
    bool m_Opaque = false;

    int TimerId() const { return m_timerId; }
    int Phase() const { return m_phase; }
    int Period() const { return m_period; }
    bool Blinking() const { return m_blinkText || m_blinkBk; }
    uint32_t TextColor() const { return m_text; }

private:
    int m_timerId = 0;
    int m_phase = 0;
    int m_period = 1000;
    bool m_blinkText = false;
    bool m_blinkBk = false;
    uint32_t m_text = Automatic;
    uint32_t m_blinkText2[2] = {Automatic, Automatic};
    uint32_t m_blinkBk2[2] = {Automatic, Automatic};
};
