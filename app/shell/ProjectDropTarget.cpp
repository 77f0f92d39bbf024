#include "app/shell/ProjectDropTarget.h"

#include <wx/app.h>

#include "app/shell/WndMain.h"
#include "core/runtime/VtnString.h"
#include "platform/ui/VtnWxText.h"

bool ProjectDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& names)
{
    // The frame is looked up at drop time: a view may be made before it.
    auto* frame = dynamic_cast<WndMain*>(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    if (!frame)
        return false;
    for (const wxString& name : names)
        frame->OpenProject(VtnString::FromUtf8(VtnWxText::FromWx(name).c_str()));
    return true;
}
