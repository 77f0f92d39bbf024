#pragma once
// ColorGradientCtrlImpl: the colour scale editor without a window. It owns
// the scale being edited and the editor's state (selection, press point,
// last drag step), and gives the layout in client pixels, the hit tests,
// the drag and keyboard steps, the tooltip regions and their texts. The wx
// control (ColorGradientCtrl) paints and feeds mouse and keys through it;
// the dialogs and the tests use it as it is.
//
// Rectangles are (left, top, right, bottom), right and bottom exclusive.
// Peg indices follow ColorGradient::GetPeg: 0..n-1 the user pegs, -3 the
// start peg (position 0), -2 the end peg (position 1), -1 no selection.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scene/colorscale/ColorArrow.h"
#include "scene/colorscale/ColorGradient.h"

class ColorGradientCtrlImpl {
public:
    struct Rect {
        int left = 0, top = 0, right = 0, bottom = 0;
        bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
        bool operator==(const Rect& o) const
        {
            return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
        }
    };
    // A peg's tip and the direction it points to (ColorPegMarker's).
    struct Tip {
        int x = 0, y = 0, dir = 0;
    };
    // A tooltip region: id 1, 2 start boxes, 3, 4 end boxes, 5 the bar,
    // 6 + i user peg i.
    struct Tool {
        int id;
        Rect rect;
        std::string text;
    };
    // Keys the editor takes.
    enum Key { VkBack, VkDelete, VkTab, VkPrior, VkNext, VkEnd, VkHome, VkLeft, VkUp, VkRight, VkDown };
    enum Side { SideLeft = 0, SideRight = 1 };
    // Whether the point (x, y) hits the peg drawn at tip.
    using HitTest = std::function<bool(const ColorArrow& peg, const Tip& tip, int x, int y)>;

    static const char* const DefaultToolTipFormat;

    ColorGradientCtrlImpl();
    virtual ~ColorGradientCtrlImpl();

    // ---- Layout ----
    void SetClientSize(int width, int height);
    int ClientWidth() const { return m_W; }
    int ClientHeight() const { return m_H; }
    bool IsVertical() const;
    int GetDrawWidth() const;  // L
    int Length() const;        // A
    bool ShowsSide(int side) const { return side == SideLeft ? m_PegsLeft != 0 : m_PegsRight != 0; }
    int PosToPixel(float pos) const;
    float PixelToPos(int pixel) const;
    Rect BarRect() const;
    Rect FrameRect() const;
    Rect KeptRect() const;
    Tip PegTip(long peg, int side) const;
    Rect GetPegRect(long peg, int side) const;
    Rect StartBox(int side) const;
    Rect EndBox(int side) const;
    // The selection marker of -3 or -2 in the box of a side.
    Rect MarkerRect(long sel, int side) const;

    // ---- Selection and moves ----
    int SetSelIndex(int index);
    int GetSelIndex() const { return m_SelIndex; }
    bool UserPegSelected() const { return m_SelIndex >= 0 && m_SelIndex < m_Gradient.GetPegCount(); }
    ColorArrow GetSelPeg() const;
    // The selected peg to pos; -1 without a selected peg, else its new index.
    long MoveSelPeg(float pos);
    void DeleteSelPeg();

    // ---- Input ----
    void Press(int x, int y, const HitTest& hit);
    // One drag step with the left button down; true when a peg moved (the
    // caller then repaints, shows the tip and tells its parent). before
    // receives the peg as it was before the step.
    bool Drag(int x, int y, ColorArrow* before = nullptr);
    void KeyDown(int key);
    void DoubleClick(int x, int y);

    // ---- Tooltips ----
    // The region tools of the current layout (empty template: none).
    std::vector<Tool> Tools();
    int ToolCount() const { return m_ToolCount; }
    static std::string ExtractToolTipLine(const std::string& text, int n);
    std::string ParseToolTipLine(std::string line, COLORREF colour, float pos) const;

    ColorGradient m_Gradient;
    int m_Width = -1;
    int m_SelIndex = -1;
    int m_LastDrag = -1;
    int m_PressX = 0, m_PressY = 0;
    int m_ShowToolTips = 1;
    std::string m_ToolTipFormat;
    int m_Orientation = 2;
    int m_PegsLeft = 0;
    int m_PegsRight = 1;

private:
    int m_W = 0, m_H = 0;
    int m_ToolCount = 0;
};
