/*
 * Intersects two or three selected polylines through GMultiLine::IntPlane and inserts the result
 * into the document as a point or a polyline. The second command takes that same path when the
 * polyline count fits and otherwise hands over to the intersection of two meshes. One test of the
 * count decides the path, the enabling of both commands and whether a calculation is tried.
 */
#include "app/commands/construction/PlanarIntersection.h"

#include <memory>

#include "app/commands/mesh/IntersectTwoMeshes.h"
#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "core/polyline/GMultiLine.h"
#include "core/runtime/GPointComp.h"
#include "core/runtime/GVertex.h"
#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnUi.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/annotation/CmdFailure.h"
#include "scene/annotation/CmdText.h"
#include "scene/components/DMultiLine.h"
#include "scene/components/DPoint.h"
#include "scene/document/DCompTree.h"

namespace {

enum : int { IdsFailure = 279, IdsIntersection = 280 };

const CmdTextEntry kTexts[] = {
    {IdsFailure, "Failure while calculating intersection !\nFor intersection calculation, you must select :\n - A "
                 "plane polyline and a line : intersection plane / line\n - or 2 plane polylines : intersection of "
                 "planes.\n - or 3 plane polylines ; intersection of 3 planes."},
    {IdsIntersection, "Intersection"},
};

std::string Text(int id) { return CmdText::Load(id, kTexts); }

bool TwoOrThreeLines(const DCompTree& doc) { return doc.m_SelMultiLine.m_Count == 2 || doc.m_SelMultiLine.m_Count == 3; }

}  // namespace

DComp* OnPlanarIntersection(DCompTree& doc)
{
    TableSimple lines;
    // Turns false on a wrong count or on a component without a polyline, which also stops the loop
    // and skips the calculation.
    bool usable = TwoOrThreeLines(doc);
    for (unsigned long i = 0; usable && i < doc.m_SelMultiLine.m_Count; ++i) {
        GMultiLine* line = doc.m_SelMultiLine.GetAt(i)->m_Entity;
        if (!line)
            usable = false;
        else
            lines.RecordNewElm_I(line);
    }
    std::unique_ptr<GMultiLine> result;
    if (usable)
        CmdFailure::Guard([&] { result.reset(GMultiLine::IntPlane(lines, 0)); });
    // An unusable selection, a guarded failure and an empty result all arrive here, so they share
    // one message and nothing is inserted.
    if (!result || result->GetNumber() == 0) {
        VtnUi::MessageBox(Text(IdsFailure), MB_OK | MB_ICONWARNING);
        return nullptr;
    }
    DComp* comp;
    // A single vertex is copied into a new point and the polyline is freed with result; otherwise
    // release() hands the polyline itself to the new component.
    if (result->GetNumber() == 1)
        comp = new DPoint(new GPointComp(GPointDouble(*result->GetElm(0))));
    else
        comp = new DMultiLine(result.release());
    comp->SetName(VtnString::FromUtf8(Text(IdsIntersection).c_str()).m_Wide);
    doc.CompInsertUndo(comp, 0, 3, 0);
    return comp;
}

DComp* OnIntersectPlanarOrMeshes(DCompTree& doc)
{
    // Polylines take precedence: with two polylines and two meshes selected, only the polylines
    // are intersected.
    if (TwoOrThreeLines(doc))
        return OnPlanarIntersection(doc);
    return OnIntersectTwoMeshes(doc);
}

namespace {

enum : int { ID_PLANAR_INTERSECTION = 32895, ID_INTERSECT_PLANAR_OR_MESHES = 33013 };

void OnPlanar(WndChild& child) { OnPlanarIntersection(*child.GetTree()); }

void OnUpdatePlanar(WndChild& child, VtnCmdUI& ui) { ui.Enable(TwoOrThreeLines(*child.GetTree())); }

void OnPlanarOrMeshes(WndChild& child)
{
    OnIntersectPlanarOrMeshes(*child.GetTree());
    child.InvalidateAll();
}

void OnUpdatePlanarOrMeshes(WndChild& child, VtnCmdUI& ui)
{
    const DCompTree& doc = *child.GetTree();
    ui.Enable(TwoOrThreeLines(doc) || doc.m_SelPoly.m_Count == 2);
}

const CommandRegistration s_PlanarIntersection(ID_PLANAR_INTERSECTION, &OnPlanar, &OnUpdatePlanar);
const CommandRegistration s_PlanarOrMeshes(ID_INTERSECT_PLANAR_OR_MESHES, &OnPlanarOrMeshes, &OnUpdatePlanarOrMeshes);

}  // namespace
