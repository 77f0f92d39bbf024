/*
 * Lets one command serve meshes and polylines alike by forwarding to the command for the kind that
 * is selected. The handlers read the selection and pass two flags to Run, which gets a choice from
 * Decide and starts the matching commands through CommandTable. The modal dialog is built only
 * when both flags are true. The update handlers test the same conditions as the run handlers, so a
 * command is enabled exactly when at least one flag would be true.
 */
#include "app/commands/mesh/DlgSwitchMeshLine.h"

#include "app/commands/sections/DlgContourSmooth.h"
#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/document/DCompTree.h"

DlgSwitchMeshLine::DlgSwitchMeshLine() : VtnDialog(IDD, "Which object to process ?")
{
    AddLabel(IDC_TEXT,
             "Your selection contains both mesh(es) and polyline(s).\n\nWhich object would you like to process ?");
    AddButton(IDC_MESHES, "Process mesh(es)");
    AddButton(IDCANCEL, "Cancel", VtnStyleSameRow);
    AddButton(IDC_POLYLINES, "Process polyline(s)", VtnStyleSameRow);
    OnClicked(IDC_MESHES, [this] { EndDialog(IDC_MESHES); });
    OnClicked(IDC_POLYLINES, [this] { EndDialog(IDC_POLYLINES); });
}

// With at most one flag true, the flags come back unchanged and no window opens; {false, false}
// then runs nothing.
DlgSwitchMeshLine::Choice DlgSwitchMeshLine::Decide(bool meshes, bool polylines)
{
    if (meshes && polylines) {
        DlgSwitchMeshLine chooser;
        switch (chooser.DoModal()) {
        case IDCANCEL:
            return {false, false};
        case IDC_POLYLINES:
            return {false, true};
        case IDC_MESHES:
            return {true, false};
        default:
            break;  // ended some other way: both
        }
    }
    return {meshes, polylines};
}

void DlgSwitchMeshLine::Run(WndChild& child, int meshCommand, int polylineCommand, bool meshes, bool polylines)
{
    const Choice c = Decide(meshes, polylines);
    // When both members are true the mesh command goes first, and the polyline command starts
    // after that call has returned.
    if (c.mesh)
        CommandTable::Instance().Run(child, meshCommand);
    if (c.polyline)
        CommandTable::Instance().Run(child, polylineCommand);
}

namespace {

enum : int {
    ID_SMOOTH_MESH = 32803,
    ID_OFFSET_MESH = 32841,
    ID_OFFSET_CONTOUR = 32919,
    ID_SMOOTH_CONTOUR = 32931,
    ID_SMOOTH_MESH_OR_POLYLINE = 32948,
    ID_OFFSET_MESH_OR_POLYLINE = 32949
};

void OnSmoothMeshOrPolyline(WndChild& child)
{
    const DCompTree& doc = *child.GetTree();
    // Usable decides here, not a plain count of selected polylines, and the update handler has to
    // keep asking the same question.
    DlgSwitchMeshLine::Run(child, ID_SMOOTH_MESH, ID_SMOOTH_CONTOUR, doc.m_SelPoly.m_Count > 0,
                           DlgContourSmooth::Usable(doc));
}

void OnUpdateSmoothMeshOrPolyline(WndChild& child, VtnCmdUI& ui)
{
    const DCompTree& doc = *child.GetTree();
    ui.Enable(doc.m_SelPoly.m_Count > 0 || DlgContourSmooth::Usable(doc));
}

void OnOffsetMeshOrPolyline(WndChild& child)
{
    const DCompTree& doc = *child.GetTree();
    DlgSwitchMeshLine::Run(child, ID_OFFSET_MESH, ID_OFFSET_CONTOUR, doc.m_SelPoly.m_Count > 0,
                           doc.m_SelMultiLine.m_Count > 0);
}

void OnUpdateOffsetMeshOrPolyline(WndChild& child, VtnCmdUI& ui)
{
    const DCompTree& doc = *child.GetTree();
    ui.Enable(doc.m_SelPoly.m_Count > 0 || doc.m_SelMultiLine.m_Count > 0);
}

// Objects at namespace scope, so both commands are registered during static initialization without
// a call from elsewhere.
const CommandRegistration s_SmoothMeshOrPolyline(ID_SMOOTH_MESH_OR_POLYLINE, &OnSmoothMeshOrPolyline,
                                                 &OnUpdateSmoothMeshOrPolyline);
const CommandRegistration s_OffsetMeshOrPolyline(ID_OFFSET_MESH_OR_POLYLINE, &OnOffsetMeshOrPolyline,
                                                 &OnUpdateOffsetMeshOrPolyline);

}  // namespace
