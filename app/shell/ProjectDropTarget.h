#pragma once
// ProjectDropTarget: files dropped on the main frame or on a view open as
// projects, one after the other, through the program's main frame.
#include <wx/dnd.h>

class ProjectDropTarget : public wxFileDropTarget {
public:
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& names) override;
};
