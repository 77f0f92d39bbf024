#pragma once
// ColorButtonA: a colour-choice button over a button of a dialog. It shows
// its colour (or its default colour while automatic); a click opens the live
// colour dialog, and the button tells its owner about every step through
// the notifications 2025 to 2029, each with the colour and the button's id:
// one OK sends 2028 (the colour set), 2027 (dialog closed), 2028 again, 2025
// when the colour changed, then 2026 (accepted). An owner that wants only
// the current colour handles 2028. A cancelled dialog restores the colour it
// opened on and hands the click on to the owner's own click handler.
#include <cstdint>
#include <functional>

#include "platform/ui/VtnDialog.h"
#include "scene/VtnDCompApi.h"

struct ColorTrackerRecord;

class VTNDCOMP_API ColorButtonA {
public:
    enum : int {
        WMU_COLOR_CHANGED = 2025,
        WMU_COLOR_ACCEPTED = 2026,
        WMU_COLOR_DIALOG_CLOSED = 2027,
        WMU_COLOR_SET = 2028,
        WMU_COLOR_CANCELLED = 2029
    };
    static constexpr unsigned long Automatic = 0xFF000000ul;

    using Notify = std::function<void(int message, unsigned long colour, int id)>;

    ColorButtonA();

    // Takes over the button id of parent: its clicks open the colour dialog;
    // notify receives the notifications; clicked runs when the dialog was
    // cancelled (the click was not handled by the button).
    void SubclassDlgItem(int id, VtnDialog& parent, Notify notify, std::function<void()> clicked = {});

    unsigned long GetColor() const { return m_Color; }
    // Stores the colour and, once attached to an open window, sends 2028.
    void SetColor(unsigned long colour);
    int GetDlgCtrlID() const { return m_id; }

    // The click: runs the colour dialog; true when it ended with OK.
    bool OnClicked();

    // The colour the swatch shows, and the caption drawn over it: black when
    // black is farther from the swatch than white is, white otherwise.
    unsigned long SwatchColor() const { return (m_Color == Automatic) ? m_DefaultColor : m_Color; }
    static uint32_t CaptionColor(unsigned long swatch);

    // The dialog's entries (live change, OK, Cancel).
    int OnLiveChange(unsigned long colour);
    int OnDialogOk(unsigned long colour);
    int OnDialogCancel(unsigned long colour);

    unsigned long m_Color = Automatic;
    unsigned long m_DefaultColor;
    int m_Active = 0;
    int m_Tracking = 0;

private:
    static void Callback(unsigned long colour, unsigned long* last, ColorTrackerRecord* record, int mode);
    void Send(int message, unsigned long colour);
    void Redraw();

    VtnDialog* m_parent = nullptr;
    int m_id = 0;
    Notify m_notify;
    std::function<void()> m_clicked;
};
