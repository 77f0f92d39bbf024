#pragma once
// Shows the wait cursor for a scope (nested scopes count).
class VtnWaitCursor {
public:
    VtnWaitCursor();
    ~VtnWaitCursor();
    VtnWaitCursor(const VtnWaitCursor&) = delete;
    VtnWaitCursor& operator=(const VtnWaitCursor&) = delete;
};
