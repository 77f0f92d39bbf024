// The deviation error refine command: the dialog on the one selected mesh
// and the selected point data.
#include "app/commands/mesh/Dlg3DCordal.h"
#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "platform/ui/VtnCmdUI.h"
#include "scene/document/DCompTree.h"

namespace {

enum : int { ID_DEVIATION_ERROR_REFINE = 32802 };

void OnDeviationErrorRefine(WndChild& child)
{
    // Start returns null when the selection does not fit or has no points, and nothing opens then.
    // Otherwise the dialog must outlive this call: it is set to delete itself on closing, then
    // release keeps the local pointer from destroying it here.
    if (auto dialog = Dlg3DCordal::Start(*child.GetTree(), nullptr, false, nullptr)) {
        dialog->DeleteOnClose();
        dialog.release();
    }
}

void OnUpdateDeviationErrorRefine(WndChild& child, VtnCmdUI& ui)
{
    const DCompTree& doc = *child.GetTree();
    const bool points = doc.m_SelCloud.m_Count > 0 || doc.m_SelMultiLine.m_Count > 0 ||
                        doc.m_SelSetMultiLine.m_Count > 0 || doc.m_SelPoint.m_Count > 0;
    // One mesh without points, or two meshes with a cloud, leave the command disabled.
    ui.Enable(doc.m_SelPoly.m_Count == 1 && points);
}

const CommandRegistration s_DeviationErrorRefine(ID_DEVIATION_ERROR_REFINE, &OnDeviationErrorRefine,
                                                 &OnUpdateDeviationErrorRefine);

}  // namespace
