/*
 * Edits one name in a box whose OK and Cancel buttons are hidden but still present to serve the
 * keys.
 */
#include "app/shell/DlgRename.h"

#include "platform/ui/VtnDataExchange.h"

DlgRename::DlgRename() : VtnDialog(IDD, "Rename")
{
    AddEdit(IDC_NAME, VtnStyleGrow).Size(200);
    // Enter and Escape end the box; no buttons show.
    AddButton(IDOK, "OK", VtnStyleDefault | VtnStyleHidden);
    AddButton(IDCANCEL, "Cancel", VtnStyleHidden | VtnStyleSameRow);
    // The name follows each change of the edit, so its value alone does not tell whether the box
    // was confirmed.
    OnChanged(IDC_NAME, [this] { name = GetItemText(IDC_NAME); });
}

void DlgRename::DoDataExchange(VtnDataExchange& dx)
{
    dx.Text(IDC_NAME, name);
}
