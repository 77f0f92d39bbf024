// The merge clouds command: the selected clouds and points merged into one
// new cloud.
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

enum : int { ID_COMMAND = 33091 };

void OnMergeClouds(WndChild& child)
{
    // Shares Convert with the extract command; the title is the one difference in the call.
    CloudFromSelection::Convert(*child.GetTree(), CloudFromSelection::Text(CloudFromSelection::IdsMerge),
                                [](DlgConvertToCloud& dialog) { return dialog.DoModal() == IDOK; });
    child.InvalidateAll();
}

// Here all components except groups must be clouds or points, so one mesh among ten clouds
// disables the command.
void OnUpdateMergeClouds(WndChild& child, VtnCmdUI& ui)
{
    const DCompTree& doc = *child.GetTree();
    bool enable = false;
    unsigned long n = 0;
    enable = true;
    for (unsigned long i = 0; i < doc.m_SelComp.m_Count; ++i) {
        DComp* c = doc.m_SelComp.GetAt(i);
        if (dynamic_cast<DGroup*>(c))
            continue;
        // Groups are passed over before counting. Without the count, an empty selection or one
        // made of groups alone would leave the flag true.
        ++n;
        if (!dynamic_cast<DCloud*>(c) && !dynamic_cast<DPoint*>(c))
            enable = false;
    }
    enable = enable && n > 0;
    ui.Enable(enable);
}

const CommandRegistration s_MergeClouds(ID_COMMAND, &OnMergeClouds, &OnUpdateMergeClouds);

}  // namespace
