#pragma once
// DlgAspectGeneral: the General page of the aspect dialog: the background of
// the views (one colour, a vertical or oblique graduation, or a picture),
// the colour of selected components and the scene's character height.
// Background changes show at once in every view of the document.
#include <functional>
#include <string>

#include "app/commands/edit/DlgAspectTab.h"
#include "scene/annotation/ColorButtonA.h"

class DlgAspectGeneral : public DlgAspectTab {
public:
    enum : int {
        IDD = 421,
        IDC_SELECTION_COLOR = 1338,
        IDC_BACK1 = 1339,
        IDC_BACK2 = 1337,
        IDC_SINGLE = 1593,
        IDC_VERTICAL = 1594,
        IDC_OBLIQUE = 1596,
        IDC_TEXTURE = 1595,
        IDC_TEXTURE_FILE = 1708,
        IDC_HEIGHT_FONT = 1221,
        IDC_REVERSE = 1090,
        IDC_BROWSE = 1340,
        IDC_CHANGE_INTERFACE = 1091,
        IDS_BMP_FILTER = 685,
        IDS_OPEN_TEXTURE = 686
    };

    explicit DlgAspectGeneral(DlgAspect* owner);

    void SetFromPreference(const Preference& preference) override;
    void StorePreferences(Preference& preference) override;
    void DoDataExchange(VtnDataExchange& dx) override;

    // Gives the views the background of the page.
    void ApplyBackground();
    // The background picture shown by the current view; called with the
    // previous name when the dialog reverts after a "Browse".
    std::function<void(const std::string& file)> m_LoadBackgroundPicture;
    // "Change Interface": the interface-choice dialog in its live mode.
    std::function<void()> m_ChangeInterface;

    ColorButtonA m_SelectionColor, m_Back1, m_Back2;
    int m_BackType = 1;
    std::string m_TextureFile;
    int m_HeightFont = 14;
    // The picture the views showed when the page opened, and whether
    // "Browse" replaced it.
    std::string m_PictureAtOpening;
    bool m_PictureChanged = false;

protected:
    bool OnInitDialog() override;

private:
    void OnType(int type);
    void Reverse();
    void Browse();
};
