#pragma once
// CtrlFont<T>: a wx control of class T with a font of its own, derived from
// the control's font by style masks and a height (CtrlFontState). The font
// is applied once the window exists (construction with a parent, or Create)
// and again at every change.
#include <utility>

#include <wx/window.h>

#include "platform/ui/CtrlFontState.h"
#include "platform/ui/VtnWxFont.h"

template <class T>
class CtrlFont : public T {
public:
    CtrlFont() = default;
    template <class... A>
    explicit CtrlFont(wxWindow* parent, A&&... args) : T(parent, std::forward<A>(args)...)
    {
        ApplyFont(false);
    }

    template <class... A>
    bool Create(wxWindow* parent, A&&... args)
    {
        if (!T::Create(parent, std::forward<A>(args)...))
            return false;
        ApplyFont(false);
        return true;
    }

    void SetFontStyle(int setMask, int clearMask, bool redraw = true)
    {
        m_font.SetFontStyle(setMask, clearMask);
        if (HasWindow())
            ApplyFont(redraw);
    }
    void SetFontHeight(int height, bool redraw = true)
    {
        m_font.SetFontHeight(height);
        if (HasWindow())
            ApplyFont(redraw);
    }
    void SetLogFont(const VtnLogFont& font, bool redraw = true)
    {
        m_font.SetOwnedFont(font);
        if (HasWindow())
            ApplyFont(redraw);
    }
    void CopyFont(const wxFont& source, bool redraw = true) { SetLogFont(VtnWxFont::FromWx(source), redraw); }

    void ApplyFont(bool redraw)
    {
        if (!HasWindow())
            return;
        const wxFont current = T::GetFont();
        VtnLogFont windowFont;
        if (current.IsOk())
            windowFont = VtnWxFont::FromWx(current);
        const auto font = m_font.Resolve(current.IsOk() ? &windowFont : nullptr);
        if (!font)
            return;
        T::SetFont(VtnWxFont::ToWx(*font));
        if (redraw)
            T::Refresh();
    }

    const CtrlFontState& FontState() const { return m_font; }

protected:
    bool HasWindow() const { return T::GetHandle() != nullptr; }

private:
    CtrlFontState m_font;
};
