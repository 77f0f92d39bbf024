/*
 * Decides whether the recycle bin is saved with the document. AskSaveTrash answers from the
 * preference when that is 1 or 2 and opens the dialog otherwise; Answer then stores the chosen
 * option and the reply.
 */
#include "app/shell/DlgSaveTrash.h"

#include "platform/ui/VtnDataExchange.h"
#include "scene/document/Preference.h"

DlgSaveTrash::DlgSaveTrash() : VtnDialog(IDD, "Save recycle bin")
{
    // A stored value outside 0 to 2 selects "always ask".
    choice = PrefGlobal.m_SaveTrash >= 0 && PrefGlobal.m_SaveTrash <= 2 ? PrefGlobal.m_SaveTrash : 0;
    AddLabel(1001, "Do you want to save the recycle bin with the document?");
    AddRadio(IDC_CHOICE, "Always ask if the recycle bin must be saved", VtnStyleGroup);
    AddRadio(IDC_CHOICE + 1,
             "NEVER ask and NEVER SAVE the recycle bin; I will modify settings to change this option.");
    AddRadio(IDC_CHOICE + 2,
             "NEVER ask but ALWAYS save the recycle bin; I will modify settings to change this option.");
    AddButton(IDC_YES, "Yes", VtnStyleDefault);
    AddButton(IDC_NO, "No", VtnStyleSameRow);
    OnClicked(IDC_YES, [this] { Answer(true); });
    OnClicked(IDC_NO, [this] { Answer(false); });
}

void DlgSaveTrash::DoDataExchange(VtnDataExchange& dx)
{
    dx.Radio(IDC_CHOICE, choice);
}

void DlgSaveTrash::Answer(bool yes)
{
    if (!UpdateData(true))
        return;
    // Stored for Yes and No alike, so either button can end later questions.
    PrefGlobal.m_SaveTrash = choice;
    // Option 2 saves even with No. Option 1 with Yes saves this once, and later calls return false
    // without asking.
    answer = (yes || choice == 2) ? 1 : 0;
    EndDialog(yes ? IDC_YES : IDC_NO);
}

bool DlgSaveTrash::AskSaveTrash()
{
    if (PrefGlobal.m_SaveTrash == 1)
        return false;
    if (PrefGlobal.m_SaveTrash == 2)
        return true;
    DlgSaveTrash dialog;
    dialog.DoModal();
    // The reply is read from the member, as the button id alone would miss option 2 with No.
    return dialog.answer != 0;
}
