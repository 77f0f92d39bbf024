/*
 * Shows a prompt with a Cancel button and turns both OnCancel and StopCommand into the end of the
 * pick loop, without closing the window itself.
 */
#include "app/commands/construction/DlgGetEntity.h"

#include <utility>

#include "platform/ui/VtnUiIds.h"
#include "scene/document/DCompTree.h"
#include "scene/document/VtnPickService.h"

DlgGetEntity::DlgGetEntity(DCompTree& doc, std::string caption, std::string prompt)
    : CmdModelessDialog(IDD, std::move(caption), &doc), m_Prompt(std::move(prompt))
{
    AddLabel(IDC_PROMPT, m_Prompt);
    AddButton(IDCANCEL, "Cancel");
}

DlgGetEntity::~DlgGetEntity() { EndInDestructor(); }

bool DlgGetEntity::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    SetItemText(IDC_PROMPT, m_Prompt);
    return true;
}

void DlgGetEntity::EndPicking()
{
    // The service pointer is shared by all documents and may be null, in which case cancelling
    // does nothing.
    if (DCompTree::s_PickService)
        DCompTree::s_PickService->EndLoop(1);
}

void DlgGetEntity::OnCancel() { EndPicking(); }

void DlgGetEntity::StopCommand() { EndPicking(); }
