#pragma once
// DlgCleanSeparate: the clean / separate mesh dialog (command 32821), as
// far as its facet selection by size needs it: the meshes whose triangles
// are selected (bit 0 of the flag word), the selection mode, and the size
// dialog it opens.
#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDialog.h"

class DCompTree;
class DlgCleanAlphaShape;
class DlgCleanSize;
class GPolyhedron;

class DlgCleanSeparate : public VtnDialog {
public:
    enum : int { IDD = 453 };

    explicit DlgCleanSeparate(DCompTree& doc);
    ~DlgCleanSeparate() override;

    // The selection by triangle size: in mode 0 every triangle is selected
    // first; then the size dialog opens over this one.
    DlgCleanSize* OpenSizeSelection();

    DCompTree& m_Document;
    TableSimpleOf<GPolyhedron> m_Meshes;
    int m_SelectMode = 1;  // 0, 1 or 2, by the three selection-mode buttons
    DlgCleanSize* m_SizeDialog = nullptr;  // cleared by the size dialog when it goes
    // The contour restrictions over this dialog, marking border triangles
    // in the selection mode; null when none could open.
    DlgCleanAlphaShape* OpenContourRestrictions();
    DlgCleanAlphaShape* m_AlphaDialog = nullptr;  // cleared by that dialog when it goes
};
