#pragma once
// Menus and command routing under wx: builds a wx menu bar or popup menu from
// a menu resource, and sends the frame's menu commands (EVT_MENU) and update
// requests (EVT_UPDATE_UI) along a command route. Command ids are the wx ids.
#include <vector>

#include "platform/ui/VtnMenuDesc.h"

class VtnCommandRouter;
class wxFrame;
class wxMenu;
class wxMenuBar;
class wxAcceleratorTable;

class VtnWxCommandBridge {
public:
    static wxMenuBar* BuildMenuBar(const VtnMenuDesc& menu);
    static wxMenu* BuildMenu(const std::vector<VtnMenuItemDesc>& items);
    static wxAcceleratorTable BuildAccelerators(const std::vector<VtnAccelDesc>& table);
    // Routes the frame's commands and update requests; the router must
    // outlive the frame's events.
    static void Attach(wxFrame* frame, VtnCommandRouter& router);
    // Shows a popup menu at the mouse and returns the command chosen (0 for
    // none); update handlers run first.
    static int TrackPopupMenu(wxFrame* frame, const std::vector<VtnMenuItemDesc>& items, VtnCommandRouter& router);
};
