/*
 * Passes each text to the hook in force, or to standard error.
 */
#include "platform/ui/VtnUiTrace.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex g_traceMutex;
VtnUiTrace::Hook g_traceHook;
}

void VtnUiTrace::SetHook(Hook hook)
{
    std::lock_guard<std::mutex> lock(g_traceMutex);
    g_traceHook = std::move(hook);
}

void VtnUiTrace::Line(const std::string& text)
{
    // The hook is copied under the lock and called after its release, so a hook may itself call
    // Line or SetHook without deadlock.
    Hook hook;
    {
        std::lock_guard<std::mutex> lock(g_traceMutex);
        hook = g_traceHook;
    }
    if (hook)
        hook(text);
    else
        std::fprintf(stderr, "vtn_ui: %s\n", text.c_str());
}
