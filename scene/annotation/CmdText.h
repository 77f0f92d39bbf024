#pragma once
// CmdText: a command's message by its string number, the language module's
// text when one is loaded, else the command's own English text.
#include <cstddef>
#include <string>

#include "scene/VtnDCompApi.h"

struct CmdTextEntry {
    int id;
    const char* text;
};

class VTNDCOMP_API CmdText {
public:
    // Empty when the id is neither loaded nor in the table.
    static std::string Load(int id, const CmdTextEntry* english, std::size_t count);
    template <std::size_t N>
    static std::string Load(int id, const CmdTextEntry (&english)[N])
    {
        return Load(id, english, N);
    }
};
