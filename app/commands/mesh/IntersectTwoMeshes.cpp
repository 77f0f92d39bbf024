/*
 * Cuts two selected meshes against each other and turns the resulting lines into a component of
 * the document. The work runs in two guarded stages: the computation first, which touches nothing
 * in the tree, then the insertion inside an UndoScope. The line table passes between the stages
 * and belongs to OnIntersectTwoMeshes until a component takes over its contents. An exception in
 * either stage is shown to the user and gives a null result.
 */
#include "app/commands/mesh/IntersectTwoMeshes.h"

#include <memory>

#include "app/files/VtnFileProgress.h"
#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/mesh/GPolyhedron.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/E_Exception.h"
#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnUi.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPolyhedron.h"
#include "scene/components/DSetMultiLine.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/VtnWndTree.h"
#include "scene/document/UndoScope.h"
#include "scene/annotation/CmdFailure.h"

namespace {

void FreeLines(TableSimpleOf<GMultiLine>* lines)
{
    if (lines) {
        lines->DeleteAll();
        delete lines;
    }
}

enum : int { ID_INTERSECT_TWO_MESHES = 32995 };

void OnIntersect(WndChild& child)
{
    OnIntersectTwoMeshes(*child.GetTree());
    child.InvalidateAll();
}

void OnUpdateIntersect(WndChild& child, VtnCmdUI& ui)
{
    // Exactly two here, although OnIntersectTwoMeshes accepts more: with three meshes selected the
    // menu entry is grey, while a direct call would cut the first two.
    ui.Enable(child.GetTree()->m_SelPoly.m_Count == 2);
}

const CommandRegistration s_IntersectTwoMeshes(ID_INTERSECT_TWO_MESHES, &OnIntersect, &OnUpdateIntersect);

}  // namespace

DComp* OnIntersectTwoMeshes(DCompTree& doc)
{
    if (doc.m_SelPoly.m_Count < 2)
        return nullptr;
    TableSimpleOf<DPolyhedron> meshes(doc.m_SelPoly);
    const int tangent =
        VtnUi::MessageBox("Do you want to include tangent contacts ?", MB_YESNO | MB_ICONQUESTION) == IDYES ? 1 : 0;
    TableSimpleOf<GMultiLine>* lines = nullptr;
    try {
        auto progress = VtnFileProgress();
        lines = GPolyhedron::Intersect(*meshes.GetAt(0)->m_Entity, *meshes.GetAt(1)->m_Entity,
                                       static_cast<unsigned long>(tangent), progress.get());
    } catch (...) {
        CmdFailure::ShowCurrent();
        return nullptr;
    }
    if (!lines || lines->m_Count == 0) {
        FreeLines(lines);
        VtnUi::MessageBox("No intersection found!", MB_OK | MB_ICONINFORMATION);
        return nullptr;
    }

    DComp* comp = nullptr;
    try {
        UndoScope step(doc);
        step.LargeBatch(lines->m_Count + meshes.m_Count);
        if (lines->m_Count == 1) {
            comp = new DMultiLine(lines->GetAt(0));
            // Only the table goes, not its line, which the new DMultiLine now holds; FreeLines
            // would delete the line as well. In the other branch the set takes the whole table.
            delete lines;
        } else {
            comp = new DSetMultiLine(lines);
        }
        // From here the component holds the lines. The null makes FreeLines in the handler below
        // do nothing if naming or insertion throws.
        lines = nullptr;
        comp->SetName(u"Intersection ");
        comp->MakeGenericName(*doc.m_Root, nullptr, nullptr, 0);
        doc.CompInsertUndo(comp, 0, 0, 0);
        step.Close();
    } catch (...) {
        FreeLines(lines);
        CmdFailure::ShowCurrent();
        comp = nullptr;
    }
    doc.Invalidate(0);
    return comp;
}
