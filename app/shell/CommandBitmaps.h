#pragma once
// CommandBitmaps: the picture of a command's ribbon or toolbar button as a
// wx bitmap, decoded once from the program's embedded PNG files.
#include <wx/bitmap.h>

class CommandBitmaps {
public:
    // The picture at 16 or 32 pixels; an invalid bitmap when the command
    // has none.
    static wxBitmap Get(int command, int size);
};
