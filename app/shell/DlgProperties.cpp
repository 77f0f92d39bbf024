/*
 * Shows a text report either modally or as a modeless window that owns itself. The modal flag
 * selects the way out: a modal run is ended and its object left to the caller, while a modeless
 * window is destroyed and OnWindowDestroyed then deletes the object.
 */
#include "app/shell/DlgProperties.h"

#include "app/shell/WndChild.h"
#include "core/runtime/VtnString.h"

DlgProperties::DlgProperties(WndChild* owner)
    : VtnDialog(IDD, "Properties"), CmdNonMod(owner ? owner->GetTree() : nullptr)
{
    AddEdit(IDC_TEXT, VtnStyleMultiLine | VtnStyleReadOnly).Size(420, 260);
    AddButton(IDCANCEL, "&Close", VtnStyleDefault);
}

DlgProperties::~DlgProperties() = default;

int DlgProperties::DoModal()
{
    // Set before the window exists, because the closing handlers branch on it.
    modal = 1;
    return VtnDialog::DoModal();
}

bool DlgProperties::CreateModeless()
{
    modal = 0;
    return Create();
}

DlgProperties* DlgProperties::Open(WndChild& owner, const std::u16string& report)
{
    auto* dlg = new DlgProperties(&owner);
    dlg->text = report;
    // Without a window OnWindowDestroyed will not come to delete the object, so it is deleted
    // here.
    if (!dlg->CreateModeless()) {
        delete dlg;
        return nullptr;
    }
    return dlg;
}

bool DlgProperties::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    SetItemText(IDC_TEXT, VtnString(text.c_str()).ToUtf8());
    return true;
}

void DlgProperties::OnOK() { Close(); }

void DlgProperties::OnCancel() { Close(); }

void DlgProperties::Close()
{
    // In the modeless case the object is gone on return, so callers must not touch members
    // afterwards.
    if (modal)
        EndDialog(IDCANCEL);
    else
        DestroyWindow();  // deletes this
}

void DlgProperties::StopCommand()
{
    if (modal) {
        if (IsWindow())
            EndDialog(IDCANCEL);
        return;
    }
    // An object that never got its window, or has lost it, must delete itself directly.
    if (IsWindow())
        DestroyWindow();  // deletes this
    else
        delete this;
}

void DlgProperties::OnWindowDestroyed()
{
    if (!modal)
        delete this;
}
