#pragma once
// Sets the application cursor for a scope and puts the previous one back.
#include "platform/ui/VtnCursor.h"

class VtnScopedCursor {
public:
    explicit VtnScopedCursor(const VtnCursor& cursor);
    ~VtnScopedCursor();
    VtnScopedCursor(const VtnScopedCursor&) = delete;
    VtnScopedCursor& operator=(const VtnScopedCursor&) = delete;

private:
    VtnCursor m_previous;
};
