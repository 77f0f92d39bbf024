#pragma once
// DlgProgression: the small modeless "Progress" box the progress routine
// shows while the main window is hidden (at start-up, before the main
// window appears): one progress bar.
#include <string>

#include "platform/ui/VtnDialog.h"

class DlgProgression : public VtnDialog {
public:
    enum : int { IDD = 206, IDC_PROGRESS = 204 };

    DlgProgression();
    // Opens the box modeless with its caption and the bar's range (0 to range).
    bool Open(const std::string& caption, int range);
    // Moves the bar, kept within its range.
    void SetPosition(int position);
    int Range() const { return m_Range; }

private:
    int m_Range = 100;
};
