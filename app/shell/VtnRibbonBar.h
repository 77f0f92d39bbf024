#pragma once
// VtnRibbonBar: the ribbon of the modern looks, built from RibbonLayout: the
// file category first (its import, export and print menus, settings, exit,
// and the recent documents), then the program's categories with their
// panels and buttons, each with its command's picture. Clicks and menu
// choices go to the frame's command route; the frame keeps the buttons'
// states up to date through Buttons().
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <wx/bitmap.h>
#include <wx/ribbon/bar.h>

class wxRibbonButtonBar;
class wxRibbonButtonBarEvent;
struct RibbonButtonDesc;

class VtnRibbonBar : public wxRibbonBar {
public:
    // route: runs a command; tip: a button's tooltip from its command and label.
    using Route = std::function<void(int command)>;
    using Tip = std::function<wxString(int command, const wxString& label)>;

    VtnRibbonBar(wxWindow* parent, Route route, Tip tip);

    // Adds the categories; the ribbon is realised.
    void Build();

    // The command buttons (bar and command), for their enabled and checked states.
    const std::vector<std::pair<wxRibbonButtonBar*, int>>& Buttons() const { return m_Buttons; }
    // Every button bar of the program's panels (not the recent documents),
    // in order; a panel has one, or more when small buttons need a bar of
    // their own.
    const std::vector<wxRibbonButtonBar*>& Bars() const { return m_Bars; }
    wxRibbonButtonBar* RecentBar() const { return m_RecentBar; }
    // The small and large pictures given to a command's button (menu
    // buttons under their picture number); null when it has none.
    const std::pair<wxBitmap, wxBitmap>* Pictures(int icon) const;

private:
    void AddButton(wxRibbonButtonBar* bar, const RibbonButtonDesc& b);
    void OnDropdown(wxRibbonButtonBarEvent& e);

    Route m_Route;
    Tip m_Tip;
    std::vector<std::pair<wxRibbonButtonBar*, int>> m_Buttons;
    std::vector<wxRibbonButtonBar*> m_Bars;
    wxRibbonButtonBar* m_RecentBar = nullptr;
    std::map<int, std::pair<wxBitmap, wxBitmap>> m_Pictures;
    // The menu of each menu button, by its wx id.
    std::map<int, const RibbonButtonDesc*> m_Menus;
};
