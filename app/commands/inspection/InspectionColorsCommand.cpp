/*
 * Finds the single component with a colour scale, switches it to the inspection representation and
 * opens the colours dialog on that scale. The look-up takes the selection first and walks the
 * group tree only when no selected component has a scale; Run does nothing when it yields null.
 */
#include "app/commands/inspection/InspectionColorsCommand.h"

#include <deque>
#include <memory>

#include "app/commands/inspection/DlgInspection.h"
#include "app/shell/CommandTable.h"
#include "app/shell/WndChild.h"
#include "platform/ui/VtnCmdUI.h"
#include "scene/document/DAspect.h"
#include "scene/document/DComp.h"
#include "scene/document/DCompTree.h"
#include "scene/document/DGroup.h"
#include "scene/document/UndoScope.h"

DComp* InspectionColorsCommand::GetInspectedComp(DCompTree& doc, VtnCmdUI* ui)
{
    DComp* found = nullptr;
    for (unsigned long i = 0; i < doc.m_Sel.m_Count; ++i) {
        DComp* comp = doc.m_Sel.GetAt(i);
        if (!comp || !comp->m_ColorScale)
            continue;
        if (found)
            return nullptr;
        found = comp;
    }
    if (found)
        return found;
    // Breadth-first, with one count of 100 shared by all groups; null children and subgroups count
    // too. If the root has 60 children, one of them a group of 70, only the first 40 of that group
    // are examined. Hidden groups and the trash are not entered, so their contents are neither
    // found nor counted.
    std::deque<DGroup*> queue{doc.m_Root};
    int examined = 0;
    bool several = false;
    while (!queue.empty() && examined < 100 && !several) {
        DGroup* group = queue.front();
        queue.pop_front();
        for (unsigned long i = 0; group && i < group->m_Children.m_Count && examined < 100; ++i, ++examined) {
            DComp* child = group->m_Children.GetAt(i);
            if (!child)
                continue;
            if (auto* sub = dynamic_cast<DGroup*>(child)) {
                if (sub != doc.m_GroupTrash && sub->IsVisible(nullptr))
                    queue.push_back(sub);
                continue;
            }
            if (child->m_ColorScale && child->IsVisible(nullptr)) {
                if (found) {
                    several = true;
                    break;
                }
                found = child;
            }
        }
    }
    if (several)
        return nullptr;
    // Several matches have returned above with ui left as it was; only a search without any match
    // disables it.
    if (!found && ui)
        ui->Enable(false);
    return found;
}

DlgInspection* InspectionColorsCommand::Run(WndChild* frame, DCompTree& doc)
{
    DComp* comp = GetInspectedComp(doc, nullptr);
    if (!comp)
        return nullptr;
    DlgInspection* dialog = nullptr;
    {
        UndoScope step(doc);
        // Recorded before the shading changes, so that the undo step holds the earlier aspect.
        doc.CompAspectUndo(comp);
        comp->SetShadingType(REPR_INSPECTION);
        comp->SetVisible(false, nullptr);
        auto made = std::make_unique<DlgInspection>(frame, doc);
        made->SetGradient(comp->m_ColorScale);
        made->ShowModeless();
        made->SetWindowText(comp->GetName().ToUtf8());
        made->DeleteOnClose();
        dialog = made.release();
        step.Close();
    }
    doc.Invalidate(0);
    return dialog;
}

namespace {

void OnInspectionColors(WndChild& child) { InspectionColorsCommand::Run(&child, *child.GetTree()); }

// No update handler is given here; Run itself copes with there being no component.
const CommandRegistration s_InspectionColors(InspectionColorsCommand::ID, &OnInspectionColors);

}  // namespace
