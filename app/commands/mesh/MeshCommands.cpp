// The mesh menu's commands, handed to the shell's command table when the
// program starts.
#include "app/commands/mesh/CompoundMesh.h"
#include "app/commands/mesh/Dlg2DMeshCreation.h"
#include "app/commands/mesh/DlgBridge.h"
#include "app/commands/mesh/DlgContourMesh.h"
#include "app/commands/mesh/DlgCubature.h"
#include "app/commands/mesh/DlgReducePolyhedron.h"
#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "platform/ui/VtnCmdUI.h"
#include "scene/document/DCompTree.h"

namespace {

// Each id ties a menu entry to its CommandRegistration below, so a value changed here must be
// changed wherever the menu uses it.
enum : int {
    ID_REDUCE_POLYHEDRON = 32812,
    ID_CONSTRAINT_MESHING = 32807,
    ID_2D_MESH_CREATION = 32826,
    ID_VOLUME_CUBATURE = 32951,
    ID_BRIDGE = 33015,
    ID_GROUP_IN_COMPOUND = 32914
};

void OnReducePolyhedron(WndChild& child)
{
    DlgReducePolyhedron dialog(*child.GetTree());
    // The selection is collected before the modal loop starts, so the dialog opens with its meshes
    // already known.
    dialog.CollectSelection();
    dialog.DoModal();
    child.InvalidateAll();
}

void OnUpdateReducePolyhedron(WndChild& child, VtnCmdUI& ui)
{
    ui.Enable(child.GetTree()->m_SelPoly.m_Count > 0);
}

const CommandRegistration s_ReducePolyhedron(ID_REDUCE_POLYHEDRON, &OnReducePolyhedron, &OnUpdateReducePolyhedron);

void OnConstraintMeshing(WndChild& child)
{
    // The dialog outlives this function. Start hands over ownership, or null when there is no
    // dialog to keep; DeleteOnClose is set before release, because after release nothing here
    // would free it.
    if (auto dialog = DlgContourMesh::Start(*child.GetTree(), nullptr, nullptr, nullptr)) {
        dialog->DeleteOnClose();
        dialog.release();
    }
}

void OnUpdateConstraintMeshing(WndChild& child, VtnCmdUI& ui)
{
    const DCompTree& doc = *child.GetTree();
    const bool lines = doc.m_SelMultiLine.m_Count > 0 || doc.m_SelSetMultiLine.m_Count > 0;
    // Two cases enable the command: lines with at most one mesh, or exactly one mesh with a cloud.
    // One mesh and one cloud pass without a line; two meshes with a line do not, nor does a cloud
    // alone.
    ui.Enable((doc.m_SelPoly.m_Count <= 1 && lines) || (doc.m_SelPoly.m_Count == 1 && doc.m_SelCloud.m_Count > 0));
}

const CommandRegistration s_ConstraintMeshing(ID_CONSTRAINT_MESHING, &OnConstraintMeshing,
                                              &OnUpdateConstraintMeshing);

void On2DMeshCreation(WndChild& child)
{
    Dlg2DMeshCreation::Command(*child.GetTree());
    child.InvalidateAll();
}

void OnUpdate2DMeshCreation(WndChild& child, VtnCmdUI& ui)
{
    const DCompTree& doc = *child.GetTree();
    // One selected item of one of these four kinds is enough; selected meshes play no part in the
    // test.
    ui.Enable(doc.m_SelCloud.m_Count > 0 || doc.m_SelMultiLine.m_Count > 0 || doc.m_SelSetMultiLine.m_Count > 0 ||
              doc.m_SelPoint.m_Count > 0);
}

const CommandRegistration s_2DMeshCreation(ID_2D_MESH_CREATION, &On2DMeshCreation, &OnUpdate2DMeshCreation);

void OnVolumeCubature(WndChild& child)
{
    // The same handover as for constraint meshing: the dialog deletes itself on closing, and a
    // null result leaves nothing to release.
    if (auto dialog = DlgCubature::Command(*child.GetTree())) {
        dialog->DeleteOnClose();
        dialog.release();
    }
}

void OnUpdateVolumeCubature(WndChild& child, VtnCmdUI& ui) { ui.Enable(child.GetTree()->m_SelPoly.m_Count > 0); }

const CommandRegistration s_VolumeCubature(ID_VOLUME_CUBATURE, &OnVolumeCubature, &OnUpdateVolumeCubature);

}  // namespace

namespace {

void OnBridge(WndChild& child)
{
    if (auto dialog = DlgBridge::Start(*child.GetTree())) {
        dialog->DeleteOnClose();
        dialog.release();
    }
    // The views are redrawn whether or not a dialog came up.
    child.InvalidateAll();
}

// Registered without an update handler, so no selection test is given here; DlgBridge::Start has
// to cope with whatever is selected.
const CommandRegistration s_Bridge(ID_BRIDGE, &OnBridge);

}  // namespace

namespace {

void OnGroupInCompound(WndChild& child)
{
    CompoundMesh::Group(*child.GetTree());
    child.InvalidateAll();
}

// The enabling rule sits beside the grouping code in CompoundMesh, so the two can change together.
void OnUpdateGroupInCompound(WndChild& child, VtnCmdUI& ui) { ui.Enable(CompoundMesh::Enabled(*child.GetTree())); }

const CommandRegistration s_GroupInCompound(ID_GROUP_IN_COMPOUND, &OnGroupInCompound, &OnUpdateGroupInCompound);

}  // namespace
