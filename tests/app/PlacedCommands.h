#pragma once
// Where the program places its commands: the main menu (resource 128), the
// context menu (148), the ribbon, the toolbars and the toolbars' show or
// hide items; and the two documented lists the placement tests read.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/res/RibbonLayout.h"
#include "app/res/ToolbarLayout.h"
#include "platform/ui/VtnMenuDesc.h"
#include "platform/ui/VtnResources.h"

namespace placed {

inline void WalkMenu(const std::vector<VtnMenuItemDesc>& items, const std::string& where,
                     std::map<int, std::set<std::string>>& out)
{
    for (const VtnMenuItemDesc& item : items) {
        if (item.IsPopup())
            WalkMenu(item.items, where + " > " + item.text, out);
        else if (!item.separator)
            out[item.id].insert(where);
    }
}

// Every placed command id, with the places that show it.
inline std::map<int, std::set<std::string>> Commands()
{
    std::map<int, std::set<std::string>> out;
    if (const VtnMenuDesc* menu = VtnResources::LoadMenu(128))
        WalkMenu(menu->items, "menu", out);
    if (const VtnMenuDesc* menu = VtnResources::LoadMenu(148))
        WalkMenu(menu->items, "context menu", out);
    for (int id : RibbonLayout::Commands())
        out[id].insert("ribbon");
    for (int id : ToolbarLayout::Commands())
        out[id].insert("toolbar");
    return out;
}

// Placed in the menus, ribbon or toolbars, with no handler in this program yet:
// they show greyed until their commands land. A command that lands leaves
// this list (the placement test says so).
inline const std::set<int>& Greyed()
{
    static const std::set<int> ids = {
        // Printing, the HTML report and the standard print setup.
        57606, 57607, 57609, 32974,
        // A second window on the same project (projects are pages here).
        57648,
        // Import and export of CAD files and ortho-images.
        33105, 33076,
        // Construction, measuring and inspection.
        33001,
    };
    return ids;
}

// Taken by the application, the main frame or a project's window panel,
// which need a display: MainBarsGui checks them on the real frame. (32846,
// the mesh toolbar's second show or hide command, is in no menu.)
inline const std::set<int>& FrameCommands()
{
    static const std::set<int> ids = {
        57600, 57601, 57602, 57603, 57604, 57664, 57665, 57670, 33021,  // application
        213, 215, 216, 217, 218, 32909, 131, 59393, 59392, 32863, 33048, 32866, 32867, 32865,  // main frame
        33093, 33094, 33104,  // split views
    };
    return ids;
}

}  // namespace placed
