/*
 * Composes the texts of the about box in the constructor, the product line from the program's
 * version information and the library line from a resource string plus the library version;
 * DoDataExchange ties them to the read-only edits.
 */
#include "app/shell/DlgAbout.h"

#include "app/shell/VersionInfoMap.h"
#include "core/runtime/VtnLibraryVersion.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnResources.h"
#include "platform/ui/VtnUi.h"

DlgAbout::DlgAbout() : VtnDialog(IDD, "About 3DVortana Application")
{
    AddPicture(1000).Size(400, 120);
    AddEdit(IDC_PRODUCT, VtnStyleReadOnly).Size(400);
    AddEdit(IDC_LIBRARY, VtnStyleReadOnly).Size(400);
    AddEdit(IDC_EMPTY, VtnStyleReadOnly).Size(400);
    AddButton(IDOK, "OK", VtnStyleDefault);
    const VersionInfoMap& v = VersionInfoMap::Program();
    m_Product = v.Value("ProductName") + " " + v.Value("ProductVersion") + " - " + v.Value("PrivateBuild");
    m_Library = VtnResources::LoadString(537) + " " + VtnLibraryVersionText();
}

void DlgAbout::DoDataExchange(VtnDataExchange& dx)
{
    dx.Text(IDC_EMPTY, m_Empty);
    dx.Text(IDC_LIBRARY, m_Library);
    dx.Text(IDC_PRODUCT, m_Product);
}

// Calls neither EndDialog nor the base class, which is what keeps the box open after the message.
void DlgAbout::OnCancel() { VtnUi::MessageBox(367, MB_OK | MB_ICONERROR); }
