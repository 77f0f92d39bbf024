#pragma once
// A backend of the window layer: wx (real windows) or in memory (plain values
// and scripted answers). The program installs one at start-up (VtnUi) and all
// dialogs, message boxes, file dialogs, cursors, timers, the clipboard and the
// status text go through it, so a command's code is the same under both.
#include <memory>
#include <string>

class VtnUiCursor;
class VtnDialog;
class VtnDialogPeer;
class VtnTimer;
struct VtnFileDialogRequest;

class VtnTimerPeer {
public:
    virtual ~VtnTimerPeer() = default;
    virtual void Start(int milliseconds) = 0;
    virtual void Stop() = 0;
};

class VtnUiBackend {
public:
    virtual ~VtnUiBackend() = default;
    virtual const char* Name() const = 0;

    virtual std::unique_ptr<VtnDialogPeer> MakeDialog(VtnDialog& dialog, VtnDialog* parent, bool modal) = 0;
    virtual std::unique_ptr<VtnDialogPeer> MakePage(VtnDialog& page, VtnDialog& host, int tabId, const std::string& tabText) = 0;

    // Returns the id of the button chosen (IDOK, IDYES, ...).
    virtual int MessageBox(const std::string& text, const std::string& caption, unsigned type) = 0;
    // Fills the request's results; returns IDOK or IDCANCEL.
    virtual int FileDialog(VtnFileDialogRequest& request) = 0;
    virtual void Beep(unsigned type) = 0;
    virtual void ShowCursor(const VtnUiCursor& cursor) = 0;
    virtual std::unique_ptr<VtnTimerPeer> MakeTimer(VtnTimer& timer) = 0;
    virtual void SetClipboardText(const std::string& text) = 0;
    virtual bool GetClipboardText(std::string& text) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual std::string GetStatusText() const = 0;
};
