#pragma once
// The trace line of the window layer. The trace log itself lives above the
// platform layers, so the layer only calls a hook that the program (or a
// test) sets; until one is set, lines go to standard error.
#include <functional>
#include <string>

class VtnUiTrace {
public:
    using Hook = std::function<void(const std::string&)>;

    // Replaces the hook; an empty hook restores the standard-error default.
    static void SetHook(Hook hook);
    static void Line(const std::string& text);
};
