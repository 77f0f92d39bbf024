#pragma once
// Message1: a text sink through which checks report messages to whoever
// listens (a dialog, a log window).
#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API Message1 {
public:
    typedef void (*Callback)(Message1& sink);

    char* m_Text;  // the last message, as given to Display
    void* m_Owner;
    Callback m_Callback;

    // A placeholder without callback; callers pass a null sink instead when
    // nobody listens.
    Message1();
    Message1(void* owner, Callback callback);

    void Display(char* text);
};
