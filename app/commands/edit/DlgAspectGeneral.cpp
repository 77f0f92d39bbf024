/*
 * Edits the look of the scene views and applies background changes while the dialog is open. Each
 * type change passes through OnType, which updates the member, the document and the visible
 * controls before the views get their colours. Colour changes and Reverse go through
 * ApplyBackground, while a picture goes through the m_LoadBackgroundPicture callback.
 * StorePreferences gathers the result, taking the background colours from the document rather than
 * from the buttons.
 */
#include "app/commands/edit/DlgAspectGeneral.h"

#include "app/commands/edit/DlgAspect.h"
#include "app/shell/DlgInterfaceChoice.h"
#include "app/shell/SceneView.h"
#include "platform/ui/VtnDataExchange.h"
#include "platform/ui/VtnFileDialog.h"
#include "platform/ui/VtnResources.h"
#include "scene/document/DCompTree.h"
#include "scene/document/OpenGLScene.h"
#include "scene/document/Preference.h"

namespace {
constexpr unsigned kFileMustExist = 0x1000;  // OFN_FILEMUSTEXIST
constexpr unsigned kHideReadOnly = 0x4;      // OFN_HIDEREADONLY
}

DlgAspectGeneral::DlgAspectGeneral(DlgAspect* owner) : DlgAspectTab(IDD, "General", owner)
{
    AddGroupBox(1000, "Background properties");
    // The radios are added in the order of the background type numbers: 0 single colour, 1
    // vertical, 2 oblique, 3 picture. The click handlers below pass these same numbers to OnType.
    AddRadio(IDC_SINGLE, "Single color", VtnStyleGroup, 1000);
    AddRadio(IDC_VERTICAL, "Vertical graduation", VtnStyleSameRow, 1000);
    AddRadio(IDC_OBLIQUE, "Oblique graduation", 0, 1000);
    AddRadio(IDC_TEXTURE, "Texture", VtnStyleSameRow, 1000);
    AddButton(IDC_BACK1, "Color 1", 0, 1000);
    AddButton(IDC_BACK2, "Color 2", VtnStyleSameRow, 1000);
    AddButton(IDC_REVERSE, "Reverse", VtnStyleSameRow, 1000);
    AddEdit(IDC_TEXTURE_FILE, VtnStyleReadOnly | VtnStyleHidden | VtnStyleGrow, 1000).Size(200);
    AddButton(IDC_BROWSE, "Browse", VtnStyleSameRow | VtnStyleHidden, 1000);
    AddGroupBox(1001, "Selection properties");
    AddButton(IDC_SELECTION_COLOR, "Selection color", 0, 1001);
    AddGroupBox(1002, "Font properties");
    AddLabel(20001, "Character height inside the graphic scene:", 0, 1002);
    AddEdit(IDC_HEIGHT_FONT, VtnStyleSameRow, 1002).Size(60);
    AddGroupBox(1003, "Interface");
    AddButton(IDC_CHANGE_INTERFACE, "Change Interface", 0, 1003);
    OnClicked(IDC_SINGLE, [this] { OnType(0); });
    OnClicked(IDC_VERTICAL, [this] { OnType(1); });
    OnClicked(IDC_OBLIQUE, [this] { OnType(2); });
    OnClicked(IDC_TEXTURE, [this] { OnType(3); });
    OnClicked(IDC_REVERSE, [this] { Reverse(); });
    OnClicked(IDC_BROWSE, [this] { Browse(); });
    // The picture goes to the document through its current view.
    m_LoadBackgroundPicture = [this](const std::string& file) {
        // Does nothing when there is no document or its current scene is not a SceneView.
        DCompTree* doc = m_Owner->Document();
        if (auto* view = doc ? dynamic_cast<SceneView*>(doc->m_CurScene) : nullptr)
            view->SetBackgroundTexture(VtnString::FromUtf8(file.c_str()));
    };
    OnClicked(IDC_CHANGE_INTERFACE, [this] {
        // Tested at the click, so the callback can be set after construction; without one, the
        // choice dialog is run modally here.
        if (m_ChangeInterface) {
            m_ChangeInterface();
        } else {
            DlgInterfaceChoice choice(1, 0);
            choice.DoModal();
        }
    });
}

bool DlgAspectGeneral::OnInitDialog()
{
    DlgAspectTab::OnInitDialog();
    // The three buttons share this handler, so picking a selection colour also reapplies the
    // background, which leaves the background colours as they were.
    auto notify = [this](int message, unsigned long, int) {
        if (message == ColorButtonA::WMU_COLOR_SET)
            ApplyBackground();
    };
    m_SelectionColor.SubclassDlgItem(IDC_SELECTION_COLOR, *this, notify);
    m_Back1.SubclassDlgItem(IDC_BACK1, *this, notify);
    m_Back2.SubclassDlgItem(IDC_BACK2, *this, notify);
    // Taken before any Browse can replace the picture, so the earlier name is still known when the
    // dialog reverts.
    m_PictureAtOpening = PrefGlobal.m_TextureFilename.ToUtf8();
    SetFromPreference(PrefGlobal);
    return true;
}

void DlgAspectGeneral::SetFromPreference(const Preference& p)
{
    m_Back1.SetColor(p.m_ColorBackground);
    m_Back2.SetColor(p.m_ColorBackground2);
    m_SelectionColor.SetColor(p.m_ColorSelectedEntity);
    m_HeightFont = p.m_HeightFont;
    const std::string texture = p.m_TextureFilename.ToUtf8();
    // An empty name in the preferences leaves the page's current file name in place.
    if (!texture.empty())
        m_TextureFile = texture;
    m_BackType = p.m_BackgroundType;
    if (DCompTree* doc = m_Owner->Document())
        doc->m_BackType = m_BackType;
    UpdateData(false);
    // Types 0, 2 and 3 pass through and any other value becomes 1, so a stored 7 opens as a
    // vertical graduation. OnType comes last because it uses the button colours set above and
    // corrects both m_BackType and the document's copy.
    OnType(m_BackType == 0 || m_BackType == 2 || m_BackType == 3 ? m_BackType : 1);
}

void DlgAspectGeneral::DoDataExchange(VtnDataExchange& dx)
{
    dx.Radio(IDC_SINGLE, m_BackType);
    dx.Text(IDC_TEXTURE_FILE, m_TextureFile);
    dx.Text(IDC_HEIGHT_FONT, m_HeightFont);
}

// Without a document the stored background colours are left unchanged.
void DlgAspectGeneral::StorePreferences(Preference& p)
{
    p.m_BackgroundType = m_BackType;
    if (DCompTree* doc = m_Owner->Document()) {
        p.m_ColorBackground = uint32_t(doc->m_BackColor1);
        p.m_ColorBackground2 = uint32_t(doc->m_BackColor2);
    }
    p.m_TextureFilename = VtnString::FromUtf8(m_TextureFile.c_str());
    p.m_ColorSelectedEntity = uint32_t(m_SelectionColor.GetColor());
    // Rebuilding the text font of every scene is done just when the height differs from the stored
    // one.
    if (p.m_HeightFont != m_HeightFont) {
        p.m_HeightFont = m_HeightFont;
        if (DCompTree* doc = m_Owner->Document()) {
            for (unsigned long i = 0; i < doc->m_Scenes.m_Count; ++i)
                doc->m_Scenes[i]->RebuildTextFont(256);
            doc->Invalidate(0);
        }
    }
}

// Type 3 has no colours to hand over, so a redraw is enough. Types 0 to 2 send both button colours
// to every scene of the document, and any other type does nothing.
void DlgAspectGeneral::ApplyBackground()
{
    DCompTree* doc = m_Owner->Document();
    if (!doc)
        return;
    if (m_BackType == 3) {
        doc->Invalidate(0);
    } else if (m_BackType >= 0 && m_BackType <= 2) {
        for (unsigned long i = 0; i < doc->m_Scenes.m_Count; ++i)
            doc->m_Scenes[i]->SetBackgroundColors(m_Back1.GetColor(), m_Back2.GetColor());
    }
}

// Type 3 swaps the colour buttons and Reverse for the file name and Browse; the other types swap
// them back. The document's type is set before the scenes get their colours. Type 0 sends the
// first colour alone, the rest go on to ApplyBackground. Without a document just the page changes.
void DlgAspectGeneral::OnType(int type)
{
    m_BackType = type;
    CheckRadioButton(IDC_SINGLE, IDC_TEXTURE, type == 0 ? IDC_SINGLE : type == 1 ? IDC_VERTICAL
                                                               : type == 2   ? IDC_OBLIQUE
                                                                             : IDC_TEXTURE);
    DCompTree* doc = m_Owner->Document();
    if (doc)
        doc->m_BackType = type;
    const bool picture = type == 3;
    for (int id : {IDC_BACK1, IDC_BACK2, IDC_REVERSE})
        ShowItem(id, !picture);
    ShowItem(IDC_BROWSE, picture);
    ShowItem(IDC_TEXTURE_FILE, picture);
    if (type == 0) {
        if (doc)
            for (unsigned long i = 0; i < doc->m_Scenes.m_Count; ++i)
                doc->m_Scenes[i]->SetBackgroundColor(m_Back1.GetColor());
    } else {
        ApplyBackground();
    }
}

void DlgAspectGeneral::Reverse()
{
    // Kept aside because the next line overwrites the first button's colour.
    const unsigned long first = m_Back1.GetColor();
    m_Back1.SetColor(m_Back2.GetColor());
    m_Back2.SetColor(first);
    ApplyBackground();
}

// Cancelling, or a result with no path, returns before anything is changed. Otherwise the first
// path becomes the page's file, is shown and loaded, and m_PictureChanged records that the views
// no longer show the opening picture.
void DlgAspectGeneral::Browse()
{
    VtnFileDialog dialog(true, {}, m_TextureFile, kFileMustExist | kHideReadOnly,
                         VtnResources::LoadString(IDS_BMP_FILTER));
    dialog.SetTitle(VtnResources::LoadString(IDS_OPEN_TEXTURE));
    if (dialog.DoModal() != IDOK || dialog.Request().paths.empty())
        return;
    m_TextureFile = dialog.Request().paths.front();
    SetItemText(IDC_TEXTURE_FILE, m_TextureFile);
    if (m_LoadBackgroundPicture)
        m_LoadBackgroundPicture(m_TextureFile);
    m_PictureChanged = true;
    if (DCompTree* doc = m_Owner->Document())
        doc->Invalidate(0);
}
