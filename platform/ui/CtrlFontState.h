#pragma once
// What CtrlFont<T> adds to a control, without the control: the owned font,
// the style masks and the imposed height, and the rule that turns them into
// the font the window gets. Styles accumulate because each application
// starts from the owned font; a clear bit wins over the matching set bit.
#include <optional>

#include "platform/ui/VtnLogFont.h"

class CtrlFontState {
public:
    // Style bits of both masks.
    enum : int { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

    void SetFontStyle(int setMask, int clearMask);
    void SetFontHeight(int height) { m_height = height; }
    // The owned font becomes a copy of the description (SetLogFont, CopyFont).
    void SetOwnedFont(const VtnLogFont& font) { m_owned = font; }

    // The font to give the window now, from the owned font or else from the
    // window's current one (null when the window has none); nothing when the
    // window's font must stay as it is. Keeps the result as the owned font.
    std::optional<VtnLogFont> Resolve(const VtnLogFont* windowFont);

    int SetMask() const { return m_setMask; }
    int ClearMask() const { return m_clearMask; }
    int Height() const { return m_height; }
    const std::optional<VtnLogFont>& OwnedFont() const { return m_owned; }

private:
    std::optional<VtnLogFont> m_owned;
    int m_setMask = 0;
    int m_clearMask = 0;
    int m_height = 0;
};
