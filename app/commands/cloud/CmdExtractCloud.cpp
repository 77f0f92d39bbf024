// The extract cloud command: meshes, polylines, points and clouds of the
// selection turned into one new cloud.
#include "app/commands/cloud/CloudFromSelection.h"
#include "app/commands/cloud/DlgConvertToCloud.h"
#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "platform/ui/VtnCmdUI.h"
#include "platform/ui/VtnUiIds.h"
#include "scene/components/DCloud.h"
#include "scene/components/DPoint.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"

namespace {

enum : int { ID_COMMAND = 32792 };

void OnExtractCloud(WndChild& child)
{
    // The refusal and failure results need no handling here, because Convert has already told the
    // user what there is to tell.
    CloudFromSelection::Convert(*child.GetTree(), CloudFromSelection::Text(CloudFromSelection::IdsExtract),
                                [](DlgConvertToCloud& dialog) { return dialog.DoModal() == IDOK; });
    child.InvalidateAll();
}

// One component that is not a group, cloud or point is enough, and clouds may accompany it. A mesh
// with a cloud enables the command; a cloud with a point does not, which is the case the merge
// command accepts.
void OnUpdateExtractCloud(WndChild& child, VtnCmdUI& ui)
{
    const DCompTree& doc = *child.GetTree();
    bool enable = false;
    for (unsigned long i = 0; i < doc.m_SelComp.m_Count; ++i) {
        DComp* c = doc.m_SelComp.GetAt(i);
        if (!dynamic_cast<DGroup*>(c) && !dynamic_cast<DCloud*>(c) && !dynamic_cast<DPoint*>(c))
            enable = true;
    }
    ui.Enable(enable);
}

const CommandRegistration s_ExtractCloud(ID_COMMAND, &OnExtractCloud, &OnUpdateExtractCloud);

}  // namespace
