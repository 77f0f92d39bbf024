#pragma once
// ColorGradientCtrl: the colour scale editor's window. A wx window with
// buffered painting over a ColorGradientCtrlImpl that holds the scale and
// the editor's state (the dialog owns it, so that it works the same without
// a window). The selection marker of the start or end peg is drawn from the
// state at each paint; tooltips are hit-tested on motion, and a drag shows
// its value in a small pop-up beside the bar.
#include <functional>
#include <memory>

#include <wx/window.h>

#include "app/commands/inspection/ColorGradientCtrlImpl.h"

class VtnDialog;
class wxPopupWindow;
class wxStaticText;

class ColorGradientCtrl : public wxWindow {
public:
    // Sent (run at once) after every drag step that moved a peg, with the
    // peg's index after the move.
    enum { WM_GRADIENTCTRL_PEGMOVED = 2030 };
    using PegMoved = std::function<void(int index)>;

    ColorGradientCtrl(wxWindow* parent, int id, ColorGradientCtrlImpl& impl, PegMoved onPegMoved);
    ~ColorGradientCtrl() override;

    // A control in place of the control id of a dialog shown through wx;
    // null when the dialog has no wx window.
    static ColorGradientCtrl* ReplaceControl(VtnDialog& dialog, int id, ColorGradientCtrlImpl& impl,
                                             PegMoved onPegMoved);

    ColorGradientCtrlImpl& Impl() { return m_Impl; }
    // The left corner (top, or bottom) of the dialog's control id in this
    // window's client coordinates: where a limit peg points to.
    bool AnchorOf(VtnDialog& dialog, int id, bool bottom, ColorArrow::ScreenPoint& point) const;

private:
    void OnPaint();
    void OnLeftDown(int x, int y);
    void OnMotion(int x, int y, bool leftDown);
    void OnLeftUp();
    void OnKey(int wxKey);
    void ShowTrackTip(const std::string& text, int x, int y);
    void DestroyTrackTip();

    ColorGradientCtrlImpl& m_Impl;
    PegMoved m_OnPegMoved;
    wxPopupWindow* m_TrackTip = nullptr;
    wxStaticText* m_TrackText = nullptr;
    std::string m_LastToolTip;
};
