/*
 * Offers two pictured radio buttons and treats a click on either as the answer. Both clicks lead
 * to OnChoice, which reads the choice, ends the dialog and, in mode 1, may hand a new look to the
 * caller's callback.
 */
#include "app/shell/DlgInterfaceChoice.h"

#include "platform/imagekit/VtnImage.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnResources.h"

// Preselects modern in mode 0 or for a look of 215 and up; in mode 1, look 213 gives choice 0 and
// 216 gives 1.
DlgInterfaceChoice::DlgInterfaceChoice(int mode, unsigned currentLook)
    : VtnDialog(IDD, "Choose your interface for 3DVortana Application"),
      m_Choice(mode == 0 || currentLook >= 215 ? 1 : 0),
      m_Mode(mode),
      m_CurrentLook(currentLook)
{
    AddGroupBox(1001, "Which interface do you want to use ?");
    AddPicture(IDC_PICTURE_CLASSICAL, 0, 1001);
    AddPicture(IDC_PICTURE_MODERN, VtnStyleSameRow, 1001);
    // Each choice as wide as its picture, so that it stands under it.
    const auto picture = VtnResources::LoadBitmap(IDB_CLASSICAL);
    const int width = picture ? int(picture->GetWidth()) : -1;
    AddRadio(IDC_CLASSICAL, "Classical interface", VtnStyleGroup, 1001).Size(width);
    AddRadio(IDC_MODERN, "Modern interface", VtnStyleSameRow, 1001).Size(width);
    OnClicked(IDC_CLASSICAL, [this] { OnChoice(); });
    OnClicked(IDC_MODERN, [this] { OnChoice(); });
}

bool DlgInterfaceChoice::OnInitDialog()
{
    VtnDialog::OnInitDialog();
    SetBitmap(IDC_PICTURE_CLASSICAL, VtnResources::LoadBitmap(IDB_CLASSICAL));
    SetBitmap(IDC_PICTURE_MODERN, VtnResources::LoadBitmap(IDB_MODERN));
    return true;
}

void DlgInterfaceChoice::DoDataExchange(VtnDataExchange& dx) { dx.Radio(IDC_CLASSICAL, m_Choice); }

void DlgInterfaceChoice::OnChoice()
{
    // Must come first: the comparison below needs the clicked radio in m_Choice.
    UpdateData(true);
    EndDialog(IDOK);
    if (m_Mode == 1) {
        // Only a change of family calls back: with look 216, choice 1 does nothing and choice 0
        // passes 213. An empty callback is skipped.
        const bool ribbonNow = m_CurrentLook >= 215;
        if ((m_Choice == 1) != ribbonNow && m_ApplyLook)
            m_ApplyLook(LookOf(m_Choice));
    }
}
