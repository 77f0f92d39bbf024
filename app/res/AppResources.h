#pragma once
#include <string>

// The program's built-in English resources: strings, the main menu and the
// pictures it draws itself (the splash, the notification pop-up's skin), added once to
// the registry of the window layer; the pictures of the interface choice too.
class AppResources {
public:
    enum : int {
        IDR_MAINFRAME = 128,   // the main menu
        IDR_DOCUMENT = 129,
        IDR_CONTEXT = 148,     // the context menu of the explorer and the views
        IDB_SPLASH = 263,
        IDB_ABOUT = 208,
    };
    // Adds them to the English set (again after the registry was reset).
    static void Register();
    // A command's text in the main menu, else in the context menu, without
    // its mnemonic mark and shortcut; empty when neither holds it.
    static std::string CommandText(int id);
    // The keyboard shortcut a command's menu item shows ("Ctrl+Z"); empty
    // when it has none.
    static std::string CommandShortcut(int id);
};
