#pragma once
// Menus and command routing under wx: builds a wx menu bar or popup menu from
// a menu resource, and sends the frame's menu commands (EVT_MENU) and update
// requests (EVT_UPDATE_UI) along a command route.
//
// Command ids below 0x7FFF are the wx ids. wx refuses menu ids from 0x7FFF up
// (the command numbers from 32768, the standard ones from 57600 and the
// plug-ins' from 35000), so each of those gets a wx id of its own, reserved
// once for the process; WxId and CommandId translate both ways.
#include <vector>

#include "platform/ui/VtnMenuDesc.h"

class VtnCommandRouter;
class wxFrame;
class wxMenu;
class wxMenuBar;
class wxAcceleratorTable;
class wxUpdateUIEvent;

class VtnWxCommandBridge {
public:
    static int WxId(int command);
    static int CommandId(int wxId);

    static wxMenuBar* BuildMenuBar(const VtnMenuDesc& menu);
    static wxMenu* BuildMenu(const std::vector<VtnMenuItemDesc>& items);
    static wxAcceleratorTable BuildAccelerators(const std::vector<VtnAccelDesc>& table);
    // Routes the frame's commands and update requests; the router must
    // outlive the frame's events.
    static void Attach(wxFrame* frame, VtnCommandRouter& router);
    // Whether an update request is a window asking at idle time about its
    // own state, under its own id (it rises to the frame like a command's):
    // no command, and answering it would enable or disable that window.
    static bool AboutItself(const wxUpdateUIEvent& event);
    // Shows a popup menu at the mouse and returns the command chosen (0 for
    // none); update handlers run first.
    static int TrackPopupMenu(wxFrame* frame, const std::vector<VtnMenuItemDesc>& items, VtnCommandRouter& router);
};
