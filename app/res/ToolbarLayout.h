#pragma once
// ToolbarLayout: the six toolbars of the classic look, in the order they are
// created (main, construction, move, cloud, mesh, contour/section): each a
// toolbar resource of the registry (its buttons, 0 a separator), a title
// string, the command that shows or hides it, and the side it docks on.
// Every button's picture is the icon of its command (CommandIcons).
#include <vector>

struct ToolbarBarDesc {
    int resource;    // toolbar resource id, also the bar's window id
    int title;       // string id
    int toggle;      // the View menu's show or hide command
    int toggle2;     // a second command that does the same (0: none)
    bool right;      // docks on the right side (a vertical bar), else at the top
    int row;         // the dock row: 0 next to the frame's edge, 1 inside it
};

class ToolbarLayout {
public:
    enum : int { IdsCustomize = 125, IdCustomize = 126, IdMainToolbarToggle = 59392 };

    static const std::vector<ToolbarBarDesc>& Bars();
    // The buttons of one toolbar (0 a separator); empty for an unknown id.
    static std::vector<int> Buttons(int resource);
    // Every command id on a toolbar, and every toolbar's show or hide command.
    static std::vector<int> Commands();
    static std::vector<int> ToggleCommands();
    // The toolbar resources and their titles.
    static void Register();
};
