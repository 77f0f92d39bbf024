#pragma once
// The installed backend of the window layer and the few process-wide
// services on top of it: message boxes, beeps, the clipboard and the status
// text. The program installs its backend once at start-up; a test installs a
// fresh in-memory backend for each test.
#include <memory>
#include <string>

#include "platform/ui/VtnUiBackend.h"
#include "platform/ui/VtnUiIds.h"

class VtnUi {
public:
    // Installs the backend and returns the one it replaces (if any).
    static std::unique_ptr<VtnUiBackend> Install(std::unique_ptr<VtnUiBackend> backend);
    static bool HasBackend();
    // Raises VtnUiError when none is installed.
    static VtnUiBackend& Backend();

    // Caption of message boxes that give none.
    static void SetAppTitle(const std::string& title);
    static std::string AppTitle();

    // type: a button set, an icon and a default button (MB_...). Returns
    // the id of the button chosen.
    static int MessageBox(const std::string& text, unsigned type = 0, const std::string& caption = {});
    // The same with the text of a string resource.
    static int MessageBox(int stringId, unsigned type = 0);
    static void MessageBeep(unsigned type);
    static void SetClipboardText(const std::string& text);
    static std::string GetClipboardText();
    static void SetStatusText(const std::string& text);
    static std::string GetStatusText();
};
