#pragma once
// CommandIcons: the pictures of the ribbon and toolbar buttons, one for each
// command at 16 and 32 pixels, kept in the program as PNG files (drawn by
// tools/draw-command-icons.py into app/res/icons, embedded by the build).
#include <cstddef>
#include <vector>

class CommandIcons {
public:
    struct Entry {
        int command;
        int size;
        const unsigned char* png;
        unsigned length;
    };
    // The PNG bytes of a command's picture at a size (16 or 32); false when
    // the command has none at that size.
    static bool Find(int command, int size, const unsigned char*& png, size_t& length);
    static bool Has(int command, int size);
    // Every command with a picture (each listed once).
    static std::vector<int> Commands();

private:
    static const Entry kEntries[];
    static const unsigned kCount;
};
