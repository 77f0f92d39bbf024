#pragma once
// DlgExtractCylinderTab: the "Cylinder" page of the extract shape dialog. A
// cylinder grown on the source cloud from the seeds, with a radius, a
// centre and an axis that may be forced, or an axis only near a direction
// ("Nearly"); the probe compensation shows R + p, or R - p after "Next
// solution" (only R + p when p is not below R).
#include "app/commands/alignment/DlgExtractShapeTab.h"
#include "core/runtime/GVector3.h"
#include "platform/ui/VtnDialog.h"

class DlgExtractCylinderTab : public VtnDialog, public DlgExtractShapeTab {
public:
    enum : int {
        IDD = 370,
        IDC_FORCE_RADIUS = 1141,
        IDC_RADIUS = 1142,
        IDC_DIAMETER = 1143,
        IDC_GROUP_CENTER = 1562,
        IDC_FORCE_CENTER = 1298,
        IDC_CLICK_CENTER = 1391,
        IDC_CENTER_X = 1297,
        IDC_CENTER_Y = 1296,
        IDC_CENTER_Z = 1295,
        IDC_GROUP_AXIS = 1561,
        IDC_SCREEN_NORMAL = 1302,
        IDC_AXIS_X = 1301,
        IDC_AXIS_Y = 1300,
        IDC_AXIS_Z = 1299
    };

    explicit DlgExtractCylinderTab(DlgExtractShape* host);

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;

    void ExtractShape() override;
    void UpdateResult() override;
    void NextSolution() override;
    void ResetInput() override;
    void AddLabelInfo(DlgGenericLabel* label) override;
    int ShapeKind() override { return 2; }

    void OnForceRadius();
    void OnRadiusChange(bool diameter);
    void OnForceCenter();
    void OnCenterChange(int axis);
    void OnAxisMode();
    void OnAxisChange(int axis);
    void OnScreenNormal();

    int m_ForceRadius = 0;
    double m_Radius = 0.0, m_Diameter = 0.0;
    int m_ForceCenter = 0;
    double m_CenterX = 0.0, m_CenterY = 0.0, m_CenterZ = 0.0;
    int m_AxisMode = 0;
    float m_AxisX = 0.0f, m_AxisY = 0.0f, m_AxisZ = 0.0f;
    GVector3 m_Axis;
    double m_ExtractedRadius = 0.0;
    int m_Inside = 0;
    unsigned m_LastFlags = 0;
    GPointDouble m_LastP1, m_LastP2;

private:
    void ToControls();
    bool m_Exchanging = false;
};
