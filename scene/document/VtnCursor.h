#pragma once
// VtnCursor: sets the application cursor for the lifetime of an object
// and puts the previous one back, through the program's application object.
// (The user-interface layer has a cursor value type of its own; this is the
// scene library's scoped cursor.) Without an application object it does
// nothing.
#include "scene/VtnDCompApi.h"
#include "scene/document/VtnMainApp.h"

class VTNDCOMP_API VtnCursor {
public:
    // A cursor resource by name, e.g. u"Cursor_Wait".
    explicit VtnCursor(const char16_t* name);
    explicit VtnCursor(VtnCursorHandle cursor);
    ~VtnCursor();
    VtnCursor(const VtnCursor&) = delete;
    VtnCursor& operator=(const VtnCursor&) = delete;

    // Shows another cursor; the one to restore stays.
    void ChangeCursor(const char16_t* name);

private:
    VtnCursorHandle m_Previous;
};

// The wait cursor the library shows around long work.
#define VTN_WAIT_CURSOR u"Cursor_Wait"
