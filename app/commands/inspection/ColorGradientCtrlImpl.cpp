#include "app/commands/inspection/ColorGradientCtrlImpl.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

const char* const ColorGradientCtrlImpl::DefaultToolTipFormat =
    "&SELVAL\nMove the arrow\nDrag the arrow\nDrag the arrow\nClick and Drag the arrows";

ColorGradientCtrlImpl::ColorGradientCtrlImpl() : m_ToolTipFormat(DefaultToolTipFormat) {}

ColorGradientCtrlImpl::~ColorGradientCtrlImpl() = default;

void ColorGradientCtrlImpl::SetClientSize(int width, int height)
{
    m_W = std::max(width, 0);
    m_H = std::max(height, 0);
}

bool ColorGradientCtrlImpl::IsVertical() const
{
    if (m_Orientation == 1)
        return true;
    if (m_Orientation == 0)
        return false;
    return m_W <= m_H;
}

int ColorGradientCtrlImpl::GetDrawWidth() const
{
    if (m_Width != -1)
        return m_Width;
    return IsVertical() ? m_W : m_H;
}

int ColorGradientCtrlImpl::Length() const { return IsVertical() ? m_H : m_W; }

int ColorGradientCtrlImpl::PosToPixel(float pos) const
{
    return static_cast<int>(pos * static_cast<float>(Length() - 10)) + 4;
}

float ColorGradientCtrlImpl::PixelToPos(int pixel) const
{
    const int span = Length() - 9;
    if (span <= 0)
        return 0.0f;
    const float pos = static_cast<float>(pixel - 5) / static_cast<float>(span);
    return std::min(1.0f, std::max(0.0f, pos));
}

ColorGradientCtrlImpl::Rect ColorGradientCtrlImpl::BarRect() const
{
    const int L = GetDrawWidth(), A = Length(), l = m_PegsLeft ? 1 : 0, r = m_PegsRight ? 1 : 0;
    if (IsVertical())
        return {5 + 19 * l, 5, 5 + 19 * l + (L - 10 - 19 * l - 19 * r), 5 + A - 10};
    const int top = m_H - L + 5 + 19 * r;
    return {5, top, 5 + A - 10, top + (L - 10 - 19 * l - 19 * r)};
}

ColorGradientCtrlImpl::Rect ColorGradientCtrlImpl::FrameRect() const
{
    const int L = GetDrawWidth(), l = m_PegsLeft ? 1 : 0, r = m_PegsRight ? 1 : 0;
    if (IsVertical())
        return {4 + 19 * l, 4, L - 4 - 19 * r, m_H - 4};
    return {4, m_H - L + 4 + 19 * r, m_W - 4, m_H - 4 - 19 * l};
}

ColorGradientCtrlImpl::Rect ColorGradientCtrlImpl::KeptRect() const
{
    if (!IsVertical())
        return FrameRect();
    const int L = GetDrawWidth(), l = m_PegsLeft ? 1 : 0, r = m_PegsRight ? 1 : 0;
    return {4 + 19 * l, 4, L - 3 - 20 * r, m_H - 4};
}

ColorGradientCtrlImpl::Tip ColorGradientCtrlImpl::PegTip(long peg, int side) const
{
    const int L = GetDrawWidth(), p = PosToPixel(m_Gradient.GetPeg(peg).m_Pos);
    if (IsVertical())
        return side == SideRight ? Tip{L - 23, p, 0} : Tip{23, p, 2};
    return side == SideRight ? Tip{p, m_H - L + 22, 1} : Tip{p, m_H - 24, 3};
}

ColorGradientCtrlImpl::Rect ColorGradientCtrlImpl::GetPegRect(long peg, int side) const
{
    if (peg == ColorGradient::PegTop)
        return StartBox(side);
    if (peg == ColorGradient::PegBottom)
        return EndBox(side);
    const int L = GetDrawWidth(), H = m_H, p = PosToPixel(m_Gradient.GetPeg(peg).m_Pos);
    if (IsVertical())
        return side == SideRight ? Rect{L - 23, p - 3, L - 13, p + 6} : Rect{13, p - 3, 23, p + 6};
    return side == SideRight ? Rect{p - 3, H - L + 13, p + 6, H - L + 23} : Rect{p - 3, H - 23, p + 6, H - 13};
}

ColorGradientCtrlImpl::Rect ColorGradientCtrlImpl::StartBox(int side) const
{
    const int L = GetDrawWidth(), H = m_H;
    if (IsVertical())
        return side == SideRight ? Rect{L - 15, 4, L - 8, 11} : Rect{8, 4, 15, 11};
    return side == SideRight ? Rect{4, H - L + 8, 11, H - L + 15} : Rect{4, H - 15, 11, H - 8};
}

ColorGradientCtrlImpl::Rect ColorGradientCtrlImpl::EndBox(int side) const
{
    const int L = GetDrawWidth(), H = m_H, W = m_W;
    if (IsVertical())
        return side == SideRight ? Rect{L - 15, H - 11, L - 8, H - 4} : Rect{8, H - 11, 15, H - 4};
    return side == SideRight ? Rect{W - 11, H - L + 8, W - 4, H - L + 15} : Rect{W - 11, H - 15, W - 4, H - 8};
}

ColorGradientCtrlImpl::Rect ColorGradientCtrlImpl::MarkerRect(long sel, int side) const
{
    Rect box = sel == ColorGradient::PegTop ? StartBox(side) : EndBox(side);
    return {box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
}

int ColorGradientCtrlImpl::SetSelIndex(int index)
{
    const int previous = m_SelIndex;
    m_SelIndex = index;
    return previous;
}

ColorArrow ColorGradientCtrlImpl::GetSelPeg() const
{
    if (m_SelIndex == -1 || m_SelIndex < -3 || m_SelIndex >= m_Gradient.GetPegCount())
        return ColorArrow::Null();
    return m_Gradient.GetPeg(m_SelIndex);
}

long ColorGradientCtrlImpl::MoveSelPeg(float pos)
{
    // An index at or past the count names no peg: nothing reaches SetPeg.
    if (m_SelIndex < 0 || m_SelIndex >= m_Gradient.GetPegCount())
        return -1;
    const ColorArrow peg = m_Gradient.GetPeg(m_SelIndex);
    m_SelIndex = static_cast<int>(m_Gradient.SetPeg(m_SelIndex, peg.m_ColBefore, peg.m_ColAfter, pos));
    return m_SelIndex;
}

void ColorGradientCtrlImpl::DeleteSelPeg()
{
    if (!UserPegSelected())
        return;
    m_Gradient.RemovePeg(m_SelIndex);
    m_SelIndex = m_SelIndex > 0 ? m_SelIndex - 1 : ColorGradient::PegTop;
}

void ColorGradientCtrlImpl::Press(int x, int y, const HitTest& hit)
{
    m_PressX = x;
    m_PressY = y;
    m_LastDrag = -1;
    const int n = m_Gradient.GetPegCount();
    for (int i = 0; i < n; ++i) {
        for (int side : {int(SideRight), int(SideLeft)}) {
            if (!ShowsSide(side))
                continue;
            if (hit && hit(m_Gradient.GetPeg(i), PegTip(i, side), x, y)) {
                m_SelIndex = i;
                return;
            }
        }
    }
    m_SelIndex = -1;
}

bool ColorGradientCtrlImpl::Drag(int x, int y, ColorArrow* before)
{
    if (!UserPegSelected())
        return false;
    const bool vertical = IsVertical();
    int along = vertical ? y : x;
    const int across = vertical ? std::abs(x - m_PressX) : std::abs(y - m_PressY);
    if (across > 200)
        along = vertical ? m_PressY : m_PressX;  // far off the bar: back to where the drag began
    float pos = PixelToPos(along);
    const int n = m_Gradient.GetPegCount();
    if (m_SelIndex + 1 < n) {
        const float next = m_Gradient.GetPeg(m_SelIndex + 1).m_Pos;
        if (next < pos)
            pos = next;
    }
    if (m_SelIndex > 0) {
        const float prev = m_Gradient.GetPeg(m_SelIndex - 1).m_Pos;
        if (prev > pos)
            pos = prev;
    }
    const ColorArrow peg = m_Gradient.GetPeg(m_SelIndex);
    if (pos == peg.m_Pos)
        return false;
    if (before)
        *before = peg;
    m_SelIndex = static_cast<int>(m_Gradient.SetPeg(m_SelIndex, peg.m_ColBefore, peg.m_ColAfter, pos));
    m_LastDrag = along;
    return true;
}

void ColorGradientCtrlImpl::KeyDown(int key)
{
    const int n = m_Gradient.GetPegCount();
    if (key == VkBack || key == VkDelete) {
        DeleteSelPeg();
        return;
    }
    if (key == VkTab) {
        if (m_SelIndex < -3 || m_SelIndex >= n)
            return;
        if (m_SelIndex == -3)
            m_SelIndex = n > 0 ? 0 : -2;
        else if (m_SelIndex == -2 || m_SelIndex == -1)
            m_SelIndex = -3;
        else
            m_SelIndex = m_SelIndex + 1 < n ? m_SelIndex + 1 : -2;
        return;
    }
    if (!UserPegSelected())
        return;
    const float pos = m_Gradient.GetPeg(m_SelIndex).m_Pos;
    switch (key) {
    case VkPrior: MoveSelPeg(std::max(0.0f, pos - 0.1f)); break;
    case VkNext: MoveSelPeg(std::min(1.0f, pos + 0.1f)); break;
    case VkEnd: MoveSelPeg(1.0f); break;
    case VkHome: MoveSelPeg(0.0f); break;
    case VkLeft:
    case VkUp: MoveSelPeg(pos - 0.025f); break;
    case VkRight:
    case VkDown: MoveSelPeg(std::min(1.0f, pos + 0.025f)); break;
    default: break;
    }
}

void ColorGradientCtrlImpl::DoubleClick(int x, int y)
{
    const int n = m_Gradient.GetPegCount();
    for (int i = 0; i < n; ++i) {
        for (int side : {int(SideLeft), int(SideRight)}) {
            if (ShowsSide(side) && GetPegRect(i, side).Contains(x, y)) {
                m_SelIndex = i;
                return;
            }
        }
    }
    // The start and end pegs are picked in their boxes of the layout.
    for (int side : {int(SideRight), int(SideLeft)}) {
        if (!ShowsSide(side))
            continue;
        if (StartBox(side).Contains(x, y)) {
            m_SelIndex = ColorGradient::PegTop;
            return;
        }
        if (EndBox(side).Contains(x, y)) {
            m_SelIndex = ColorGradient::PegBottom;
            return;
        }
    }
}

std::vector<ColorGradientCtrlImpl::Tool> ColorGradientCtrlImpl::Tools()
{
    std::vector<Tool> tools;
    const int n = m_Gradient.GetPegCount();
    m_ToolCount = n;
    if (m_ToolTipFormat.empty())
        return tools;
    const std::string pegLine = ExtractToolTipLine(m_ToolTipFormat, 1);
    for (int i = 0; i < n; ++i) {
        const ColorArrow peg = m_Gradient.GetPeg(i);
        const std::string text = ParseToolTipLine(pegLine, peg.m_ColBefore, peg.m_Pos);
        for (int side : {int(SideRight), int(SideLeft)})
            if (ShowsSide(side))
                tools.push_back({i + 6, GetPegRect(i, side), text});
    }
    const long ends[2] = {ColorGradient::PegTop, ColorGradient::PegBottom};
    for (int e = 0; e < 2; ++e) {
        const ColorArrow peg = m_Gradient.GetPeg(ends[e]);
        const std::string text = ParseToolTipLine(ExtractToolTipLine(m_ToolTipFormat, 2 + e), peg.m_ColBefore, peg.m_Pos);
        if (text.empty())
            continue;
        if (ShowsSide(SideRight))
            tools.push_back({1 + 2 * e, e == 0 ? StartBox(SideRight) : EndBox(SideRight), text});
        if (ShowsSide(SideLeft))
            tools.push_back({2 + 2 * e, e == 0 ? StartBox(SideLeft) : EndBox(SideLeft), text});
    }
    const std::string bar = ExtractToolTipLine(m_ToolTipFormat, 4);
    if (!bar.empty()) {
        Rect frame = FrameRect();
        if (IsVertical() && m_H > 10)
            frame.bottom -= 4;
        else if (!IsVertical() && m_W > 10)
            frame.right -= 4;
        tools.push_back({5, frame, bar});
    }
    return tools;
}

std::string ColorGradientCtrlImpl::ExtractToolTipLine(const std::string& text, int n)
{
    size_t start = 0;
    for (int k = 0; k < n; ++k) {
        const size_t nl = text.find('\n', start);
        if (nl == std::string::npos)
            return {};
        start = nl + 1;
    }
    const size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

namespace {

void ReplaceAll(std::string& text, const std::string& token, const std::string& by)
{
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + by.size()))
        text.replace(at, token.size(), by);
}

std::string Format(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string FormatByte(const char* format, unsigned value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

}  // namespace

std::string ColorGradientCtrlImpl::ParseToolTipLine(std::string line, COLORREF colour, float pos) const
{
    const unsigned bytes[3] = {static_cast<unsigned>(colour & 0xFF), static_cast<unsigned>((colour >> 8) & 0xFF),
                               static_cast<unsigned>((colour >> 16) & 0xFF)};
    const char* const names[3] = {"R", "G", "B"};
    ReplaceAll(line, "&&", "&");
    ReplaceAll(line, "&SELPOS", Format("%.2f", pos));
    ReplaceAll(line, "&SELVAL", Format("%.2f", m_Gradient.GetValFromPos(pos)));
    for (int c = 0; c < 3; ++c)
        ReplaceAll(line, std::string("&HEX") + names[c], FormatByte("%2.2X", bytes[c]));
    for (int c = 0; c < 3; ++c)
        ReplaceAll(line, std::string("&FLOAT") + names[c], Format("%0.3f", bytes[c] / 255.0));
    for (int c = 0; c < 3; ++c)
        ReplaceAll(line, std::string("&") + names[c], FormatByte("%u", bytes[c]));
    return line;
}
