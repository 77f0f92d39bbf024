#pragma once
// DlgPolyColor: the "Update colored mesh" command (modeless). The vertices
// of the one selected mesh take the colours of the nearest points of the
// selected colour clouds; a vertex that no point colours keeps its colour
// or takes the default one. Preview shows a coloured copy in place of the
// mesh with the clouds hidden; OK puts the copy in the mesh's place (the
// mesh to the recycle bin, the clouds hidden), one undo step.
#include <vector>

#include "scene/annotation/CmdModelessDialog.h"
#include "scene/annotation/ColorButtonA.h"

class DCloud;
class DCompTree;
class DPolyhedron;
class GCloud;

class DlgPolyColor : public CmdModelessDialog {
public:
    enum : int {
        IDD = 260,
        IDC_DIST = 1529,
        IDC_KEEP_COLOR = 1567,
        IDC_DIST_TYPE_SIZE = 1568,
        IDC_DEFAULT_COLOR = 1569,
        IDC_ALWAYS_DEFAULT = 1570,
        IDC_DIST_TYPE_VALUE = 1571,
        IDC_PREVIEW = 1066,
        IDC_GROUP_DIST = 3001,
        IDC_GROUP_COLOR = 3002
    };
    static constexpr unsigned long kDefaultColor = 0x628F9Bul;

    // Whether the selection fits: exactly one mesh and a colour cloud.
    static bool Fits(const DCompTree& doc);
    // The command: null (nothing opened) when the selection does not fit;
    // otherwise the dialog, shown, deleting itself when its window goes.
    static DlgPolyColor* Start(DCompTree& doc);

    explicit DlgPolyColor(DCompTree& doc);
    ~DlgPolyColor() override;

    // Takes the selection; false when it does not fit.
    bool TakeSelection();

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    void OnPreview();
    void RemovePreview();

    DPolyhedron* Mesh() const { return m_Mesh; }
    DPolyhedron* Preview() const { return m_Preview; }
    const std::vector<DCloud*>& Clouds() const { return m_CloudComps; }
    ColorButtonA& DefaultColorButton() { return m_DefaultColorButton; }

    int m_DistType = 0;
    float m_Dist = 0.0f;
    int m_UseDefCol = 0;

private:
    void DeclareControls();
    void OnDistType();
    void SaveSettings();
    void OnStop() override { RemovePreview(); }

    DCompTree& m_Doc;
    std::vector<GCloud*> m_Clouds;
    std::vector<DCloud*> m_CloudComps;
    std::vector<bool> m_CloudVisible;
    DPolyhedron* m_Mesh = nullptr;
    bool m_MeshVisible = false;
    DPolyhedron* m_Preview = nullptr;
    ColorButtonA m_DefaultColorButton;
};
