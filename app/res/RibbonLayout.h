#pragma once
// RibbonLayout: the ribbon of the modern looks, category by category: the
// file category (the application button's panel) first, then "Edit",
// "Move - Align", "Construction", "Cloud", "Mesh", "Contour / Section",
// "Window" and "Help". Texts are string resources; every button's picture is
// the icon of its command (CommandIcons), shown small, large, or large at
// every width.
#include <vector>

struct RibbonMenuItemDesc {
    int command;
    int text;  // string id
};

struct RibbonButtonDesc {
    enum Kind {
        Button,    // a command button
        CheckBox,  // a command that toggles (check mark)
        Pair,      // one of two small buttons without pictures, added together
        Menu,      // a button that opens a menu (items below, or menu resource)
    };
    int command = 0;      // 0 for a menu button
    int text = 0;         // string id of the label
    bool small = true;    // has a small picture
    bool large = true;    // has a large picture
    bool alwaysLarge = false;
    Kind kind = Button;
    int icon = 0;         // the picture of a menu button (CommandIcons' own numbers)
    int menuLabel = 0;    // string id of the label above a menu's items
    std::vector<RibbonMenuItemDesc> items;
    int menuResource = 0; // a menu resource to open instead of items

    // The command whose icon shows: the command, or a menu button's own.
    int IconId() const { return icon ? icon : command; }
};

struct RibbonPanelDesc {
    int name = 0;  // string id
    std::vector<RibbonButtonDesc> buttons;
};

struct RibbonCategoryDesc {
    int name = 0;  // string id; 0 for the file category
    std::vector<RibbonPanelDesc> panels;
};

class RibbonLayout {
public:
    // The pictures of the menu buttons, numbered below the command ids.
    enum : int { IconImport = 1, IconExport = 2, IconPrint = 3, IconWindows = 4, IconStyle = 5, IconPanel = 6 };
    // The file category's name (the application button's tooltip "File menu").
    enum : int { IdsFileCategory = 1104 };

    // The picture a panel shows when folded for want of room: the common
    // panel picture, the "Windows" panel its own.
    static int FoldedIcon(const RibbonPanelDesc& panel) { return panel.name == 1051 ? IconWindows : IconPanel; }

    // Every category in order, the file category first.
    static const std::vector<RibbonCategoryDesc>& Categories();
    // Every command id the ribbon places: buttons, the items of its menu
    // buttons and of the menu resources they open (316, 317).
    static std::vector<int> Commands();
    // Every picture a ribbon button shows (command ids and menu-button icons).
    static std::vector<int> Icons();
    // The ribbon's texts and its two menus (316 windows, 317 looks).
    static void Register();
};
