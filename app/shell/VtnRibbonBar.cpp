/*
 * Builds the ribbon from the layout's descriptions and turns clicks into program commands. Build
 * makes a page for each category, a panel for each group and one or more button bars in it, while
 * AddButton fills the maps that the click handlers and the frame read later. A click goes to the
 * route function unless the button is a pure menu button; OnDropdown then builds the menu afresh,
 * shows it and deletes it.
 */
#include "app/shell/VtnRibbonBar.h"

#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>

#include "app/res/RibbonLayout.h"
#include "app/shell/CommandBitmaps.h"
#include "platform/ui/VtnMenuDesc.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnWxCommandBridge.h"
#include "platform/ui/VtnWxText.h"

namespace {

wxString Text(int id) { return VtnWxText::ToWx(VtnResources::LoadString(id)); }

}  // namespace

VtnRibbonBar::VtnRibbonBar(wxWindow* parent, Route route, Tip tip)
    : wxRibbonBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                  wxRIBBON_BAR_DEFAULT_STYLE & ~wxRIBBON_BAR_SHOW_PAGE_ICONS),
      m_Route(std::move(route)),
      m_Tip(std::move(tip))
{
}

const std::pair<wxBitmap, wxBitmap>* VtnRibbonBar::Pictures(int icon) const
{
    // The pointer leads into the map, whose entries keep their address when others are added, so
    // it stays good while the ribbon lives.
    auto it = m_Pictures.find(icon);
    return it == m_Pictures.end() ? nullptr : &it->second;
}

void VtnRibbonBar::Build()
{
    for (const RibbonCategoryDesc& category : RibbonLayout::Categories()) {
        // A category with name 0 is the file category: its title comes from its own text number,
        // and it alone gets the recent documents bar.
        const bool file = category.name == 0;
        auto* page = new wxRibbonPage(this, wxID_ANY, Text(file ? int(RibbonLayout::IdsFileCategory) : category.name));
        for (const RibbonPanelDesc& p : category.panels) {
            auto* panel = new wxRibbonPanel(page, wxID_ANY, Text(p.name),
                                            CommandBitmaps::Get(RibbonLayout::FoldedIcon(p), 32));
            // Small buttons stack three high only in a bar without large
            // ones (beside a large button the bar stacks four and the
            // fourth is cut off): a longer run of them gets a bar of its own.
            std::vector<std::vector<const RibbonButtonDesc*>> runs(1);
            // For large, four small, large: the first goes into run 0, the four small ones get run
            // 1, and the last goes into run 2, so the panel has three bars. With three small ones
            // everything stays in one run.
            for (size_t i = 0; i < p.buttons.size(); ++i) {
                size_t smalls = 0;
                while (i + smalls < p.buttons.size() && !p.buttons[i + smalls].large)
                    ++smalls;
                if (smalls > 3) {
                    // When the long run comes first the current run is still empty and is used as
                    // it is, which avoids a bar without buttons.
                    if (!runs.back().empty())
                        runs.emplace_back();
                    for (size_t k = 0; k < smalls; ++k)
                        runs.back().push_back(&p.buttons[i + k]);
                    runs.emplace_back();
                    // The loop's own increment moves past the last small button.
                    i += smalls - 1;
                } else
                    runs.back().push_back(&p.buttons[i]);
            }
            // A long run at the end leaves an empty run behind it, and a panel without buttons has
            // only the empty first one; neither may become a bar.
            if (runs.back().empty())
                runs.pop_back();
            wxBoxSizer* sizer = runs.size() > 1 ? new wxBoxSizer(wxHORIZONTAL) : nullptr;
            for (const auto& run : runs) {
                auto* bar = new wxRibbonButtonBar(panel);
                for (const RibbonButtonDesc* b : run)
                    AddButton(bar, *b);
                bar->Bind(wxEVT_RIBBONBUTTONBAR_CLICKED, [this](wxRibbonButtonBarEvent& e) {
                    // The count comes first because indexing a missing id would insert a null
                    // entry.
                    if (m_Menus.count(e.GetId()) && m_Menus[e.GetId()]->command == 0)
                        OnDropdown(e);  // a plain menu button opens its menu on any click
                    else
                        m_Route(VtnWxCommandBridge::CommandId(e.GetId()));
                });
                bar->Bind(wxEVT_RIBBONBUTTONBAR_DROPDOWN_CLICKED, &VtnRibbonBar::OnDropdown, this);
                m_Bars.push_back(bar);
                if (sizer)
                    sizer->Add(bar, 0, wxEXPAND);
            }
            if (sizer)
                panel->SetSizer(sizer);
        }
        if (file) {
            // Left empty here and kept out of m_Bars; it holds no menu buttons, so its clicks go
            // straight to the route.
            m_RecentBar = new wxRibbonButtonBar(new wxRibbonPanel(page, wxID_ANY, Text(1101)));
            m_RecentBar->Bind(wxEVT_RIBBONBUTTONBAR_CLICKED, [this](wxRibbonButtonBarEvent& e) {
                m_Route(VtnWxCommandBridge::CommandId(e.GetId()));
            });
        }
    }
    // Laid out once, after the pages, panels and buttons are in place.
    Realize();
}

void VtnRibbonBar::AddButton(wxRibbonButtonBar* bar, const RibbonButtonDesc& b)
{
    const int icon = b.IconId();
    const wxBitmap small = CommandBitmaps::Get(icon, 16);
    const wxBitmap large = CommandBitmaps::Get(icon, 32);
    m_Pictures[icon] = {small, large};
    const wxString label = Text(b.text);
    // A button without a command still needs an id of its own, as m_Menus finds its menu by that
    // id.
    const int id = b.command ? VtnWxCommandBridge::WxId(b.command) : wxWindow::NewControlId();
    wxRibbonButtonKind kind = wxRIBBON_BUTTON_NORMAL;
    // A menu button with a command is split: its main part runs the command and its arrow opens
    // the menu. Without a command the whole button opens the menu.
    if (b.kind == RibbonButtonDesc::CheckBox)
        kind = wxRIBBON_BUTTON_TOGGLE;
    else if (b.kind == RibbonButtonDesc::Menu)
        kind = b.command ? wxRIBBON_BUTTON_HYBRID : wxRIBBON_BUTTON_DROPDOWN;
    bar->AddButton(id, label, large, small, wxNullBitmap, wxNullBitmap, kind,
                   b.command ? m_Tip(b.command, label) : label);
    // Without a large picture the button stays small; "always large" keeps
    // it large however narrow the window.
    if (!b.large)
        bar->SetButtonMaxSizeClass(id, wxRIBBON_BUTTONBAR_BUTTON_MEDIUM);
    else if (b.alwaysLarge)
        bar->SetButtonMinSizeClass(id, wxRIBBON_BUTTONBAR_BUTTON_LARGE);
    // Only the address is kept, so the layout's descriptions must outlive the ribbon.
    if (b.kind == RibbonButtonDesc::Menu)
        m_Menus[id] = &b;
    if (b.command)
        m_Buttons.emplace_back(bar, b.command);
}

void VtnRibbonBar::OnDropdown(wxRibbonButtonBarEvent& e)
{
    auto it = m_Menus.find(e.GetId());
    if (it == m_Menus.end())
        return;
    const RibbonButtonDesc& b = *it->second;
    // Entries of the menu resource come first, followed by those listed in the button's
    // description.
    std::vector<VtnMenuItemDesc> items;
    if (b.menuResource) {
        if (const VtnMenuDesc* menu = VtnResources::LoadMenu(b.menuResource))
            items = menu->items;
    }
    for (const RibbonMenuItemDesc& item : b.items)
        items.push_back(VtnMenuItemDesc::Command(item.command, VtnResources::LoadString(item.text)));
    wxMenu* menu = VtnWxCommandBridge::BuildMenu(items);
    if (b.menuLabel)
        menu->SetTitle(Text(b.menuLabel));
    // The choice comes back as a menu command that rises to the frame.
    e.PopupMenu(menu);
    // PopupMenu returns only once the menu is closed, and the menu belongs to no menu bar, so it
    // is deleted here.
    delete menu;
}
