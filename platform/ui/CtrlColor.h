#pragma once
// CtrlColor<T>: a wx control of class T with text and background colours of
// its own, optionally blinking between two colour sets on a wxTimer
// (CtrlColorState). wx has no colour request message: the answer of the
// state is applied to the control whenever a colour, the phase or the
// window changes. System colours come from wxSystemSettings.
#include <utility>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/scrolbar.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "platform/ui/CtrlColorState.h"
#include "platform/ui/VtnWxFont.h"

template <class T>
class CtrlColor : public T {
public:
    CtrlColor() { BindTimer(); }
    template <class... A>
    explicit CtrlColor(wxWindow* parent, A&&... args) : T(parent, std::forward<A>(args)...)
    {
        BindTimer();
        WindowMade();
    }
    ~CtrlColor() override { m_timer.Stop(); }

    template <class... A>
    bool Create(wxWindow* parent, A&&... args)
    {
        if (!T::Create(parent, std::forward<A>(args)...))
            return false;
        WindowMade();
        return true;
    }

    void SetTextColor(uint32_t colour)
    {
        m_colour.SetTextColor(colour);
        if (T::GetHandle())
            ApplyColours();
    }
    void SetBlinkTextColors(uint32_t phase0, uint32_t phase1) { m_colour.SetBlinkTextColors(phase0, phase1); }
    void SetBlinkBkColors(uint32_t phase0, uint32_t phase1) { m_colour.SetBlinkBkColors(phase0, phase1); }
    void SetBlink(int flags, int period) { Run(m_colour.SetBlink(flags, period, T::GetHandle() != nullptr)); }

    // The owner writes the background, patterns and flags directly, then
    // asks for the new colours.
    CtrlColorState& ColourState() { return m_colour; }
    void ApplyColours()
    {
        const CtrlColorState::Brush b = m_colour.ColourRequest(KindOf(), &VtnWxFont::SystemColour);
        if (b.none) {
            T::SetForegroundColour(wxNullColour);
            T::SetBackgroundColour(wxNullColour);
        } else {
            T::SetForegroundColour(VtnWxFont::Colour(b.text));
            T::SetBackgroundColour(VtnWxFont::Colour(b.back));
        }
        T::Refresh();
    }
    const wxTimer& BlinkTimer() const { return m_timer; }

private:
    CtrlColorState::Kind KindOf()
    {
        wxWindow* self = this;
        if (auto* text = dynamic_cast<wxTextCtrl*>(self))
            return text->IsEditable() ? CtrlColorState::Edit : CtrlColorState::Static;
        if (dynamic_cast<wxListBox*>(self))
            return CtrlColorState::ListBox;
        if (dynamic_cast<wxButton*>(self) || dynamic_cast<wxCheckBox*>(self))
            return CtrlColorState::Button;
        if (dynamic_cast<wxScrollBar*>(self))
            return CtrlColorState::ScrollBar;
        if (dynamic_cast<wxDialog*>(self))
            return CtrlColorState::Dialog;
        return CtrlColorState::Static;
    }
    void BindTimer()
    {
        m_timer.SetOwner(this);
        this->Bind(wxEVT_TIMER, [this](wxTimerEvent& e) {
            if (&e.GetTimer() != &m_timer) {
                e.Skip();
                return;
            }
            if (m_colour.OnTimer(m_colour.TimerId()))
                ApplyColours();
        });
        this->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& e) {
            if (e.GetEventObject() == this)
                Run(m_colour.OnWindowDestroyed());
            e.Skip();
        });
    }
    void WindowMade()
    {
        Run(m_colour.OnWindowMade());
        ApplyColours();
    }
    void Run(const CtrlColorState::TimerAction& a)
    {
        if (a.stop)
            m_timer.Stop();
        if (a.start)
            m_timer.Start(m_colour.Period());
    }

    CtrlColorState m_colour;
    wxTimer m_timer;
};
