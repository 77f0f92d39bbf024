/*
 * Builds wx menus, menu bars and accelerators from their descriptions and links a frame's menu
 * events to a command router. Two process-wide maps hold the id pairs that WxId reserves. Command
 * ids go through WxId on their way into wx and through CommandId on their way back, so the router
 * sees command ids and not wx ids.
 */
#include "platform/ui/VtnWxCommandBridge.h"

#include <map>

#include <wx/accel.h>
#include <wx/windowid.h>
#include <wx/menu.h>
#include <wx/wx.h>

#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnCommandRouter.h"
#include "platform/ui/VtnWxText.h"

namespace {
std::map<int, int>& ToWx()
{
    static std::map<int, int> m;
    return m;
}

std::map<int, int>& FromWx()
{
    static std::map<int, int> m;
    return m;
}

void Fill(wxMenu* menu, const std::vector<VtnMenuItemDesc>& items)
{
    for (const VtnMenuItemDesc& item : items) {
        if (item.separator)
            menu->AppendSeparator();
        else if (item.IsPopup())
            menu->AppendSubMenu(VtnWxCommandBridge::BuildMenu(item.items), VtnWxText::ToWx(item.text));
        else
            menu->Append(VtnWxCommandBridge::WxId(item.id), VtnWxText::ToWx(item.text), wxString(), item.checkable ? wxITEM_CHECK : wxITEM_NORMAL);
    }
}

void ApplyUpdate(wxUpdateUIEvent& event, const VtnCmdUI& ui)
{
    event.Enable(ui.IsEnabled());
    // A negative check state leaves the item's mark as it is, so event.Check is not called for
    // items without one.
    if (ui.Check() >= 0)
        event.Check(ui.Check() != 0);
    if (ui.HasText())
        event.SetText(VtnWxText::ToWx(ui.Text()));
}
}

int VtnWxCommandBridge::WxId(int command)
{
    // Command 100 is returned as it is and never stored. Command 33000 gets a reserved id on the
    // first call and the same one on later calls, so menus and accelerators built at different
    // times agree. Negative commands are mapped as well.
    if (command >= 0 && command < 0x7FFF)
        return command;
    auto it = ToWx().find(command);
    if (it != ToWx().end())
        return it->second;
    const int id = int(wxIdManager::ReserveId(1));
    ToWx()[command] = id;
    FromWx()[id] = command;
    return id;
}

int VtnWxCommandBridge::CommandId(int wxId)
{
    // An id not in the map is its own command, which holds for the small ids that WxId passes
    // through unstored.
    auto it = FromWx().find(wxId);
    return it == FromWx().end() ? wxId : it->second;
}

wxMenu* VtnWxCommandBridge::BuildMenu(const std::vector<VtnMenuItemDesc>& items)
{
    // The caller owns the menu until it hands it to a menu bar or a parent menu.
    auto* menu = new wxMenu;
    Fill(menu, items);
    return menu;
}

wxMenuBar* VtnWxCommandBridge::BuildMenuBar(const VtnMenuDesc& desc)
{
    auto* bar = new wxMenuBar;
    // Top-level entries without a submenu are left out of the bar.
    for (const VtnMenuItemDesc& item : desc.items)
        if (item.IsPopup())
            bar->Append(BuildMenu(item.items), VtnWxText::ToWx(item.text));
    return bar;
}

wxAcceleratorTable VtnWxCommandBridge::BuildAccelerators(const std::vector<VtnAccelDesc>& table)
{
    std::vector<wxAcceleratorEntry> entries;
    for (const VtnAccelDesc& a : table) {
        int flags = wxACCEL_NORMAL;
        if (a.modifiers & VtnAccelCtrl)
            flags |= wxACCEL_CTRL;
        if (a.modifiers & VtnAccelShift)
            flags |= wxACCEL_SHIFT;
        if (a.modifiers & VtnAccelAlt)
            flags |= wxACCEL_ALT;
        // Keys not listed below keep their code. The function keys are shifted as a block: 116
        // becomes WXK_F1 + 4, which is F5.
        int key = a.key;
        switch (a.key) { // the virtual key codes the tables are written with
        case 27: key = WXK_ESCAPE; break;
        case 46: key = WXK_DELETE; break;
        case 45: key = WXK_INSERT; break;
        case 8: key = WXK_BACK; break;
        case 13: key = WXK_RETURN; break;
        default:
            if (a.key >= 112 && a.key <= 123)
                key = WXK_F1 + (a.key - 112);
        }
        entries.emplace_back(flags, key, WxId(a.command));
    }
    return wxAcceleratorTable(int(entries.size()), entries.data());
}

bool VtnWxCommandBridge::AboutItself(const wxUpdateUIEvent& event)
{
    const auto* window = dynamic_cast<const wxWindow*>(event.GetEventObject());
    return window && window->GetId() == event.GetId();
}

void VtnWxCommandBridge::Attach(wxFrame* frame, VtnCommandRouter& router)
{
    // A command the router does not execute is skipped, so wx goes on looking for another handler.
    frame->Bind(wxEVT_MENU, [&router](wxCommandEvent& e) {
        if (!router.Execute(CommandId(e.GetId())))
            e.Skip();
    });
    frame->Bind(wxEVT_UPDATE_UI, [&router, frame](wxUpdateUIEvent& e) {
        if (AboutItself(e)) {
            e.Skip();
            return;
        }
        auto* menu = dynamic_cast<wxMenu*>(e.GetEventObject());
        // The event object is a menu when the request is for a menu item; for other sources, such
        // as a toolbar, removal is not carried out.
        VtnCmdUI ui(CommandId(e.GetId()), menu != nullptr);
        router.Update(ui);
        ApplyUpdate(e, ui);
        if (ui.IsRemoved() && menu) {
            // The menu is walking its items while it updates them: remove
            // the item once the walk is over.
            const int id = e.GetId();
            frame->CallAfter([menu, id]() {
                if (wxMenuItem* item = menu->FindChildItem(id))
                    menu->Destroy(item);
            });
        }
    });
}

int VtnWxCommandBridge::TrackPopupMenu(wxFrame* frame, const std::vector<VtnMenuItemDesc>& items, VtnCommandRouter& router)
{
    // The popup menu is never handed to wx for keeping, so it is freed on return together with its
    // submenus. The loop below updates the top-level items and does not descend into submenus.
    std::unique_ptr<wxMenu> menu(BuildMenu(items));
    // Items whose update handler removes them never show.
    for (const VtnMenuItemDesc& item : items)
        if (!item.separator && !item.IsPopup()) {
            VtnCmdUI ui(item.id, true);
            router.Update(ui);
            const int id = WxId(item.id);
            if (ui.IsRemoved()) {
                if (wxMenuItem* mi = menu->FindChildItem(id))
                    menu->Destroy(mi);
                continue;
            }
            menu->Enable(id, ui.IsEnabled());
            // wx asserts when a plain item is checked, so the item's kind is tested as well as the
            // state.
            if (ui.Check() >= 0 && menu->FindItem(id)->IsCheckable())
                menu->Check(id, ui.Check() != 0);
        }
    // The choice is returned as a command id and not executed; that is left to the caller.
    const int chosen = frame->GetPopupMenuSelectionFromUser(*menu);
    return chosen == wxID_NONE ? 0 : CommandId(chosen);
}
