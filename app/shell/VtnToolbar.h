#pragma once
// VtnToolbar: one of the six toolbars of the classic look, loaded from its
// toolbar resource (ToolbarLayout): a button for each command with the
// command's 16-pixel picture and tooltip, separators between the groups.
// Bars that dock on the right side are vertical.
#include <functional>
#include <string>

#include <wx/aui/auibar.h>

struct ToolbarBarDesc;

class VtnToolbar : public wxAuiToolBar {
public:
    // tip and prompt: a command's tooltip and status-bar prompt.
    using Text = std::function<std::string(int command)>;

    VtnToolbar(wxWindow* parent, const ToolbarBarDesc& desc);

    // Adds the buttons; false when a button has no picture (the bar keeps
    // the buttons it could add).
    bool Load(const Text& tip, const Text& prompt);

    const ToolbarBarDesc& Desc() const { return m_Desc; }
    // The pane name the docking layout keeps the bar under.
    wxString PaneName() const;

private:
    const ToolbarBarDesc& m_Desc;
};
