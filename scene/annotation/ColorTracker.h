#pragma once
// ColorTracker: the colour dialog whose current colour is applied while it is
// still open. Every colour the user points at (hue, saturation and lightness
// sliders, or the red, green and blue entries) is handed to the opener's
// callback with mode 0; when the window goes, one final call hands over the
// result with mode 1 (OK) or 2 (Cancel, with the colour the dialog was opened
// with, so a preview is undone). The callback applies a colour and stores it
// into *last when it did, so a repeated colour costs nothing.
//
// An initial value whose top byte is 0x02 (0x2FFFFFF: several colours) has
// no colour to start from: the dialog then previews nothing and only the
// final call is made.
#include <cstdint>

#include "platform/ui/VtnDialog.h"
#include "scene/VtnDCompApi.h"

class DComp;
struct ColorTrackerRecord;

using ColorTrackerCallback = void (*)(unsigned long colour, unsigned long* last, ColorTrackerRecord* record, int mode);

// Filled by the opener, usually on its stack; outlives the dialog run.
struct ColorTrackerRecord {
    void* target = nullptr;         // what the callback works on (button, view, document)
    DComp* component = nullptr;     // object recolouring: the one component, or null for the document's
    unsigned int flags = 0;         // object recolouring: which colour (0 to 3)
    int kind = 0;                   // written by the dialog before every call
    ColorTrackerCallback callback = nullptr;
};

class VTNDCOMP_API ColorTracker : public VtnDialog {
public:
    enum : int {
        IDD_COLORTRACKER = 30600,
        IDC_HUE = 30601,
        IDC_SATURATION = 30602,
        IDC_VALUE = 30603,
        IDC_RED = 30611,
        IDC_GREEN = 30612,
        IDC_BLUE = 30613,
        IDC_SAMPLE = 30620
    };

    // flags: kept for the callers' sake (the dialog always shows its whole
    // field); parent may be null.
    ColorTracker(unsigned long initial, ColorTrackerRecord* record, unsigned long flags = 0,
                 VtnDialog* parent = nullptr, int kind = 0);

    // The dialog's current colour (RGB); after Cancel the initial one.
    unsigned long GetColor() const { return m_colour; }
    int EndMode() const { return m_endMode; }
    bool PreviewsLive() const { return !m_noPreview; }

    // The user points at a colour: shows it and previews it.
    void PointAt(unsigned long rgb);

    // Standard callbacks. Background: target is the view (OpenGLScene);
    // kind 1 sets the first colour, 2 the second, others the single colour.
    static void BackgroundCallback(unsigned long colour, unsigned long* last, ColorTrackerRecord* record, int mode);
    // Object colour: target is the document (DCompTree). The match colour is
    // the last one applied (any colour while the last has a top byte), so
    // each preview recolours only what the previous one coloured.
    static void ApplyTrackedColour(unsigned long colour, unsigned long* last, ColorTrackerRecord* record, int mode);

    // The live colour dialog the document asks for through its interface:
    // apply is called for every new colour (previews, then the result).
    static int Choose(unsigned long initial, int kind, void (*apply)(unsigned long colour, void* data), void* data);

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy() override;

private:
    void Notify(bool final);
    void ShowColour(bool sliders, bool entries);
    void FromSliders();
    void FromEntries();

    int m_kind;
    unsigned long m_initial;
    unsigned long m_colour;
    unsigned long m_last;
    bool m_noPreview;
    bool m_updating = false;
    ColorTrackerRecord* m_record;
    int m_endMode = 0;
};
