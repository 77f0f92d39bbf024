/*
 * Keeps the controls as records in a map, so a layout can be run and read back without a window.
 * The getters and setters find a control through Get, which throws for an unknown id. The range
 * given to SetScroll narrows the width that ClientSize reports. Resize and Click act for the user:
 * they change the state first and then call the callback, so a handler reads the new values.
 */
#include "scene/annotation/DlgPointSurfaceMemory.h"

#include <algorithm>

#include "core/runtime/E_Exception.h"

DlgPointSurfaceMemory::DlgPointSurfaceMemory(int width, int height) : m_Width(width), m_Height(height) {}

const DlgPointSurfaceMemory::Control& DlgPointSurfaceMemory::Get(int id) const
{
    auto it = m_Controls.find(id);
    if (it == m_Controls.end())
        throw E_InconsistentValue();
    return it->second;
}

void DlgPointSurfaceMemory::Create(int id, Kind kind, const std::u16string& text, bool visible)
{
    // An id already in use gets a fresh record, unchecked and with an empty rectangle.
    m_Controls[id] = Control{kind, text, visible, 0, Rect{}};
}

void DlgPointSurfaceMemory::Destroy(int id)
{
    m_Controls.erase(id);
}

void DlgPointSurfaceMemory::SetRect(int id, const Rect& rect)
{
    // The cast only undoes the const added by Get; the map itself is not const in this method.
    const_cast<Control&>(Get(id)).rect = rect;
}

DlgPointSurface::Rect DlgPointSurfaceMemory::GetRect(int id) const
{
    return Get(id).rect;
}

void DlgPointSurfaceMemory::Show(int id, bool show)
{
    const_cast<Control&>(Get(id)).visible = show;
}

bool DlgPointSurfaceMemory::IsShown(int id) const
{
    return Get(id).visible;
}

void DlgPointSurfaceMemory::SetText(int id, const std::u16string& text)
{
    const_cast<Control&>(Get(id)).text = text;
}

std::u16string DlgPointSurfaceMemory::GetText(int id) const
{
    return Get(id).text;
}

void DlgPointSurfaceMemory::SetCheck(int id, int state)
{
    const_cast<Control&>(Get(id)).check = state;
}

int DlgPointSurfaceMemory::GetCheck(int id) const
{
    return Get(id).check;
}

int DlgPointSurfaceMemory::TextHeight(const std::u16string& text, int width) const
{
    // Lines broken at "\n" and wrapped at the width's character count.
    const size_t perLine = static_cast<size_t>(std::max(1, (width - Border) / CharWidth));
    int lines = 0;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(u'\n', start);
        std::u16string line = text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        // Rounds up, and an empty line still counts as one. At width 74 a line takes (74 - 4) / 7
        // = 10 characters, so 12 characters need 2 lines and the height is 2 * 13 + 4 = 30.
        lines += static_cast<int>(std::max<size_t>(1, (line.size() + perLine - 1) / perLine));
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    return lines * LineHeight + Border;
}

int DlgPointSurfaceMemory::TextWidth(const std::u16string& text) const
{
    return static_cast<int>(text.size()) * CharWidth + Border;
}

void DlgPointSurfaceMemory::ClientSize(int& width, int& height) const
{
    width = m_Width - (m_Range > 0 ? ScrollBarWidth : 0);
    height = m_Height;
}

void DlgPointSurfaceMemory::SetScroll(int range, int, int position)
{
    m_Range = range;
    // The position is held within 0 to range; a negative range counts as 0.
    m_Position = std::clamp(position, 0, std::max(0, range));
}

void DlgPointSurfaceMemory::Resize(int width, int height)
{
    m_Width = width;
    m_Height = height;
    if (m_OnSize)
        m_OnSize();
}

void DlgPointSurfaceMemory::Click(int id)
{
    Control& c = const_cast<Control&>(Get(id));
    if (c.kind == Check)
        c.check = c.check ? 0 : 1;
    if (m_OnClick)
        m_OnClick(id);
}
