#include "app/shell/DlgInterfaceChoice.h"

#include "platform/ui/VtnDataExchange.h"

DlgInterfaceChoice::DlgInterfaceChoice(int mode, unsigned currentLook)
    : VtnDialog(IDD, "Choose your interface for 3DVortana Application"),
      m_Choice(mode == 0 || currentLook >= 215 ? 1 : 0),
      m_Mode(mode),
      m_CurrentLook(currentLook)
{
    AddGroupBox(1001, "Which interface do you want to use ?");
    AddRadio(IDC_CLASSICAL, "Classical interface", 0, 1001);
    AddRadio(IDC_MODERN, "Modern interface", 0, 1001);
    OnClicked(IDC_CLASSICAL, [this] { OnChoice(); });
    OnClicked(IDC_MODERN, [this] { OnChoice(); });
}

bool DlgInterfaceChoice::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    return true;
}

void DlgInterfaceChoice::DoDataExchange(VtnDataExchange& dx) { dx.Radio(IDC_CLASSICAL, m_Choice); }

void DlgInterfaceChoice::OnChoice()
{
    UpdateData(true);
    EndDialog(IDOK);
    if (m_Mode == 1) {
        const bool ribbonNow = m_CurrentLook >= 215;
        if ((m_Choice == 1) != ribbonNow && m_ApplyLook)
            m_ApplyLook(LookOf(m_Choice));
    }
}
