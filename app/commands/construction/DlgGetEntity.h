#pragma once
// DlgGetEntity: the small prompt shown while an entity is picked in the
// views. It has no parent of its own: the main frame owns its window, so it
// stays above it. Cancel, the close box and the document's StopCommand end
// the picking as Escape does.
#include <string>

#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DCompTree;

class DlgGetEntity : public CmdModelessDialog {
public:
    enum : int { IDD = 349, IDC_PROMPT = 1106 };

    DlgGetEntity(DCompTree& doc, std::string caption, std::string prompt);
    ~DlgGetEntity() override;

    bool OnInitDialog() override;
    void OnCancel() override;
    void StopCommand() override;

    std::string m_Prompt;

private:
    void EndPicking();
};
