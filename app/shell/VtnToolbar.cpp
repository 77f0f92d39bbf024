/*
 * Fills a classic toolbar from the command list of its resource. The constructor sets the
 * direction, picture size and title; Load must follow to add the buttons and lay the bar out.
 */
#include "app/shell/VtnToolbar.h"

#include "app/res/AppResources.h"
#include "app/res/ToolbarLayout.h"
#include "app/shell/CommandBitmaps.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnWxCommandBridge.h"
#include "platform/ui/VtnWxText.h"

// The description is kept by reference, so it must outlive the toolbar.
VtnToolbar::VtnToolbar(wxWindow* parent, const ToolbarBarDesc& desc)
    // The window takes an id of its own: the resource numbers 215 to 218
    // are also the look commands.
    : wxAuiToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                   wxAUI_TB_DEFAULT_STYLE | (desc.right ? wxAUI_TB_VERTICAL : wxAUI_TB_HORIZONTAL)),
      m_Desc(desc)
{
    SetToolBitmapSize(wxSize(16, 16));
    SetName(VtnWxText::ToWx(VtnResources::LoadString(desc.title)));
}

wxString VtnToolbar::PaneName() const { return wxString::Format("Toolbar %d", m_Desc.resource); }

bool VtnToolbar::Load(const Text& tip, const Text& prompt)
{
    bool complete = true;
    for (int command : ToolbarLayout::Buttons(m_Desc.resource)) {
        // A zero in the list stands for a gap between groups.
        if (!command) {
            AddSeparator();
            continue;
        }
        const wxBitmap picture = CommandBitmaps::Get(command, 16);
        if (!picture.IsOk()) {
            // One missing picture costs only its own button; the loop goes on and the caller
            // learns of it from the result.
            complete = false;
            continue;
        }
        // A command without a tooltip of its own shows its menu text.
        std::string text = tip(command);
        if (text.empty())
            text = AppResources::CommandText(command);
        // A command with the text Save and the keys Ctrl+S shows "Save (Ctrl+S)".
        if (const std::string keys = AppResources::CommandShortcut(command); !keys.empty())
            text += " (" + keys + ")";
        const int id = VtnWxCommandBridge::WxId(command);
        AddTool(id, VtnWxText::ToWx(text), picture, VtnWxText::ToWx(text));
        // The prompt is set by id, so the tool must have been added first.
        SetToolLongHelp(id, VtnWxText::ToWx(prompt(command)));
    }
    // wxAuiToolBar needs this after tools are added, or they are not laid out.
    Realize();
    return complete;
}
