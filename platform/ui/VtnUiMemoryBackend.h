#pragma once
// The in-memory backend: dialogs are plain values, message boxes and file
// dialogs take their answers from the script, beeps, cursors, the clipboard
// and the status text are recorded, and timers tick when the test advances
// the clock.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/VtnUiCursor.h"
#include "platform/ui/VtnUiBackend.h"
#include "platform/ui/VtnUiScript.h"

class VtnUiMemoryBackend : public VtnUiBackend {
public:
    VtnUiMemoryBackend();
    ~VtnUiMemoryBackend() override;

    VtnUiScript& Script() { return m_script; }

    const char* Name() const override { return "memory"; }
    std::unique_ptr<VtnDialogPeer> MakeDialog(VtnDialog& dialog, VtnDialog* parent, bool modal) override;
    std::unique_ptr<VtnDialogPeer> MakePage(VtnDialog& page, VtnDialog& host, int tabId, const std::string& tabText) override;
    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override;
    int FileDialog(VtnFileDialogRequest& request) override;
    void Beep(unsigned type) override;
    void ShowCursor(const VtnUiCursor& cursor) override;
    std::unique_ptr<VtnTimerPeer> MakeTimer(VtnTimer& timer) override;
    void SetClipboardText(const std::string& text) override;
    bool GetClipboardText(std::string& text) override;
    void SetStatusText(const std::string& text) override;
    std::string GetStatusText() const override;

    const std::vector<unsigned>& Beeps() const { return m_beeps; }
    const VtnUiCursor& ShownCursor() const { return m_cursor; }
    // Moves the clock on; each running timer ticks once per period passed.
    void AdvanceTime(int milliseconds);

    struct TimerEntry;

private:
    VtnUiScript m_script;
    std::vector<unsigned> m_beeps;
    VtnUiCursor m_cursor;
    std::string m_clipboard;
    bool m_hasClipboard = false;
    std::string m_status;
    std::vector<TimerEntry*> m_timers;
    friend class VtnMemoryTimerPeer;
};
