#pragma once
// The window a colour scale sizes its histogram for and tells when the
// smoothed histogram has changed (the colour-scale control of the inspection
// dialogs). The scale knows no window system: the user interface implements
// this over its own windows, tests in memory.
#include <cstdint>

#include "scene/VtnDCompApi.h"

class VTNDCOMP_API ScaleWindow {
public:
    // Posted with the scale's address as the first parameter and 0 as the
    // second after the filtered histogram is rebuilt.
    enum { WM_GRADIENT_DISTRIBUTION = 2031 };

    virtual ~ScaleWindow();
    // Height of the client area in pixels.
    virtual long GetClientHeight() const = 0;
    // False once the window is gone; the scale then forgets it.
    virtual bool IsWindow() const = 0;
    // Queues the message; never runs its handler on the caller's stack.
    virtual void PostMessage(uint32_t message, uintptr_t first, intptr_t second) = 0;
};
