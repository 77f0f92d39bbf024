/*
 * Makes a dialog button act as a colour swatch that opens a modal ColorTracker and relays its
 * steps to the owner. A click arrives through the parent dialog's handler; while the tracker is
 * up, its calls enter the static Callback, which picks the method for a live change, OK or cancel.
 * Those methods store the colour through SetColor, which notifies and repaints once
 * SubclassDlgItem has attached an open window.
 */
#include "scene/annotation/ColorButtonA.h"

#include "scene/annotation/ColorTracker.h"
#include "scene/document/DAspect.h"

namespace {
// The system's application-workspace grey, the default swatch.
constexpr unsigned long kAppWorkspace = 0xABABAB;
}

ColorButtonA::ColorButtonA() : m_DefaultColor(kAppWorkspace) {}

void ColorButtonA::SubclassDlgItem(int id, VtnDialog& parent, Notify notify, std::function<void()> clicked)
{
    m_parent = &parent;
    m_id = id;
    m_notify = std::move(notify);
    m_clicked = std::move(clicked);
    // The handler captures this, so the button must stay at its address for as long as the parent
    // can call it.
    parent.OnClicked(id, [this] {
        if (!OnClicked() && m_clicked)
            m_clicked();
    });
    Redraw();
}

void ColorButtonA::Send(int message, unsigned long colour)
{
    if (m_notify)
        m_notify(message, colour, m_id);
}

void ColorButtonA::Redraw()
{
    if (!m_parent || !m_parent->IsWindow())
        return;
    // The button is the swatch: its face in the colour, its caption in
    // whichever of black and white reads better on it.
    const unsigned long swatch = SwatchColor() & 0xFFFFFF;
    m_parent->SetItemFaceColour(m_id, uint32_t(swatch));
    m_parent->SetItemTextColour(m_id, CaptionColor(swatch));
}

void ColorButtonA::SetColor(unsigned long colour)
{
    m_Color = colour;
    if (m_parent && m_parent->IsWindow()) {
        Send(WMU_COLOR_SET, colour);
        Redraw();
    }
}

uint32_t ColorButtonA::CaptionColor(unsigned long swatch)
{
    const float fromBlack = DAspect::ColorDistance(0x000000, swatch & 0xFFFFFF);
    const float fromWhite = DAspect::ColorDistance(0xFFFFFF, swatch & 0xFFFFFF);
    // Equal distances give white.
    return fromBlack > fromWhite ? 0x000000u : 0xFFFFFFu;
}

bool ColorButtonA::OnClicked()
{
    m_Active = 1;
    m_Tracking = 1;
    // Declared before the dialog, which holds its address, so that it is destroyed after it.
    ColorTrackerRecord record;
    record.target = this;
    record.callback = &ColorButtonA::Callback;
    ColorTracker dialog(SwatchColor(), &record, 0, m_parent, 0);
    if (dialog.DoModal() != IDOK)
        return false;
    Send(WMU_COLOR_ACCEPTED, m_Color);
    return true;
}

void ColorButtonA::Callback(unsigned long colour, unsigned long* last, ColorTrackerRecord* record, int mode)
{
    auto* button = static_cast<ColorButtonA*>(record->target);
    // Only a live change is dropped when the colour repeats; *last is updated in every mode for
    // the next comparison.
    if (mode == 0) {
        if (colour != *last)
            button->OnLiveChange(colour);
    } else if (mode == 1) {
        button->OnDialogOk(colour);
    } else if (mode == 2) {
        button->OnDialogCancel(colour);
    }
    *last = colour;
}

int ColorButtonA::OnLiveChange(unsigned long colour)
{
    if (m_Tracking)
        SetColor(colour);
    Send(WMU_COLOR_CHANGED, colour);
    return 1;
}

int ColorButtonA::OnDialogOk(unsigned long colour)
{
    // Read before SetColor overwrites it. Live changes have already moved m_Color while m_Tracking
    // is set, so OK on the colour last previewed sends no WMU_COLOR_CHANGED here.
    const unsigned long before = m_Color;
    m_Active = 0;
    SetColor(colour);
    Send(WMU_COLOR_DIALOG_CLOSED, colour);
    Send(WMU_COLOR_SET, colour);
    if (before != colour)
        Send(WMU_COLOR_CHANGED, colour);
    return 1;
}

int ColorButtonA::OnDialogCancel(unsigned long colour)
{
    m_Active = 0;
    SetColor(colour);
    Send(WMU_COLOR_DIALOG_CLOSED, colour);
    Send(WMU_COLOR_CANCELLED, colour);
    return 1;
}
