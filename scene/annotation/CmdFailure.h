#pragma once
// CmdFailure: how a command tells the user that a computation failed. A
// library exception shows its own text in a plain box; anything else shows
// string 139 with the stop icon. Called from inside a catch block, so that
// every command reports the same way whatever escaped it.
#include <utility>

#include "scene/VtnDCompApi.h"

class E_Exception;

class VTNDCOMP_API CmdFailure {
public:
    static void Show(const E_Exception& e);
    static void ShowUnknown();
    // Inside a catch block: shows the exception being handled.
    static void ShowCurrent();

    // Runs f; true when it returned, false when it threw (the failure shown).
    template <class F>
    static bool Guard(F&& f)
    {
        try {
            std::forward<F>(f)();
            return true;
        } catch (...) {
            ShowCurrent();
            return false;
        }
    }
};
