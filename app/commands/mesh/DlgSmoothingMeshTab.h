#pragma once
// DlgSmoothingMeshTab: what the two pages of the mesh smoothing dialog share:
// the three mouse operations the dialog forwards from the views' hooks to
// the page shown, the owning dialog, the brush cursor and the brush
// diameter.
#include <memory>
#include <string>

struct CommandKey;
class DlgSmoothingMesh;
class VtnCursor;

struct DlgSmoothingMeshTab {
    explicit DlgSmoothingMeshTab(DlgSmoothingMesh* owner);
    virtual ~DlgSmoothingMeshTab();
    DlgSmoothingMeshTab(const DlgSmoothingMeshTab&) = delete;
    DlgSmoothingMeshTab& operator=(const DlgSmoothingMeshTab&) = delete;

    // The hook record carries the mouse flags (MK_ bits) and the window
    // point. The base shows "This function is not implemented".
    virtual void OnButtonDown(CommandKey* key);
    virtual void OnButtonUp(CommandKey* key);
    virtual void OnMouseMove(CommandKey* key);

    // The diameter in pixels of a brush slider position: 8, 16, 24 or 32.
    static int BrushDiameter(int position);
    // The circle cursor of a diameter ("CIRCLE8" ... "CIRCLE32"), empty for
    // any other.
    static std::u16string CircleCursor(int diameter);
    // Shows the named cursor (none: the cursor goes).
    void MakeCursor(const std::u16string& name, int diameter);
    void DeleteCursor();

    enum : unsigned { MK_LBUTTON = 1, MK_RBUTTON = 2, MK_MBUTTON = 16 };
    // Left held, neither right nor middle.
    static bool LeftOnly(unsigned flags) { return (flags & MK_LBUTTON) && !(flags & (MK_RBUTTON | MK_MBUTTON)); }

    DlgSmoothingMesh* m_Owner;
    std::unique_ptr<VtnCursor> m_Cursor;
    std::u16string m_CursorName;
    int m_CursorDiameter = 0;
    int m_PencilSize = 24;
};
