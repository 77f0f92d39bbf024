#include "platform/ui/CtrlFontState.h"

void CtrlFontState::SetFontStyle(int setMask, int clearMask)
{
    m_setMask = setMask;
    m_clearMask = clearMask;
}

std::optional<VtnLogFont> CtrlFontState::Resolve(const VtnLogFont* windowFont)
{
    if (m_setMask == 0 && m_clearMask == 0 && m_height == 0)
        return m_owned;
    VtnLogFont font;
    if (m_owned)
        font = *m_owned;
    else if (windowFont)
        font = *windowFont;
    else
        return std::nullopt;
    if (m_setMask & Bold)
        font.weight = 700;
    if (m_setMask & Italic)
        font.italic = true;
    if (m_setMask & Underline)
        font.underline = true;
    if (m_setMask & StrikeOut)
        font.strikeOut = true;
    if (m_clearMask & Bold)
        font.weight = 400;
    if (m_clearMask & Italic)
        font.italic = false;
    if (m_clearMask & Underline)
        font.underline = false;
    if (m_clearMask & StrikeOut)
        font.strikeOut = false;
    if (m_height != 0)
        font.height = m_height;
    m_owned = font;
    return font;
}
