#pragma once
// VtnMainApp: the program's application object as the scene library sees it.
// The library never links the program: it is handed this object at start-up
// (CVtnDCompApp::SetMainAppli) and reaches cursors, the program path, the
// main window and the progress routine through it.
#include "core/runtime/Thermometer.h"
#include "core/runtime/VtnString.h"
#include "scene/VtnDCompApi.h"

// Cursor and window handles of the user interface, opaque to the library.
typedef const void* VtnCursorHandle;
typedef void* VtnWindowHandle;

class VTNDCOMP_API VtnMainApp {
public:
    VtnMainApp();
    virtual ~VtnMainApp();
    VtnMainApp(const VtnMainApp&) = delete;
    VtnMainApp& operator=(const VtnMainApp&) = delete;

    // Makes the named cursor current and the one to restore after a wait
    // cursor; returns the cursor current before.
    virtual VtnCursorHandle SetCursorByName(const char16_t* name) = 0;
    // The same with a cursor handle.
    virtual VtnCursorHandle SetCursorHandle(VtnCursorHandle cursor) = 0;
    // The program's file name, or its folder ending with a separator.
    virtual VtnString GetAppPath(bool folderOnly) = 0;
    // The main window, null when there is none.
    virtual VtnWindowHandle GetMainWnd() const;

    // The progress routine handed to the Thermometers the library creates.
    Thermometer::Callback m_ProgressCallback;
};
