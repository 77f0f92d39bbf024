/*
 * Runs a colour dialog that keeps sliders, number entries and a sample on one colour, m_colour,
 * and hands it to the opener's callback. A user change enters through FromSliders, FromEntries or
 * PointAt, is shown by ShowColour and goes out through Notify. OK, Cancel and any other way of
 * closing meet in OnDestroy, which makes the final call. The callbacks compare each colour with
 * m_last, which they update themselves, to skip repeats.
 */
#include "scene/annotation/ColorTracker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/runtime/ColorValue.h"
#include "scene/document/DAspect.h"
#include "scene/document/DComp.h"
#include "scene/document/DCompTree.h"
#include "scene/document/OpenGLScene.h"

namespace {

unsigned long Rgb(int r, int g, int b)
{
    // Red sits in the low byte: (255, 128, 0) becomes 0x0080FF.
    return (unsigned long)(r & 0xFF) | (unsigned long)(g & 0xFF) << 8 | (unsigned long)(b & 0xFF) << 16;
}

// Hue 0..359, saturation and lightness 0..255.
unsigned long FromHsl(int h, int s, int l)
{
    float r = 0, g = 0, b = 0;
    ColorValue::HSL_to_RGB(std::clamp(h, 0, 359) / 360.0f, std::clamp(s, 0, 255) / 255.0f,
                           std::clamp(l, 0, 255) / 255.0f, r, g, b);
    return Rgb(int(std::lround(r * 255)), int(std::lround(g * 255)), int(std::lround(b * 255)));
}

void ToHsl(unsigned long c, int& h, int& s, int& l)
{
    float hh = 0, ss = 0, ll = 0;
    ColorValue::RGB_to_HSL((c & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, ((c >> 16) & 0xFF) / 255.0f, hh, ss, ll);
    // A hue that rounds up to 360 wraps to 0, since the slider ends at 359: 0.999 gives 359.64,
    // then 360, then 0.
    h = int(std::lround(hh * 360)) % 360;
    s = int(std::lround(ss * 255));
    l = int(std::lround(ll * 255));
}

int Channel(const std::string& text)
{
    // Text without a leading number counts as 0, and "300" is cut to 255.
    return std::clamp(std::atoi(text.c_str()), 0, 255);
}

struct ApplyForwarder {
    void (*apply)(unsigned long, void*);
    void* data;
};

// Adapts the record callback to Choose's plain function. The mode is not needed: after a cancel
// the colour passed is already the initial one, and it is applied only if a preview had changed
// it.
void Forward(unsigned long colour, unsigned long* last, ColorTrackerRecord* record, int)
{
    if (colour == *last)
        return;
    auto* f = static_cast<ApplyForwarder*>(record->target);
    f->apply(colour, f->data);
    *last = colour;
}

}  // namespace

// m_last keeps the top byte of the initial value while m_colour drops it. With a top byte set, the
// first colour handed over therefore differs from m_last and is not skipped as a repeat.
ColorTracker::ColorTracker(unsigned long initial, ColorTrackerRecord* record, unsigned long, VtnDialog*, int kind)
    : VtnDialog(IDD_COLORTRACKER, "Color"),
      m_kind(kind),
      m_initial(initial),
      m_colour(initial & 0xFFFFFF),
      m_last(initial),
      m_noPreview(((initial >> 24) & 0xFF) == 0x02),
      m_record(record)
{
    AddLabel(30630, "Hue");
    AddSlider(IDC_HUE, VtnStyleSameRow).Size(256);
    AddLabel(30631, "Saturation");
    AddSlider(IDC_SATURATION, VtnStyleSameRow).Size(256);
    AddLabel(30632, "Lightness");
    AddSlider(IDC_VALUE, VtnStyleSameRow).Size(256);
    AddLabel(30633, "Red");
    AddEdit(IDC_RED, VtnStyleSameRow).Size(48);
    AddLabel(30634, "Green", VtnStyleSameRow);
    AddEdit(IDC_GREEN, VtnStyleSameRow).Size(48);
    AddLabel(30635, "Blue", VtnStyleSameRow);
    AddEdit(IDC_BLUE, VtnStyleSameRow).Size(48);
    AddLabel(IDC_SAMPLE, "\u25A0\u25A0\u25A0\u25A0\u25A0\u25A0");
    AddButton(IDOK, "OK", VtnStyleDefault);
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
    for (int id : {IDC_HUE, IDC_SATURATION, IDC_VALUE})
        OnScroll(id, [this] { FromSliders(); });
    for (int id : {IDC_RED, IDC_GREEN, IDC_BLUE})
        OnChanged(id, [this] { FromEntries(); });
}

bool ColorTracker::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    SetRange(IDC_HUE, 0, 359);
    SetRange(IDC_SATURATION, 0, 255);
    SetRange(IDC_VALUE, 0, 255);
    ShowColour(true, true);
    return true;
}

void ColorTracker::ShowColour(bool sliders, bool entries)
{
    // Setting a control can fire its change handler. The flag makes FromSliders and FromEntries
    // return at once, so values rounded for display do not overwrite m_colour.
    m_updating = true;
    if (sliders) {
        int h, s, l;
        ToHsl(m_colour, h, s, l);
        SetPos(IDC_HUE, h);
        SetPos(IDC_SATURATION, s);
        SetPos(IDC_VALUE, l);
    }
    if (entries) {
        SetItemText(IDC_RED, std::to_string(m_colour & 0xFF));
        SetItemText(IDC_GREEN, std::to_string((m_colour >> 8) & 0xFF));
        SetItemText(IDC_BLUE, std::to_string((m_colour >> 16) & 0xFF));
    }
    SetItemTextColour(IDC_SAMPLE, uint32_t(m_colour));
    m_updating = false;
}

void ColorTracker::FromSliders()
{
    if (m_updating)
        return;
    m_colour = FromHsl(GetPos(IDC_HUE), GetPos(IDC_SATURATION), GetPos(IDC_VALUE));
    // The sliders stay where the user put them. A grey has no hue in RGB, so reading the colour
    // back would make the hue slider jump.
    ShowColour(false, true);
    Notify(false);
}

void ColorTracker::FromEntries()
{
    if (m_updating)
        return;
    m_colour = Rgb(Channel(GetItemText(IDC_RED)), Channel(GetItemText(IDC_GREEN)), Channel(GetItemText(IDC_BLUE)));
    // The entries are not rewritten, so the text does not change under the user while typing.
    ShowColour(true, false);
    Notify(false);
}

void ColorTracker::PointAt(unsigned long rgb)
{
    m_colour = rgb & 0xFFFFFF;
    // Before the window exists there are no controls to fill; the colour is still stored and
    // previewed.
    if (IsWindow())
        ShowColour(true, true);
    Notify(false);
}

void ColorTracker::OnOK()
{
    // Set before the base class closes the window, because OnDestroy takes a mode of 0 for a
    // cancel.
    m_endMode = 1;
    VtnDialog::OnOK();
}

void ColorTracker::OnCancel()
{
    m_endMode = 2;
    m_colour = m_initial & 0xFFFFFF;
    VtnDialog::OnCancel();
}

void ColorTracker::OnDestroy()
{
    if (m_endMode == 0) {
        // Closed by other means than the buttons: a cancel.
        m_endMode = 2;
        m_colour = m_initial & 0xFFFFFF;
    }
    Notify(true);
}

void ColorTracker::Notify(bool final)
{
    if (!m_record || !m_record->callback)
        return;
    // Only previews are held back; the final call still goes out.
    if (!final && m_noPreview)
        return;
    m_record->kind = m_kind;
    m_record->callback(m_colour, &m_last, m_record, final ? m_endMode : 0);
}

void ColorTracker::BackgroundCallback(unsigned long colour, unsigned long* last, ColorTrackerRecord* record, int)
{
    auto* view = static_cast<OpenGLScene*>(record->target);
    if (!view || colour == *last)
        return;
    DCompTree* doc = view->m_Tree;
    // Changing one of the two colours passes the other on from the document; without a document
    // the view gets a single colour.
    if (record->kind == 2 && doc)
        view->SetBackgroundColors(doc->m_BackColor1, colour);
    else if (record->kind == 1 && doc)
        view->SetBackgroundColors(colour, doc->m_BackColor2);
    else
        view->SetBackgroundColor(colour);
    *last = colour;
}

void ColorTracker::ApplyTrackedColour(unsigned long colour, unsigned long* last, ColorTrackerRecord* record, int)
{
    if (colour == *last)
        return;
    if (record->flags > 3) {
        *last = colour;
        return;
    }
    // Starting from 0x02FFFFFF the first call matches any colour; once red (0x0000FF) is applied,
    // the next call recolours only what is red.
    const unsigned long match = (*last & 0xFF000000ul) ? VTN_ANY_COLOR : *last;
    auto* doc = static_cast<DCompTree*>(record->target);
    // Starts as a failure, so *last stays unchanged when there is neither a component nor a
    // document; 0 means the recolouring worked.
    long result = 1;
    if (record->component) {
        result = record->component->SetObjectColor(colour, match, record->flags);
        if (doc)
            doc->Invalidate(0);
    } else if (doc) {
        result = doc->SetObjectColor(colour, match, record->flags);
    }
    if (result == 0)
        *last = colour;
}

int ColorTracker::Choose(unsigned long initial, int kind, void (*apply)(unsigned long colour, void* data), void* data)
{
    // Forwarder and record are declared before the dialog and so outlive it, as the dialog and its
    // callback work through pointers to them.
    ApplyForwarder forwarder{apply, data};
    ColorTrackerRecord record;
    record.target = &forwarder;
    record.callback = &Forward;
    ColorTracker dialog(initial, &record, 0, nullptr, kind);
    return dialog.DoModal();
}
