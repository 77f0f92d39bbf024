#pragma once
// VtnReadNotes: what a reader tells the user about a file it read but not
// quite as written (a texture left out, a missing end line). The notes are
// the reading thread's own; the command that started the read takes them
// once the read is over and shows them.
#include <string>
#include <vector>

#include "core/runtime/VtnCoreApi.h"

class VTNCORE_API VtnReadNotes {
public:
    // Keeps the first 64 notes not taken.
    static void Add(std::string text);
    // The notes left since the last call, oldest first; the list is emptied.
    static std::vector<std::string> Take();
};
