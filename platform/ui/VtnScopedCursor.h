#pragma once
// Sets the application cursor for a scope and puts the previous one back.
#include "platform/ui/VtnUiCursor.h"

class VtnScopedCursor {
public:
    explicit VtnScopedCursor(const VtnUiCursor& cursor);
    ~VtnScopedCursor();
    VtnScopedCursor(const VtnScopedCursor&) = delete;
    VtnScopedCursor& operator=(const VtnScopedCursor&) = delete;

private:
    VtnUiCursor m_previous;
};
