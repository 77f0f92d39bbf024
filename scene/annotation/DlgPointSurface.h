#pragma once
// DlgPointSurface: the window the measurement panel lays its blocks on,
// reduced to what the panel does with it: controls made, placed, shown and
// written by id, text measured for a width, a vertical scroll bar and the
// clicks of its controls. The panel's layout rules stay the same whether the
// surface is a real window (DlgPointSurfaceWx) or values in memory
// (DlgPointSurfaceMemory, for runs without a display).
#include <functional>
#include <string>

#include "scene/VtnDCompApi.h"

class VTNDCOMP_API DlgPointSurface {
public:
    enum Kind { Button, Edit, Check, Picture };
    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
        int Bottom() const { return y + height; }
        int Right() const { return x + width; }
    };

    virtual ~DlgPointSurface();

    virtual void Create(int id, Kind kind, const std::u16string& text, bool visible) = 0;
    virtual void Destroy(int id) = 0;
    virtual void SetRect(int id, const Rect& rect) = 0;
    virtual Rect GetRect(int id) const = 0;
    virtual void Show(int id, bool show) = 0;
    virtual bool IsShown(int id) const = 0;
    virtual void SetText(int id, const std::u16string& text) = 0;
    virtual std::u16string GetText(int id) const = 0;
    virtual void SetCheck(int id, int state) = 0;
    virtual int GetCheck(int id) const = 0;
    // Height of an edit showing text wrapped at width, borders included;
    // width of text on one line.
    virtual int TextHeight(const std::u16string& text, int width) const = 0;
    virtual int TextWidth(const std::u16string& text) const = 0;
    // The client area left to the blocks (without the scroll bar).
    virtual void ClientSize(int& width, int& height) const = 0;
    // The vertical scroll bar: shown for a range above 0.
    virtual void SetScroll(int range, int page, int position) = 0;
    virtual int ScrollPosition() const = 0;
    virtual void Refresh() = 0;

    // A control was clicked (button or check box).
    std::function<void(int id)> m_OnClick;
    // The scroll bar moved to a position; the client area changed size.
    std::function<void(int position)> m_OnScroll;
    std::function<void()> m_OnSize;
};
