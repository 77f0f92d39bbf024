#pragma once
// DlgLabelStyle: the "Style" page of the label tools. It sets how every
// label of the document is drawn: the label type, whether a label may take
// a smaller form rather than overlap another, the background (none, the
// scene's colour, or a colour of its own with a transparency), and the
// text and background colours of the active view's background class.
// Every change acts at once on the preferences and the view; the host
// dialog puts the previous style back unless it ends with OK.
#include <string>

#include "platform/ui/VtnDialog.h"
#include "scene/annotation/ColorButtonA.h"

class DlgLabelTab;
class OpenGLScene;

class DlgLabelStyle : public VtnDialog {
public:
    enum : int {
        IDD = 196,
        IDC_LABEL_TYPE = 1246,
        IDC_LABEL_COLOR = 1247,
        IDC_SMALLER = 1248,
        IDC_TRANSPARENCY = 1258,
        IDC_TRANSPARENCY_LABEL = 1259,
        IDC_NO_BACK = 1266,
        IDC_OVERLAP = 1267,
        IDC_SCENE_BACK = 1268,
        IDC_SPECIAL_BACK = 1269,
        IDC_BACK_COLOR = 1270
    };
    enum : int { TypeCount = 5 };

    explicit DlgLabelStyle(DlgLabelTab* owner);

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;

    void OnLabelType();
    void OnOverlap();
    void OnBackRule();
    // A colour button's colour (message 2028); other ids are ignored.
    void OnColor(unsigned long colour, int id);
    void OnTransparency();
    // Shows the transparency and the background colour by the rule.
    void ShowBackControls();

    int m_LabelType;
    int m_Overlap;       // 0 a smaller label when needed, 1 overlap allowed
    int m_BackRule;      // 0 none, 1 the scene's colour, 2 its own colour
    int m_Transparency = 128;
    ColorButtonA m_BackColor;
    ColorButtonA m_LabelColor;

private:
    OpenGLScene* View() const;
    void Repaint() const;

    DlgLabelTab* m_Owner;
};
