#pragma once
// The wx backend: real dialogs, message boxes, file dialogs, cursors, timers,
// the clipboard and the status bar of the main frame. A test may give it a
// script, whose answers and sessions are then used instead of waiting for a
// person (message boxes and file dialogs answered, modal dialogs driven
// through their controls' events).
#include <memory>

#include "platform/ui/VtnUiBackend.h"

class VtnUiScript;
class wxFrame;
class wxWindow;

class VtnUiWxBackend : public VtnUiBackend {
public:
    VtnUiWxBackend();
    ~VtnUiWxBackend() override;

    // The frame whose status bar shows the status text, and which owns
    // dialogs that are given no parent.
    void SetMainFrame(wxFrame* frame);
    wxFrame* MainFrame() const;
    // Answers from a script instead of a person (null: a person answers).
    void SetScript(VtnUiScript* script) { m_script = script; }

    const char* Name() const override { return "wx"; }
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

private:
    wxWindow* DefaultParent() const;

    struct FrameRef;
    std::unique_ptr<FrameRef> m_frame;
    VtnUiScript* m_script = nullptr;
    std::string m_status;
};
