#pragma once
// The "Deviation" page of the polyhedron reduction: the largest distance
// from the surface, and the handling of borders, positions and sharp edges.
#include "app/commands/mesh/DlgTabReduce.h"

class VtnDataExchange;

class DlgTabReduceDeviation : public DlgTabReduce {
public:
    enum {
        IDD = 802,
        IdDeviation = 1851,
        IdMovePosition = 1789,
        IdOnBorders = 1790,
        IdEquilateral = 1791,
        IdKeepSharp = 1879,
        IdSharpGroup = 1897,
        IdSharpAngleLabel = 1893,
        IdSharpDeviationLabel = 1894,
        IdSharpAngle = 1891,
        IdSharpDeviation = 1892,
        IdDeviationLabel = 1890,
    };

    explicit DlgTabReduceDeviation(DlgReducePolyhedron* owner);

    bool OnInitDialog() override;
    void DoDataExchange(VtnDataExchange& dx) override;
    // Shows the sharp-edge fields while "Preserve sharp edges" is checked.
    void ShowSharpFields();
    void LoadSettings();
    void SaveSettings();

    double m_DeviationError = 0.01;
    float m_SharpEdgeAngle = 10.0f;
    double m_SharpEdgeDeviation = 0.001;
    int m_IsMovePosition = 0;
    int m_IsAllowedOnBorders = 0;
    int m_IsKeepingSharpEdge = 0;
    int m_Equilateral = 1;  // not stored
};
