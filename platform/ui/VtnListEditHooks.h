#pragma once
// The raw input an editable list needs from a real window: the mouse and
// the Insert key of the list, its scrolling, and Enter and Escape typed in
// the editor. A backend with real controls calls these; in memory nothing
// produces such input and tests call the list's operations directly.
#include <functional>

struct VtnListEditHooks {
    std::function<void()> buttonDown;         // left button pressed in the list
    std::function<void(int line)> buttonUp;   // left button released over a line (-1 none)
    std::function<void()> insertKeyUp;        // Insert released in the list
    std::function<void()> scrolled;           // the list scrolled
    std::function<void(bool keep)> editorKey; // Enter (keep) or Escape (drop) in the editor
};
