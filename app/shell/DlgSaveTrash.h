#pragma once
// DlgSaveTrash: whether the recycle bin is saved with the document, and
// whether to ask again. AskSaveTrash is the save's question: the stored
// answer when there is one ("PREF_SaveTrash" 1 never, 2 always), else the
// dialog's.
#include "platform/ui/VtnDialog.h"

class DlgSaveTrash : public VtnDialog {
public:
    enum : int { IDD = 309, IDC_CHOICE = 1620, IDC_YES = 1619, IDC_NO = 1530 };

    DlgSaveTrash();
    void DoDataExchange(VtnDataExchange& dx) override;

    // True when the recycle bin is to be saved.
    static bool AskSaveTrash();

    int choice;
    int answer = -1;

private:
    void Answer(bool yes);
};
