/*
 * Offers the interface languages as one radio group, starting from the language in the
 * preferences; storing a new choice is left to the caller.
 */
#include "app/shell/DlgLanguage.h"

#include "platform/ui/VtnDataExchange.h"
#include "scene/document/Preference.h"

DlgLanguage::DlgLanguage() : VtnDialog(IDD, "Language")
{
    m_Selected = m_AtOpening = PrefGlobal.m_Language;
    AddGroupBox(1000, "Which language ?");
    AddRadio(IDC_ENGLISH, "English", 0, 1000);
    // The literal is split because the hex escape would otherwise take in the following "a" as
    // another digit.
    AddRadio(1596, "French - Fran\xC3\xA7" "ais", 0, 1000);
    AddRadio(1644, "Portuguese - Portugues", 0, 1000);
    AddRadio(1643, "Japanese", 0, 1000);
    AddRadio(1597, "German - Deutch", 0, 1000);
    AddRadio(1598, "Hungarian", 0, 1000);
    AddButton(IDOK, "OK");
    AddButton(IDCANCEL, "Cancel");
}

void DlgLanguage::DoDataExchange(VtnDataExchange& dx) { dx.Radio(IDC_ENGLISH, m_Selected); }
