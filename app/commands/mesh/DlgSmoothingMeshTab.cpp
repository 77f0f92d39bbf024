/*
 * Turns a slider position into a brush diameter and the diameter into a named cursor, and keeps
 * cursor, name and diameter in step for both pages. The base mouse handlers just show an error
 * box, so a page that receives mouse events has to override them.
 */
#include "app/commands/mesh/DlgSmoothingMeshTab.h"

#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/document/CommandKey.h"
#include "scene/document/VtnCursor.h"

DlgSmoothingMeshTab::DlgSmoothingMeshTab(DlgSmoothingMesh* owner) : m_Owner(owner) {}

DlgSmoothingMeshTab::~DlgSmoothingMeshTab() = default;

namespace {
void NotImplemented() { VtnUi::MessageBox("This function is not implemented", MB_ICONERROR); }
}  // namespace

void DlgSmoothingMeshTab::OnButtonDown(CommandKey*) { NotImplemented(); }
void DlgSmoothingMeshTab::OnButtonUp(CommandKey*) { NotImplemented(); }
void DlgSmoothingMeshTab::OnMouseMove(CommandKey*) { NotImplemented(); }

// On the pages' 0 to 100 sliders, 24 gives 8, 25 gives 16, 70 gives 24 and 75 gives 32.
int DlgSmoothingMeshTab::BrushDiameter(int p)
{
    if (p <= 24)
        return 8;
    if (p < 50)
        return 16;
    if (p > 74)
        return 32;
    return 24;
}

std::u16string DlgSmoothingMeshTab::CircleCursor(int diameter)
{
    switch (diameter) {
    case 8:
        return u"CIRCLE8";
    case 16:
        return u"CIRCLE16";
    case 24:
        return u"CIRCLE24";
    case 32:
        return u"CIRCLE32";
    default:
        return {};
    }
}

void DlgSmoothingMeshTab::MakeCursor(const std::u16string& name, int diameter)
{
    DeleteCursor();
    // An empty name, as CircleCursor returns for an unlisted diameter, ends with no cursor and
    // m_CursorDiameter at 0.
    if (name.empty())
        return;
    m_Cursor = std::make_unique<VtnCursor>(name.c_str());
    m_CursorName = name;
    m_CursorDiameter = diameter;
}

void DlgSmoothingMeshTab::DeleteCursor()
{
    m_Cursor.reset();
    m_CursorName.clear();
    m_CursorDiameter = 0;
}
