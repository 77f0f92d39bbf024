#pragma once
// DlgContourView: the external contour and silhouette command (modeless, no
// preview). For a viewing direction, OK computes the silhouette contours of
// the selected meshes (optionally with a draft angle) and the external
// envelope of the selected polylines and polyline sets, stores them as one
// component, hides the sources that gave contours, all one undo step, and
// reports per mesh.
#include <memory>
#include <string>

#include "core/runtime/TableSimple.h"
#include "platform/ui/VtnDialog.h"
#include "scene/annotation/CmdModelessDialog.h"

class DComp;
class DCompTree;
class DMultiLine;
class DPolyhedron;
class DSetMultiLine;

class DlgContourView : public CmdModelessDialog {
public:
    enum : int {
        IDD = 230,
        IDC_DIR_X = 225,
        IDC_DIR_Y = 226,
        IDC_DIR_Z = 227,
        IDC_DIR_SCREEN = 228,
        IDC_DRAFT_ANGLE = 277,
        IDC_DRAFT_LABEL = 1576,
        IDC_PLANAR = 275,
        IDC_3D_NO_SELF = 276,
        IDC_EXACT_3D = 268,
        IDC_DELETE_CLOSE = 202,
        IDC_MAXI_CLOSED = 1258,
        IDC_CLOSED_LABEL = 1577,
        IDC_DELETE_OPEN = 249,
        IDC_MAXI_UNCLOSED = 1008,
        IDC_OPEN_LABEL = 1578,
        IDC_DIR_GROUP = 3301,
        IDC_TYPE_GROUP = 3302
    };
    enum : int {
        IdsComponent = 150,
        IdsExtracted = 177,
        IdsNoneDetected = 178,
        IdsContourView = 179,
        IdsContourDraft = 180
    };

    // The command: null (nothing opened) when nothing usable is selected.
    static std::unique_ptr<DlgContourView> Start(DCompTree& doc);

    explicit DlgContourView(DCompTree& doc);
    ~DlgContourView() override;

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    void OnOK() override;

    // The result of the last OK, null when none; its report text.
    DComp* Result() const { return m_Result; }
    const std::string& Report() const { return m_Report; }

    int m_Direction = 3;
    float m_DraftAngle = 0.0f;
    int m_PlaneContour = 2;
    int m_DeleteClose = 1;
    int m_MaxiClosed = 4;
    int m_DeleteOpen = 1;
    int m_MaxiUnClosed = 4;

private:
    void LoadSettings();
    void SaveSettings();
    void Compute();

    DCompTree& m_Doc;
    TableSimpleOf<DPolyhedron> m_Meshes;
    TableSimpleOf<DMultiLine> m_Lines;
    TableSimpleOf<DSetMultiLine> m_Sets;
    DComp* m_Result = nullptr;
    std::string m_Report;
};
