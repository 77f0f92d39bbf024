#pragma once
// Menu, toolbar and accelerator resources: a menu is a list of items, each a
// command (id and text, "&" marking the mnemonic and "\t" the shortcut
// shown), a separator, or a popup holding items of its own; a toolbar is a
// row of command buttons whose pictures are the images of a bitmap strip,
// one a button in order.
#include <string>
#include <vector>

struct VtnMenuItemDesc {
    int id = 0;                          // command id; 0 for separators and popups
    std::string text;
    bool separator = false;
    bool checkable = false;
    std::vector<VtnMenuItemDesc> items;  // a popup's items

    bool IsPopup() const { return !separator && id == 0; }
    static VtnMenuItemDesc Command(int id, std::string text, bool checkable = false);
    static VtnMenuItemDesc Separator();
    static VtnMenuItemDesc Popup(std::string text, std::vector<VtnMenuItemDesc> items);
};

struct VtnMenuDesc {
    std::vector<VtnMenuItemDesc> items;
};

struct VtnToolbarDesc {
    std::vector<int> buttons;  // command ids; 0 is a separator (no image)
};

// Modifier bits of an accelerator key.
enum : unsigned { VtnAccelCtrl = 1, VtnAccelShift = 2, VtnAccelAlt = 4 };

struct VtnAccelDesc {
    int key = 0;          // a character ('A') or a virtual key code (27 Escape, 46 Delete, 112 F1)
    unsigned modifiers = 0;
    int command = 0;
};
