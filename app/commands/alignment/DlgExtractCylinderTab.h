#pragma once
// DlgExtractCylinderTab: the "Cylinder" page of the extract shape dialog. A
// cylinder grown on the source cloud from the seeds, with a radius, a
// centre and an axis that may be forced, or an axis only near a direction
// ("Nearly"); the probe compensation shows R + p, or R - p after "Next
// solution" (only R + p when p is not below R).
#include "app/commands/alignment/DlgExtractInputs.h"

class DlgExtractCylinderTab : public DlgExtractInputs {
public:
    enum : int { IDD = 370, IDC_FORCE_RADIUS = 1141, IDC_RADIUS = 1142, IDC_DIAMETER = 1143 };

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

    int m_ForceRadius = 0;
    double m_Radius = 0.0, m_Diameter = 0.0;
    double m_ExtractedRadius = 0.0;
    int m_Inside = 0;
    unsigned m_LastFlags = 0;
    GPointDouble m_LastP1, m_LastP2;
};
